// The per-frame update phase: which components it reaches when earlier ones change the hierarchy
// under it, and what happens when an Update frees components the phase has not reached yet.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/world.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

std::vector<std::string>* g_updates = nullptr;

// Notes its Update and then runs whatever the test gave it.
class Actor : public Component {
    TM_COMPONENT(Actor)
  public:
    std::string tag;
    std::function<void()> onUpdate;
    void Update() override {
        if (g_updates) g_updates->push_back(tag);
        if (onUpdate) {
            auto f = onUpdate;  // the action may free this component
            f();
        }
    }
};

// An Update inherited from a base class is still the class's own; a class with none is left out.
class CountingBase : public Component {
  public:
    int updates = 0;
    void Update() override { ++updates; }
};
class InheritsUpdate : public CountingBase {
    TM_COMPONENT(InheritsUpdate)
};
class NoUpdate : public Component {
    TM_COMPONENT(NoUpdate)
};

class UpdatePhaseTest : public TestSupport::WorldTest {
  public:
    UpdatePhaseTest() { g_updates = &updates; }
    ~UpdatePhaseTest() override { g_updates = nullptr; }
    Actor* Make(GameObject* g, const std::string& tag) {
        auto* a = g->AddComponent<Actor>();
        a->tag = tag;
        return a;
    }
    std::vector<std::string> OneFrame() {
        updates.clear();
        Frames(1);
        return updates;
    }
    std::vector<std::string> updates;
};

TEST_F(UpdatePhaseTest, ChangesMadeByAnEarlierUpdateDecideWhatTheSameFrameStillReaches) {
    struct Case {
        const char* name;
        // Given the first actor and the two after it; returns what the first one does.
        std::function<std::function<void()>(UpdatePhaseTest&, Actor* second, Actor* third)> action;
        std::vector<std::string> thisFrame;
        std::vector<std::string> nextFrame;
    };
    const std::vector<Case> cases = {
        {"nothing",
         [](auto&, Actor*, Actor*) { return std::function<void()>{}; },
         {"a", "b", "c"},
         {"a", "b", "c"}},
        {"disable a later one",
         [](auto&, Actor* b, Actor*) { return std::function<void()>([b] { b->SetEnabled(false); }); },
         {"a", "c"},
         {"a", "c"}},
        {"deactivate a later object",
         [](auto&, Actor*, Actor* c) {
             return std::function<void()>([c] { c->gameObject()->SetActive(false); });
         },
         {"a", "b"},
         {"a", "b"}},
        {"destroy a later object (it goes at the end of the frame)",
         [](auto&, Actor* b, Actor*) { return std::function<void()>([b] { Destroy(b->gameObject()); }); },
         {"a", "b", "c"},
         {"a", "c"}},
        {"add a component (it starts next frame)",
         [](UpdatePhaseTest& t, Actor*, Actor* c) {
             return std::function<void()>([&t, c] { t.Make(c->gameObject()->CreateChild("late"), "late"); });
         },
         {"a", "b", "c"},
         {"a", "b", "c", "late"}},
    };
    for (const Case& k : cases) {
        world.CreateScene("fresh");
        Actor* a = Make(scene().CreateObject("a"), "a");
        Actor* b = Make(scene().CreateObject("b"), "b");
        Actor* c = Make(scene().CreateObject("c"), "c");
        Frames(1);  // everything starts
        a->onUpdate = k.action(*this, b, c);
        EXPECT_EQ(OneFrame(), k.thisFrame) << k.name;
        a->onUpdate = nullptr;  // acts in one frame only
        EXPECT_EQ(OneFrame(), k.nextFrame) << k.name;
    }
}

TEST_F(UpdatePhaseTest, ComponentsWithAnUpdateOfTheirOwnOrInheritedAreUpdatedAndSoAreTheirCopies) {
    GameObject* prefab = scene().CreateObject("prefab");
    prefab->SetActive(false);
    auto* inherits = prefab->AddComponent<InheritsUpdate>();
    Make(prefab, "copied");
    auto* none = prefab->AddComponent<NoUpdate>();
    EXPECT_TRUE(inherits->OverridesUpdate());
    EXPECT_FALSE(none->OverridesUpdate());
    EXPECT_TRUE(Make(scene().CreateObject("a"), "a")->OverridesUpdate());

    GameObject* copy = Instantiate(*prefab);
    copy->SetActive(true);
    EXPECT_TRUE(copy->GetComponent<InheritsUpdate>()->OverridesUpdate());
    EXPECT_FALSE(copy->GetComponent<NoUpdate>()->OverridesUpdate());
    Frames(3);
    EXPECT_EQ(copy->GetComponent<InheritsUpdate>()->updates, 3);
    EXPECT_EQ(inherits->updates, 0) << "the template is inactive";
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "copied"}));
}

TEST_F(UpdatePhaseTest, AnUpdateThatReplacesTheSceneAtOnceLeavesTheFreedComponentsAlone) {
    GameObject* keeper = scene().CreateObject("keeper");
    Actor* swapper = Make(keeper, "swapper");
    Make(keeper->CreateChild("after"), "after");
    DontDestroyOnLoad(keeper);
    world.RegisterScene(1, "level", [](Scene&) {});
    world.LoadSceneNow(1);  // the keeper now lives in the persistent scene, which updates first
    for (int i = 0; i < 50; ++i) Make(scene().CreateObject("old" + std::to_string(i)), "old");
    Frames(1);
    ASSERT_EQ(OneFrame().size(), 52u);

    auto once = std::make_shared<bool>(true);  // shared: the actor calls a copy of its action
    swapper->onUpdate = [this, once] {
        if (std::exchange(*once, false)) world.CreateScene("replaced");
    };
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"swapper", "after"}))
        << "the old scene went mid-phase with all of its components still ahead in the list";
    EXPECT_EQ(world.ActiveScene()->Name(), "replaced");
    Make(scene().CreateObject("fresh"), "fresh");
    Frames(1);
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"swapper", "after", "fresh"}));
}

}  // namespace
