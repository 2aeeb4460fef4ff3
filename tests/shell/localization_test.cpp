// Translated texts: fallbacks, the device language from the environment, and the text files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "shell/language_choice_view.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"
#include "shell_fixture.h"
#include "support/wiring_slips.h"

using namespace Platform;
using Localization::SystemLanguage;

namespace {

// The device language override is global, so it is cleared after each test; otherwise the next one
// would start in the language this one left behind.
class LocalizationTest : public ShellTesting::ShellTest {
  protected:
    ~LocalizationTest() override { Localization::SetDeviceLanguageOverride(std::nullopt); }
};

TEST_F(LocalizationTest, GetTextFallsBackToTheDefaultThenTheFirst) {
    // Choices are saved as the number of the language, so renumbering the enum would change the
    // meaning of values already stored.
    EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
    Localization::TextLocalizeData text;
    EXPECT_EQ(text.GetText(SystemLanguage::English), std::nullopt) << "an empty list yields nothing";
    // The order matters: German appears twice to show that the earlier entry wins, and French
    // stands first because the first entry is the last resort.
    text.data = {{SystemLanguage::French, "Bonjour"},
                 {SystemLanguage::German, "Hallo"},
                 {SystemLanguage::English, "Hello"},
                 {SystemLanguage::German, "Servus"}};
    struct Case {
        SystemLanguage ask, fallback;
        const char* expected;
    };
    // The asked language is tried first, then the default, then the head of the list. Italian has
    // no entry, so a default of German gives "Hallo", and a default of Japanese, which has none
    // either, ends at "Bonjour".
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
    // The variables rank LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and one that names no known language
    // passes the search on to the next. LANGUAGE may hold a list: in "xx:pt_BR:en" the unknown xx
    // is skipped and pt_BR decides. "C" and "POSIX" name no language. Letter case, a hyphen and
    // anything after the region make no difference, but for Chinese the region chooses the script.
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
        // The lookup is handed in as a function, so a map can stand for the environment and the
        // real one is left alone. A null pointer means that the variable is not set, as with
        // getenv. The other pointers refer to strings in the case, which outlives the call.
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
    // The parts are added while the object is inactive, so the first showing finds both components
    // fully wired.
    g->SetActive(false);
    auto* label = g->AddComponent<Text>();
    auto* loc = g->AddComponent<Localization::TextLocalize>();
    loc->textView = label;
    loc->data = data;
    auto* dyn = g->AddComponent<Localization::TextLocalizeDynamic>();
    dyn->data = data;
    std::vector<std::string> received;
    // This component passes its text to listeners instead of writing to a label, so the calls are
    // collected to compare their number and order.
    dyn->action.AddListener([&](std::string s) { received.push_back(s); });

    g->SetActive(true);
    EXPECT_EQ(label->text, "Uscire?");
    // A change of language reaches a label that is showing at once.
    Localization::SetDeviceLanguageOverride(SystemLanguage::Korean);
    // Korean has no entry in this data, so the label falls back to the English text.
    EXPECT_EQ(label->text, "Quit?");
    EXPECT_EQ(received, (std::vector<std::string>{"Uscire?", "Quit?"}));
    g->SetActive(false);
    Localization::SetDeviceLanguageOverride(SystemLanguage::Italian);
    EXPECT_EQ(label->text, "Quit?") << "a hidden label waits until it shows";
    g->SetActive(true);
    EXPECT_EQ(label->text, "Uscire?");
    // Three calls for four changes and showings: the switch to Italian while hidden sent nothing,
    // and showing the object again sent the text.
    EXPECT_EQ(received, (std::vector<std::string>{"Uscire?", "Quit?", "Uscire?"}));
    // Hidden before the test ends, because the listener refers to the local vector and the
    // fixture's destructor changes the language once more after that vector is gone.
    g->SetActive(false);
}

TEST_F(LocalizationTest, TheChosenLanguageIsSavedAndOverridesTheDeviceUntilSystemIsChosenAgain) {
    TestSupport::WiringSlips slips;  // the label wakes before its data is set
    auto* saved = Assets::Create<DataManager::SavedDataIntObject>("Language");
    saved->sourceData = store;
    saved->dataKey = "Language";
    // This value means that nothing is chosen, so a player without a saved choice follows the
    // device.
    saved->defaultValue = Localization::LanguageChoice::kFollowDevice;
    auto* choice = Assets::Create<Localization::LanguageChoice>("LanguageChoice");
    choice->saved = saved;
    // From here on CurrentLanguage and the labels consult this choice before they turn to the
    // device.
    choice->Publish();

    auto* data = Assets::Create<Localization::TextLocalizeData>("settings_title");
    data->data = {{SystemLanguage::English, "Settings"},
                  {SystemLanguage::German, "Einstellungen"},
                  {SystemLanguage::Italian, "Impostazioni"}};
    GameObject* g = MakeRect("Title", {200, 50});
    auto* label = g->AddComponent<Text>();
    auto* loc = g->AddComponent<Localization::TextLocalize>();
    loc->textView = label;
    loc->data = data;
    // The object was already active when its parts were added, so the text has to be applied by
    // hand once the data is there.
    loc->ApplyText();

    // "System" by default: the device's language, following it as it changes.
    Localization::SetDeviceLanguageOverride(SystemLanguage::Italian);
    // Following the device stays "nothing chosen", even though a definite language is on the
    // screen.
    EXPECT_EQ(choice->Chosen(), std::nullopt);
    EXPECT_EQ(label->text, "Impostazioni");
    Localization::SetDeviceLanguageOverride(SystemLanguage::German);
    EXPECT_EQ(label->text, "Einstellungen");

    // A choice is saved, shown at once and outranks the device.
    choice->Choose(SystemLanguage::English);
    // What is stored is the number of the language, not its name or code.
    EXPECT_EQ(saved->Value(), static_cast<int>(SystemLanguage::English));
    EXPECT_EQ(label->text, "Settings");
    // This has no effect while English is chosen, but it is the language that must appear when the
    // choice is given up below.
    Localization::SetDeviceLanguageOverride(SystemLanguage::Italian);
    EXPECT_EQ(label->text, "Settings");
    EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::English);

