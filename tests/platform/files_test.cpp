// The one guarded reader every file of the game goes through.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Platform::FileRead;
using Platform::Files;
using Platform::Oversize;

// Checks ReadFile, KeepAside and AppendToFile against real filesystem entries: plain files, pipes,
// links, folders and a sparse file. The constructor gives each test an empty folder named after
// the process and the test, and the destructor removes it, so a test must create whatever it
// reads. The pipes have no other end, so a call that simply opened one and waited would hang the
// run.
class FilesTest : public ::testing::Test {
  protected:
    FilesTest() {
        dir = fs::temp_directory_path() / ("tm-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise bring its files
        // into this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~FilesTest() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheirCap) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        FileRead::Status status;
        const char* error;  // part of the reason, after the file's name
        bool tooLarge = false;
    };
    const std::vector<Case> cases = {
        {"a small file", [](const fs::path& p) { std::ofstream(p) << "hello"; }, FileRead::Status::Read, ""},
        {"an empty file", [](const fs::path& p) { std::ofstream{p}; }, FileRead::Status::Read, ""},
        {"nothing", [](const fs::path&) {}, FileRead::Status::Missing, ""},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         FileRead::Status::Refused, "is not a regular file (a pipe)"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         FileRead::Status::Refused, "is not a regular file (a device)"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, FileRead::Status::Refused,
         "is not a regular file (a folder)"},
        {"a broken link", [](const fs::path& p) { fs::create_symlink("/nonexistent/tm", p); },
         FileRead::Status::Refused, "is a broken link"},
        {"a file past the cap",
         [](const fs::path& p) {
             std::ofstream{p};
             // 100 << 20 is 100 * 1048576 = 104857600, the count the expected reason spells out.
             fs::resize_file(p, 100u << 20);  // sparse
         },
         FileRead::Status::Refused, "has 104857600 bytes, more than the 1024", true},
        {"a file at the cap", [](const fs::path& p) { std::ofstream(p) << std::string(1024, 'x'); },
         FileRead::Status::Read, ""},
    };
    for (const Case& c : cases) {
        // The element's address minus the vector's start is its index, giving paths f-0, f-1 and
        // on. This needs c to be a reference; a copy would not lie in the vector.
        const fs::path p = dir / (std::string("f-") + std::to_string(&c - cases.data()));
        c.make(p);
        const FileRead r = Files::ReadFile(p.string(), 1024);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.tooLarge, c.tooLarge) << c.what;
        // An empty expected text skips these checks. Otherwise the reason must start with the path
        // and a space, and no bytes may come back, even for the file past the cap.
        if (*c.error) {
            EXPECT_EQ(r.error.rfind(p.string() + " ", 0), 0u) << c.what << ": " << r.error;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
            EXPECT_TRUE(r.bytes.empty()) << c.what;
        }
        if (r.Ok()) {
            std::error_code ec;
            EXPECT_EQ(r.bytes.size(), fs::file_size(p, ec)) << c.what;
        }
    }
}

TEST_F(FilesTest, AnOversizedFileCanBeReadAsItsPrefixSoItsParserNamesTheFault) {
    const fs::path p = dir / "big";
    std::ofstream(p) << std::string(5000, 'x');
    const FileRead r = Files::ReadFile(p.string(), 1000, Oversize::KeepPrefix);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.tooLarge);
    // One byte beyond the cap of 1000 is kept, so a parser with the same limit can see that the
    // text runs over it.
    EXPECT_EQ(r.bytes.size(), 1001u);
}

TEST_F(FilesTest, KeepAsideMovesLinksAndPipesWithoutOpeningThem) {
    const fs::path pipe = dir / "a.json";
    const fs::path link = dir / "b.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", link);
    EXPECT_TRUE(Files::KeepAside(pipe.string()));
    EXPECT_TRUE(Files::KeepAside(link.string()));
    // symlink_status looks at the entry itself, so this proves the pipe was moved as a pipe.
    EXPECT_EQ(fs::symlink_status(pipe.string() + ".damaged").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::read_symlink(link.string() + ".damaged"), "/dev/zero");
    EXPECT_FALSE(fs::exists(fs::symlink_status(pipe)));
    EXPECT_FALSE(Files::KeepAside((dir / "none").string()));
}

TEST_F(FilesTest, AppendRefusesWhatIsNotARegularFile) {
    const fs::path p = dir / "log";
    std::string error;
    EXPECT_TRUE(Files::AppendToFile(p.string(), "a\n", error));
    EXPECT_TRUE(Files::AppendToFile(p.string(), "b\n", error));
    // Two bytes from each call: a size of 4 shows that the second call added to the file and did
    // not replace it.
    EXPECT_EQ(fs::file_size(p), 4u);
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_FALSE(Files::AppendToFile(pipe.string(), "a\n", error));
    EXPECT_EQ(error, pipe.string() + " is not a regular file (a pipe)");
}

}  // namespace
