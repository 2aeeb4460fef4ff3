/*
 * Runs the binary and JSON stores against real files in a temporary folder and checks what they
 * load, save, refuse to save and set aside. A test makes a store, drives it through GetData,
 * SetData and SaveData, then compares the bytes on disk and the captured log lines, since several
 * outcomes show only in the log. A store reads its file on first use and keeps the outcome, so the
 * order of steps matters: files and locks must be in place before the first GetData. Clearing the
 * platform assets plays the end of a run, after which a new store on the same file starts afresh.
 */
#include "persistence/data_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "persistence/data_manager.h"
#include "persistence/json_store_format.h"
#include "persistence/nrbf.h"
#include "persistence/store_dump.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "support/test_world.h"
#include "support/wiring_slips.h"

using namespace DataManager;
namespace fs = std::filesystem;

namespace {

class StoreTest : public TestSupport::WorldTest {
  protected:
    StoreTest() {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders. Any folder left under the same name is removed first, so a test can
        // rely on its files being absent.
        dir = fs::temp_directory_path() / ("tm_store_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Platform::Files::SetPersistentDataPath(dir.string());
    }
    // The stores go before the folder, because a live store can still hold the lock on its file.
    // The data path is global, so it is reset for whatever runs next in this process.
    ~StoreTest() override {
        Platform::Assets::Clear();
        Platform::Files::SetPersistentDataPath("");
        fs::remove_all(dir);
    }

    // The file name is set after creation, so a store cannot have read its file when this returns;
    // tests can still prepare the file or clear the log afterwards. The asset registry keeps the
    // store, so callers do not delete the pointer and must not use it after
    // Platform::Assets::Clear.
    template <typename Store>
    Store* MakeStore(const std::string& file, const std::string& name = "Store") {
        auto* s = Platform::Assets::Create<Store>(name);
        s->fileName = file;
        return s;
    }
    std::string PathOf(const std::string& file) const { return (dir / file).string(); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // when this returns. A missing folder is not created and a failed write is not reported.
    void WriteRaw(const std::string& file, const std::string& bytes) const {
        std::ofstream(dir / file, std::ios::binary) << bytes;
    }
    // A missing file and an empty one both come back as "", so tests that care about the
    // difference ask fs::exists as well.
    std::string ReadRaw(const std::string& file) const { return ReadWholeFile(PathOf(file)).value_or(""); }

    fs::path dir;
};

}  // namespace

TEST_F(StoreTest, FirstRunStartsEmptyAndSavesWhatWasRead) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    // A read of an absent key also records the default in the store, which is why the save below
    // has a level of 4 to write.
    EXPECT_EQ(store->GetData<std::int32_t>("level", 4), 4);
    EXPECT_EQ(logs.Count("Loaded Default Data!"), 1);
    EXPECT_FALSE(fs::exists(PathOf("main.dat")));

    store->SaveData(false);  // the first save of a run always writes
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Saved Data:" + PathOf("main.dat")));

    Platform::Assets::Clear();  // next run
    logs.Clear();
    auto* next = MakeStore<BinaryDataStorage>("main.dat");
    // The fallback of 99 differs from the saved 4 on purpose: getting 4 proves the value came from
    // the file and not from the argument.
    EXPECT_EQ(next->GetData<std::int32_t>("level", 99), 4);  // the default read last run was saved
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Loaded Data:" + PathOf("main.dat")));
}

TEST_F(StoreTest, SaveOnlyWhenChangedOrForced) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    // Uses up the unconditional first save, so that the unforced saves further down depend on the
    // changed flag alone.
    store->SaveData(false);
    logs.Clear();
    store->GetData<bool>("flag", true);  // reads never mark the store changed
    store->SaveData(false);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 0);
    store->SaveData(true);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 1);
    // SetData raises the changed flag, so the next unforced save writes and the count goes from 1
    // to 2; a successful save lowers the flag again.
    store->SetData("gold", 10.0);
    EXPECT_TRUE(store->DataChanged());
    store->SaveData(false);
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("main.dat")), 2);
    EXPECT_FALSE(store->DataChanged());
}

