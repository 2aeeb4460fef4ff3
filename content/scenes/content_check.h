#pragma once
// The start-up check of the game's content: every file the game reads, through the same reader
// and the same design checks as the level tool, before anything runs. A broken file would
// otherwise start a game with no levels or an interface of default sizes.
#include <cstdio>
#include <string>
#include <vector>

namespace Content {

// The layouts the scenes read (content/ui/<name>.json).
inline constexpr const char* kUiLayoutNames[] = {
    "startup_scene", "game_scene", "popup_confirm_quit", "popup_setting", "toasts",
    // reminders, rating and sharing
    "popup_rate", "popup_request_notification",
    // the time challenge
    "time_challenge", "popup_confirm_challenge", "popup_want_more_time",
    // the wheel, the daily reward and their entries
    "popup_spin", "popup_daily_reward",
    // the farm
    "farm_scene",
    // the pet collection and the sale
    "popup_pet", "popup_sell_pet",
    // the farm's shops
    "popup_shop_egg", "popup_shop_food", "farm_guides",
    // the leaderboard, the save that failed and the debug panel
    "popup_leaderboard", "popup_player_name", "popup_save_failed", "debug_panel"};
// The text files the scenes take their texts from (content/texts/<name>.json).
inline constexpr const char* kTextFileNames[] = {"challenge", "diagnostics", "leaderboard", "pet_collection",
                                                 "pets",      "puzzle",      "reminders",   "rewards",
                                                 "shell",     "shops"};

struct ContentCatalogue;

// Every problem of the content, each naming the file and the field; empty when sound.
std::vector<std::string> CheckContent(const ContentCatalogue& content);
// The same for a folder read afresh.
std::vector<std::string> CheckContent(const std::string& dir);

// Checks the content; on a problem writes every problem and one closing line to `err` and gives
// false (the game then exits with code 2).
bool ContentIsSound(const ContentCatalogue& content, std::FILE* err);

}  // namespace Content
