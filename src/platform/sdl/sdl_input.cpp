#include <SDL.h>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend_impl.h"

namespace Platform {

void SdlBackend::PollEvents(std::vector<AppEvent>& events) {
    Impl& m = *_impl;
    if (!m.renderer) return;
    ++m.polls;
    auto pointer = [&](float wx, float wy) {
        return Vector2{wx * m.pointScaleX, static_cast<float>(m.outH) - wy * m.pointScaleY};
    };
    auto key = [](SDL_Keycode k, Key& out) {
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
    };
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
                switch (e.window.event) {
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
                break;
            case SDL_MOUSEBUTTONDOWN:
                input = true;
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m.pointerDown = true;
                Input::QueuePointerDown(
                    pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                input = true;
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::QueuePointerMove(
                    pointer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                input = true;
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    !m.pointerDown)
                    break;
                m.pointerDown = false;
                Input::QueuePointerUp(
                    pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_FINGERDOWN:
                input = true;
                // One pointer: a second finger is ignored while the first is down.
                if (m.fingerActive) break;
                m.fingerActive = true;
                m.finger = e.tfinger.fingerId;
                Input::QueuePointerDown({e.tfinger.x * static_cast<float>(m.outW),
                                         (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_FINGERMOTION:
                input = true;
                if (!m.fingerActive || e.tfinger.fingerId != m.finger) break;
                Input::QueuePointerMove({e.tfinger.x * static_cast<float>(m.outW),
                                         (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_FINGERUP:
                input = true;
                if (!m.fingerActive || e.tfinger.fingerId != m.finger) break;
                m.fingerActive = false;
                Input::QueuePointerUp({e.tfinger.x * static_cast<float>(m.outW),
                                       (1 - e.tfinger.y) * static_cast<float>(m.outH)});
                break;
            case SDL_TEXTINPUT:
                input = true;
                Input::QueueTypedText(e.text.text);
                break;
            case SDL_KEYDOWN: {
                input = true;
                if (e.key.keysym.sym == SDLK_BACKSPACE) Input::QueueTypedBackspace();
                Key k{};
                if (!e.key.repeat && key(e.key.keysym.sym, k)) Input::QueueKeyDown(k);
                break;
            }
            case SDL_KEYUP: {
                input = true;
                Key k{};
                if (key(e.key.keysym.sym, k)) Input::QueueKeyUp(k);
                break;
            }
            default:
                break;
        }
    }
    if (input) events.push_back(AppEvent::Input);
}

}  // namespace Platform
