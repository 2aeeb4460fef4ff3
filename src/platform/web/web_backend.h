#pragma once
// The browser backend: one canvas filling the page at the device's pixel ratio, drawn with
// Canvas 2D from the pictures of the installed picture provider (pictures.h) and the fonts the
// page loaded as web fonts; pointer, touch and keys from the page; Web Audio; the frame loop on
// requestAnimationFrame, resting while nothing moves. The only code that includes emscripten's
// headers is in this folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"

namespace Platform {

class WebBackend final : public IPlatformBackend {
  public:
    WebBackend();
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    bool Init(const AppOptions& options) override;
    void PollEvents(std::vector<AppEvent>& events) override;
    void Render(World& world) override;
    // The page can save what it shows itself (a browser test takes its own screenshots).
    bool SaveScreenshot(const std::string& file) override;
    void Present() override {}
    // The page presents when the animation frame's callback returns.
    bool VSynced() const override { return true; }
    double Now() const override;
    // The browser's main thread may not block: the loop's pacing comes from the animation
    // frames, so there is nothing to sleep for.
    void Sleep(double) override {}
    bool CanWaitForEvents() const override { return true; }
    // Notes when the loop wants to run again and returns at once; the page calls the next turn
    // then, or sooner when input, a resize or a notice comes.
    bool WaitForEvent(double seconds) override;
    void Shutdown() override;

    struct Impl;

  private:
    std::unique_ptr<Impl> _impl;
};

namespace Web {

// Hands the loop to the page: Begin now, then one Turn per animation frame while something
// moves, and none while it rests until the deadline, input or a notice. Returns at once (the
// browser calls back); `app` and what it runs must outlive the page.
void RunInPage(App& app);

// The data folder lives in IndexedDB (mounted at /data by the page before the program starts).
// Flush writes what changed there now; done is called on the main thread with an empty string,
// or with the browser's reason when the storage refused (full quota, no persistent storage).
void FlushSaves(std::function<void(const std::string& error)> done = nullptr);
// Told once for each storage problem the page finds (a refused flush, storage that the browser
// may clear): the game tells the player. Kept: what was saved before stays as it was.
void OnStorageProblem(std::function<void(const std::string& problem)> tell);

// One HTTP request from the page, answered before it returns (the game's requests already run
// off the frames that need them). No answer at all (refused, cut off): answered false and why.
struct HttpAnswer {
    bool answered = false;
    std::string error;
    int status = 0;
    std::string body;
};
HttpAnswer HttpExchange(const std::string& method, const std::string& url, const std::string& token,
                        const std::string& body, int timeoutMs);

// The page says which language it is in (<html lang>), for the browser and for tests.
void SetPageLanguage(const std::string& code);

// The page's own address without its query ("http://127.0.0.1:8620/").
std::string PageOrigin();
// The player's languages as the browser lists them, best first ("fr-FR", "fr", "en").
std::vector<std::string> BrowserLanguages();

}  // namespace Web

}  // namespace Platform
