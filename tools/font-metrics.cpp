// Prints the advance widths of the interface font's glyphs as the table the headless text
// measurer reads (src/platform/text_metrics_table.inc), so tests and tools lay text out as the
// window does without opening a font. Run it again whenever the interface font changes:
//   g++ -std=c++20 tools/font-metrics.cpp $(pkg-config --cflags --libs SDL2_ttf) -o /tmp/font-metrics
//   /tmp/font-metrics > src/platform/text_metrics_table.inc
#include <SDL_ttf.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace {
constexpr const char* kRegular = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
// Large enough that hinting does not round the advances.
constexpr int kEm = 1000;
}  // namespace

int main() {
    if (TTF_Init() != 0) return 1;
    TTF_Font* regular = TTF_OpenFont(kRegular, kEm);
    TTF_Font* bold = TTF_OpenFont(kBold, kEm);
    if (!regular || !bold) {
        std::fprintf(stderr, "font missing: %s\n", TTF_GetError());
        return 1;
    }
    const std::vector<std::pair<Uint32, Uint32>> ranges = {
        {0x20, 0x7E}, {0xA0, 0x24F}, {0x400, 0x4FF}, {0x2010, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x2122}};
    std::printf("// Made by tools/font-metrics.cpp from Comfortaa; do not edit by hand.\n");
    std::printf("// Line metrics in thousandths of the pixel size: height, line skip, ascent.\n");
    std::printf("constexpr int kRegularLine[3] = {%d, %d, %d};\n", TTF_FontHeight(regular),
                TTF_FontLineSkip(regular), TTF_FontAscent(regular));
    std::printf("constexpr int kBoldLine[3] = {%d, %d, %d};\n", TTF_FontHeight(bold), TTF_FontLineSkip(bold),
                TTF_FontAscent(bold));
    std::printf("// Code point, advance of the regular face, advance of the bold face.\n");
    std::printf("constexpr GlyphAdvance kGlyphAdvances[] = {\n");
    for (auto [lo, hi] : ranges)
        for (Uint32 cp = lo; cp <= hi; ++cp) {
            if (!TTF_GlyphIsProvided32(regular, cp) || !TTF_GlyphIsProvided32(bold, cp)) continue;
            int minx, maxx, miny, maxy, ar = 0, ab = 0;
            TTF_GlyphMetrics32(regular, cp, &minx, &maxx, &miny, &maxy, &ar);
            TTF_GlyphMetrics32(bold, cp, &minx, &maxx, &miny, &maxy, &ab);
            std::printf("    {0x%04X, %d, %d},\n", static_cast<unsigned>(cp), ar, ab);
        }
    std::printf("};\n");
    TTF_CloseFont(regular);
    TTF_CloseFont(bold);
    TTF_Quit();
    return 0;
}
