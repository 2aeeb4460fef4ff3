/*
 * Settles the pixel size a picture or emoji is made at and builds the key that names it at that
 * size. The picture's info and the slice scale pick the rule; drawn sizes and emoji then pass
 * through ExactAllowed, which counts sizes per picture and, once the limit is reached, sends new
 * ones to SizeBucket. The counts last until Forget, so the same request can get another size
 * later.
 */
#include "platform/picture_sizes.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace Platform {

// Rounds up to the next power of 2^(1/8): 100 gives k = 54, so 108. The 1e-6 keeps a size that is
// already a step where it is: 64 must not slip to 70 through rounding error.
int SizeBucket(float px) {
    if (px <= 4) return 4;
    const double step = std::pow(2.0, 1.0 / 8.0);
    const double k = std::ceil(std::log(px) / std::log(step) - 1e-6);
    return static_cast<int>(std::lround(std::pow(step, k)));
}

bool PictureSizes::ExactAllowed(const std::string& name, const std::string& key, const Kept& kept) {
    if (kept && kept(key)) return true;
    std::unordered_set<std::string>& sizes = _exact[name];
    if (sizes.count(key)) return true;
    if (sizes.size() >= kExactSizes) return false;
    sizes.insert(key);
    return true;
}

std::optional<PictureSizes::Choice> PictureSizes::For(const std::string& name, float drawW, float drawH,
                                                      float sliceScale, int screenW, int screenH,
                                                      const Kept& kept) {
    Choice c;
    c.info = Pictures::Info(name);
    if (!c.info.known) {
        if (_warned.insert(name).second) Log::Warning("Unknown sprite: {0}", name);
        return std::nullopt;
    }
    if (c.info.fullScreen) {
        c.w = screenW;
        c.h = screenH;
    } else if (sliceScale > 0) {
        // Rounding to eighths lets nearly equal scales share an entry: 1.3 becomes 1.25, so a base
        // of 128 gives 160.
        const float k = std::max(0.25f, std::round(sliceScale * 8) / 8);
        c.w = std::max(4, static_cast<int>(std::lround(static_cast<float>(c.info.baseWidth) * k)));
        c.h = std::max(4, static_cast<int>(std::lround(static_cast<float>(c.info.baseHeight) * k)));
        c.border = static_cast<int>(std::lround(static_cast<float>(c.info.border) * k));
    } else if (c.info.baseWidth <= 8) {
        c.w = c.h = c.info.baseWidth;  // flat colours scale for free
    } else {
        c.w = std::max(1, static_cast<int>(std::lround(std::min(drawW, 2048.0f))));
        c.h = std::max(1, static_cast<int>(std::lround(std::min(drawH, 2048.0f))));
        // This must spell the same key as the one built below, or kept is asked about another
        // picture; the border is 0 on this path, hence b0.
        if (!ExactAllowed(name, name + "@" + std::to_string(c.w) + "x" + std::to_string(c.h) + "b0", kept)) {
            // 2048 is itself a step, so rounding up does not pass the cap.
            c.w = SizeBucket(std::min(drawW, 2048.0f));
            c.h = SizeBucket(std::min(drawH, 2048.0f));
        }
    }
    c.key = name + "@" + std::to_string(c.w) + "x" + std::to_string(c.h) + "b" + std::to_string(c.border);
    return c;
}

PictureSizes::Choice PictureSizes::Emoji(const std::string& utf8, float drawPx, const Kept& kept) {
    Choice c;
    int px = std::max(1, static_cast<int>(std::lround(std::min(drawPx, 512.0f))));
    c.key = "emoji:" + utf8 + "@" + std::to_string(px);
    if (!ExactAllowed("emoji:" + utf8, c.key, kept)) {
        px = SizeBucket(std::min(drawPx, 512.0f));
        c.key = "emoji:" + utf8 + "@" + std::to_string(px);
    }
    c.w = c.h = px;
    return c;
}

}  // namespace Platform
