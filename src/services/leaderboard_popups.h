#pragma once
// The game's leaderboard screen and the player-name question of the first sign-in.
#include <functional>
#include <string>
#include <vector>

#include "platform/game_services.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "shell/popup.h"
#include "shell/text_localize.h"

namespace Leaderboard {

// One line of the board: place, name and hearts, and a band behind it that marks the player.
struct LeaderboardRowView {
    Platform::Ref<Platform::GameObject> root;
    Platform::Ref<Platform::Image> band;
    Platform::Ref<Platform::Text> rank;
    Platform::Ref<Platform::Text> name;
    Platform::Ref<Platform::Text> hearts;
};

// The best ten with the player's own line marked; when the player is not among them, their line
// shows below the ten. While the rows load it says so, and it says so when they cannot.
class PopupLeaderboard : public Ui::Popup {
    TM_COMPONENT(PopupLeaderboard)
  public:
    static constexpr int kTopCount = 10;

    std::vector<LeaderboardRowView> rows;  // kTopCount of them
    LeaderboardRowView ownRow;             // below the ten
    Platform::Ref<Platform::Text> statusText;
    Localization::TextLocalizeData* loadingText = nullptr;
    Localization::TextLocalizeData* failedText = nullptr;
    Localization::TextLocalizeData* emptyText = nullptr;
    Platform::Color bandColor{1, 1, 1, 0.12f};
    Platform::Color ownBandColor = Platform::Color::White();
    // The bands' pictures: the player's own stands out in a colour of its own.
    Platform::Sprite bandSprite;
    Platform::Sprite ownBandSprite;
    Platform::Color textColor{0.27f, 0.2f, 0.14f, 1};
    Platform::Color ownTextColor = Platform::Color::White();

    // Opens and loads the board's rows.
    void Open(const std::string& leaderboardId);
    using Ui::Popup::Open;
    // Fills the rows from a page (public for the tests that check the layout of a page).
    void Show(const Platform::GameServices::LeaderboardPage& page);
    const std::string& LeaderboardId() const { return _leaderboardId; }
    // Whether the rows on screen are loaded ones (not the loading or failed state).
    bool Loaded() const { return _loaded; }

  protected:
    void OnClose() override;

  private:
    void Load();
    void SetStatus(Localization::TextLocalizeData* text);
    void Fill(LeaderboardRowView& view, const Platform::GameServices::LeaderboardRow* row) const;
    std::string _leaderboardId;
    int _generation = 0;
    bool _loaded = false;
    Platform::Subscription _reported;
};

// "What name should the board show?": the name typed so far (the system's user name to begin
// with), and a button that takes it. Typing edits it; Enter takes it too.
class PopupPlayerName : public Ui::Popup {
    TM_COMPONENT(PopupPlayerName)
  public:
    Platform::Ref<Platform::Text> nameText;
    Platform::Ref<Platform::Button> okButton;
    // Used when the suggestion is empty or cannot be a name.
    std::string fallbackName = "Player";

    void Open(const std::string& suggested, std::function<void(const std::string&)> chosen);
    using Ui::Popup::Open;
    void Update() override;
    // Typing is input, which wakes the loop.
    double UpdateDueIn() const override { return kNotDue; }
    // The OK button: takes the name when it can be one.
    void ClickOk();
    const std::string& Name() const { return _name; }
    // Edits as typing does (the keyboard reaches it through Update).
    void Type(const std::string& utf8);
    void Backspace();

  protected:
    void OnClose() override { _chosen = nullptr; }

  private:
    void Refresh();
    std::string _name;
    std::function<void(const std::string&)> _chosen;
};

}  // namespace Leaderboard
