// GB18030's four-byte codes, which no GBK table holds: a Linux set named
// outside GBK stores them, and a Windows without code page 54936 (wine has
// none) reads them with this.
#pragma once

#include <cstdint>

namespace engine {

// The character the four bytes at b stand for; false when they are no
// four-byte code of GB18030.
bool Gb18030FourBytes(const std::uint8_t* b, std::uint32_t& character);

}  // namespace engine
