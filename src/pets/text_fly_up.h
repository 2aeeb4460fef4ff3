/*
 * Pairs a rising, fading label with the component that spawns it from a template.
 */
#pragma once
// The amounts that float up from a drop or the nest, pooled.
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "shell/pooler.h"

namespace Pet {

class TextFlyUpView : public PoolerPack::ObjPooler {
    TM_COMPONENT(TextFlyUpView)
  public:
    // Seconds until the view retires. Keep it at least fadeAfter plus the 1.2 second fade, or the
    // text vanishes while still partly visible.
    static constexpr float kLife = 3;
    Platform::Ref<Platform::TextRenderer> textView;
    float riseSpeed = 0.9f;
    float fadeAfter = 1.0f;
    void Setup(const std::string& s, Platform::Vector3 worldPosition);
    void Update() override;

  private:
    float _age = 0;
};

class TextFlyUpGenerator : public Platform::Component {
    TM_COMPONENT(TextFlyUpGenerator)
  public:
    Platform::Ref<TextFlyUpView> template_;
    void Generate(const std::string& s, Platform::Vector3 worldPosition);

  private:
    PoolerPack::Pooler _pooler;
};

}  // namespace Pet
