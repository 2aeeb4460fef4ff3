#include "platform/instance_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/app.h"

namespace {

using Platform::InstanceChannel;
namespace fs = std::filesystem;

// A private runtime folder and a data folder for each test; the channel and the raiser are
// put back afterwards.
class InstanceChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tm-channel-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "run");
        fs::create_directories(root / "data");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        data = (root / "data").string();
        Platform::Application::ServeRaiseRequest();
        Platform::Application::SetWindowRaiser([this] { ++raised; });
    }
    void TearDown() override {
        InstanceChannel::Stop();
        Platform::Application::SetWindowRaiser(nullptr);
        Platform::Application::ServeRaiseRequest();
        if (oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        fs::remove_all(root);
    }

    // A socket bound at the data folder's path; the caller closes it.
    int BindAt(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0) << std::strerror(errno);
        return fd;
    }

    fs::path root;
    std::string data;
    std::string oldRuntime;
    int raised = 0;
};

TEST_F(InstanceChannelTest, TheCopyListeningIsRaisedOnItsMainThread) {
    ASSERT_TRUE(InstanceChannel::Listen(data));
    const std::string path = InstanceChannel::SocketPath(data);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::Raised);
    // Heard on the listener's thread, raised only when the main thread's loop comes round.
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(Platform::Application::ServeRaiseRequest());
    EXPECT_FALSE(Platform::Application::ServeRaiseRequest());
    EXPECT_EQ(raised, 1);

    // Another data folder is another game; nobody listens there.
    fs::create_directories(root / "other");
    EXPECT_NE(InstanceChannel::SocketPath((root / "other").string()), path);
    EXPECT_EQ(InstanceChannel::AskToRaise((root / "other").string()),
              InstanceChannel::Answer::NobodyAnswered);

    InstanceChannel::Stop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NobodyAnswered);
}

TEST_F(InstanceChannelTest, ASocketLeftByACrashedCopyAnswersNothingAndIsReplaced) {
    const std::string path = InstanceChannel::SocketPath(data);
    ::close(BindAt(path));  // bound, never listened on, never removed: what a crash leaves
    ::chmod(path.c_str(), 0600);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NobodyAnswered);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));  // refused, not waited for

    ASSERT_TRUE(InstanceChannel::Listen(data));
    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::Raised);
}

TEST_F(InstanceChannelTest, ACopyThatNeverRepliesIsGivenUpOnInTime) {
    const std::string path = InstanceChannel::SocketPath(data);
    const int fd = BindAt(path);  // listens (so connecting works) but never accepts: a stopped copy
    ::chmod(path.c_str(), 0600);
    ASSERT_EQ(::listen(fd, 4), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(InstanceChannel::AskToRaise(data, 0.2), InstanceChannel::Answer::NobodyAnswered);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    ::close(fd);
}

TEST_F(InstanceChannelTest, WhatIsNotTheGamesOwnSocketIsNotAsked) {
    const std::string path = InstanceChannel::SocketPath(data);
    {  // a socket anyone may connect to is not one the game made
        const int fd = BindAt(path);
        ::chmod(path.c_str(), 0666);
        ::listen(fd, 4);
        EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NotTheGame);
        ::close(fd);
        fs::remove(path);
    }
    {  // a plain file in the way: asked nothing, and the game does not remove it to listen
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("keep", f);
        std::fclose(f);
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NotTheGame);
        EXPECT_FALSE(InstanceChannel::Listen(data));
        EXPECT_EQ(fs::file_size(path), 4u);
        fs::remove(path);
    }
}

TEST_F(InstanceChannelTest, AnotherProgramOnTheSocketIsRefused) {
    // The child listens on the game's socket and then becomes another program, which keeps the
    // socket open without ever answering; the pipe closes when that program is running.
    const std::string path = InstanceChannel::SocketPath(data);
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0)
            ::_exit(3);
        ::dup2(hold[0], STDIN_FILENO);
        ::execlp("cat", "cat", static_cast<char*>(nullptr));
        ::_exit(4);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 0);  // end of file: cat runs
    ::close(ready[0]);

    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NotTheGame);

    ::close(hold[1]);  // cat ends
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(InstanceChannelTest, NoPrivateFolderNoSocket) {
    fs::permissions(root / "run", fs::perms::all, fs::perm_options::replace);  // anyone may write there
    EXPECT_EQ(InstanceChannel::SocketPath(data), "");
    EXPECT_FALSE(InstanceChannel::Listen(data));
    EXPECT_EQ(InstanceChannel::AskToRaise(data), InstanceChannel::Answer::NobodyAnswered);
}

}  // namespace
