#pragma once
// The drops pets make: gold or hearts that pay when tapped or at the end of their life, the
// bonus drop that pays at once and offers more through an advertisement, and the generator that
// makes them from a template.
#include <vector>

#include "persistence/money.h"
#include "pets/text_fly_up.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/task.h"
#include "shell/pooler.h"

namespace Pet {
namespace Gold {

class IDropItemView {
  public:
    virtual ~IDropItemView() = default;
    virtual void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold,
                       Platform::Vector3 worldPosition) = 0;
    virtual Platform::GameObject* Transform() = 0;
    // Pays what it still owes now (before a save, when the farm is hidden) and goes away.
    virtual void Settle() = 0;
};

// A drop pops out of where it was made and lands a little further.
class DropMotion {
  public:
    void Start(Platform::GameObject* g, Platform::Vector3 from);
    void Step(Platform::GameObject* g, float dt);

  private:
    Platform::Vector3 _from, _to;
    float _t = 1;
};

// Gold or hearts (the store it is wired to). Pays its amount exactly once: when tapped, at the
// end of its life, or, if it goes away before either (the farm hidden, a save, the scene gone),
// then.
class GoldView : public PoolerPack::ObjPooler, public IDropItemView, public Platform::IPointerClickHandler {
    TM_COMPONENT(GoldView)
  public:
    float aliveTime = 6;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;
    Platform::EventSlot<> onPaid;

    void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Platform::Vector3 worldPosition) override;
    Platform::GameObject* Transform() override { return gameObject(); }
    void Settle() override;
    void OnClick() { _clicked = true; }
    void OnPointerClick(const Platform::PointerEventData&) override { OnClick(); }
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool Owing() const { return _owing; }
    double Amount() const { return _gold; }

  private:
    Platform::Task IeAutoHide();
    void Pay();
    double _gold = 0;
    Platform::Ref<TextFlyUpGenerator> _textFlyUpGenerator;
    bool _clicked = false;
    bool _owing = false;
    DropMotion _motion;
};

// The bonus drop pays when it shows; a tap offers more through an advertisement.
class AdsBonusGoldView : public PoolerPack::ObjPooler,
                         public IDropItemView,
                         public Platform::IPointerClickHandler {
    TM_COMPONENT(AdsBonusGoldView)
  public:
    float aliveTime = 5;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;
    Platform::EventSlot<> onClicked;

    void Setup(TextFlyUpGenerator* textFlyUpGenerator, double gold, Platform::Vector3 worldPosition) override;
    Platform::GameObject* Transform() override { return gameObject(); }
    void Settle() override { Inactive(); }
    void OnClick() { _clicked = true; }
    void OnPointerClick(const Platform::PointerEventData&) override { OnClick(); }
    void Update() override;
    double Amount() const { return _gold; }

  private:
    Platform::Task IeAutoHide();
    bool _clicked = false;
    double _gold = 0;
    DropMotion _motion;
};

class GoldGenerator : public Platform::Component {
    TM_COMPONENT(GoldGenerator)
  public:
    Platform::Ref<TextFlyUpGenerator> textFlyUpGenerator;
    Platform::InterfaceObject<IDropItemView> template_;

    void Generate(double gold, Platform::Vector3 position);
    // Every drop still in the air pays now.
    void SettleAll();
    std::vector<IDropItemView*> ActiveDrops();
    void OnDisable() override { SettleAll(); }

  private:
    PoolerPack::Pooler _pooler;
};

}  // namespace Gold
}  // namespace Pet
