#pragma once
// Dialogs of the game. Every popup lives, hidden, under one PopupManager; code reaches a popup
// by its class through the PopupEvent data asset, calls the popup's own opening operation and
// the popup closes itself. Any number may be open; the one opened last is drawn on top.
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/interface_object.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace Ui {

// Swallows every tap on the screen for a moment after its popup opens: a tap already on its way
// (meant for a tile or a button under the popup) must not press what the popup just put there.
class PopupInputGuard : public Platform::Component {
    TM_COMPONENT(PopupInputGuard)
  public:
    // Unscaled run time at which the guard steps aside.
    double until = 0;
    void Update() override;
};

class Popup : public Platform::Component {
  public:
    // Unscaled seconds a popup ignores input after it opens.
    static constexpr float kInputDelay = 0.3f;

    // Moves the popup above its siblings, shows it, then runs OnOpen. For kInputDelay seconds
    // after that, taps press nothing in it.
    virtual void Open();
    // Runs OnClose, then hides the popup. Popups below are left as they are.
    virtual void Close();
    // One-time set-up, called by the manager when it registers the popup.
    virtual void Init() {}
    bool Showing() const;
    // Whether the popup takes taps yet (false in the moment after it opened).
    bool AcceptsInput() const;
    // A blocking popup is one the player must answer before the game moves on: while one shows,
    // whatever waits for the screen to be free (the level's result) waits for it.
    bool Blocking() const { return _blocking; }

  protected:
    virtual void OnOpen() {}
    virtual void OnClose() {}
    void SetBlocking(bool blocking) { _blocking = blocking; }

  private:
    void ArmInputGuard();

    bool _blocking = false;
    Platform::Ref<PopupInputGuard> _inputGuard;
};

class PopupEvent;

class PopupManager : public Platform::Component {
    TM_COMPONENT(PopupManager)
  public:
    // Opened once when the manager initialises; may be empty.
    Platform::Ref<Popup> defaultPopup;
    Platform::Ref<PopupEvent> popupEvent;

    void Awake() override { Init(); }

    // Registers the popups among the direct children, hides them all, opens the default one
    // and publishes the manager. Runs once.
    void Init();

    // The first registered popup that is a T, or null with "Cannot Find Popup<T>" logged.
    template <typename T>
    T* GetPopup() {
        Init();
        for (const auto& p : _listPopup)
            if (auto* t = dynamic_cast<T*>(p.Get())) return t;
        Platform::Log::ErrorCtx(this, "Cannot Find Popup{0}", Platform::ShortTypeName(typeid(T)));
        return nullptr;
    }
    // The registered popup named as the template's object, else a registered copy of it.
    Popup* GetPopup(const Platform::GameObject* popupTemplate);
    Popup* GetPopup(const Popup* popupTemplate);

    // The registered popups in registration order (destroyed ones read as empty).
    std::vector<Popup*> Popups() const;
    // The popups now showing, bottom first (as they are drawn).
    std::vector<Popup*> OpenPopups() const;
    // Whether a registered popup that blocks (see Popup::Blocking) is showing.
    bool BlockingPopupShowing() const;
    bool Initialized() const { return _init; }

  private:
    Popup* GeneratePopup(const Popup* popup);

    std::vector<Platform::Ref<Popup>> _listPopup;
    bool _init = false;
};

// The shared access point to the popups of the current scene. It only observes the manager: a
// manager that went away with its scene reads as empty instead of dangling.
class PopupEvent : public Platform::DataAsset {
  public:
    Ui::PopupManager* PopupManager() const { return _popupManager.Get(); }
    void SetPopupManager(Ui::PopupManager* manager) { _popupManager = manager; }

    // The popup of class T from the registered manager; null (logged) when there is none.
    template <typename T>
    T* GetPopup() const {
        Ui::PopupManager* manager = _popupManager.Get();
        if (!manager) {
            Platform::Log::Error("Cannot Find Popup{0}", Platform::ShortTypeName(typeid(T)));
            return nullptr;
        }
        return manager->GetPopup<T>();
    }
    // Opens the popup for a template object (for design-time wiring).
    void ShowPopup(const Platform::GameObject* popupTemplate) const;
    // Whether the registered manager shows a blocking popup; false without a manager.
    bool BlockingPopupShowing() const {
        const Ui::PopupManager* manager = _popupManager.Get();
        return manager && manager->BlockingPopupShowing();
    }

  private:
    Platform::Ref<Ui::PopupManager> _popupManager;
};

}  // namespace Ui
