// Every label the player can see, in every language the game ships: the game scene, the farm
// and every registered popup (each opened in turn), walked for whatever labels they hold, so a
// label added anywhere is checked without this test knowing it. A label fails when its text is
// cut (too long even at its smallest size), runs under a button drawn over it, or shows words
// that are not in the language's texts (a text read once in English and never again).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "level_fixture.h"
#include "platform/text_layout.h"
#include "platform/ui.h"
#include "scenes/game_content.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

using namespace Platform;
using Localization::SystemLanguage;

namespace {

std::string PathOf(const GameObject* g) {
    std::string path = g->Name();
    for (const GameObject* p = g->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

bool IsAncestor(const GameObject* a, const GameObject* of) {
    for (const GameObject* p = of; p; p = p->Parent())
        if (p == a) return true;
    return false;
}

// Whether what is left of a text has a letter of a shipped language in it (Latin, its accented
// forms, Cyrillic); digits, signs and emoji do not count.
bool HasLetter(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
        if (c == 0xC3 || c == 0xC4 || c == 0xC5 || c == 0xD0 || c == 0xD1) return true;
    }
    return false;
}

// The literal parts of every text of a language, longest first ("Level {0}" gives "Level").
std::vector<std::string> PiecesOf(SystemLanguage language) {
    std::vector<std::string> pieces;
    for (auto* t : Assets::FindAll<Localization::TextLocalizeData>())
        for (const auto& entry : t->data) {
            if (entry.language != language) continue;
            std::string rest = entry.text;
            for (std::size_t open; (open = rest.find('{')) != std::string::npos;) {
                const std::size_t close = rest.find('}', open);
                if (close == std::string::npos) break;
                pieces.push_back(rest.substr(0, open));
                rest = rest.substr(close + 1);
            }
            pieces.push_back(rest);
        }
    std::erase_if(pieces, [](const std::string& p) { return !HasLetter(p); });
    std::sort(pieces.begin(), pieces.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return pieces;
}

class EveryLanguageFitsTest : public E2E::LevelGameTest {
  protected:
    // What is wrong with the labels showing now, one line each.
    void CheckScreen(const std::string& screen, SystemLanguage language, std::vector<std::string>& problems) {
        const std::vector<std::string> pieces = PiecesOf(language);
        const std::string where = Localization::LanguageCode(language) + " " + screen + ": ";
        for (Canvas* canvas : UiSystem::Canvases()) {
            if (!canvas->IsActiveAndEnabled()) continue;
            // Labels and buttons in drawing order: a button after a label is drawn over it.
            std::vector<std::pair<Text*, RectTransform*>> labels;
            std::vector<std::pair<std::size_t, RectTransform*>> buttons;  // labels drawn before it
            std::function<void(GameObject&)> walk = [&](GameObject& g) {
                if (!g.ActiveInHierarchy()) return;
                auto* rt = g.GetComponent<RectTransform>();
                if (rt && g.GetComponent<Button>() && g.GetComponent<Image>())
                    buttons.emplace_back(labels.size(), rt);
                if (auto* t = g.GetComponent<Text>(); rt && t && t->Enabled() && !t->text.empty() &&
                                                      t->EffectiveAlpha() > 0.01f && t->color.a > 0.01f)
                    labels.emplace_back(t, rt);
                for (auto& ch : g.Children()) walk(*ch);
            };
            walk(*canvas->gameObject());
            const float k = canvas->ScaleFactor();
            for (std::size_t i = 0; i < labels.size(); ++i) {
                auto [label, rt] = labels[i];
                const std::string what = where + PathOf(label->gameObject()) + " \"" + label->text + "\"";
                const TextFit fit = FitLabel(TextMeasure::Current(), *label, *rt, k);
                const Rect box = rt->GetRect();
                if (fit.truncated)
                    problems.push_back(what + " is cut: \"" + fit.Joined() + "\"");
                else if (fit.width > std::floor(box.width * k) + 1)
                    problems.push_back(what + " runs out of its box");
                else if (fit.height > std::floor(box.height * k) + 1)
                    problems.push_back(what + " is taller than its box");
                // Where its letters are, in canvas units.
                const float w = fit.width / k, h = fit.height / k;
                const int a = static_cast<int>(label->alignment), col = a % 3, row = a / 3;
                const float x = col == 0   ? box.x
                                : col == 1 ? box.x + (box.width - w) / 2
                                           : box.x + box.width - w;
                const float y = row == 0   ? box.y + box.height - h
                                : row == 1 ? box.y + (box.height - h) / 2
                                           : box.y;
                for (auto [drawnAfter, brt] : buttons) {
                    if (drawnAfter <= i || IsAncestor(brt->gameObject(), label->gameObject())) continue;
                    const Rect b = brt->GetRect();
                    const float ox = std::min(x + w, b.x + b.width) - std::max(x, b.x);
                    const float oy = std::min(y + h, b.y + b.height) - std::max(y, b.y);
                    if (ox > 2 && oy > 2)
                        problems.push_back(what + " runs under " + PathOf(brt->gameObject()));
                }
                std::string rest = label->text;
                for (const std::string& p : pieces)
                    for (std::size_t at; (at = rest.find(p)) != std::string::npos;)
                        rest.replace(at, p.size(), " ");
                if (HasLetter(rest)) problems.push_back(what + " is not in the language's texts");
            }
        }
    }

    Ui::PopupManager* Manager() {
        auto* ev = Asset<Ui::PopupEvent>(Content::AssetNames::kPopupEvent);
        return ev ? ev->PopupManager() : nullptr;
    }
};

// The first level (the farm's tab still locked) and a level of two digits with the farm open.
TEST_F(EveryLanguageFitsTest, EveryLabelOfEveryScreenFitsAndIsTranslatedInEveryLanguage) {
    std::vector<std::string> problems;
    int popupsChecked = 0;
    for (int levelIndex : {0, 40}) {
        if (levelIndex > 0) StartAtLevel(levelIndex);
        ASSERT_NE(Manager(), nullptr);
        for (SystemLanguage language : Localization::kShippedLanguages) {
            Localization::SetDeviceLanguageOverride(language);
            ui().Wait(2);
            CheckScreen("game scene", language, problems);
            for (Ui::Popup* popup : Manager()->Popups()) {
                if (!popup) continue;
                popup->Open();
                ui().WaitSeconds(1);  // past its opening animation
                if (popup->Showing()) {
                    CheckScreen(popup->gameObject()->Name(), language, problems);
                    ++popupsChecked;
                }
                for (Ui::Popup* open : Manager()->OpenPopups()) open->Close();
                ui().WaitSeconds(1);
            }
            if (levelIndex == 0) continue;
            ASSERT_TRUE(ui().PressButton("FarmTab"));
            ui().WaitSeconds(1);
            CheckScreen("farm", language, problems);
            ASSERT_TRUE(ui().PressButton("PlayTab"));
            ui().WaitSeconds(1);
        }
    }
    EXPECT_GE(popupsChecked, 2 * 8 * 10);
    // A label with a problem shows it behind every popup: each is told once.
    std::set<std::string> told;
    std::ostringstream all;
    for (const std::string& p : problems)
        if (told.insert(p.substr(p.find(": ") + 2) + p.substr(0, 2)).second) all << "\n  " << p;
    EXPECT_TRUE(problems.empty()) << told.size() << " problems:" << all.str();
}

}  // namespace
