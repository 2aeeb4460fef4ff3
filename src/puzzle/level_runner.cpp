/*
 * Plays one deal of a level without a display and boils many such deals down to tallies. RunLevel
 * opens a scene for the seed, builds the level, records the deal, then steps the world frame by
 * frame. Between frames it checks how the last tap landed, closes the open pick once everything
 * rests, tests for the end, and only then asks the bot for another tile. TallyDeal adds what the
 * solver and the model players make of the same seed, and TallyShare splits many deals into
 * disjoint shares. The gold stores are shared by successive runs, so each run zeroes them before
 * it builds its level.
 */
#include "puzzle/level_runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/world.h"
#include "puzzle/deal.h"
#include "puzzle/level_builder.h"
#include "puzzle/solver.h"

namespace Puzzle {

using namespace GameComponents;

namespace {

// Gold of a headless run lives in memory only.
class MemoryStorage : public Platform::DataAsset, public DataManager::IDataStorage {
  public:
    // Saving, loading and deleting do nothing: amounts stay as they were last set until RunLevel
    // zeroes them.
    void SaveData(bool) override {}
    void LoadData() override {}
    void DeleteAllData() override {}
    DataManager::BaseDataStorage::DataDict& CurrentData() override { return _data; }
    void SetData(const std::string& key, DataManager::StoreValue value) override {
        _data.SetData(key, std::move(value));
    }

  private:
    DataManager::BaseDataStorage::DataDict _data;
};

struct RunnerAssets : Platform::DataAsset {
    DataManager::MoneyStoreObject* gold = nullptr;
    DataManager::MoneyStoreObject* goldInLevel = nullptr;
    Shell::DollarFlyUpController* coins = nullptr;
    IconResources* icons = nullptr;
};

// Made at the first run and reached by type after that: every level of a tool run shares them.
const RunnerAssets& Assets() {
    if (const RunnerAssets* made = Platform::Assets::Locate<RunnerAssets>()) return *made;
    auto* store = Platform::Assets::Create<MemoryStorage>("LevelRunnerStore");
    // Both stores write to the one storage and are kept apart by their key, which also ends the
    // asset's name: "LevelRunnerGold" and "LevelRunnerGoldInLevel".
    auto money = [store](const std::string& key) {
        auto* m = Platform::Assets::Create<DataManager::MoneyStoreObject>("LevelRunner" + key);
        m->sourceData.objTarget = store;
        m->dataKey = key;
        return m;
    };
    RunnerAssets* a = Platform::Assets::Provide<RunnerAssets>();
    a->gold = money("Gold");
    a->goldInLevel = money("GoldInLevel");
    a->coins = Platform::Assets::Create<Shell::DollarFlyUpController>("LevelRunnerCoins");
    a->icons = Platform::Assets::Create<IconResources>("LevelRunnerIcons");
    a->icons->textures = DefaultIconTextures();
    return *a;
}

// Reads a tile's template index back from its object's name. The prefix is the name of cell 0
// without its last character, so this relies on the index standing at the end of the name. A null
// cell, a cell without an object, another name or one without digits gives -1, as from_chars
// leaves id untouched when it fails.
int TileId(const ICellView* cell) {
    const Platform::GameObject* object = cell ? cell->Transform() : nullptr;
    if (!object) return -1;
    const std::string& name = object->Name();
    const std::string prefix = CellObjectName(0).substr(0, CellObjectName(0).size() - 1);
    int id = -1;
    if (name.rfind(prefix, 0) == 0)
        std::from_chars(name.data() + prefix.size(), name.data() + name.size(), id);
    return id;
}

}  // namespace

const char* ToString(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Cleared:
            return "cleared";
        case RunOutcome::Failed:
            return "failed";
        case RunOutcome::Stalled:
            return "stalled";
    }
    // Reached only by a value outside the enum. Without a default case above, compilers can warn
    // when a new outcome is not handled.
    return "stalled";
}

std::unique_ptr<IBot> MakeBot(const std::string& name, std::uint64_t seed) {
    return MakeBotByName(name, seed);
}

