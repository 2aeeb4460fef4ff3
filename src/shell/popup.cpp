/*
 * Opens, closes and finds popups, and swallows taps for a short time after each opening.
 * PopupEvent passes a template to the PopupManager, which returns the popup registered under that
 * name or instantiates one, and Open then shows it on top. Init registers the popups already under
 * the manager and closes them before the default one opens. Each popup owns a guard sheet that
 * Open raises and that hides itself from its own Update.
 */
#include "shell/popup.h"

#include "platform/time.h"
#include "platform/ui.h"

namespace Ui {

void PopupInputGuard::Update() {
    // Steps aside at the end of the last frame inside the delay, so the first tap read at or
    // after it reaches the popup.
    const double next = Platform::Time::RealtimeSinceStartup() + Platform::Time::UnscaledDeltaTime();
    // With until at 10.00, a frame at 9.99 lasting 0.016 predicts the next at 10.006, so the sheet
    // goes now. The small tolerance keeps rounding from costing another frame.
    if (next + 1e-6 >= until) gameObject()->SetActive(false);
}

void Popup::Open() {
    Platform::GameObject* go = gameObject();
    if (!go) return;
    // The child count is one past the last index, which asks for the place above all siblings.
    go->SetSiblingIndex(static_cast<int>(go->Parent() ? go->Parent()->ChildCount() : 0));
    go->SetActive(true);
    OnOpen();
    ArmInputGuard();
}

// The sheet is made on the first opening and reused later, each time with a new deadline.
void Popup::ArmInputGuard() {
    Platform::GameObject* go = gameObject();
    if (!go) return;
    PopupInputGuard* guard = _inputGuard.Get();
    if (!guard) {
        // An invisible sheet over the whole screen, a raycast target: it takes the tap itself.
        Platform::GameObject* sheet = go->CreateChild("InputGuard");
        auto* rect = sheet->AddComponent<Platform::RectTransform>();
        // With sizeDelta zero the sheet spans just its anchors, 20 times the popup's size each
        // way: a popup 300 wide gets a sheet 6000 wide, reaching well past its own edges.
        rect->anchorMin = {-10, -10};
        rect->anchorMax = {10, 10};
        rect->sizeDelta = {0, 0};
        sheet->AddComponent<Platform::Image>()->color = Platform::Color::Clear();
        guard = sheet->AddComponent<PopupInputGuard>();
        _inputGuard = guard;
    }
    Platform::GameObject* sheet = guard->gameObject();
    sheet->SetSiblingIndex(static_cast<int>(go->ChildCount()));  // above whatever OnOpen added
    // Set before the sheet is shown, since Update would hide it at once on a deadline left from an
    // earlier opening.
    guard->until = Platform::Time::RealtimeSinceStartup() + kInputDelay;
    sheet->SetActive(true);
}

bool Popup::AcceptsInput() const {
    const PopupInputGuard* guard = _inputGuard.Get();
    return Showing() && !(guard && guard->gameObject()->ActiveSelf());
}

// OnClose runs while the object is still active, and also for popups that were never opened,
// because Init and GeneratePopup close what they register.
void Popup::Close() {
    OnClose();
    if (Platform::GameObject* go = gameObject()) go->SetActive(false);
}

bool Popup::Showing() const {
    return gameObject() && gameObject()->ActiveSelf();
}

void PopupManager::Init() {
    if (_init) return;
    // Set before any hook runs, so a GetPopup call from a popup's Init does not start this again.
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
    for (Popup* popup : registered) popup->Close();
    // Opened only after the closing loop, which would otherwise hide it again.
    if (Popup* first = defaultPopup.Get()) first->Open();
    if (PopupEvent* access = popupEvent.Get()) access->SetPopupManager(this);
}

// Popups are matched by object name, so two templates with the same name share one popup.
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
    // The lookup in GetPopup depends on this name; under a different one, each request would
    // create another copy.
    copy->SetName(popup->gameObject()->Name());
    copy->SetLocalScale({1, 1, 1});
    auto* made = copy->GetComponent<Popup>();
    // Registered before Init, so a hook asking for the same template finds this copy instead of
    // making a second.
    _listPopup.emplace_back(made);
    made->Init();
    made->Close();
    return made;
}

std::vector<Popup*> PopupManager::Popups() const {
    std::vector<Popup*> out;
    for (const auto& p : _listPopup)
        if (p) out.push_back(p.Get());
    return out;
}

// Walks the children rather than the registered list, so the result follows sibling order, which
// Open changes by moving a popup to the end.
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

void PopupEvent::ShowPopup(const Platform::GameObject* popupTemplate) const {
    Ui::PopupManager* manager = _popupManager.Get();
    if (!manager) {
        Platform::Log::Error("Cannot Find Popup{0}", popupTemplate ? popupTemplate->Name() : std::string());
        return;
    }
    // A null template, or one without a Popup, yields null here and nothing opens.
    if (Popup* popup = manager->GetPopup(popupTemplate)) popup->Open();
}

}  // namespace Ui
