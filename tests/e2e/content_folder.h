#pragma once
// A copy of the shipped content in a temporary folder, to be spoiled one file at a time, and
// runs of the executables on it (through the content folder override they honour).
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace E2E {

class ContentFolder {
  public:
    explicit ContentFolder(const std::string& tag);
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::filesystem::path& Dir() const { return _dir; }
    std::filesystem::path File(const std::string& relative) const { return _dir / relative; }
    void Write(const std::string& relative, const std::string& text) const;
    std::string Read(const std::string& relative) const;
    // Reads a JSON file, lets `edit` change it, writes it back.
    void Edit(const std::string& relative, const std::function<void(nlohmann::json&)>& edit) const;

  private:
    std::filesystem::path _dir;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs `command` (a shell line) with TILE_MEADOW_CONTENT set to `contentDir`.
ProcessResult RunWithContent(const std::filesystem::path& contentDir, const std::string& command);

}  // namespace E2E
