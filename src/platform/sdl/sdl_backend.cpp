#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/perf_counters.h"
#include "platform/pictures.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend_impl.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/url_opener.h"

namespace Platform {

using namespace Sdl;

// ---------------------------------------------------------------- SdlBackend
SdlBackend::SdlBackend(SdlBackendOptions options)
    : _options(std::move(options)), _impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
SdlBackend::~SdlBackend() {
    Shutdown();
}

namespace {

// The portrait window fitted into the usable part of the display, unless a size was asked for.
SDL_Point WindowSize(const AppOptions& options, const SdlBackendOptions& backend) {
    const bool exact = options.windowWidth > 0 && options.windowHeight > 0;
    int w = exact ? options.windowWidth : backend.logicalWidth;
    int h = exact ? options.windowHeight : backend.logicalHeight;
    SDL_Rect usable{};
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool virtualDisplay = driver == "offscreen" || driver == "dummy";
    if (!exact && !virtualDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200 &&
        usable.h < h + 40) {
        const float k = static_cast<float>(usable.h - 60) / static_cast<float>(h);
        w = static_cast<int>(static_cast<float>(w) * k);
        h = static_cast<int>(static_cast<float>(h) * k);
    }
    return {w, h};
}

void SetWindowIcon(SDL_Window* window, const std::string& icon) {
    if (icon.empty()) return;
    const Bitmap pixels = Pictures::Draw(icon, 64, 64);
    if (pixels.Empty()) return;
    if (SDL_Surface* surface = ImageToSurface(pixels)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

// What the game asks of the desktop around the window: links, raising it, the clipboard.
void ConnectDesktop(SDL_Window* window) {
    // Links go to the desktop's handler as one argument, never through a shell.
    Application::SetUrlOpener([](const std::string& url) { OpenUrlWithSystemHandler(url); });
    // A minimized window would only be raised inside its icon; it is restored first.
    Application::SetWindowRaiser([window] {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    });
    Clipboard::Set(MakeSdlClipboard());
}

}  // namespace

bool SdlBackend::Init(const AppOptions& options) {
    Impl& m = *_impl;
    if (m.renderer) return true;
    m.crop = {options.cropX, options.cropY, options.cropWidth, options.cropHeight};
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Error("Cannot start the display: {0}", SDL_GetError());
        return false;
    }
    if (!m.OpenWindowAndRenderer(_options, WindowSize(options, _options))) return false;
    SetWindowIcon(m.window, _options.icon);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m.renderer, &info);
    m.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
    m.atlas = std::make_unique<Atlas>(m.renderer);
    m.ttf = TTF_Init() == 0;
    if (!m.ttf) Log::Warning("No text: {0}", TTF_GetError());
    if (m.ttf) TextMeasure::Install(&m.measurer);
    m.img = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (_options.audio)
        // A fixed-step run hears the same sounds at the same frames every time.
        if (auto audio =
                OpenSdlAudio(options.fixedDt > 0 ? SoundLoading::Synchronous : SoundLoading::Background))
            Audio::SetBackend(std::move(audio));
    ConnectDesktop(m.window);
    m.MeasureOutput();
    m.InstallWakeHook();
    Log::Info("Display: {0}x{1} pixels, {2} renderer{3}", m.outW, m.outH, info.name,
              m.vsync ? ", vsync" : "");
    m.layerCache.enabled = _options.layerCache;
    return true;
}

bool SdlBackend::Impl::OpenWindowAndRenderer(const SdlBackendOptions& o, SDL_Point size) {
    window = OpenWindow(o, size.x, size.y);
    if (!window) {
        Log::Error("Cannot open a window: {0}", SDL_GetError());
        SDL_Quit();
        return false;
    }
    if (!CreateRenderer(o, size.x, size.y)) {
        Log::Error("Cannot draw: {0}", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    return true;
}

// A notice from another thread (an ad network's answer) must wake a loop resting in
// WaitForEvent; SDL_PushEvent may be called from any thread.
void SdlBackend::Impl::InstallWakeHook() {
    if (wakeEvent == 0) wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent != static_cast<Uint32>(-1))
        MainThreadQueue::SetWakeHook([type = wakeEvent] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        });
}

void SdlBackend::Impl::DropUnusedPictures() {
    // Large pictures are a screen's worth of memory each: the farm's background while the
    // puzzle shows, a popup's panel once it closed, the steps of a panel's opening zoom. One not
    // in the last frames drawn is not on screen (a resting window draws nothing new), and it is
    // made again, in a millisecond or two, when it comes back.
    constexpr long long kUnusedFrames = 2;
    if (frame <= kUnusedFrames) return;
    std::vector<const Region*> dropped;
    atlas->DropOwnUnusedSince(frame - kUnusedFrames, dropped);
    for (const Region* r : dropped) opaqueCores.erase(r);
}

void SdlBackend::Impl::ForgetPictures(bool labels) {
    atlas->Clear();
    sizes.Forget();
    opaqueCores.clear();
    if (labels) {
        for (auto& [k, t] : texts) SDL_DestroyTexture(t.texture);
        texts.clear();
        DropLayerCache();
    }
}

SDL_Window* SdlBackend::Impl::OpenWindow(const SdlBackendOptions& o, int w, int h) {
    SDL_Window* win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win) SDL_SetWindowMinimumSize(win, 180, 320);
    return win;
}