// ordered_json keeps the keys in the order they are set here, so equal runs give equal text.
// Frames, gold and missed taps are not part of the trace.
std::string RunResult::TraceJson() const {
    nlohmann::ordered_json j;
    j["template"] = templatePath;
    j["seed"] = seed;
    j["maxStackCount"] = maxStackCount;
    // Set to an array first, so that a run without entries still writes the key, as [].
    j["tiles"] = nlohmann::ordered_json::array();
    for (const RunTile& t : tiles)
        j["tiles"].push_back(
            {{"id", t.id}, {"x", t.x}, {"y", t.y}, {"z", t.z}, {"w", t.w}, {"h", t.h}, {"icon", t.icon}});
    j["picks"] = nlohmann::ordered_json::array();
    for (const RunPick& p : picks)
        j["picks"].push_back({{"tile", p.tile}, {"free", p.free}, {"tray", p.tray}, {"cleared", p.cleared}});
    j["result"] = ToString(outcome);
    return j.dump(1);
}

namespace {

// The level dealt in a world of its own: a camera, the coins, and the level laid out.
struct RunScene {
    Platform::Camera* camera = nullptr;
    Shell::DollarFlyUpGenerator* spawner = nullptr;
    LevelView* level = nullptr;
};

// The camera comes first because the coin spawner and the build settings both take it. The
// template and the level made from it live in the same scene, and the returned pointers are good
// only as long as that scene.
RunScene BuildRunScene(Platform::Scene& scene, const LevelTemplate& level, const RunnerAssets& assets) {
    RunScene out;
    Platform::GameObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetPosition({0, 0, -10});
    out.camera = cameraObject->AddComponent<Platform::Camera>();
    out.spawner = BuildCoinSpawner(scene, assets.coins, out.camera);

    LevelBuildSettings settings;
    settings.iconResource = assets.icons;
    settings.goldStore = assets.gold;
    settings.goldInLevelStore = assets.goldInLevel;
    settings.dollarFlyUpController = assets.coins;
    settings.camera = out.camera;
    LevelView* levelTemplate = BuildLevelTemplate(level, settings, scene);
    out.level = InstantiateLevel(*levelTemplate);
    return out;
}

// The dealt tiles, in template order, each with the icon it was dealt; `ids` learns each tile's id.
void RecordDeal(IBoardView& board, const LevelTemplate& level, std::map<const ICellView*, int>& ids,
                RunResult& result) {
    for (const auto& ref : board.ActiveCells()) {
        const ICellView* cell = ref.Get();
        const int id = TileId(cell);
        // The cell's address is its key for the whole run: StateForBot and OpenPick look tiles up
        // in this map.
        ids[cell] = id;
        const TemplateTile& t = level.tiles[static_cast<std::size_t>(id)];
        // Place and size come from the template, the icon from the live cell, since the deal
        // decides it.
        result.tiles.push_back({id, t.x, t.y, t.z, t.size.x, t.size.y, cell->IconIndex()});
    }
    // Sorted by id so that the trace does not depend on the order in which the board lists its
    // cells.
    std::sort(result.tiles.begin(), result.tiles.end(),
              [](const RunTile& a, const RunTile& b) { return a.id < b.id; });
}

// Keeps slot order but skips slots whose reference is empty, so the result can be shorter than the
// stack.
std::vector<int> TrayIcons(IStackingStoreView& tray) {
    std::vector<int> icons;
    for (const auto& ref : tray.Stack())
        if (const ICellView* c = ref.Get()) icons.push_back(c->IconIndex());
    return icons;
}

// Coins count from the moment they are pending until the last one under the spawner stops flying.
// RunLevel holds back a win or a loss until then, so the gold is read after they are done.
bool CoinsInFlight(const Shell::DollarFlyUpGenerator& spawner) {
    if (spawner.PendingCoins() > 0) return true;
    for (auto* coin : spawner.gameObject()->GetComponentsInChildren<Shell::DollarFlyUp>())
        if (coin->Flying()) return true;
    return false;
}

// What the bot sees of the board and the tray, and the free tiles it may pick from.
BotState StateForBot(IBoardView& board, IStackingStoreView& tray, std::map<const ICellView*, int>& ids,
                     RunPick& pick) {
    // Also fills pick.free, so the trace records the same free tiles the bot was shown.
    BotState state;
    state.maxStackCount = tray.MaxStackCount();
    state.tray = TrayIcons(tray);
    for (const auto& ref : board.ActiveCells()) {
        const ICellView* c = ref.Get();
        const bool free = board.IsTopCell(*c);
        const int id = ids[c];
        state.board.push_back({id, c->IconIndex(), c->Min(), c->Max(), c->GetDeep(), free});
        if (free) pick.free.push_back(id);
    }
    std::sort(pick.free.begin(), pick.free.end());
    return state;
}

// A tap on the tile's centre, delivered by the next frame's input.
void TapTile(const ICellView& cell, const Platform::Camera& camera) {
    const auto center = cell.Center();
    const Platform::Vector3 screen = camera.WorldToScreenPoint({center.x, center.y, 0});
    // Press and release are queued together, so one world.Step takes the whole tap. RunLevel looks
    // at what came of it at the top of its next pass.
    Platform::Input::QueuePointerDown(screen.XY());
    Platform::Input::QueuePointerUp(screen.XY());
}

// A fresh world's one scene, with the input, the screen and the random source of a run that
// replays byte for byte from its seed.
Platform::Scene& OpenRunScene(Platform::World& world, std::uint64_t seed) {
    Platform::Scene& scene = world.CreateScene("LevelRunner");
    Platform::Input::Reset();
    // A fixed size keeps the camera's mapping from world to screen, and with it the tap positions,
    // the same in each run.
    Platform::Camera::SetScreenSize(720, 1280);
    // Set before the level is built, so that the deal starts from the seed's first draw.
    Platform::Random::SetSource(std::make_shared<Platform::SeededRandom>(seed));
    return scene;
}

// The tap was delivered during the last frame: the tile has left the board, or it missed (and
// is counted) and is pressed directly.
void LandTap(IBoardView& board, const ICellView* tapped, RunResult& result) {
    // Only settles whether the tile was pressed. The pick stays open, and its tray is read later,
    // when the level is at rest.
    const auto& active = board.ActiveCells();
    if (std::any_of(active.begin(), active.end(), [&](const auto& r) { return r.Get() == tapped; })) {
        ++result.missedTaps;
        // The runner built these tiles itself: press the tile's own view.
        if (auto* view = tapped->Transform()->GetComponent<CellView>()) view->OnPress();
    }
}

// The bot's next pick, opened in the result; null when the bot sees no move (the run stalls).
const ICellView* OpenPick(IBot& bot, IBoardView& board, IStackingStoreView& tray,
                          std::map<const ICellView*, int>& ids, RunResult& result) {
    RunPick pick;
    const int choice = bot.ChooseTile(StateForBot(board, tray, ids, pick));
    const ICellView* cell = nullptr;
    // Turns the chosen id back into its cell. The map still holds tiles that have left the board,
    // so the bot must choose among the ids shown as free; an id that matches none ends the run.
    for (const auto& [c, id] : ids)
        if (id == choice) cell = c;
    if (!cell) return nullptr;
    pick.tile = choice;
    // Stored before the tap is made; RunLevel fills in the tray and the cleared count of this last
    // entry afterwards.
    result.picks.push_back(std::move(pick));
    return cell;
}

}  // namespace

