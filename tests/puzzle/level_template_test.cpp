/*
 * Exercises reading puzzle levels from JSON and judging their design. Text goes through
 * ParseLevelTemplate or, from disk, LoadLevelTemplate, and a sequence file then gathers templates
 * into a run-once list and a loop from which GetBoardTemplate picks by index. Loading and
 * ValidateTemplate are separate steps: a template can be well formed yet unfit to play, so the
 * design checks run on templates that already exist in memory. Failures are matched by message
 * text, because the wording has to lead a level author to the file and field at fault. Tests that
 * need files share a fixture which gives each test its own temporary directory.
 */
#include "puzzle/level_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "scenes/game_content.h"

namespace Puzzle {
namespace {

namespace fs = std::filesystem;

// Well-formed sample that many tests below reuse. It is spaced out and carries a "comment" field,
// which has to be accepted although other unknown fields are refused. The third tile has its own y
// and z so that mixed-up tiles or axes show.
constexpr const char* kGood = R"({
  "name": "Tiny",
  "repeatRate": 0.25,
  "shuffleRate": 0.5,
  "maxStackCount": 7,
  "cellMoveSpeed": 18.5,
  "comment": "three tiles in a row",
  "tiles": [
    {"x": -1, "y": 0, "z": 0.1, "size": [1, 1.2]},
    {"x": 0, "y": 0, "z": 0.1, "size": [1, 1.2]},
    {"x": 1, "y": 0.5, "z": 0, "size": [1, 1.2]}
  ]
})";

