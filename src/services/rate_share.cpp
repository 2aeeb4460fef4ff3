/*
 * Builds links to the game's page, opens or shares them, and decides when to ask for a rating.
 * ShowRatePopupIfNeed tests the level rhythm and then calls PopupRate::Open, which applies its own
 * two conditions: a stored flag for players who rated and a member flag for this run.
 */
#include "services/rate_share.h"

#include "platform/app.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/wiring.h"
#include "services/analytic_controller.h"

namespace Packs {

std::string GameLink(const std::string& storeUrl) {
    // A storeUrl that already has a query is continued with '&': "page" gives "page?id=...",
    // "page?a=1" gives "page?a=1&id=...".
    const char joiner = storeUrl.find('?') == std::string::npos ? '?' : '&';
    return storeUrl + joiner + "id=" + Platform::Application::Identifier() +
           "&referrer=utm_source=in_app_share";
}

void RateConfig::OpenRateLink() {
    Platform::Application::OpenURL(GetLink());
    Analytics::AnalyticControllerExtension::LogOpenRateLink();
    onOpenRateLink.Invoke();
}

std::string ShareConfig::ShareText() const {
    // A set subjectText wins even if its text is empty; subject isn't tried then, and the link
    // stands alone without a blank line above it.
    const std::string title = subjectText ? subjectText->Text() : subject;
    return title.empty() ? GetLink() : title + "\n" + GetLink();
}

void ShareConfig::Share() {
    // The system's share sheet where there is one (it shows itself, so no toast), else the
    // clipboard with a toast that says so.
    const std::string title = subjectText ? subjectText->Text() : subject;
    if (Platform::Clipboard::OfferToShareSheet(title, title, GetLink())) {
        Analytics::AnalyticControllerExtension::LogShare();
        onShared.Invoke();
        Platform::Log::Info("Share result: Completed, selected app: share sheet");
        return;
    }
    const bool shared = Platform::Clipboard::Get().SetText(ShareText());
    if (shared) {
        Analytics::AnalyticControllerExtension::LogShare();
        onShared.Invoke();
        if (toastEvent && sharedToast) toastEvent->InvokeEventShowToast(sharedToast->Text());
    }
    Platform::Log::Info("Share result: {0}, selected app: {1}", shared ? "Completed" : "Failed", kTarget);
}

bool ShowRatePopupIfNeed::IsPromptLevel(int n, int startLevelIndex, int stepLevel) {
    // Must come first, since the remainder by 0 is undefined.
    if (stepLevel <= 0) return false;
    // Start 5 and step 3 give levels 5, 8 and 11. Without the first test level 2 would pass too,
    // as -3 % 3 is 0.
    return n >= startLevelIndex && (n - startLevelIndex) % stepLevel == 0;
}

void ShowRatePopupIfNeed::InvokeIt() {
    if (stepLevel <= 0) {
        // The flag limits this error to one log line per component, however often it is invoked.
        if (!_toldBadStep) {
            _toldBadStep = true;
            Platform::Log::ErrorCtx(this, "Rating prompt off: stepLevel must be above 0, not {0}", stepLevel);
        }
        return;
    }
    if (!levelIndex) {
        Platform::MissingReference(this, "levelIndex", Platform::LogLevel::Error);
        return;
    }
    if (!IsPromptLevel(levelIndex->Value(), startLevelIndex, stepLevel)) return;
    if (!popupEvent) return;
    if (auto* popup = popupEvent->GetPopup<Ui::PopupRate>()) popup->Open();
}

}  // namespace Packs

namespace Ui {

bool PopupRate::Rated() {
    DataManager::IDataStorage* store = dataStore.Value();
    // Without a store the answer is false, and only openedInThisSession holds the prompt back.
    return store && store->GetData<bool>(kRatedKey, false);
}

void PopupRate::SetRated(bool rated) {
    if (DataManager::IDataStorage* store = dataStore.Value()) store->SetData(kRatedKey, rated);
}

void PopupRate::Open() {
    if (Rated() || openedInThisSession) return;
    openedInThisSession = true;
    Popup::Open();
}

void PopupRate::ClickRate() {
    SetRated(true);
    Close();
}

}  // namespace Ui
