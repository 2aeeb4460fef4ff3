#pragma once
// Pointer and key input as the game sees it, and its delivery to world objects with hit
// areas. The backend (SDL, or a test's scripted driver) feeds raw events; the frame loop
// dispatches them at the start of each frame. One pointer is tracked (mouse and touch alike).
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace Platform {

// Digit1..Digit3 are the number row (and the keypad's) keys 1 to 3; F12 opens the debug panel.
enum class Key { Back, Space, Enter, Left, Right, Up, Down, F1, F2, Digit1, Digit2, Digit3, F12, Tab };

struct PointerEventData {
    Vector2 position;       // screen pixels from the bottom left
    Vector2 pressPosition;  // where the pointer went down
    Vector2 delta;          // movement since the last event
    GameObject* pressed = nullptr;
};

// Implemented by components that react to the pointer, on world objects (with a
// BoxCollider2D) and on interface elements alike.
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};

// The hit area of a world object: a box around its position (scaled with it).
class BoxCollider2D : public Component {
    TM_COMPONENT(BoxCollider2D)
  public:
    Vector2 size{1, 1};
    Vector2 offset;
    bool Contains(Vector2 worldPoint) const;
};

class Input {
  public:
    // --- what game code reads --------------------------------------------------------
    static bool GetKeyDown(Key k);  // went down in this frame
    static bool GetKey(Key k);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static bool GetMouseButton(int button = 0);
    static Vector2 MousePosition();
    static bool multiTouchEnabled;

    // --- what the backend or a test driver feeds --------------------------------------
    static void QueueKeyDown(Key k);
    static void QueueKeyUp(Key k);
    static void QueuePointerDown(Vector2 screen);
    static void QueuePointerMove(Vector2 screen);
    static void QueuePointerUp(Vector2 screen);

    // The interface layer registers a raycaster: the topmost interface element at a screen
    // point, or null. World objects under an element do not get the pointer.
    using UiRaycaster = std::function<GameObject*(Vector2 screen)>;
    static void SetUiRaycaster(UiRaycaster r);
    static GameObject* RaycastUi(Vector2 screen);
    static bool IsPointerOverUi() { return RaycastUi(MousePosition()) != nullptr; }
    // The nearest world object (smallest z) whose collider holds the screen point.
    static GameObject* RaycastWorld(Vector2 screen);
    // A whole tap (press, release, click) delivered to an object as if the pointer had gone down
    // and up over it, without moving the pointer: keyboard play picks tiles and presses buttons
    // through it, so whatever a tap sets off (sounds, press animations, the game's rules) follows.
    static void TapObject(GameObject* target);

    // Something drawn over the whole game (a full-screen advertisement) takes the keys before
    // the game reads them: a key press the capture answers true for never reaches the game.
    // Null removes it.
    using KeyCapture = std::function<bool(Key)>;
    static void SetKeyCapture(KeyCapture capture);

    // --- typed text (a name field) ----------------------------------------------------
    // What the keyboard typed in this frame as UTF-8, and how often backspace was pressed.
    static const std::string& TypedText();
    static int TypedBackspaces();
    static void QueueTypedText(const std::string& utf8);
    static void QueueTypedBackspace();

    // Applies the queued events and delivers pointer events; called once a frame.
    static void ProcessFrame();
    static void Reset();
};

}  // namespace Platform
