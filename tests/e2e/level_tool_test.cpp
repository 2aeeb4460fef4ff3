// tile-meadow-levels check, run as a designer runs it: hostile numbers and sizes, a runaway
// tile count, --seeds, and the content folder override the game honours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "content_folder.h"

namespace {

#ifdef TM_LEVEL_TOOL_EXE
using E2E::ContentFolder;

// The tiles text is pasted in as it stands, so a caller can hand over numbers or sizes that a JSON
// library would refuse to write.
std::string Template(const std::string& tiles, int maxStackCount = 7) {
    return R"({"name": "t", "repeatRate": 0, "shuffleRate": 0, "maxStackCount": )" +
           std::to_string(maxStackCount) + R"(, "cellMoveSpeed": 20, "tiles": [)" + tiles + "]}";
}

// Three tiles side by side at x 0, 1 and 2 when firstX is "0"; only the first one varies, so a
// complaint must name tiles[0]. The values are strings because 1e400 does not fit in a double.
std::string Row(const std::string& firstX, const std::string& firstSize = "[1, 1]") {
    return R"({"x": )" + firstX + R"(, "y": 0, "z": 0, "size": )" + firstSize +
           R"(}, {"x": 1, "y": 0, "z": 0, "size": [1, 1]}, {"x": 2, "y": 0, "z": 0, "size": [1, 1]})";
}

// Three columns of three layers, a tray of three, tiles shuffled across layers: many deals
// leave the tray full before any triple shows.
std::string Grid() {
    std::string tiles;
    // The layer becomes the decimal of z, so the nine tiles lie at z 0.0, 0.1 and 0.2, three to a
    // layer.
    for (int layer = 0; layer < 3; ++layer)
        for (int x = 0; x < 3; ++x)
            tiles += std::string(tiles.empty() ? "" : ", ") + R"({"x": )" + std::to_string(x) +
                     R"(, "y": 0, "z": 0.)" + std::to_string(layer) + R"(, "size": [1, 1]})";
    std::string t = Template(tiles, 3);
    // The searched text is 16 characters long and must match Template's spacing exactly; if it
    // were not found, replace would throw std::out_of_range.
    t.replace(t.find(R"("shuffleRate": 0)"), 16, R"("shuffleRate": 1)");
    return t;
}

// Every tile has the same place and size, so the cases built from this differ only in their count.
std::string Huge(int tiles) {
    std::string out =
        R"({"name": "t", "repeatRate": 0, "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, "tiles": [)";
    // A tile takes 33 characters with its comma, and the opening text fits in the 200 spare, so a
    // million tiles are built without the string growing again.
    out.reserve(static_cast<std::size_t>(tiles) * 34 + 200);
    for (int i = 0; i < tiles; ++i)
        out += i ? R"(,{"x":0,"y":0,"z":0,"size":[1,1]})" : R"({"x":0,"y":0,"z":0,"size":[1,1]})";
    return out + "]}";
}

TEST(LevelTool, CheckRefusesWhatTheGameCannotUse) {
    struct Case {
        const char* what;
        std::string file;  // written to levels/t.json
        std::string args;  // after "check"
        int exitCode;
        std::string expected;  // on stderr (or stdout for a clean run)
    };
    // An expected text that starts with '/' is a path inside the case's folder; the others are
    // matched as written. Exit code 1 means a problem in the content, 2 a bad argument. The grid
    // appears with and without --seeds to show that only dealing it reveals the trouble.
    const Case cases[] = {
        {"a number past a double", Template(Row("1e400")), "t", 1, "/levels/t.json: not valid JSON"},
        {"a coordinate far off the board", Template(Row("1e30")), "t", 1,
         "/levels/t.json: tiles[0].x: 1e+30 is outside -1000 ... 1000"},
        {"a tile too small to draw", Template(Row("0", "[1e-30, 1]")), "t", 1,
         "/levels/t.json: tiles[0].size: width and height must lie within 0.01 ... 100"},
        {"a million tiles", Huge(1'000'000), "t", 1, "/levels/t.json: the file has"},
        {"a hundred thousand and one tiles", Huge(100'001), "t", 1,
         "/levels/t.json: tiles: has 100001 entries; at most 100000 are allowed"},
        {"five hundred and one tiles", Huge(501), "t", 1, "/levels/t.json: has 501 tiles; at most 256"},
        {"a hard grid without --seeds", Grid(), "t", 0, "1 template(s) checked, 0 problem(s)"},
        {"a hard grid with --seeds", Grid(), "t --seeds 10", 1, "/levels/t.json: the deal of seed "},
        {"a bad --seeds", Grid(), "t --seeds many", 2, "--seeds expects a non-negative whole number"},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case writes its t.json into a folder object of its own.
        const ContentFolder folder("tool");
        folder.Write("levels/t.json", c.file);
        const E2E::ProcessResult r =
            E2E::RunWithContent(folder.Dir(), std::string(TM_LEVEL_TOOL_EXE) + " check " + c.args);
        // EXPECT rather than ASSERT lets the remaining cases run after one fails.
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err << r.out;
        const std::string expected = c.expected[0] == '/' ? folder.Dir().string() + c.expected : c.expected;
        EXPECT_NE((r.err + r.out).find(expected), std::string::npos)
            << c.what << ": wanted \"" << expected << "\" in\n"
            << r.err << r.out;
    }
}

TEST(LevelTool, CheckReadsTheContentFolderTheGameReads) {
    const ContentFolder folder("tool_override");
    // A height of exactly 0 gets the "must be positive" message, unlike the 1e-30 width above,
    // which is reported as out of range.
    folder.Edit("levels/loop_05.json", [](nlohmann::json& j) { j["tiles"][0]["size"] = {1, 0}; });
    folder.Edit("art/icons.json",
                [](nlohmann::json& j) { j["icons"].erase(j["icons"].begin() + 3, j["icons"].end()); });
    // With no template named, one run has to report both edits, so the bad tile must not end the
    // check before the icon count is compared.
    const E2E::ProcessResult r = E2E::RunWithContent(folder.Dir(), std::string(TM_LEVEL_TOOL_EXE) + " check");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(folder.Dir().string() +
                         "/levels/loop_05.json: tiles[0].size: width and height must be positive"),
              std::string::npos)
        << r.err;
    // The icon table of the override holds three pictures, too few for most templates.
    EXPECT_NE(r.err.find("but the icon table holds 3"), std::string::npos) << r.err;
}

TEST(LevelTool, StatsDrawsTheCurveOfTheSequenceWithItsBreathers) {
    const ContentFolder folder("tool_chart");
    // Two level-up entries and two loop entries make four levels. Counted from 0, loop_10 is
    // number 3, and being listed as a breather gives it the star in "3*" without adding a level.
    folder.Edit("levels/sequence.json", [](nlohmann::json& j) {
        j["levelUp"] = {"intro_01.json", "intro_02.json"};
        j["loop"] = {"loop_01.json", "loop_10.json"};
        j["breathers"] = {"loop_10.json"};
    });
    const std::filesystem::path chart = folder.Dir() / "curve.svg";
    const E2E::ProcessResult r = E2E::RunWithContent(
        folder.Dir(), std::string(TM_LEVEL_TOOL_EXE) +
                          " stats --deals 2 --jobs 1 --bot random --player greedy --chart " + chart.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("   3* loop_10.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("curve: "), std::string::npos) << r.out;
    std::ifstream in(chart);
    // The parentheses around the first iterator keep this line from being parsed as a function
    // declaration.
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int points = 0;
    // The class name is left without its closing quote, so both "level" and "level breather"
    // circles are counted.
    for (std::size_t at = svg.find("<circle class=\"level"); at != std::string::npos;
         at = svg.find("<circle class=\"level", at + 1))
        ++points;
    EXPECT_EQ(points, 4) << svg;
    EXPECT_NE(svg.find("<circle class=\"level breather\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    // A file that cannot be written is said so, and the run fails.
    const E2E::ProcessResult bad = E2E::RunWithContent(
        folder.Dir(), std::string(TM_LEVEL_TOOL_EXE) + " stats --deals 1 --jobs 1 --bot random --chart " +
                          (folder.Dir() / "no" / "such" / "dir.svg").string());
    // The folders "no/such" are not created here, so the chart has nowhere to go even though the
    // statistics themselves can be worked out.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("cannot write"), std::string::npos) << bad.err;
}
#endif

}  // namespace
