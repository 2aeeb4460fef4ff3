#pragma once
// The desktop backend: an SDL2 window with an SDL_Renderer that draws the world's renderers and
// the interface, SDL2_ttf text and colour-emoji pictures, the pictures of the installed picture
// provider (pictures.h), mouse, touch and keys, and SDL2_mixer sound. The only code that
// includes SDL.
#include <memory>
#include <string>

#include "platform/app.h"

namespace Platform {

struct SdlBackendOptions {
    std::string title = "Tile Meadow";
    int logicalWidth = 720;  // portrait phone shape
    int logicalHeight = 1280;
    bool audio = true;  // false: keep the null audio backend
    bool vsync = true;
    std::string icon;  // picture shown as the window's icon; none when empty
};

class SdlBackend final : public IPlatformBackend {
  public:
    explicit SdlBackend(SdlBackendOptions options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool Init(const AppOptions& options) override;
    void PollEvents(std::vector<AppEvent>& events) override;
    void Render(World& world) override;
    bool SaveScreenshot(const std::string& file) override;
    void Present() override;
    bool VSynced() const override;
    double Now() const override;
    void Sleep(double seconds) override;
    bool CanWaitForEvents() const override;
    bool WaitForEvent(double seconds) override;
    void Shutdown() override;

    // What the last Render drew, as 0xRRGGBBAA at a pixel from the top left (tests).
    std::uint32_t ReadPixel(int x, int y) const;
    // Name of the SDL render driver in use ("software", "opengl", ...).
    std::string RendererName() const;
    // Number of textures made for text so far (the cache keeps reusing them).
    int TextTexturesMade() const;
    // Pages of the picture atlas in use.
    int AtlasPages() const;

    struct Impl;

  private:
    SdlBackendOptions _options;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Platform
