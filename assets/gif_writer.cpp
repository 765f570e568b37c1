/*
 * Turns a picture of palette indices into the bytes of a GIF89a file, appended front to back to
 * one vector. EncodeGif rejects bad input before it writes a byte, and the helpers rely on that.
 * The pixels go through Lzw, which hands its codes to BitPacker; the packed bytes, like the
 * comment, then reach the file through PutSubBlocks. Nothing is kept between calls.
 */
#include "gif_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes

// Low byte first, as GIF stores its 16-bit fields: 300 becomes 0x2c 0x01. Higher bits are dropped,
// so EncodeGif limits both sides to 0xffff.
void PutWord(std::vector<std::uint8_t>& out, int iValue)
{
    out.push_back(static_cast<std::uint8_t>(iValue & 0xff));
    out.push_back(static_cast<std::uint8_t>((iValue >> 8) & 0xff));
}

// Writes bytes as GIF sub-blocks: a length byte of at most 255, then data.
void PutSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data)
{
    // 300 bytes become a block of 255, a block of 45 and the closing zero; empty data gives the
    // zero alone.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
}

// Codes packed least significant bit first, as GIF wants them.
class BitPacker {
public:
    void Put(int iCode, int iBits)
    {
        // At most 7 bits are left from the last call, so with codes of up to 12 bits the
        // accumulator holds 19 at most.
        m_acc |= static_cast<std::uint32_t>(iCode) << m_count;
        m_count += iBits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    std::vector<std::uint8_t> Finish()
    {
        if (m_count > 0)
            m_bytes.push_back(static_cast<std::uint8_t>(m_acc & 0xff));
        return std::move(m_bytes);
    }

private:
    std::uint32_t m_acc = 0;
    int m_count = 0;
    std::vector<std::uint8_t> m_bytes;
};

std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& indices, int iMinCodeSize)
{
    // With a minimum size of 2, codes 0 to 3 are the pixels, 4 clears the table, 5 ends the data
    // and 6 is the first string. No string gets code 0, so 0 can mark an empty slot in next.
    const int iClear = 1 << iMinCodeSize;
    const int iEnd = iClear + 1;
    // next[code * 256 + byte]: the code for string(code) + byte, 0 if none yet.
    std::vector<std::uint16_t> next(static_cast<std::size_t>(kMaxCodes) * 256);
    int iCodeSize = iMinCodeSize + 1;
    int iLastCode = iEnd;

    BitPacker bits;
    bits.Put(iClear, iCodeSize);
    int iPrefix = indices.front();
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::size_t slot = static_cast<std::size_t>(iPrefix) * 256 + indices[i];
        if (next[slot] != 0) {
            iPrefix = next[slot];
            continue;
        }
        // iPrefix is the longest string with a code, so that code goes out, and the string plus
        // this pixel gets the next one. The pixel itself then starts a new string.
        bits.Put(iPrefix, iCodeSize);
        next[slot] = static_cast<std::uint16_t>(++iLastCode);
        // The decoder lags one entry behind, so widen only once the new code
        // no longer fits.
        if (iLastCode >= (1 << iCodeSize) && iCodeSize < 12)
            ++iCodeSize;
        if (iLastCode == kMaxCodes - 1) {
            // The clear code still has the old width: the decoder returns to the small width only
            // after reading it.
            bits.Put(iClear, iCodeSize);
            std::fill(next.begin(), next.end(), 0);
            iCodeSize = iMinCodeSize + 1;
            iLastCode = iEnd;
        }
        iPrefix = indices[i];
    }
    bits.Put(iPrefix, iCodeSize);
    bits.Put(iEnd, iCodeSize);
    return bits.Finish();
}

}  // namespace

std::vector<std::uint8_t> EncodeGif(int iWidth, int iHeight, std::vector<Rgb> palette,
                                    const std::vector<std::uint8_t>& indices,
                                    const std::string& strComment)
{
    if (iWidth <= 0 || iHeight <= 0 || iWidth > 0xffff || iHeight > 0xffff ||
        indices.size() != static_cast<std::size_t>(iWidth) * static_cast<std::size_t>(iHeight))
        throw std::invalid_argument("image size and pixel count disagree");
    if (palette.size() < 2 || palette.size() > 256)
        throw std::invalid_argument("a GIF palette holds 2 to 256 colours");
    // Lzw relies on this too: a larger index could equal its clear code.
    for (std::uint8_t index : indices)
        if (index >= palette.size())
            throw std::invalid_argument("pixel index outside the palette");

    // 5 colours need 3 bits, so the palette is padded to 8 entries.
    int iDepth = 1;  // bits per palette index
    while ((1u << iDepth) < palette.size())
        ++iDepth;
    palette.resize(std::size_t{1} << iDepth, Rgb{0, 0, 0});

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, iWidth);
    PutWord(out, iHeight);
    // Global colour table present, 8-bit colour resolution, table size.
    out.push_back(static_cast<std::uint8_t>(0x80 | 0x70 | (iDepth - 1)));
    out.push_back(0);  // background colour index
    out.push_back(0);  // square pixels
    for (const Rgb& colour : palette)
        out.insert(out.end(), {colour.r, colour.g, colour.b});

    if (!strComment.empty()) {
        out.insert(out.end(), {0x21, 0xfe});
        PutSubBlocks(out, std::vector<std::uint8_t>(strComment.begin(), strComment.end()));
    }

    out.push_back(0x2c);  // image descriptor
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, iWidth);
    PutWord(out, iHeight);
    out.push_back(0);  // no local table, not interlaced

    // GIF sets 2 as the smallest code size, even for a picture with 1-bit indices.
    const int iMinCodeSize = std::max(2, iDepth);
    out.push_back(static_cast<std::uint8_t>(iMinCodeSize));
    PutSubBlocks(out, Lzw(indices, iMinCodeSize));

    out.push_back(0x3b);  // trailer
    return out;
}
