// Draws small scenes with the SDL backend into a window of the dummy video driver (software
// renderer) and reads the pixels back.
#include "platform/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "art/game_art.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/particles.h"
#include "platform/sdl/sdl_atlas.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/text_layout.h"
#include "platform/ui.h"
#include "shell/art_names.h"
#include "support/test_world.h"

namespace {
using namespace Platform;

// Channels are plain ints in 0 to 255, so differences may go negative and sums may pass 255
// without wrapping.
struct Rgb {
    int r, g, b;
};
// Expects red in the top byte, then green and blue; the lowest byte is dropped. 0xFF800040 becomes
// 255, 128, 0.
Rgb ToRgb(std::uint32_t p) {
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff)};
}
// Compares channel by channel, with the tolerance included. At the default of 12, {243, 12, 0}
// still matches {255, 0, 0}, while a red of 242 does not.
bool Near(Rgb a, Rgb b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Gives each test its own backend and a camera at the origin looking along z. A test places
// objects, calls Draw, then reads pixels; the readers do not render by themselves.
class SdlRenderTest : public TestSupport::WorldTest {
  protected:
    void SetUp() override {
        // SDL picks its drivers from these variables when it starts, so they have to be set before
        // Init.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Content::InstallGameArt();
        SdlBackendOptions o;
        o.audio = false;
        o.vsync = false;
        backend = std::make_unique<SdlBackend>(o);
        ASSERT_TRUE(backend->Init({}));
        // Many tests below use literal pixel positions worked out for 720x1280, so another size
        // stops the test here instead of failing in confusing ways later.
        ASSERT_EQ(Camera::ScreenWidth(), 720);
        ASSERT_EQ(Camera::ScreenHeight(), 1280);
        GameObject* camObj = scene().CreateObject("Camera");
        camObj->SetPosition({0, 0, -10});
        camera = camObj->AddComponent<Camera>();
        // The visible height is therefore 10 units and the width 720 / 128 = 5.625, so things
        // placed beyond x = 2.8 either way are off screen.
        camera->orthographicSize = 5;  // 128 pixels per world unit on a 1280 high screen
        // Black is what LitPixels and the "nothing here" checks compare against.
        camera->backgroundColor = {0, 0, 0, 1};
    }
    // The backend goes first, while the picture provider is still installed; the provider is
    // global and would otherwise outlast the test.
    void TearDown() override {
        backend.reset();
        Pictures::SetProvider(nullptr);
    }

    // Places a sprite without setting its size, which leaves the white picture covering one world
    // unit. The scene owns the result, and callers adjust it before drawing.
    SpriteRenderer* Box(Vector3 pos, Color c, const char* sprite = Art::kWhite) {
        GameObject* g = scene().CreateObject("Box");
        g->SetPosition(pos);
        auto* sr = g->AddComponent<SpriteRenderer>();
        sr->sprite = {sprite};
        sr->color = c;
        return sr;
    }
    // Screen pixel (top-left origin) of a world point.
    std::pair<int, int> Px(Vector3 w) const {
        // The camera counts y from the bottom and ReadPixel from the top, hence the flip. World
        // (-1, 2) is 232, 896 for the camera and becomes pixel 232, 383.
        const Vector3 s = camera->WorldToScreenPoint(w);
        return {static_cast<int>(s.x), 1280 - 1 - static_cast<int>(s.y)};
    }
    // Reads what the last Draw left, so a change to the scene shows here only after another Draw.
    Rgb At(Vector3 w) {
        auto [x, y] = Px(w);
        return ToRgb(backend->ReadPixel(x, y));
    }
    Rgb AtScreen(int x, int y) { return ToRgb(backend->ReadPixel(x, y)); }
    void Draw() { backend->Render(world); }
    // Pixels in a screen box (top-left origin) that differ from black.
    int LitPixels(int x0, int y0, int x1, int y1) {
        // Samples every second pixel both ways, so a count is about a quarter of the lit area: a
        // filled 100x100 box gives 2500. The right and bottom limits are excluded. Thresholds in
        // the tests are counts of these samples.
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const Rgb p = AtScreen(x, y);
                // The three channels together must pass 60, so the faintest smoothed edge pixels
                // do not count as lit.
                if (p.r + p.g + p.b > 60) ++n;
            }
        return n;
    }

    std::unique_ptr<SdlBackend> backend;
    Camera* camera = nullptr;
};

// The box spans x from -1.5 to -0.5 and y from 1.5 to 2.5. The last point is its mirror image
// through the centre, which would light up if both axes were flipped.
TEST_F(SdlRenderTest, SpriteLandsWhereTheCameraPutsItAndNowhereElse) {
    Box({-1, 2, 0}, {1, 0, 0, 1});
    Draw();
    EXPECT_TRUE(Near(At({-1, 2, 0}), {255, 0, 0}));
    EXPECT_TRUE(Near(At({-1.4f, 2.4f, 0}), {255, 0, 0})) << "inside the 1x1 box";
    EXPECT_TRUE(Near(At({-1.7f, 2, 0}), {0, 0, 0})) << "outside it";
    EXPECT_TRUE(Near(At({1, -2, 0}), {0, 0, 0}));
}

