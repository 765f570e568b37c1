// Draws the sample picture the program offers to split at first start: a
// sheet cut along dashed lines into three numbered pieces and a template card.
// Usage: make_sample_gif OUTPUT.gif
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "gif_writer.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 140;

// The values are indexes into kPalette, so both lists must keep the same order and length. DrawSky
// counts its shades down from Sky3, so the four sky entries must stay together, dark to light.
enum Colour : std::uint8_t {
    Sky0, Sky1, Sky2, Sky3, Paper, Shadow, TextLine, Ink,
    Cut, Arrow, Green, Card, PieceTint, DarkBlue, LightGrey, Black,
};

const std::vector<Rgb> kPalette = {
    {38, 70, 120},   {60, 100, 160},  {95, 140, 200},  {140, 180, 225},
    {250, 250, 245}, {150, 155, 165}, {120, 120, 130}, {30, 30, 40},
    {220, 50, 50},   {240, 150, 40},  {70, 170, 90},   {245, 215, 70},
    {225, 235, 250}, {20, 40, 90},    {220, 220, 220}, {0, 0, 0},
};

// 3 x 5 glyphs, one row per string, '#' for ink.
const std::map<char, std::vector<const char*>> kGlyphs = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'.', {"...", "...", "...", "...", ".#."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
};

// One palette index per pixel, row by row, the layout EncodeGif takes. There are no layers: a
// later shape overwrites an earlier one.
class Canvas {
public:
    Canvas() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, Sky0) {}

    // Points outside the picture are dropped, so a shape may run over its edge.
    void Set(int x, int y, std::uint8_t colour)
    {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            m_pixels[static_cast<std::size_t>(y) * kWidth + x] = colour;
    }

    // x1 and y1 lie just outside the area, so its width is x1 - x0; an empty or reversed range
    // paints nothing.
    void Fill(int x0, int y0, int x1, int y1, std::uint8_t colour)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, colour);
    }

    void Frame(int x0, int y0, int x1, int y1, std::uint8_t colour)
    {
        Fill(x0, y0, x1, y0 + 1, colour);
        Fill(x0, y1 - 1, x1, y1, colour);
        Fill(x0, y0, x0 + 1, y1, colour);
        Fill(x1 - 1, y0, x1, y1, colour);
    }

    // A sheet with a drop shadow and an outline.
    void Sheet(int x0, int y0, int x1, int y1, std::uint8_t colour)
    {
        // The shadow goes first, so the sheet covers all of it but a strip of 3 pixels on the
        // right and below.
        Fill(x0 + 3, y0 + 3, x1 + 3, y1 + 3, Shadow);
        Fill(x0, y0, x1, y1, colour);
        Frame(x0, y0, x1, y1, Ink);
    }

    void Text(int x, int y, const char* psz, int iScale, std::uint8_t colour)
    {
        // A glyph takes 4 columns of iScale pixels, 3 for ink and 1 as a gap. A character missing
        // from kGlyphs makes at() throw.
        for (; *psz != '\0'; ++psz, x += 4 * iScale) {
            const auto& rows = kGlyphs.at(*psz);
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (rows[static_cast<std::size_t>(row)][col] == '#')
                        Fill(x + col * iScale, y + row * iScale, x + (col + 1) * iScale,
                             y + (row + 1) * iScale, colour);
        }
    }

    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

private:
    std::vector<std::uint8_t> m_pixels;
};

// A diagonal sky, ordered-dithered between four shades of blue.
void DrawSky(Canvas& canvas)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int iLevel = (x + 2 * y) * 3 * 16 / (kWidth + 2 * kHeight);  // 0 .. 47
            // Level 20 is shade 1 with a remainder of 4, so the 4 of 16 cells with a threshold
            // below 4 move on to shade 2. Shade 0 is Sky3, so the sky darkens from the top left to
            // the bottom right.
            const int iShade = iLevel / 16 + (iLevel % 16 > kBayer[y % 4][x % 4] ? 1 : 0);
            canvas.Set(x, y, static_cast<std::uint8_t>(Sky3 - std::min(iShade, 3)));
        }
}

void DrawSource(Canvas& canvas)
{
    canvas.Sheet(18, 22, 82, 118, Paper);
    // Folded corner.
    for (int i = 0; i < 12; ++i) {
        // Step i paints columns 70 + i to 81 in rows 22 to 22 + i. Together the steps cover the
        // triangle above the diagonal, outline included, with a sky colour.
        canvas.Fill(82 - 12 + i, 22, 82, 23 + i - 0, Sky2);
        canvas.Set(82 - 12 + i, 22 + i, Ink);
    }
    canvas.Fill(70, 22, 71, 34, Ink);
    canvas.Fill(70, 33, 82, 34, Ink);
    for (int y = 40; y < 112; y += 7)
        canvas.Fill(26, y, y % 3 == 0 ? 62 : 74, y + 2, TextLine);
    // Dashed cut lines where the pieces part.
    for (int yCut : {54, 86})
        for (int x = 10; x < 92; x += 6)
            canvas.Fill(x, yCut, x + 4, yCut + 2, Cut);
}

void DrawArrow(Canvas& canvas)
{
    canvas.Fill(96, 67, 114, 73, Arrow);
    // The head narrows by 2 pixels a column, from 20 high at x = 114 to 2 at x = 123, centred on
    // the shaft.
    for (int i = 0; i < 10; ++i)
        canvas.Fill(114 + i, 60 + i, 115 + i, 80 - i, Arrow);
}

void DrawPieces(Canvas& canvas)
{
    const char* const kNames[] = {".000", ".001", ".002"};
    for (int i = 0; i < 3; ++i) {
        // The sheets start at 14, 44 and 74 and are 24 high, which leaves 6 rows for the shadow
        // and a gap.
        const int y = 14 + i * 30;
        canvas.Sheet(134, y, 190, y + 24, PieceTint);
        canvas.Fill(140, y + 5, 140 + 6 + i * 8, y + 7, TextLine);
        canvas.Text(146, y + 10, kNames[i], 2, DarkBlue);
    }
    canvas.Sheet(134, 106, 190, 130, Card);
    canvas.Fill(138, 110, 144, 126, Green);
    canvas.Text(150, 110, "TPL", 3, Black);
    canvas.Frame(0, 0, kWidth, kHeight, LightGrey);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_sample_gif OUTPUT.gif\n";
        return EXIT_FAILURE;
    }
    Canvas canvas;
    // The sky covers the whole canvas, so it has to be drawn first.
    DrawSky(canvas);
    DrawSource(canvas);
    DrawArrow(canvas);
    DrawPieces(canvas);

    const std::vector<std::uint8_t> gif =
        EncodeGif(kWidth, kHeight, kPalette, canvas.Pixels(), "sample picture for splitmerge");
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    // Buffered bytes may reach the disk only here, so the stream is checked after closing; a full
    // disk is then reported too.
    out.close();
    if (!out) {
        std::cerr << "make_sample_gif: cannot write " << argv[1] << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
