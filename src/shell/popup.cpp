/*
 * Runs the dialogs of a scene: a manager registers the popups under its object, hides them, hands
 * them out by class or template, and sends the keys to the one on top. The order of siblings
 * decides the stacking: opening moves a popup to the end of its parent's children, and the last
 * child showing gets the keys. Opening also lays a sheet over the screen that swallows taps for a
 * short delay, and the key handling asks that sheet before it acts. The frames in which keys were
 * taken are remembered, so others can still tell after the popup has closed.
 */
#include "shell/popup.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "shell/art_names.h"

namespace Ui {

// Seconds left, never negative: with until at 10.3 and the clock at 10.1 it gives 0.2, at 10.5 it
// gives 0.
double PopupInputGuard::UpdateDueIn() const {
    return std::max(0.0, until - Platform::Time::RealtimeSinceStartup());
}

void PopupInputGuard::Update() {
    // Steps aside at the end of the last frame inside the delay, so the first tap read at or
    // after it reaches the popup.
    const double next = Platform::Time::RealtimeSinceStartup() + Platform::Time::UnscaledDeltaTime();
    // Takes the length of this frame as a forecast for the next: with until at 10.300, a frame at
    // 10.290 that lasted 0.016 s expects the next at 10.306 and hides the sheet now. The 1e-6
    // absorbs rounding when both times should be equal.
    if (next + 1e-6 >= until) gameObject()->SetActive(false);
}

void Popup::Open() {
    Platform::GameObject* go = gameObject();
    if (!go) return;
    // The parent's child count asks for the end of the list, which is where OpenPopups finds the
    // popup on top.
    go->SetSiblingIndex(static_cast<int>(go->Parent() ? go->Parent()->ChildCount() : 0));
    go->SetActive(true);
    OnOpen();
    // Each call sets a new deadline, so opening a popup that already shows starts the delay again.
    ArmInputGuard();
}

void Popup::ArmInputGuard() {
    Platform::GameObject* go = gameObject();
    if (!go) return;
    PopupInputGuard* guard = _inputGuard.Get();
    // The sheet is built at the first opening and reused after that; only its deadline, place and
    // active state change.
    if (!guard) {
        // An invisible sheet over the whole screen, a raycast target: it takes the tap itself.
        Platform::GameObject* sheet = go->CreateChild("InputGuard");
        auto* rect = sheet->AddComponent<Platform::RectTransform>();
        // Anchors are fractions of the popup's own rectangle: the sheet reaches ten widths to its
        // left and nine past its right edge, and likewise in height, so a small dialog box still
        // covers the screen.
        rect->anchorMin = {-10, -10};
        rect->anchorMax = {10, 10};
        rect->sizeDelta = {0, 0};
        sheet->AddComponent<Platform::Image>()->color = Platform::Color::Clear();
        guard = sheet->AddComponent<PopupInputGuard>();
        _inputGuard = guard;
    }
    Platform::GameObject* sheet = guard->gameObject();
    sheet->SetSiblingIndex(static_cast<int>(go->ChildCount()));  // above whatever OnOpen added
    guard->until = Platform::Time::RealtimeSinceStartup() + kInputDelay;
    sheet->SetActive(true);
}

// The sheet's active state is what tells whether the delay is running; a popup that has no sheet
// counts as ready once it shows.
bool Popup::AcceptsInput() const {
    const PopupInputGuard* guard = _inputGuard.Get();
    return Showing() && !(guard && guard->gameObject()->ActiveSelf());
}

void Popup::Close() {
    // The hook runs while the popup is still active, and also when it was hidden already, as when
    // the manager closes all of them at set-up. An OnClose must cope with a popup that never
    // opened.
    OnClose();
    if (Platform::GameObject* go = gameObject()) go->SetActive(false);
}

void Popup::OnBackKey() {
    // A wired backButton wins even while it cannot be pressed: the key then does nothing, and no
    // CloseButton is looked for. Only a popup with neither button closes directly.
    Platform::Button* way = backButton.Get();
    if (!way && gameObject())
        for (Platform::Button* b : gameObject()->GetComponentsInChildren<Platform::Button>())
            if (b->gameObject()->Name() == "CloseButton") {
                way = b;
                break;
            }
    if (!way) {
        Close();
        return;
    }
    // Through the button's own tap, so the back key does exactly what its press does; a way out
    // that is off for now (a wheel still turning) is off for the key too.
    if (way->gameObject()->ActiveInHierarchy() && way->IsInteractable())
        Platform::Input::TapObject(way->gameObject());
}

bool Popup::Showing() const {
    return gameObject() && gameObject()->ActiveSelf();
}

void PopupManager::Init() {
    if (_init) return;
    // Set before the work starts: Init and the hooks of the popups may call GetPopup, which calls
    // this method again and must return at once.
    _init = true;
    Platform::GameObject* go = gameObject();
    if (go) {
        for (const auto& child : go->Children()) {
            if (auto* popup = child->GetComponent<Popup>()) {
                _listPopup.emplace_back(popup);
                popup->Init();
            }
        }
    }
    // Snapshot: a closing hook could register more popups through GetPopup(template).
    const auto registered = Popups();
    // A second pass, so that each popup is registered and initialised before the first closing
    // hook runs and may look for another one.
    for (Popup* popup : registered) popup->Close();
    if (Popup* first = defaultPopup.Get()) first->Open();
    if (PopupEvent* access = popupEvent.Get()) access->SetPopupManager(this);
}

// Initialises first, so a popup can be asked for before Awake ran. The match is by object name
// alone: two templates of the same name lead to the same popup. A template without a Popup
// component gives null.
Popup* PopupManager::GetPopup(const Platform::GameObject* popupTemplate) {
    Init();
    if (!popupTemplate) return nullptr;
    for (const auto& p : _listPopup)
        if (p && p->gameObject()->Name() == popupTemplate->Name()) return p.Get();
    return GeneratePopup(popupTemplate->GetComponent<Popup>());
}

Popup* PopupManager::GetPopup(const Popup* popupTemplate) {
    return GetPopup(popupTemplate ? popupTemplate->gameObject() : nullptr);
}

Popup* PopupManager::GeneratePopup(const Popup* popup) {
    if (!popup || !popup->gameObject() || !gameObject()) return nullptr;
    Platform::GameObject* copy = Platform::Instantiate(*popup->gameObject(), gameObject());
    // GetPopup finds the copy by this name the next time; under another name each request would
    // make one more copy.
    copy->SetName(popup->gameObject()->Name());
    copy->SetLocalScale({1, 1, 1});
    auto* made = copy->GetComponent<Popup>();
    _listPopup.emplace_back(made);
    made->Init();
    // The copy goes through the same steps as a popup found at set-up, so the caller gets it
    // hidden and ready for Open.
    made->Close();
    return made;
}

std::vector<Popup*> PopupManager::Popups() const {
    std::vector<Popup*> out;
    for (const auto& p : _listPopup)
        if (p) out.push_back(p.Get());
    return out;
}

// Walks the children and not _listPopup, since registration order says nothing about which popup
// lies on top.
std::vector<Popup*> PopupManager::OpenPopups() const {
    std::vector<Popup*> out;
    if (!gameObject()) return out;
    for (const auto& child : gameObject()->Children())
        if (auto* popup = child->GetComponent<Popup>(); popup && popup->Showing()) out.push_back(popup);
    return out;
}

bool PopupManager::BlockingPopupShowing() const {
    for (const auto& p : _listPopup)
        if (p && p->Blocking() && p->Showing()) return true;
    return false;
}

// A popup that a key closes in frame 500 leaves _keysFrame at 500: code that asks later in that
// frame still finds the key taken, and in frame 501 it is free again.
bool PopupManager::TakesKeys() const {
    return _keysFrame == Platform::Time::FrameCount() || !OpenPopups().empty();
}

bool PopupManager::TakesBackKey() const {
    if (_backFrame == Platform::Time::FrameCount()) return true;
    const std::vector<Popup*> open = OpenPopups();
    // Only the popup on top counts: if it does not answer the key, a blocking one below it does
    // not claim it either.
    return !open.empty() && open.back()->AnswersBackKey();
}

std::vector<Platform::Button*> PopupManager::Focusable(const Popup& popup) {
    std::vector<Platform::Button*> out;
    if (!popup.gameObject()) return out;
    for (Platform::Button* b : popup.gameObject()->GetComponentsInChildren<Platform::Button>())
        if (b->gameObject()->ActiveInHierarchy() && b->IsInteractable()) out.push_back(b);
    return out;
}

void PopupManager::Focus(Platform::Button* button) {
    _focus = button;
    Platform::GameObject* ring = _ring.Get();
    if (!button) {
        if (ring) ring->SetActive(false);
        return;
    }
    // The ring is a child of the focused button and can be destroyed along with it, so it is made
    // anew whenever the reference is empty.
    if (!ring) {
        ring = gameObject()->CreateChild("PopupFocus");
        ring->AddComponent<Platform::RectTransform>();
        auto* image = ring->AddComponent<Platform::Image>();
        image->sprite = Platform::Sprite{Art::kFocusRing};
        // The ring covers the button, so it must let taps through to it.
        image->raycastTarget = false;
        _ring = ring;
    }
    // On the button itself, over its label, a little larger than it: it moves and hides with it.
    ring->SetParent(button->gameObject(), false);
    ring->SetSiblingIndex(static_cast<int>(button->gameObject()->ChildCount()));
    auto* rect = ring->GetComponent<Platform::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->anchoredPosition = {0, 0};
    // With the anchors stretched over the button, this is the extra size: a button of 200 by 80
    // gets a ring of 224 by 104.
    rect->sizeDelta = {24, 24};
    ring->SetActive(true);
}

void PopupManager::Update() {
    const std::vector<Popup*> open = OpenPopups();
    Popup* top = open.empty() ? nullptr : open.back();
    // Also true when the last popup closed, so the focus never carries over to another popup.
    if (top != _focusPopup.Get()) {
        _focusPopup = top;
        Focus(nullptr);
    }
    if (!top) return;
    using Platform::Input;
    using Platform::Key;
    const bool next =
        Input::GetKeyDown(Key::Tab) || Input::GetKeyDown(Key::Right) || Input::GetKeyDown(Key::Down);
    const bool previous = Input::GetKeyDown(Key::Left) || Input::GetKeyDown(Key::Up);
    const bool press = Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space);
    const bool back = Input::GetKeyDown(Key::Back) && top->AnswersBackKey();
    const std::vector<Platform::Button*> buttons = Focusable(*top);
    const auto at = std::find(buttons.begin(), buttons.end(), _focus.Get());
    // A focused button that went away or was turned off leaves no ring behind.
    if (_focus && at == buttons.end()) Focus(nullptr);
    if (!(next || previous || press || back)) return;
    // Noted before the delay is checked, so a key that the delay drops still counts as taken.
    _keysFrame = Platform::Time::FrameCount();
    // Keys in the moment after the popup opened were meant for what was under it.
    if (!top->AcceptsInput()) return;
    if (back) {
        // Recorded before OnBackKey, which may close the popup and so remove it from what
        // TakesBackKey finds open.
        _backFrame = _keysFrame;
        Focus(nullptr);
        top->OnBackKey();
        return;
    }
    if (buttons.empty()) return;
    if (!_focus) {
        Platform::Button* first = top->firstFocus.Get();
        // firstFocus is used only if it can be pressed now; when it is unset, hidden or turned
        // off, the first button gets the focus.
        Focus(std::find(buttons.begin(), buttons.end(), first) != buttons.end() ? first : buttons.front());
        return;
    }
    // The iterator is valid here: a focus missing from the list was cleared above, and that case
    // has returned by now.
    const auto i = static_cast<std::size_t>(at - buttons.begin());
    const std::size_t n = buttons.size();
    if (press) {
        Platform::Input::TapObject(_focus->gameObject());
        return;
    }
    // Wraps at both ends: of 3 buttons, next from 2 gives 3 % 3 = 0 and previous from 0 gives (0 +
    // 3 - 1) % 3 = 2. Adding n first keeps the unsigned index from dropping below zero. If both
    // directions come in one frame, next wins.
    Focus(buttons[next ? (i + 1) % n : (i + n - 1) % n]);
}

void PopupEvent::ShowPopup(const Platform::GameObject* popupTemplate) const {
    Ui::PopupManager* manager = _popupManager.Get();
    if (!manager) {
        Platform::Log::Error("Cannot Find Popup{0}", popupTemplate ? popupTemplate->Name() : std::string());
        return;
    }
    if (Popup* popup = manager->GetPopup(popupTemplate)) popup->Open();
}

}  // namespace Ui
