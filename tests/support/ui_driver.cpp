/*
 * Plays the interface as a user would: input is queued with Platform::Input and the world is then
 * run for some frames so that it takes effect. Presses find their target by searching the
 * hierarchy from Roots, aim at the centre of its screen rectangle and end in TapScreen. The
 * readers walk the same roots afresh at each call and cache nothing. The pointers they return
 * belong to the world, so they should not be kept across frames that may destroy objects.
 */
#include "support/ui_driver.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/time.h"
#include "shell/popup.h"

namespace TestSupport {

using Platform::GameObject;

UiDriver::UiDriver(Platform::World& world, float frameTime) : _world(world), _dt(frameTime) {}

// Persistent objects come first, so they win when a search finds the same name in both scenes.
// With no active scene only they are searched.
std::vector<GameObject*> UiDriver::Roots() const {
    std::vector<GameObject*> out;
    for (auto& r : _world.PersistentScene().Roots()) out.push_back(r.get());
    if (auto* s = _world.ActiveScene())
        for (auto& r : s->Roots()) out.push_back(r.get());
    return out;
}

void UiDriver::TapScreen(Platform::Vector2 screen) {
    Platform::Input::QueuePointerDown(screen);
    // A frame runs between down and up, so the two are not queued for the same frame; the last
    // frame lets the release take effect before the caller looks.
    Wait(1);
    Platform::Input::QueuePointerUp(screen);
    Wait(1);
}

void UiDriver::TapWorld(Platform::Vector3 world) {
    Platform::Camera* cam = Platform::Camera::Main();
    if (!cam) {
        ADD_FAILURE() << "no main camera to tap the world through";
        return;
    }
    TapScreen(cam->WorldToScreenPoint(world).XY());
}

void UiDriver::TapUi(const Platform::RectTransform& rect) {
    TapScreen(rect.GetScreenRect().Center());
}

void UiDriver::Drag(Platform::Vector2 from, Platform::Vector2 to, int steps) {
    Platform::Input::QueuePointerDown(from);
    Wait(1);
    // Starts at 1 because the pointer is already at the start: 4 steps move to 25, 50, 75 and 100
    // percent of the way. With 0 steps there is no move and the pointer is released at the end
    // point.
    for (int i = 1; i <= steps; ++i) {
        Platform::Input::QueuePointerMove(Platform::Vector2::Lerp(from, to, static_cast<float>(i) / steps));
        Wait(1);
    }
    Platform::Input::QueuePointerUp(to);
    Wait(1);
}

void UiDriver::PressBack() {
    PressKey(Platform::Key::Back);
}

void UiDriver::PressKey(Platform::Key key) {
    Platform::Input::QueueKeyDown(key);
    Wait(1);
    Platform::Input::QueueKeyUp(key);
    Wait(1);
}

// An object name beats a label wherever it stands: a name match returns at once, while the first
// label match is only remembered until every root has been searched.
Platform::Button* UiDriver::FindButton(const std::string& nameOrLabel) const {
    Platform::Button* byLabel = nullptr;
    for (GameObject* root : Roots()) {
        for (auto* b : root->GetComponentsInChildren<Platform::Button>()) {
            if (b->gameObject()->Name() == nameOrLabel) return b;
            if (!byLabel)
                for (auto* t : b->gameObject()->GetComponentsInChildren<Platform::Text>())
                    if (t->text == nameOrLabel) byLabel = b;
        }
    }
    return byLabel;
}

bool UiDriver::PressButton(const std::string& nameOrLabel) {
    Platform::Button* b = FindButton(nameOrLabel);
    if (!b) {
        std::string seen;
        // The failure lists the texts on screen, which often shows which screen the test was
        // really on.
        for (const auto& l : Labels()) seen += " [" + l + "]";
        ADD_FAILURE() << "no button \"" << nameOrLabel << "\" on screen; labels:" << seen;
        return false;
    }
    auto* rt = b->gameObject()->GetComponent<Platform::RectTransform>();
    if (!rt) {
        ADD_FAILURE() << "button \"" << nameOrLabel << "\" has no rectangle";
        return false;
    }
    // A player presses what they can reach: wait (a little) while something lies over the
    // button, such as a popup that has just opened and does not take taps yet.
    auto reachable = [b, rt] {
        // The ray may hit a child of the button, such as its label, so the walk goes up through
        // the parents until it meets the button. Reaching the top means something else lies over
        // it.
        for (GameObject* g = Platform::Input::RaycastUi(rt->GetScreenRect().Center()); g; g = g->Parent())
            if (g == b->gameObject()) return true;
        return false;
    };
    // The result is not checked: after 60 frames the tap is sent anyway and lands on whatever is
    // there. So true means the button was found, not that it reacted.
    WaitUntil(reachable, 60);
    TapUi(*rt);
    return true;
}

void UiDriver::Wait(int frames) {
    _world.RunFrames(frames, _dt);
}
void UiDriver::WaitSeconds(float seconds) {
    // Rounds up to whole frames so the wait is not cut short: at 60 frames a second, 0.51 s is
    // 30.6 frames, and adding 0.999 before the cut gives 31.
    Wait(static_cast<int>(seconds / _dt + 0.999f));
}
bool UiDriver::WaitUntil(const std::function<bool()>& done, int maxFrames) {
    return _world.RunUntil(done, maxFrames, _dt);
}
// The popup is held by reference and asked again as frames run, so it must stay alive for the
// whole wait. Use the overload taking a name when it may not exist yet.
bool UiDriver::WaitUntilTakesInput(const Ui::Popup& popup, int maxFrames) {
    return WaitUntil([&popup] { return popup.AcceptsInput(); }, maxFrames);
}
bool UiDriver::WaitUntilTakesInput(const std::string& popupName, int maxFrames) {
    return WaitUntil(
        [this, &popupName] {
            // Looked up again at each check, so the popup may be created, or replaced by another
            // of that name, during the wait.
            for (GameObject* root : Roots())
                for (auto* manager : root->GetComponentsInChildren<Ui::PopupManager>())
                    for (auto* popup : manager->OpenPopups())
                        if (popup->gameObject()->Name() == popupName && popup->AcceptsInput()) return true;
            return false;
        },
        maxFrames);
}
bool UiDriver::WaitUntilClosed(const Ui::Popup& popup, int maxFrames) {
    return WaitUntil([&popup] { return !popup.Showing(); }, maxFrames);
}

std::vector<std::string> UiDriver::OpenPopups() const {
    std::vector<std::string> out;
    for (GameObject* root : Roots())
        for (auto* manager : root->GetComponentsInChildren<Ui::PopupManager>())
            for (auto* popup : manager->OpenPopups())
                if (popup->gameObject()->ActiveInHierarchy()) out.push_back(popup->gameObject()->Name());
    return out;
}

bool UiDriver::IsOpen(const std::string& popupName) const {
    for (const auto& n : OpenPopups())
        if (n == popupName) return true;
    return false;
}

// Labels that are switched off are skipped here, and so in ShowsText too. FindLabel makes no such
// check and can return one.
std::vector<std::string> UiDriver::Labels() const {
    std::vector<std::string> out;
    for (GameObject* root : Roots())
        for (auto* t : root->GetComponentsInChildren<Platform::Text>())
            if (t->Enabled()) out.push_back(t->text);
    return out;
}

bool UiDriver::ShowsText(const std::string& text) const {
    // The whole text must match: "Score" does not find "Score: 10".
    for (const auto& l : Labels())
        if (l == text) return true;
    return false;
}

Platform::Text* UiDriver::FindLabel(const std::string& objectName) const {
    for (GameObject* root : Roots())
        for (auto* t : root->GetComponentsInChildren<Platform::Text>())
            if (t->gameObject()->Name() == objectName) return t;
    return nullptr;
}

GameObject* UiDriver::FindObject(const std::string& name, bool includeInactive) const {
    GameObject* found = nullptr;
    for (GameObject* root : Roots())
        root->VisitDepthFirst(includeInactive, [&](const GameObject& g) {
            // The visitor cannot end the walk, so the check on found keeps the first match in
            // depth-first order. The visitor sees const objects, hence the cast for callers who
            // want to change them.
            if (!found && g.Name() == name) found = const_cast<GameObject*>(&g);
        });
    return found;
}

int UiDriver::ActiveSceneIndex() const {
    // -1 means there is no active scene.
    return _world.ActiveScene() ? _world.ActiveScene()->BuildIndex() : -1;
}

}  // namespace TestSupport