// Both boxes sit on the same spot, so the pixel at the centre tells which one was painted last.
// Depth decides first, and sorting order matters when depths are equal.
TEST_F(SdlRenderTest, NearerDepthThenHigherSortingOrderDrawsOnTop) {
    struct Case {
        float zRed, zBlue;
        int orderRed, orderBlue;
        Rgb top;
    };
    // Red is created before blue in each case, so the first and third rows also show that creation
    // order does not decide.
    const Case cases[] = {
        {0.0f, 0.1f, 0, 0, {255, 0, 0}},  // red is nearer (smaller z)
        {0.2f, 0.1f, 5, 0, {0, 0, 255}},  // depth wins over sorting order
        {0.0f, 0.0f, 1, 0, {255, 0, 0}},  // same depth: higher order on top
        {0.0f, 0.0f, 0, 3, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        auto* red = Box({0, 0, c.zRed}, {1, 0, 0, 1});
        auto* blue = Box({0, 0, c.zBlue}, {0, 0, 1, 1});
        red->sortingOrder = c.orderRed;
        blue->sortingOrder = c.orderBlue;
        Draw();
        const Rgb p = At({0, 0, 0});
        EXPECT_TRUE(Near(p, c.top)) << "z " << c.zRed << "/" << c.zBlue << " order " << c.orderRed << "/"
                                    << c.orderBlue << " got " << p.r << "," << p.g << "," << p.b;
        // Boxes left active would take part in the next case: the first red box at depth 0 would
        // cover the second case's blue one at 0.1.
        red->gameObject()->SetActive(false);
        blue->gameObject()->SetActive(false);
    }
}

// The colour emoji font forgets the glyphs it drew past a few; one drawn after that is the
// same, pixel for pixel, as one drawn by a backend that never forgot anything.
TEST_F(SdlRenderTest, EmojiDrawnAfterTheFontForgotItsGlyphsMatchAFreshDrawing) {
    const char* others[] = {"\xF0\x9F\x8D\x8E", "\xF0\x9F\x8D\x8A", "\xF0\x9F\x8D\x8B", "\xF0\x9F\x8D\x87",
                            "\xF0\x9F\x8D\x93", "\xF0\x9F\x8D\x92", "\xF0\x9F\x8D\x91", "\xF0\x9F\x8D\x8D",
                            "\xF0\x9F\xA5\x9D", "\xF0\x9F\x8C\xBD", "\xF0\x9F\xA5\x95", "\xF0\x9F\x8D\x84"};
    std::vector<std::string> names;
    for (const char* e : others) names.push_back(std::string("emoji:") + e);
    std::vector<SpriteRenderer*> row;
    for (std::size_t i = 0; i < names.size(); ++i) {
        row.push_back(Box({-4.5f + 0.8f * static_cast<float>(i), 3, 0}, Color::White(), names[i].c_str()));
        row.back()->size = {0.7f, 0.7f};
    }
    Draw();
    const std::string frog = "emoji:\xF0\x9F\x90\xB8";
    Box({0, 0, 0}, Color::White(), frog.c_str())->size = {1.5f, 1.5f};
    Draw();
    auto pixels = [&] {
        std::vector<std::uint32_t> out;
        auto [x0, y0] = Px({-0.75f, 0.75f, 0});
        auto [x1, y1] = Px({0.75f, -0.75f, 0});
        for (int y = y0; y <= y1; y += 3)
            for (int x = x0; x <= x1; x += 3) out.push_back(backend->ReadPixel(x, y));
        return out;
    };
    const auto afterForgetting = pixels();
    std::set<std::uint32_t> colours(afterForgetting.begin(), afterForgetting.end());
    EXPECT_GT(colours.size(), 20u) << "the frog is drawn";

    // A fresh backend draws only the frog.
    for (SpriteRenderer* sr : row) sr->gameObject()->SetActive(false);
    backend.reset();
    SdlBackendOptions o;
    o.audio = false;
    o.vsync = false;
    backend = std::make_unique<SdlBackend>(o);
    ASSERT_TRUE(backend->Init({}));
    Draw();
    EXPECT_EQ(pixels(), afterForgetting);
}

TEST_F(SdlRenderTest, TileMaterialTintsDarkensAndCarriesItsIcon) {
    // Each tile gets its own property block on the shared material name. Tiles are 1.2 wide and
    // placed 1.2 apart, so they touch without overlapping.
    auto tile = [&](float x, MaterialPropertyBlock pb) {
        auto* sr = Box({x, 0, 0}, Color::White(), Art::kTile);
        sr->size = {1.2f, 1.2f};
        sr->material = Art::kTileMaterial;
        sr->SetPropertyBlock(pb);
        return sr;
    };
    // The plain block stays empty, which makes its tile the reference for the other three.
    MaterialPropertyBlock plain, tinted, dark, icon;
    tinted.SetColor("_Color", {1, 0.3f, 0.3f, 1});
    dark.SetFloat("_Darkness", 1);
    icon.SetTexture("_MainTex1", {"emoji:\xF0\x9F\x90\xB8"});  // frog: green
    tile(-1.8f, plain);
    tile(-0.6f, tinted);
    tile(0.6f, dark);
    tile(1.8f, icon);
    Draw();
    // Sample the face beside the icon's place.
    const Rgb p = At({-1.8f + 0.4f, 0.1f, 0}), t = At({-0.6f + 0.4f, 0.1f, 0}),
              d = At({0.6f + 0.4f, 0.1f, 0});
    // The tint leaves red at full strength and cuts green to 0.3, so red must stay high on both
    // tiles while green drops on the tinted one.
    EXPECT_GT(p.r, 200);
    EXPECT_GT(p.g, 190) << "the plain tile is cream";
    EXPECT_GT(t.r, 200);
    EXPECT_LT(t.g, 110) << "the tint colours the tile";
    // Compares brightness as a sum of channels with the plain tile: if that one adds up to 720,
    // the dark one must stay under 540.
    EXPECT_LT(d.r + d.g + d.b, (p.r + p.g + p.b) * 3 / 4) << "darkness darkens it";
    // The frog icon is green in the middle of its tile; the plain tile there is cream.
    const Rgb i = At({1.8f, 0.05f, 0}), pc = At({-1.8f, 0.05f, 0});
    // Green has to lead blue by more than 80, and the check below wants some channel more than 30
    // away from the plain tile at the same spot.
    EXPECT_GT(i.g, i.b + 80) << i.r << "," << i.g << "," << i.b;
    EXPECT_FALSE(Near(i, pc, 30));
}

// The still part of the world comes from a cached picture. After every kind of change a tile or
// the view goes through, the frame drawn with the cache (the frame of the change, and the next,
// when the picture is made again) is exactly the frame a full draw gives.
TEST_F(SdlRenderTest, ACachedFrameIsTheFullDrawAfterEveryKindOfChange) {
    Box({0, 0, 5}, {0.3f, 0.6f, 0.3f, 1}, Art::kBgMeadow)->size = {12, 10};
    std::vector<SpriteRenderer*> tiles;
    const char* icons[] = {"emoji:\xF0\x9F\x90\xB8", "emoji:\xF0\x9F\x8D\x8E", "emoji:\xE2\xAD\x90"};
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 12; ++i) {
            const float off = 0.4f * static_cast<float>(layer);
            auto* t =
                Box({-2.2f + off + 0.8f * static_cast<float>(i % 6),
                     -1 + off + 0.8f * static_cast<float>(i / 6), 0.3f - 0.1f * static_cast<float>(layer)},
                    Color::White(), Art::kTile);
            t->size = {0.78f, 0.78f};
            t->material = Art::kTileMaterial;
            MaterialPropertyBlock pb;
            pb.SetTexture("_MainTex1", {icons[i % 3]});
            pb.SetFloat("_Darkness", layer < 2 ? 1.0f : 0.0f);
            t->SetPropertyBlock(pb);
            tiles.push_back(t);
        }
    auto* coin = Box({1, 3, -0.5f}, Color::White(), Art::kCoin);
    coin->size = {0.5f, 0.5f};
    auto fullDraw = [&] {
        backend->SetLayerCache(false);
        Draw();
        const auto frame = backend->ReadFrame();
        backend->SetLayerCache(true);
        Draw();
        Draw();  // the picture is kept again before the next change
        return frame;
    };
    Draw();
    Draw();
    ASSERT_GT(backend->LayerCacheRebuilds(), 0);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    SpriteRenderer* t = tiles[3];
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"a coin flies on",
         [&] {
             coin->gameObject()->SetPosition({1.2f, 2.5f, -0.5f});
         }},
        {"a covered tile is freed",
         [&] {
             MaterialPropertyBlock pb;
             t->GetPropertyBlock(pb);
             pb.SetFloat("_Darkness", 0);
             t->SetPropertyBlock(pb);
         }},
        {"a tile is highlighted",
         [&] {
             tiles[14]->color = {1, 0.9f, 0.5f, 1};
         }},
        {"a tile shakes", [&] { tiles[20]->gameObject()->SetRotation(8); }},
        {"a tile moves",
         [&] {
             tiles[26]->gameObject()->SetPosition({0.3f, -3, 0.0f});
         }},
        {"a tile fades", [&] { tiles[30]->alpha = 0.5f; }},
        {"a tile is hidden", [&] { tiles[5]->gameObject()->SetActive(false); }},
        {"a tile's renderer is turned off", [&] { tiles[6]->SetEnabled(false); }},
        {"the icon changes",
         [&] {
             MaterialPropertyBlock pb;
             tiles[33]->GetPropertyBlock(pb);
             pb.SetTexture("_MainTex1", {icons[0]});
             tiles[33]->SetPropertyBlock(pb);
         }},
        {"the camera moves",
         [&] {
             camera->gameObject()->SetPosition({0.3f, -0.2f, -10});
         }},
        {"the camera zooms", [&] { camera->orthographicSize = 4.5f; }},
        {"the background colour changes",
         [&] {
             camera->backgroundColor = {0.2f, 0.1f, 0.3f, 1};
         }},
    };
    for (const Change& c : changes) {
        c.apply();
        Draw();
        const auto onChange = backend->ReadFrame();
        Draw();
        const auto next = backend->ReadFrame();
        const auto full = fullDraw();
        ASSERT_EQ(full.size(), 720u * 1280u);
        EXPECT_TRUE(onChange == full) << c.what << ": the frame of the change";
        EXPECT_TRUE(next == full) << c.what << ": the frame after it";
    }
}

