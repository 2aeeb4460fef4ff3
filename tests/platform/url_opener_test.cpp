// Links go to the desktop's handler as one argument; anything but a web address is refused
// before a process is started.
#include "platform/url_opener.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

TEST(UrlOpener, TheLinkIsOneArgumentOfTheHandlerAndOnlyWebAddressesAreOpened) {
    const std::string tricky = "https://tilemeadow.example/game?id=a&b=c; rm -rf ~ $(reboot)";
    EXPECT_EQ(Platform::UrlHandlerCommand(tricky), (std::vector<std::string>{"xdg-open", tricky}));
    Platform::LogCapture logs;
    for (const char* refused :
         {"file:///etc/passwd", "--help", "", "javascript:alert(1)", "/usr/bin/xterm"}) {
        EXPECT_FALSE(Platform::OpenUrlWithSystemHandler(refused)) << refused;
        EXPECT_TRUE(logs.Contains(std::string("Not a web address, not opened: ") + refused)) << refused;
    }
}

}  // namespace
