// Scene objects, the component lifecycle, copying templates and deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/interface_object.h"
#include "platform/object.h"
#include "support/test_world.h"
#include "support/wiring_slips.h"

using namespace Platform;

namespace {

// Exercises scene objects through a test world: waking, updating, copying and destroying
// components, resolving references, loading scenes and finding assets by type. Tracer components
// write their lifecycle calls into the vector g_trace points at, which the ObjectModelTest fixture
// sets to its own trace, so a test compares the order of calls as plain strings. Frames(n) steps
// the world, and destruction and queued scene loads take effect only in such a step.
std::vector<std::string>* g_trace = nullptr;

// Records each call as tag and event, such as a:Awake. The tag is read when the call happens, so
// whatever runs before a test sets it is recorded with an empty tag.
class Tracer : public Component {
    TM_COMPONENT(Tracer)
  public:
    std::string tag;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }

  private:
    void Note(const char* what) {
        if (g_trace) g_trace->push_back(tag + ":" + what);
    }
};

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

// The greeting carries the object's name, so a test can tell which object a reference led to,
// whether it was reached as a component or through the interface.
class Greeter : public Component, public IGreeter {
    TM_COMPONENT(Greeter)
  public:
    std::string Greet() const override { return "hi from " + gameObject()->Name(); }
};

// Refers to another object inside the same template.
class Linker : public Component {
    TM_COMPONENT(Linker)
  public:
    Ref<Greeter> sibling;
    Ref<IGreeter> viaInterface;
    Ref<GameObject> node;
    // Meant for an object outside the template, so copying must leave it alone while the three
    // references above are redirected.
    InterfaceObject<IGreeter> outside;
    EventSlot<> onPoke;
    int pokes = 0;
    void Poke() { ++pokes; }
};

// Counts before it throws, so updates tells how many frames called Update although none of the
// calls finished.
class Thrower : public Component {
    TM_COMPONENT(Thrower)
  public:
    int updates = 0;
    void Update() override {
        ++updates;
        throw std::runtime_error("boom");
    }
};

class ObjectModelTest : public TestSupport::WorldTest {
  protected:
    ObjectModelTest() { g_trace = &trace; }
    // This destructor and the trace member go before the WorldTest base. With the pointer cleared,
    // a component torn down later with the world writes nothing instead of reaching a destroyed
    // vector.
    ~ObjectModelTest() override { g_trace = nullptr; }
    std::vector<std::string> trace;
};

TEST_F(ObjectModelTest, LifecycleRunsInOrderAndWaitsForActivation) {
    GameObject* go = scene().CreateObject("a");
    go->SetActive(false);
    auto* t = go->AddComponent<Tracer>();
    t->tag = "a";
    EXPECT_TRUE(trace.empty()) << "an inactive object does not wake its components";
    go->SetActive(true);
    Frames(2);
    go->SetActive(false);
    Destroy(go);
    Frames(1);
    // Two frames give one Start and two Updates, with Start ahead of the first Update. OnDisable
    // comes from the second SetActive call, so Destroy adds only OnDestroy.
    const std::vector<std::string> expected = {"a:Awake",  "a:OnEnable",  "a:Start",    "a:Update",
                                               "a:Update", "a:OnDisable", "a:OnDestroy"};
    EXPECT_EQ(trace, expected);
}

TEST_F(ObjectModelTest, BatchWakesComponentsAfterTheyAreWired) {
    std::string seenTag;
    {
        // Holds back Awake until the end of this block, which gives the test time to set the tag.
        // The inner braces matter: the trace is checked after the batch has closed.
        LifecycleBatch batch;
        auto* t = scene().CreateObject("b")->AddComponent<Tracer>();
        EXPECT_TRUE(trace.empty());
        t->tag = "wired";
    }
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "wired:Awake");
}

