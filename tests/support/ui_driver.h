#pragma once
// A scripted player for end-to-end tests: taps at screen, world or interface positions,
// presses named buttons through the real input path, presses the back key, waits frames, and
// reads what is on screen (open popups, label texts).
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Ui {
class Popup;
}

namespace TestSupport {

class UiDriver {
  public:
    explicit UiDriver(Platform::World& world, float frameTime = 1.0f / 60.0f);

    // --- acting --------------------------------------------------------------------------
    // Pointer down, a frame, pointer up, a frame: a player's tap.
    void TapScreen(Platform::Vector2 screen);
    void TapWorld(Platform::Vector3 world);
    // Taps the centre of an interface element as it is drawn on screen.
    void TapUi(const Platform::RectTransform& rect);
    // Finds an active button by its object name, or by the text of a label inside it, and taps
    // its centre, once nothing lies over it (up to a second). False when there is no such
    // button (what is on screen is logged).
    bool PressButton(const std::string& nameOrLabel);
    // Drags from one screen point to another in the given number of steps.
    void Drag(Platform::Vector2 from, Platform::Vector2 to, int steps = 6);
    void PressBack();
    // Key down, a frame, key up, a frame: a player's key press.
    void PressKey(Platform::Key key);

    // --- waiting -------------------------------------------------------------------------
    void Wait(int frames);
    void WaitSeconds(float seconds);
    bool WaitUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Until the popup shows and takes taps (past the moment after it opened in which it ignores
    // them), or until it is hidden; false when that does not come within maxFrames.
    bool WaitUntilTakesInput(const Ui::Popup& popup, int maxFrames = 120);
    bool WaitUntilTakesInput(const std::string& popupName, int maxFrames = 120);
    bool WaitUntilClosed(const Ui::Popup& popup, int maxFrames = 120);

    // --- reading -------------------------------------------------------------------------
    // Names of the popups showing, bottom first (in drawing order).
    std::vector<std::string> OpenPopups() const;
    bool IsOpen(const std::string& popupName) const;
    // Texts of every active label, in hierarchy order.
    std::vector<std::string> Labels() const;
    bool ShowsText(const std::string& text) const;
    // The active label on an object of that name, or null.
    Platform::Text* FindLabel(const std::string& objectName) const;
    Platform::Button* FindButton(const std::string& nameOrLabel) const;
    Platform::GameObject* FindObject(const std::string& name, bool includeInactive = false) const;
    int ActiveSceneIndex() const;

  private:
    std::vector<Platform::GameObject*> Roots() const;
    Platform::World& _world;
    float _dt;
};

}  // namespace TestSupport
