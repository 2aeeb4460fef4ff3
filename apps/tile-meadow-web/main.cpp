// Tile Meadow in the browser: the same game as the desktop program over the page's backend. The
// page passes its query string as the command line (the desktop's flag names), keeps the data
// folder in IndexedDB, and reads the game through the tm_query calls below (window.tileMeadow).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "persistence/data_manager.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "pets/pet_area.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/web/web_backend.h"
#include "platform/world.h"
#include "puzzle/autoplay.h"
#include "puzzle/board_view.h"
#include "puzzle/cell_view.h"
#include "puzzle/level_view.h"
#include "rewards/rewards_autoplay.h"
#include "scenes/content_catalogue.h"
#include "scenes/content_check.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/reminders.h"
#include "scenes/startup_probe.h"
#include "scores/http_score_store.h"
#include "services/score_services.h"
#include "services/standins/local_ads.h"
#include "shell/diagnostics.h"
#include "shell/popup.h"
#include "shell/save_transfer.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace {

using nlohmann::json;

// What lives as long as the page: the loop calls back into it after main has returned.
struct Game {
    std::shared_ptr<const Content::ContentCatalogue> content;
    Platform::WebBackend backend;
    Platform::World world;
    std::unique_ptr<Platform::App> app;
};
Game* gGame = nullptr;