    // A language the game has no texts in is refused and changes nothing.
    choice->Choose(SystemLanguage::Korean);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot choose language " +
                                                   std::to_string(static_cast<int>(SystemLanguage::Korean)) +
                                                   ": the game has no texts in it"));
    // The earlier choice survives a refused one, so the refusal has to come before anything is
    // written.
    EXPECT_EQ(saved->Value(), static_cast<int>(SystemLanguage::English));

    // An empty choice stands for "System" and is stored as kFollowDevice.
    choice->Choose(std::nullopt);
    EXPECT_EQ(saved->Value(), Localization::LanguageChoice::kFollowDevice);
    EXPECT_EQ(label->text, "Impostazioni");

    // A damaged saved value: the device's language, one warning, and the value stays for a
    // later version to read.
    for (int bad : {static_cast<int>(SystemLanguage::Korean), 99, -7}) {
        logs.Clear();
        // Writes to the storage directly, because Choose would refuse such a language and the
        // value would never get there.
        saved->SetValue(bad);
        EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::Italian) << bad;
        // Asked a second time on purpose: with the count of one below, this shows that the warning
        // is not repeated at each lookup.
        EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::Italian) << bad;
        EXPECT_EQ(logs.Count("Saved language " + std::to_string(bad) +
                             " is not one the game ships; the device language is used"),
                  1)
            << bad;
        EXPECT_EQ(saved->Value(), bad);
    }

    // Gone with its asset, a choice no longer counts.
    auto other = std::make_unique<Localization::LanguageChoice>();
    // Both choices share one saved value, so any difference in the result comes from which of them
    // is published. This one is held by a unique_ptr so that the test can end its life itself.
    other->saved = saved;
    other->Publish();
    saved->SetValue(static_cast<int>(SystemLanguage::German));
    EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::German);
    other.reset();
    // The saved value is still German and the first choice still exists, yet the device's Italian
    // wins. Publishing the second choice took the place of the first, and destroying it does not
    // bring the first back.
    EXPECT_EQ(Localization::CurrentLanguage(), SystemLanguage::Italian);
    g->SetActive(false);
}