TEST_F(StoreTest, ListChangedInPlaceIsSavedByAForcedSave) {
    auto* store = MakeStore<BinaryDataStorage>("pets.dat");
    // The list passed as default becomes the store's own value, and the returned pointer shares
    // it. Later edits through pets are therefore edits of what the store will write.
    auto pets = store->GetData<PetAliveListPtr>("PetAliveData1", std::make_shared<PetAliveList>());
    store->SaveData(true);
    // These edits bypass SetData, so nothing tells the store about them; the test forces the save
    // instead of relying on the changed flag.
    pets->Add(std::make_shared<Pet::PetAliveData>(30.0f));
    pets->At(0)->AwakeTimeRemain = 12.5f;
    store->SaveData(true);
    // The pointer and the size come from two separate reads of the same file. Both temporary
    // strings live until the end of this full statement, so the span is valid during the call but
    // must not be kept beyond it.
    auto r = Nrbf::Read(std::span(reinterpret_cast<const std::uint8_t*>(ReadRaw("pets.dat").data()),
                                  ReadRaw("pets.dat").size()));
    ASSERT_TRUE(r.data);
    auto loaded = r.data->GetData<PetAliveListPtr>("PetAliveData1", nullptr);
    // The first save wrote an empty list, so a count of 1 shows that the second one wrote the list
    // as it stood at that moment.
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->At(0)->AwakeTimeRemain, 12.5f);
}

TEST_F(StoreTest, DeleteThenSaveWritesTheValuesAgain) {
    auto* store = MakeStore<JsonDataStorage>("main.json");
    store->SetData("level", 8);
    store->SaveData(false);
    store->DeleteAllData();
    // The deletion is logged at error level even though it succeeded, so a search for errors in
    // the log will also find this line.
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Deleted All Data From " + PathOf("main.json")));
    EXPECT_FALSE(fs::exists(PathOf("main.json")));
    // Deleting removes the file but leaves the values in memory, so level 8 can be written again
    // without another SetData.
    store->SaveData(true);
    const std::string text = ReadRaw("main.json");
    // The file starts with the byte order mark, and the whole text, mark included, goes to
    // JsonStoreFormat::Read, which has to accept it.
    EXPECT_TRUE(text.starts_with(JsonStoreFormat::kByteOrderMark));
    auto r = JsonStoreFormat::Read(text);
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->GetData<std::int32_t>("level", 0), 8);
}

TEST_F(StoreTest, LoadDataLogsAndReadsOnce) {
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    store->LoadData();
    store->LoadData();
    // Each call logs its own line, but only the first reads the file, hence two call lines against
    // a single default-data line.
    EXPECT_EQ(logs.Count("Call Load Data"), 2);
    EXPECT_EQ(logs.Count("Loaded Default Data!"), 1);
    EXPECT_EQ(logs.Count("Call Loaded Current Data But It null!"), 0);
}

