// Broken content stops the game at the door: the executable names the file and the field on
// stderr and exits 2, instead of starting with no levels or an interface of default sizes.
#include "scenes/content_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content_folder.h"
#include "scenes/game_content.h"

namespace {

using E2E::ContentFolder;
using Json = nlohmann::json;

// Compares the whole list with an empty one instead of asking only whether it is empty, so a
// failure prints every problem the check found.
TEST(ContentCheck, TheShippedContentIsSound) {
    EXPECT_EQ(Content::CheckContent(Content::ContentDir()), std::vector<std::string>{});
}

#ifdef TM_GAME_EXE
// The common part of each command: one level, played headless, with a fixed seed. The path goes in
// unquoted, so the shell would split one that holds spaces.
const std::string kGame = std::string(TM_GAME_EXE) + " --headless --autoplay --levels 1 --seed 3";

// Each case spoils its own fresh copy, runs the real executable on it and looks for three things:
// exit code 2, the message with file and field, and the words that the game is not starting.
TEST(ContentCheck, TheGameRefusesBrokenContentNamingFileAndField) {
    struct Case {
        const char* what;
        std::function<void(const ContentFolder&)> spoil;
        std::string expected;  // on stderr; after the folder when it starts with '/'
    };
    const Case cases[] = {
        {"a template field of the wrong type",
         [](const ContentFolder& c) {
             // Indices count from 0 here and in the message. The list must hold at least 13 tiles:
             // a JSON array written past its end is padded with nulls, and the edit would then
             // break more than this one field.
             c.Edit("levels/loop_03.json", [](Json& j) { j["tiles"][12]["x"] = "left"; });
         },
         "/levels/loop_03.json: tiles[12].x: expected a number, found string"},
        {"a template the level check refuses",
         [](const ContentFolder& c) {
             c.Edit("levels/intro_01.json", [](Json& j) { j["maxStackCount"] = 2; });
         },
         "/levels/intro_01.json: maxStackCount 2 is outside 3 ... 12"},
        {"a number too large for the reader",
         [](const ContentFolder& c) {
             std::string t = c.Read("levels/loop_07.json");
             // The key with its quotes and colon is 16 characters long, so the four characters
             // right after the colon give way to 1e400, beyond the largest double (about 1.8e308).
             // The edit is made on the raw text because a parsed document cannot hold such a
             // number. The key must be there: npos + 16 wraps round to 15.
             t.replace(t.find("\"cellMoveSpeed\":") + 16, 4, "1e400");
             c.Write("levels/loop_07.json", t);
         },
         "/levels/loop_07.json: not valid JSON"},
        {"a sequence whose loop is not a list",
         [](const ContentFolder& c) {
             c.Edit("levels/sequence.json", [](Json& j) { j["loop"] = "loop_01.json"; });
         },
         "/levels/sequence.json: loop: expected an array of file names, found string"},
        {"a sequence naming a missing template",
         [](const ContentFolder& c) {
             // The list stays well formed, so the trouble shows only when the named template is
             // opened; the message names that file and not sequence.json.
             c.Edit("levels/sequence.json", [](Json& j) { j["loop"][4] = "gone.json"; });
         },
         "/levels/gone.json: cannot open the file"},
        {"a damaged layout file",
         [](const ContentFolder& c) {
             const std::string t = c.Read("ui/game_scene.json");
             c.Write("ui/game_scene.json", t.substr(0, t.size() / 2));
         },
         "/ui/game_scene.json: not valid JSON"},
        {"a layout value of the wrong shape",
         [](const ContentFolder& c) {
             c.Edit("ui/popup_setting.json", [](Json& j) {
                 j["panel"]["size"] = Json::array({"wide", 500});
             });
         },
         "/ui/popup_setting.json: panel.size: expected [x, y], two numbers"},
        {"a layout file gone",
         [](const ContentFolder& c) { std::filesystem::remove(c.File("ui/toasts.json")); },
         "/ui/toasts.json: missing; the scenes read it"},
        {"a text missing a language",
         [](const ContentFolder& c) { c.Edit("texts/shell.json", [](Json& j) { j["close"].erase("tr"); }); },
         "/texts/shell.json: close.tr: missing field"},
        {"an icon without its picture",
         [](const ContentFolder& c) {
             c.Edit("art/icons.json", [](Json& j) { j["icons"][3]["sprite"] = 5; });
         },
         "/art/icons.json: icons[3].sprite: expected a string, found number"},
        {"an icon without its name",
         [](const ContentFolder& c) {
             c.Edit("art/icons.json", [](Json& j) { j["icons"][2].erase("name"); });
         },
         "/art/icons.json: icons[2].name: missing field"},
        {"a text file gone",
         [](const ContentFolder& c) { std::filesystem::remove(c.File("texts/puzzle.json")); },
         "/texts/puzzle.json: missing; the scenes read it"},
        {"a button without a size",
         [](const ContentFolder& c) {
             c.Edit("ui/game_scene.json", [](Json& j) { j["booster_ads_icon"].erase("size"); });
         },
         "/ui/game_scene.json: booster_ads_icon.size: missing field"},
        {"a button of no size",
         [](const ContentFolder& c) {
             c.Edit("ui/game_scene.json", [](Json& j) {
                 // Two numbers, so the shape asked for in the popup_setting case is met and only
                 // the demand for a size above 0 can refuse it.
                 j["booster_autopick"]["size"] = Json::array({0, 0});
             });
         },
         "/ui/game_scene.json: booster_autopick.size: width and height must be above 0"},
        {"a pet that cannot walk",
         [](const ContentFolder& c) {
             c.Edit("pets/farm.json", [](Json& j) { j["species"][0]["walkSpeed"] = 0; });
         },
         "pets/farm.json: species[0].walkSpeed: 0 is outside 0.01 ... 20"},
        {"a layout without a key its scene reads",
         [](const ContentFolder& c) { c.Edit("ui/farm_scene.json", [](Json& j) { j.erase("egg_spot_y"); }); },
         "/ui/farm_scene.json: egg_spot_y: missing field; the scene reads it"},
        {"a layout without a key that a second scene reading it declares",
         [](const ContentFolder& c) {
             c.Edit("ui/game_scene.json", [](Json& j) { j.erase("layout_margin"); });
         },
         "/ui/game_scene.json: layout_margin: missing field; the scene reads it"},
        {"a popup's layout without a key its builder declares beside itself",
         [](const ContentFolder& c) {
             c.Edit("ui/popup_pet_of_the_day.json", [](Json& j) { j.erase("ok_button"); });
         },
         "/ui/popup_pet_of_the_day.json: ok_button: missing field; the scene reads it"},
        {"a popup's layout gone, though no central list names it",
         [](const ContentFolder& c) { std::filesystem::remove(c.File("ui/popup_pet_of_the_day.json")); },
         "/ui/popup_pet_of_the_day.json: missing; the scenes read it"},
        {"an egg shop advertisement that pays nothing",
         [](const ContentFolder& c) { c.Edit("pets/farm.json", [](Json& j) { j["eggShopAdGold"] = 0; }); },
         "pets/farm.json: eggShopAdGold: 0 is outside 1 ... 1000000"},
        {"a daily reward of nothing",
         [](const ContentFolder& c) {
             c.Edit("rewards/daily.json", [](Json& j) { j["days"][0]["count"] = 0; });
         },
         "rewards/daily.json: days[0].count: 0 is outside 1 ... 1000000"},
    };
    for (const Case& c : cases) {
        // The tag and process id are the same for each case, and so is the path. The folder lives
        // for one turn of the loop, so its destructor clears the place before the next case copies
        // into it.
        const ContentFolder folder("check");
        c.spoil(folder);
        const E2E::ProcessResult r = E2E::RunWithContent(folder.Dir(), kGame);
        EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.err;
        // The farm's and the rewards' tables name their file within the folder.
        const std::string wanted =
            c.expected.starts_with('/') ? folder.Dir().string() + c.expected : c.expected;
        // A search within stderr, so other lines may surround the message. For '/levels/gone.json:
        // ...' the folder's path is put in front, while 'pets/farm.json: ...' is sought as
        // written.
        EXPECT_NE(r.err.find(wanted), std::string::npos) << c.what << ": wanted \"" << c.expected << "\" in\n"
                                                         << r.err;
        EXPECT_NE(r.err.find("not starting"), std::string::npos) << c.what << "\n" << r.err;
    }
}

// The counterpart of the refusals above: if copying alone broke the content, they could pass for
// the wrong reason, and this run would fail.
TEST(ContentCheck, TheGamePlaysAnUntouchedCopyOfTheContent) {
    const ContentFolder folder("sound");
    // The saved data goes into a subfolder of the copy that the constructor does not create, so
    // the run starts without an earlier save and the destructor removes what it leaves.
    const E2E::ProcessResult r =
        E2E::RunWithContent(folder.Dir(), kGame + " --data-dir '" + folder.Dir().string() + "/data'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 1 answers to --levels 1 in kGame; change both together.
    EXPECT_NE(r.out.find("1 cleared"), std::string::npos) << r.out << r.err;
}
#endif

}  // namespace