// A tile wholly under a larger opaque one is not drawn; one that shows anywhere (past an edge,
// through a round corner, under a see-through or turned tile) is. Either way the picture is
// the one drawing every tile gives.
TEST_F(SdlRenderTest, OnlyTilesWhollyUnderOpaqueOnesAreSkipped) {
    backend->SetLayerCache(false);
    auto tile = [&](Vector3 pos, float size) {
        auto* t = Box(pos, Color::White(), Art::kTile);
        t->size = {size, size};
        t->material = Art::kTileMaterial;
        MaterialPropertyBlock pb;
        pb.SetTexture("_MainTex1", {"emoji:\xF0\x9F\x8D\x8E"});
        t->SetPropertyBlock(pb);
        return t;
    };
    tile({-1.5f, 2, 0.2f}, 0.4f);  // hidden under the big one
    tile({-1.5f, 2, 0.1f}, 1.6f);
    tile({1.5f, 2, 0.2f}, 0.8f);  // its corner shows past the one on it
    tile({1.9f, 2.4f, 0.1f}, 1.2f);
    tile({-1.5f, -1, 0.2f}, 0.4f);  // under a see-through tile
    tile({-1.5f, -1, 0.1f}, 1.6f)->alpha = 0.6f;
    tile({1.5f, -1, 0.2f}, 0.4f);  // under a turned tile
    tile({1.5f, -1, 0.1f}, 1.6f)->gameObject()->SetRotation(10);
    Draw();
    EXPECT_EQ(backend->HiddenSkipped(), 1);
    const auto culled = backend->ReadFrame();
    backend->SetHiddenCulling(false);
    Draw();
    EXPECT_EQ(backend->HiddenSkipped(), 0);
    EXPECT_TRUE(culled == backend->ReadFrame());
}

