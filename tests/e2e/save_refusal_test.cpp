// A run that must not save tells the player so: a second copy of the game on the same data folder,
// and a save file that exists but cannot be read. Both leave the saved progress as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/money.h"
#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/app.h"
#include "shell/popup_already_open.h"
#include "shell/startup_scene.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class SaveRefusalTest : public E2E::GameTest {
  protected:
    std::vector<std::string> ShownToasts() {
        std::vector<std::string> out;
        auto* view = world().ActiveScene()->FindObjectOfType<Ui::ToastView>(true);
        if (!view) return out;
        for (Ui::ToastMessageView* m : view->Views())
            if (m->gameObject()->ActiveSelf()) out.push_back(m->Message());
        return out;
    }
    // farmBusy: the farm already has its first egg and one incubating, so a bot that visits it
    // neither hatches nor buys and the gold it had is all still there.
    std::string SaveWithProgress(bool farmBusy = false) {
        DataManager::DataDict d;
        d.SetData("LevelIndex", 30);
        d.SetData("Gold", 7770.0);
        if (farmBusy) {
            d.SetData("OwnedFirstEgg", true);
            d.SetData("OwnedEggEggCommon", true);
            d.SetData("OwnedTimeEggCommon", Platform::DateTime::NowSystem());
        }
        const auto bytes = DataManager::Nrbf::Write(d);
        const std::string raw(bytes.begin(), bytes.end());
        std::ofstream(dataDir / "GameData.dat", std::ios::binary) << raw;
        return raw;
    }
    DataManager::DataDict SavedGame() {
        const std::string raw = DataManager::ReadWholeFile((dataDir / "GameData.dat").string()).value_or("");
        auto r = DataManager::Nrbf::Read({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        EXPECT_TRUE(r.data) << r.error;
        return r.data ? std::move(*r.data) : DataManager::DataDict();
    }
};

TEST_F(SaveRefusalTest, SecondCopyOfTheGameStopsAtABlockingMessageAndKeepsTheProgress) {
    Stop();
    const std::string onDisk = SaveWithProgress();
    auto other = std::make_unique<DataManager::StoreFile>((dataDir / "GameData.dat").string());
    ASSERT_TRUE(other->Acquire());  // the copy that is already open
    Launch();
    ui().Wait(120);
    // No level and no gold of this copy's defaults: the game scene is never built.
    EXPECT_EQ(ui().ActiveSceneIndex(), 0);
    ASSERT_TRUE(ui().IsOpen("PopupAlreadyOpen"));
    EXPECT_TRUE(ui().ShowsText("Tile Meadow is already open in another window"));
    EXPECT_FALSE(ui().ShowsText("Level 1"));
    EXPECT_TRUE(
        logs.Contains(Platform::LogLevel::Error,
                      "Another copy of the game is open on these save files; this one does not start"));
    EXPECT_FALSE(world().QuitRequested());
    ui().Wait(300);
    EXPECT_TRUE(ui().IsOpen("PopupAlreadyOpen")) << "it stays until the player answers";
    ASSERT_TRUE(ui().PressButton("Quit"));
    ui().Wait(1);
    EXPECT_TRUE(world().QuitRequested());
    EXPECT_EQ(Platform::Application::ExitCode(), Shell::StartupScene::kAlreadyOpenExitCode);
    world().SendApplicationPause(true);  // the quit's save: nothing of this copy's is written
    other.reset();
    EXPECT_EQ(DataManager::ReadWholeFile((dataDir / "GameData.dat").string()).value_or(""), onDisk);
}

TEST_F(SaveRefusalTest, SaveThatCannotBeReadSaysSoAndIsLeftAsItIs) {
    Stop();
    fs::remove_all(dataDir / "GameData.dat");
    fs::create_symlink("/dev/null", dataDir / "GameData.dat");
    Start();
    EXPECT_EQ(ShownToasts(),
              std::vector<std::string>{"Your saved progress could not be read; it will not be overwritten."});
    world().ActiveScene()->FindObjectOfType<DataManager::DataManager>(true)->SaveAll();
    EXPECT_TRUE(fs::is_symlink(dataDir / "GameData.dat"));
}

TEST_F(SaveRefusalTest, NoNoticeWhenTheStoresAreFine) {
    Restart();
    EXPECT_TRUE(ShownToasts().empty());
}

#ifdef TM_GAME_EXE
// Two real processes: copy A plays on saved progress, copy B starts on the same folder, A quits, then B
// quits. B's defaults must not replace A's progress.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TM_GAME_EXE));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Child c;
    if (::posix_spawn(&c.pid, TM_GAME_EXE, &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

// Blocks until the child prints a whole line; empty at its end of output.
std::string ReadLine(int fd) {
    std::string line;
    char ch = 0;
    while (::read(fd, &ch, 1) == 1) {
        if (ch == '\n') return line;
        line += ch;
    }
    return line;
}

int Finish(Child& c) {
    while (!ReadLine(c.out).empty()) {
    }
    ::close(c.out);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SaveRefusalTest, TwoGameProcessesOnOneFolderKeepTheProgress) {
    Stop();
    SaveWithProgress(true);
    const std::string dir = dataDir.string();
    Child a = Spawn({"--headless", "--autoplay", "--seed", "3", "--data-dir", dir});
    ASSERT_GT(a.pid, 0);
    ASSERT_NE(ReadLine(a.out), "") << "copy A played no level";  // A holds the save files now
    // B refuses to start while A runs: it plays nothing and ends with the reason.
    Child b = Spawn({"--headless", "--autoplay", "--levels", "3", "--seed", "4", "--data-dir", dir});
    ASSERT_GT(b.pid, 0);
    EXPECT_EQ(ReadLine(b.out), "") << "copy B played a level";
    EXPECT_EQ(Finish(b), Shell::StartupScene::kAlreadyOpenExitCode);
    ::kill(a.pid, SIGTERM);
    Finish(a);

    DataManager::DataDict saved = SavedGame();
    EXPECT_GE(saved.GetData<std::int32_t>("LevelIndex", -1), 30);
    EXPECT_GE(saved.GetData<double>("Gold", -1), 7770.0);
}
#endif

}  // namespace
