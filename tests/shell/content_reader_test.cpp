/*
 * Runs JSON text through the reader: Parse or Load gives a Document, Root leads to its Nodes, and
 * typed getters return a value or nothing. A failed read does not throw; it adds a line to the
 * document's problem list. Reading therefore comes first and Ok, Message or Problems after it,
 * because the getters themselves add to what those return. The same list also holds parse and file
 * errors, so one set of checks serves both routes.
 */
#include "shell/content_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ContentData::Document;
using ContentData::Node;
using ContentData::Range;

std::string All(const Document& doc) {
    return doc.Message();
}

TEST(ContentReader, ReadsTypedFieldsAndNamesFileAndFieldOfEveryProblem) {
    Document doc = Document::Parse(R"({
        "name": "Meadow", "speed": 2.5, "count": 7, "on": true, "at": [1, 2],
        "tiles": [{"x": 1}, {"x": "left"}, {"x": 5000}, {"y": 0}],
        "extra": 1, "comment": "designers' note"
    })",
                                   "tables/meadow.json");
    const Node root = doc.Root();
    // Declares the allowed members, so "extra" becomes a problem here, while "comment" passes
    // without being listed.
    root.Keys({"name", "speed", "count", "on", "at", "tiles"});
    EXPECT_EQ(root["name"].String(), "Meadow");
    EXPECT_EQ(root["speed"].Float(), 2.5f);
    EXPECT_EQ(root["count"].Integer(0, 10), 7);
    EXPECT_EQ(root["on"].Bool(), true);
    EXPECT_EQ(root["at"].Pair(), (std::pair<double, double>{1, 2}));
    const auto tiles = root["tiles"].Items();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0]["x"].Number(Range{-100, 100}), 1.0);
    // The three bad tiles fail in different ways: a string, 5000 outside the range, and no x at
    // all. Each read comes back empty, and the messages below tell them apart.
    for (std::size_t i = 1; i < tiles.size(); ++i) EXPECT_FALSE(tiles[i]["x"].Number(Range{-100, 100}));
    EXPECT_FALSE(root["count"].Integer(0, 5));
    EXPECT_FALSE(root["count"].Integer(8, 20)) << "a non-negative number below the lower bound";
    EXPECT_FALSE(root["speed"].Integer());
    EXPECT_FALSE(root["name"].Float());
    // Indexing goes on through a node that is not there, and the problem carries the full path,
    // missing.deeper.
    EXPECT_FALSE(root["missing"]["deeper"].String());

    EXPECT_FALSE(doc.Ok());
    const std::string all = All(doc);
    // Fragments are searched for in the joined message, so the order of the problems does not
    // matter.
    for (const char* expected : {
             "tables/meadow.json: extra: unknown field",
             "tables/meadow.json: tiles[1].x: expected a number, found string",
             "tables/meadow.json: tiles[2].x: 5000 is outside -100 ... 100",
             "tables/meadow.json: tiles[3].x: missing field",
             "tables/meadow.json: count: 7 is outside 0 ... 5",
             "tables/meadow.json: count: 7 is outside 8 ... 20",
             "tables/meadow.json: speed: expected a whole number, found a fractional number",
             "tables/meadow.json: name: expected a number, found string",
             "tables/meadow.json: missing.deeper: missing field",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\nin\n" << all;
    EXPECT_EQ(all.find("comment"), std::string::npos) << "comments are always allowed";
}

TEST(ContentReader, HostileFilesAreProblemsNeverThrows) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{\"x\": 1e400}", "f.json: not valid JSON"},
        {"{\"x\": -1e400}", "f.json: not valid JSON"},
        {"{\"x\": ", "f.json: not valid JSON"},
        {"", "f.json: not valid JSON"},
        {std::string(10000, '[') + std::string(10000, ']'), "f.json: nested deeper than 64 levels"},
        {"{\"s\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}", ""},
        {std::string(ContentData::kMaxFileBytes + 1, ' '), "f.json: the file has"},
    };
    for (const auto& c : cases) {
        Document doc = Document::Parse(c.text, "f.json");
        // Ok must hold exactly when no message is expected. That is the case whose brackets sit
        // inside a string, where they do not count as nesting.
        EXPECT_EQ(doc.Ok(), c.expected.empty()) << c.text.substr(0, 40);
        if (!c.expected.empty()) {
            EXPECT_NE(All(doc).find(c.expected), std::string::npos) << All(doc);
        }
        // Walking an absent or broken document reports, never crashes.
        EXPECT_FALSE(doc.Root()["x"]["y"][std::size_t{3}].Number());
        EXPECT_TRUE(doc.Root()["x"].Items().empty());
    }
}

TEST(ContentReader, FilesThatCannotBeReadAreNamed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "tm_reader_files";
    // A folder named like a data file exists but cannot be read as one, so it needs another
    // message than a missing path.
    fs::create_directories(dir / "folder.json");
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    EXPECT_TRUE(Document::Load(dir / "ok.json").Ok());
    EXPECT_NE(Document::Load(dir / "gone.json").Message().find("gone.json: cannot open the file"),
              std::string::npos);
    EXPECT_NE(Document::Load(dir / "folder.json").Message().find("folder.json: not a regular file"),
              std::string::npos);
    // The second argument replaces the path as the name the document goes by.
    EXPECT_EQ(Document::Load(dir / "ok.json", "shown.json").Source(), "shown.json");
    fs::remove_all(dir);
}

TEST(ContentReader, AFileWithManyProblemsReportsTheFirstAndCountsTheRest) {
    std::string tiles;
    // The comma goes before each element but the first, so the array stays valid JSON.
    for (int i = 0; i < 50; ++i) tiles += (i ? "," : "") + std::string("\"bad\"");
    Document doc = Document::Parse("{\"tiles\": [" + tiles + "]}", "many.json");
    for (const Node& t : doc.Root()["tiles"].Items()) t.Number();
    // Fifty strings read as numbers make fifty problems. With 30 of them only counted, 20 are kept
    // in full and one closing line holds the count, 21 entries in all.
    ASSERT_EQ(doc.Problems().size(), ContentData::kMaxProblems + 1);
    EXPECT_EQ(doc.Problems().back(), "many.json: ... and 30 more problem(s)");
    // An array of three read with a limit of 2 comes back empty; it is not cut to its first two
    // elements.
    EXPECT_FALSE(Document::Parse("[1, 2, 3]", "a.json").Root().Items(2).size());
}

}  // namespace