TEST_F(LocalizationTest, TheLanguageRowStepsThroughSystemAndTheEightLanguagesBothWays) {
    auto* saved = Assets::Create<DataManager::SavedDataIntObject>("Language");
    saved->sourceData = store;
    saved->dataKey = "Language";
    saved->defaultValue = Localization::LanguageChoice::kFollowDevice;
    auto* choice = Assets::Create<Localization::LanguageChoice>("LanguageChoice");
    choice->saved = saved;
    choice->Publish();
    auto* system = Assets::Create<Localization::TextLocalizeData>("settings_language_system");
    // Only the "System" entry is translated, here into French to match the device. The languages
    // themselves appear under their own names whatever language is in use.
    system->data = {{SystemLanguage::English, "System"}, {SystemLanguage::French, "Système"}};
    Localization::SetDeviceLanguageOverride(SystemLanguage::French);

    GameObject* g = MakeRect("Row", {300, 60});
    g->SetActive(false);
    auto* name = g->AddComponent<Text>();
    auto* view = g->AddComponent<Localization::LanguageChoiceView>();
    view->choice = choice;
    view->nameView = name;
    view->followDeviceText = system;
    g->SetActive(true);
    EXPECT_EQ(name->text, "Système");

    std::vector<std::string> forward;
    // "System" and eight languages make a ring of nine, so nine steps end where they began.
    for (int i = 0; i < 9; ++i) {
        view->Step(1);
        forward.push_back(name->text);
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"English", "Deutsch", "Français", "Español", "Português",
                                                 "Italiano", "Русский", "Türkçe", "Système"}));
    // A step back from "System" goes round to the end of the ring, which is Turkish.
    view->Step(-1);
    EXPECT_EQ(name->text, "Türkçe");
    // Each step chooses and saves at once; the row needs no separate confirmation.
    EXPECT_EQ(saved->Value(), static_cast<int>(SystemLanguage::Turkish));
    view->Step(1);
    view->Step(-1);
    view->Step(-1);
    // From Turkish the three steps lead to "System", back to Turkish and on to Russian, so the
    // wrap works in both directions and leaves the position right.
    EXPECT_EQ(name->text, "Русский");
    g->SetActive(false);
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
        // The text comes straight from the case; the file name is passed along for the messages
        // and no file is opened.
        const Localization::TextFile file = Localization::ParseTextFile(c.json, "texts/ui.json");
        // One bad key empties the result for the whole file: the third case also holds a good key
        // "ok", and it is dropped as well.
        EXPECT_TRUE(file.texts.empty()) << "accepted " << c.json;
        std::string all;
        // The problems are joined, so the expected message may be in any of them.
        for (const std::string& p : file.problems) all += p + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
    auto good = Localization::ParseTextFile(R"({"t": {"en": "Hi", "fr": "Salut"}})", "f.json");
    EXPECT_TRUE(good.problems.empty());
    ASSERT_EQ(good.texts.at("t").size(), 2u);
}

TEST_F(LocalizationTest, AFolderWithABadFileLosesOnlyThatFile) {
    // The process number in the name keeps test runs that go on at the same time out of each
    // other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tm_texts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.json") << R"({"hello": {"en": "Hello", "de": "Hallo"}, "bye": {"en": "Bye"}})";
    std::ofstream(dir / "b.json") << R"({"broken": {"de": "Kaputt"}})";
    std::ofstream(dir / "c.json") << R"({"hello": {"en": "Again"}, "later": {"en": "Later"}})";
    std::ofstream(dir / "notes.txt") << "not a text file";

    // Three keys are loaded: hello and bye from a.json and later from c.json. The second hello is
    // not counted, b.json is refused for lack of English, and notes.txt is passed over.
    EXPECT_EQ(Localization::LoadTextFolder(dir.string()), 3);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "texts/b.json: broken: has no English (\"en\") text"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error,
                              "texts/c.json: key \"hello\" is defined twice; the first definition stays"));
    ASSERT_NE(Localization::FindText("hello"), nullptr);
    // The first definition is the one in a.json, so this rests on a.json being loaded before
    // c.json.
    EXPECT_EQ(Localization::FindText("hello")->GetText(SystemLanguage::English), "Hello");
    EXPECT_NE(Localization::FindText("later"), nullptr);
    EXPECT_EQ(Localization::FindText("broken"), nullptr);
    // The failed lookup just above logged this itself; callers get a null pointer and need not
    // report the key again.
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "No text for key \"broken\""));
    std::filesystem::remove_all(dir);

    // A folder that does not exist counts as no texts and an error in the log, not as an
    // exception.
    EXPECT_EQ(Localization::LoadTextFolder((dir / "missing").string()), 0);
    EXPECT_TRUE(LogStartsWith(LogLevel::Error, "Cannot read the texts folder"));
}

}  // namespace
