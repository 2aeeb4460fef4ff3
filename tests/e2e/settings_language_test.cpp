// The settings popup's language choice and version: the choice changes every label at once, is
// saved with the settings and restored on the next start, and "System" follows the device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game_fixture.h"
#include "persistence/saved_data_object.h"
#include "platform/app.h"
#include "scenes/game_content.h"
#include "shell/text_localize.h"

using namespace Platform;
using Localization::SystemLanguage;
namespace Names = Content::AssetNames;

namespace {

class SettingsLanguageTest : public E2E::GameTest {
  protected:
    void OpenSettings() {
        ASSERT_TRUE(ui().PressButton("SettingsButton"));
        ASSERT_TRUE(ui().WaitUntilTakesInput("PopupSetting", 60));
    }
    std::string Shown(const char* objectName) {
        Text* label = ui().FindLabel(objectName);
        return label ? label->text : "<no " + std::string(objectName) + ">";
    }
    std::string SettingsFile() {
        std::ifstream in(dataDir / "Settings.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SettingsLanguageTest, AChosenLanguageChangesEveryLabelAtOnceAndComesBackAfterARestart) {
    OpenSettings();
    EXPECT_EQ(Shown("LanguageName"), "System");
    EXPECT_EQ(Shown("LevelLabel"), "Level 1");
    EXPECT_TRUE(ui().ShowsText("Settings"));

    // System, English, Deutsch, Français.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ui().PressButton("LanguageForward"));
    EXPECT_EQ(Shown("LanguageName"), "Français");
    EXPECT_TRUE(ui().ShowsText("Paramètres")) << "the popup's own title";
    EXPECT_TRUE(ui().ShowsText("Langue"));
    EXPECT_TRUE(ui().ShowsText("Fermer"));
    EXPECT_EQ(Shown("LevelLabel"), "Niveau 1") << "the top bar behind the popup";
    EXPECT_EQ(Shown("VersionLabel"), "Version " + Application::Version());
    EXPECT_FALSE(ui().ShowsText("Settings"));

    // One step back is German; the device (English here) has no say.
    ASSERT_TRUE(ui().PressButton("LanguageBack"));
    EXPECT_EQ(Shown("LanguageName"), "Deutsch");
    EXPECT_TRUE(ui().ShowsText("Einstellungen"));
    ASSERT_TRUE(ui().PressButton("CloseButton"));
    ui().Wait(30);

    // Saved with the settings when the game goes to the background, read again on the next start.
    world().SendApplicationPause(true);
    EXPECT_NE(SettingsFile().find("\"Language\""), std::string::npos) << SettingsFile();
    Restart();
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kLanguage)->Value(),
              static_cast<int>(SystemLanguage::German));
    OpenSettings();
    EXPECT_EQ(Shown("LanguageName"), "Deutsch");
    EXPECT_TRUE(ui().ShowsText("Einstellungen"));
    EXPECT_TRUE(ui().ShowsText("Sprache"));
    EXPECT_TRUE(ui().ShowsText("Schließen"));

    // Forward past Turkish comes round to following the device again.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(ui().PressButton("LanguageForward"));
    EXPECT_EQ(Shown("LanguageName"), "System");
    EXPECT_TRUE(ui().ShowsText("Settings"));
    EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kLanguage)->Value(),
              Localization::LanguageChoice::kFollowDevice);
}

// The sound and music rows' labels start at the same edge in every language.
TEST_F(SettingsLanguageTest, TheSoundAndMusicLabelsLineUp) {
    OpenSettings();
    for (int language = 0; language < 9; ++language) {
        Text* sound = ui().FindLabel("SoundLabel");
        Text* music = ui().FindLabel("MusicLabel");
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(sound->alignment, music->alignment);
        EXPECT_EQ(sound->alignment, TextAnchor::MiddleLeft) << "centred labels of unequal length start apart";
        const Rect a = sound->gameObject()->GetComponent<RectTransform>()->GetScreenRect();
        const Rect b = music->gameObject()->GetComponent<RectTransform>()->GetScreenRect();
        EXPECT_FLOAT_EQ(a.x, b.x) << Shown("LanguageName");
        ASSERT_TRUE(ui().PressButton("LanguageForward"));
    }
}

TEST_F(SettingsLanguageTest, SystemFollowsTheDeviceLanguage) {
    OpenSettings();
    Localization::SetDeviceLanguageOverride(SystemLanguage::Italian);
    EXPECT_TRUE(ui().ShowsText("Impostazioni"));
    EXPECT_EQ(Shown("LanguageName"), "Sistema") << "\"System\" in the device's language";
    EXPECT_EQ(Shown("LevelLabel"), "Livello 1");
    EXPECT_EQ(Shown("VersionLabel"), "Versione " + Application::Version());

    // A device language without texts falls back to English, as every text does.
    Localization::SetDeviceLanguageOverride(SystemLanguage::Japanese);
    EXPECT_TRUE(ui().ShowsText("Settings"));
    EXPECT_EQ(Shown("LanguageName"), "System");

    world().SendApplicationPause(true);
    Localization::SetDeviceLanguageOverride(SystemLanguage::Turkish);
    Restart();
    EXPECT_EQ(Shown("LevelLabel"), "Seviye 1");
}

}  // namespace