// Both ties, 0.25 and 0.75, are exact in binary, so times ten they land on 2.5 and 7.5 and go to
// the even neighbours 2 and 8. Rounding half up would give 3 for the first, and truncation would
// turn 0.16 into 1 instead of 2.
TEST(LevelTemplateTest, LayerIsZTimesTenRoundedHalfToEven) {
    const struct {
        float z;
        int deep;
    } cases[] = {{0.0f, 0},  {0.1f, 1}, {0.14f, 1}, {0.16f, 2}, {0.2f, 2},
                 {0.25f, 2}, {0.7f, 7}, {0.75f, 8}, {-0.1f, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(DeepFromZ(c.z), c.deep) << "z = " << c.z;
        // The tile's own method has to agree with the free function for every z, so the two ways
        // to a layer number cannot drift apart.
        EXPECT_EQ((TemplateTile{0, 0, c.z, {1, 1}}.GetDeep()), c.deep);
    }
}

TEST(LevelTemplateTest, ParsesEveryField) {
    const LoadResult<LevelTemplate> r = ParseLevelTemplate(kGood, "tiny.json");
    // The fatal form stops the test here on a failed parse, since the next line dereferences the
    // value.
    ASSERT_TRUE(r) << r.error;
    const LevelTemplate& t = *r.value;
    EXPECT_EQ(t.name, "Tiny");
    EXPECT_EQ(t.sourceName, "tiny.json");
    EXPECT_FLOAT_EQ(t.repeatRate, 0.25f);
    EXPECT_FLOAT_EQ(t.shuffleRate, 0.5f);
    EXPECT_EQ(t.maxStackCount, 7);
    EXPECT_FLOAT_EQ(t.cellMoveSpeed, 18.5f);
    ASSERT_EQ(t.tiles.size(), 3u);
    EXPECT_FLOAT_EQ(t.tiles[2].x, 1);
    EXPECT_FLOAT_EQ(t.tiles[2].y, 0.5f);
    EXPECT_EQ(t.tiles[0].GetDeep(), 1);
    EXPECT_EQ(t.tiles[2].GetDeep(), 0);
    // x and y are the centre of the tile, and the corners lie half a size away: 1 - 0.5 = 0.5
    // across, 0.5 - 1.2 / 2 = -0.1 down, and 1.5 and 1.1 on the far side.
    EXPECT_FLOAT_EQ(t.tiles[2].Min().x, 0.5f);
    EXPECT_FLOAT_EQ(t.tiles[2].Min().y, -0.1f);
    EXPECT_FLOAT_EQ(t.tiles[2].Max().x, 1.5f);
    EXPECT_FLOAT_EQ(t.tiles[2].Max().y, 1.1f);
}

// Each case is meant to show one fault, and the message must give the file, then the path to the
// field with its array index, then the problem. A size of zero or less gets a different message
// from one that is positive but out of range, so -1 and 1e-30 are told apart.
TEST(LevelTemplateTest, BadDocumentsAreRefusedNamingFileAndProblem) {
    const std::string tile = R"({"x": 0, "y": 0, "z": 0, "size": [1, 1]})";
    // Joins the fields directly to the "tiles" key, so the fields text must end in a comma. The
    // tiles text is pasted between the brackets as it is, which lets a case pass several tiles or
    // something that is no tile at all.
    const auto doc = [&](const std::string& fields, const std::string& tiles) {
        return "{" + fields + R"("tiles": [)" + tiles + "]}";
    };
    // Valid top-level fields for cases whose fault lies in the tiles. It ends in a comma and a
    // space, and the case without tiles cuts off those two characters so that the document stays
    // valid JSON and only the field is missing.
    const std::string head =
        R"("name": "n", "repeatRate": 0, "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, )";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{not json", "bad.json: not valid JSON"},
        {"[1, 2]", "bad.json: expected a JSON object at the top, found array"},
        {R"({"repeatRate": 0, "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, "tiles": []})",
         "bad.json: name: missing field"},
        {doc(R"("name": "n", "repeatRate": "high", "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, )",
             tile),
         "bad.json: repeatRate: expected a number, found string"},
        {doc(R"("name": "n", "repeatRate": 0, "shuffleRate": 0, "maxStackCount": 6.5, "cellMoveSpeed": 20, )",
             tile),
         "bad.json: maxStackCount: expected a whole number, found a fractional number"},
        {doc(R"("name": 3, "repeatRate": 0, "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, )",
             tile),
         "bad.json: name: expected a string, found number"},
        {"{" + head + R"("tiles": {}})", "bad.json: tiles: expected an array, found object"},
        {"{" + head.substr(0, head.size() - 2) + "}", "bad.json: tiles: missing field"},
        {doc(head, R"({"x": 0, "y": 0, "size": [1, 1]})"), "bad.json: tiles[0].z: missing field"},
        {doc(head, tile + R"(, {"x": 0, "y": 0, "z": 0, "size": [1, -1]})"),
         "bad.json: tiles[1].size: width and height must be positive"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [0, 1]})"),
         "bad.json: tiles[0].size: width and height must be positive"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [1]})"),
         "bad.json: tiles[0].size: expected [width, height]"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": "1x1"})"),
         "bad.json: tiles[0].size: expected [width, height]"},
        {doc(head, R"({"x": null, "y": 0, "z": 0, "size": [1, 1]})"),
         "bad.json: tiles[0].x: expected a number, found null"},
        {doc(head, "7"), "bad.json: tiles[0]: expected an object, found number"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [1, 1], "deep": 2})"),
         "bad.json: tiles[0].deep: unknown field"},
        {doc(head + R"("repeatrate": 0.5, )", tile), "bad.json: repeatrate: unknown field"},
        // Numbers the parser cannot hold, and values no board can use.
        {doc(head, R"({"x": 1e400, "y": 0, "z": 0, "size": [1, 1]})"), "bad.json: not valid JSON"},
        {doc(head, R"({"x": 1e30, "y": 0, "z": 0, "size": [1, 1]})"),
         "bad.json: tiles[0].x: 1e+30 is outside -1000 ... 1000"},
        {doc(head, R"({"x": 0, "y": -2000, "z": 0, "size": [1, 1]})"),
         "bad.json: tiles[0].y: -2000 is outside"},
        {doc(head, R"({"x": 0, "y": 0, "z": 1e9, "size": [1, 1]})"),
         "bad.json: tiles[0].z: 1000000000 is outside -100 ... 100"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [1e-30, 1]})"),
         "bad.json: tiles[0].size: width and height must lie within 0.01 ... 100"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [1, 1e30]})"),
         "bad.json: tiles[0].size: width and height must lie within 0.01 ... 100"},
        {doc(head, R"({"x": 0, "y": 0, "z": 0, "size": [1, 1, 1]})"),
         "bad.json: tiles[0].size: expected [width, height]"},
        {doc(R"("name": "n", "repeatRate": 1e300, "shuffleRate": 0, "maxStackCount": 7, "cellMoveSpeed": 20, )",
             tile),
         "bad.json: repeatRate: 1e+300 is outside"},
        {doc(R"("name": "n", "repeatRate": 0, "shuffleRate": 0, "maxStackCount": 99999999999, "cellMoveSpeed": 20, )",
             tile),
         "bad.json: maxStackCount: 99999999999 is outside"},
        {std::string(100, '[') + std::string(100, ']'), "bad.json: nested deeper than 64 levels"},
    };
    // The expected text is searched for within the error, so a case may stop early, as "is
    // outside" does where the limits are not spelled out. The maxStackCount case expects
    // 99999999999 in full, which requires the range check to see the number before it is narrowed
    // to 32 bits.
    for (const auto& c : cases) {
        const LoadResult<LevelTemplate> r = ParseLevelTemplate(c.text, "bad.json");
        EXPECT_FALSE(r) << c.text;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
    }
}

