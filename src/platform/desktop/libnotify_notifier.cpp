/*
 * Shows and closes desktop notices through libnotify. The constructor's notify_init() result gates
 * the other methods and decides whether the destructor calls notify_uninit(). Post() and Close()
 * each build a short-lived notification object and release it before returning, so the numeric id
 * is what links a later replacement or close to a notice already shown.
 */
#include "platform/desktop/libnotify_notifier.h"

#include <libnotify/notify.h>

#include "platform/log.h"

namespace Platform::Desktop {

namespace {

class LibnotifyNotifier final : public Notifications::IDesktopNotifier {
  public:
    explicit LibnotifyNotifier(const std::string& appName) : _initialised(notify_init(appName.c_str())) {}
    ~LibnotifyNotifier() override {
        if (_initialised) notify_uninit();
    }
    // A copy would call notify_uninit() a second time from its own destructor.
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    bool Available() override {
        if (!_initialised) return false;
        char* name = nullptr;
        char* vendor = nullptr;
        char* version = nullptr;
        char* specVersion = nullptr;
        // This asks the notification server itself, so a successful notify_init() alone does not
        // count as available. The returned strings belong to the caller; they start as null, which
        // g_free() accepts, so the failure path needs no separate cleanup.
        const bool answered = notify_get_server_info(&name, &vendor, &version, &specVersion);
        g_free(name);
        g_free(vendor);
        g_free(version);
        g_free(specVersion);
        return answered;
    }

    std::uint32_t Post(const Notifications::Notice& notice, std::uint32_t replaces) override {
        if (!_initialised) return 0;
        NotifyNotification* n = notify_notification_new(notice.title.c_str(), notice.text.c_str(),
                                                        notice.icon.empty() ? nullptr : notice.icon.c_str());
        // The id must be set before showing, so that the server replaces that notice instead of
        // adding another.
        if (replaces != 0) g_object_set(n, "id", static_cast<gint>(replaces), nullptr);
        GError* error = nullptr;
        // Stays 0 when showing fails, the value that Close() rejects and that Post() takes as
        // "replaces nothing".
        std::uint32_t shown = 0;
        if (notify_notification_show(n, &error)) {
            gint id = 0;
            // The server assigns the id during the show call, so it can be read only afterwards.
            g_object_get(n, "id", &id, nullptr);
            shown = static_cast<std::uint32_t>(id);
        } else {
            Log::Warning("Desktop notice not shown: {0}", error ? error->message : "no answer");
        }
        if (error) g_error_free(error);
        g_object_unref(n);
        return shown;
    }

    bool Close(std::uint32_t shownId) override {
        if (!_initialised || shownId == 0) return false;
        // A notice shown by an earlier run is closed through a stand-in that carries its id.
        NotifyNotification* n = notify_notification_new("", nullptr, nullptr);
        g_object_set(n, "id", static_cast<gint>(shownId), nullptr);
        GError* error = nullptr;
        const bool closed = notify_notification_close(n, &error);
        if (error) g_error_free(error);
        g_object_unref(n);
        return closed;
    }

  private:
    bool _initialised;
};

}  // namespace

std::shared_ptr<Notifications::IDesktopNotifier> MakeLibnotifyNotifier(const std::string& appName) {
    return std::make_shared<LibnotifyNotifier>(appName);
}

}  // namespace Platform::Desktop