TEST_F(ObjectModelTest, HierarchyOrderIsDepthFirstAndSkipsInactiveUnlessAsked) {
    GameObject* root = scene().CreateObject("root");
    GameObject* a = root->CreateChild("a");
    GameObject* a1 = a->CreateChild("a1");
    GameObject* b = root->CreateChild("b");
    for (GameObject* g : {root, a, a1, b}) g->AddComponent<Greeter>();
    a->SetActive(false);

    auto names = [](const std::vector<Greeter*>& v) {
        std::string s;
        for (auto* g : v) s += g->gameObject()->Name() + " ";
        return s;
    };
    // Switching off a hides a1 as well, though a1's own flag stays on. Asking for inactive objects
    // brings both back in depth-first order, with a1 ahead of b.
    EXPECT_EQ(names(root->GetComponentsInChildren<Greeter>()), "root b ");
    EXPECT_EQ(names(root->GetComponentsInChildren<Greeter>(true)), "root a a1 b ");
    EXPECT_FALSE(a1->ActiveInHierarchy());
    EXPECT_TRUE(a1->ActiveSelf());
}

TEST_F(ObjectModelTest, ReparentingKeepsWorldPosition) {
    GameObject* p1 = scene().CreateObject("p1");
    p1->SetPosition({10, 0, 0});
    GameObject* p2 = scene().CreateObject("p2");
    p2->SetPosition({0, 5, 0});
    p2->SetLocalScale({2, 2, 1});
    GameObject* c = p1->CreateChild("c");
    c->SetLocalPosition({1, 1, 0.1f});
    EXPECT_EQ(c->Position(), Vector3(11, 1, 0.1f));
    c->SetParent(p2);
    EXPECT_NEAR(c->Position().x, 11, 1e-5);
    EXPECT_NEAR(c->Position().y, 1, 1e-5);
    // The local position is worked out from the kept world position: x is (11 - 0) / 2 = 5.5 and y
    // is (1 - 5) / 2 = -2, from the new parent's offset and scale.
    EXPECT_NEAR(c->LocalPosition().x, 5.5f, 1e-5);
    // With false the local numbers are kept instead, so the child moves in the world: under p1 its
    // x becomes 10 + 5.5 = 15.5.
    c->SetParent(p1, false);
    EXPECT_EQ(c->LocalPosition(), Vector3(5.5f, -2, 0.1f));
}

TEST_F(ObjectModelTest, InstantiateRemapsReferencesInsideTheTemplate) {
    GameObject* outsider = scene().CreateObject("outsider");
    outsider->AddComponent<Greeter>();

    GameObject* tmpl = scene().CreateObject("tile");
    tmpl->SetActive(false);
    GameObject* face = tmpl->CreateChild("face");
    auto* greeter = face->AddComponent<Greeter>();
    auto* linker = tmpl->AddComponent<Linker>();
    linker->sibling = greeter;
    linker->viaInterface = Ref<IGreeter>(greeter);
    linker->node = face;
    linker->outside = outsider;
    linker->onPoke.AddListener(linker, &Linker::Poke);

    GameObject* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    auto* copyLinker = copy->GetComponent<Linker>();
    GameObject* copyFace = copy->Find("face");
    ASSERT_NE(copyFace, nullptr);
    // The copy must point at its own face; otherwise work done through a copy would change the
    // template.
    EXPECT_EQ(copyLinker->sibling.Get(), copyFace->GetComponent<Greeter>());
    EXPECT_EQ(copyLinker->viaInterface->Greet(), "hi from face");
    EXPECT_EQ(copyLinker->node.Get(), copyFace);
    EXPECT_EQ(copyLinker->outside.Value()->Greet(), "hi from outsider") << "outside references stay";
    copyLinker->onPoke.Invoke();
    EXPECT_EQ(copyLinker->pokes, 1);
    EXPECT_EQ(linker->pokes, 0) << "the copy's slot calls the copy";
    EXPECT_EQ(copy->Name(), "tile(Clone)");
    EXPECT_FALSE(copy->ActiveSelf()) << "a copy keeps the template's activation";
}

TEST_F(ObjectModelTest, DestroyIsDeferredAndReferencesNoticeIt) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    GameObject* go = scene().CreateObject("doomed");
    auto* g = go->AddComponent<Greeter>();
    Ref<Greeter> ref(g);
    InterfaceObject<IGreeter> iface(go);
    Destroy(go);
    EXPECT_TRUE(ref) << "still alive until the end of the frame";
    Frames(1);
    EXPECT_FALSE(ref);
    // Value() has to be asked before the log checks below, since the warning reports a lookup that
    // finds nothing.
    EXPECT_EQ(iface.Value(), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "IGreeter cannot be null!"));
    EXPECT_TRUE(slips.Saw("IGreeter"));
}

