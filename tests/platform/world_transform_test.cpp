// World transforms are remembered between queries; these tests change the hierarchy in every way
// that moves an object in the world and check the answers against the parent chain walked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/world.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

// Rotation is in degrees, the unit GameObject reports and takes; ByHand turns it into radians just
// for the sine and cosine.
struct Expected {
    Vector3 position;
    float rotation = 0;
    Vector3 scale;
};

// The world transform from local values only, walking up to the root each time.
Expected ByHand(const GameObject& g) {
    // A root has no frame above it, so its local values are its world values. This is also where
    // the recursion ends.
    if (!g.Parent()) return {g.LocalPosition(), g.LocalRotation(), g.LocalScale()};
    const Expected p = ByHand(*g.Parent());
    const float r = p.rotation * std::numbers::pi_v<float> / 180.0f;
    const Vector3 l = g.LocalPosition();
    // The parent's scale acts on the offset before the parent's rotation does, so an uneven scale
    // stretches along the parent's own axes. In the other order a turned and unevenly scaled
    // parent would put its children elsewhere.
    const float x = l.x * p.scale.x, y = l.y * p.scale.y;
    Expected e;
    // With the SetUp values, other stands at (-4, 5, 1), turned -90 and scaled by 3, and
    // otherChild is at local (1, 0, 0). The scaled offset (3, 0) turns into (0, -3), so otherChild
    // belongs at (-4, 2, 1). Depth takes no part in the rotation: it is scaled and added.
    e.position = {p.position.x + x * std::cos(r) - y * std::sin(r),
                  p.position.y + x * std::sin(r) + y * std::cos(r), p.position.z + l.z * p.scale.z};
    // Angles are summed without wrapping, so the comparison holds just as long as Rotation()
    // returns the plain sum too, even beyond 360 degrees.
    e.rotation = p.rotation + g.LocalRotation();
    e.scale = {p.scale.x * g.LocalScale().x, p.scale.y * g.LocalScale().y, p.scale.z * g.LocalScale().z};
    return e;
}

void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Checks g and then its whole subtree. ByHand starts again from the root for each object, so an
// error in one remembered transform cannot slip into the expected value of its children.
void ExpectMatchesByHand(const GameObject& g, const std::string& step) {
    const Expected e = ByHand(g);
    const std::string what = step + ": " + g.Name();
    ExpectNear(g.Position(), e.position, what);
    EXPECT_NEAR(g.Rotation(), e.rotation, 1e-3f) << what;
    ExpectNear(g.LossyScale(), e.scale, what);
    // A point given in the object's own frame lands where the by-hand transform puts it.
    const Vector3 probe{0.5f, -1.25f, 0.1f};
    // The round trip tests the two conversions against each other. It needs scales other than
    // zero, since the way back has to undo them; the scales set in these tests are 0.5 or more.
    const Vector3 world = g.TransformPoint(probe);
    ExpectNear(g.InverseTransformPoint(world), probe, what + " round trip");
    for (auto& c : g.Children()) ExpectMatchesByHand(*c, step);
}

// root -> mid -> leaf -> tip, and a second root "other" with a child.
struct Nodes {
    GameObject *root = nullptr, *mid = nullptr, *leaf = nullptr, *tip = nullptr;
    GameObject *other = nullptr, *otherChild = nullptr;
};

class WorldTransformTest : public TestSupport::WorldTest {
  protected:
    // The two trees differ on purpose: mid is turned, leaf is scaled unevenly above tip, and other
    // is both turned and scaled above otherChild. A rotation or scale lost on the way down
    // therefore shows up as a wrong position lower in the tree.
    void SetUp() override {
        root = scene().CreateObject("root");
        mid = root->CreateChild("mid");
        leaf = mid->CreateChild("leaf");
        tip = leaf->CreateChild("tip");
        other = scene().CreateObject("other");
        otherChild = other->CreateChild("otherChild");
        root->SetLocalPosition({1, 2, 0});
        mid->SetLocalPosition({3, 0, -0.1f});
        mid->SetLocalRotation(30);
        leaf->SetLocalPosition({0, 1, -0.2f});
        leaf->SetLocalScale({2, 0.5f, 1});
        tip->SetLocalPosition({1, 1, 0});
        other->SetLocalPosition({-4, 5, 1});
        other->SetLocalRotation(-90);
        other->SetLocalScale({3, 3, 1});
        otherChild->SetLocalPosition({1, 0, 0});
    }
    // Reads every object so that each one holds a remembered answer before the next change.
    void ReadAll() {
        // Without these reads a change might find nothing remembered below it, and a transform
        // that fails to notice the change would go undetected.
        for (GameObject* g : {root, mid, leaf, tip, other, otherChild}) (void)g->Position();
    }
    void CheckAll(const std::string& step) {
        // Walks down from the scene's current roots instead of the six named objects, so copies,
        // extra children and objects that changed trees are checked as well.
        for (auto& r : scene().Roots()) ExpectMatchesByHand(*r, step);
    }

