// A save that leaves the game and comes back: a picked file is judged by the store's own reader,
// waits beside the progress file, and takes its place at the next start; nothing else is touched.
#include "shell/save_transfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "persistence/data_dict.h"
#include "persistence/nrbf.h"
#include "platform/files.h"
#include "platform/save_transfer.h"
#include "support/test_world.h"

namespace fs = std::filesystem;

namespace {

// Runs save export and import against files in a scratch directory, with a recording fake in place
// of the platform's transfer. Deliver passes bytes to the handler set by InstallSaveImport, which
// either parks them at PendingImportPath and asks for a restart, or logs a warning.
// TakePendingImport, called directly, then plays the part of the next start. SaveBytes makes the
// valid inputs, and the gold amount tells one save from another, such as 10 for the running
// progress and 95 for the import.
std::string SaveBytes(double gold) {
    DataManager::DataDict d;
    d.SetData("Gold", gold);
    const auto bytes = DataManager::Nrbf::Write(d);
    return {bytes.begin(), bytes.end()};
}

// Records calls without acting on them: Restart only counts, so a test goes on in the same process
// and can look at the files a restart would find.
class FakeTransfer final : public Platform::ISaveTransfer {
  public:
    void Offer(const std::string& name, const std::string& bytes) override {
        offeredName = name;
        offered = bytes;
    }
    void Ask() override { ++asked; }
    void Restart() override { ++restarts; }
    std::string offeredName, offered;
    int asked = 0;
    int restarts = 0;
};

class SaveTransferTest : public TestSupport::WorldTest {
  protected:
    SaveTransferTest() {
        // The process id and the test's name keep runs side by side out of each other's files.
        dir = fs::temp_directory_path() / ("tm_save_transfer_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        save = (dir / "GameData.dat").string();
        Platform::SaveTransfer::Set(transfer);
    }
    // The transfer and the import handler are set through static calls, so either one left in
    // place would still be there for the next test.
    ~SaveTransferTest() override {
        Platform::SaveTransfer::Set(nullptr);
        Platform::SaveTransfer::SetImportHandler(nullptr);
        fs::remove_all(dir);
    }
    static void Write(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the code under test opens the file. Binary mode keeps them exact.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        const Platform::FileRead r = Platform::Files::ReadFile(path, 1 << 20);
        return r.bytes;
    }
    fs::path dir;
    std::string save;
    std::shared_ptr<FakeTransfer> transfer = std::make_shared<FakeTransfer>();
};

TEST(SaveFileCheckTest, OnlyWhatTheStoreReadsIsASave) {
    struct Case {
        const char* what;
        std::string bytes;
        bool save;
    };
    const std::string good = SaveBytes(95);
    const std::vector<Case> cases = {
        {"a save", good, true},
        {"nothing", "", false},
        {"text", "not a save at all", false},
        {"a save cut short", good.substr(0, good.size() / 2), false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Shell::CheckSaveFile(c.bytes, why), c.save) << c.what;
        // The reason is filled in exactly when the bytes are refused; an accepted save must leave
        // it empty.
        EXPECT_EQ(why.empty(), c.save) << c.what << ": " << why;
    }
}

TEST_F(SaveTransferTest, APickedSaveWaitsForTheNextStartAndThenTakesTheProgressFilesPlace) {
    Shell::InstallSaveImport(save, nullptr, nullptr);
    Write(save, SaveBytes(10));
    const std::string imported = SaveBytes(95);
    ASSERT_TRUE(Platform::SaveTransfer::Deliver(imported));
    EXPECT_EQ(transfer->restarts, 1);
    EXPECT_EQ(Read(save), SaveBytes(10)) << "the running game's file is left alone";
    EXPECT_EQ(Read(Shell::PendingImportPath(save)), imported);

    ASSERT_TRUE(Shell::TakePendingImport(save));
    EXPECT_EQ(Read(save), imported);
    EXPECT_EQ(Read(save + ".before-import"), SaveBytes(10)) << "the replaced progress is kept";
    EXPECT_FALSE(fs::exists(Shell::PendingImportPath(save)));
    EXPECT_FALSE(Shell::TakePendingImport(save)) << "taken in once";
}

TEST_F(SaveTransferTest, AFileThatIsNotASaveChangesNothing) {
    Shell::InstallSaveImport(save, nullptr, nullptr);
    Write(save, SaveBytes(10));
    // Deliver returns true for refused bytes as well, so its result does not tell whether the save
    // was accepted; the restart count and the files do.
    ASSERT_TRUE(Platform::SaveTransfer::Deliver("not a save at all"));
    EXPECT_EQ(transfer->restarts, 0);
    EXPECT_FALSE(fs::exists(Shell::PendingImportPath(save)));
    EXPECT_EQ(Read(save), SaveBytes(10));
    EXPECT_TRUE(logs.Contains(
        Platform::LogLevel::Warning,
        "The picked file is not a save and changes nothing: not a binary object stream (no header)"));
}

TEST_F(SaveTransferTest, AWaitingFileDamagedSinceIsKeptAsideAtStart) {
    Write(save, SaveBytes(10));
    // Written straight to the waiting place, past the check made on delivery, so TakePendingImport
    // has to judge the file again by itself.
    Write(Shell::PendingImportPath(save), "damaged");
    EXPECT_FALSE(Shell::TakePendingImport(save));
    EXPECT_EQ(Read(save), SaveBytes(10));
    EXPECT_FALSE(fs::exists(Shell::PendingImportPath(save)));
    EXPECT_TRUE(fs::exists(Shell::PendingImportPath(save) + ".damaged"));
}

TEST_F(SaveTransferTest, ExportOffersTheProgressFileAndImportAsksForOne) {
    Write(save, SaveBytes(42));
    auto* buttons = scene().CreateObject("Buttons")->AddComponent<Shell::SaveTransferButtons>();
    buttons->saveFile = save;
    buttons->Export();
    // The name offered is the last part of the path, without the scratch directory.
    EXPECT_EQ(transfer->offeredName, "GameData.dat");
    EXPECT_EQ(transfer->offered, SaveBytes(42));
    // Import only asks for a file; the bytes would come separately, through Deliver.
    buttons->Import();
    EXPECT_EQ(transfer->asked, 1);
}

}  // namespace
