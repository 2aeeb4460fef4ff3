#include <algorithm>

#include "scenes/ui_builders.h"

namespace Content {

namespace {

// What the scenes that do not declare their keys beside their builder read from their layouts. A
// key here that a layout file lacks fails the start-up check with the file and the field; a key a
// scene reads that is not declared fails a test, so the table follows the scenes.
std::map<std::string, std::vector<std::string>>& Registry() {
    static std::map<std::string, std::vector<std::string>> keys = {
        {"debug_panel",
         {"add_gold",       "button_font",      "close_button",    "confirm_font",    "confirm_no",
          "confirm_panel",  "confirm_question", "confirm_yes",     "data_folder",     "fps_font",
          "fps_label",      "hatch_egg",        "header",          "info_font",       "info_text",
          "level_font",     "level_go",         "level_minus_one", "level_minus_ten", "level_plus_one",
          "level_plus_ten", "level_row",        "level_text",      "min_fps",         "overlay",
          "overlay_font",   "overlay_text",     "panel",           "skip_day",        "tap_delta_time",
          "tap_spot",       "target_tap_count", "title",           "title_font",      "toggle_fps",
          "toggle_overlay"}},
        {"game_scene",
         {"booster_ads_icon",
          "booster_autopick",
          "booster_badge",
          "booster_bar",
          "booster_column_step",
          "booster_column_width",
          "booster_count_font",
          "booster_hint",
          "booster_hint_font",
          "booster_hint_seconds",
          "booster_icon",
          "booster_name",
          "booster_name_font",
          "booster_shuffle",
          "booster_undo",
          "camera_size",
          "gold_font",
          "gold_icon",
          "gold_label",
          "icon_ads",
          "icon_autopick",
          "icon_settings",
          "icon_shuffle",
          "icon_undo",
          "landscape_bottom_reserve",
          "layout_margin",
          "level_font",
          "level_label",
          "music_delay",
          "settings_button",
          "top_bar"}},
        {"popup_already_open", {"button_font", "message", "message_font", "panel", "quit_button"}},
        {"popup_confirm_challenge",
         {"accept_button", "button_font", "coin", "decline_button", "gold", "gold_font", "header", "message",
          "message_font", "panel", "prize", "prize_font", "stopwatch", "time", "time_font", "title",
          "title_font"}},
        {"popup_confirm_quit",
         {"button_font", "cancel_button", "message", "message_font", "panel", "quit_button", "title",
          "title_font"}},
        {"popup_daily_reward",
         {"close_button",  "collect_button",  "entry_daily", "entry_dot",     "entry_icon",
          "entry_picture", "header",          "message",     "message_font",  "panel",
          "restarted",     "restarted_font",  "tile",        "tile_avatar",   "tile_check",
          "tile_count",    "tile_count_font", "tile_day",    "tile_day_font", "tile_glow",
          "tile_row_y",    "tile_step_x",     "tile_step_y", "tiles_per_row", "title",
          "title_font"}},
        {"popup_leaderboard",
         {"button_font", "close_button", "header", "heart_icon", "hearts", "name", "own_gap", "own_row",
          "panel", "rank", "row", "row_font", "row_step", "status", "status_font", "title", "title_font"}},
        {"popup_player_name",
         {"button_font", "close_button", "close_font", "field", "hint", "hint_font", "name", "name_font",
          "ok_button", "panel", "title", "title_font"}},
        {"popup_rate",
         {"button_font", "later_button", "message", "message_font", "panel", "rate_button", "share_button",
          "star_size", "stars", "start_level_index", "step_level", "store_url", "title", "title_font"}},
        {"popup_request_notification",
         {"allow_button", "bell", "button_font", "daily_push_id", "different_min", "egg_push_id", "icon_0",
          "icon_1", "later_button", "message", "message_font", "notice_per_day", "panel", "title",
          "title_font"}},
        {"popup_save_failed",
         {"button_font", "cancel_button", "message", "message_font", "panel", "quit_button", "retry_button",
          "title", "title_font"}},
        {"popup_setting", {"button_font",   "close_button",        "export_button",  "header",
                           "import_button", "language_arrow_font", "language_back",  "language_choice",
                           "language_font", "language_forward",    "language_label", "language_name",
                           "music_label",   "music_switch",        "panel",          "row_font",
                           "sound_label",   "sound_switch",        "title",          "title_font",
                           "transfer_font", "transfer_grow",       "version_font",   "version_label"}},
        {"popup_spin",
         {"close_button",  "close_font",       "controls",    "entry_dot",   "entry_icon", "entry_spin",
          "entry_timer",   "entry_timer_font", "face",        "face_avatar", "face_count", "face_font",
          "face_radius",   "header",           "mock_radius", "panel",       "pointer",    "pointer_inner",
          "pointer_outer", "small_font",       "spin_button", "spins_left",  "title",      "title_font",
          "wait_font",     "wait_label",       "wheel"}},
        {"popup_want_more_time",
         {"button_font", "give_up_button", "header", "message", "message_font", "panel", "stopwatch", "time",
          "time_font", "title", "title_font", "watch_button"}},
        {"startup_scene",
         {"camera_size", "loading_bar", "loading_font", "loading_label", "loading_padding", "logo", "title",
          "title_font", "wait_time"}},
        {"time_challenge",
         {"button", "button_icon", "hint", "hint_font", "min_level_to_work", "progress", "progress_font",
          "progress_icon", "progress_padding", "progress_text"}},
        {"toasts", {"show_time", "toast", "toast_font", "toast_text"}},
    };
    return keys;
}

}  // namespace

LayoutKeys::LayoutKeys(const std::string& layout, std::initializer_list<const char*> keys) {
    std::vector<std::string>& declared = Registry()[layout];
    for (const char* key : keys)
        if (std::find(declared.begin(), declared.end(), key) == declared.end()) declared.emplace_back(key);
}

const std::map<std::string, std::vector<std::string>>& DeclaredLayoutKeys() {
    return Registry();
}

}  // namespace Content
