#pragma once
// Translated texts. Each text of the game is a small data asset holding its translations. The
// language is the one the player chose in the settings (saved), or, by default, the device's,
// read from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). A change of either reaches
// every label showing at once.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Localization {

// The platform's system-language identifiers, in alphabetical order (English is 10).
enum class SystemLanguage : int {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,  // 10
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

// ISO 639-1 code ("en", "de", "zh-Hans" for the two written forms of Chinese); "" for Unknown.
std::string LanguageCode(SystemLanguage language);
// The language of a code or a locale name ("de", "de_DE.UTF-8", "pt-BR", "zh_TW"); Unknown
// for anything else, including "C" and "POSIX".
SystemLanguage LanguageFromLocaleName(const std::string& name);
// The first usable language of LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES, LANG,
// read through getenv (replaceable for tests). Unknown when none names a language.
using EnvReader = std::function<const char*(const char*)>;
SystemLanguage LanguageFromEnvironment(const EnvReader& getenv);
// The device language: the environment's, unless a test or tool forced one.
SystemLanguage DeviceLanguage();
void SetDeviceLanguageOverride(std::optional<SystemLanguage> language);

// The languages the game's texts come in, in the order the settings offer them.
inline constexpr std::array<SystemLanguage, 8> kShippedLanguages = {
    SystemLanguage::English,    SystemLanguage::German,  SystemLanguage::French,  SystemLanguage::Spanish,
    SystemLanguage::Portuguese, SystemLanguage::Italian, SystemLanguage::Russian, SystemLanguage::Turkish};
bool IsShippedLanguage(SystemLanguage language);
// A shipped language's name in that language ("Deutsch"), as a player looks for it; "" otherwise.
std::string LanguageOwnName(SystemLanguage language);

// The player's choice of language, kept in a saved int: kFollowDevice (the default) or the
// identifier of one of the shipped languages. Once published, every text follows it.
class LanguageChoice : public Platform::DataAsset {
  public:
    static constexpr std::int32_t kFollowDevice = -1;

    Platform::Ref<DataManager::SavedDataIntObject> saved;

    // The chosen language, or nothing to follow the device. A saved value naming no shipped
    // language is logged (once) and read as following the device; the saved value is kept.
    std::optional<SystemLanguage> Chosen() const;
    // Saves the choice and refreshes every label at once.
    void Choose(std::optional<SystemLanguage> language);
    // Makes this the choice the texts follow (the last published one while it exists).
    void Publish();

  private:
    mutable std::optional<std::int32_t> _loggedBadValue;
};

// The language texts are shown in: the published choice, else the device's.
SystemLanguage CurrentLanguage();
// Raised whenever the language texts are shown in may have changed (a choice, a device change).
Platform::Event<>& OnLanguageChanged();

class TextLocalizeData : public Platform::DataAsset {
  public:
    struct TextInLanguage {
        SystemLanguage language = SystemLanguage::English;
        std::string text;
    };

    std::vector<TextInLanguage> data;
    SystemLanguage defaultLanguage = SystemLanguage::English;

    // The first translation for the language, else the first for defaultLanguage, else the
    // first of all; nothing for an empty list.
    std::optional<std::string> GetText(SystemLanguage language) const;
    std::optional<std::string> GetText() const { return GetText(CurrentLanguage()); }
    // GetText() or "" (for labels, which show nothing rather than fail).
    std::string Text() const { return GetText().value_or(std::string()); }
};

// Shows an entry on a label every time the label becomes active, and again whenever the
// language changes while it is.
class TextLocalize : public Platform::Component {
    TM_COMPONENT(TextLocalize)
  public:
    Platform::Ref<Platform::Text> textView;
    Platform::Ref<TextLocalizeData> data;

    void OnEnable() override;
    void OnDisable() override { _languageSubscription.Reset(); }
    void ApplyText();

  private:
    Platform::Subscription _languageSubscription;
};

// The texts of one JSON file: { "key": { "en": "...", "de": "...", ... }, ... }. Every problem
// (malformed JSON, a non-object entry, an unknown language code, a non-string text, an entry
// without English) is listed naming the file and the key; a file with any problem gives no texts.
struct TextFile {
    std::map<std::string, std::vector<TextLocalizeData::TextInLanguage>> texts;
    std::vector<std::string> problems;
};
TextFile ParseTextFile(const std::string& json, const std::string& fileName);
TextFile ReadTextFile(const std::string& path, const std::string& fileName);

// Creates one TextLocalizeData asset per key (the asset's name is the key) from every *.json
// file in the folder, in name order. A bad file is logged and skipped, losing only its own texts;
// a key defined twice keeps its first definition (logged). Returns the number of texts made.
int LoadTextFolder(const std::string& folder);
// Creates the text assets of a file already read (its problems logged, a key defined before
// skipped and logged with `name`); the number of texts made.
int InstallTextFile(const TextFile& file, const std::string& name);

// The text asset of a key, or null (logged once per call) when no file defined it.
TextLocalizeData* FindText(const std::string& key);

}  // namespace Localization
