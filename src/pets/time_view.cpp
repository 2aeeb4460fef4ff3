/*
 * Formats a remaining time as clock text and shows or hides the label's group.
 */
#include "pets/time_view.h"

#include <fmt/format.h>

#include <cmath>

namespace Pet {

void TimeView::Show(double seconds) {
    // Rounding to whole milliseconds makes 59.9996 seconds read 01:00, not 00:59.
    const double ms = std::round(seconds * 1000.0);
    const Platform::TimeSpan span = Platform::TimeSpan::FromMilliseconds(ms);
    if (textView) textView->text = GetString(span);
    if (groupStore) groupStore->SetActive(true);
}

void TimeView::Hide() {
    if (groupStore) groupStore->SetActive(false);
}

std::string TimeView::GetString(Platform::TimeSpan ts) {
    // Never a negative countdown: a wait that is over reads as nothing left.
    if (ts < Platform::TimeSpan::Zero()) ts = Platform::TimeSpan::Zero();
    if (ts.TotalHours() < 1) return fmt::format("{:02}:{:02}", ts.Minutes(), ts.Seconds());
    // Whole hours are not wrapped into days: 90000 seconds reads 25:00:00.
    return fmt::format("{:02}:{:02}:{:02}", static_cast<long long>(ts.TotalHours()), ts.Minutes(),
                       ts.Seconds());
}

}  // namespace Pet