// Gives a test real files to load. Everything is written below one directory that is emptied
// before the test and removed after it.
class LevelFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests of this fixture running at the same
        // time do not overwrite each other's files.
        _dir = fs::temp_directory_path() /
               ("tm_levels_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was aborted never reached TearDown, and its leftover files could make a
        // missing template appear present.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller loads it. Opening it this way also truncates, which lets a loop rewrite
    // the same name.
    void Write(const std::string& name, const std::string& text) { std::ofstream(_dir / name) << text; }

    fs::path _dir;
};

TEST_F(LevelFilesTest, MissingFileIsNamed) {
    const LoadResult<LevelTemplate> r = LoadLevelTemplate(_dir / "nowhere.json");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("nowhere.json: cannot open the file"), std::string::npos) << r.error;
}

// A file read from disk goes through the quick reader of the shipped form; every file must read
// exactly as the general reader reads its text, values and messages alike.
TEST_F(LevelFilesTest, FilesReadAsTheGeneralReaderReadsTheirText) {
    // Three tiles without any spaces, the base from which the variants below are made. Only the
    // last tile has a z of exactly 0 and a size of [1,1.5], so replacements aimed at those texts
    // hit that tile.
    const std::string compact =
        R"({"name":"Row","repeatRate":0.33,"shuffleRate":0.2,"maxStackCount":7,"cellMoveSpeed":20,"tiles":[)"
        R"({"x":-1,"y":0.25,"z":0.1,"size":[1,1]},{"x":0,"y":0.25,"z":0.1,"size":[1,1]},)"
        R"({"x":1e0,"y":-0.5,"z":0,"size":[1,1.5]}]})";
    // Replaces the first occurrence only. If the text is not found, replace throws
    // std::out_of_range, so a variant that no longer matches the base fails loudly instead of
    // testing the unchanged text.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = compact;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Valid and faulty variants are mixed on purpose: escapes, raw UTF-8, malformed numbers,
    // duplicate and missing fields, text after the end. The test does not say which are accepted,
    // only that both readers decide alike.
    const std::string cases[] = {
        compact,
        kGood,  // spaced out, with a comment
        with("\"Row\"", "\"R\\u00f6w\""),
        with("\"Row\"", "\"R\xc3\xb6w\""),
        with("\"x\":-1,", "\"x\":-01,"),
        with("\"x\":-1,", "\"x\":1.,"),
        with("\"x\":-1,", "\"x\":-,"),
        with("\"x\":-1,", "\"x\":1e400,"),
        with("\"x\":-1,", "\"x\":5000,"),
        with("\"z\":0,", "\"z\":0,\"z\":0.2,"),
        with("\"size\":[1,1.5]", "\"size\":[1,0]"),
        with("\"size\":[1,1.5]", "\"size\":[1,1,1]"),
        with(",\"size\":[1,1.5]", ""),
        with("\"maxStackCount\":7", "\"maxStackCount\":7.0"),
        with("\"maxStackCount\":7", "\"maxStackCount\":2"),
        with("\"cellMoveSpeed\":20,", ""),
        with("\"cellMoveSpeed\"", "\"cellMoveSpeeds\""),
        with("\"name\":\"Row\",", "\"name\":\"Row\",\"name\":\"Two\","),
        compact + " x",
        with("[{\"x\":-1", "[ {\"x\":-1"),
        with("\"tiles\":[", "\"tiles\":[1,"),
    };
    for (const std::string& text : cases) {
        Write("t.json", text);
        // Both readers get this same path, as it shows up in error messages and in sourceName and
        // would otherwise make equal results differ.
        const std::string path = (_dir / "t.json").string();
        const LoadResult<LevelTemplate> file = LoadLevelTemplate(path);
        const LoadResult<LevelTemplate> general = ParseLevelTemplate(text, path);
        ASSERT_EQ(bool(file), bool(general)) << text << "\n" << file.error << general.error;
        EXPECT_EQ(file.error, general.error) << text;
        // Two refusals have been compared in full by their messages, and there is no value to look
        // at.
        if (!file) continue;
        const LevelTemplate &a = *file.value, &b = *general.value;
        // Floats are compared exactly, not within a tolerance: both readers must turn the same
        // digits into the same number, or a level would depend on which one read it.
        EXPECT_EQ(
            std::tie(a.name, a.sourceName, a.repeatRate, a.shuffleRate, a.maxStackCount, a.cellMoveSpeed),
            std::tie(b.name, b.sourceName, b.repeatRate, b.shuffleRate, b.maxStackCount, b.cellMoveSpeed))
            << text;
        // The sizes must match before the loop below indexes both lists with one counter.
        ASSERT_EQ(a.tiles.size(), b.tiles.size()) << text;
        for (std::size_t i = 0; i < a.tiles.size(); ++i)
            EXPECT_TRUE(a.tiles[i].x == b.tiles[i].x && a.tiles[i].y == b.tiles[i].y &&
                        a.tiles[i].z == b.tiles[i].z && a.tiles[i].size.x == b.tiles[i].size.x &&
                        a.tiles[i].size.y == b.tiles[i].size.y)
                << text << " tile " << i;
    }
}

