/*
 * Settles the language texts are shown in and supplies those texts. The language comes from the
 * published LanguageChoice if that yields one, else from a forced override, else from the
 * environment. Choosing, publishing and overriding raise OnLanguageChanged, on which enabled
 * TextLocalize labels look their text up again. The texts are read from JSON into a TextFile,
 * checked as a whole and then installed as assets named by key, so loading has to come before
 * FindText.
 */
#include "shell/text_localize.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/log.h"
#include "platform/wiring.h"
#include "shell/content_reader.h"

namespace Localization {

namespace {

struct LanguageName {
    SystemLanguage language;
    const char* code;
};

// Codes as locale names carry them. Chinese is told apart by its written form below.
constexpr LanguageName kCodes[] = {
    {SystemLanguage::Afrikaans, "af"},
    {SystemLanguage::Arabic, "ar"},
    {SystemLanguage::Basque, "eu"},
    {SystemLanguage::Belarusian, "be"},
    {SystemLanguage::Bulgarian, "bg"},
    {SystemLanguage::Catalan, "ca"},
    {SystemLanguage::Chinese, "zh"},
    {SystemLanguage::Czech, "cs"},
    {SystemLanguage::Danish, "da"},
    {SystemLanguage::Dutch, "nl"},
    {SystemLanguage::English, "en"},
    {SystemLanguage::Estonian, "et"},
    {SystemLanguage::Faroese, "fo"},
    {SystemLanguage::Finnish, "fi"},
    {SystemLanguage::French, "fr"},
    {SystemLanguage::German, "de"},
    {SystemLanguage::Greek, "el"},
    {SystemLanguage::Hebrew, "he"},
    {SystemLanguage::Hungarian, "hu"},
    {SystemLanguage::Icelandic, "is"},
    {SystemLanguage::Indonesian, "id"},
    {SystemLanguage::Italian, "it"},
    {SystemLanguage::Japanese, "ja"},
    {SystemLanguage::Korean, "ko"},
    {SystemLanguage::Latvian, "lv"},
    {SystemLanguage::Lithuanian, "lt"},
    {SystemLanguage::Norwegian, "no"},
    {SystemLanguage::Polish, "pl"},
    {SystemLanguage::Portuguese, "pt"},
    {SystemLanguage::Romanian, "ro"},
    {SystemLanguage::Russian, "ru"},
    {SystemLanguage::SerboCroatian, "sh"},
    {SystemLanguage::Slovak, "sk"},
    {SystemLanguage::Slovenian, "sl"},
    {SystemLanguage::Spanish, "es"},
    {SystemLanguage::Swedish, "sv"},
    {SystemLanguage::Thai, "th"},
    {SystemLanguage::Turkish, "tr"},
    {SystemLanguage::Ukrainian, "uk"},
    {SystemLanguage::Vietnamese, "vi"},
    {SystemLanguage::ChineseSimplified, "zh-Hans"},
    {SystemLanguage::ChineseTraditional, "zh-Hant"},
};

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char can hold for bytes outside ASCII.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::optional<SystemLanguage> g_override;
Platform::Ref<LanguageChoice> g_choice;

}  // namespace

std::string LanguageCode(SystemLanguage language) {
    for (const auto& n : kCodes)
        if (n.language == language) return n.code;
    return {};
}

SystemLanguage LanguageFromLocaleName(const std::string& name) {
    // "de_DE.UTF-8@euro" -> "de_de"; "pt-BR" -> "pt_br".
    std::string s = Lower(name.substr(0, name.find_first_of(".@")));
    std::replace(s.begin(), s.end(), '-', '_');
    // The encoding is already cut off and the case lowered here, so "C.UTF-8" and "POSIX" both end
    // up as Unknown.
    if (s.empty() || s == "c" || s == "posix") return SystemLanguage::Unknown;
    const std::string lang = s.substr(0, s.find('_'));
    const std::string region = s.find('_') == std::string::npos ? std::string() : s.substr(s.find('_') + 1);
    // Chinese is settled before the table, by script or region: "zh_TW" gives lang "zh" and region
    // "tw", hence ChineseTraditional, while a bare "zh" stays Chinese. The table's "zh-Hans" and
    // "zh-Hant" could not match below, since lang is lower case and ends before the first
    // separator.
    if (lang == "zh") {
        if (region == "hans" || region == "cn" || region == "sg") return SystemLanguage::ChineseSimplified;
        if (region == "hant" || region == "tw" || region == "hk" || region == "mo")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    // These codes have no row in the table: the two written forms of Norwegian share one
    // identifier, as do Serbian, Croatian and Bosnian, and "iw" and "in" are the older codes of
    // Hebrew and Indonesian.
    if (lang == "nb" || lang == "nn") return SystemLanguage::Norwegian;
    if (lang == "sr" || lang == "hr" || lang == "bs") return SystemLanguage::SerboCroatian;
    if (lang == "iw") return SystemLanguage::Hebrew;
    if (lang == "in") return SystemLanguage::Indonesian;
    for (const auto& n : kCodes)
        if (lang == n.code) return n.language;
    return SystemLanguage::Unknown;
}

SystemLanguage LanguageFromEnvironment(const EnvReader& getenv) {
    // The order in which the C library picks the language of messages.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv ? getenv(var) : nullptr;
        // An unset or empty variable passes the search on, and so does one whose items all come
        // out Unknown: with LC_ALL=C and LANG=fr_FR.UTF-8 the result is French. Within a list the
        // first known item wins, so "xx:de_AT" gives German.
        if (!value || !*value) continue;
        std::stringstream list(value);
        std::string item;
        while (std::getline(list, item, ':')) {
            const SystemLanguage l = LanguageFromLocaleName(item);
            if (l != SystemLanguage::Unknown) return l;
        }
    }
    return SystemLanguage::Unknown;
}

SystemLanguage DeviceLanguage() {
    if (g_override) return *g_override;
    return LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

void SetDeviceLanguageOverride(std::optional<SystemLanguage> language) {
    // Passing nullopt drops the override, so DeviceLanguage reads the environment again.
    g_override = language;
    OnLanguageChanged().Invoke();
}

bool IsShippedLanguage(SystemLanguage language) {
    return std::find(kShippedLanguages.begin(), kShippedLanguages.end(), language) != kShippedLanguages.end();
}

std::string LanguageOwnName(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::English:
            return "English";
        case SystemLanguage::German:
            return "Deutsch";
        case SystemLanguage::French:
            return "Français";
        case SystemLanguage::Spanish:
            return "Español";
        case SystemLanguage::Portuguese:
            return "Português";
        case SystemLanguage::Italian:
            return "Italiano";
        case SystemLanguage::Russian:
            return "Русский";
        case SystemLanguage::Turkish:
            return "Türkçe";
        default:
            return {};
    }
}

// A function-local static is built on the first call, so the event exists for whoever subscribes
// first, whatever the order of static initialisation.
Platform::Event<>& OnLanguageChanged() {
    static Platform::Event<> event;
    return event;
}

SystemLanguage CurrentLanguage() {
    // A published choice that follows the device, or holds an unusable value, yields nothing and
    // falls through to the device language.
    if (const LanguageChoice* choice = g_choice.Get())
        if (const std::optional<SystemLanguage> chosen = choice->Chosen()) return *chosen;
    return DeviceLanguage();
}

// ---------------------------------------------------------------- LanguageChoice
std::optional<SystemLanguage> LanguageChoice::Chosen() const {
    const DataManager::SavedDataIntObject* value = saved.Get();
    if (!value) return std::nullopt;
    const std::int32_t stored = value->Value();
    if (stored == kFollowDevice) return std::nullopt;
    const auto language = static_cast<SystemLanguage>(stored);
    // Being a valid identifier is not enough, the language must be shipped too: 15 (German) is
    // accepted, while 7 (Czech) is in range but has no texts and is treated as following the
    // device.
    if (stored >= 0 && stored < static_cast<std::int32_t>(SystemLanguage::Unknown) &&
        IsShippedLanguage(language))
        return language;
    // Chosen runs on each lookup of the current language, so the last bad value is remembered to
    // keep the warning from repeating for every label. A different bad value is logged again.
    if (_loggedBadValue != stored) {
        _loggedBadValue = stored;
        Platform::Log::Warning("Saved language {0} is not one the game ships; the device language is used",
                               stored);
    }
    return std::nullopt;
}

void LanguageChoice::Choose(std::optional<SystemLanguage> language) {
    DataManager::SavedDataIntObject* value = saved.Get();
    if (!value) {
        Platform::MissingReference(nullptr, "saved", Platform::LogLevel::Error);
        return;
    }
    // A refused language leaves the saved value as it was and raises no event. nullopt skips this
    // check, as it stands for following the device.
    if (language && !IsShippedLanguage(*language)) {
        Platform::Log::Error("Cannot choose language {0}: the game has no texts in it",
                             static_cast<int>(*language));
        return;
    }
    // The value must be stored before the event is raised, because labels answering the event read
    // it back through CurrentLanguage and Chosen.
    value->SetValue(language ? static_cast<std::int32_t>(*language) : kFollowDevice);
    OnLanguageChanged().Invoke();
}

void LanguageChoice::Publish() {
    g_choice = this;
    // Labels enabled before this call have shown the device language or an earlier choice, so they
    // are told to look again.
    OnLanguageChanged().Invoke();
}

// ---------------------------------------------------------------- TextLocalizeData
std::optional<std::string> TextLocalizeData::GetText(SystemLanguage language) const {
    for (const auto& t : data)
        if (t.language == language) return t.text;
    for (const auto& t : data)
        if (t.language == defaultLanguage) return t.text;
    if (!data.empty()) return data.front().text;
    return std::nullopt;
}

void TextLocalize::OnEnable() {
    _languageSubscription = OnLanguageChanged().SubscribeScoped(this, [this] { ApplyText(); });
    // Language changes that came while the label was disabled did not reach it, so the text is set
    // now as well as on later events.
    ApplyText();
}

void TextLocalize::ApplyText() {
    TextLocalizeData* entry = data.Get();
    if (!entry) {
        Platform::MissingReference(this, "data");
        return;
    }
    if (Platform::Text* label = textView.Get()) label->text = entry->Text();
}

// ---------------------------------------------------------------- text files
namespace {

// Faults are recorded on the node they concern and reading goes on, so one pass can report several
// of them. They are collected from the document at the end.
TextFile ReadTexts(ContentData::Document& doc) {
    TextFile out;
    const ContentData::Node root = doc.Root();
    if (root.Exists() && !root.IsObject()) {
        root.Fail(fmt::format("expected an object of text keys, found {}", root.Kind()));
    } else if (root.Exists()) {
        for (const auto& [key, entry] : root.Members()) {
            if (!entry.IsObject()) {
                entry.Fail(fmt::format("expected an object of language codes, found {}", entry.Kind()));
                continue;
            }
            std::vector<TextLocalizeData::TextInLanguage> texts;
            bool english = false;
            for (const auto& [code, text] : entry.Members()) {
                SystemLanguage language = SystemLanguage::Unknown;
                for (const auto& n : kCodes)
                    if (code == n.code) language = n.language;
                // No row of kCodes carries Unknown, so this value means that no code matched. The
                // match is exact, unlike for locale names: "zh-Hans" is found, "DE" is not.
                if (language == SystemLanguage::Unknown) {
                    text.Fail(fmt::format("unknown language code \"{}\"", code));
                    continue;
                }
                const std::optional<std::string> value = text.String();
                if (!value) continue;
                // This is reached after the text has been read as a string, so an "en" entry with
                // a value of another type still counts as having no English.
                english = english || language == SystemLanguage::English;
                texts.push_back({language, *value});
            }
            // English is the defaultLanguage of the assets made from these texts, so requiring it
            // ensures that GetText has a proper fallback for a language the entry lacks.
            if (!english) entry.Fail("has no English (\"en\") text");
            out.texts.emplace(key, std::move(texts));
        }
    }
    out.problems = doc.Problems();
    // One problem in one entry discards the entries read correctly too, so InstallTextFile then
    // logs the problems and makes no assets.
    if (!out.problems.empty()) out.texts.clear();
    return out;
}

}  // namespace

TextFile ParseTextFile(const std::string& json, const std::string& fileName) {
    ContentData::Document doc = ContentData::Document::Parse(json, fileName);
    return ReadTexts(doc);
}

TextFile ReadTextFile(const std::string& path, const std::string& fileName) {
    ContentData::Document doc = ContentData::Document::Load(path, fileName);
    return ReadTexts(doc);
}

int LoadTextFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overloads report failures through ec instead of throwing. An error midway
    // also ends the loop, and the files found until then are not loaded. The extension comparison
    // is case-sensitive, so "a.JSON" is passed over.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        Platform::Log::Error("Cannot read the texts folder {0}: {1}", folder, ec.message());
        return 0;
    }
    // Directory iteration has no specified order. Since the first definition of a key stays,
    // sorting makes the same file win on every run.
    std::sort(files.begin(), files.end());
    int made = 0;
    for (const auto& path : files) {
        const std::string name = "texts/" + path.filename().string();
        made += InstallTextFile(ReadTextFile(path.string(), name), name);
    }
    return made;
}

int InstallTextFile(const TextFile& file, const std::string& name) {
    // The problem is passed as an argument rather than as the format, so braces quoted in it are
    // not taken for placeholders.
    for (const std::string& p : file.problems) Platform::Log::Error("{0}", p);
    int made = 0;
    for (const auto& [key, texts] : file.texts) {
        // The lookup covers assets already installed, so it catches keys from earlier files;
        // within one file the map already holds each key once.
        if (Platform::Assets::Find<TextLocalizeData>(key)) {
            Platform::Log::Error("{0}: key \"{1}\" is defined twice; the first definition stays", name, key);
            continue;
        }
        auto* asset = Platform::Assets::Create<TextLocalizeData>(key);
        asset->data = texts;
        ++made;
    }
    return made;
}

TextLocalizeData* FindText(const std::string& key) {
    auto* found = Platform::Assets::Find<TextLocalizeData>(key);
    if (!found) Platform::Log::Error("No text for key \"{0}\"", key);
    return found;
}

}  // namespace Localization
