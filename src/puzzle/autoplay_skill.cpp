/*
 * Takes the autoplay skill option out of the command line and keeps its value in a single
 * function-local static. The static stays empty until a valid option has been parsed, so
 * extraction has to run before the skill is read. When the option is given twice, the later value
 * wins.
 */
#include "puzzle/autoplay_skill.h"

#include <charconv>

#include "platform/app.h"

namespace Puzzle {

std::optional<double>& AutoplaySkill() {
    static std::optional<double> skill;
    return skill;
}

bool ExtractAutoplaySkill(std::vector<std::string>& args, std::string& error) {
    Platform::AddAppUsage(
        "  --autoplay-skill S with autoplay: play as a casual player of skill S (0 ... 1: the share of\n"
        "                     picks thought two moves ahead; the rest are the obvious match), so\n"
        "                     levels are also lost, revived and retried\n");
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--autoplay-skill") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "--autoplay-skill needs a value";
            return false;
        }
        const std::string& v = args[++i];
        double skill = -1;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), skill);
        // Written as a negated range test so that NaN, which from_chars can parse, is refused too;
        // the end check refuses trailing text such as 0.5x.
        if (ec != std::errc{} || end != v.data() + v.size() || !(skill >= 0.0 && skill <= 1.0)) {
            error = "--autoplay-skill needs a number from 0 to 1, not '" + v + "'";
            return false;
        }
        AutoplaySkill() = skill;
    }
    // Replaced only on success, so after an error the caller still holds the full argument list.
    args = std::move(rest);
    return true;
}

}  // namespace Puzzle