// Checks that one file may be named in both lists, and that entries keep the order of the sequence
// file and not that of the file names.
TEST_F(LevelFilesTest, SequenceLoadsBothListsInOrder) {
    std::string second = kGood;
    second.replace(second.find("Tiny"), 4, "Second");
    Write("a.json", kGood);
    Write("b.json", second);
    Write("sequence.json", R"({"levelUp": ["a.json"], "loop": ["b.json", "a.json"]})");
    const LoadResult<LevelSequence> r = LoadLevelSequence(_dir);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.value->levelUp.size(), 1u);
    ASSERT_EQ(r.value->loop.size(), 2u);
    EXPECT_EQ(r.value->loop[0].name, "Second");
    EXPECT_EQ(r.value->loop[1].name, "Tiny");
    // Without breathers none is marked.
    EXPECT_EQ(r.value->loopBreather, (std::vector<bool>{false, false}));

    // Breathers are given by file name, while the result is one flag for each loop entry. With
    // b.json second of three, the flags come out as false, true, false.
    Write("sequence.json",
          R"({"levelUp": [], "loop": ["a.json", "b.json", "a.json"], "breathers": ["b.json"]})");
    const LoadResult<LevelSequence> marked = LoadLevelSequence(_dir);
    ASSERT_TRUE(marked) << marked.error;
    EXPECT_EQ(marked.value->loopBreather, (std::vector<bool>{false, true, false}));
}