TEST_F(SdlRenderTest, ScreenshotIsThePngOfTheLastFrame) {
    Box({0, 3, 0}, {0, 1, 0, 1});
    Draw();
    // Named per process: several builds may run this test at the same time on one machine.
    const auto file =
        std::filesystem::temp_directory_path() / ("tm_sdl_shot_" + std::to_string(::getpid()) + ".png");
    // A leftover from an earlier process with the same number could otherwise be loaded and pass
    // for this picture.
    std::filesystem::remove(file);
    ASSERT_TRUE(backend->SaveScreenshot(file.string()));
    SDL_Surface* s = IMG_Load(file.string().c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    // RGBA32 means red, green, blue, alpha in memory order on any machine, whatever format the PNG
    // loader chose, so the bytes can be indexed directly.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 720);
    EXPECT_EQ(rgba->h, 1280);
    auto [x, y] = Px({0, 3, 0});
    // Rows are stepped by pitch, which is in bytes and may include padding, and columns by four
    // bytes. The box centre is pixel 360, 255.
    const auto* px = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + 4 * x;
    EXPECT_TRUE(Near({px[0], px[1], px[2]}, {0, 255, 0}));
    // The saved picture must be opaque.
    EXPECT_EQ(px[3], 255);
    SDL_FreeSurface(rgba);
    std::filesystem::remove(file);
}

// The same missing name is met in two frames, and the count of 1 shows that the second frame does
// not repeat the warning.
TEST_F(SdlRenderTest, UnknownSpriteIsSkippedWithOneWarning) {
    Box({0, 0, 0}, {1, 0, 0, 1}, "no_such_picture");
    Draw();
    Draw();
    EXPECT_TRUE(Near(At({0, 0, 0}), {0, 0, 0}));
    EXPECT_EQ(logs.Count("Unknown sprite: no_such_picture"), 1);
}

TEST_F(SdlRenderTest, ParticlesAreDrawnWhereTheyAre) {
    GameObject* g = scene().CreateObject("Fx");
    auto* pe = g->AddComponent<ParticleEmitter>();
    pe->sprite = {Art::kWhite};
    // No speed, no size jitter and a long lifetime keep the particles at the point of emission
    // with a known size, so one pixel can be checked.
    pe->speed = 0;
    pe->startSize = 0.5f;
    pe->sizeJitter = 0;
    pe->lifetime = 10;
    pe->Emit(3, {1, -3, 0});
    Draw();
    EXPECT_TRUE(Near(At({1, -3, 0}), {255, 255, 255}));
    // Clearing takes effect for the very next Draw; no frame has to run in between.
    pe->Clear();
    Draw();
    EXPECT_TRUE(Near(At({1, -3, 0}), {0, 0, 0}));
}

// Adds a canvas to the camera and backend of the base fixture. Elements hang below it, and their
// positions count from the parent's centre with y upwards.
class SdlInterfaceTest : public SdlRenderTest {
  protected:
    void SetUp() override {
        // The base has to run first, since it checks the screen size on which the canvas positions
        // below rely.
        SdlRenderTest::SetUp();
        GameObject* c = scene().CreateObject("Canvas");
        canvas = c->AddComponent<Canvas>();
        c->AddComponent<RectTransform>();
    }
    // On the canvas itself, position {0, 300} is screen pixel 360, 340: 640 minus 300, because
    // screen rows count downwards.
    RectTransform* Element(GameObject* parent, Vector2 pos, Vector2 size) {
        GameObject* g = parent->CreateChild("E");
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // Appends the picture as the parent's last child, so the order of calls is also the drawing
    // order.
    Image* Picture(GameObject* parent, Vector2 pos, Vector2 size, Color c, const char* sprite = Art::kWhite) {
        auto* im = Element(parent, pos, size)->gameObject()->AddComponent<Image>();
        im->sprite = {sprite};
        im->color = c;
        return im;
    }
    Canvas* canvas = nullptr;
};

TEST_F(SdlInterfaceTest, ImagesFollowHierarchyOrderAndCanvasGroupsFade) {
    // Canvas units equal pixels at 720x1280; the centre of the canvas is (360, 640).
    Picture(canvas->gameObject(), {0, 0}, {200, 200}, {1, 0, 0, 1});
    // Blue covers x 360 to 460 and red 260 to 460, so pixel 330 shows red alone and pixel 410
    // shows which of the two is on top.
    Picture(canvas->gameObject(), {50, 0}, {100, 100}, {0, 0, 1, 1});  // later sibling: on top
    auto* faded = Picture(canvas->gameObject(), {0, 300}, {100, 100}, {0, 1, 0, 1});
    faded->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
    Draw();
    EXPECT_TRUE(Near(AtScreen(330, 640), {255, 0, 0}));
    EXPECT_TRUE(Near(AtScreen(410, 640), {0, 0, 255}));
    EXPECT_TRUE(Near(AtScreen(360, 340), {0, 0, 0})) << "a group at alpha 0 draws nothing";
}

// A button that cannot be pressed is drawn greyed, with everything it holds, and only while it
// is turned off; a canvas group that merely blocks input (a popup opening) does not grey.
TEST_F(SdlInterfaceTest, ATurnedOffButtonIsDrawnGreyedWithItsChildren) {
    // The face spans x 210 to 510. Sampling at 260 hits it beside the icon, which spans only 330
    // to 390.
    Image* face = Picture(canvas->gameObject(), {0, 0}, {300, 200}, {1, 1, 1, 1});
    auto* button = face->gameObject()->AddComponent<Button>();
    Picture(face->gameObject(), {0, 0}, {60, 60}, {1, 0, 0, 1});  // the button's icon
    auto* blocked = Picture(canvas->gameObject(), {0, 400}, {100, 100}, {1, 1, 1, 1});
    blocked->gameObject()->AddComponent<Button>();
    // Pressing is blocked here through the group while the button's own flag stays on. This
    // picture is centred on screen row 240.
    blocked->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    Draw();
    const Rgb onFace = AtScreen(360 - 100, 640), onIcon = AtScreen(360, 640);
    EXPECT_TRUE(Near(onFace, {255, 255, 255}));
    EXPECT_TRUE(Near(onIcon, {255, 0, 0}));
    EXPECT_TRUE(Near(AtScreen(360, 240), {255, 255, 255})) << "blocked by a group is not greyed";

    // The button's own flag is what triggers the greying.
    button->interactable = false;
    Draw();
    const Rgb greyFace = AtScreen(360 - 100, 640), greyIcon = AtScreen(360, 640);
    EXPECT_LT(greyFace.r, 200) << "the face is greyed";
    // Repeats red in all three channels and compares with the pixel itself, so green and blue must
    // each lie within 2 of red.
    EXPECT_TRUE(Near({greyFace.r, greyFace.r, greyFace.r}, greyFace, 2)) << "grey, not coloured";
    EXPECT_LT(greyIcon.r, 200) << "the icon inside the button is greyed too";
    // Greying the icon must not turn it into neutral grey: some of its hue has to remain.
    EXPECT_GT(greyIcon.r, greyIcon.g + 60) << "and still red";

    // Greying belongs to drawing and must not alter the stored colours, so turning the button on
    // again restores them.
    button->interactable = true;
    Draw();
    EXPECT_TRUE(Near(AtScreen(360 - 100, 640), {255, 255, 255})) << "back to its colours";
}

TEST_F(SdlInterfaceTest, MaskClipsChildren) {
    // The mask covers x 310 to 410 and y 590 to 690, while its child reaches from 160 to 560 and
    // from 440 to 840. Both dark samples lie inside the child, so only clipping can leave them
    // black.
    auto* holder = Element(canvas->gameObject(), {0, 0}, {100, 100});
    holder->gameObject()->AddComponent<Mask>();
    Picture(holder->gameObject(), {0, 0}, {400, 400}, {1, 1, 0, 1});
    Draw();
    EXPECT_TRUE(Near(AtScreen(360, 640), {255, 255, 0}));
    EXPECT_TRUE(Near(AtScreen(360 + 80, 640), {0, 0, 0})) << "outside the mask";
    EXPECT_TRUE(Near(AtScreen(360, 640 - 120), {0, 0, 0}));
}

TEST_F(SdlInterfaceTest, SlicedPanelKeepsItsCornersAtAnySize) {
    // A wide panel: the rounded corner is transparent at the very corner, the edge midpoints
    // are the panel's colour.
    Picture(canvas->gameObject(), {0, 0}, {600, 200}, Color::White(), Art::kPanel)->type = ImageType::Sliced;
    Draw();
    // The panel is 600x200 around 360, 640, which puts its top left corner at 60, 540.
    const int left = 60, top = 540;
    // The wider tolerance allows for a smoothed pixel on the curve.
    EXPECT_TRUE(Near(AtScreen(left + 1, top + 1), {0, 0, 0}, 40)) << "corner is round";
    const Rgb mid = AtScreen(360, 640);
    EXPECT_GT(mid.r, 200);
    EXPECT_GT(mid.g, 180);
    // This 20x20 box yields 100 samples, so more than half of them must be lit.
    EXPECT_GT(LitPixels(left + 10, 630, left + 30, 650), 50) << "left edge is drawn, not stretched away";
}

TEST_F(SdlInterfaceTest, TextIsDrawnInItsRectAndCachedAcrossFrames) {
    auto* rt = Element(canvas->gameObject(), {0, 0}, {500, 100});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "Hello Meadow";
    t->fontSize = 48;
    t->color = Color::White();
    Draw();
    // These are the bounds of the 500x100 label around 360, 640.
    const int inside = LitPixels(110, 590, 610, 690);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(LitPixels(0, 0, 720, 500), 0) << "nothing outside the label";
    // Taken after the first Draw, when the label's texture exists; the two further frames must
    // leave the counter where it is.
    const int made = backend->TextTexturesMade();
    Draw();
    Draw();
    EXPECT_EQ(backend->TextTexturesMade(), made) << "the same label is not made again";
    // Empty text must clear the label's place, not leave the old cached texture on screen.
    t->text = "";
    Draw();
    EXPECT_EQ(LitPixels(110, 590, 610, 690), 0);
}

TEST_F(SdlInterfaceTest, WrappedTextBreaksIntoLinesInsideItsWidth) {
    // The rect spans x 260 to 460 and y 440 to 840.
    auto* rt = Element(canvas->gameObject(), {0, 0}, {200, 400});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "one two three four five six";
    t->fontSize = 40;
    Draw();
    // Five pixels of slack are left on either side of the rect for glyph edges.
    EXPECT_EQ(LitPixels(0, 0, 255, 1280), 0) << "left of the rect";
    EXPECT_EQ(LitPixels(465, 0, 720, 1280), 0) << "right of the rect";
    // Unwrapped text would run past the sides; the lines have to fall within the rect instead.
    EXPECT_GT(LitPixels(260, 440, 460, 840), 300);
}

// A label too long for its box is drawn smaller, on one line and inside the box, at the size
// the headless layout picks (so the headless checks of every screen hold in the window); only
// below the floor is it cut.
TEST_F(SdlInterfaceTest, ALongLabelShrinksIntoItsBoxAndIsCutOnlyBelowTheFloor) {
    auto* rt = Element(canvas->gameObject(), {0, 0}, {260, 60});  // x 230..490, y 610..670
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "Легендарное яйцо";
    t->fontSize = 40;
    t->wrap = false;
    Draw();
    EXPECT_EQ(LitPixels(0, 0, 228, 1280), 0) << "left of the box";
    EXPECT_EQ(LitPixels(492, 0, 720, 1280), 0) << "right of the box";
    EXPECT_GT(LitPixels(230, 610, 490, 670), 100);
    const TextFit fit = FitLabel(TextMeasure::Current(), *t, *rt, 1);
    EXPECT_TRUE(fit.shrunk);
    EXPECT_FALSE(fit.truncated);
    TableTextMeasurer table;
    EXPECT_EQ(FitLabel(table, *t, *rt, 1).px, fit.px) << "headless picks the same size";

    // Two lines in a box of one: smaller, on one line, not out of the top and bottom.
    rt->sizeDelta = {300, 44};  // y 618..662
    t->text = "Уровень 9";
    t->wrap = true;
    Draw();
    EXPECT_EQ(LitPixels(0, 0, 720, 614), 0) << "above the box";
    EXPECT_EQ(LitPixels(0, 666, 720, 1280), 0) << "below the box";
    EXPECT_EQ(FitLabel(TextMeasure::Current(), *t, *rt, 1).lines.size(), 1u);

    rt->sizeDelta = {260, 44};
    t->text = "Легендарное яйцо дракона из далёких гор";
    t->wrap = false;
    Draw();
    EXPECT_EQ(LitPixels(0, 0, 228, 1280) + LitPixels(492, 0, 720, 1280), 0);
    EXPECT_TRUE(FitLabel(TextMeasure::Current(), *t, *rt, 1).truncated);
}

// Every language the game ships is drawn in the one rounded design, bold and regular: a letter
// from the fallback face stands out heavier in the middle of a word.
TEST(SdlFontCoverage, EveryShippedLanguageIsInTheRoundedFace) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* rounded = TTF_OpenFont("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", 32);
    TTF_Font* regular = TTF_OpenFont("/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf", 32);
    ASSERT_NE(rounded, nullptr);
    ASSERT_NE(regular, nullptr);
    const char* samples[] = {
        "Level complete! Tap to continue",        // en
        "Größe Äpfel Öl Übung ß",                 // de
        "Félicitations ! À bientôt, garçon œuf",  // fr
        "¡Nivel completado! ¿Otra vez? Ñandú",    // es
        "Parabéns! Você ganhou moedas ção",       // pt
        "Perché così? Città è più",               // it
        "Уровень пройден! Ещё раз? Ёж",           // ru
        "Tebrikler! Şimdi ığdır Çok Ğ İ",         // tr
    };
    for (const char* s : samples) {
        const std::string text = s;
        for (std::size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            std::uint32_t cp = c;
            int len = 1;
            if (c >= 0xF0) {
                cp = c & 0x07;
                len = 4;
            } else if (c >= 0xE0) {
                cp = c & 0x0F;
                len = 3;
            } else if (c >= 0xC0) {
                cp = c & 0x1F;
                len = 2;
            }
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            EXPECT_TRUE(TTF_GlyphIsProvided32(rounded, cp) && TTF_GlyphIsProvided32(regular, cp))
                << "U+" << std::hex << cp << " in " << s;
            i += static_cast<std::size_t>(len);
        }
    }
    TTF_CloseFont(rounded);
    TTF_CloseFont(regular);
    TTF_Quit();
}

// The icon table: every icon draws as a colourful picture, and no two look the same.
TEST_F(SdlInterfaceTest, EveryTileIconDrawsAndAllDiffer) {
    // The path comes from a macro set by the build, and it is printed if the file cannot be
    // opened.
    std::ifstream in(TM_ICONS_JSON);
    ASSERT_TRUE(in) << TM_ICONS_JSON;
    const auto doc = nlohmann::json::parse(in);
    const auto& icons = doc.at("icons");
    ASSERT_GE(icons.size(), 40u);
    // One picture is reused for all icons, so changing its sprite is the only difference between
    // frames. It covers x 312 to 408 and y 592 to 688.
    auto* im = Picture(canvas->gameObject(), {0, 0}, {96, 96}, Color::White());
    std::set<std::string> names, looks;
    for (const auto& icon : icons) {
        const std::string sprite = icon.at("sprite");
        // Insertion reports false for a name already in the set, which catches duplicates.
        EXPECT_TRUE(names.insert(icon.at("name").get<std::string>()).second);
        ASSERT_EQ(sprite.rfind("emoji:", 0), 0u) << sprite;
        im->sprite = {sprite};
        Draw();
        std::string look;
        int lit = 0;
        // Takes 10 by 10 samples, 8 pixels apart, all inside the picture.
        for (int y = 600; y < 680; y += 8)
            for (int x = 320; x < 400; x += 8) {
                const Rgb p = AtScreen(x, y);
                if (p.r + p.g + p.b > 60) ++lit;
                // Dividing by 32 leaves one digit from 0 to 7 per channel, so an icon's look is
                // 300 digits. Values 200 and 210 both give 6, so slight shading does not make two
                // icons count as different.
                look += std::to_string(p.r / 32) + std::to_string(p.g / 32) + std::to_string(p.b / 32);
            }
        EXPECT_GT(lit, 15) << sprite << " draws almost nothing";
        EXPECT_TRUE(looks.insert(look).second) << sprite << " looks like another icon";
    }
}

}  // namespace

