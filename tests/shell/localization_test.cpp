// Translated texts: fallbacks, the device language from the environment, and the text files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "shell/text_localize.h"
#include "shell_fixture.h"

using namespace Platform;
using Localization::SystemLanguage;

namespace {

class LocalizationTest : public ShellTesting::ShellTest {
  protected:
    ~LocalizationTest() override { Localization::SetDeviceLanguageOverride(std::nullopt); }
};

TEST_F(LocalizationTest, GetTextFallsBackToTheDefaultThenTheFirst) {
    EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
    Localization::TextLocalizeData text;
    EXPECT_EQ(text.GetText(SystemLanguage::English), std::nullopt) << "an empty list yields nothing";
    text.data = {{SystemLanguage::French, "Bonjour"},
                 {SystemLanguage::German, "Hallo"},
                 {SystemLanguage::English, "Hello"},
                 {SystemLanguage::German, "Servus"}};
    struct Case {
        SystemLanguage ask, fallback;
        const char* expected;
    };
    const Case cases[] = {
        {SystemLanguage::German, SystemLanguage::English, "Hallo"},  // the first of two
        {SystemLanguage::Italian, SystemLanguage::English, "Hello"},
        {SystemLanguage::Italian, SystemLanguage::German, "Hallo"},
        {SystemLanguage::Italian, SystemLanguage::Japanese, "Bonjour"},  // no default: the first
        {SystemLanguage::Unknown, SystemLanguage::English, "Hello"},
    };
    for (const Case& c : cases) {
        text.defaultLanguage = c.fallback;
        EXPECT_EQ(text.GetText(c.ask), c.expected);
    }
}

TEST_F(LocalizationTest, DeviceLanguageComesFromTheLocaleVariablesInTheirOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, SystemLanguage::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, SystemLanguage::French},
        {{{"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "es_ES.UTF-8"}}, SystemLanguage::Spanish},
        {{{"LC_ALL", "es_ES"}, {"LANGUAGE", "xx:pt_BR:en"}}, SystemLanguage::Portuguese},
        {{{"LANGUAGE", ""}, {"LC_ALL", "C"}, {"LANG", "ru_RU.UTF-8"}}, SystemLanguage::Russian},
        {{{"LANG", "C.UTF-8"}}, SystemLanguage::Unknown},
        {{{"LANG", "POSIX"}}, SystemLanguage::Unknown},
        {{}, SystemLanguage::Unknown},
        {{{"LANG", "zh_TW.UTF-8"}}, SystemLanguage::ChineseTraditional},
        {{{"LANG", "zh_CN"}}, SystemLanguage::ChineseSimplified},
        {{{"LANG", "nb_NO"}}, SystemLanguage::Norwegian},
        {{{"LANG", "tr_TR.ISO-8859-9@euro"}}, SystemLanguage::Turkish},
        {{{"LANG", "EN-gb"}}, SystemLanguage::English},
    };
    for (const Case& c : cases) {
        const auto language = Localization::LanguageFromEnvironment([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(language, c.expected) << testing::PrintToString(c.env);
    }
}

TEST_F(LocalizationTest, LabelsShowTheirTextEachTimeTheyAreShown) {
    auto* data = Assets::Create<Localization::TextLocalizeData>("quit_title");
    data->data = {{SystemLanguage::English, "Quit?"}, {SystemLanguage::Italian, "Uscire?"}};
    Localization::SetDeviceLanguageOverride(SystemLanguage::Italian);
    GameObject* g = MakeRect("Title", {200, 50});
    g->SetActive(false);
    auto* label = g->AddComponent<Text>();
    auto* loc = g->AddComponent<Localization::TextLocalize>();
    loc->textView = label;
    loc->data = data;
    auto* dyn = g->AddComponent<Localization::TextLocalizeDynamic>();
    dyn->data = data;
    std::vector<std::string> received;
    dyn->action.AddListener([&](std::string s) { received.push_back(s); });

    g->SetActive(true);
    EXPECT_EQ(label->text, "Uscire?");
    Localization::SetDeviceLanguageOverride(SystemLanguage::Korean);
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_EQ(label->text, "Quit?");
    EXPECT_EQ(received, (std::vector<std::string>{"Uscire?", "Quit?"}));
}

TEST_F(LocalizationTest, BadTextFilesNameTheFileAndTheKey) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"{ \"a\": ", "texts/ui.json: not valid JSON"},
        {"[1, 2]", "texts/ui.json: expected an object of text keys, found array"},
        {R"({"ok": {"en": "x"}, "title": "Settings"})",
         "texts/ui.json: title: expected an object of language codes, found string"},
        {R"({"title": {"en": "x", "klingon": "y"}})",
         "texts/ui.json: title.klingon: unknown language code \"klingon\""},
        {R"({"title": {"en": 5}})", "texts/ui.json: title.en: expected a string, found number"},
        {R"({"title": {"de": "Titel"}})", "texts/ui.json: title: has no English"},
        {R"({"title": {"en": 1e400}})", "texts/ui.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        const Localization::TextFile file = Localization::ParseTextFile(c.json, "texts/ui.json");
        EXPECT_TRUE(file.texts.empty()) << "accepted " << c.json;
        std::string all;
        for (const std::string& p : file.problems) all += p + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
    auto good = Localization::ParseTextFile(R"({"t": {"en": "Hi", "fr": "Salut"}})", "f.json");
    EXPECT_TRUE(good.problems.empty());
    ASSERT_EQ(good.texts.at("t").size(), 2u);
}

TEST_F(LocalizationTest, AFolderWithABadFileLosesOnlyThatFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("tm_texts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.json") << R"({"hello": {"en": "Hello", "de": "Hallo"}, "bye": {"en": "Bye"}})";
    std::ofstream(dir / "b.json") << R"({"broken": {"de": "Kaputt"}})";
    std::ofstream(dir / "c.json") << R"({"hello": {"en": "Again"}, "later": {"en": "Later"}})";
    std::ofstream(dir / "notes.txt") << "not a text file";

    EXPECT_EQ(Localization::LoadTextFolder(dir.string()), 3);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "texts/b.json: broken: has no English (\"en\") text"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error,
                              "texts/c.json: key \"hello\" is defined twice; the first definition stays"));
    ASSERT_NE(Localization::FindText("hello"), nullptr);
    EXPECT_EQ(Localization::FindText("hello")->GetText(SystemLanguage::English), "Hello");
    EXPECT_NE(Localization::FindText("later"), nullptr);
    EXPECT_EQ(Localization::FindText("broken"), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "No text for key \"broken\""));
    std::filesystem::remove_all(dir);

    EXPECT_EQ(Localization::LoadTextFolder((dir / "missing").string()), 0);
    EXPECT_TRUE(LogStartsWith(LogLevel::Error, "Cannot read the texts folder"));
}

}  // namespace