    Nodes n;
    // These names are references into n: assigning root in SetUp fills n.root, and a step that
    // receives n sees the same pointers as the test body. n is declared before them because
    // members are initialised in order of declaration.
    GameObject*& root = n.root;
    GameObject*& mid = n.mid;
    GameObject*& leaf = n.leaf;
    GameObject*& tip = n.tip;
    GameObject*& other = n.other;
    GameObject*& otherChild = n.otherChild;
};

TEST_F(WorldTransformTest, EveryChangeAboveAnObjectReachesItsWorldTransform) {
    struct Step {
        const char* name;
        std::function<void(Nodes&)> change;
    };
    // The steps build on one another, so their order matters. For example, root can go under tip
    // because mid has already left root and leaf has become a root of its own; in the starting
    // hierarchy the same call would ask for a cycle.
    const std::vector<Step> steps = {
        {"move the root",
         [](Nodes& t) {
             t.root->SetLocalPosition({-2, 7, 0.5f});
         }},
        {"turn a middle object", [](Nodes& t) { t.mid->SetLocalRotation(135); }},
        {"scale a middle object",
         [](Nodes& t) {
             t.mid->SetLocalScale({0.5f, 2, 1});
         }},
        {"place a middle object in world terms",
         [](Nodes& t) {
             // The world position has to be stored as a local one. The root is at (-2, 7, 0.5) by
             // now, unturned and unscaled, so mid's local position becomes (12, -10, -0.5).
             t.mid->SetPosition({10, -3, 0});
         }},
        {"turn a middle object in world terms", [](Nodes& t) { t.leaf->SetRotation(-45); }},
        {"move a leaf under another root, keeping its place",
         [](Nodes& t) { t.leaf->SetParent(t.otherChild); }},
        {"then move its new grandparent",
         [](Nodes& t) {
             // The change happens two levels above leaf and three above tip, so it has to travel
             // further than the direct children.
             t.other->SetLocalPosition({0, 0, 0});
         }},
        {"move a subtree under another root, keeping local values",
         [](Nodes& t) { t.mid->SetParent(t.other, false); }},
        {"make a nested object a root", [](Nodes& t) { t.leaf->SetParent(nullptr); }},
        {"put the old root under the new one", [](Nodes& t) { t.root->SetParent(t.tip); }},
        {"move a parent while its child is inactive",
         [](Nodes& t) {
             t.tip->SetActive(false);
             // The move must reach tip although it is inactive, and root too, which hangs below
             // tip by now. Otherwise both would report their old places after tip is active again.
             t.leaf->SetLocalPosition({5, 5, 0});
             t.tip->SetActive(true);
         }},
        {"move an inactive parent",
         [](Nodes& t) {
             t.other->SetActive(false);
             t.other->SetLocalRotation(10);
             t.other->SetActive(true);
         }},
    };
    CheckAll("start");
    for (const Step& s : steps) {
        ReadAll();
        s.change(n);
        CheckAll(s.name);
    }
}

TEST_F(WorldTransformTest, KeepingTheWorldPlaceOnReparentUsesTheNewParentsCurrentTransform) {
    ReadAll();
    other->SetLocalPosition({20, 0, 0});  // other's remembered transform is now out of date
    const Vector3 before = tip->Position();
    // The local position has to come from where otherChild is now, (20, -3, 0). Its remembered
    // place from ReadAll, (-4, 2, 1), would land tip 24 units off in x and 5 in y.
    tip->SetParent(otherChild);
    ExpectNear(tip->Position(), before, "tip keeps its place");
    ExpectNear(tip->LocalPosition(), otherChild->InverseTransformPoint(before), "tip's local position");
    CheckAll("after reparent");
}

// Records where its object stands when it wakes.
class WhereAmI : public Component {
    TM_COMPONENT(WhereAmI)
  public:
    Vector3 seen;
    void OnEnable() override { seen = gameObject()->Position(); }
};