namespace {
TEST_F(SdlInterfaceTest, StretchedDimCoversTheWholeScreenTranslucently) {
    Picture(canvas->gameObject(), {0, 0}, {720, 1280}, Color::White());
    auto* dim = Picture(canvas->gameObject(), {0, 0}, {0, 0}, Color::White(), Art::kDim);
    // The element was made with size zero; stretching is what makes it fill its parent.
    dim->gameObject()->GetComponent<RectTransform>()->Stretch();
    Draw();
    // Two opposite corners and the centre. Over white, a missing dim would leave 255 and an opaque
    // dark one would fall below 60.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{360, 640}, std::pair{715, 1275}}) {
        const Rgb p = AtScreen(x, y);
        EXPECT_LT(p.r, 180) << x << "," << y;
        EXPECT_GT(p.r, 60) << x << "," << y;
    }
}
}  // namespace

namespace {
// Black text on the black clear colour is invisible unless its outline is drawn, in the
// outline's own colour (a light outline around dark text cannot come from tinting the text).
TEST_F(SdlInterfaceTest, OutlineIsDrawnInItsOwnColourAroundTheText) {
    auto* rt = Element(canvas->gameObject(), {0, 0}, {500, 100});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "Outline";
    t->fontSize = 48;
    t->color = {0, 0, 0, 1};
    Draw();
    // With no outline set, black text leaves nothing lit, so whatever is lit after the next Draw
    // comes from the outline.
    EXPECT_EQ(LitPixels(110, 590, 610, 690), 0);
    t->outlineColor = {1, 1, 0.5f, 1};
    Draw();
    EXPECT_GT(LitPixels(110, 590, 610, 690), 100);
    bool yellowish = false;
    // Looks at every pixel, not every second one, and stops at the first match. Blue must stay
    // below 160, so a plain white outline would not pass.
    for (int x = 110; x < 610 && !yellowish; ++x)
        for (int y = 600; y < 680 && !yellowish; ++y) {
            const Rgb p = AtScreen(x, y);
            yellowish = p.r > 200 && p.g > 200 && p.b < 160;
        }
    EXPECT_TRUE(yellowish);
}
}  // namespace

