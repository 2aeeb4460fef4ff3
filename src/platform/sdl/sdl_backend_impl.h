#pragma once
// What the SDL backend keeps between frames, shared by its parts: the window and renderer, the
// picture atlas (sdl_atlas.cpp), fonts and label textures (sdl_text.cpp), and drawing the world
// and the interface (sdl_draw.cpp); events are read in sdl_input.cpp and the window's life is in
// sdl_backend.cpp. Only the backend's own files include this.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/picture_sizes.h"
#include "platform/sdl/sdl_atlas.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_text.h"
#include "platform/text_layout.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "platform/world_draw_list.h"

namespace Platform {

class Camera;
class ParticleEmitter;
class SpriteRenderer;
class TextRenderer;

namespace Sdl {
inline std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace Sdl

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Sdl::Atlas> atlas;
    Sdl::Fonts fonts;
    std::unordered_map<Sdl::TextKey, Sdl::TextTexture, Sdl::TextKeyHash> texts;
    int textMade = 0;
    int atlasRenewals = 0;
    long long frame = 0;
    int outW = 720, outH = 1280;
    float pointScaleX = 1, pointScaleY = 1;
    // Reads the drawing size and how window points map to its pixels, and tells the camera; at
    // start and whenever the window changes size.
    void MeasureOutput();
    bool vsync = false;
    // Whether presenting really waits for the display is measured, not trusted: some drivers
    // (software, virtual displays) report vsync and return at once.
    int presents = 0;        // intervals measured so far
    double presentSpan = 0;  // their total
    double lastPresent = -1;
    long long polls = 0;        // PollEvents calls: one a frame
    long long presentPoll = 0;  // the poll before the last present
    bool ttf = false, img = false;
    SDL_Rect crop{0, 0, 0, 0};  // of the screenshot; all of the frame while empty
    // The event a main-thread notice pushes to wake the loop (0: not registered yet).
    Uint32 wakeEvent = 0;
    bool pointerDown = false;
    SDL_FingerID finger = -1;
    bool fingerActive = false;
    std::map<std::string, bool> warnedSprites;

    // ------------------------------------------------------------ pictures (sdl_atlas.cpp)
    PictureSizes sizes;
    const Sdl::Region* Picture(const std::string& name, float drawW, float drawH, float sliceScale = 0);
    const Sdl::Region* Emoji(const std::string& utf8, float drawPx);

    // ------------------------------------------------------------ text (sdl_text.cpp)
    struct Run {
        Sdl::Fonts::Face face;
        std::string text;
    };
    std::vector<Run> Runs(const std::string& line, bool bold, int px);
    int RunWidth(const Run& r, bool bold, int px);
    static int EmojiHeight(int px) { return std::max(1, px * 11 / 10); }
    int LineWidth(const std::string& line, bool bold, int px);
    // Measures with the fonts the labels are drawn in; installed as the text measurer while the
    // backend has fonts.
    struct FontMeasurer final : ITextMeasurer {
        explicit FontMeasurer(Impl& i) : impl(i) {}
        float LineWidth(const std::string& line, bool bold, int px) override;
        float LineSkip(bool bold, int px) override;
        Impl& impl;
    };
    FontMeasurer measurer{*this};
    std::unordered_map<std::string, TextFit> fits;
    // The label's lines and size as drawn at `scale` pixels per canvas unit (cached).
    const TextFit& FitLabel(const Text& label, const RectTransform& box, float scale);
    SDL_Surface* RenderLine(const std::string& line, bool bold, int px, SDL_Color col);
    const Sdl::TextTexture* TextTex(const std::string& text, int px, bool bold, int wrapWidth, int align,
                                    Color c);
    void TrimTextCache();

    // ------------------------------------------------------------ window (sdl_backend.cpp)
    SDL_Window* OpenWindow(const SdlBackendOptions& o, int w, int h);
    bool CreateRenderer(const SdlBackendOptions& o, int w, int h);
    // Both or neither: on failure the reason is logged and SDL is shut again.
    bool OpenWindowAndRenderer(const SdlBackendOptions& o, SDL_Point size);
    void InstallWakeHook();

