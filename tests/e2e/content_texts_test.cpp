// The shipped texts and layouts: every text in English and the other languages, every file
// loads cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/log.h"
#include "platform/object.h"
#include "scenes/game_content.h"
#include "shell/text_localize.h"

namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each text must have exactly these eight codes, none missing and none extra, and no empty
// translation. The codes are gathered in a set, so their order in the file does not matter.
TEST(ContentTexts, EveryTextHasTheSameEightLanguages) {
    const std::set<std::string> languages{"en", "de", "fr", "es", "pt", "it", "ru", "tr"};
    int keys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Content::ContentDir() + "/texts")) {
        // Other files in the folder are passed over, not reported.
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().filename().string();
        const auto file = Localization::ParseTextFile(Read(entry.path()), name);
        EXPECT_TRUE(file.problems.empty()) << ::testing::PrintToString(file.problems);
        for (const auto& [key, translations] : file.texts) {
            std::set<std::string> seen;
            for (const auto& t : translations) {
                seen.insert(Localization::LanguageCode(t.language));
                EXPECT_FALSE(t.text.empty()) << name << " " << key;
            }
            EXPECT_EQ(seen, languages) << name << ": " << key;
            ++keys;
        }
    }
    // With no text files the loops above would check nothing and pass; this asks for at least 11
    // texts over all files together.
    EXPECT_GT(keys, 10);
}

TEST(ContentTexts, LayoutFilesAreObjectsOfKeys) {
    for (const auto& entry : std::filesystem::directory_iterator(Content::ContentDir() + "/ui")) {
        if (entry.path().extension() != ".json") continue;
        nlohmann::json doc;
        // Invalid JSON makes the parser throw, which ends the test here with the path, before the
        // check below looks at a document that was never filled.
        ASSERT_NO_THROW(doc = nlohmann::json::parse(Read(entry.path()))) << entry.path();
        // A list or a bare number is valid JSON too, so parsing alone does not prove that the file
        // holds keys.
        EXPECT_TRUE(doc.is_object()) << entry.path();
    }
}

}  // namespace
