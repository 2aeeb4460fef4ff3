#include "pets/farm_switch.h"

#include "pets/farm_gate.h"
#include "platform/input.h"
#include "platform/task.h"

namespace Pet {

bool FarmSwitch::FarmUnlocked() const {
    return FarmGate::Passed(levelIndex.Get(), requireLevelIndex.Get());
}

void FarmSwitch::Start() {
    Apply();
    RefreshLock();
}

void FarmSwitch::ShowFarm() {
    if (_farm) return;
    if (!FarmUnlocked()) {
        onFarmLocked.Invoke();
        return;
    }
    _farm = true;
    ++_switches;
    Apply();
    onSwitched.Invoke(true);
}

void FarmSwitch::ShowPuzzle() {
    if (!_farm) return;
    _farm = false;
    ++_switches;
    Apply();
    onSwitched.Invoke(false);
}

void FarmSwitch::Apply() {
    for (auto& g : puzzleOnly)
        if (g) g->SetActive(!_farm);
    for (auto& g : farmOnly)
        if (g) g->SetActive(_farm);
    for (auto& c : puzzleOnlyComponents)
        if (c) c->SetEnabled(!_farm);
    MarkTabs();
}

void FarmSwitch::MarkTabs() {
    // The tab of the screen on show is the full-size one and cannot be pressed; the other waits
    // a little smaller. Both keep their colours: a greyed tab would read as a locked one.
    const auto mark = [](Platform::Button* tab, bool current) {
        if (!tab) return;
        tab->interactable = !current;
        tab->disabledTint = Platform::Color::White();
        const float scale = current ? 1.0f : 0.86f;
        tab->gameObject()->SetLocalScale({scale, scale, 1});
    };
    mark(playButton.Get(), !_farm);
    mark(farmButton.Get(), _farm);
}

void FarmSwitch::RefreshLock() {
    const int level = levelIndex ? levelIndex->Value() : 0;
    const Localization::SystemLanguage language = Localization::CurrentLanguage();
    if (level == _lastLevel && language == _lastLanguage) return;
    _lastLevel = level;
    _lastLanguage = language;
    const bool locked = !FarmUnlocked();
    if (farmLock) farmLock->SetActive(locked);
    if (farmLockText && requireLevelIndex) {
        std::string s = lockMark + (lockText ? lockText->Text() : std::string("{0}"));
        const std::string n = std::to_string(requireLevelIndex->Value() + 1);
        for (std::size_t at; (at = s.find("{0}")) != std::string::npos;) s.replace(at, 3, n);
        farmLockText->text = s;
    }
}

void FarmSwitch::Update() {
    RefreshLock();
    // The back key leaves the farm; the quit question stays with the puzzle (its component is
    // off while the farm shows, and comes back only after this frame's key).
    if (_farm && Platform::Input::GetKeyDown(Platform::Key::Back)) {
        if (popupEvent && (popupEvent->BlockingPopupShowing() || popupEvent->TakesBackKey())) return;
        _farm = false;
        ++_switches;
        for (auto& g : puzzleOnly)
            if (g) g->SetActive(true);
        for (auto& g : farmOnly)
            if (g) g->SetActive(false);
        MarkTabs();
        StartCoroutine([](FarmSwitch* self) -> Platform::Task {
            co_await Platform::NextFrame();
            if (!self->_farm)
                for (auto& c : self->puzzleOnlyComponents)
                    if (c) c->SetEnabled(true);
        }(this));
        onSwitched.Invoke(false);
    }
}

}  // namespace Pet
