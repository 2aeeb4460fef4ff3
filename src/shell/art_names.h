#pragma once
// Names of the game's pictures and sounds. Game and scene code use them in Sprite{...} and
// AudioClip::Named(...); anything else is "emoji:<utf-8>". The pictures and sounds themselves are
// made in code by content/art and content/sound, which the backend asks by these names. Here,
// in the lowest layer that names them, so the puzzle, the services and the content can all
// refer to one spelling with every include pointing down.
#include <array>

#include "platform/render.h"

namespace Art {

// --- pictures drawn in code -------------------------------------------------------------
// Board and tray.
inline constexpr const char* kTile = "tile";               // cream rounded tile with depth and shadow
inline constexpr const char* kTileShadow = "tile_shadow";  // the soft shadow alone
inline constexpr const char* kTray = "tray";               // wooden tray with room for the slots
inline constexpr const char* kTraySlot = "tray_slot";      // one recessed slot
inline constexpr const char* kTrayWarning =
    "tray_warning";  // glowing slot (tint it red): the tray is nearly full
inline constexpr const char* kTileFocus = "tile_focus";  // glowing ring round the keyboard's tile
// Panels and buttons (nine-slice friendly: corners stay crisp when drawn Sliced).
inline constexpr const char* kPanel = "panel";               // cream popup panel with a border
inline constexpr const char* kPanelDark = "panel_dark";      // translucent dark rounded box (toasts, labels)
inline constexpr const char* kPanelHeader = "panel_header";  // ribbon for a popup title
inline constexpr const char* kButtonGreen = "button_green";
inline constexpr const char* kButtonBlue = "button_blue";
inline constexpr const char* kButtonOrange = "button_orange";
inline constexpr const char* kButtonRed = "button_red";
inline constexpr const char* kButtonGrey = "button_grey";    // disabled look
inline constexpr const char* kButtonRound = "button_round";  // round icon button (settings, boosters)
inline constexpr const char* kBadge = "badge";               // small red circle for counts
inline constexpr const char* kToggleOn = "toggle_on";
inline constexpr const char* kToggleOff = "toggle_off";
inline constexpr const char* kProgressBack = "progress_back";
inline constexpr const char* kProgressFill = "progress_fill";
inline constexpr const char* kDim = "dim";               // full-screen translucent black behind popups
inline constexpr const char* kWhite = "white";           // plain white square (tint it)
inline constexpr const char* kCircle = "circle";         // soft white disc (particles, glows)
inline constexpr const char* kSparkle = "sparkle";       // four-pointed star (particles)
inline constexpr const char* kGlow = "glow";             // radial glow
inline constexpr const char* kConfetti = "confetti";     // small paper strip (tint it; the win's confetti)
inline constexpr const char* kFocusRing = "focus_ring";  // gold pill outline: the popup button keys press
// Money and hints.
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kHeart = "heart";
inline constexpr const char* kHand = "hand";  // pointing hand for tutorials
inline constexpr const char* kStar = "star";
// Backgrounds (drawn stretched to the screen).
inline constexpr const char* kBgMeadow = "bg_meadow";  // pastel sky over rolling hills
inline constexpr const char* kBgFarm = "bg_farm";      // greener farm field with a fence
inline constexpr const char* kBgSky = "bg_sky";        // plain sky gradient (start-up)
inline constexpr const char* kLogo = "logo";           // rounded title plate
// Reminders.
inline constexpr const char* kBell = "bell";  // golden bell with its clapper (the reminder question)
// Time challenge.
inline constexpr const char* kStopwatch = "stopwatch";        // the challenge button, its popups
inline constexpr const char* kTimeFillLow = "time_fill_low";  // red countdown fill: ten seconds left
// The lucky wheel and the daily reward.
inline constexpr const char* kSpinWheel = "spin_wheel";      // eight coloured sectors, rim with pegs, hub
inline constexpr const char* kSpinPointer = "spin_pointer";  // red pin pointing down onto the wheel
inline constexpr const char* kCheckMark = "check_mark";      // green tick in a white ring (taken days)

// The farm.
inline constexpr const char* kWishBubble =
    "wish_bubble";                                   // white thought bubble with a tail (the wished food)
inline constexpr const char* kEggNest = "egg_nest";  // round straw nest under the egg spot
// One egg per star, told apart by colour and by pattern (for players who see colours alike).
inline constexpr const char* kEggCommon = "egg_common";        // cream with brown freckles
inline constexpr const char* kEggRare = "egg_rare";            // sky blue with white dots
inline constexpr const char* kEggEpic = "egg_epic";            // violet with pink zigzag bands
inline constexpr const char* kEggLegendary = "egg_legendary";  // gold with white stars

inline constexpr auto kAllSprites = std::to_array<const char*>(
    {kTile,        kTileShadow,  kTray,         kTraySlot,     kPanel,      kPanelDark,   kPanelHeader,
     kButtonGreen, kButtonBlue,  kButtonOrange, kButtonRed,    kButtonGrey, kButtonRound, kBadge,
     kToggleOn,    kToggleOff,   kProgressBack, kProgressFill, kDim,        kWhite,       kCircle,
     kSparkle,     kGlow,        kCoin,         kHeart,        kHand,       kStar,        kBgMeadow,
     kBgFarm,      kBgSky,       kLogo,         kTrayWarning,  kConfetti,   kTileFocus,   kBell,
     kStopwatch,   kTimeFillLow, kSpinWheel,    kSpinPointer,  kCheckMark,  kWishBubble,  kEggNest,
     kEggCommon,   kEggRare,     kEggEpic,      kEggLegendary, kFocusRing});

// The renderer material that draws a tile: tile art, icon from "_MainTex1", tint "_Color",
// darkening "_Darkness" (0..1).
inline constexpr const char* kTileMaterial = Platform::kTileMaterial;
inline constexpr const char* kSpriteMaterial = Platform::kSpriteMaterial;

// --- sounds made in code -----------------------------------------------------------
inline constexpr const char* kSoundPick = "pick";        // soft pop (pitch it up as the tray fills)
inline constexpr const char* kSoundClear = "clear";      // bright chime of three
inline constexpr const char* kSoundCoin = "coin";        // short metallic ting
inline constexpr const char* kSoundWin = "win";          // rising arpeggio
inline constexpr const char* kSoundLose = "lose";        // falling notes
inline constexpr const char* kSoundButton = "button";    // click
inline constexpr const char* kSoundPop = "pop";          // pet / popup pop
inline constexpr const char* kSoundHatch = "hatch";      // egg crack and sparkle
inline constexpr const char* kSoundBlocked = "blocked";  // soft low double knock: that tile cannot be picked
inline constexpr const char* kSoundPickWarn = "pick_warn";   // the pick, reedier: the tray is nearly full
inline constexpr const char* kSoundFanfare = "fanfare";      // short brassy call over the win's confetti
inline constexpr const char* kMusicMeadow = "music_meadow";  // gentle loop
inline constexpr const char* kSoundTick = "tick";            // dry clock tick: the challenge's last seconds
// The lucky wheel and the daily reward.
inline constexpr const char* kSoundSpinTick = "spin_tick";          // dry wooden click of a peg
inline constexpr const char* kSoundSpinWin = "spin_win";            // bright run up and a sparkle
inline constexpr const char* kSoundDailyCollect = "daily_collect";  // two warm chimes and a shimmer
inline constexpr const char* kSoundEat = "eat";                     // three soft crunchy nibbles
inline constexpr const char* kSoundSnore = "snore";                 // a slow breathy snore
inline constexpr const char* kMusicFarm = "music_farm";             // calm farm loop
inline constexpr auto kAllSounds = std::to_array<const char*>(
    {kSoundPick, kSoundClear, kSoundCoin, kSoundWin, kSoundLose, kSoundButton, kSoundPop, kSoundHatch,
     kMusicMeadow, kSoundBlocked, kSoundPickWarn, kSoundFanfare, kSoundTick, kSoundSpinTick, kSoundSpinWin,
     kSoundDailyCollect, kSoundEat, kSoundSnore, kMusicFarm});

}  // namespace Art