namespace {
// Window events become the game's input (bottom-left pixels) and lifecycle events.
TEST_F(SdlRenderTest, MouseTouchKeysAndWindowEventsAreTranslated) {
    // SDL copies a pushed event into its queue, so the tests may change and push the same variable
    // again.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    // Polling hands the events to the input, and the frame after it lets the new state take effect
    // before the checks.
    auto poll = [&] {
        std::vector<AppEvent> events;
        backend->PollEvents(events);
        Frames(1);
        return events;
    };
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    push(e);
    poll();
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Window rows count from the top and game input from the bottom, so row 200 becomes 1080.
    EXPECT_EQ(Input::MousePosition(), (Vector2{100, 1280 - 200}));
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    poll();
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A finger at the right quarter, near the top; a second finger is ignored.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    // Finger places are fractions of the window: 0.75 of 720 is 540, and 0.25 from the top leaves
    // 0.75 of 1280, which is 960.
    f.tfinger.x = 0.75f;
    f.tfinger.y = 0.25f;
    push(f);
    SDL_Event g = f;
    g.tfinger.fingerId = 8;
    // Were the second finger followed, the pointer would jump to x = 72.
    g.tfinger.x = 0.1f;
    push(g);
    poll();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{540, 960}));
    // Lifting the first finger alone must release the button, although the second was never
    // lifted.
    f.type = SDL_FINGERUP;
    push(f);
    poll();
    EXPECT_FALSE(Input::GetMouseButton(0));

    // Escape and the system back key must both arrive as the same game key.
    for (SDL_Keycode back : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        SDL_Event k{};
        k.type = SDL_KEYDOWN;
        k.key.keysym.sym = back;
        push(k);
        std::vector<AppEvent> events;
        // Polls without running a frame, unlike the helper: the watcher does not exist yet, and a
        // key press is reported as new for one frame.
        backend->PollEvents(events);
        bool seen = false;
        class Watch : public Component {
            TM_COMPONENT(Watch)
          public:
            bool* seen = nullptr;
            // Keeps an earlier sighting, so a later frame without the press cannot undo it.
            void Update() override { *seen = *seen || Input::GetKeyDown(Key::Back); }
        };
        auto* w = scene().CreateObject("Watch")->AddComponent<Watch>();
        w->seen = &seen;
        Frames(1);
        EXPECT_TRUE(seen) << back;
        // The watcher points at a variable of this loop pass, so it has to go before that variable
        // does.
        Destroy(w->gameObject());
        // The key is released so that it is no longer held when the next one is pressed.
        k.type = SDL_KEYUP;
        push(k);
        poll();
    }

    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    // The list must hold exactly this one event.
    EXPECT_EQ(poll(), std::vector<AppEvent>{AppEvent::CloseRequested});
}
}  // namespace

