// Frame time of a busy game screen on the software renderer in an offscreen window: 150 tiles in
// four layers, the tray, 30 flying coins, sparkles, the top bar and an open popup with text.
// BM_GameFrameSeries draws the same screen with a board of 30 to 168 tiles and 0 to 100 coins,
// with the cache of the still layers and without it (every frame drawn in full), so the cost of
// one more tile and one more coin can be read off. BM_CopyFloor is the least a frame can cost on
// this renderer: a bare SDL window copying one opaque full-window texture and presenting it; the
// game's frame (and the farm's, bench/farm.cpp) is judged as a multiple of it. Set
// TM_BENCH_SCREENSHOT=file.png to also save the drawn frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "art/game_art.h"
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/game_content.h"
#include "shell/art_names.h"

using namespace Platform;

namespace {

std::vector<std::string> Icons() {
    std::vector<std::string> out;
    std::ifstream in(std::string(Content::BuiltInContentDir()) + "/art/icons.json");
    if (!in) return {"emoji:\xF0\x9F\x8D\x8E"};
    const auto doc = nlohmann::json::parse(in);
    for (const auto& i : doc.at("icons")) out.push_back(i.at("sprite"));
    return out;
}

// Moves a coin along a curve from the board to the gold counter, over and over.
class FlyingCoin : public Component {
    TM_COMPONENT(FlyingCoin)
  public:
    Vector3 from, to;
    float t = 0;
    void Update() override {
        // Adds 0.8 per second, so a trip takes 1.25 seconds; fmod then wraps t back below 1 and
        // the coin starts again.
        t = std::fmod(t + Time::DeltaTime() * 0.8f, 1.0f);
        // Fast at first and slow at the end: at t = 0.5 this is 1 - 0.125 = 0.875, so the coin has
        // gone seven eighths of the way in half the time.
        const float e = 1 - (1 - t) * (1 - t) * (1 - t);
        Vector3 p = Vector3::Lerp(from, to, e);
        // The sideways swing is 0 at both ends and 0.8 in the middle, so the curve still begins at
        // from and finishes at to.
        p.x += std::sin(t * 3.14159f) * 0.8f;
        gameObject()->SetPosition(p);
    }
};

// The name serves both as the object's name and as the sprite to draw. The calls here leave order
// at 0, so the z in pos is what tells the layers apart.
SpriteRenderer* Sprite(Scene& s, const char* name, Vector3 pos, Vector2 size, int order = 0) {
    GameObject* g = s.CreateObject(name);
    g->SetPosition(pos);
    auto* r = g->AddComponent<SpriteRenderer>();
    r->sprite = {name};
    r->size = size;
    r->sortingOrder = order;
    return r;
}

// Both anchors sit on one point, so size is the full size and pos an offset from that point of the
// parent. The top bar, with anchor {0.5, 1} and pos {0, -60}, hangs 60 units below the middle of
// the top edge.
RectTransform* Rt(GameObject* parent, const char* name, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* g = parent->CreateChild(name);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}
// Sliced suits panels and wide buttons, whose corners must keep their shape when stretched; icons
// and round pictures pass false and are scaled whole.
Image* Img(GameObject* parent, const char* sprite, Vector2 anchor, Vector2 pos, Vector2 size,
           bool sliced = true) {
    auto* im = Rt(parent, sprite, anchor, pos, size)->gameObject()->AddComponent<Image>();
    im->sprite = {sprite};
    im->type = sliced ? ImageType::Sliced : ImageType::Simple;
    return im;
}
Text* Label(GameObject* parent, const std::string& text, int size, Color c, Vector2 pos = {0, 0},
            Vector2 box = {0, 0}) {
    auto* rt = Rt(parent, "Label", {0.5f, 0.5f}, pos, box);
    // Only the width is tested: a box of width 0 makes the label fill its parent, whatever height
    // was given.
    if (box.x == 0) rt->Stretch();
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    return t;
}

void BuildScene(Scene& s, int tiles = 150, int coins = 30) {
    LifecycleBatch batch;
    GameObject* camObj = s.CreateObject("Main Camera");
    camObj->SetPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 5;
    Sprite(s, Art::kBgMeadow, {0, 0, 5}, {5.625f * 2, 10});

    // The board: four layers, nearer layers smaller and offset by half a tile.
    const auto icons = Icons();
    const float step = 0.76f, size = 0.74f;
    struct Layer {
        int cols, rows;
        float z;
    };
    // 56 + 42 + 42 + 10 = 150 tiles; a fifth layer of 18 makes 168, smaller boards stop early.
    const Layer layers[] = {{7, 8, 0.3f}, {6, 7, 0.2f}, {7, 6, 0.1f}, {5, 2, 0.0f}, {6, 3, -0.1f}};
    int n = 0;
    for (const Layer& l : layers)
        for (int r = 0; r < l.rows; ++r)
            for (int c = 0; c < l.cols && n < tiles; ++c) {
                const float x = (static_cast<float>(c) - static_cast<float>(l.cols - 1) / 2) * step;
                const float y = 0.9f + (static_cast<float>(r) - static_cast<float>(l.rows - 1) / 2) * step;
                auto* t = Sprite(s, Art::kTile, {x, y, l.z}, {size, size});
                t->material = Art::kTileMaterial;
                MaterialPropertyBlock pb;
                pb.SetTexture("_MainTex1", {icons[static_cast<std::size_t>(n++) % icons.size()]});
                const bool free = l.z <= 0.0f || (l.z == 0.1f && (r == 0 || r == l.rows - 1));
                pb.SetColor("_Color", free ? Color::White() : Color{0.7f, 0.7f, 0.7f, 1});
                pb.SetFloat("_Darkness", free ? 0.0f : 1.0f);
                t->SetPropertyBlock(pb);
            }

    // The tray with seven slots, three of them taken.
    Sprite(s, Art::kTray, {0, -3.35f, 0.5f}, {5.4f, 1.05f});
    for (int i = 0; i < 7; ++i) {
        const float x = (static_cast<float>(i) - 3) * 0.74f;
        Sprite(s, Art::kTraySlot, {x, -3.35f, 0.45f}, {0.7f, 0.78f});
        if (i < 3) {
            auto* t = Sprite(s, Art::kTile, {x, -3.33f, 0.4f}, {0.66f, 0.66f});
            t->material = Art::kTileMaterial;
            MaterialPropertyBlock pb;
            pb.SetTexture("_MainTex1", {icons[i == 2 ? 1 : 0]});
            t->SetPropertyBlock(pb);
        }
    }

    // Thirty coins on their way to the gold counter, and a burst of sparkles.
    for (int i = 0; i < coins; ++i) {
        auto* c = Sprite(s, Art::kCoin, {0, 0, -0.5f}, {0.42f, 0.42f});
        auto* f = c->gameObject()->AddComponent<FlyingCoin>();
        f->from = {-2.0f + 0.13f * static_cast<float>(i % 30), 0.5f, -0.5f};
        f->to = {-1.9f, 4.45f, -0.5f};
        f->t = static_cast<float>(i) / static_cast<float>(coins);
    }
    GameObject* fx = s.CreateObject("Sparkles");
    fx->SetPosition({0.5f, 1, -0.6f});
    auto* pe = fx->AddComponent<ParticleEmitter>();
    pe->sprite = {Art::kSparkle};
    pe->lifetime = 100;
    pe->speed = 0;
    pe->startSize = 0.35f;
    pe->Emit(12);

    // The interface: top bar, boosters and an open popup.
    GameObject* canvasObj = s.CreateObject("Canvas");
    canvasObj->AddComponent<Canvas>();
    canvasObj->AddComponent<RectTransform>();
    GameObject* root = canvasObj;
    auto* bar = Img(root, Art::kPanelDark, {0.5f, 1}, {0, -60}, {680, 84});
    Img(bar->gameObject(), Art::kCoin, {0, 0.5f}, {52, 0}, {64, 64}, false);
    Label(bar->gameObject(), "12 450", 40, Color::White(), {-110, 0}, {200, 60});
    Label(bar->gameObject(), "Level 12", 40, Color::White(), {150, 0}, {260, 60});
    for (int i = 0; i < 3; ++i) {
        auto* b =
            Img(root, Art::kButtonRound, {0.5f, 0}, {static_cast<float>(i - 1) * 170, 90}, {120, 120}, false);
        const char* glyphs[] = {"emoji:\xF0\x9F\x94\x80", "emoji:\xE2\x86\xA9\xEF\xB8\x8F",
                                "emoji:\xF0\x9F\x92\xA1"};
        Img(b->gameObject(), glyphs[i], {0.5f, 0.5f}, {0, 6}, {64, 64}, false);
        auto* badge = Img(b->gameObject(), Art::kBadge, {1, 1}, {-12, -12}, {44, 44}, false);
        Label(badge->gameObject(), "3", 26, Color::White());
    }
    auto* dim = Img(root, Art::kDim, {0.5f, 0.5f}, {0, 0}, {0, 0}, false);
    dim->gameObject()->GetComponent<RectTransform>()->Stretch();
    auto* panel = Img(root, Art::kPanel, {0.5f, 0.5f}, {0, 0}, {600, 640});
    auto* header = Img(panel->gameObject(), Art::kPanelHeader, {0.5f, 1}, {0, -10}, {420, 100});
    auto* title = Label(header->gameObject(), "Level Complete!", 44, Color::White());
    title->outlineColor = {0.6f, 0.2f, 0.3f, 1};
    Img(panel->gameObject(), Art::kStar, {0.5f, 0.5f}, {-130, 150}, {110, 110}, false);
    Img(panel->gameObject(), Art::kStar, {0.5f, 0.5f}, {0, 175}, {130, 130}, false);
    Img(panel->gameObject(), Art::kStar, {0.5f, 0.5f}, {130, 150}, {110, 110}, false);
    auto* body = Label(panel->gameObject(),
                       "You cleared the meadow and earned 45 gold. Watch a short video to double it!", 32,
                       Color{0.42f, 0.27f, 0.17f, 1}, {0, 10}, {500, 140});
    body->bold = false;
    auto* ok = Img(panel->gameObject(), Art::kButtonGreen, {0.5f, 0}, {-130, 90}, {230, 100});
    Label(ok->gameObject(), "Next", 40, Color::White());
    auto* dbl = Img(panel->gameObject(), Art::kButtonOrange, {0.5f, 0}, {130, 90}, {230, 100});
    Label(dbl->gameObject(), "x2 Gold", 40, Color::White());
}

void RunFrames(benchmark::State& state, int tiles, int coins, bool cache) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    Content::InstallGameArt();
    SdlBackendOptions o;
    o.audio = false;
    o.vsync = false;
    o.layerCache = cache;
    SdlBackend backend(o);
    if (!backend.Init({})) {
        state.SkipWithError("no SDL display");
        return;
    }
    BuildScene(world.CreateScene("Bench"), tiles, coins);
    // The first frames make the pictures and labels; measure the steady state.
    for (int i = 0; i < 3; ++i) {
        world.Step(1.0f / 60);
        backend.Render(world);
        backend.Present();
    }
    for (auto _ : state) {
        world.Step(1.0f / 60);
        backend.Render(world);
        backend.Present();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(backend.RendererName());
    if (const char* shot = std::getenv("TM_BENCH_SCREENSHOT"); shot && *shot) {
        world.Step(1.0f / 60);
        backend.Render(world);
        backend.SaveScreenshot(shot);
    }
}

void BM_CopyFloor(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL display");
        return;
    }
    // As the game's backend makes its window: the software picture goes to the window as it is.
    // Arg 0: the texture is in the window's own pixel layout (a row copy, as the game's cached
    // layers are); 1: in 32-bit ARGB, as a plain SDL program would make it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, 720, 1280, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Surface* screen = renderer ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Texture* picture = screen ? SDL_CreateTexture(renderer,
                                                      state.range(0) == 0 ? screen->format->format
                                                                          : Uint32{SDL_PIXELFORMAT_ARGB8888},
                                                      SDL_TEXTUREACCESS_STATIC, 720, 1280)
                                  : nullptr;
    if (!picture) {
        state.SkipWithError(SDL_GetError());
    } else {
        std::vector<std::uint32_t> pixels(720 * 1280);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        SDL_UpdateTexture(picture, nullptr, pixels.data(), 720 * 4);
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
        for (auto _ : state) {
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        SDL_DestroyTexture(picture);
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_CopyFloor)->ArgName("argb")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GameFrame(benchmark::State& state) {
    RunFrames(state, 150, 30, true);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Args: tiles, coins, cache (1 on, 0 off).
void BM_GameFrameSeries(benchmark::State& state) {
    RunFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
}
BENCHMARK(BM_GameFrameSeries)
    ->ArgNames({"tiles", "coins", "cache"})
    ->ArgsProduct({{30, 60, 120, 168}, {0, 30, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);

}  // namespace

BENCHMARK_MAIN();
