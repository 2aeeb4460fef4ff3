#include "scenes/startup_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/app.h"
#include "platform/object.h"
#include "puzzle/level_generator.h"
#include "puzzle/level_view.h"

namespace Content {
namespace {

bool g_quitWhenPlayable = false;
// As near to the process start as this program sees: static initialisation, after the loader.
const auto g_processStart = std::chrono::steady_clock::now();

// Says when the first frame is on screen, then watches the active scene's level: the frame in
// which it first takes taps is drawn and shown after this component's Update, so its line goes
// out in the next frame's Update.
class StartupProbe final : public Platform::Component {
    TM_COMPONENT(StartupProbe)
  public:
    void Update() override {
        // Frame n's Update runs before frame n is drawn: what frame n-1 drew is on screen.
        if (_frames == 1) Say("first frame", 0);
        if (_playableFrame) {
            Say("first interactive frame", _frames);
            Platform::Application::Quit();
            return;
        }
        ++_frames;
        Platform::Scene* scene = Platform::World::Current().ActiveScene();
        auto* generator = scene ? scene->FindObjectOfType<GameComponents::LevelGenerator>() : nullptr;
        const GameComponents::ILevelView* level = generator ? generator->LevelViewInstance() : nullptr;
        _playableFrame = level && level->Playable();
    }

  private:
    static void Say(const char* what, int frame) {
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart)
                .count();
        std::printf("%s: %.1f ms after start, frame %d\n", what, ms, frame);
        std::fflush(stdout);
    }
    bool _playableFrame = false;
    int _frames = 0;
};

}  // namespace

bool TakeStartupProbeOptions(std::vector<std::string>& args, std::string&) {
    const auto it = std::find(args.begin(), args.end(), "--quit-when-playable");
    if (it == args.end()) return true;
    g_quitWhenPlayable = true;
    args.erase(it);
    return true;
}

std::string StartupProbeUsage() {
    return "  --quit-when-playable  quit once the first frame of a level that takes taps is shown\n"
           "                        (prints the time since start; tools/measure-startup.sh)\n";
}

void InstallStartupProbe(Platform::World& world) {
    if (!g_quitWhenPlayable) return;
    world.PersistentScene().CreateObject("StartupProbe")->AddComponent<StartupProbe>();
}

}  // namespace Content
