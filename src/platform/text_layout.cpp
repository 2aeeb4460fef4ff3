#include "platform/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui.h"

namespace Platform {

int DecodeUtf8(const std::string& s, std::size_t i, std::uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((cc >> 6) != 2) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    return len;
}

namespace {

struct GlyphAdvance {
    std::uint32_t cp;
    int regular, bold;
};
#include "platform/text_metrics_table.inc"

// Thousandths of the pixel size.
constexpr int kUnknownAdvance = 600;
// The backend draws a colour emoji 1.1 times the pixel size tall, and the font's pictures are
// a little wider than tall.
constexpr int kEmojiAdvance = 1169;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Parts of an emoji sequence that draw nothing of their own.
bool IsJoiner(std::uint32_t cp) {
    return cp == 0x200D || cp == 0xFE0F || cp == 0xFE0E || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x20E3;
}
bool IsEmoji(std::uint32_t cp) {
    return cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF);
}

int Advance(std::uint32_t cp, bool bold) {
    if (IsJoiner(cp)) return 0;
    const auto* end = std::end(kGlyphAdvances);
    const auto* it = std::lower_bound(std::begin(kGlyphAdvances), end, cp,
                                      [](const GlyphAdvance& g, std::uint32_t v) { return g.cp < v; });
    if (it != end && it->cp == cp) return bold ? it->bold : it->regular;
    return IsEmoji(cp) ? kEmojiAdvance : kUnknownAdvance;
}

// Byte offsets where each code point of s starts (joiners stay with what they join).
std::vector<std::size_t> CharStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        const int len = DecodeUtf8(s, i, cp);
        if (!IsJoiner(cp) || starts.empty()) starts.push_back(i);
        i += static_cast<std::size_t>(len);
    }
    return starts;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The longest start of `line` that fits maxWidth with an ellipsis after it.
std::string CutWithEllipsis(ITextMeasurer& m, const std::string& line, bool bold, int px, float maxWidth) {
    const std::vector<std::size_t> starts = CharStarts(line);
    std::size_t lo = 0, hi = starts.size();  // characters kept
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        const std::string trial = TrimRight(line.substr(0, mid < starts.size() ? starts[mid] : line.size()));
        if (m.LineWidth(trial + kEllipsis, bold, px) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return TrimRight(line.substr(0, lo < starts.size() ? starts[lo] : line.size())) + kEllipsis;
}

ITextMeasurer* gInstalled = nullptr;

}  // namespace

float TableTextMeasurer::LineWidth(const std::string& line, bool bold, int px) {
    long long units = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::uint32_t cp = 0;
        i += static_cast<std::size_t>(DecodeUtf8(line, i, cp));
        units += Advance(cp, bold);
    }
    return static_cast<float>(units) * static_cast<float>(px) / 1000.0f;
}

float TableTextMeasurer::LineSkip(bool bold, int px) {
    return static_cast<float>((bold ? kBoldLine : kRegularLine)[1]) * static_cast<float>(px) / 1000.0f;
}

ITextMeasurer& TextMeasure::Current() {
    static TableTextMeasurer table;
    return gInstalled ? *gInstalled : table;
}

void TextMeasure::Install(ITextMeasurer* measurer) {
    gInstalled = measurer;
}

std::string TextFit::Joined() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

std::vector<std::string> WrapText(ITextMeasurer& m, const std::string& text, bool bold, int px,
                                  float maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (maxWidth <= 0) {
            lines.push_back(para);
        } else {
            std::string cur;
            std::size_t i = 0;
            while (i < para.size()) {
                const std::size_t sp = para.find(' ', i);
                const std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                const std::string trial = cur.empty() ? word : cur + " " + word;
                if (!cur.empty() && m.LineWidth(trial, bold, px) > maxWidth) {
                    lines.push_back(cur);
                    cur = word;
                } else {
                    cur = trial;
                }
                if (sp == std::string::npos) break;
                i = sp + 1;
            }
            lines.push_back(cur);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

namespace {
// The text at one size, broken into lines no wider than wrapWidth (0: only at line breaks).
TextFit LayOut(ITextMeasurer& m, const std::string& text, bool bold, int px, float wrapWidth) {
    TextFit f;
    f.px = px;
    f.lines = WrapText(m, text, bold, px, wrapWidth);
    for (const std::string& l : f.lines) f.width = std::max(f.width, m.LineWidth(l, bold, px));
    f.height = m.LineSkip(bold, px) * static_cast<float>(f.lines.size() - 1) + static_cast<float>(px);
    return f;
}

// The text at the smallest size still too large for its box: the lines that fit are kept and
// the last one kept, and any too wide, end in an ellipsis.
TextFit CutToBox(ITextMeasurer& m, TextFit f, bool bold, float boxW, float boxH) {
    const int px = f.px;
    const float skip = m.LineSkip(bold, px);
    const auto room = static_cast<std::size_t>(
        std::max(1.0f, 1 + std::floor((boxH - static_cast<float>(px)) / std::max(1.0f, skip))));
    if (f.lines.size() > room) {
        f.lines.resize(room);
        f.lines.back() += kEllipsis;  // cut below so the mark always shows
        f.truncated = true;
    }
    f.width = 0;
    for (std::string& l : f.lines) {
        if (m.LineWidth(l, bold, px) > boxW) {
            l = CutWithEllipsis(m, l, bold, px, boxW);
            f.truncated = true;
        }
        f.width = std::max(f.width, m.LineWidth(l, bold, px));
    }
    f.height = skip * static_cast<float>(f.lines.size() - 1) + static_cast<float>(px);
    return f;
}
}  // namespace

TextFit FitText(ITextMeasurer& m, const std::string& text, int px, int minPx, bool bold, bool wrap,
                float boxW, float boxH) {
    px = std::max(1, px);
    minPx = std::clamp(minPx, 1, px);
    if (text.empty()) {
        TextFit empty;
        empty.px = px;
        empty.lines = {""};
        return empty;
    }
    // A box made for one line at the asked size keeps its text on one line: "Level" over a lone
    // "9" reads worse than a smaller "Level 9".
    if (boxH < static_cast<float>(px) + m.LineSkip(bold, px)) wrap = false;
    const float wrapWidth = wrap ? boxW : 0;
    auto fits = [&](const TextFit& f) { return f.width <= boxW && f.height <= boxH; };
    TextFit f = LayOut(m, text, bold, px, wrapWidth);
    if (fits(f)) return f;
    // Sizes that fit form a run from minPx up: the largest is found by halving.
    int lo = minPx, hi = px - 1;
    TextFit best;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        TextFit t = LayOut(m, text, bold, mid, wrapWidth);
        if (fits(t)) {
            best = std::move(t);
            found = true;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found) {
        best.shrunk = true;
        return best;
    }
    f = CutToBox(m, LayOut(m, text, bold, minPx, wrapWidth), bold, boxW, boxH);
    f.shrunk = minPx < px;
    return f;
}

TextFit FitLabel(ITextMeasurer& m, const Text& label, const RectTransform& box, float scale) {
    const int px = static_cast<int>(std::lround(static_cast<float>(label.fontSize) * scale));
    const Rect r = box.GetRect();
    const float w = r.width * scale, h = r.height * scale;
    if (!label.shrinkToFit) return LayOut(m, label.text, label.bold, px, label.wrap ? std::floor(w) : 0);
    const int floorPx = static_cast<int>(std::lround(static_cast<float>(label.FitFloor()) * scale));
    return FitText(m, label.text, px, floorPx, label.bold, label.wrap, std::floor(w), std::floor(h));
}

}  // namespace Platform
