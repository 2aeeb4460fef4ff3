#pragma once
// The size a drawing backend makes a picture at, and the key it keeps it under: the same rules
// on every backend, so a picture is made once per size whichever draws it.
//  - a background fills the screen; a nine-slice panel is made at its base size times the
//    interface's scale (corners stay 1:1); a flat colour at its tiny base size;
//  - anything else at the exact size it is drawn, so it is copied, never scaled, frame after
//    frame, until a picture has been seen at kExactSizes sizes (an animation scales it through
//    many): then at one of a few steps (SizeBucket).
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/pictures.h"

namespace Platform {

// Sizes a picture is made at past its exact ones: steps of about 9 %, so animated scales reuse
// a few entries and a picture is never drawn more than a little larger or smaller than it was
// made.
int SizeBucket(float px);

class PictureSizes {
  public:
    static constexpr std::size_t kExactSizes = 24;

    struct Choice {
        std::string key;
        int w = 0, h = 0, border = 0;
        PictureInfo info;
    };
    // Whether the backend already keeps a picture under a key (it may be made at that size
    // however many sizes the picture has).
    using Kept = std::function<bool(const std::string& key)>;

    // The picture `name` drawn drawW × drawH (sliceScale > 0: as a nine-slice at that scale) on a
    // screen of screenW × screenH. None for a picture the art does not know, logged once.
    std::optional<Choice> For(const std::string& name, float drawW, float drawH, float sliceScale,
                              int screenW, int screenH, const Kept& kept);
    // An emoji drawn drawPx high: its pixel size and key.
    Choice Emoji(const std::string& utf8, float drawPx, const Kept& kept);
    // Whether `name` may be made at one more exact size, kept as `key` (it is kept already, or
    // the picture has not been made at kExactSizes sizes yet); a yes counts the size.
    bool ExactAllowed(const std::string& name, const std::string& key, const Kept& kept);
    // The pictures are gone (an atlas made afresh): their sizes start counting again.
    void Forget() { _exact.clear(); }

  private:
    // Sizes are counted once each, so a picture that was put away and is made again (a popup's
    // panel opened another time) keeps its exact size.
    std::unordered_map<std::string, std::unordered_set<std::string>> _exact;
    std::unordered_set<std::string> _warned;
};

}  // namespace Platform