// The outcome starts as Stalled, so running out of frames or a bot without a move needs no
// assignment. Only the end test in the loop changes it.
RunResult RunLevel(const LevelTemplate& level, const std::string& templatePath, std::uint64_t seed, IBot& bot,
                   const RunOptions& options) {
    RunResult result;
    result.templatePath = templatePath;
    result.seed = seed;
    result.maxStackCount = level.maxStackCount;

    // Cells, board and tray live in this world and go with it on return, so the result holds
    // copied values only.
    Platform::World world;
    Platform::Scene& scene = OpenRunScene(world, seed);

    const RunnerAssets& assets = Assets();
    assets.gold->SetMoney(0.0);
    assets.goldInLevel->SetMoney(0.0);
    const RunScene run = BuildRunScene(scene, level, assets);
    LevelView* levelView = run.level;

    bool failed = false;
    int cleared = 0;
    // Subscribed before Setup so that a failure raised from there on is noticed.
    levelView->SubscribeOnLevelFailed([&failed] { failed = true; });
    levelView->Setup({0, 0.1f, 0, 0.15f});
    IStackingStoreView* tray = levelView->Tray();
    IBoardView* board = levelView->BoardView();
    tray->SubscribeOnTripleDestroyed([&cleared] { ++cleared; });
    std::map<const ICellView*, int> ids;
    // Taken before the first world.Step, while no tap has yet removed a tile.
    RecordDeal(*board, level, ids, result);

    // A pick is open from its tap until the level rests again; tapped is set only for the one
    // frame that delivers the tap.
    bool pickOpen = false;
    const ICellView* tapped = nullptr;
    // With the default options the limit is 200000 frames of 1/60 s, about 55 minutes of play
    // time.
    while (result.frames < options.maxFrames) {
        // Read before LandTap, which may press a tile itself. The pass that lands a tap therefore
        // never closes its pick: tap in pass 10, landing in pass 11, closing in pass 12 at the
        // earliest.
        const bool atRest = levelView->Playable() && tray->AtRest() && levelView->ReturningCells() == 0;
        if (tapped) {
            LandTap(*board, tapped, result);
            tapped = nullptr;
        } else if (atRest && pickOpen) {
            result.picks.back().tray = TrayIcons(*tray);
            result.picks.back().cleared = cleared;
            pickOpen = false;
        }
        const bool boardEmpty = board->ActiveCells().empty();
        // A win needs both the board and the tray empty. With a pick still open the run goes on,
        // so the last pick gets its tray recorded first.
        if (!tapped && !pickOpen && (failed || (boardEmpty && tray->Stack().empty())) &&
            !CoinsInFlight(*run.spawner)) {
            result.outcome = failed ? RunOutcome::Failed : RunOutcome::Cleared;
            break;
        }
        if (!tapped && !pickOpen && atRest && !failed && !boardEmpty) {
            const ICellView* cell = OpenPick(bot, *board, *tray, ids, result);
            if (!cell) break;  // stalled
            // Zeroed just before the tap, so the count holds this pick's triples alone.
            cleared = 0;
            pickOpen = true;
            tapped = cell;
            TapTile(*cell, *run.camera);
        }
        world.Step(options.frameTime);
        ++result.frames;
    }
    result.goldEarned = assets.goldInLevel->Money();
    return result;
}