namespace {
// The OpenGL driver's own name ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty for other renderers.
std::string GlDriverName(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return {};
    const std::string name = info.name;
    if (name.rfind("opengl", 0) != 0 || !SDL_GL_GetCurrentContext()) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* s = get ? get(kGlRenderer) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}
// A machine with a GPU has a render node; without one any OpenGL driver rasterises on the CPU,
// and trying it first would load the whole GL stack for nothing (over 70 MB that stay resident
// after the renderer is put away).
bool HasGpuRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}
bool DrawsInSoftware(const std::string& glDriver) {
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glDriver.find(soft) != std::string::npos) return true;
    return false;
}
}  // namespace

// A window without a GPU still offers OpenGL, through a driver that rasterises on the CPU with
// a thread per core; measured on two cores the backend's software renderer draws the same
// frames at a full 60 fps with a fraction of the CPU (docs/ARCHITECTURE.md, Frame cost), so
// such a driver is recognised by name and left for the software renderer.
bool SdlBackend::Impl::CreateRenderer(const SdlBackendOptions& o, int w, int h) {
    const Uint32 vs = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool forcedSoftware = forced && SDL_strcasecmp(forced, "software") == 0;
    auto software = [&](const char* why) {
        // The software renderer's picture goes to the window as it is; letting SDL pass it
        // through an OpenGL texture first would put the software GL driver back in the loop
        // (20 ms at start and over 80 MB resident on a software GL driver).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | vs);
        if (renderer) Log::Info("Renderer: software ({0})", why);
        return renderer != nullptr;
    };
    if (o.renderer == RendererChoice::Software) return software("asked for with --renderer");
    if (o.renderer == RendererChoice::Auto && forcedSoftware) return software("SDL_RENDER_DRIVER");
    if (o.renderer == RendererChoice::Auto && !forced && !HasGpuRenderNode()) return software("no GPU here");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vs);
    if (!renderer) return software("no accelerated renderer");
    const std::string gl = GlDriverName(renderer);
    if (o.renderer == RendererChoice::Accelerated || forced || !DrawsInSoftware(gl)) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        Log::Info("Renderer: {0}{1}", info.name ? info.name : "?", gl.empty() ? "" : " on " + gl);
        return true;
    }
    // The OpenGL renderer remade the window for itself; a fresh one takes the software renderer.
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    SDL_DestroyWindow(window);
    window = OpenWindow(o, w, h);
    if (!window) return false;
    return software(("OpenGL here is " + gl + ", which draws in software too and is slower").c_str());
}

// The scale is pixels per window point: a window 360 points wide with 720 pixels of output gives
// 2. A window side of 0 falls back to 1 instead of dividing by zero.
void SdlBackend::Impl::MeasureOutput() {
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    pointScaleX = ww > 0 ? static_cast<float>(outW) / static_cast<float>(ww) : 1;
    pointScaleY = wh > 0 ? static_cast<float>(outH) / static_cast<float>(wh) : 1;
    Camera::SetScreenSize(outW, outH);
}

void SdlBackend::Render(World& world) {
    Impl& m = *_impl;
    if (!m.renderer) return;
    ++m.frame;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m.renderer, &w, &h);
    if (w != m.outW || h != m.outH) {
        m.outW = w;
        m.outH = h;
        Camera::SetScreenSize(w, h);
    }
    // A long session sees pictures at many sizes (every level fits its board differently);
    // past a few pages start the atlas afresh rather than grow without end.
    if (m.atlas->PageCount() > kAtlasMaxPages || m.atlas->OwnTextureCount() > 64) {
        m.ForgetPictures(false);
        ++m.atlasRenewals;
        Log::Info("Picture atlas renewed");
    }
    m.atlas->SetFrame(m.frame);
    m.DrawWorld(world);
    m.DrawInterface(world);
    m.TrimTextCache();
    m.DropUnusedPictures();
    PerfCounters::SetAtlasPages(m.atlas->PageCount());
}