TEST_F(StoreTest, DamagedFilesGiveDefaultsAndAreKeptAsideOnce) {
    struct Case {
        const char* kind;
        const char* file;
        std::string content;
        const char* defaultLine;
    };
    DataDict good;
    good.SetData("level", 3);
    // A valid save is built first so that one case can be a true prefix of it. Taking 100 bytes
    // requires the full output to be at least that long.
    const auto bin = Nrbf::Write(good);
    const std::vector<Case> cases = {
        {"binary garbage", "a.dat", "not a save file", "Loaded Default Data!"},
        {"binary cut short", "b.dat", std::string(bin.begin(), bin.begin() + 100), "Loaded Default Data!"},
        {"json garbage", "c.json", "\xEF\xBB\xBF{\"Version\": 1,", "Json Loaded Default Data!"},
        {"json wrong shape", "d.json", "[1, 2, 3]", "Json Loaded Default Data!"},
    };
    for (const Case& c : cases) {
        WriteRaw(c.file, c.content);
        logs.Clear();
        // Both branches are cast to the common base because the conditional operator needs one
        // type for its two results.
        IDataStorage* store = std::string(c.file).ends_with(".json")
                                  ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(c.file))
                                  : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(c.file));
        EXPECT_EQ(store->GetData<std::int32_t>("level", 1), 1) << c.kind;
        EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, c.defaultLine)) << c.kind;
        EXPECT_FALSE(fs::exists(PathOf(std::string(c.file) + ".damaged")))
            << c.kind << ": nothing moved before a save";
        // The damaged file is set aside by the save and not by the load, so a run that only reads
        // leaves the folder as it found it.
        store->SaveData(true);
        EXPECT_EQ(ReadRaw(std::string(c.file) + ".damaged"), c.content) << c.kind;
        EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning,
                                  "Kept damaged save file as " + PathOf(c.file) + ".damaged"))
            << c.kind;
        // By now the file on disk is a good one holding level 1. If the store still regarded it as
        // damaged, this second save would replace the player's original bytes in the .damaged
        // copy.
        store->SetData("level", 2);
        store->SaveData(true);  // the good file is not copied over the damaged one
        EXPECT_EQ(ReadRaw(std::string(c.file) + ".damaged"), c.content) << c.kind;
    }
}

TEST_F(StoreTest, FileLargerThanAnyStoreIsReadOnlyUpToTheLimitAndRefused) {
    for (const char* file : {"huge.dat", "huge.json"}) {
        // Sparse, so the test costs no disk: past the limit, yet only the limit is read.
        const std::uintmax_t size = Nrbf::kMaxFileBytes + 4096;
        // resize_file works only on an existing file, so an empty one is created first and then
        // stretched.
        WriteRaw(file, "");
        fs::resize_file(PathOf(file), size);
        // Reading stops one byte past the limit. That extra byte is what separates a file that is
        // too large from one that is exactly as large as allowed, without loading the rest.
        EXPECT_EQ(ReadWholeFile(PathOf(file))->size(), Nrbf::kMaxFileBytes + 1) << file;
        logs.Clear();
        IDataStorage* store = std::string(file).ends_with(".json")
                                  ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(file))
                                  : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(file));
        EXPECT_EQ(store->GetData<std::int32_t>("level", 1), 1) << file;
        EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning,
                                  "Cannot read save file " + PathOf(file) + ": " + Nrbf::kTooLargeError))
            << file;
        // The size on disk still includes the 4096 bytes past the limit, so refusing the content
        // did not shorten the file.
        EXPECT_EQ(fs::file_size(PathOf(file)), size) << file;
    }
}

TEST_F(StoreTest, WriteFailureIsRaisedAndNothingCountsAsSaved) {
    auto* store = MakeStore<BinaryDataStorage>("sub/main.dat");  // the folder does not exist
    store->SetData("level", 5);
    EXPECT_THROW(store->SaveData(false), std::runtime_error);
    // A failed save must leave the change pending; otherwise later unforced saves could skip data
    // that never reached the disk.
    EXPECT_TRUE(store->DataChanged());
    EXPECT_EQ(logs.Count("Saved Data:" + PathOf("sub/main.dat")), 0);
    // A missing folder does not bar the store for the run, unlike a lock held elsewhere: the same
    // object saves as soon as the folder exists.
    fs::create_directories(dir / "sub");
    store->SaveData(false);
    EXPECT_FALSE(store->DataChanged());
    EXPECT_TRUE(fs::exists(PathOf("sub/main.dat")));
}

