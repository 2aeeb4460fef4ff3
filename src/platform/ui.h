#pragma once
// The interface layer: canvases scaled to a reference resolution, rectangles with anchors
// and pivots, images, text labels, buttons, scroll views and masks. Plain data that the
// backend draws over the world; pointer input reaches it before the world.
#include <string>

#include "platform/event.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace Platform {

// A rectangle placed inside its parent's rectangle. Anchors are fractions of the parent;
// anchoredPosition is the pivot's offset from the anchor reference point; sizeDelta is the
// size beyond the anchors' span. Units are canvas units (reference pixels).
class RectTransform : public Component {
    TM_COMPONENT(RectTransform)
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Lower-left and upper-right corners relative to the anchor corners.
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Fills the parent (anchors 0..1, no offsets).
    void Stretch();
    void SetSize(Vector2 size) { sizeDelta = size; }

    // The rectangle in canvas units, from the canvas's bottom left, before scale.
    Rect GetRect() const;
    // The rectangle as drawn: scaled about the pivot by the objects' local scales.
    Rect GetDrawnRect() const;
    // The same in screen pixels (bottom-left origin).
    Rect GetScreenRect() const;
    class Canvas* GetCanvas() const;
    // The parent's rectangle (or the canvas's) that anchors refer to.
    Rect ParentRect() const;
};

// How a canvas meets a screen of another shape than its reference resolution.
enum class ScreenMatchMode {
    // Blends keeping the width and keeping the height by matchWidthOrHeight (0 = width, 1 = height).
    MatchWidthOrHeight,
    // Keeps the reference width on screens narrower than the reference and the reference height on
    // wider ones, so the whole reference rectangle is always inside the screen.
    Expand,
};

// The root of an interface tree. Scales the reference resolution to the screen.
class Canvas : public Component {
    TM_COMPONENT(Canvas)
  public:
    Vector2 referenceResolution{720, 1280};
    // Expand: an interface laid out for the reference resolution never runs off a phone of
    // another shape or a landscape window.
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    float ScaleFactor() const;
    // The canvas size in canvas units.
    Vector2 Size() const;
};

// Alpha and input for a whole subtree (popups fade and block input through it).
class CanvasGroup : public Component {
    TM_COMPONENT(CanvasGroup)
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Graphic : public Component {
  public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Combined alpha of the canvas groups above, times the colour's alpha.
    float EffectiveAlpha() const;
    // The colour multiplier of the turned-off controls on this object and above it: white
    // unless the graphic belongs to a control that cannot be pressed.
    Color EffectiveTint() const;
};

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
    TM_COMPONENT(Image)
  public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    float fillAmount = 1;
    bool preserveAspect = false;

    // Where a simple image's picture goes inside its box: the whole box, or with preserveAspect
    // the largest centred box of the picture's shape (an emoji is square).
    Rect PictureBox(Rect box) const;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A text label.
class Text : public Graphic {
    TM_COMPONENT(Text)
  public:
    Text() { raycastTarget = false; }
    std::string text;
    int fontSize = 36;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = true;
    bool wrap = true;
    Color outlineColor = Color::Clear();
    // A text too long for its rectangle (another language, a large number) is drawn smaller, a
    // pixel at a time down to minFontSize, and only below that cut with an ellipsis.
    bool shrinkToFit = true;
    int minFontSize = 0;  // 0: kFitFloor of fontSize
    static constexpr float kFitFloor = 0.6f;
    int FitFloor() const;
};

// A control that can be made non-interactable. While it is, it and everything drawn below it
// are multiplied by disabledTint, so a control that cannot be pressed never looks like one that
// can. (A canvas group that blocks input, as a popup does while it opens, does not grey.)
class Selectable : public Component {
  public:
    bool interactable = true;
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.75f};
    // Interactable, and no canvas group above forbids it.
    bool IsInteractable() const;
    // disabledTint while this control is turned off, white otherwise.
    Color Tint() const;
};

class Button : public Selectable, public IPointerClickHandler {
    TM_COMPONENT(Button)
  public:
    EventSlot<> onClick;
    void OnPointerClick(const PointerEventData& e) override;
    // Presses the button as a player's tap would (the scripted driver uses it).
    void Press();
};

// A horizontal or vertical view on a larger content strip that follows drags.
class ScrollRect : public Component, public IDragHandler {
    TM_COMPONENT(ScrollRect)
  public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = false;
    void OnDrag(const PointerEventData& e) override;
};

// Clips the drawing and the pointer input of its children to its own rectangle.
class Mask : public Component {
    TM_COMPONENT(Mask)
};

class UiSystem {
  public:
    // Registers the interface raycaster with the input layer.
    static void Install();
    // Topmost raycast target at a screen point, respecting masks and canvas groups.
    static GameObject* Raycast(Vector2 screen);
    // Every canvas in draw order (lowest sortingOrder first).
    static std::vector<Canvas*> Canvases();
    // Converts a screen point (pixels, bottom left) to canvas units of a canvas.
    static Vector2 ScreenToCanvas(const Canvas& c, Vector2 screen);
};

}  // namespace Platform
