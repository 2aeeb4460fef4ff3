#pragma once
// Popups that register themselves with the part of the scene they belong to, so a new popup adds
// its own file and touches no scene: at namespace scope in the popup's .cpp,
//     const FarmPopup kPopup("PopupNAME", BuildPopupNAME);
// and the farm builds it, with the farm's pieces at hand, after all of its own popups.
#include <algorithm>
#include <string>
#include <vector>

namespace Content {

struct GameScene;
struct FarmScene;

template <class Part>
class ScenePopup {
  public:
    using Build = void (*)(GameScene& game, const Part& part);
    // Takes the popup's own flags out of the command line; Usage gives their lines of --help.
    using TakeOptions = void (*)(std::vector<std::string>& args);
    using Usage = std::string (*)();

    ScenePopup(const char* name, Build build, TakeOptions takeOptions = nullptr, Usage usage = nullptr) {
        Entries().push_back({name, build, takeOptions, usage});
        // Registrations run before main in the order the linker met the files; sorting by name
        // keeps the order the popups are built in (and so which lies on top) the same in every
        // program and every build.
        std::stable_sort(Entries().begin(), Entries().end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }

    static void BuildAll(GameScene& game, const Part& part) {
        for (const Entry& e : Entries()) e.build(game, part);
    }
    static void TakeAllOptions(std::vector<std::string>& args) {
        for (const Entry& e : Entries())
            if (e.takeOptions) e.takeOptions(args);
    }
    static std::string AllUsage() {
        std::string out;
        for (const Entry& e : Entries())
            if (e.usage) out += e.usage();
        return out;
    }

  private:
    struct Entry {
        std::string name;
        Build build;
        TakeOptions takeOptions;
        Usage usage;
    };
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
};

// The popups over the farm: built last in BuildFarmScene, with the farm's switch and autoplay.
using FarmPopup = ScenePopup<FarmScene>;

}  // namespace Content