// A new counter has to be added here, in ToLine and in FromLine, or shares would lose it when they
// are summed or handed over.
void LevelTally::Add(const LevelTally& o) {
    deals += o.deals;
    wins += o.wins;
    picks += o.picks;
    faults += o.faults;
    winnable += o.winnable;
    randomWins += o.randomWins;
    crowdedPicks += o.crowdedPicks;
    lost += o.lost;
    playerWins += o.playerWins;
    playerCrowdedPicks += o.playerCrowdedPicks;
}

// The order of the numbers is the format: FromLine reads them back by position.
std::string LevelTally::ToLine() const {
    return fmt::format("{} {} {} {} {} {} {} {} {} {}", deals, wins, picks, faults, winnable, randomWins,
                       crowdedPicks, lost, playerWins, playerCrowdedPicks);
}

// Reads by position: "1 1 24 0 1 0 3 0 1 2" is one deal, won, with 24 picks, 3 of them crowded,
// and ends with 2 crowded picks of the modelled player.
std::optional<LevelTally> LevelTally::FromLine(const std::string& line) {
    LevelTally t;
    int* fields[] = {&t.deals,      &t.wins,         &t.picks, &t.faults,     &t.winnable,
                     &t.randomWins, &t.crowdedPicks, &t.lost,  &t.playerWins, &t.playerCrowdedPicks};
    const char* p = line.data();
    const char* end = line.data() + line.size();
    for (int* f : fields) {
        while (p < end && *p == ' ') ++p;
        const auto [next, ec] = std::from_chars(p, end, *f);
        // Refuses a missing number, one too large for int, and a negative one.
        if (ec != std::errc{} || next == p || *f < 0) return std::nullopt;
        p = next;
    }
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    // Only spaces and newlines may follow the tenth number; an eleventh makes the line invalid.
    if (p != end) return std::nullopt;
    return t;
}

