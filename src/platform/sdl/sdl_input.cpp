/*
 * Drains SDL's event queue and splits it two ways: window and app changes become AppEvent entries
 * for the caller, while pointer, key and text events go to the Input queue. PollEvents sorts by
 * event type and hands window, mouse, finger and key events to helpers, which translate positions
 * and key codes on the way. Mouse and touch feed one pointer. Its pressed state lives in Impl and
 * carries over from one poll to the next, so a release can be matched with the press that began
 * it.
 */
#include <SDL.h>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace Platform {

namespace {

// The keys the game reacts to; any other key is left alone.
bool KeyFromSdl(SDL_Keycode k, Key& out) {
    // A false result leaves out as it was, so callers read it only after true. Keypad Enter and
    // keypad digits give the same Key as their main-block twins, and Escape shares Back with the
    // Android back button.
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            out = Key::Back;
            return true;
        case SDLK_SPACE:
            out = Key::Space;
            return true;
        case SDLK_TAB:
            out = Key::Tab;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            out = Key::Enter;
            return true;
        case SDLK_LEFT:
            out = Key::Left;
            return true;
        case SDLK_RIGHT:
            out = Key::Right;
            return true;
        case SDLK_UP:
            out = Key::Up;
            return true;
        case SDLK_DOWN:
            out = Key::Down;
            return true;
        case SDLK_F1:
            out = Key::F1;
            return true;
        case SDLK_F2:
            out = Key::F2;
            return true;
        case SDLK_F12:
            out = Key::F12;
            return true;
        case SDLK_1:
        case SDLK_KP_1:
            out = Key::Digit1;
            return true;
        case SDLK_2:
        case SDLK_KP_2:
            out = Key::Digit2;
            return true;
        case SDLK_3:
        case SDLK_KP_3:
            out = Key::Digit3;
            return true;
        default:
            return false;
    }
}

// Window pixels (top left origin) to output pixels with y up, as the game's input reads them.
Vector2 PointerFromWindow(const SdlBackend::Impl& m, float wx, float wy) {
    // Mouse positions come in window points, which can be coarser than output pixels on a
    // high-density display. With outH 1600 and pointScaleY 2, a wy of 100 gives 1600 - 200 = 1400.
    return Vector2{wx * m.pointScaleX, static_cast<float>(m.outH) - wy * m.pointScaleY};
}

// A finger's place comes as fractions of the window, y down.
Vector2 PointerFromFinger(const SdlBackend::Impl& m, const SDL_TouchFingerEvent& f) {
    // Fractions of the window need no point scale, only the output size. With outH 1600, an f.y of
    // 0.25 gives 0.75 * 1600 = 1200.
    return {f.x * static_cast<float>(m.outW), (1 - f.y) * static_cast<float>(m.outH)};
}

// The same entry can turn up twice in one poll: by default SDL follows the close of the last
// window with SDL_QUIT, and both become CloseRequested. The receiver has to cope with repeats.
void PollWindowEvent(SdlBackend::Impl& m, const SDL_WindowEvent& w, std::vector<AppEvent>& events) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            events.push_back(AppEvent::FocusLost);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            events.push_back(AppEvent::FocusGained);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            events.push_back(AppEvent::Minimized);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            events.push_back(AppEvent::Restored);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            events.push_back(AppEvent::CloseRequested);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // SDL sends this event for every change of size and sends RESIZED after it only when
            // the change came from outside the program, so measuring here serves both. It comes
            // before the notice so that the redraw works from the new size.
            m.MeasureOutput();
            events.push_back(AppEvent::Exposed);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            events.push_back(AppEvent::Exposed);
            break;
        default:
            break;
    }
}

// The left mouse button is the pointer; the mouse events SDL makes up from touches are skipped
// because the finger events below already carry them.
void PollMouseEvent(SdlBackend::Impl& m, const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Kept until the matching release, which is dropped unless this is set.
            m.pointerDown = true;
            Input::QueuePointerDown(
                PointerFromWindow(m, static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Moves are queued with the button up as well, so Input also sees a hovering mouse.
            Input::QueuePointerMove(
                PointerFromWindow(m, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was never taken here, such as one that began outside the
            // window, must not reach Input as an up without a down.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m.pointerDown)
                break;
            m.pointerDown = false;
            Input::QueuePointerUp(
                PointerFromWindow(m, static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        default:
            break;
    }
}

// The finger that lands first owns the pointer until it lifts. If A lands, B lands and A lifts, B
// stays ignored even while it moves, because its down was never taken; it has to lift and touch
// again to become the pointer.
void PollFingerEvent(SdlBackend::Impl& m, const SDL_TouchFingerEvent& f) {
    switch (f.type) {
        case SDL_FINGERDOWN:
            // One pointer: a second finger is ignored while the first is down.
            if (m.fingerActive) break;
            m.fingerActive = true;
            m.finger = f.fingerId;
            Input::QueuePointerDown(PointerFromFinger(m, f));
            break;
        case SDL_FINGERMOTION:
            // SDL reports all fingers through the same events, so the id has to match or the
            // pointer would jump between them.
            if (!m.fingerActive || f.fingerId != m.finger) break;
            Input::QueuePointerMove(PointerFromFinger(m, f));
            break;
        case SDL_FINGERUP:
            if (!m.fingerActive || f.fingerId != m.finger) break;
            m.fingerActive = false;
            Input::QueuePointerUp(PointerFromFinger(m, f));
            break;
        default:
            break;
    }
}

void PollKeyEvent(const SDL_KeyboardEvent& k) {
    Key key{};
    if (k.type == SDL_KEYDOWN) {
        // Backspace acts on repeats too, so holding it keeps deleting. It is not among the keys of
        // KeyFromSdl and reaches Input only as typing.
        if (k.keysym.sym == SDLK_BACKSPACE) Input::QueueTypedBackspace();
        // A held key is queued as down once, however many repeats the system sends.
        if (!k.repeat && KeyFromSdl(k.keysym.sym, key)) Input::QueueKeyDown(key);
    } else if (KeyFromSdl(k.keysym.sym, key)) {
        Input::QueueKeyUp(key);
    }
}

}  // namespace

// Adds to events without clearing it, so entries the caller already has there stay in front.
void SdlBackend::PollEvents(std::vector<AppEvent>& events) {
    Impl& m = *_impl;
    // Without a renderer the queue is left undrained and the poll is not counted.
    if (!m.renderer) return;
    ++m.polls;
    // Input of any kind redraws the frame (one notice however many events came).
    bool input = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.push_back(AppEvent::CloseRequested);
                break;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                events.push_back(AppEvent::Exposed);
                // The drawing device lost its textures (driver reset, a phone's context loss):
                // every picture and label is made again as it is drawn.
                m.ForgetPictures(true);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                events.push_back(AppEvent::Minimized);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                events.push_back(AppEvent::Restored);
                break;
            case SDL_WINDOWEVENT:
                PollWindowEvent(m, e.window, events);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONUP:
                input = true;
                PollMouseEvent(m, e);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                input = true;
                PollFingerEvent(m, e.tfinger);
                break;
            case SDL_TEXTINPUT:
                input = true;
                // The text lies inside e, which the next SDL_PollEvent overwrites, so the pointer
                // is good only for this call.
                Input::QueueTypedText(e.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                input = true;
                PollKeyEvent(e.key);
                break;
            default:
                break;
        }
    }
    // Comes after the window and app entries of the same poll. The flag is set by event type
    // alone, so a key the game does not react to still asks for a redraw.
    if (input) events.push_back(AppEvent::Input);
}

}  // namespace Platform
