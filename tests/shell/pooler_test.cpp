/*
 * Checks a registry that clones template objects and hands hidden clones out again. Each template
 * has its own store; GetObj returns the earliest clone there whose status is Inactive, or makes a
 * new one under the given parent. A new clone has the status DontKnow and is not reused until it
 * has been hidden once. The caller marks a clone with Active before asking for the next, or a
 * hidden one comes back again; InActiveAll then frees the clones for the next refill.
 */
#include "shell/pooler.h"

#include <gtest/gtest.h>

#include <set>

#include "support/test_world.h"
#include "support/wiring_slips.h"

namespace {

using PoolerPack::IObjPooler;
using PoolerPack::ObjPoolerStatus;
using PoolerPack::Pooler;

class RowView : public PoolerPack::ObjPooler {
    TM_COMPONENT(RowView)
  public:
    int label = 0;
};

// A second pooled class, so that one object can carry two kinds of pooled view in the last test.
class BadgeView : public PoolerPack::ObjPooler {
    TM_COMPONENT(BadgeView)
};

// An owner that keeps its registry by value, as the list views do.
class RowList : public Platform::Component {
    TM_COMPONENT(RowList)
  public:
    Pooler pooler;
};

class PoolerTest : public TestSupport::WorldTest {
  protected:
    PoolerTest() {
        list = scene().CreateObject("List");
        // Neither the list nor the template stands at the origin, so a clone placed by local
        // instead of world position would be noticed.
        list->SetPosition({10, 20, 0});
        rowTemplate = MakeTemplate<RowView>("Row");
    }

    // A hidden example placed where its copies go, as owners lay them out.
    template <typename T>
    T* MakeTemplate(const std::string& name) {
        Platform::GameObject* go = list->CreateChild(name);
        go->SetLocalPosition({1, 2, 0});
        T* view = go->AddComponent<T>();
        // Clones take over the hidden state, so an owner can fill them in before they show.
        go->SetActive(false);
        return view;
    }

    Platform::GameObject* list = nullptr;
    RowView* rowTemplate = nullptr;
    Pooler pooler;
};

TEST_F(PoolerTest, FreshCopiesAreDistinctButAHiddenCopyIsHandedOutUntilShown) {
    RowView* a = pooler.GetObj(rowTemplate, list);
    RowView* b = pooler.GetObj(rowTemplate, list);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, rowTemplate);
    // DontKnow does not count as free, which is why the second request above made a clone of its
    // own.
    EXPECT_EQ(a->PoolerStatus(), ObjPoolerStatus::DontKnow);
    EXPECT_EQ(b->PoolerStatus(), ObjPoolerStatus::DontKnow);

    // Hiding everything also hides copies that were never shown.
    pooler.InActiveAll();
    EXPECT_EQ(a->PoolerStatus(), ObjPoolerStatus::Inactive);
    EXPECT_EQ(b->PoolerStatus(), ObjPoolerStatus::Inactive);

    // Not marking the copy means asking again returns it again.
    EXPECT_EQ(pooler.GetObj(rowTemplate, list), a);
    EXPECT_EQ(pooler.GetObj(rowTemplate, list), a);
    a->Active();
    // With a marked as shown, the next free clone in order of creation is b.
    EXPECT_EQ(pooler.GetObj(rowTemplate, list), b);
}

TEST_F(PoolerTest, RefreshedListReusesCopiesInCreationOrder) {
    std::vector<RowView*> shown;
    for (int i = 0; i < 3; ++i) {
        RowView* row = pooler.GetObj(rowTemplate, list);
        row->label = i;
        row->Active();
        shown.push_back(row);
    }
    EXPECT_EQ(pooler.GetPooler(rowTemplate).ListActive().size(), 3u);

    pooler.InActiveAll();
    for (RowView* row : shown) {
        EXPECT_FALSE(row->gameObject()->ActiveSelf());
        EXPECT_EQ(row->PoolerStatus(), ObjPoolerStatus::Inactive);
    }
    EXPECT_TRUE(pooler.GetPooler(rowTemplate).ListActive().empty());

    // A shorter list takes the first-made copies; no new object is made.
    const std::size_t children = list->ChildCount();
    RowView* first = pooler.GetObj(rowTemplate, list);
    EXPECT_EQ(first, shown[0]);
    first->Active();
    RowView* second = pooler.GetObj(rowTemplate, list);
    EXPECT_EQ(second, shown[1]);
    second->Active();
    EXPECT_EQ(list->ChildCount(), children);
    EXPECT_TRUE(first->gameObject()->ActiveInHierarchy());

    const auto active = pooler.GetPooler(rowTemplate).ListActive();
    ASSERT_EQ(active.size(), 2u);
    // The list holds interface pointers, so the row is converted before the two are compared.
    EXPECT_EQ(active[0], static_cast<IObjPooler*>(shown[0]));
    EXPECT_EQ(active[1], static_cast<IObjPooler*>(shown[1]));
}