TEST_F(ObjectModelTest, InterfaceReferenceResolvesObjectsComponentsAndReportsMisfits) {
    GameObject* go = scene().CreateObject("holder");
    go->AddComponent<Greeter>();
    GameObject* empty = scene().CreateObject("empty");

    EXPECT_EQ(InterfaceObject<IGreeter>(go).Value()->Greet(), "hi from holder");
    EXPECT_EQ(InterfaceObject<IGreeter>(go->GetComponent<Greeter>()).Value()->Greet(), "hi from holder");
    EXPECT_EQ(InterfaceObject<IGreeter>(empty).Value(), nullptr);
    ASSERT_FALSE(logs.Entries().empty());
    const LogEntry& e = logs.Entries().back();
    EXPECT_EQ(e.level, LogLevel::Error);
    // The text holds full type names, so moving IGreeter out of the anonymous namespace or
    // renaming it changes what is expected here.
    EXPECT_EQ(e.text, "Can't cast Platform::GameObject to (anonymous namespace)::IGreeter");
    EXPECT_EQ(e.contextName, "empty");
}

TEST_F(ObjectModelTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    auto* t = scene().CreateObject("t")->AddComponent<Thrower>();
    // Created after the thrower, so its Update would be lost if the exception ended the frame.
    // Three Updates and three logged messages also show that throwing does not switch a component
    // off.
    auto* tr = scene().CreateObject("after")->AddComponent<Tracer>();
    tr->tag = "after";
    Frames(3);
    EXPECT_EQ(t->updates, 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after:Update"), 3);
    EXPECT_EQ(logs.Count("Exception in Update: boom"), 3);
}

TEST_F(ObjectModelTest, SceneLoadKeepsObjectsMarkedToLiveOn) {
    world.RegisterScene(0, "Start", [](Scene& s) {
        auto* keep = s.CreateObject("keeper");
        keep->AddComponent<Tracer>()->tag = "keep";
        DontDestroyOnLoad(keep);
        s.CreateObject("temp")->AddComponent<Tracer>()->tag = "temp";
    });
    world.RegisterScene(1, "Game", [](Scene& s) { s.CreateObject("game"); });
    world.LoadSceneNow(0);
    // Only queues the load, unlike LoadSceneNow above, so Start is still active until the next
    // frame has run.
    world.LoadScene(1);
    EXPECT_EQ(world.ActiveScene()->Name(), "Start") << "a load waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(world.ActiveScene()->Name(), "Game");
    EXPECT_NE(world.PersistentScene().FindRoot("keeper"), nullptr);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "temp:OnDestroy"), trace.end());
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "keep:OnDestroy"), trace.end());
}

TEST_F(ObjectModelTest, PauseReachesActiveComponentsOnly) {
    auto* on = scene().CreateObject("on")->AddComponent<Tracer>();
    on->tag = "on";
    auto* offGo = scene().CreateObject("off");
    offGo->AddComponent<Tracer>()->tag = "off";
    offGo->SetActive(false);
    // Drops what waking and switching off have already recorded, leaving only the pause calls to
    // compare.
    trace.clear();
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"on:Pause", "on:Resume"}));
}

// Assets reached by type: each type its own, and none left over once the assets are cleared
// (a stale one would point into freed memory).
struct CountAsset : DataAsset {
    int count = 0;
};
// Derives from CountAsset to show that lookup goes by exact type: asking for the base must not
// return this one.
struct OtherCountAsset : CountAsset {};

TEST(AssetsByType, EachTypeFindsItsOwnAndNoneOutlivesTheAssets) {
    // Assets are shared by the whole process, so whatever an earlier test provided must go before
    // the first lookup can expect null.
    Assets::Clear();
    EXPECT_EQ(Assets::Locate<CountAsset>(), nullptr);
    auto* count = Assets::Provide<CountAsset>();
    auto* other = Assets::Provide<OtherCountAsset>();
    EXPECT_EQ(Assets::Locate<CountAsset>(), count);
    EXPECT_EQ(Assets::Locate<OtherCountAsset>(), other);
    Assets::Clear();
    EXPECT_EQ(Assets::Locate<CountAsset>(), nullptr);
    EXPECT_EQ(Assets::Locate<OtherCountAsset>(), nullptr);
}

}  // namespace