TEST_F(WorldTransformTest, CopiesStandUnderTheirNewParentFromTheMomentTheyWake) {
    GameObject* prefab = scene().CreateObject("prefab");
    // Made inactive before the component is added, so that WhereAmI first wakes on the copy and
    // not on the template.
    prefab->SetActive(false);
    GameObject* prefabChild = prefab->CreateChild("child");
    prefabChild->SetLocalPosition({1, 0, 0});
    prefabChild->AddComponent<WhereAmI>();
    prefab->SetLocalPosition({100, 100, 0});
    (void)prefabChild->Position();  // the template's own place is remembered

    ReadAll();
    GameObject* copy = Instantiate(*prefab, otherChild);
    copy->SetActive(true);
    GameObject* copyChild = copy->Child(0);
    // Nothing moves between the waking and this check, so ByHand gives the place the component
    // should have seen. If the copy had taken over the template's remembered answer, seen would be
    // (101, 100, 0).
    ExpectNear(copyChild->GetComponent<WhereAmI>()->seen, ByHand(*copyChild).position, "seen on waking");
    CheckAll("after instantiate");

    otherChild->SetLocalPosition({0, 2, 0});
    CheckAll("after moving the copy's parent");
}

TEST_F(WorldTransformTest, ObjectsKeptAcrossASceneLoadStandAsRoots) {
    world.RegisterScene(1, "next", [](Scene&) {});
    mid->SetLocalPosition({4, 4, 0});
    // mid leaves root first so that it is kept as a root of its own, with leaf and tip below it,
    // and does not depend on a parent that goes with the old scene.
    mid->SetParent(nullptr);
    DontDestroyOnLoad(mid);
    mid->SetLocalRotation(60);
    ReadAll();
    // From here on root, other and otherChild may no longer exist, since they belonged to the
    // replaced scene. ReadAll would follow those pointers, so the rest of the test reads through
    // the persistent scene's roots.
    world.LoadSceneNow(1);
    ASSERT_FALSE(mid->IsDestroyed());
    for (auto& r : world.PersistentScene().Roots()) ExpectMatchesByHand(*r, "after load");
    mid->SetLocalScale({2, 2, 1});
    for (auto& r : world.PersistentScene().Roots()) ExpectMatchesByHand(*r, "after scaling");
}

// Many random changes, each followed by reads of random objects, so that stale and fresh answers
// are mixed in every order.
TEST_F(WorldTransformTest, RandomChangesAndReadsAgreeWithTheParentChain) {
    // The fixed seed repeats the same sequence of changes on each run with the same standard
    // library, so a failing step number can be reproduced.
    std::mt19937 rng(12345);
    std::vector<GameObject*> all = {root, mid, leaf, tip, other, otherChild};
    // Gives each of the six named objects one more child. The index stays below 6 while the vector
    // grows to twelve, so no extra gets an extra of its own.
    for (int i = 0; i < 6; ++i)
        all.push_back(all[static_cast<std::size_t>(i)]->CreateChild("extra" + std::to_string(i)));
    auto pick = [&] { return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(rng)]; };
    auto value = [&] { return std::uniform_real_distribution<float>(-5, 5)(rng); };
    for (int step = 0; step < 400; ++step) {
        GameObject* g = pick();
        switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
            case 0:
                // The elements of a braced list are evaluated from left to right, so the random
                // draws reach x, y and z in a fixed order.
                g->SetLocalPosition({value(), value(), value() / 10});
                break;
            case 1:
                g->SetLocalRotation(value() * 30);
                break;
            case 2:
                // Factors lie between 0.5 and 1.5, so a scale set here is neither zero nor
                // negative and the round trip in ExpectMatchesByHand stays possible.
                g->SetLocalScale({1 + value() / 10, 1 + value() / 10, 1});
                break;
            case 3:
                g->SetPosition({value(), value(), 0});
                break;
            case 4:
                g->SetRotation(value() * 20);
                break;
            case 5: {
                GameObject* p = pick();
                // Drawing g as its own parent makes it a root instead. The draw may also name an
                // object below g, and the test relies on SetParent not forming a cycle then:
                // ByHand would never reach a root.
                g->SetParent(p == g ? nullptr : p, std::uniform_int_distribution<int>(0, 1)(rng) == 0);
                break;
            }
            case 6:
                g->SetActive(!g->ActiveSelf());
                break;
        }
        for (int r = 0; r < 3; ++r) (void)pick()->Position();
        // A full check reads everything and so brings each remembered answer up to date. Doing it
        // on one step in twenty leaves long stretches in which old and new answers stay mixed.
        if (step % 20 == 0) CheckAll("step " + std::to_string(step));
    }
    CheckAll("end");
}

}  // namespace