TEST_F(StoreTest, SecondOpenerOfTheSameFileIsRefused) {
    auto* first = MakeStore<BinaryDataStorage>("main.dat", "First");
    first->SetData("level", 1);
    first->SaveData(true);
    // Both stores live in this one process, so the lock has to conflict between two openers and
    // not merely between two processes, although the log line speaks of another process.
    auto* second = MakeStore<BinaryDataStorage>("main.dat", "Second");
    // The file holds level 1, yet the second store returns its own fallback 7: a store without the
    // lock does not take over the file's values.
    EXPECT_EQ(second->GetData<std::int32_t>("level", 7), 7);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error,
                              "Save file " + PathOf("main.dat") + " is in use by another process"));
    EXPECT_EQ(second->Refusal(), SaveRefusal::InUse);
    EXPECT_EQ(first->Refusal(), SaveRefusal::None);
    second->SetData("level", 9);
    // A refused store skips the write quietly, whereas a write that fails raises an exception.
    // Callers learn of the refusal from Refusal() and from DataChanged() staying true.
    EXPECT_NO_THROW(second->SaveData(true));
    EXPECT_TRUE(second->DataChanged());  // nothing of this run was saved
    auto r = Nrbf::Read(std::span(reinterpret_cast<const std::uint8_t*>(ReadRaw("main.dat").data()),
                                  ReadRaw("main.dat").size()));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->GetData<std::int32_t>("level", 0), 1);  // the first store's file is intact
}

// Two copies of the game on one folder: the second copy starts while the first holds the lock, the
// first quits (dropping the lock), then the second saves. Its defaults must not replace the progress.
TEST_F(StoreTest, StoreRefusedTheLockNeverWritesDuringTheRun) {
    DataDict progress;
    progress.SetData("level", 30);
    const auto bin = Nrbf::Write(progress);
    const std::string json = std::string(JsonStoreFormat::kByteOrderMark) + JsonStoreFormat::Write(progress);
    for (const bool isJson : {false, true}) {
        const std::string file = isJson ? "main.json" : "main.dat";
        const std::string onDisk = isJson ? json : std::string(bin.begin(), bin.end());
        WriteRaw(file, onDisk);
        logs.Clear();
        // Held through a pointer so that the lock can be dropped in the middle of the test while
        // the store under test lives on.
        auto other = std::make_unique<StoreFile>(PathOf(file));  // the copy that is already open
        ASSERT_TRUE(other->Acquire());
        // The file name doubles as the store's name, because the log line checked below contains
        // both.
        IDataStorage* store = isJson ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(file, file))
                                     : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(file, file));
        // 0 and not 30: the store runs on defaults, which is exactly why its later saves would
        // destroy progress.
        EXPECT_EQ(store->GetData<std::int32_t>("level", 0), 0) << file;
        EXPECT_EQ(store->Refusal(), SaveRefusal::InUse) << file;
        other.reset();  // the other copy quits

        // The lock is free from here on. A store that tried again at save time would get it and
        // replace level 30 with level 1, so the refusal has to last for the whole run.
        store->SetData("level", 1);
        store->SaveData(true);
        store->SaveData(false);
        store->DeleteAllData();
        EXPECT_EQ(ReadRaw(file), onDisk) << file;
        EXPECT_FALSE(fs::exists(PathOf(file + ".damaged"))) << file;
        // Two saves and a delete were turned down, but the reason is logged a single time.
        EXPECT_EQ(logs.Count("Store " + file + " does not save " + PathOf(file) +
                             " during this run: Save file " + PathOf(file) + " is in use by another process"),
                  1)
            << file << ": said once";
        EXPECT_EQ(logs.Count("Saved Data:" + PathOf(file)), 0) << file;
    }
}

