#pragma once
// A world with a screen, an interface canvas and pointer input, for the shell's widgets and
// popups; and a save store in memory for the saved switches.
#include <gtest/gtest.h>

#include "persistence/saved_data_object.h"
#include "persistence/saved_value_fixture.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/test_world.h"

namespace ShellTesting {

class ShellTest : public TestSupport::WorldTest {
  protected:
    ShellTest() {
        Platform::Camera::SetScreenSize(720, 1280);
        Platform::Input::Reset();
        Platform::UiSystem::Install();
        Platform::Audio::SetBackend(std::make_shared<Platform::NullAudioBackend>());
        store = Platform::Assets::Create<SavedValueTesting::MemoryStorage>("Store");
        scene().CreateObject("Camera")->AddComponent<Platform::Camera>()->orthographicSize = 10;
        canvas = scene().CreateObject("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        canvas->AddComponent<Platform::RectTransform>();
    }
    ~ShellTest() override { Platform::Input::Reset(); }

    DataManager::SavedDataBoolObject* MakeSwitch(const std::string& key, bool defaultValue) {
        auto* saved = Platform::Assets::Create<DataManager::SavedDataBoolObject>(key);
        saved->sourceData = store;
        saved->dataKey = key;
        saved->defaultValue = defaultValue;
        return saved;
    }

    // A rectangle with an image under the canvas (or a parent), centred, of the given size.
    Platform::GameObject* MakeRect(const std::string& name, Platform::Vector2 size,
                                   Platform::GameObject* parent = nullptr) {
        Platform::GameObject* g = (parent ? parent : canvas)->CreateChild(name);
        g->AddComponent<Platform::RectTransform>()->sizeDelta = size;
        g->AddComponent<Platform::Image>();
        return g;
    }

    void Tap(Platform::Vector2 screen) {
        Platform::Input::QueuePointerDown(screen);
        Platform::Input::QueuePointerUp(screen);
        Frames(1);
    }

    bool LogStartsWith(Platform::LogLevel level, const std::string& prefix) const {
        for (const auto& e : logs.Entries())
            if (e.level == level && e.text.rfind(prefix, 0) == 0) return true;
        return false;
    }

    SavedValueTesting::MemoryStorage* store = nullptr;
    Platform::GameObject* canvas = nullptr;
};

}  // namespace ShellTesting