LevelTally TallyDeal(const LevelTemplate& level, std::uint64_t seed, const StatsOptions& options) {
    LevelTally t;
    t.deals = 1;
    if (auto bot = MakeBot(options.bot, seed)) {
        const RunResult r = RunLevel(level, level.sourceName, seed, *bot, options.run);
        t.wins = r.outcome == RunOutcome::Cleared ? 1 : 0;
        t.picks = static_cast<int>(r.picks.size());
        // At most one fault for a deal, however many taps missed. An unknown bot name also counts
        // as one, and the model part below still runs.
        t.faults = r.missedTaps > 0 || r.outcome == RunOutcome::Stalled ? 1 : 0;
        for (const RunPick& p : r.picks)
            t.crowdedPicks += static_cast<int>(p.tray.size()) >= LevelTally::kCrowdedTray ? 1 : 0;
    } else {
        t.faults = 1;
    }
    // The seed's first deal on the model: whether it can be won at all. The players then get the
    // deal the game hands out for the seed, which replaces a proven-lost one.
    const PuzzleModel model = PuzzleModel::FromTemplate(level);
    Platform::SeededRandom first(seed);
    if (const auto icons = DealIcons(level, first)) {
        const SolveOutcome outcome = Solve(model, *icons, options.solveBudget).outcome;
        t.winnable = outcome == SolveOutcome::Winnable ? 1 : 0;
        // When the budget runs out before a verdict, the deal is neither winnable nor lost, so the
        // two need not add up to the number of deals.
        t.lost = outcome == SolveOutcome::Unwinnable ? 1 : 0;
    }
    // A second source from the same seed, so that the draws made above do not shift this deal.
    Platform::SeededRandom dealt(seed);
    if (const auto deal = DealPlayableIcons(level, dealt)) {
        RandomBot blind(seed);
        t.randomWins = PlayOut(model, deal->icons, blind).won ? 1 : 0;
        if (auto player = MakeBot(options.player, seed)) {
            const BotRun run = PlayOut(model, deal->icons, *player);
            t.playerWins = run.won ? 1 : 0;
            t.playerCrowdedPicks = run.crowdedPicks;
        }
    }
    return t;
}

std::vector<LevelTally> TallyShare(const std::vector<LevelTemplate>& levels, std::uint64_t deals, int share,
                                   int shares, const StatsOptions& options,
                                   const std::function<void(std::size_t, std::uint64_t)>& onDeal) {
    std::vector<LevelTally> out(levels.size());
    // A share number out of range plays nothing and still returns one empty tally per template.
    if (shares < 1 || share < 0 || share >= shares) return out;
    const auto n = static_cast<std::uint64_t>(shares);
    const std::uint64_t units = levels.size() * deals;
    // With 2 templates, 5 deals and 3 shares, share 1 plays units 1, 4 and 7: seeds 1 and 4 of
    // template 0, then seed 2 of template 1. With no deals there are no units, so the divisions
    // below are never reached.
    for (std::uint64_t unit = static_cast<std::uint64_t>(share); unit < units; unit += n) {
        const std::size_t level = static_cast<std::size_t>(unit / deals);
        const std::uint64_t seed = unit % deals;
        out[level].Add(TallyDeal(levels[level], seed, options));
        if (onDeal) onDeal(level, seed);
    }
    return out;
}

}  // namespace Puzzle