// The same with a real second process holding the lock, as another running copy of the game does.
TEST_F(StoreTest, LockHeldByAnotherProcessKeepsTheStoreFromWriting) {
    DataDict progress;
    progress.SetData("level", 30);
    const auto bin = Nrbf::Write(progress);
    WriteRaw("main.dat", std::string(bin.begin(), bin.end()));
    // Two pipes keep the processes in step: the child reports on the first whether it got the
    // lock, and the parent ends the child by closing its side of the second.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its own copy of release[1] first. While any write end stays open, its read
    // below would never see the end of the pipe and it would wait for ever.
    if (child == 0) {
        ::close(locked[0]);
        ::close(release[1]);
        StoreFile lock(PathOf("main.dat"));
        const char ok = lock.Acquire() ? 'y' : 'n';
        char done = 0;
        // The read blocks until the parent closes the pipe and then returns 0, so only a negative
        // result counts as an error. _exit skips destructors, which keeps the child from running
        // the fixture's clean-up and deleting the folder the parent still uses.
        if (::write(locked[1], &ok, 1) != 1 || ::read(release[0], &done, 1) < 0) _exit(3);
        _exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char ok = 0;
    // Waits until the child has tried for the lock, so the store below cannot get there first.
    // Since the parent has closed its own write end, a child that dies early gives a read of 0 and
    // a failed assertion instead of a hang.
    ASSERT_EQ(::read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    EXPECT_EQ(store->GetData<std::int32_t>("level", 0), 0);
    ::close(release[1]);  // the other process ends and its lock goes with it
    int status = 0;
    // Waiting for the child's end guarantees that its lock is gone before the save, so the file
    // stays unchanged because of the remembered refusal and not because the lock is still held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(locked[0]);
    store->SetData("level", 2);
    store->SaveData(true);
    EXPECT_EQ(ReadRaw("main.dat"), std::string(bin.begin(), bin.end()));
    EXPECT_EQ(store->Refusal(), SaveRefusal::InUse);
}

// A save that exists but cannot be read is not a new game: it stays as it is for the whole run.
TEST_F(StoreTest, SaveThatCannotBeReadIsNeverWrittenOver) {
    // Here make puts the unreadable thing at the given path, and why is a piece of text the logged
    // reason must contain.
    struct Case {
        const char* kind;
        const char* file;
        std::function<void(const std::string& path)> make;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a folder", "a.dat", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
        {"a folder (JSON)", "b.json", [](const std::string& p) { fs::create_directory(p); },
         "not a regular file"},
        {"a link to a device", "c.dat", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
         "not a regular file"},
        {"a link that points nowhere", "d.dat",
         [this](const std::string& p) { fs::create_symlink(PathOf("gone.dat"), p); }, "a broken link"},
        {"a pipe", "e.dat", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "not a regular file"},
        {"no read permission", "f.json",
         [](const std::string& p) {
             // The content is written before the permissions are taken away, so what stops the
             // store is the missing permission and not an absent file.
             std::ofstream(p) << "\xEF\xBB\xBF{}";
             fs::permissions(p, fs::perms::none);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        if (std::string(c.why) == "Permission denied" && ::geteuid() == 0) continue;  // root reads anyway
        const std::string path = PathOf(c.file);
        c.make(path);
        logs.Clear();
        const bool isJson = std::string(c.file).ends_with(".json");
        // Run in a child: a store that waits on the pipe for ever must fail the test, not hang it.
        EXPECT_EXIT(
            {
                ::alarm(20);
                IDataStorage* store =
                    isJson ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(c.file, c.file))
                           : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(c.file, c.file));
                const bool ok = store->GetData<std::int32_t>("level", 5) == 5 &&
                                store->Refusal() == SaveRefusal::Unreadable;
                _exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.kind;
        // The child is stopped by its alarm after 20 seconds if the store blocks, and that counts
        // as a failure here. Going on would repeat the blocking read in this process, which has no
        // alarm.
        if (HasFailure()) break;  // the same read here could wait for ever
        IDataStorage* store = isJson
                                  ? static_cast<IDataStorage*>(MakeStore<JsonDataStorage>(c.file, c.file))
                                  : static_cast<IDataStorage*>(MakeStore<BinaryDataStorage>(c.file, c.file));
        EXPECT_EQ(store->GetData<std::int32_t>("level", 5), 5) << c.kind;
        EXPECT_EQ(store->Refusal(), SaveRefusal::Unreadable) << c.kind;
        // The entries are searched by hand because only the start of the line and a fragment of
        // the reason are fixed; the full wording of the reason is left open.
        bool logged = false;
        for (const auto& e : logs.Entries())
            logged |= e.level == Platform::LogLevel::Error &&
                      e.text.starts_with("Save file " + path + " will not be written during this run: ") &&
                      e.text.find(c.why) != std::string::npos;
        EXPECT_TRUE(logged) << c.kind;
        // symlink_status looks at the link itself and does not follow it. A save that replaced the
        // link with a regular file would therefore show up as a changed type.
        const auto before = fs::symlink_status(path).type();
        store->SetData("level", 6);
        EXPECT_NO_THROW(store->SaveData(true)) << c.kind;
        store->DeleteAllData();
        EXPECT_EQ(fs::symlink_status(path).type(), before) << c.kind << ": left as it was";
        EXPECT_FALSE(fs::exists(path + ".damaged")) << c.kind;
        // Changing permissions follows links, so it fails for the link that points nowhere;
        // passing an error_code keeps that from ending the test with an exception.
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
    }
}

TEST_F(StoreTest, CheckStoresReadsThemAndPutsAnotherOpenCopyFirst) {
    TestSupport::WiringSlips slips;  // an empty entry in the list is passed over
    auto* fine = MakeStore<BinaryDataStorage>("fine.dat", "Fine");
    // A folder in place of the save file is the simplest way to get an unreadable save.
    fs::create_directory(PathOf("folder.dat"));
    auto* unreadable = MakeStore<BinaryDataStorage>("folder.dat", "Unreadable");
    // Stays in scope to the end of the test, so used.json is locked during each check below.
    StoreFile other(PathOf("used.json"));
    ASSERT_TRUE(other.Acquire());
    auto* used = MakeStore<JsonDataStorage>("used.json", "Used");
    auto* go = scene().CreateObject("DataManager");
    // The name is spelled from the global scope because, with the using directive above, a bare
    // DataManager could mean either the namespace or the class in it.
    auto* manager = go->AddComponent<::DataManager::DataManager>();

    manager->dataSources = {fine, nullptr};
    EXPECT_EQ(manager->CheckStores(), SaveRefusal::None);
    EXPECT_EQ(logs.Count("Loaded Default Data!"), 1);  // it read the store
    manager->dataSources = {fine, unreadable};
    EXPECT_EQ(manager->CheckStores(), SaveRefusal::Unreadable);
    // The unreadable store comes first in the list, yet InUse is reported: the result goes by the
    // kind of refusal and not by position.
    manager->dataSources = {unreadable, used, fine};
    EXPECT_EQ(manager->CheckStores(), SaveRefusal::InUse);
    auto* bridge = Platform::Assets::Create<DataStorageBridge>("Bridge");
    bridge->target = used;
    // The free function takes a list directly, and a bridge in it answers with the refusal of its
    // target.
    EXPECT_EQ(CheckStores({fine, bridge}), SaveRefusal::InUse);
}

TEST_F(StoreTest, OldTailAfterTheEndRecordIsIgnoredOnLoad) {
    DataDict d;
    d.SetData("level", 6);
    auto bytes = Nrbf::Write(d);
    std::string file(bytes.begin(), bytes.end());
    // Appends 500 bytes of junk to a complete save. The reader must stop at the end record and not
    // treat the surplus as damage.
    file += std::string(500, '\x05');
    WriteRaw("main.dat", file);
    auto* store = MakeStore<BinaryDataStorage>("main.dat");
    EXPECT_EQ(store->GetData<std::int32_t>("level", 0), 6);
}

TEST_F(StoreTest, JsonStoreWithoutFileCreatesNothingUntilSaved) {
    auto* store = MakeStore<JsonDataStorage>("main.json");
    EXPECT_EQ(store->GetData<float>("speed", 0.5f), 0.5f);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Json Loaded Default Data!"));
    EXPECT_FALSE(fs::exists(PathOf("main.json")));
    // Nothing was set, only read, but the first save of a run writes anyway, and with it goes the
    // recorded default of 0.5.
    store->SaveData(false);
    Platform::Assets::Clear();
    logs.Clear();
    auto* next = MakeStore<JsonDataStorage>("main.json");
    EXPECT_EQ(next->GetData<float>("speed", 1.0f), 0.5f);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Info, "Json Loaded Data:" + PathOf("main.json")));
}

TEST_F(StoreTest, BridgeForwardsToTheCurrentTarget) {
    TestSupport::WiringSlips slips;  // the missing reference is the case under test
    auto* a = MakeStore<BinaryDataStorage>("a.dat", "A");
    auto* b = MakeStore<BinaryDataStorage>("b.dat", "B");
    auto* bridge = Platform::Assets::Create<DataStorageBridge>("Bridge");
    bridge->target = a;
    bridge->SetData("level", 1);
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 0), 1);
    // Only the reference changes; no values move along. Level is therefore unknown to b and reads
    // as 5, while a still holds 1.
    bridge->target = b;
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 5), 5);
    EXPECT_EQ(a->GetData<std::int32_t>("level", 0), 1);
    // Saves b alone. Store a has a pending change but gets no file, because it is no longer the
    // target.
    bridge->SaveData(true);
    EXPECT_TRUE(fs::exists(PathOf("b.dat")));
    EXPECT_FALSE(fs::exists(PathOf("a.dat")));
    bridge->target = nullptr;
    EXPECT_EQ(bridge->GetData<std::int32_t>("level", 3), 3);  // logged by the reference, reads see defaults
    EXPECT_TRUE(logs.Contains("IDataStorage cannot be null!"));
    EXPECT_TRUE(slips.Saw("IDataStorage"));
}