namespace {
// A board stretched wide in the world keeps round corners instead of stretched ones.
TEST_F(SdlRenderTest, StretchedWorldBoardKeepsRoundCorners) {
    // The board spans x 40 to 680 and y 576 to 704 on screen.
    auto* tray = Box({0, 0, 0}, Color::White(), Art::kTray);
    tray->size = {5, 1};  // 640 x 128 pixels
    Draw();
    // Corner of the box: empty. Half way along the short side, near the edge: the board.
    EXPECT_TRUE(Near(AtScreen(40 + 2, 576 + 2), {0, 0, 0}, 30));
    const Rgb edge = AtScreen(40 + 12, 640);
    EXPECT_GT(edge.r, 80) << "the left end is drawn, not squeezed to a sliver";
    // The corner is small: the top edge is already straight 40 pixels in.
    EXPECT_GT(AtScreen(40 + 40, 576 + 8).r, 80);
}
}  // namespace

namespace {
// A popup popping in scales its labels for a few frames: the label grows with it, but no new
// text texture is made for each step of the animation.
TEST_F(SdlInterfaceTest, ScaledLabelGrowsWithoutNewTextures) {
    // The scale is put on the parent, so the label has to pick it up through the hierarchy.
    auto* holder = Element(canvas->gameObject(), {0, 0}, {400, 100});
    auto* t = Element(holder->gameObject(), {0, 0}, {400, 100})->gameObject()->AddComponent<Text>();
    t->text = "Pop!";
    t->fontSize = 40;
    holder->gameObject()->SetLocalScale({1, 1, 1});
    Draw();
    const int made = backend->TextTexturesMade();
    // The box is twice as high as the label, leaving room for it at double size, and the same box
    // is used for both counts.
    const int lit1 = LitPixels(160, 540, 560, 740);
    for (float s : {0.6f, 0.8f, 1.2f, 1.5f, 2.0f}) {
        holder->gameObject()->SetLocalScale({s, s, 1});
        Draw();
    }
    EXPECT_EQ(backend->TextTexturesMade(), made);
    const int lit2 = LitPixels(160, 540, 560, 740);
    // The factor of 3 leaves some margin below the expected 4 for edges and sampling.
    EXPECT_GT(lit2, lit1 * 3) << "twice the size covers about four times the pixels";
}
}  // namespace

namespace {
// World text sits on its object: centred on it, or starting or ending there.
TEST_F(SdlRenderTest, WorldTextIsPlacedByItsAlignment) {
    GameObject* g = scene().CreateObject("Label");
    g->SetPosition({0, -2, 0});
    auto* tr = g->AddComponent<TextRenderer>();
    tr->text = "+888";
    tr->fontSize = 0.5f;  // 64 pixels
    // The anchor is pixel 360, 895: two units are 256 pixels below the middle.
    auto [cx, cy] = Px({0, -2, 0});
    for (TextAlign a : {TextAlign::Center, TextAlign::Left, TextAlign::Right}) {
        tr->align = a;
        Draw();
        // Both boxes leave out 4 pixels next to the anchor, so a glyph edge on the anchor itself
        // does not blur the result.
        const int left = LitPixels(cx - 200, cy - 40, cx - 4, cy + 40);
        const int right = LitPixels(cx + 4, cy - 40, cx + 200, cy + 40);
        EXPECT_EQ(LitPixels(0, 0, 720, cy - 60), 0) << "nothing above the label";
        if (a == TextAlign::Center) {
            EXPECT_GT(left, 50);
            EXPECT_GT(right, 50);
        } else if (a == TextAlign::Left) {
            // A few stray samples are allowed on the empty side.
            EXPECT_LT(left, 10);
            EXPECT_GT(right, 100);
        } else {
            EXPECT_GT(left, 100);
            EXPECT_LT(right, 10);
        }
    }
}
}  // namespace

namespace {
// Pictures at ever new sizes (boards fitted to each level) must not grow the atlas forever.
TEST_F(SdlInterfaceTest, AtlasStaysBoundedAcrossManySizes) {
    std::ifstream in(TM_ICONS_JSON);
    const auto doc = nlohmann::json::parse(in);
    std::vector<std::string> icons;
    for (const auto& icon : doc.at("icons")) icons.push_back(icon.at("sprite"));
    // Six big pictures a frame, every icon at three sizes: more pages' worth than the atlas keeps.
    std::vector<Image*> cells;
    for (int i = 0; i < 6; ++i)
        cells.push_back(
            Picture(canvas->gameObject(),
                    {static_cast<float>(i % 2) * 360 - 180, static_cast<float>(i / 2) * 400 - 400},
                    {350, 350}, Color::White()));
    int most = 0;
    for (float size : {350.0f, 360.0f, 370.0f})
        for (std::size_t first = 0; first < icons.size(); first += cells.size()) {
            for (std::size_t k = 0; k < cells.size(); ++k) {
                cells[k]->sprite = {icons[(first + k) % icons.size()]};
                cells[k]->gameObject()->GetComponent<RectTransform>()->sizeDelta = {size, size};
            }
            Draw();
            most = std::max(most, backend->AtlasPages());
        }
    EXPECT_LE(most, Sdl::kAtlasMaxPages + 1);
    // What the pages take stays within the memory a game in play may use.
    EXPECT_LE(static_cast<std::size_t>(most) * Sdl::kAtlasSize * Sdl::kAtlasSize * 4, std::size_t{40} << 20);
    EXPECT_GT(backend->AtlasRenewals(), 0) << "the atlas grew past its pages without starting afresh";
    // Still drawing correctly after a renewal.
    cells[0]->sprite = {Art::kWhite};
    cells[0]->color = {0, 1, 0, 1};
    Draw();
    EXPECT_TRUE(Near(AtScreen(180, 1040), {0, 255, 0}));
}
}  // namespace

