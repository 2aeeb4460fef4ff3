/*
 * Checks how the reminder timer is switched through systemctl and how commands are started. The
 * first test hands the timer a runner that records the arguments and returns a chosen exit code,
 * so no real unit is touched. The second starts real processes through RunCommand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/notifications.h"

namespace {

using Platform::Notifications::MakeSystemdUserTimer;

TEST(DeliveryTimerTest, SwitchesTheUserUnitWithSystemctlAndSaysWhenItCannot) {
    struct Case {
        bool enable;
        int exitCode;
        bool ok;
        std::string logLine;
    } cases[] = {
        {true, 0, true, "Reminder timer on: systemctl --user --no-block enable --now tm.timer"},
        {false, 0, true, "Reminder timer off: systemctl --user --no-block disable --now tm.timer"},
        {true, 1, false,
         "Reminder timer not switched on: `systemctl --user --no-block enable --now tm.timer` ended with "
         "code 1"},
        {false, -1, false,
         "Reminder timer not switched off: `systemctl --user --no-block disable --now tm.timer` could not "
         "start"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> ran;
        // An exit code of -1 plays a command that could not start, the value RunCommand gives for
        // that below. It is logged in other words than a command that ran and ended with code 1.
        auto timer = MakeSystemdUserTimer("tm.timer", [&](const std::vector<std::string>& argv) {
            ran.push_back(argv);
            return c.exitCode;
        });
        Platform::LogCapture logs;
        EXPECT_EQ(timer->SetEnabled(c.enable), c.ok);
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0], (std::vector<std::string>{"systemctl", "--user", "--no-block",
                                                    c.enable ? "enable" : "disable", "--now", "tm.timer"}));
        EXPECT_TRUE(logs.Contains(c.ok ? Platform::LogLevel::Info : Platform::LogLevel::Warning, c.logLine))
            << c.logLine;
    }
}

TEST(DeliveryTimerTest, CommandsRunWithoutAShellAndGiveTheirExitCode) {
    using Platform::Notifications::RunCommand;
    EXPECT_EQ(RunCommand({"true"}), 0);
    EXPECT_EQ(RunCommand({"sh", "-c", "exit 3"}), 3);
    // One word, not a command line: no shell splits it.
    EXPECT_EQ(RunCommand({"true --and more"}), -1);
    // An empty list names no program, so it gives -1 like one that can't be started.
    EXPECT_EQ(RunCommand({}), -1);
}

}  // namespace
