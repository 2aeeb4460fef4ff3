/*
 * Keeps errands in the order they joined, as bare pointers it does not own, and counts failed
 * tries until an errand gives up its visit.
 */
#include "shell/autoplay_errands.h"

#include <algorithm>

#include "platform/log.h"

namespace Shell {
namespace {
std::vector<IAutoplayErrand*>& Errands() {
    static std::vector<IAutoplayErrand*> errands;
    return errands;
}
}  // namespace

void JoinAutoplay(IAutoplayErrand* errand) {
    auto& all = Errands();
    // Null and repeated errands are ignored.
    if (errand && std::find(all.begin(), all.end(), errand) == all.end()) all.push_back(errand);
}

void LeaveAutoplay(IAutoplayErrand* errand) {
    auto& all = Errands();
    all.erase(std::remove(all.begin(), all.end(), errand), all.end());
}

bool ErrandPatience::Missed(const std::string& errand, const std::string& why) {
    if (_gaveUp) return true;
    // With 3 tries, the first two misses return false; the third logs and returns true, as do
    // later ones until Reset().
    if (++_misses < _tries) return false;
    _gaveUp = true;
    Platform::Log::Warning("autoplay: {0} gives up this visit after {1} tries: {2}", errand, _misses, why);
    return true;
}

void ErrandPatience::GiveUp(const std::string& errand, const std::string& why) {
    if (_gaveUp) return;
    _gaveUp = true;
    Platform::Log::Warning("autoplay: {0} gives up this visit: {1}", errand, why);
}

const std::vector<IAutoplayErrand*>& AutoplayErrands() {
    return Errands();
}

}  // namespace Shell
