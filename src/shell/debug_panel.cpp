/*
 * Turns button presses into confirmed actions. An Ask... method words its question through Worded
 * and Fill and hands it with a lambda to DebugConfirm, which runs the lambda on yes; the lambda
 * acts and reports through Tell, to the log and the info text. The hooks hatchEggNow and
 * jumpToLevel come from outside and may be empty, so they are tested both before asking and again
 * when the answer comes.
 */
#include "shell/debug_panel.h"

#include <fmt/format.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"
#include "shell/text_localize.h"

namespace Shell {

namespace {

// Replaces each {0} and goes on searching behind the inserted value, so a value that itself
// contains {0} cannot make the loop endless.
std::string Fill(std::string format, const std::string& value) {
    for (std::size_t at = format.find("{0}"); at != std::string::npos;
         at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

// The fallback serves both when no text is set and when the text yields nothing.
std::string Worded(const Localization::TextLocalizeData* text, const char* fallback) {
    if (text)
        if (auto t = text->GetText()) return *t;
    return fallback;
}

}  // namespace

void DebugPanel::OnEnable() {
    Refresh();
}

// The hooks are read only here, so code that sets or clears one while the panel is enabled has to
// call this again.
void DebugPanel::Refresh() {
    // Greyed rather than hidden: the panel looks the same in every build, with or without a farm.
    if (Platform::GameObject* b = hatchButton.Get())
        if (auto* button = b->GetComponent<Platform::Button>())
            button->interactable = static_cast<bool>(hatchEggNow);
    if (Platform::GameObject* r = levelRow.Get()) r->SetActive(static_cast<bool>(jumpToLevel));
    if (Platform::Text* t = levelText.Get())
        t->text = Fill(Worded(levelFormat, "Level {0}"), std::to_string(_targetLevel));
}

void DebugPanel::Ask(const Localization::TextLocalizeData* text, const char* fallback,
                     const std::string& amount, std::function<void()> onYes) {
    const std::string question = Fill(Worded(text, fallback), amount);
    if (DebugConfirm* c = confirm.Get()) {
        c->Ask(question, std::move(onYes));
        return;
    }
    // Without a question to ask, nothing that changes the player's data may run.
    Platform::Log::Warning("Debug: no confirmation to ask \"{0}\"; nothing done", question);
}

void DebugPanel::Tell(const std::string& what) {
    Platform::Log::Info("Debug: {0}", what);
    if (Platform::Text* t = infoText.Get()) t->text = what;
}

void DebugPanel::AskAddGold() {
    // The answer may come much later, so the action holds a Ref and gives up if the panel is gone
    // by then.
    Platform::Ref<DebugPanel> self(this);
    Ask(askGold, "Add {0} gold?", fmt::format("{0}", kGoldToAdd), [self] {
        if (!self) return;
        DataManager::MoneyStoreObject* store = self->gold.Get();
        if (!store) {
            self->Tell("no gold store; no gold added");
            return;
        }
        store->AddMoney(static_cast<std::int32_t>(kGoldToAdd));
        self->Tell(fmt::format("added {0} gold, now {1}", kGoldToAdd, store->Value()));
    });
}

void DebugPanel::AskSkipDay() {
    Platform::Ref<DebugPanel> self(this);
    Ask(askSkipDay, "Move the clock {0} ahead?", "24 h", [self] {
        if (!self) return;
        // Adds to the present offset, so days pile up: two yes answers from 0 give 172800 s.
        Platform::Clock::SetOffset(Platform::Clock::Offset() +
                                   Platform::TimeSpan::FromSeconds(kSecondsInADay));
        self->Tell(fmt::format("clock moved a day ahead, offset now {0} s",
                               Platform::Clock::Offset().TotalSeconds()));
    });
}

void DebugPanel::AskHatchEgg() {
    if (!hatchEggNow) {
        Tell("no farm to hatch an egg on");
        return;
    }
    Platform::Ref<DebugPanel> self(this);
    Ask(askHatch, "Hatch the egg now?", "", [self] {
        if (!self || !self->hatchEggNow) return;
        self->Tell(self->hatchEggNow() ? "egg hatched" : "no egg to hatch");
    });
}

void DebugPanel::StepLevel(int by) {
    // Stops at 1 going down; there is no upper bound here.
    _targetLevel = std::max(1, _targetLevel + by);
    Refresh();
}

void DebugPanel::AskJumpToLevel() {
    if (!jumpToLevel) {
        Tell("no level to jump to");
        return;
    }
    Platform::Ref<DebugPanel> self(this);
    // Copied now, so stepping the level while the question stands does not change what was asked.
    const int level = _targetLevel;
    Ask(askLevel, "Jump to level {0}?", std::to_string(level), [self, level] {
        if (!self || !self->jumpToLevel) return;
        // The hook counts from zero: level 5 on the panel is passed as 4.
        self->jumpToLevel(level - 1);
        self->Tell(fmt::format("jumped to level {0}", level));
    });
}

void DebugPanel::ToggleFpsLabel() {
    if (Platform::GameObject* g = fpsLabel.Get()) g->SetActive(!g->ActiveSelf());
}

void DebugPanel::ToggleOverlay() {
    if (Platform::GameObject* g = overlay.Get()) g->SetActive(!g->ActiveSelf());
}

void DebugPanel::ShowDataFolder() {
    const std::string folder = Platform::Files::PersistentDataPath();
    // Does not go through Tell, because the log line stays in English while the label uses the
    // localized format.
    Platform::Log::Info("Debug: data folder {0}", folder);
    if (Platform::Text* t = infoText.Get())
        t->text = Fill(Worded(dataFolderFormat, "Data folder: {0}"), folder);
}

}  // namespace Shell
