/*
 * Gives a test its own copy of the content on disk and runs a command against it. The copy lasts
 * as long as the object, so a folder must outlive the runs made on it. Edits go straight to the
 * files, where the next process finds them. A run goes through the shell, with both output streams
 * sent to files and read back after it ends.
 */
#include "content_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "scenes/game_content.h"

namespace fs = std::filesystem;

namespace E2E {

namespace {
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

ContentFolder::ContentFolder(const std::string& tag)
    : _dir(fs::temp_directory_path() / ("tm_content_" + tag + "_" + std::to_string(::getpid()))) {
    // A process id can come round again after a run that crashed and left its folder; old files
    // must not mix with the copy.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    // The JSON only: the scene code beside it is not content the game reads.
    for (const char* sub : {"art", "levels", "pets", "rewards", "texts", "ui"})
        fs::copy(fs::path(Content::BuiltInContentDir()) / sub, _dir / sub, fs::copy_options::recursive);
}

ContentFolder::~ContentFolder() {
    // With an error code the removal fails without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(_dir, ec);
}

void ContentFolder::Write(const std::string& relative, const std::string& text) const {
    std::ofstream(_dir / relative, std::ios::binary | std::ios::trunc) << text;
}

std::string ContentFolder::Read(const std::string& relative) const {
    return Slurp(_dir / relative);
}

void ContentFolder::Edit(const std::string& relative,
                         const std::function<void(nlohmann::json&)>& edit) const {
    nlohmann::json doc = nlohmann::json::parse(Read(relative));
    edit(doc);
    Write(relative, doc.dump(1));
}

ProcessResult RunWithContent(const fs::path& contentDir, const std::string& command) {
    const fs::path out = contentDir.string() + ".out", err = contentDir.string() + ".err";
    const std::string line = "TILE_MEADOW_CONTENT='" + contentDir.string() + "' " + command + " >'" +
                             out.string() + "' 2>'" + err.string() + "' </dev/null";
    ProcessResult r;
    const int status = std::system(line.c_str());
    // A command ended by a signal has no exit code and gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return r;
}

}  // namespace E2E