// A fault inside a template is reported under that template's name, and a fault in the list under
// sequence.json. A breather must name an entry of the loop, so a.json is refused when it stands
// only in levelUp.
TEST_F(LevelFilesTest, SequenceProblemsNameTheFaultyFile) {
    Write("a.json", kGood);
    Write("broken.json", R"({"name": "x"})");
    const struct {
        std::string sequence;
        std::string expected;
    } cases[] = {
        {R"({"levelUp": ["a.json"], "loop": ["gone.json"]})", "gone.json: cannot open the file"},
        {R"({"levelUp": ["broken.json"], "loop": []})", "broken.json: repeatRate: missing field"},
        {R"({"levelUp": [], "loop": []})", "sequence.json: names no templates"},
        {R"({"levelUp": ["a.json"]})", "sequence.json: loop: missing field"},
        {R"({"levelUp": [1], "loop": []})", "sequence.json: levelUp[0]: expected a file name"},
        {R"({"levelUp": [], "loop": [], "extra": 1})", "sequence.json: extra: unknown field"},
        {R"({"levelUp": [], "loop": 1e400})", "sequence.json: not valid JSON"},
        {R"({"levelUp": "a.json", "loop": []})", "sequence.json: levelUp: expected an array of file names"},
        {R"({"levelUp": [], "loop": ["a.json"], "breathers": ["b.json"]})",
         "sequence.json: breathers[0]: expected the file name of a loop entry"},
        {R"({"levelUp": ["a.json"], "loop": [], "breathers": ["a.json"]})",
         "sequence.json: breathers[0]: expected the file name of a loop entry"},
        {R"({"levelUp": [], "loop": ["a.json"], "breathers": "a.json"})",
         "sequence.json: breathers: expected an array of file names"},
    };
    for (const auto& c : cases) {
        Write("sequence.json", c.sequence);
        const LoadResult<LevelSequence> r = LoadLevelSequence(_dir);
        EXPECT_FALSE(r) << c.sequence;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
    }
}

// With 5 introductory levels and a loop of 20, an index from 5 up maps to (index - 5) % 20: 24
// gives 19, 25 and 45 give 0, and 1004 gives 999 % 20 = 19.
TEST(LevelSequenceTest, IntroductoryLevelsOnceThenTheLoopForever) {
    // Builds templates that differ only in name, as the lookup is judged by which entry it
    // returns.
    const auto named = [](int count, const std::string& prefix) {
        std::vector<LevelTemplate> list(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) list[static_cast<std::size_t>(i)].name = prefix + std::to_string(i);
        return list;
    };
    LevelSequence seq{named(5, "up"), named(20, "loop")};
    const struct {
        int index;
        const char* name;
    } cases[] = {{0, "up0"},    {4, "up4"},    {5, "loop0"},    {24, "loop19"},
                 {25, "loop0"}, {45, "loop0"}, {1004, "loop19"}};
    for (const auto& c : cases) {
        ASSERT_NE(seq.GetBoardTemplate(c.index), nullptr);
        EXPECT_EQ(seq.GetBoardTemplate(c.index)->name, c.name) << c.index;
    }
    // A negative index yields null and must not reach the remainder, which would be negative in
    // C++.
    EXPECT_EQ(seq.GetBoardTemplate(-1), nullptr);

    LevelSequence loopOnly{{}, named(3, "loop")};
    // Without introductory levels the loop starts at index 0, so 7 % 3 picks entry 1.
    EXPECT_EQ(loopOnly.GetBoardTemplate(7)->name, "loop1");
    // Once the introductory levels are used up, an empty loop has to give null, since a remainder
    // by its size would divide by zero.
    EXPECT_EQ((LevelSequence{named(2, "up"), {}}).GetBoardTemplate(2), nullptr);
    EXPECT_EQ(LevelSequence{}.GetBoardTemplate(0), nullptr);
}

