#pragma once
// Game logging at three levels, with numbered placeholders ("Cell Count:{0}") and an
// optional context object, written through spdlog to stderr and, in the game, to a rotating file
// in the data folder. Release builds write warnings and errors only (a failed save must never go
// unseen), development builds and --verbose write info too; listeners such as the tests' capture
// still see every line.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

namespace Platform {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
    const Object* context;  // may be null; only valid during the callback
    std::string contextName;
};

class Log {
  public:
    template <typename... A>
    static void Info(fmt::string_view f, A&&... a) {
        Write(LogLevel::Info, nullptr, Format(f, a...));
    }
    template <typename... A>
    static void Warning(fmt::string_view f, A&&... a) {
        Write(LogLevel::Warning, nullptr, Format(f, a...));
    }
    template <typename... A>
    static void Error(fmt::string_view f, A&&... a) {
        Write(LogLevel::Error, nullptr, Format(f, a...));
    }
    template <typename... A>
    static void InfoCtx(const Object* ctx, fmt::string_view f, A&&... a) {
        Write(LogLevel::Info, ctx, Format(f, a...));
    }
    template <typename... A>
    static void WarningCtx(const Object* ctx, fmt::string_view f, A&&... a) {
        Write(LogLevel::Warning, ctx, Format(f, a...));
    }
    template <typename... A>
    static void ErrorCtx(const Object* ctx, fmt::string_view f, A&&... a) {
        Write(LogLevel::Error, ctx, Format(f, a...));
    }

    // The platform's log output switch.
    static void SetEnabled(bool on);
    static bool Enabled();
    // Lines below this level are not written out (listeners still get them).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    // Asked for on the command line: info lines are written in every build.
    static void SetVerbose(bool on);
    static bool Verbose();
    // Also writes to path, starting a new file past maxBytes and keeping maxFiles old ones
    // (path.1, path.2, ...), so a long-lived install never fills the disk with its log. False
    // (with the reason in error) when the file cannot be opened; stderr goes on either way.
    static bool AddRotatingFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles,
                                std::string& error);
    // Stops writing to the file (flushed first).
    static void RemoveFile();

    using Listener = std::function<void(const LogEntry&)>;
    static int AddListener(Listener l);
    static void RemoveListener(int id);

    static void Write(LogLevel level, const Object* ctx, const std::string& text);

  private:
    template <typename... A>
    static std::string Format(fmt::string_view f, A&... a) {
        if constexpr (sizeof...(A) == 0) {
            return std::string(f.data(), f.size());
        } else {
            try {
                return fmt::vformat(f, fmt::make_format_args(a...));
            } catch (const fmt::format_error&) {
                // A malformed design-time text must not take the caller down.
                return std::string(f.data(), f.size());
            }
        }
    }
};

// Records log lines for the duration of a scope (tests assert the exact texts).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return _entries; }
    bool Contains(const std::string& text) const;
    bool Contains(LogLevel level, const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear() { _entries.clear(); }

  private:
    std::vector<LogEntry> _entries;
    int _id;
};

}  // namespace Platform
