// The local advertisement as the SDL backend draws it: it stands for a full-screen
// advertisement, so nothing of the game may show through its card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "art/game_art.h"
#include "platform/camera.h"
#include "platform/pictures.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/ui.h"
#include "services/standins/local_ads.h"
#include "shell/art_names.h"
#include "support/test_world.h"

namespace {
using namespace Platform;
using Services::Standins::LocalAdsService;

// Renders a bright red game canvas through the SDL backend without a display, puts the local
// advertisement over it and reads back single pixels. SetUp builds the backend, camera and red
// interface; the test loads and shows the advertisement, runs a frame, renders, and compares
// colours. Frames must run before Render, so that the overlay's appearing or closing reaches the
// picture.
class SdlAdCardTest : public TestSupport::WorldTest {
  protected:
    void SetUp() override {
        // Set before Init, where SDL chooses its drivers: no window or sound device is needed, and
        // the software renderer draws the pixels.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Content::InstallGameArt();
        SdlBackendOptions o;
        o.audio = false;
        o.vsync = false;
        backend = std::make_unique<SdlBackend>(o);
        ASSERT_TRUE(backend->Init({}));
        GameObject* camObj = scene().CreateObject("Camera");
        camObj->SetPosition({0, 0, -10});
        auto* camera = camObj->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = {0, 0, 0, 1};
        // The game under the advertisement: a bright red interface over the whole screen.
        GameObject* c = scene().CreateObject("GameCanvas");
        c->AddComponent<Canvas>();
        c->AddComponent<RectTransform>();
        GameObject* red = c->CreateChild("Red");
        red->AddComponent<RectTransform>()->Stretch();
        auto* image = red->AddComponent<Image>();
        image->sprite = {Art::kWhite};
        image->color = {1, 0, 0, 1};
    }
    void TearDown() override {
        backend.reset();
        // The provider is set through a static call and outlives the fixture, so it is cleared for
        // the next test.
        Pictures::SetProvider(nullptr);
    }

    std::unique_ptr<SdlBackend> backend;
};

TEST_F(SdlAdCardTest, TheAdvertisementCardHidesTheGameCompletely) {
    LocalAdsService::Options o;
    o.mode = LocalAdsService::Mode::Lockstep;
    // No simulated load failures, so IsLoaded() can be waited for.
    o.failRate = 0;
    auto service = LocalAdsService::Create(o);
    auto ad = service->CreateRewarded("unit");
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }, 200));
    ad->Show();
    ASSERT_TRUE(service->Showing());
    Frames(1);
    backend->Render(world);

    // Away from the texts and the close button every pixel is the card's own colour.
    auto* shade = service->Overlay()->Find("Shade")->GetComponent<Image>();
    // The expected colour is read from the overlay itself, so a new card colour needs no change
    // here.
    const Color card = shade->color;
    EXPECT_FLOAT_EQ(card.a, 1.0f) << "the card is see-through";
    const int w = Camera::ScreenWidth(), h = Camera::ScreenHeight();
    const int points[][2] = {{2, 2},         {2, h - 3},     {w - 3, h - 3},     {w / 2, h - 80},
                             {w / 5, h / 6}, {w / 2, h / 4}, {w / 2, 3 * h / 4}, {w / 8, h / 2},
                             {w - 40, h / 3}};
    for (const auto& p : points) {
        const std::uint32_t px = backend->ReadPixel(p[0], p[1]);
        // Red sits in the top byte, then green, then blue: 0xFF0000FF is opaque red.
        const int r = static_cast<int>(px >> 24), g = static_cast<int>((px >> 16) & 0xff),
                  b = static_cast<int>((px >> 8) & 0xff);
        // Three steps of 255 allow for rounding. A black card at 0.9 alpha would let through about
        // 25 of the red and fail.
        EXPECT_NEAR(r, card.r * 255, 3) << "red of the game shows through at " << p[0] << "," << p[1];
        EXPECT_NEAR(g, card.g * 255, 3) << p[0] << "," << p[1];
        EXPECT_NEAR(b, card.b * 255, 3) << p[0] << "," << p[1];
    }

    service->CloseShowing();
    Frames(2);
    backend->Render(world);
    // The same point showed the card before. Full red now also proves that the game was really
    // being drawn there, so the checks above could have caught it.
    EXPECT_EQ(backend->ReadPixel(w / 2, h / 4) >> 24, 255u) << "the game is back once the card has gone";
}

}  // namespace