TEST_F(StoreTest, PauseSavesEveryListedStoreInOrderAfterTheCallback) {
    TestSupport::WiringSlips slips;  // an empty entry in the list is passed over
    auto* a = MakeStore<BinaryDataStorage>("a.dat", "A");
    // The folder "missing" is never created, so saving this store fails.
    auto* broken = MakeStore<BinaryDataStorage>("missing/b.dat", "Broken");
    auto* c = MakeStore<JsonDataStorage>("c.json", "C");
    auto* go = scene().CreateObject("DataManager");
    auto* manager = go->AddComponent<::DataManager::DataManager>();
    // The empty entry and the failing store sit between two good ones, so c is saved only if the
    // loop gets past both.
    manager->dataSources = {a, nullptr, broken, c};
    bool called = false;
    manager->callBackBeforeSaveData.AddListener([&] {
        called = true;
        a->SetData("pushed", true);
    });
    // False means the application is resuming, which must neither run the callback nor save.
    manager->OnApplicationPause(false);
    EXPECT_FALSE(called);
    manager->OnApplicationPause(true);
    EXPECT_TRUE(called);
    EXPECT_TRUE(fs::exists(PathOf("a.dat")));
    EXPECT_TRUE(fs::exists(PathOf("c.json")));  // saved although the store before it failed
    // The failure names the .lock file beside the save, so it is creating the lock that fails
    // first. The manager logs the error instead of passing the exception on.
    EXPECT_TRUE(logs.Contains(
        Platform::LogLevel::Error,
        "Save failed: Cannot create " + PathOf("missing/b.dat") + ".lock: No such file or directory"));
    // Collected in log order, so the comparison checks the sequence of the saves as well as their
    // number.
    std::vector<std::string> saved;
    for (const auto& e : logs.Entries())
        if (e.text.starts_with("Saved Data:")) saved.push_back(e.text);
    EXPECT_EQ(saved,
              (std::vector<std::string>{"Saved Data:" + PathOf("a.dat"), "Saved Data:" + PathOf("c.json")}));
}