bool SdlBackend::SaveScreenshot(const std::string& file) {
    Impl& m = *_impl;
    if (!m.renderer) return false;
    SDL_Rect area{0, 0, m.outW, m.outH};
    if (m.crop.w > 0 && !SDL_IntersectRect(&m.crop, &area, &area)) {
        Log::Error("Screenshot failed: {0} (the crop lies outside the {1}x{2} frame)", file, m.outW, m.outH);
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(m.renderer, &area, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
    if (ok) {
        // The picture is opaque; some drivers leave the alpha of the back buffer undefined.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        auto* px = static_cast<std::uint8_t*>(s->pixels);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) px[static_cast<std::ptrdiff_t>(y) * s->pitch + 4 * x + 3] = 255;
        ok = IMG_SavePNG(s, file.c_str()) == 0;
    }
    if (ok)
        Log::Info("Screenshot saved: {0}", file);
    else
        Log::Error("Screenshot failed: {0} ({1})", file, SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

std::uint32_t SdlBackend::ReadPixel(int x, int y) const {
    const Impl& m = *_impl;
    if (!m.renderer) return 0;
    std::uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(m.renderer, &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return 0;
    // Red 255, green 128, blue 0 gives 0xFF8000FF. The low byte is set to 0xFF on success, so a
    // result of 0 means the read failed and cannot be mistaken for black.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | 0xFF;
}

std::vector<std::uint32_t> SdlBackend::ReadFrame() const {
    const Impl& m = *_impl;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(m.outW) * static_cast<std::size_t>(m.outH));
    if (!m.renderer || px.empty()) return {};
    if (SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGB888, px.data(), m.outW * 4) != 0)
        return {};
    for (auto& p : px) p &= 0xFFFFFFu;
    return px;
}

std::string SdlBackend::RendererName() const {
    if (!_impl->renderer) return {};
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_impl->renderer, &info);
    return info.name ? info.name : "";
}

int SdlBackend::TextTexturesMade() const {
    return _impl->textMade;
}
int SdlBackend::AtlasPages() const {
    return _impl->atlas ? _impl->atlas->PageCount() : 0;
}
int SdlBackend::AtlasRenewals() const {
    return _impl->atlasRenewals;
}
int SdlBackend::OwnTextures() const {
    return _impl->atlas ? static_cast<int>(_impl->atlas->OwnTextureCount()) : 0;
}
void SdlBackend::SetLayerCache(bool on) {
    _impl->layerCache.enabled = on;
    _impl->DropLayerCache();
}
int SdlBackend::LayerCacheRebuilds() const {
    return _impl->layerCache.still.Rebuilds();
}
int SdlBackend::HiddenSkipped() const {
    return _impl->hiddenSkipped;
}
void SdlBackend::SetHiddenCulling(bool on) {
    _impl->cullHidden = on;
}

void SdlBackend::Present() {
    Impl& m = *_impl;
    if (!m.renderer) return;
    SDL_RenderPresent(m.renderer);
    if (!m.vsync) return;
    constexpr int kSample = 30;
    if (m.presents > kSample) return;
    // Only presents of back-to-back frames tell: a loop that rests, or a frame it did not need to
    // draw, puts gaps between them that would pass for waiting on the display.
    const double now = Now();
    if (m.lastPresent >= 0 && m.presentPoll + 1 == m.polls) {
        m.presentSpan += now - m.lastPresent;
        ++m.presents;
    }
    m.lastPresent = now;
    m.presentPoll = m.polls;
    if (m.presents == kSample) {
        ++m.presents;
        const double interval = m.presentSpan / kSample;
        if (interval < 1.0 / 90) {
            m.vsync = false;
            Log::Info("The display does not wait for vsync; frames are paced by the game");
        }
    }
}
bool SdlBackend::VSynced() const {
    return _impl->vsync;
}
double SdlBackend::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
void SdlBackend::Sleep(double seconds) {
    if (seconds > 0) SDL_Delay(static_cast<Uint32>(seconds * 1000));
}
bool SdlBackend::CanWaitForEvents() const {
    return _impl->renderer != nullptr;
}
bool SdlBackend::WaitForEvent(double seconds) {
    if (!_impl->renderer) {
        Sleep(seconds);
        return false;
    }
    // No deadline: only an event (input, the window, a notice, a close signal) ends the wait.
    if (!std::isfinite(seconds)) return SDL_WaitEvent(nullptr) == 1;
    // Rounded up: waking a little before a deadline would only make the loop wait again. A
    // deadline days away (the next daily reward) is waited for a day at a time, within an int.
    const int ms = static_cast<int>(std::ceil(std::clamp(seconds, 0.0, 86400.0) * 1000));
    // A null event leaves what came in the queue for PollEvents.
    return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

void SdlBackend::Shutdown() {
    Impl& m = *_impl;
    if (&TextMeasure::Current() == &m.measurer) TextMeasure::Install(nullptr);
    m.fits.clear();
    if (!m.window && !m.renderer) return;
    MainThreadQueue::SetWakeHook(nullptr);
    // Sounds go first: their backend belongs to this window's SDL session.
    if (_options.audio && !Audio::Null()) Audio::SetBackend(nullptr);
    Application::SetUrlOpener(nullptr);
    Application::SetWindowRaiser(nullptr);
    Clipboard::Set(nullptr);
    for (auto& [k, t] : m.texts) SDL_DestroyTexture(t.texture);
    m.texts.clear();
    m.DropLayerCache();
    m.opaqueCores.clear();
    m.atlas.reset();
    m.fonts.Close();
    if (m.ttf) TTF_Quit();
    if (m.img) IMG_Quit();
    SDL_DestroyRenderer(m.renderer);
    SDL_DestroyWindow(m.window);
    m.renderer = nullptr;
    m.window = nullptr;
    SDL_Quit();
}

}  // namespace Platform
