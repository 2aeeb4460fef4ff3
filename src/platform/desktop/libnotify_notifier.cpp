/*
 * Shows desktop notices through libnotify and can wait for the user to click one. Post builds a
 * notice object, shows it and returns the server's id, which later serves to replace or close it.
 * A notice with a button is kept alive in a waiting list, since its signals arrive on that very
 * object. AwaitDefaultAction then runs a GLib main loop so those signals can be delivered; the
 * callbacks record a click or a closing and end the loop. The loop pointer and the click flag are
 * plain fields without locking.
 */
#include "platform/desktop/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <vector>

#include "platform/log.h"

namespace Platform::Desktop {

namespace {

class LibnotifyNotifier final : public Notifications::IDesktopNotifier {
  public:
    LibnotifyNotifier(const std::string& appName, std::function<std::string(const std::string&)> iconFor)
        : _initialised(notify_init(appName.c_str())), _iconFor(std::move(iconFor)) {}
    // Both lists own one reference per notice, released before libnotify itself is shut down.
    ~LibnotifyNotifier() override {
        for (NotifyNotification* n : _waiting) g_object_unref(n);
        for (NotifyNotification* n : _closed) g_object_unref(n);
        if (_initialised) notify_uninit();
    }
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    bool Available() override {
        if (!_initialised) return false;
        char* name = nullptr;
        char* vendor = nullptr;
        char* version = nullptr;
        char* specVersion = nullptr;
        // Initialising alone does not prove a service exists, so the server is asked. The strings
        // start as null because g_free accepts null when no answer filled them.
        const bool answered = notify_get_server_info(&name, &vendor, &version, &specVersion);
        g_free(name);
        g_free(vendor);
        g_free(version);
        g_free(specVersion);
        return answered;
    }

    // Returns 0 when nothing was shown, which is why 0 also means "replace nothing" in the
    // replaces argument.
    std::uint32_t Post(const Notifications::Notice& notice, std::uint32_t replaces) override {
        if (!_initialised) return 0;
        const std::string icon = _iconFor ? _iconFor(notice.icon) : notice.icon;
        NotifyNotification* n = notify_notification_new(notice.title.c_str(), notice.text.c_str(),
                                                        icon.empty() ? nullptr : icon.c_str());
        // Presetting the id makes the server update that notice in place: with replaces 7, notice
        // 7 changes instead of a second one appearing.
        if (replaces != 0) g_object_set(n, "id", static_cast<gint>(replaces), nullptr);
        // A server without actions would only be sent a button it cannot show.
        const bool withAction = !notice.defaultAction.empty() && ServerDoesActions();
        if (withAction) {
            // "default" is the action key the notification standard reserves for a click on the
            // notice body. The raw this pointer is handed over, so the notifier must outlive the
            // delivery of signals.
            notify_notification_add_action(n, "default", notice.defaultAction.c_str(),
                                           &LibnotifyNotifier::OnAction, this, nullptr);
            g_signal_connect(n, "closed", G_CALLBACK(&LibnotifyNotifier::OnClosed), this);
        }
        GError* error = nullptr;
        std::uint32_t shown = 0;
        if (notify_notification_show(n, &error)) {
            gint id = 0;
            // The server assigns the id during show, so it can only be read afterwards.
            g_object_get(n, "id", &id, nullptr);
            shown = static_cast<std::uint32_t>(id);
        } else {
            Log::Warning("Desktop notice not shown: {0}", error ? error->message : "no answer");
        }
        if (error) g_error_free(error);
        // The click reaches the notice object that asked for it: it is kept while we wait.
        if (withAction && shown != 0)
            _waiting.push_back(n);
        else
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

    // Blocks for at most the given time, 2.5 seconds becoming a 2500 ms timer. With nothing
    // waiting or no time allowed it answers at once with what is already known. A click stays
    // recorded, so later calls return true as well.
    bool AwaitDefaultAction(double seconds) override {
        if (_waiting.empty() || seconds <= 0) return _clicked;
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        _loop = loop;
        const guint timer =
            g_timeout_add(static_cast<guint>(seconds * 1000.0), &LibnotifyNotifier::OnTimeout, loop);
        if (!_clicked && !_waiting.empty()) g_main_loop_run(loop);
        g_source_remove(timer);
        // Cleared before the loop is released, so Stop cannot reach a freed loop from a later
        // callback.
        _loop = nullptr;
        g_main_loop_unref(loop);
        return _clicked;
    }

  private:
    bool ServerDoesActions() {
        GList* caps = notify_get_server_caps();
        bool actions = false;
        for (GList* c = caps; c; c = c->next)
            actions = actions || std::string(static_cast<const char*>(c->data)) == "actions";
        // The caller owns both the list and its strings, so both are freed, after the last
        // comparison.
        g_list_free_full(caps, g_free);
        return actions;
    }
    void Stop() {
        // Signals may also arrive while no wait is running; then there is no loop to end.
        if (_loop) g_main_loop_quit(_loop);
    }
    static void OnAction(NotifyNotification*, char*, gpointer self) {
        auto* me = static_cast<LibnotifyNotifier*>(self);
        me->_clicked = true;
        me->Stop();
    }
    static void OnClosed(NotifyNotification* n, gpointer self) {
        auto* me = static_cast<LibnotifyNotifier*>(self);
        // Let go of at destruction, not inside its own signal.
        const auto it = std::find(me->_waiting.begin(), me->_waiting.end(), n);
        // A notice that was already moved is ignored, which keeps it from entering the closed list
        // twice and being released twice.
        if (it == me->_waiting.end()) return;
        me->_waiting.erase(it);
        me->_closed.push_back(n);
        // With two notices waiting, closing the first leaves the loop running, because the second
        // can still be clicked.
        if (me->_waiting.empty()) me->Stop();
    }
    static gboolean OnTimeout(gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }

    bool _initialised;
    std::function<std::string(const std::string&)> _iconFor;
    std::vector<NotifyNotification*> _waiting;  // shown with an action, not closed yet
    std::vector<NotifyNotification*> _closed;
    GMainLoop* _loop = nullptr;
    bool _clicked = false;
};

}  // namespace

std::shared_ptr<Notifications::IDesktopNotifier> MakeLibnotifyNotifier(
    const std::string& appName, std::function<std::string(const std::string&)> iconFor) {
    return std::make_shared<LibnotifyNotifier>(appName, std::move(iconFor));
}

}  // namespace Platform::Desktop