bool Has(const std::vector<std::string>& args, const std::string& flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

Platform::Scene* ActiveScene() {
    return gGame ? gGame->world.ActiveScene() : nullptr;
}

template <typename T>
T* Find(bool includeInactive = false) {
    Platform::Scene* scene = ActiveScene();
    return scene ? scene->FindObjectOfType<T>(includeInactive) : nullptr;
}

double MoneyOf(const char* name) {
    auto* m = Platform::Assets::Find<DataManager::MoneyStoreObject>(name);
    return m ? m->Value() : 0;
}

Ui::PopupManager* Popups() {
    auto* access = Platform::Assets::Find<Ui::PopupEvent>(Content::AssetNames::kPopupEvent);
    return access ? access->PopupManager() : nullptr;
}

bool PopupShowing() {
    Ui::PopupManager* popups = Popups();
    return popups && !popups->OpenPopups().empty();
}

bool FarmShowing() {
    auto* farm = Find<Pet::FarmSwitch>();
    return farm && farm->FarmShowing();
}

GameComponents::LevelView* Level() {
    return Find<GameComponents::LevelView>();
}

// A point on the screen (from the bottom left) as the page's pixels from the top left; the
// page divides by its pixel ratio.
json PagePoint(Platform::Vector2 screen) {
    return {{"x", screen.x}, {"y", static_cast<float>(Platform::Camera::ScreenHeight()) - screen.y}};
}

json State() {
    GameComponents::LevelView* level = Level();
    auto* index = Platform::Assets::Find<DataManager::SavedDataIntObject>(Content::AssetNames::kLevelIndex);
    const bool playable = level && level->Playable() && !PopupShowing() && !FarmShowing();
    return {{"levelIndex", index ? index->Value() : 0},
            {"gold", MoneyOf(Content::AssetNames::kGold)},
            {"hearts", MoneyOf(Content::AssetNames::kHeart)},
            {"playable", playable}};
}

json FreeTiles() {
    json out = json::array();
    GameComponents::LevelView* level = Level();
    Platform::Camera* cam = Platform::Camera::Main();
    if (!level || !cam || !level->Playable() || PopupShowing() || FarmShowing()) return out;
    GameComponents::IBoardView* board = level->BoardView();
    if (!board) return out;
    for (const auto& ref : board->ActiveCells()) {
        GameComponents::ICellView* c = ref.Get();
        if (!c || !c->ActiveClick() || !board->IsTopCell(*c)) continue;
        const Platform::Vector3 p = cam->WorldToScreenPoint(c->Transform()->Position());
        json t = PagePoint({p.x, p.y});
        t["kind"] = c->IconIndex();
        out.push_back(std::move(t));
    }
    return out;
}

std::string PathOf(const Platform::GameObject& g) {
    std::vector<std::string> names;
    for (const Platform::GameObject* o = &g; o; o = o->Parent()) {
        // From the canvas down: the canvas itself is not part of the name a test uses.
        if (o->GetComponent<Platform::Canvas>()) break;
        names.push_back(o->Name());
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    return path;
}

void CollectButtons(const Platform::GameObject& g, json& out) {
    if (!g.ActiveInHierarchy()) return;
    if (auto* b = g.GetComponent<Platform::Button>(); b && b->Enabled() && b->IsInteractable()) {
        if (auto* rt = g.GetComponent<Platform::RectTransform>()) {
            const Platform::Rect r = rt->GetScreenRect();
            const Platform::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
            // Only a button a tap at its centre would reach (not under a popup or another button).
            for (Platform::GameObject* hit = Platform::UiSystem::Raycast(centre); hit; hit = hit->Parent())
                if (hit == &g) {
                    json one = PagePoint(centre);
                    one["path"] = PathOf(g);
                    out.push_back(std::move(one));
                    break;
                }
        }
    }
    for (const auto& child : g.Children()) CollectButtons(*child, out);
}

std::string WorldPathOf(const Platform::GameObject& g) {
    std::string path = g.Name();
    for (const Platform::GameObject* o = g.Parent(); o; o = o->Parent()) path = o->Name() + "/" + path;
    return path;
}

// The world's own tap targets (the farm's egg spot, an egg on it): objects with a hit area that
// a tap at their centre reaches, with no interface over them. Tiles are freeTiles()' business.
void CollectWorldTargets(const Platform::GameObject& g, Platform::Camera& cam, json& out) {
    if (!g.ActiveInHierarchy()) return;
    if (g.GetComponent<Platform::BoxCollider2D>() && !g.GetComponent<GameComponents::CellView>()) {
        const Platform::Vector3 p = cam.WorldToScreenPoint(g.Position());
        const Platform::Vector2 centre{p.x, p.y};
        const bool onScreen = centre.x >= 0 && centre.y >= 0 &&
                              centre.x < static_cast<float>(Platform::Camera::ScreenWidth()) &&
                              centre.y < static_cast<float>(Platform::Camera::ScreenHeight());
        if (onScreen && !Platform::Input::RaycastUi(centre))
            for (Platform::GameObject* hit = Platform::Input::RaycastWorld(centre); hit; hit = hit->Parent())
                if (hit == &g) {
                    json one = PagePoint(centre);
                    one["path"] = WorldPathOf(g);
                    out.push_back(std::move(one));
                    break;
                }
    }
    for (const auto& child : g.Children()) CollectWorldTargets(*child, cam, out);
}

json Buttons() {
    json out = json::array();
    for (Platform::Canvas* c : Platform::UiSystem::Canvases())
        if (c->IsActiveAndEnabled()) CollectButtons(*c->gameObject(), out);
    Platform::Camera* cam = Platform::Camera::Main();
    if (Platform::Scene* scene = ActiveScene(); scene && cam && !PopupShowing())
        for (const auto& root : scene->Roots()) CollectWorldTargets(*root, *cam, out);
    return out;
}

json OpenPopupNames() {
    json out = json::array();
    if (Ui::PopupManager* popups = Popups())
        for (Ui::Popup* p : popups->OpenPopups())
            if (p && p->gameObject()) out.push_back(p->gameObject()->Name());
    return out;
}

std::string SceneName() {
    Platform::Scene* scene = ActiveScene();
    if (!scene) return "";
    if (FarmShowing()) return "Farm";
    return scene->Name();
}

// The toasts shown so far (the last few), so a test can read what the player was told.
std::vector<std::string>& ToastsShown() {
    static std::vector<std::string> shown;
    return shown;
}

void ShowToast(const std::string& key) {
    auto* toasts = Platform::Assets::Find<Ui::ToastEvent>(Content::AssetNames::kToastEvent);
    Localization::TextLocalizeData* text = Localization::FindText(key);
    if (toasts && text) toasts->InvokeEventShowToast(text->Text());
}

}  // namespace

extern "C" {
// The page's questions (window.tileMeadow); the answer is JSON, valid until the next call.
const char* tm_query(const char* what) {
    static std::string answer;
    const std::string q = what ? what : "";
    json out;
    if (q == "state")
        out = State();
    else if (q == "freeTiles")
        out = FreeTiles();
    else if (q == "buttons")
        out = Buttons();
    else if (q == "popups")
        out = OpenPopupNames();
    else if (q == "scene")
        out = SceneName();
    else if (q == "toasts")
        out = ToastsShown();
    answer = out.dump();
    return answer.c_str();
}

// Writes every store now (the page then flushes the data folder to IndexedDB).
void tm_save() {
    if (auto* saver = Find<DataManager::DataManager>(true)) saver->SaveAll();
}
}

namespace {
// The page's data folder and its own origin's score server, unless the query says otherwise.
void AddPageDefaults(std::vector<std::string>& args) {
    if (!Has(args, "--data-dir")) args.insert(args.end(), {"--data-dir", "/data"});
    if (!Has(args, "--scores-url")) {
        std::string origin = Platform::Web::PageOrigin();
        if (const auto slash = origin.find('/', origin.find("//") + 2); slash != std::string::npos)
            origin.resize(slash);
        if (Scores::HttpScoreStore::ValidUrl(origin)) args.insert(args.end(), {"--scores-url", origin});
    }
}

// The game's own flags come out of args before the platform reads the rest.
bool TakeGameOptions(std::vector<std::string>& args, std::string& error) {
    return Rewards::ExtractRewardsAutoplayOptions(args, Rewards::RewardsAutoplaySettings(), error) &&
           Puzzle::ExtractAutoplayOptions(args, Puzzle::AutoplaySettings(), error) &&
           Shell::ExtractDiagnosticsOptions(args, Shell::DiagnosticsSettings(), error) &&
           Services::Standins::TakeStandinOptions(args, error) && Content::TakeReminderOptions(args, error) &&
           Services::TakeScoresOptions(args, error) && Content::TakeFarmOptions(args, error) &&
           Content::TakeStartupProbeOptions(args, error);
}

// The board is reached with the page's own requests.
void ReachScoresThroughPage() {
    Scores::HttpScoreStore::SetTransportMaker(
        [](const std::string& base,
           Scores::HttpScoreStore::Timeouts timeouts) -> Scores::HttpScoreStore::Transport {
            const int timeoutMs = static_cast<int>(timeouts.read.count());
            return [base, timeoutMs](const Scores::HttpScoreStore::Request& request) {
                const Platform::Web::HttpAnswer a = Platform::Web::HttpExchange(
                    request.method, base + request.path, request.token, request.body, timeoutMs);
                Scores::HttpScoreStore::Answer answer;
                answer.answered = a.answered;
                answer.error = a.error;
                answer.status = a.status;
                answer.body = a.body;
                return answer;
            };
        });
}

// What the page hears of the game and the game of the page: storage trouble, the toasts shown
// (for the page's tests), and the language of the texts.
void ConnectPage() {
    Platform::Web::OnStorageProblem([](const std::string& problem) {
        // "full:..." when a save could not be flushed, "transient" when the browser may clear it.
        ShowToast(problem.rfind("full", 0) == 0 ? "storage_full" : "storage_not_kept");
    });
    if (auto* toasts = Platform::Assets::Find<Ui::ToastEvent>(Content::AssetNames::kToastEvent))
        toasts->EventShowToast.Subscribe([](std::string message) {
            auto& shown = ToastsShown();
            if (shown.size() >= 16) shown.erase(shown.begin());
            shown.push_back(std::move(message));
        });
    // The page's <html lang> follows the language the texts are shown in.
    auto tellLanguage = [] {
        Platform::Web::SetPageLanguage(Localization::LanguageCode(Localization::CurrentLanguage()));
    };
    Localization::OnLanguageChanged().Subscribe(tellLanguage);
    tellLanguage();
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    AddPageDefaults(args);
    if (!TakeGameOptions(args, error)) {
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());
        return 2;
    }
    const auto options = Platform::ParseAppOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());
        return 2;
    }
    Platform::ApplyAppOptions(*options);
    Platform::Log::SetMinimumLevel(options->verbose ? Platform::LogLevel::Info : Platform::LogLevel::Warning);
    const std::shared_ptr<const Content::ContentCatalogue> content =
        Content::ReadContent(Content::ContentDir());
    if (!Content::ContentIsSound(*content, stderr)) return 2;
    if (!Platform::Files::PrepareDataFolder(error)) {
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());
        return 2;
    }
    // A save the player imported takes the progress file's place before any store reads it.
    Shell::TakePendingImport(Platform::Files::Combine(Platform::Files::PersistentDataPath(), "GameData.dat"));
    ReachScoresThroughPage();

    gGame = new Game();
    gGame->content = content;
    Content::CreateAssets(content);
    Content::RegisterScenes(gGame->world);
    Content::InstallStartupProbe(gGame->world);
    Platform::AppOptions run = *options;
    gGame->app = std::make_unique<Platform::App>(gGame->world, gGame->backend, run);
    if (!gGame->backend.Init(run)) return 1;
    ConnectPage();
    gGame->world.LoadSceneNow(0);
    Platform::Web::RunInPage(*gGame->app);
    return 0;
}
