#pragma once
// The whole game in a test: content assets, the registered scenes from the start-up scene on,
// a data folder of its own that survives a restart, and the scripted player.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/log.h"
#include "platform/world.h"
#include "support/ui_driver.h"

namespace Content {
struct ContentCatalogue;
}

namespace E2E {

class GameTest : public ::testing::Test {
  protected:
    GameTest();
    ~GameTest() override;

    // Starts the game as the executable does and waits for the game scene.
    void Start();
    // Starts the game as the executable does and runs its first frame, without waiting for the
    // game scene (a start that must not get there).
    void Launch();
    // Ends the run without any save (as a killed process), then starts again on the same data.
    void Restart();
    void Stop();

    template <typename T>
    T* Asset(const char* name) {
        T* found = Platform::Assets::Find<T>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    Platform::World& world() { return *_world; }
    TestSupport::UiDriver& ui() { return *_driver; }

    std::filesystem::path dataDir;
    Platform::LogCapture logs;
    // The content the next Start builds the game from; read afresh when empty.
    std::shared_ptr<const Content::ContentCatalogue> content;
    // The screen the next Start (or Restart) runs on, in pixels.
    int screenWidth = 720;
    int screenHeight = 1280;

  private:
    std::unique_ptr<Platform::World> _world;
    std::unique_ptr<TestSupport::UiDriver> _driver;
};

}  // namespace E2E
