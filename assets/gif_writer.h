#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r, g, b;
};

// One still GIF89a image: width x height palette indices, row by row, over a
// palette of 2 to 256 colours (padded to a power of two), LZW-compressed.
// The comment is stored in a comment extension when it is not empty.
std::vector<std::uint8_t> EncodeGif(int iWidth, int iHeight, std::vector<Rgb> palette,
                                    const std::vector<std::uint8_t>& indices,
                                    const std::string& strComment);
