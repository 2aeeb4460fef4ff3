/*
 * Sends each formatted line two ways: to one shared spdlog logger, which writes to stderr and,
 * once added, a rotating file, and to the registered listeners. LogState holds the switches, the
 * file sink and the listener list under one mutex. Log::Write copies what it needs under that
 * mutex, releases it, writes the line if the settings allow, then calls the listeners whatever the
 * settings say. LogCapture is such a listener for the length of a scope.
 */
#include "platform/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/ref.h"

namespace Platform {
namespace {
struct LogState {
    std::mutex mutex;
    bool enabled = true;
    bool verbose = false;
    LogLevel minimum = LogLevel::Info;
    // Null while no file is in use; otherwise the same sink the logger holds, kept so that
    // RemoveFile can find it there.
    std::shared_ptr<spdlog::sinks::sink> file;
    int nextId = 0;
    std::vector<std::pair<int, Log::Listener>> listeners;
};
LogState& State() {
    static LogState s;
    return s;
}
// Made once, on first use from whichever thread logs first (worker threads log too).
std::shared_ptr<spdlog::logger> Logger() {
    static const std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("game");
        l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // A log file on a full disk fails at every line; say so once, stderr goes on.
        l->set_error_handler([](const std::string& why) {
            static std::atomic<bool> told{false};
            if (!told.exchange(true))
                std::fprintf(stderr, "tile-meadow: the log file cannot be written: %s\n", why.c_str());
        });
        return l;
    }();
    return logger;
}
}  // namespace

void Log::SetEnabled(bool on) {
    std::lock_guard lock(State().mutex);
    State().enabled = on;
}
bool Log::Enabled() {
    std::lock_guard lock(State().mutex);
    return State().enabled;
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minimum = level;
}
LogLevel Log::MinimumLevel() {
    std::lock_guard lock(State().mutex);
    return State().minimum;
}
void Log::SetVerbose(bool on) {
    std::lock_guard lock(State().mutex);
    State().verbose = on;
}
bool Log::Verbose() {
    std::lock_guard lock(State().mutex);
    return State().verbose;
}

// A failed open leaves no file sink at all, since the previous one is already gone by then.
bool Log::AddRotatingFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles,
                          std::string& error) {
    // Has to come before the lock below: RemoveFile takes the same mutex, which is not recursive.
    RemoveFile();
    std::shared_ptr<spdlog::sinks::sink> sink;
    try {
        sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, maxBytes, maxFiles);
    } catch (const spdlog::spdlog_ex& e) {
        error = "Cannot write the log file " + path + ": " + e.what();
        return false;
    }
    // The file is read after something went wrong: a date on every line, no colour codes.
    sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    std::lock_guard lock(State().mutex);
    State().file = sink;
    Logger()->sinks().push_back(sink);
    return true;
}

void Log::RemoveFile() {
    std::lock_guard lock(State().mutex);
    if (!State().file) return;
    auto& sinks = Logger()->sinks();
    // Matches by pointer, so the stderr sink stays in the list.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), State().file), sinks.end());
    State().file->flush();
    State().file.reset();
}

int Log::AddListener(Listener l) {
    std::lock_guard lock(State().mutex);
    // Ids start at 1 and are not handed out again after a removal, so removing an old id cannot
    // hit a newer listener.
    const int id = ++State().nextId;
    State().listeners.emplace_back(id, std::move(l));
    return id;
}
void Log::RemoveListener(int id) {
    std::lock_guard lock(State().mutex);
    auto& v = State().listeners;
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

void Log::Write(LogLevel level, const Object* ctx, const std::string& text) {
    // Listeners are copied and called after the lock is released, because one that logs or adds a
    // listener would otherwise block on the mutex its own thread holds.
    std::vector<Listener> listeners;
    bool enabled;
    {
        std::lock_guard lock(State().mutex);
        // Compares the enum order Info 0, Warning 1, Error 2: with a minimum of Warning, Info
        // fails (0 >= 1) and Error passes (2 >= 1).
        enabled = State().enabled && static_cast<int>(level) >= static_cast<int>(State().minimum);
        for (auto& [id, l] : State().listeners) listeners.push_back(l);
    }
    // A null or destroyed context gives an empty name, and the line is then written without the
    // "(in ...)" ending.
    const std::string ctxName = ctx && !ctx->IsDestroyed() ? ctx->Name() : std::string();
    if (enabled) {
        const auto lvl = level == LogLevel::Info      ? spdlog::level::info
                         : level == LogLevel::Warning ? spdlog::level::warn
                                                      : spdlog::level::err;
        // The text goes in as an argument, not as the format, so braces left in it are printed as
        // they are.
        if (ctxName.empty())
            Logger()->log(lvl, "{}", text);
        else
            Logger()->log(lvl, "{} (in {})", text, ctxName);
        // A warning or an error may be the last line before a crash or a kill: on disk at once.
        if (level != LogLevel::Info) Logger()->flush();
    }
    // Listeners get the bare text, with the context name in its own field, so an exact comparison
    // does not depend on the context.
    const LogEntry entry{level, text, ctx, ctxName};
    for (auto& l : listeners) l(entry);
}

LogCapture::LogCapture() {
    // The listener holds this, so the object must stay at one address; the deleted copy operations
    // keep it there.
    _id = Log::AddListener([this](const LogEntry& e) { _entries.push_back(e); });
}
LogCapture::~LogCapture() {
    Log::RemoveListener(_id);
}

bool LogCapture::Contains(const std::string& text) const {
    return Count(text) > 0;
}
bool LogCapture::Contains(LogLevel level, const std::string& text) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}
// Counts entries whose whole text is equal; a part of a line does not match.
int LogCapture::Count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) { return e.text == text; }));
}

}  // namespace Platform