    // ------------------------------------------------------------ drawing (sdl_draw.cpp)
    // One world renderer of this frame, in drawing order, with what it looks like folded into
    // `look`: two frames with equal looks draw the same pixels.
    using WorldItem = WorldDrawItem;
    // The world drawn far to near up to the first thing that changed, kept as one picture: a
    // frame with nothing new there copies it and draws only what follows.
    struct LayerCache {
        bool enabled = true;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        StillLayer still;                   // which items the picture shows, and when a new one is worth it
        std::vector<std::string> pictures;  // the atlas keys of large pictures drawn into it
    };
    std::vector<WorldItem> worldItems;
    LayerCache layerCache;
    int hiddenSkipped = 0;
    bool cullHidden = true;
    // Marks the sprites among worldItems[from..] that opaque pictures nearer to the eye cover
    // completely; those are not drawn.
    void MarkHidden(std::size_t from);
    std::vector<SDL_Rect> occluders;
    void DropLayerCache();
    // The part of a picture whose pixels are all opaque (null: none); known for atlas pictures
    // and for those given with NotePicture. Forgotten with the pictures (ForgetPictures).
    std::unordered_map<const Sdl::Region*, SDL_Rect> opaqueCores;
    const SDL_Rect* OpaqueCore(const Sdl::Region& r);
    void NotePicture(const Sdl::Region* r, const Bitmap& pixels);
    // Every picture, label and cached layer goes; they are made again as they are drawn.
    void ForgetPictures(bool labels);
    // Puts away the pictures with a texture of their own that were not drawn for a while.
    void DropUnusedPictures();
    void DrawWorldItem(Renderer& r);
    // DrawWorldItem by kind of renderer; ppu: screen pixels per world unit.
    void DrawWorldSprite(SpriteRenderer& sr, const Camera& cam, float ppu);
    void DrawTile(SpriteRenderer& sr, SDL_FRect dst, Vector2 centre, float angle);
    void DrawWorldText(TextRenderer& tr, const Camera& cam, float ppu);
    void DrawParticles(ParticleEmitter& pe, const Camera& cam, float ppu);

    void Copy(const Sdl::Region& r, SDL_FRect dst, Color c, float angle = 0, bool flip = false,
              const SDL_Rect* src = nullptr);
    void CopySameSize(const Sdl::Region& r, const SDL_Rect& s, SDL_FRect dst, bool plain);
    // Draws a scaled copy larger than the screen as its visible part only; false when the copy
    // is not that large (the caller draws it as it is).
    bool CopyClippedScaled(SDL_Texture* texture, const SDL_Rect& s, SDL_FRect dst);
    bool FillFlat(const std::string& name, SDL_FRect d, Color c);
    void FillColour(Color base, SDL_FRect d, Color c);
    void CopySliced(const Sdl::Region& r, SDL_FRect d, Color c);
    void DrawText(const Sdl::TextTexture& t, const Sdl::TextTexture* outline, float x, float y, float alpha,
                  float outlineAlpha, float scale = 1);
    void DrawSliced(const std::string& name, SDL_FRect d, Color col, float scale);
    void DrawWorld(World& world);
    // The steps of DrawWorld (the draw list itself is the engine's, world_draw_list.h): the
    // cached picture of what stood still redrawn (how many items it holds; 0 when there is no
    // cache on this device).
    void ClearScreen(Color bg);
    void DrawWorldItems(std::size_t from, std::size_t to = static_cast<std::size_t>(-1));
    bool MakeLayerTexture();
    std::size_t RedrawLayerCache(std::size_t still, Color bg);
    void DrawInterface(World& world);
    // tint: the colour multiplier of the turned-off controls above (Selectable::Tint).
    void DrawUiNode(const GameObject& g, float parentAlpha, Color tint = Color::White());
    // DrawUiNode's graphics, at d on the screen; k: the canvas's scale, col: the colour with
    // the node's alpha and tint in it.
    void DrawUiImage(const Image& im, const GameObject& g, SDL_FRect d, float k, Color col);
    void DrawFilledImage(const Image& im, SDL_FRect d, float k, Color col);
    void DrawUiText(const Platform::Text& tx, const RectTransform& rt, SDL_FRect d, float screenHeight,
                    float k, Color col, Color tint);
};

}  // namespace Platform
