/*
 * Runs the leaderboard screen and the player-name question. Opening the board blanks its rows,
 * listens for reported scores and requests a page; the answer goes through Show, which hands each
 * row to Fill. A generation number, raised by each load and each close, tells a current answer
 * from an outdated one. The name popup keeps the raw typed text, checks it after each edit to
 * enable the button, and passes on only the cleaned form.
 */
#include "services/leaderboard_popups.h"

#include "platform/input.h"
#include "platform/log.h"
#include "scores/score_store.h"
#include "services/leaderboard.h"

namespace Leaderboard {

namespace GS = Platform::GameServices;

// ---------------------------------------------------------------- PopupLeaderboard
void PopupLeaderboard::Open(const std::string& leaderboardId) {
    _leaderboardId = leaderboardId;
    Ui::Popup::Open();
    // Cleared on each opening, so a first load that fails replaces the loading text with the
    // failure text.
    _loaded = false;
    for (auto& row : rows) Fill(row, nullptr);
    Fill(ownRow, nullptr);
    SetStatus(loadingText);
    // The player's own report may land while the board is open (the first one right after the
    // sign-in that opened it): load the rows again so the player sees themselves.
    _reported = LeaderboardUtility::OnScoreReported.SubscribeScoped(this, [this] { Load(); });
    Load();
}

void PopupLeaderboard::OnClose() {
    ++_generation;
    _reported.Reset();
}

void PopupLeaderboard::Load() {
    // If load 4 is still on its way when load 5 starts, the answer to 4 no longer matches and is
    // dropped, even if it arrives last.
    const int generation = ++_generation;
    Platform::WeakRef self(this);
    GS::GameServices::Get().LoadLeaderboard(
        _leaderboardId, kTopCount, 1, [this, self, generation](std::optional<GS::LeaderboardPage> page) {
            // Closed (or loading again) since: this answer is for a screen that is gone.
            if (!self.Alive() || generation != _generation) return;
            if (!page) {
                // When a reload fails, the rows already on screen stay and no failure text covers
                // them.
                if (!_loaded) SetStatus(failedText);
                return;
            }
            Show(*page);
        });
}

void PopupLeaderboard::Show(const GS::LeaderboardPage& page) {
    _loaded = true;
    bool ownInTop = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A short page leaves rows over: with 6 entries, the last four of ten rows get null and
        // are hidden.
        const GS::LeaderboardRow* row = i < page.top.size() ? &page.top[i] : nullptr;
        if (row && row->localPlayer) ownInTop = true;
        Fill(rows[i], row);
    }
    const GS::LeaderboardRow* own = nullptr;
    for (const auto& r : page.aroundPlayer)
        if (r.localPlayer) own = &r;
    // A player at rank 37 appears here, taken from the rows around them; one already among the top
    // rows would otherwise be shown twice.
    Fill(ownRow, ownInTop ? nullptr : own);
    SetStatus(page.top.empty() ? emptyText : nullptr);
}

// A null entry hides the line. The same view may show the player on one load and someone else on
// the next, so colours and sprites are set in both cases.
void PopupLeaderboard::Fill(LeaderboardRowView& view, const GS::LeaderboardRow* row) const {
    if (!view.root) return;
    view.root->SetActive(row != nullptr);
    if (!row) return;
    const bool own = row->localPlayer;
    if (view.band) {
        view.band->color = own ? ownBandColor : bandColor;
        view.band->sprite = own ? ownBandSprite : bandSprite;
    }
    for (Platform::Text* t : {view.rank.Get(), view.name.Get(), view.hearts.Get()})
        if (t) t->color = own ? ownTextColor : textColor;
    if (view.rank) view.rank->text = std::to_string(row->rank);
    if (view.name) view.name->text = row->playerName;
    if (view.hearts) view.hearts->text = row->formattedValue;
}

void PopupLeaderboard::SetStatus(Localization::TextLocalizeData* text) {
    if (!statusText) return;
    statusText->gameObject()->SetActive(text != nullptr);
    if (text) statusText->text = text->Text();
}

// ---------------------------------------------------------------- PopupPlayerName
void PopupPlayerName::Open(const std::string& suggested, std::function<void(const std::string&)> chosen) {
    std::string cleaned;
    _name = Scores::CheckName(suggested, cleaned) ? cleaned : fallbackName;
    Ui::Popup::Open();
    _chosen = std::move(chosen);
    Refresh();
}

void PopupPlayerName::Update() {
    if (!Showing() || !AcceptsInput()) return;
    // Backspaces are applied before the text typed in the same frame: "Ann" with one backspace and
    // an "a" becomes "Ana".
    for (int i = Platform::Input::TypedBackspaces(); i > 0; --i) Backspace();
    if (!Platform::Input::TypedText().empty()) Type(Platform::Input::TypedText());
    if (Platform::Input::GetKeyDown(Platform::Key::Enter)) ClickOk();
}

void PopupPlayerName::Type(const std::string& utf8) {
    std::string longer = _name + utf8;
    // Failing the name check alone does not refuse the edit. Valid text within the limits stays in
    // the field even if it is not yet a name, and Refresh keeps the button disabled meanwhile.
    std::string cleaned;
    // Past the limit (or not text) the keys do nothing, as a full field does.
    if (!Scores::CheckName(longer, cleaned) && !longer.empty()) {
        std::size_t n = 0;
        if (!Scores::IsUtf8(longer, n) || n > Scores::kMaxNameCodePoints ||
            longer.size() > Scores::kMaxNameBytes)
            return;
    }
    _name = std::move(longer);
    Refresh();
}

void PopupPlayerName::Backspace() {
    if (_name.empty()) return;
    // Steps back over UTF-8 continuation bytes so that a whole code point goes: for "é", stored as
    // C3 A9, the cut moves from A9 to C3 and both bytes are erased.
    std::size_t cut = _name.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(_name[cut]) & 0xC0) == 0x80) --cut;
    _name.erase(cut);
    Refresh();
}

void PopupPlayerName::ClickOk() {
    std::string cleaned;
    // Enter comes here without passing the button, so its disabled state is not enough to stop an
    // unfit name.
    if (!Scores::CheckName(_name, cleaned)) return;
    // Taken out before Close, because OnClose clears the member and the answer would be lost.
    auto chosen = std::move(_chosen);
    _chosen = nullptr;
    Close();
    if (chosen) chosen(cleaned);
}

void PopupPlayerName::Refresh() {
    std::string cleaned;
    const bool ok = static_cast<bool>(Scores::CheckName(_name, cleaned));
    // The bar is a cursor for display only and never becomes part of _name.
    if (nameText) nameText->text = _name + "|";
    if (okButton) okButton->interactable = ok;
}

}  // namespace Leaderboard
