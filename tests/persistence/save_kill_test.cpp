// A game killed in the middle of a save must find either the previous or the new save on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "persistence/data_storage.h"
#include "persistence/nrbf.h"
#include "persistence/store_file.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/object.h"

using namespace DataManager;
namespace fs = std::filesystem;

namespace {

constexpr int kPetsCycle = 40;

// Content fully determined by the generation, so a torn mix of two saves cannot pass the check.
void Fill(IDataStorage& store, std::int32_t gen) {
    store.SetData("gen", gen);
    store.SetData("check", gen * 7);
    auto pets = std::make_shared<PetAliveList>();
    for (int i = 0; i < gen % kPetsCycle; ++i)
        pets->Add(std::make_shared<Pet::PetAliveData>(static_cast<float>(i)));
    store.SetData("pets", pets);
    store.SetData("padding", static_cast<double>(gen));
}

// Generation on disk, or -1 when the file is missing; fails the test on a file that is not a whole save.
std::int32_t CheckedGeneration(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return -1;
    auto r = Nrbf::Read({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    EXPECT_TRUE(r.data) << r.error;
    if (!r.data) return -2;
    const auto gen = r.data->GetData<std::int32_t>("gen", -3);
    EXPECT_EQ(r.data->GetData<std::int32_t>("check", 0), gen * 7);
    auto pets = r.data->GetData<PetAliveListPtr>("pets", nullptr);
    EXPECT_TRUE(pets);
    if (pets) {
        EXPECT_EQ(pets->Count(), gen % kPetsCycle);
        for (int i = 0; i < pets->Count(); ++i)
            EXPECT_EQ(pets->At(i)->AwakeTimeRemain, static_cast<float>(i));
    }
    return gen;
}

[[noreturn]] void SaveForever(const std::string& dir, int reportFd, std::int32_t firstGen) {
    Platform::Log::SetEnabled(false);
    Platform::Files::SetPersistentDataPath(dir);
    auto* store = Platform::Assets::Create<BinaryDataStorage>("KillStore");
    store->fileName = "save.dat";
    for (std::int32_t gen = firstGen; gen < firstGen + 100000; ++gen) {
        Fill(*store, gen);
        store->SaveData(false);
        if (::write(reportFd, &gen, sizeof gen) != sizeof gen) _exit(3);
    }
    _exit(0);
}

}  // namespace

TEST(SaveKill, KilledMidSaveLeavesTheOldOrTheNewFile) {
    const fs::path dir = fs::temp_directory_path() / ("tm_kill_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "save.dat").string();
    std::mt19937 random(20240501);
    std::int32_t lastReported = -1;

    for (int round = 0; round < 40; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const std::int32_t firstGen = lastReported + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            SaveForever(dir.string(), pipeFds[1], firstGen);
        }
        ::close(pipeFds[1]);
        // Let it finish a few saves (0 to 3), then kill it at a random moment of the next ones.
        const int waitSaves = static_cast<int>(random() % 4);
        for (int i = 0; i < waitSaves; ++i) {
            std::int32_t gen = 0;
            ASSERT_EQ(::read(pipeFds[0], &gen, sizeof gen), static_cast<ssize_t>(sizeof gen));
            lastReported = gen;
        }
        volatile std::uint64_t spin = 0;
        const std::uint64_t spins = random() % 400000;
        while (spin < spins) spin = spin + 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own: " << status;
        for (std::int32_t gen = 0; ::read(pipeFds[0], &gen, sizeof gen) == static_cast<ssize_t>(sizeof gen);)
            lastReported = gen;
        ::close(pipeFds[0]);

        const std::int32_t onDisk = CheckedGeneration(path);
        if (lastReported < 0) {
            EXPECT_TRUE(onDisk == -1 || onDisk == 0) << "round " << round;
        } else {
            // Saved and reported, or saved (renamed into place) just before the kill, before the report.
            EXPECT_TRUE(onDisk == lastReported || onDisk == lastReported + 1)
                << "round " << round << ": disk " << onDisk << ", reported " << lastReported;
        }
        if (onDisk > lastReported) lastReported = onDisk;
        if (HasFailure()) break;
    }
    EXPECT_GT(lastReported, 0);
    fs::remove_all(dir);
}
