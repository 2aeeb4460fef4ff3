#pragma once
// Text files written to the persistent data folder.
#include <string>

namespace Shell {

class FileManager {
  public:
    // Writes the text to aFileName in the persistent data folder (replacing it); false, logged,
    // when it cannot.
    static bool WriteToFile(const std::string& aFileName, const std::string& aFileContents);
};

}  // namespace Shell
