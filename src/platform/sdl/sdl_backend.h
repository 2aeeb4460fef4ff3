#pragma once
// The desktop backend: an SDL2 window with an SDL_Renderer that draws the world's renderers and
// the interface, SDL2_ttf text and colour-emoji pictures, the pictures of the installed picture
// provider (pictures.h), mouse, touch and keys, and SDL2_mixer sound. The only code that
// includes SDL.
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/render.h"

namespace Platform {

struct SdlBackendOptions {
    std::string title = "Tile Meadow";
    int logicalWidth = 720;  // portrait phone shape
    int logicalHeight = 1280;
    bool audio = true;  // false: keep the null audio backend
    bool vsync = true;
    std::string icon;  // picture shown as the window's icon; none when empty
    RendererChoice renderer = RendererChoice::Auto;
    // Draws what did not change since the last frame from one cached picture (see sdl_draw.cpp);
    // off only to compare against a full draw.
    bool layerCache = true;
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
    // The whole of what the last Render drew, row by row from the top, as 0xRRGGBB (tests).
    std::vector<std::uint32_t> ReadFrame() const;
    // Name of the SDL render driver in use ("software", "opengl", ...).
    std::string RendererName() const;
    // Number of textures made for text so far (the cache keeps reusing them).
    int TextTexturesMade() const;
    // Pages of the picture atlas in use, and how often it was started afresh so far.
    int AtlasPages() const;
    int AtlasRenewals() const;
    // Pictures with a texture of their own (backgrounds, panels and pictures too large for a
    // page) held now.
    int OwnTextures() const;
    // The cache of the still part of the picture: turned on or off (a full draw every frame),
    // and how often it was drawn anew so far.
    void SetLayerCache(bool on);
    int LayerCacheRebuilds() const;
    // Renderers skipped in the last frame because opaque ones in front hide them completely,
    // and turning that search off (to compare against drawing them).
    int HiddenSkipped() const;
    void SetHiddenCulling(bool on);

    struct Impl;

  private:
    SdlBackendOptions _options;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Platform
