/*
 * Replaces a file in the persistent data folder with the given text, turning a failure into a
 * logged error and a false result.
 */
#include "shell/file_manager.h"

#include <exception>
#include <fstream>

#include "platform/files.h"
#include "platform/log.h"
#include "shell/file_manager.h"

namespace Shell {

bool FileManager::WriteToFile(const std::string& aFileName, const std::string& aFileContents) {
    const std::string path = Platform::Files::Combine(Platform::Files::PersistentDataPath(), aFileName);
    try {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Streams do not throw by default, so their state is checked and routed to the one catch
        // below.
        if (!out) throw std::runtime_error("cannot open the file");
        out << aFileContents;
        // Buffered text may fail only when pushed out, so flush before the check.
        out.flush();
        if (!out) throw std::runtime_error("cannot write the file");
        return true;
    } catch (const std::exception& e) {
        Platform::Log::Error("Failed to write to {0} with exception {1}", path, e.what());
        return false;
    }
}

}  // namespace Shell
