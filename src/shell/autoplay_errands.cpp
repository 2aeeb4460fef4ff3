/*
 * Keeps a single list of errand pointers that it does not own. Joining skips null and repeats and
 * appends, so list order is join order; leaving when not listed changes nothing.
 */
#include "shell/autoplay_errands.h"

#include <algorithm>

namespace Shell {
namespace {
std::vector<IAutoplayErrand*>& Errands() {
    static std::vector<IAutoplayErrand*> errands;
    return errands;
}
}  // namespace

void JoinAutoplay(IAutoplayErrand* errand) {
    auto& all = Errands();
    if (errand && std::find(all.begin(), all.end(), errand) == all.end()) all.push_back(errand);
}

void LeaveAutoplay(IAutoplayErrand* errand) {
    auto& all = Errands();
    all.erase(std::remove(all.begin(), all.end(), errand), all.end());
}

const std::vector<IAutoplayErrand*>& AutoplayErrands() {
    return Errands();
}

}  // namespace Shell
