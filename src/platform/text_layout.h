#pragma once
// Laying a label's text out in its box: measuring lines, wrapping at spaces, and shrinking the
// text a pixel at a time until it fits, down to a floor below which it is cut with an ellipsis.
// The window's backend installs a measurer that asks its fonts; without one (headless runs,
// tests, tools) a table of the interface font's advance widths measures the same text to within
// a few per cent, so a label that fits headless fits in the window.
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

class Text;
class RectTransform;

class ITextMeasurer {
  public:
    virtual ~ITextMeasurer() = default;
    // Width in pixels of one line (no line breaks) at a pixel size.
    virtual float LineWidth(const std::string& line, bool bold, int px) = 0;
    // Distance from one line's top to the next line's top.
    virtual float LineSkip(bool bold, int px) = 0;
};

// The headless measurer: the interface font's advances from a table made from the font
// (tools/font-metrics.cpp); colour emoji as the backend scales them; anything else at an
// average width.
class TableTextMeasurer final : public ITextMeasurer {
  public:
    float LineWidth(const std::string& line, bool bold, int px) override;
    float LineSkip(bool bold, int px) override;
};

// Decodes one UTF-8 code point at byte i into cp; gives its length in bytes (1 on a bad byte,
// which reads as U+FFFD), so a walk over damaged text still moves on.
int DecodeUtf8(const std::string& s, std::size_t i, std::uint32_t& cp);

namespace TextMeasure {
// The installed measurer, or the table when none is.
ITextMeasurer& Current();
// The backend installs its own (null puts the table back). Not owned.
void Install(ITextMeasurer* measurer);
}  // namespace TextMeasure

struct TextFit {
    int px = 0;                      // pixel size chosen
    std::vector<std::string> lines;  // as they are drawn
    float width = 0, height = 0;     // of the block, in pixels
    bool shrunk = false;             // drawn smaller than asked
    bool truncated = false;          // did not fit at the floor: cut with an ellipsis
    std::string Joined() const;      // the lines with '\n' between them
};

// Lines of `text` no wider than maxWidth where spaces allow (maxWidth <= 0: only at '\n').
std::vector<std::string> WrapText(ITextMeasurer& m, const std::string& text, bool bold, int px,
                                  float maxWidth);

// Lays the text out in a box of boxW x boxH pixels: at px if it fits, else at the largest size
// down to minPx that does, else at minPx with the lines that do not fit left out and the last
// one shown cut with "…". A block fits when no line is wider than the box and its lines (the
// last counted to its pixel size, not its line gap) are no taller than it. A box too low for
// two lines at px is not wrapped.
TextFit FitText(ITextMeasurer& m, const std::string& text, int px, int minPx, bool bold, bool wrap,
                float boxW, float boxH);

// A label as it is drawn at `scale` pixels per canvas unit: at its font size if it does not
// shrink to fit, else fitted into its rectangle down to its floor.
TextFit FitLabel(ITextMeasurer& m, const Text& label, const RectTransform& box, float scale);

}  // namespace Platform
