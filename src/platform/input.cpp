/*
 * Collects raw key, pointer and text events and turns them into per-frame state and handler calls.
 * The Queue methods only append; ProcessFrame then drops the last frame's edges and applies the
 * queue in order. A pointer press looks for its target in the interface first and then in the
 * world, and stays bound to that object until release. Events climb from the target through its
 * parents to the first object that has an active handler. State sits in two function statics, one
 * for keys and pointer and one for typed text, and nothing here locks them.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace Platform {

bool Input::multiTouchEnabled = false;

namespace {
// Key events leave pos at zero; pointer events carry Key::Back as filler that ProcessFrame does
// not read.
struct RawEvent {
    enum Type { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp } type;
    Key key = Key::Back;
    Vector2 pos;
};
struct InputState {
    std::vector<RawEvent> queue;
    // held lasts across frames, while downThisFrame and the pointerDown and pointerUp flags live
    // for one frame.
    std::set<Key> held, downThisFrame;
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vector2 pointer;
    PointerEventData press;
    // Weak, because a handler may destroy the pressed object while the pointer is still held.
    WeakRef pressedRef;
    Input::UiRaycaster ui;
    Input::KeyCapture keyCapture;
};
// Never destroyed: services that live in other statics (the ad stand-in, which holds the keys
// while it shows) still reach it as the process ends, whatever order the statics go in.
InputState& S() {
    static InputState* s = new InputState;
    return *s;
}

template <typename H, typename F>
void Deliver(GameObject* target, F&& call) {
    // Bubbles up to the first object with a handler, as interface events do.
    for (GameObject* g = target; g; g = g->Parent()) {
        auto handlers = g->GetComponents<H>();
        bool any = false;
        for (H* h : handlers) {
            // The handler interfaces are not Components, so this cast finds the component behind
            // one. Disabled handlers do not count: if an object has no others, the event goes on
            // to its parent.
            auto* c = dynamic_cast<Component*>(h);
            if (c && !c->IsActiveAndEnabled()) continue;
            any = true;
            World::Current().Guard(c, "pointer event", [&] { call(*h); });
        }
        // All active handlers on one object get the event before the climb ends.
        if (any) return;
    }
}
}  // namespace

// Rotation is ignored and the edges count as inside. With x position 2, scale 2, offset 0.5 and
// size 1, the centre is 3 and the half width 1, so x from 2 to 4 hits. The abs keeps a mirrored
// object (negative scale) hittable.
bool BoxCollider2D::Contains(Vector2 p) const {
    if (!gameObject()) return false;
    const Vector3 c = gameObject()->Position();
    const Vector3 s = gameObject()->LossyScale();
    const float cx = c.x + offset.x * s.x, cy = c.y + offset.y * s.y;
    const float hw = std::abs(size.x * s.x) / 2, hh = std::abs(size.y * s.y) / 2;
    return p.x >= cx - hw && p.x <= cx + hw && p.y >= cy - hh && p.y <= cy + hh;
}

bool Input::GetKeyDown(Key k) {
    return S().downThisFrame.count(k) != 0;
}
bool Input::GetKey(Key k) {
    return S().held.count(k) != 0;
}
bool Input::GetMouseButtonDown(int b) {
    return b == 0 && S().pointerDown;
}
bool Input::GetMouseButtonUp(int b) {
    return b == 0 && S().pointerUp;
}
bool Input::GetMouseButton(int b) {
    return b == 0 && S().pointerHeld;
}
Vector2 Input::MousePosition() {
    return S().pointer;
}

void Input::QueueKeyDown(Key k) {
    S().queue.push_back({RawEvent::KeyDown, k, {}});
}
void Input::QueueKeyUp(Key k) {
    S().queue.push_back({RawEvent::KeyUp, k, {}});
}
void Input::QueuePointerDown(Vector2 p) {
    S().queue.push_back({RawEvent::PointerDown, Key::Back, p});
}
void Input::QueuePointerMove(Vector2 p) {
    S().queue.push_back({RawEvent::PointerMove, Key::Back, p});
}
void Input::QueuePointerUp(Vector2 p) {
    S().queue.push_back({RawEvent::PointerUp, Key::Back, p});
}

void Input::SetKeyCapture(KeyCapture capture) {
    S().keyCapture = std::move(capture);
}

void Input::SetUiRaycaster(UiRaycaster r) {
    S().ui = std::move(r);
}
GameObject* Input::RaycastUi(Vector2 screen) {
    return S().ui ? S().ui(screen) : nullptr;
}

GameObject* Input::RaycastWorld(Vector2 screen) {
    Camera* cam = Camera::Main();
    if (!cam || !World::HasCurrent()) return nullptr;
    const Vector3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    GameObject* best = nullptr;
    // Means nothing until best is set. The strict comparison below keeps the first object visited
    // on equal z, so the persistent scene wins a tie with the active one.
    float bestZ = 0;
    auto visit = [&](const Scene& s) {
        for (auto& r : s.Roots())
            r->VisitDepthFirst(false, [&](const GameObject& g) {
                for (auto* col : g.GetComponents<BoxCollider2D>()) {
                    if (!col->Enabled() || !col->Contains(w.XY())) continue;
                    const float z = g.Position().z;
                    if (!best || z < bestZ) {
                        best = const_cast<GameObject*>(&g);
                        bestZ = z;
                    }
                }
            });
    };
    visit(World::Current().PersistentScene());
    if (auto* a = World::Current().ActiveScene()) visit(*a);
    return best;
}

// Leaves the tracked pointer state alone, so MousePosition and the button queries do not change.
// The position is the centre of the interface rectangle, else the object projected by the main
// camera, else zero.
void Input::TapObject(GameObject* target) {
    if (!target || !target->ActiveInHierarchy()) return;
    WeakRef alive(target);
    Vector2 at;
    if (auto* rect = target->GetComponent<RectTransform>())
        at = rect->GetScreenRect().Center();
    else if (Camera* cam = Camera::Main())
        at = cam->WorldToScreenPoint(target->Position()).XY();
    const PointerEventData e{at, at, {}, target};
    Deliver<IPointerDownHandler>(target, [&](auto& h) { h.OnPointerDown(e); });
    // A handler may have hidden or destroyed the object on the way.
    if (!alive.Get()) return;
    Deliver<IPointerUpHandler>(target, [&](auto& h) { h.OnPointerUp(e); });
    if (!alive.Get()) return;
    Deliver<IPointerClickHandler>(target, [&](auto& h) { h.OnPointerClick(e); });
}

namespace {
// Typed text waits here until the next frame, then is what that frame reads.
struct TypedState {
    // Backends add to the queued half and game code reads the frame half, so text arriving in
    // mid-frame cannot change what that frame sees.
    std::string queued, frame;
    int queuedBackspaces = 0, frameBackspaces = 0;
};
TypedState& Typed() {
    static TypedState t;
    return t;
}
}  // namespace

const std::string& Input::TypedText() {
    return Typed().frame;
}
int Input::TypedBackspaces() {
    return Typed().frameBackspaces;
}
void Input::QueueTypedText(const std::string& utf8) {
    Typed().queued += utf8;
}
void Input::QueueTypedBackspace() {
    ++Typed().queuedBackspaces;
}

namespace {
// What the pointer is over: the interface first, then the world under it.
GameObject* PointerTarget(Vector2 pos) {
    GameObject* target = Input::RaycastUi(pos);
    return target ? target : Input::RaycastWorld(pos);
}

void PressKey(InputState& s, Key key) {
    // A captured press is not recorded as held either, so GetKey stays false for it too.
    if (s.keyCapture && s.keyCapture(key)) return;
    // Key repeat sends more downs while the key is held; only the first counts as a new press.
    if (!s.held.count(key)) s.downThisFrame.insert(key);
    s.held.insert(key);
}

void PressPointer(InputState& s, Vector2 pos) {
    if (s.pointerHeld) return;  // a second finger is ignored
    s.pointerHeld = s.pointerDown = true;
    s.pointer = pos;
    GameObject* target = PointerTarget(pos);
    s.press = PointerEventData{pos, pos, {}, target};
    // Taken before delivery, as a handler may destroy the target.
    s.pressedRef = WeakRef(target);
    if (target) Deliver<IPointerDownHandler>(target, [&](auto& h) { h.OnPointerDown(s.press); });
}

void MovePointer(InputState& s, Vector2 pos) {
    // Must come before the pointer is overwritten: going from (10, 10) to (14, 9) gives (4, -1).
    const Vector2 d = pos - s.pointer;
    s.pointer = pos;
    if (!s.pointerHeld) return;
    s.press.delta = d;
    s.press.position = pos;
    // The drag stays with the pressed object even when the pointer has left it.
    if (auto* g = static_cast<GameObject*>(s.pressedRef.Get()))
        Deliver<IDragHandler>(g, [&](auto& h) { h.OnDrag(s.press); });
}

void ReleasePointer(InputState& s, Vector2 pos) {
    if (!s.pointerHeld) return;
    s.pointerHeld = false;
    s.pointerUp = true;
    s.pointer = pos;
    s.press.position = pos;
    s.press.delta = {};
    auto* pressed = static_cast<GameObject*>(s.pressedRef.Get());
    if (pressed) Deliver<IPointerUpHandler>(pressed, [&](auto& h) { h.OnPointerUp(s.press); });
    // A click needs the release over the object that was pressed.
    GameObject* under = PointerTarget(pos);
    if (pressed && under) {
        bool same = false;
        // Climbs from the object under the release, so letting go over a child of the pressed
        // object still clicks, while letting go over its parent does not.
        for (GameObject* g = under; g; g = g->Parent())
            if (g == pressed) same = true;
        if (same) Deliver<IPointerClickHandler>(pressed, [&](auto& h) { h.OnPointerClick(s.press); });
    }
    s.pressedRef = WeakRef();
}
}  // namespace

void Input::ProcessFrame() {
    auto& s = S();
    {
        TypedState& t = Typed();
        t.frame = std::move(t.queued);
        // A moved-from string has unspecified contents, so it is emptied explicitly.
        t.queued.clear();
        t.frameBackspaces = std::exchange(t.queuedBackspaces, 0);
    }
    s.downThisFrame.clear();
    s.pointerDown = s.pointerUp = false;
    // Moved out first, so events a handler queues wait for the next frame and cannot disturb this
    // loop.
    auto events = std::move(s.queue);
    s.queue.clear();
    for (auto& e : events) {
        switch (e.type) {
            case RawEvent::KeyDown:
                PressKey(s, e.key);
                break;
            case RawEvent::KeyUp:
                // Releases skip the capture, so a key held before the capture began does not stay
                // stuck.
                s.held.erase(e.key);
                break;
            case RawEvent::PointerDown:
                PressPointer(s, e.pos);
                break;
            case RawEvent::PointerMove:
                MovePointer(s, e.pos);
                break;
            case RawEvent::PointerUp:
                ReleasePointer(s, e.pos);
                break;
        }
    }
}

// Also drops the raycaster and the key capture, which must be registered again afterwards.
void Input::Reset() {
    S() = InputState{};
    Typed() = TypedState{};
}

}  // namespace Platform
