#pragma once
// Keyboard play for desktop players: the arrow keys move a highlight between the free tiles, Enter
// or Space picks the highlighted tile, 1, 2 and 3 press the booster buttons. Every key acts
// through the same tap a pointer would make on the tile or the button, so every rule of a tap
// (covered tiles, a full tray, boosters that cannot act, sounds) applies unchanged. The highlight
// shows only once a key has been pressed, and not while a popup or an advertisement is open;
// keys then do nothing.
#include <array>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "puzzle/level_generator.h"
#include "shell/popup.h"

namespace GameComponents {

enum class KeyDirection { Left, Right, Up, Down };

// Choosing the next tile, on screen positions (pixels, y up).
struct KeyboardTarget {
    Platform::Vector2 screen;
    int deep = 0;  // smaller is nearer the player
};
// The nearest target in the direction from `from`: only targets ahead by more than `minAhead`
// and no further to the side than twice as far ahead count; the sideways distance weighs double.
// Ties go to the smaller sideways distance, then the higher layer, then the earlier target.
// Nothing when no target lies that way.
std::optional<std::size_t> NearestInDirection(Platform::Vector2 from, KeyDirection direction,
                                              const std::vector<KeyboardTarget>& targets, float minAhead);
// The target nearest to a point; ties go to the higher layer, then the earlier target.
std::optional<std::size_t> NearestTo(Platform::Vector2 point, const std::vector<KeyboardTarget>& targets);

class KeyboardPlay : public Platform::Component {
    TM_COMPONENT(KeyboardPlay)
  public:
    // How much larger than its tile the highlight ring is drawn.
    static constexpr float kHighlightScale = 1.16f;
    // A tile must lie this share of a tile's width ahead to count as "in that direction".
    static constexpr float kMinAheadTiles = 0.1f;

    Platform::Ref<LevelGenerator> generator;
    // Pressed by the keys 1, 2 and 3 (shuffle, undo, auto-pick).
    std::array<Platform::Ref<Platform::Button>, 3> boosterButtons;
    Platform::Ref<Ui::PopupEvent> popupEvent;
    // The ring drawn over the highlighted tile; its object is shown and hidden here.
    Platform::Ref<Platform::SpriteRenderer> highlight;

    void OnEnable() override;
    void Update() override;
    // Keys wake the loop; a tile it follows moves only while something animates.
    double UpdateDueIn() const override { return kNotDue; }
    void OnDisable() override;

    // The highlighted tile, or null while none is (keys not used yet, no free tile).
    ICellView* Highlighted() const;
    bool HighlightShown() const;

  private:
    struct Candidate {
        ICellView* cell;
        KeyboardTarget target;
    };
    std::vector<Candidate> FreeTiles(ILevelView& level) const;
    // The free tiles now and the highlighted one among them, moving the highlight to the
    // nearest free tile when its own is no longer free; nothing when no tile is free.
    std::optional<std::size_t> Settle(ILevelView& level, std::vector<Candidate>& free,
                                      std::vector<KeyboardTarget>& targets);
    static Platform::Camera* CameraOf(ILevelView& level);
    static float MinAhead(ILevelView& level, const ICellView& cell);
    bool KeysBlocked() const;
    void ShowHighlight(bool on);
    void FollowTile();

    bool _engaged = false;
    Platform::Ref<ICellView> _current;
    std::optional<Platform::Vector2> _lastScreen;
    Platform::Subscription _follow;
};

}  // namespace GameComponents
