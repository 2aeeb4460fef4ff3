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
#include "platform/ui.h"

namespace Ui {

// Swallows every tap on the screen for a moment after its popup opens: a tap already on its way
// (meant for a tile or a button under the popup) must not press what the popup just put there.
class PopupInputGuard : public Platform::Component {
    TM_COMPONENT(PopupInputGuard)
  public:
    // Unscaled run time at which the guard steps aside.
    double until = 0;
    void Update() override;
    double UpdateDueIn() const override;
};

class Popup : public Platform::Component {
  public:
    // Unscaled seconds a popup ignores input after it opens.
    static constexpr float kInputDelay = 0.3f;

    // The button the back key presses: the popup's own way out (its close, or the choice that
    // stands for it). A blocking popup without one presses its button named "CloseButton", or
    // else simply closes.
    Platform::Ref<Platform::Button> backButton;
    // The button the keyboard focus starts on; the popup's first button when unset.
    Platform::Ref<Platform::Button> firstFocus;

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
    // Whether the back key is this popup's to answer: one with a way out of its own (a back
    // button) or one that blocks. Any other leaves the key to the screen under it.
    bool AnswersBackKey() const { return backButton || _blocking; }
    // The back key, when this popup is on top, answers it and takes input.
    virtual void OnBackKey();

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
    // The keys answer the popup on top: Tab, Right or Down move the focus to its next button,
    // Left or Up to the one before, Enter or Space press the focused one and the back key its way
    // out. The first key only shows the focus ring, so a key never presses an unseen button.
    void Update() override;
    // Keys and popups opening or closing, each of which comes with a frame of its own.
    double UpdateDueIn() const override { return kNotDue; }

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
    // Whether the popups own this frame's keys: one shows, or one took a key in this frame and
    // closed with it. The board leaves the keys alone then.
    bool TakesKeys() const;
    // Whether the back key of this frame is the popups': the one on top answers it, or one did
    // and closed with it. The quit question and the farm's way back leave it alone then.
    bool TakesBackKey() const;
    // The button the keyboard focus is on; null until a key was pressed at the popup on top.
    Platform::Button* FocusedButton() const { return _focus.Get(); }
    bool Initialized() const { return _init; }

  private:
    Popup* GeneratePopup(const Popup* popup);
    // The buttons of a popup that a key can press now, in their order on screen.
    static std::vector<Platform::Button*> Focusable(const Popup& popup);
    void Focus(Platform::Button* button);

    std::vector<Platform::Ref<Popup>> _listPopup;
    bool _init = false;
    Platform::Ref<Popup> _focusPopup;
    Platform::Ref<Platform::Button> _focus;
    Platform::Ref<Platform::GameObject> _ring;
    long long _keysFrame = -1;
    long long _backFrame = -1;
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
    // Whether the registered manager's popups own this frame's keys (the back key); false
    // without a manager.
    bool TakesKeys() const {
        const Ui::PopupManager* manager = _popupManager.Get();
        return manager && manager->TakesKeys();
    }
    bool TakesBackKey() const {
        const Ui::PopupManager* manager = _popupManager.Get();
        return manager && manager->TakesBackKey();
    }

  private:
    Platform::Ref<Ui::PopupManager> _popupManager;
};

}  // namespace Ui
