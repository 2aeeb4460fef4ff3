// The headless measurer against the window's fonts: every text of the game, in every language,
// measures within a few per cent of what SDL_ttf makes of it, so a label the headless checks
// find fitting fits in the window too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/sdl/sdl_backend.h"
#include "platform/text_layout.h"

namespace {
using namespace Platform;

TEST(SdlTextMeasure, TheHeadlessTableMeasuresEveryGameTextAsTheFontsDo) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    SdlBackendOptions o;
    o.audio = false;
    o.vsync = false;
    auto backend = std::make_unique<SdlBackend>(o);
    ASSERT_TRUE(backend->Init({}));
    ITextMeasurer& fonts = TextMeasure::Current();
    TableTextMeasurer table;
    ASSERT_NE(&fonts, static_cast<ITextMeasurer*>(&table));

    int texts = 0;
    // The window's text never comes out wider than the table says (so what fits headless fits
    // there), and the table is not much wider either (so headless does not shrink what fits).
    double wider = 0, narrower = 0;
    std::string widerText, narrowerText;
    for (const auto& entry : std::filesystem::directory_iterator(TM_TEXTS_DIR)) {
        std::ifstream in(entry.path());
        const auto doc = nlohmann::json::parse(in);
        for (const auto& [key, langs] : doc.items())
            for (const auto& [lang, value] : langs.items()) {
                const std::string text = value.get<std::string>();
                for (const std::string& line : WrapText(table, text, true, 36, 0)) {
                    if (line.empty()) continue;
                    ++texts;
                    for (bool bold : {true, false})
                        for (int px : {24, 36, 52}) {
                            const float real = fonts.LineWidth(line, bold, px);
                            const float headless = table.LineWidth(line, bold, px);
                            const std::string what = key + "/" + lang + " \"" + line + "\" at " +
                                                     std::to_string(px) + (bold ? " bold: " : ": ") +
                                                     std::to_string(real) + " vs " + std::to_string(headless);
                            // Hinting rounds each advance to a pixel: a short text at a small
                            // size may be a pixel or two off whatever the table says.
                            const double over = (real - headless - 2) / std::max(1.0f, real);
                            const double under = (headless - real - 2) / std::max(1.0f, real);
                            if (over > wider) wider = over, widerText = what;
                            if (under > narrower) narrower = under, narrowerText = what;
                        }
                }
            }
    }
    EXPECT_GT(texts, 500);
    EXPECT_LE(wider, 0.01) << widerText;
    EXPECT_LE(narrower, 0.08) << narrowerText;
    for (int px : {24, 36, 52}) EXPECT_NEAR(fonts.LineSkip(true, px), table.LineSkip(true, px), 1.5) << px;
}

}  // namespace