namespace {
// After the drawing device loses its textures, pictures and labels come back on the next frame.
TEST_F(SdlInterfaceTest, DeviceResetRemakesPicturesAndLabels) {
    Picture(canvas->gameObject(), {0, 0}, {100, 100}, {1, 0, 0, 1}, Art::kCoin);
    auto* t = Element(canvas->gameObject(), {0, 300}, {400, 80})->gameObject()->AddComponent<Text>();
    t->text = "Again";
    Draw();
    const Rgb before = AtScreen(360, 640);
    const int labels = backend->TextTexturesMade();
    SDL_Event e{};
    e.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&e);
    std::vector<AppEvent> events;
    backend->PollEvents(events);
    Draw();
    EXPECT_TRUE(Near(AtScreen(360, 640), before, 2));
    EXPECT_EQ(backend->TextTexturesMade(), labels + 1);
    EXPECT_GT(LitPixels(160, 300, 560, 380), 50);
}
// A large picture that left the screen (a closed popup's panel) gives its texture back, and the
// same picture made again when it comes back looks as it did.
TEST_F(SdlInterfaceTest, APanelThatLeftTheScreenIsPutAwayAndComesBackTheSame) {
    auto* panel = Picture(canvas->gameObject(), {0, 0}, {600, 700}, Color::White(), Art::kPanel);
    panel->type = ImageType::Sliced;
    Draw();
    const int withPanel = backend->OwnTextures();
    const std::vector<std::uint32_t> shown = backend->ReadFrame();
    ASSERT_GE(withPanel, 1) << "a 600x700 panel is too large for an atlas page";
    panel->gameObject()->SetActive(false);
    for (int i = 0; i < 4; ++i) Draw();
    EXPECT_EQ(backend->OwnTextures(), withPanel - 1);
    panel->gameObject()->SetActive(true);
    Draw();
    EXPECT_EQ(backend->OwnTextures(), withPanel);
    EXPECT_EQ(backend->ReadFrame(), shown);
}

// Turned and mirrored sprites are copies made once at whole degrees: the same picture as the
// renderer's own turn, within the rounding of the angle, and no new picture in later frames.
// A picture that shows which way it was turned and mirrored: a red bar down its left side, a
// green block at its top right, the rest clear.
class LopsidedArt final : public IArtProvider {
  public:
    PictureInfo Info(const std::string& name) const override {
        PictureInfo i;
        i.known = name == "lopsided";
        return i;
    }
    Bitmap Draw(const std::string& name, int width, int height) const override {
        if (name != "lopsided") return {};
        Bitmap b(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (x < width / 4) b.At(x, y) = {230, 20, 20, 255};
                if (x >= width / 2 && y < height / 3) b.At(x, y) = {20, 220, 40, 255};
            }
        return b;
    }
};

TEST_F(SdlRenderTest, ATurnedSpriteIsItsPictureTurnedAndMadeOnce) {
    Pictures::SetProvider(std::make_shared<LopsidedArt>());
    // 128 pixels wide, turned 30 degrees and seen from the mirror side.
    SpriteRenderer* coin = Box({0, 0, 0}, Color::White(), "lopsided");
    coin->gameObject()->SetLocalRotation(30.3f);
    coin->flipX = true;
    Draw();
    const std::vector<std::uint32_t> ours = backend->ReadFrame();
    // The renderer's own turn of the same picture, on a surface of the screen's size.
    const Bitmap picture = Pictures::Draw("lopsided", 128, 128);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    SDL_Surface* src = Sdl::ImageToSurface(picture);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, src);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect dst{360 - 64, 640 - 64, 128, 128};
    SDL_RenderCopyEx(r, t, nullptr, &dst, -30.0, nullptr, SDL_FLIP_HORIZONTAL);
    SDL_RenderPresent(r);
    int compared = 0, differ = 0;
    for (int y = 640 - 100; y < 640 + 100; ++y)
        for (int x = 360 - 100; x < 360 + 100; ++x) {
            const auto* row = static_cast<const std::uint32_t*>(screen->pixels) + y * (screen->pitch / 4);
            // Both in the frame's layout, 0x00RRGGBB.
            const Rgb theirs = ToRgb(row[x] << 8),
                      mine = ToRgb(ours[static_cast<std::size_t>(y) * 720 + x] << 8);
            ++compared;
            if (!Near(theirs, mine, 40)) ++differ;
        }
    SDL_DestroyTexture(t);
    SDL_FreeSurface(src);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
    // Only a pixel's width along the edges may fall on the other side.
    EXPECT_LT(differ, compared / 50) << differ << " of " << compared << " pixels differ";
    const int pages = backend->AtlasPages();
    coin->gameObject()->SetPosition({0.01f, 0, 0});
    Draw();
    EXPECT_EQ(backend->AtlasPages(), pages);
}

// Pages keep every row open: a picture that finds no room below the last row still goes beside
// a taller picture in an earlier row, and no two pictures share a pixel.
TEST(SdlAtlas, APictureGoesBesideATallOneWhenNoRowIsLeftUnderIt) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr);
    {
        Sdl::Atlas atlas(renderer);
        // Two rows of tall pictures with room left at the end of the second; a low row at the
        // bottom; then two more: the last finds the bottom full but the second row open.
        const std::pair<int, int> sizes[] = {{500, 510}, {500, 510}, {510, 400},
                                             {512, 50},  {400, 100}, {400, 100}};
        std::vector<const Sdl::Region*> placed;
        for (const auto& [w, h] : sizes) {
            placed.push_back(atlas.Add("picture" + std::to_string(placed.size()), Bitmap(w, h), 0));
            ASSERT_NE(placed.back(), nullptr);
            ASSERT_TRUE(placed.back()->inAtlas);
        }
        EXPECT_EQ(atlas.PageCount(), 1);
        const SDL_Rect page{0, 0, Sdl::kAtlasSize, Sdl::kAtlasSize};
        for (const Sdl::Region* a : placed) {
            SDL_Rect inside;
            EXPECT_TRUE(SDL_IntersectRect(&a->rect, &page, &inside) && SDL_RectEquals(&inside, &a->rect));
            for (const Sdl::Region* b : placed) {
                if (a != b && a->texture == b->texture) {
                    EXPECT_FALSE(SDL_HasIntersection(&a->rect, &b->rect)) << a->key << " and " << b->key;
                }
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