TEST_F(PoolerTest, TemplatesPoolApartByObjectNotByClassOrName) {
    RowView* otherTemplate = MakeTemplate<RowView>("Row");  // same class, same name
    RowView* a = pooler.GetObj(rowTemplate, list);
    a->Active();
    // Showing and hiding makes this clone free. If stores were kept by class or by name, the other
    // template would now be given it.
    a->Inactive();
    RowView* b = pooler.GetObj(otherTemplate, list);
    EXPECT_NE(b, a);
    EXPECT_EQ(pooler.StoreCount(), 2u);
    EXPECT_EQ(pooler.GetObj(rowTemplate, list), a);
}

TEST_F(PoolerTest, EmptyTemplateGivesNothingAndMakesNoStore) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    EXPECT_EQ(pooler.GetObj<RowView>(nullptr, list), nullptr);
    EXPECT_EQ(pooler.StoreCount(), 0u);
    // A null template still yields a store that can be called, but it is not entered in the
    // registry, so the count stays 0.
    EXPECT_EQ(pooler.GetPooler<RowView>(nullptr).GetObj(nullptr, list), nullptr);
    EXPECT_EQ(pooler.StoreCount(), 0u);
    Pooler::PoolerStore store;
    EXPECT_EQ(store.GetObj(nullptr), nullptr);
    EXPECT_EQ(store.GetObj(nullptr, list), nullptr);
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(slips.Saw("template"));
}

TEST_F(PoolerTest, CopyAppearsWhereTheTemplateStandsUnderTheGivenParent) {
    Platform::GameObject* holder = scene().CreateObject("Holder");
    holder->SetPosition({-5, 0, 0});
    RowView* row = pooler.GetObj(rowTemplate, holder);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameObject()->Parent(), holder);
    const Platform::Vector3 at = row->gameObject()->Position();
    // The template stands at 10 + 1 = 11 and 20 + 2 = 22 in the world. Keeping its local position
    // under the holder would give -4 and 2 instead.
    EXPECT_FLOAT_EQ(at.x, 11);
    EXPECT_FLOAT_EQ(at.y, 22);
    // Copies of a hidden template stay hidden until shown.
    EXPECT_FALSE(row->gameObject()->ActiveSelf());
    row->Active();
    EXPECT_TRUE(row->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(row->PoolerStatus(), ObjPoolerStatus::Active);
}

TEST_F(PoolerTest, CopyDestroyedWithItsParentIsNeverHandedOutAgain) {
    Platform::GameObject* holder = scene().CreateObject("Holder");
    RowView* gone = pooler.GetObj(rowTemplate, holder);
    gone->Active();
    // Now free, this clone would be the first choice for the next request if its store still held
    // it.
    gone->Inactive();
    Platform::Destroy(holder);
    // Destroying takes effect with the frame, so one has to pass before the store is asked again.
    Frames(1);

    RowView* fresh = pooler.GetObj(rowTemplate, list);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDestroyed());
    EXPECT_EQ(fresh->gameObject()->Parent(), list);
    // The destroyed clone has left the store, and the fresh one is its only entry.
    EXPECT_EQ(pooler.GetPooler(rowTemplate).All().size(), 1u);
    pooler.InActiveAll();  // must not touch the destroyed copy
    EXPECT_EQ(fresh->PoolerStatus(), ObjPoolerStatus::Inactive);
}

TEST_F(PoolerTest, CopiedOwnerStartsWithAnEmptyRegistry) {
    Platform::GameObject* ownerObject = scene().CreateObject("Owner");
    auto* owner = ownerObject->AddComponent<RowList>();
    RowView* row = owner->pooler.GetObj(rowTemplate, list);
    row->Active();
    row->Inactive();

    // Clones the component together with the registry it holds by value; the clone's registry must
    // not take over the entries.
    RowList* copy = Platform::Instantiate(*owner);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pooler.StoreCount(), 0u);
    // The first owner's row is hidden and free, so a copied registry would hand it out here and
    // two owners would share one row.
    EXPECT_NE(copy->pooler.GetObj(rowTemplate, list), row);
}

TEST_F(PoolerTest, TemplateWhosePooledViewIsAnotherClassIsRefusedWithALog) {
    // The copy's pooled view is the first one on the object, which is not the asked class.
    Platform::GameObject* go = list->CreateChild("Mixed");
    // Added before the badge, so a search for the pooled view on the clone finds this class first.
    go->AddComponent<RowView>();
    auto* badge = go->AddComponent<BadgeView>();
    go->SetActive(false);
    Platform::Log::SetEnabled(true);
    Platform::LogCapture capture;
    EXPECT_EQ(pooler.GetObj(badge, list), nullptr);
    // One refusal gives exactly one entry, which names the template's object so that the wrong
    // wiring can be found.
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].level, Platform::LogLevel::Error);
    EXPECT_NE(capture.Entries()[0].text.find("Mixed"), std::string::npos);
}

}  // namespace