TEST_F(LevelFilesTest, SequenceReportsEveryBadTemplateAndKeepsTheGoodOnes) {
    Write("a.json", kGood);
    Write("broken.json", R"({"name": "x"})");
    Write("worse.json", "{");
    Write("sequence.json", R"({"levelUp": ["broken.json", "a.json"], "loop": ["worse.json", 7]})");
    const SequenceReport r = ReadLevelSequence(_dir);
    EXPECT_EQ(r.sequence.levelUp.size(), 1u);
    // Printing the whole list into one string lets each expected text be found without fixing its
    // position.
    const std::string all = ::testing::PrintToString(r.problems);
    for (const char* expected : {"sequence.json: loop[1]: expected a file name, found number",
                                 "broken.json: repeatRate: missing field",
                                 "broken.json: tiles: missing field", "worse.json: not valid JSON"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << " among " << all;
    // A find result of 0 means the first problem starts with the full path of the sequence file,
    // not merely that it mentions it.
    EXPECT_EQ(r.problems.front().find(fs::path(_dir / "sequence.json").string()), 0u)
        << "the sequence's own problems come first";
}

// Unit squares one apart, so neighbours share an edge without overlapping. The rates, tray size
// and speed stay at the defaults of LevelTemplate, and the tests below count on those passing
// validation.
LevelTemplate Row(int count, float z = 0) {
    LevelTemplate t;
    t.name = "row";
    t.sourceName = "row.json";
    for (int i = 0; i < count; ++i) t.tiles.push_back({static_cast<float>(i), 0, z, {1, 1}});
    return t;
}

// Three tiles at z -0.1 are added to six at z 0, which keeps the total of 9 a multiple of 3. They
// go in at the front so that each layer stays one unbroken run, as the interleaving check demands.
TEST(ValidateTemplateTest, SoundTemplatePasses) {
    LevelTemplate t = Row(6);
    // A second layer resting on the gaps: coverage across layers is the point of a design.
    t.tiles.insert(t.tiles.begin(),
                   {{0.5f, 0, -0.1f, {1, 1}}, {2.5f, 0, -0.1f, {1, 1}}, {4.5f, 0, -0.1f, {1, 1}}});
    EXPECT_TRUE(ValidateTemplate(t, 20).empty());
    // Nine tiles make three triples, and with no repeats each triple has its own icon.
    EXPECT_EQ(DistinctIconCount(9, 0.0f), 3);
}

// Every case spoils a fresh, sound row of nine. The changes avoid side faults where they can: 258
// tiles still divide by 3 and need 86 icons at most, fewer than the 100 offered, so the limit of
// 256 is what fails.
TEST(ValidateTemplateTest, EachDesignFaultIsReported) {
    const struct {
        const char* what;
        std::function<void(LevelTemplate&)> spoil;
        std::string expected;
    } cases[] = {
        {"no tiles", [](LevelTemplate& t) { t.tiles.clear(); }, "row.json: has no tiles"},
        {"ten tiles",
         [](LevelTemplate& t) {
             // Placed far from the row, which ends at x = 8, so that the count is wrong but
             // nothing overlaps.
             t.tiles.push_back({20, 0, 0, {1, 1}});
         },
         "has 10 tiles, not a multiple of 3"},
        {"same spot", [](LevelTemplate& t) { t.tiles[1].x = 0.5f; },
         "tiles 0 (0, 0) and 1 (0.5, 0) overlap on layer 0"},
        {"too many icons", [](LevelTemplate& t) { t.tiles.resize(3); },
         "needs 1 distinct icons but the icon table holds 0"},
        {"tray of two", [](LevelTemplate& t) { t.maxStackCount = 2; }, "maxStackCount 2 is outside 3 ... 12"},
        {"tray of thirteen", [](LevelTemplate& t) { t.maxStackCount = 13; },
         "maxStackCount 13 is outside 3 ... 12"},
        {"still tray", [](LevelTemplate& t) { t.cellMoveSpeed = 0; }, "cellMoveSpeed 0 must be positive"},
        {"repeat rate", [](LevelTemplate& t) { t.repeatRate = 1.5f; }, "repeatRate 1.5 is outside 0 ... 1"},
        {"shuffle rate", [](LevelTemplate& t) { t.shuffleRate = -0.1f; },
         "shuffleRate -0.1 is outside 0 ... 1"},
        {"interleaved layers",
         [](LevelTemplate& t) {
             // Tile 1 moves to layer 3, making the layers run 0, 3, 0, and tile 2 is the first to
             // come back to an earlier one.
             t.tiles[1].z = 0.3f;
             t.tiles[1].y = 5;
         },
         "tile 2 returns to layer 0 after other layers"},
        {"too big", [](LevelTemplate& t) { t = Row(258); }, "has 258 tiles; at most 256 are supported"},
    };
    for (const auto& c : cases) {
        LevelTemplate t = Row(9);
        c.spoil(t);
        // The icon table's size is an argument and not part of the template, so the spoil function
        // cannot change it and this case is picked out by its label.
        const int icons = std::string(c.what) == "too many icons" ? 0 : 100;
        const std::vector<std::string> problems = ValidateTemplate(t, icons);
        bool found = false;
        // One match among the problems is enough, since a change may break more than one rule.
        for (const std::string& p : problems) found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": wanted \"" << c.expected << "\" among "
                           << ::testing::PrintToString(problems);
    }
}

TEST(ValidateTemplateTest, ARunawayTileCountIsRefusedByCountAlone) {
    // A million tiles in one spot: the pairwise checks would never finish.
    LevelTemplate t;
    t.sourceName = "huge.json";
    // The number of pairs grows with the square of the count, here to about 500 billion, so the
    // count has to be checked before tiles are compared with each other.
    t.tiles.assign(1'000'000, TemplateTile{0, 0, 0, {1, 1}});
    const std::vector<std::string> problems = ValidateTemplate(t, 100);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(::testing::PrintToString(problems).find("has 1000000 tiles; at most 256 are supported"),
              std::string::npos)
        << ::testing::PrintToString(problems);
}

// The overlap test must be strict. Tile 0 spans -0.5 to 0.5 and tile 1 spans 0.5 to 1.5, so they
// share only the line x = 0.5; these halves are exact in float and no rounding blurs the contact.
TEST(ValidateTemplateTest, EdgeContactIsNotOverlap) {
    LevelTemplate t = Row(3);
    t.tiles[1].x = 1.0f;  // touches tile 0 along an edge
    t.tiles[2].x = 0.0f;
    t.tiles[2].y = 1.0f;  // touches tile 0 along an edge, tile 1 at a corner
    EXPECT_TRUE(ValidateTemplate(t, 20).empty()) << ::testing::PrintToString(ValidateTemplate(t, 20));
}

// The templates the game ships: they load, pass every design check, and the sequence opens with
// the teaching levels.
TEST(ShippedLevelsTest, AllLoadAndPassTheChecks) {
    const LoadResult<LevelSequence> r = LoadLevelSequence(fs::path(Content::BuiltInContentDir()) / "levels");
    ASSERT_TRUE(r) << r.error;
    EXPECT_GE(r.value->levelUp.size(), 5u);
    EXPECT_GE(r.value->loop.size(), 30u);
    // Layer numbers go into sets, so that the size of a set is the number of different layers.
    std::set<int> loopLayerCounts;
    for (const auto* list : {&r.value->levelUp, &r.value->loop}) {
        for (const LevelTemplate& t : *list) {
            EXPECT_TRUE(ValidateTemplate(t, 20).empty()) << ::testing::PrintToString(ValidateTemplate(t, 20));
            // Start values beyond any tile, so the first tile replaces both. A template without
            // tiles would leave them untouched and slip under the width limit, but the validation
            // above already reports it.
            float minX = 1e9f, maxX = -1e9f;
            for (const TemplateTile& tile : t.tiles) {
                minX = std::min(minX, tile.Min().x);
                maxX = std::max(maxX, tile.Max().x);
            }
            // The width is measured between the outer edges of the tiles, not between their
            // centres, so half a tile counts on either side.
            EXPECT_LE(maxX - minX, 8.5f) << t.sourceName;
        }
    }
    const LevelTemplate& first = r.value->levelUp.front();
    EXPECT_EQ(first.tiles.size(), 9u);
    std::set<int> firstLayers;
    for (const TemplateTile& tile : first.tiles) firstLayers.insert(tile.GetDeep());
    // With all nine tiles on one layer, and overlap within a layer ruled out by the validation
    // above, no tile of the opening level covers another.
    EXPECT_EQ(firstLayers.size(), 1u);
}

}  // namespace
}  // namespace Puzzle
