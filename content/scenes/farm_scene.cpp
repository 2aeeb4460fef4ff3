// The farm beside the puzzle in the game scene: a meadow floor the farm camera fits to, a nest
// with the egg and its countdown (or the buy-egg button), the pets on their line, the drops, the
// floating amounts, the hearts flag, and the tabs that switch between the puzzle and the farm.
#include "scenes/farm_scene.h"

#include <algorithm>

#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "pets/catalogue.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "puzzle/autoplay.h"
#include "puzzle/keyboard_play.h"
#include "scenes/content_catalogue.h"
#include "scenes/game_content.h"
#include "scenes/pet_collection_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/shops_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/money_views.h"
#include "shell/sound_manager.h"
#include "shell/startup.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Content {

namespace {

using namespace FarmAssetNames;
using Platform::Vector3;

std::string Say(const char* key) {
    const Localization::TextLocalizeData* t = Localization::FindText(key);
    return t ? t->Text() : std::string();
}

std::string Fill0(std::string s, const std::string& value) {
    for (std::size_t at; (at = s.find("{0}")) != std::string::npos;) s.replace(at, 3, value);
    return s;
}

void Toast(const std::string& message) {
    if (auto* toasts = Shared().toastEvent) toasts->InvokeEventShowToast(message);
}

void PlaySound(const char* clipName) {
    if (auto* sounds = Shared().soundManagerEvent) sounds->PlayEffect(Platform::AudioClip::Named(clipName));
}

Platform::SpriteRenderer* Picture(Platform::GameObject* g, const std::string& sprite, float w, float h,
                                  int order) {
    auto* r = g->AddComponent<Platform::SpriteRenderer>();
    r->sprite = Platform::Sprite{sprite};
    r->size = {w, h};
    r->sortingOrder = order;
    return r;
}

Platform::ParticleEmitter* Burst(Platform::GameObject* g, const std::string& sprite, float size,
                                 float speed) {
    auto* e = g->AddComponent<Platform::ParticleEmitter>();
    e->sprite = Platform::Sprite{sprite};
    e->startSize = size;
    e->speed = speed;
    e->lifetime = 0.8f;
    e->gravity = 3;
    e->drag = 1.5f;
    e->spinDegrees = 180;
    e->sortingOrder = 60;
    e->alphaOverLife.AddKey(0, 1);
    e->alphaOverLife.AddKey(0.7f, 1);
    e->alphaOverLife.AddKey(1, 0);
    return e;
}

// One drop template: a picture that can be tapped.
template <typename Drop>
Drop* MakeDropTemplate(Platform::GameObject* parent, const char* name, const char* sprite, float size,
                       DataManager::MoneyStoreObject* store, float aliveTime) {
    Platform::GameObject* g = parent->CreateChild(name);
    g->SetLocalPosition({0, 0, -3});
    Picture(g, sprite, size, size, 55);
    g->AddComponent<Platform::BoxCollider2D>()->size = {size * 1.5f, size * 1.5f};
    auto* drop = g->AddComponent<Drop>();
    drop->moneyStoreObject = store;
    drop->aliveTime = aliveTime;
    g->SetActive(false);
    return drop;
}

std::shared_ptr<const Platform::AnimatorController> EggWobble() {
    auto wobble = std::make_shared<Platform::AnimationClip>();
    wobble->name = "Wobble";
    wobble->length = 0.5f;
    Platform::AnimationTrack turn{"Picture", Platform::AnimProperty::Rotation, {}};
    turn.curve.AddKey(0, 0, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.1f, 12, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.22f, -10, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.34f, 6, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.5f, 0);
    wobble->tracks.push_back(turn);
    auto still = std::make_shared<Platform::AnimationClip>();
    still->name = "Still";
    still->length = 1;
    still->loop = true;
    auto c = std::make_shared<Platform::AnimatorController>();
    c->states.push_back({"Still", still, 1, ""});
    c->states.push_back({"Wobble", wobble, 1, "Still"});
    c->transitions.push_back({"", "Wobble", "Wobble"});
    return c;
}

Pet::EggView* MakeEggTemplate(Platform::GameObject* parent, const Pet::EggSpec& entry, const UiSpec& ui,
                              Ui::PopupEvent* popupEvent) {
    Platform::GameObject* g = parent->CreateChild("Egg_" + entry.id);
    const float size = ui.Number("egg_size");
    g->AddComponent<Platform::BoxCollider2D>()->size = {size, size * 1.2f};
    auto* view = g->AddComponent<Pet::EggView>();
    Platform::GameObject* glow = g->CreateChild("Ready");
    glow->SetLocalPosition({0, 0.1f, 0.5f});
    Picture(glow, Art::kGlow, size * 1.8f, size * 1.8f, 20)->color = {1, 0.95f, 0.6f, 0.9f};
    Platform::GameObject* readyText = glow->CreateChild("ReadyText");
    readyText->SetLocalPosition({0, -size * 0.8f, -0.5f});
    auto* tap = readyText->AddComponent<Platform::TextRenderer>();
    tap->text = Say("egg_ready");
    // Again whenever it shows or the language changes.
    auto* readyWords = readyText->AddComponent<Localization::TextLocalizeDynamic>();
    readyWords->data = Localization::FindText("egg_ready");
    Platform::Ref<Platform::TextRenderer> tapRef(tap);
    readyWords->action.AddListener([tapRef](std::string s) {
        if (tapRef) tapRef->text = std::move(s);
    });
    tap->fontSize = 0.5f;
    tap->sortingOrder = 40;
    tap->color = {1, 1, 1, 1};
    glow->SetActive(false);
    Platform::GameObject* picture = g->CreateChild("Picture");
    Picture(picture, entry.avatar, size * 0.8f, size, 30);
    auto* anim = g->AddComponent<Platform::Animator>();
    anim->controller = EggWobble();
    Platform::Ref<Platform::Animator> animRef(anim);
    view->triggerVibrate.AddListener(anim, std::function<void(Platform::Animator&)>(
                                               [](Platform::Animator& a) { a.SetTrigger("Wobble"); }));
    view->triggerCanOpen.AddListener(
        glow, std::function<void(Platform::GameObject&)>([](Platform::GameObject& o) { o.SetActive(true); }));
    view->onOpenEgg.AddListener([] { PlaySound(Art::kSoundHatch); });
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    view->onOpenPopupTimeSkip.AddListener([popups] {
        if (!popups) return;
        if (auto* popup = popups->GetPopup<Ui::PopupTimeTravel>()) popup->Open(nullptr);
    });
    g->SetActive(false);
    return view;
}

Pet::PetView* MakePetTemplate(Platform::GameObject* parent, const Pet::SpeciesSpec& entry, const UiSpec&,
                              Pet::FoodDataStore* foods, Pet::MealsView* meals) {
    Platform::GameObject* g = parent->CreateChild("Pet_" + entry.id);
    auto* view = g->AddComponent<Pet::PetView>();
    g->AddComponent<Platform::BoxCollider2D>()->size = {entry.size * 1.1f, entry.size * 1.1f};
    view->particleFoodInstance = Platform::Assets::Find<Pet::ParticleFoodInstance>(kParticleFoodInstance);
    view->completedTutorialFeed =
        Platform::Assets::Find<DataManager::SavedDataBoolObject>(kCompletedTutorialFeed);
    view->idleTime = entry.idleTime;
    // The farm's animals look left as drawn.
    view->defaultMoveRight = false;

    Platform::GameObject* animObject = g->CreateChild("Anim");
    auto* anim = animObject->AddComponent<Platform::Animator>();
    anim->controller = Pet::MakePetAnimator(-entry.walkSpeed, "Body");
    anim->applyRootMotion = true;
    animObject->AddComponent<Pet::PetAnimatorBridge>();
    view->anim = anim;
    Platform::GameObject* body = animObject->CreateChild("Body");
    body->SetLocalPosition({0, 0, 0});
    Picture(body, entry.avatar, entry.size, entry.size, 30);
    Platform::GameObject* shadow = g->CreateChild("Shadow");
    shadow->SetLocalPosition({0, -entry.size * 0.45f, 0.2f});
    Picture(shadow, Art::kCircle, entry.size * 0.8f, entry.size * 0.22f, 10)->color = {0.1f, 0.25f, 0.05f,
                                                                                       0.3f};

    Platform::GameObject* anchor = g->CreateChild("Anchor");
    anchor->SetLocalPosition({0, entry.size * 0.3f, -1});
    view->generateAnchor = anchor;

    Platform::GameObject* wish = g->CreateChild("Wish");
    wish->SetLocalPosition({entry.size * 0.55f, entry.size * 0.8f, -1});
    Picture(wish, Art::kWishBubble, 1.3f, 1.3f, 45);
    Platform::GameObject* food = wish->CreateChild("Food");
    food->SetLocalPosition({0.08f, 0.1f, -0.1f});
    auto* bubble = wish->AddComponent<Pet::WishBubbleView>();
    bubble->foodView = Picture(food, "emoji:🥕", 0.7f, 0.7f, 46);
    bubble->foodsStore = foods;
    wish->AddComponent<Pet::ResetScaleView>();
    wish->SetActive(false);

    Platform::GameObject* z = g->CreateChild("Z");
    z->SetLocalPosition({-entry.size * 0.3f, entry.size * 0.5f, -1});
    auto* sleep = z->AddComponent<Pet::ZSleepViews>();
    z->AddComponent<Pet::ResetScaleView>();
    Platform::GameObject* mark = z->CreateChild("ZMark");
    auto* letter = mark->AddComponent<Platform::TextRenderer>();
    letter->text = "Z";
    letter->fontSize = 0.75f;
    letter->color = {0.3f, 0.45f, 0.95f, 1};
    letter->sortingOrder = 47;
    sleep->template_ = mark->AddComponent<Pet::ZMarkView>();
    z->SetActive(false);

    Platform::GameObject* hint = g->CreateChild("FeedHint");
    hint->SetLocalPosition({0.2f, -0.2f, -1.5f});
    Picture(hint, Art::kHand, 0.9f, 0.9f, 48);
    hint->SetActive(false);
    view->tutorialView = hint;

    const auto show = [](bool on) {
        return std::function<void(Platform::GameObject&)>([on](Platform::GameObject& o) { o.SetActive(on); });
    };
    view->sleepEvent.AddListener(z, show(true));
    view->sleepEvent.AddListener(wish, show(true));
    view->sleepEvent.AddListener([] { PlaySound(Art::kSoundSnore); });
    view->awakeEvent.AddListener(z, show(false));
    view->awakeEvent.AddListener(wish, show(false));
    view->clickEvent.AddListener([] { PlaySound(Art::kSoundPop); });
    view->eatEvent.AddListener([] { PlaySound(Art::kSoundEat); });
    view->mealEvent.AddListener(meals, &Pet::MealsView::OnMeal);
    // A sleeping pet tapped without its food in stock opens the food shop.
    view->openFoodShop.AddListener(std::function<void(Pet::PetView*)>([](Pet::PetView*) { OpenFoodShop(); }));
    g->SetActive(false);
    return view;
}

}  // namespace

FarmHooks& Hooks() {
    static FarmHooks hooks;
    return hooks;
}

void CreateFarmAssets() {
    auto* gameData = Shared().gameData;
    MakeSaved<DataManager::SavedDataBoolObject>(kOwnedFirstEgg, gameData, false);
    MakeSaved<DataManager::SavedDataBoolObject>(kCompletedTutorialFeed, gameData, false);
    CreateShopAssets();
    Platform::Assets::Create<Pet::PetAreaViewInstance>(kPetAreaViewInstance);
    Platform::Assets::Create<Pet::ParticleFoodInstance>(kParticleFoodInstance);

    const Pet::FarmCatalogue& farm = Catalogue().farm;
    for (const std::string& p : Catalogue().farmProblems) Platform::Log::Error("Cannot Load Farm: {0}", p);
    if (auto* require = Platform::Assets::Find<DataManager::SavedDataIntObject>(
            PuzzleAssetNames::kRequireLevelIndexToGetPet))
        require->defaultValue = farm.requireLevelIndex;

    auto* sell = Platform::Assets::Create<Pet::SellConfig>(kSellConfig);
    for (const auto& r : farm.sellGold) sell->goldDict.push_back({r.target, r.value});
    for (const auto& r : farm.sellHearts) sell->heartDict.push_back({r.target, r.value});

    auto* pets = Platform::Assets::Create<Pet::PetDataStore>(kPetDataStore);
    for (const auto& s : farm.species) {
        auto* d = Platform::Assets::Create<Pet::PetUpgradeData>(s.id);
        d->dataStore = gameData;
        d->nameView = Localization::FindText(s.nameKey);
        d->avatar = d->bigAvatar = Platform::Sprite{s.avatar};
        d->petGoldGenerateSpeed = s.petGoldGenerateSpeed;
        d->goldValueToDrop = s.goldValueToDrop;
        d->star = s.star;
        d->maxAliveTime = s.maxAliveTime;
        d->sellConfig = sell;
        pets->data.emplace_back(d);
    }
    auto* eggs = Platform::Assets::Create<Pet::EggDataStore>(kEggDataStore);
    for (const auto& e : farm.eggs) {
        auto* d = Platform::Assets::Create<Pet::EggData>(e.id);
        d->dataStore = gameData;
        d->nameData = Localization::FindText(e.nameKey);
        d->avatar = Platform::Sprite{e.avatar};
        d->description = e.description;
        d->cost = e.cost;
        d->totalTimeToOpenEgg = e.totalTimeToOpenEgg;
        d->targetPetStar = e.targetPetStar;
        eggs->data.emplace_back(d);
    }
    auto* foods = Platform::Assets::Create<Pet::FoodDataStore>(kFoodDataStore);
    for (const auto& f : farm.foods) {
        auto* d = Platform::Assets::Create<Pet::FoodData>("Food" + f.foodName);
        d->dataStore = gameData;
        d->foodName = f.foodName;
        d->avatar = Platform::Sprite{f.avatar};
        d->cost = f.cost;
        foods->data.emplace_back(d);
    }
}

FarmScene BuildFarmScene(GameScene& game, PuzzleScene& puzzle) {
    FarmScene out;
    Platform::Scene& scene = *game.scene;
    const UiSpec ui = UiSpec::Load("farm_scene");
    auto* popupEvent = Shared().popupEvent;
    auto* gold = Shared().gold;
    auto* hearts = Shared().hearts;
    auto* levelIndex = Shared().levelIndex;
    auto* require =
        Platform::Assets::Find<DataManager::SavedDataIntObject>(PuzzleAssetNames::kRequireLevelIndexToGetPet);
    auto* pets = Platform::Assets::Find<Pet::PetDataStore>(kPetDataStore);
    auto* eggs = Platform::Assets::Find<Pet::EggDataStore>(kEggDataStore);
    auto* foods = Platform::Assets::Find<Pet::FoodDataStore>(kFoodDataStore);
    const Pet::FarmCatalogue& farmTable = Catalogue().farm;
    const float dropAlive = farmTable.dropAliveTime;
    const float bonusAlive = farmTable.bonusAliveTime;
    const float bonusGap = farmTable.timeLengthToGenerateBonusGold;

    // --- the world, far beside the puzzle's -------------------------------------------------
    const Vector3 origin{ui.Number("origin_x"), ui.Number("origin_y"), 0};
    Platform::GameObject* root = scene.CreateObject("Farm");
    root->SetPosition(origin);
    Platform::GameObject* world = root->CreateChild("FarmWorld");
    out.world = world;
    Platform::GameObject* camObject = world->CreateChild("FarmCamera");
    camObject->SetLocalPosition({0, 0, -10});
    auto* cam = camObject->AddComponent<Platform::Camera>();
    cam->backgroundColor = {0.6f, 0.85f, 0.5f, 1};
    Platform::GameObject* floor = world->CreateChild("Floor");
    floor->SetLocalPosition({0, 0, 50});
    auto* floorView =
        Picture(floor, Art::kBgFarm, ui.Number("floor_size_x"), ui.Number("floor_size_y"), -100);

    Platform::GameObject* templates = world->CreateChild("Templates");
    templates->SetActive(false);
    // On the farm's root, which stays active: a meal's toast may be due as the farm hides.
    auto* meals = root->AddComponent<Pet::MealsView>();
    meals->foods = foods;
    meals->toastAwayMeals = [](const std::string& eaten) { Toast(Fill0(Say("pets_ate_away"), eaten)); };

    Platform::GameObject* eggArea = world->CreateChild("EggArea");
    Platform::GameObject* eggStore = eggArea->CreateChild("EggStore");
    eggStore->SetLocalPosition({ui.Number("egg_spot_x"), ui.Number("egg_spot_y"), -1});
    Platform::GameObject* nest = eggArea->CreateChild("Nest");
    nest->SetLocalPosition({ui.Number("egg_spot_x"), ui.Number("egg_spot_y") - 0.75f, -0.5f});
    Picture(nest, Art::kEggNest, ui.Number("nest_size_x"), ui.Number("nest_size_y"), 25);

    Platform::GameObject* countdown = eggArea->CreateChild("Countdown");
    countdown->SetLocalPosition({ui.Number("egg_spot_x") + ui.Number("countdown_offset_x"),
                                 ui.Number("egg_spot_y") + ui.Number("countdown_offset_y"), -2});
    Picture(countdown, Art::kPanelDark, 2.8f, 0.85f, 35);
    Platform::GameObject* countdownText = countdown->CreateChild("Text");
    countdownText->SetLocalPosition({0, 0, -0.1f});
    auto* timeText = countdownText->AddComponent<Platform::TextRenderer>();
    timeText->fontSize = 0.55f;
    timeText->sortingOrder = 36;
    auto* timeView = eggArea->AddComponent<Pet::TimeView>();
    timeView->groupStore = countdown;
    timeView->textView = timeText;
    countdown->SetActive(false);

    Platform::GameObject* buy = eggArea->CreateChild("BuyEgg");
    buy->SetLocalPosition({ui.Number("egg_spot_x"), ui.Number("egg_spot_y"), -1.5f});
    const float buySize = ui.Number("buy_egg_size");
    Platform::GameObject* buyPlate = buy->CreateChild("Plate");
    buyPlate->SetLocalPosition({0, -0.1f, 0.2f});
    auto* plate = Picture(buyPlate, Art::kButtonGreen, buySize * 1.4f, buySize * 1.35f, 30);
    Platform::GameObject* buyEggPicture = buy->CreateChild("Egg");
    buyEggPicture->SetLocalPosition({0, 0.25f, 0});
    Picture(buyEggPicture, "emoji:🥚", buySize * 0.6f, buySize * 0.6f, 32);
    Platform::GameObject* price = buy->CreateChild("Price");
    price->SetLocalPosition({0, -0.65f, -0.1f});
    auto* priceText = price->AddComponent<Platform::TextRenderer>();
    priceText->fontSize = 0.5f;
    priceText->sortingOrder = 33;
    buy->AddComponent<Platform::BoxCollider2D>()->size = {buySize * 1.4f, buySize * 1.35f};
    auto* buyButton = buy->AddComponent<Pet::ButtonBuyEgg>();
    buyButton->spriteRenderer = plate;

    Platform::GameObject* petStore = world->CreateChild("PetStore");
    petStore->SetLocalPosition({0, ui.Number("pet_line_y"), -1});
    Platform::GameObject* minAnchor = world->CreateChild("MinPetAnchor");
    minAnchor->SetLocalPosition({ui.Number("pet_min_x"), 0, 0});

    // Effects, drops and floating texts.
    Platform::GameObject* effects = world->CreateChild("Effects");
    effects->SetLocalPosition({0, 0, -4});
    auto* swap = effects->AddComponent<Pet::ParticleSwapView>();
    swap->ps = Burst(effects->CreateChild("Swap"), Art::kSparkle, 0.45f, 4);
    auto* foodParticles = effects->AddComponent<Pet::ParticleFoodView>();
    foodParticles->instance = Platform::Assets::Find<Pet::ParticleFoodInstance>(kParticleFoodInstance);
    Platform::GameObject* crumb = effects->CreateChild("FoodCrumbs");
    auto* crumbItem = crumb->AddComponent<Pet::ItemParticleFoodView>();
    // A meal must read from across the meadow: pictures of the food the size of a wish bubble's.
    crumbItem->ps = Burst(crumb, "emoji:🥕", ui.Number("meal_burst_size"), 3.5f);
    foodParticles->template_ = crumbItem;

    Platform::GameObject* texts = world->CreateChild("FlyTexts");
    auto* textGenerator = texts->AddComponent<Pet::TextFlyUpGenerator>();
    Platform::GameObject* textTemplate = texts->CreateChild("FlyText");
    textTemplate->SetLocalPosition({0, 0, -5});
    auto* flyText = textTemplate->AddComponent<Platform::TextRenderer>();
    flyText->fontSize = ui.Number("fly_text_size");
    flyText->sortingOrder = 70;
    flyText->color = {1, 0.97f, 0.8f, 1};
    auto* flyView = textTemplate->AddComponent<Pet::TextFlyUpView>();
    flyView->textView = flyText;
    textTemplate->SetActive(false);
    textGenerator->template_ = flyView;

    auto makeGenerator = [&](const char* name) {
        Platform::GameObject* g = world->CreateChild(name);
        auto* generator = g->AddComponent<Pet::GoldGenerator>();
        generator->textFlyUpGenerator = textGenerator;
        return generator;
    };
    auto* heartGenerator = makeGenerator("HeartDrops");
    auto* heartDrop = MakeDropTemplate<Pet::GoldView>(templates, "HeartDrop", Art::kHeart,
                                                      ui.Number("heart_drop_size"), hearts, dropAlive);
    heartDrop->onPaid.AddListener([] { PlaySound(Art::kSoundCoin); });
    heartGenerator->template_ = heartDrop;
    auto* goldGenerator = makeGenerator("GoldDrops");
    auto* goldDrop = MakeDropTemplate<Pet::GoldView>(templates, "GoldDrop", Art::kCoin,
                                                     ui.Number("drop_size"), gold, dropAlive);
    goldDrop->onPaid.AddListener([] { PlaySound(Art::kSoundCoin); });
    goldGenerator->template_ = goldDrop;
    auto* bonusGenerator = makeGenerator("BonusDrops");
    auto* bonusDrop = MakeDropTemplate<Pet::AdsBonusGoldView>(templates, "BonusDrop", Art::kCoin,
                                                              ui.Number("bonus_drop_size"), gold, bonusAlive);
    Platform::GameObject* bonusMark = bonusDrop->gameObject()->CreateChild("Ad");
    bonusMark->SetLocalPosition({0.45f, 0.45f, -0.1f});
    Picture(bonusMark, "emoji:🎬", 0.55f, 0.55f, 56);
    // The bonus drop's offer: the same gold once more after an advertisement (at least 10).
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    Platform::Ref<DataManager::MoneyStoreObject> bonusGold(gold);
    bonusDrop->onClicked.AddListener(
        bonusDrop,
        std::function<void(Pet::AdsBonusGoldView&)>([popups, bonusGold](Pet::AdsBonusGoldView& drop) {
            auto* popup = popups ? popups->GetPopup<Ui::PopupGiftDouble>() : nullptr;
            if (!popup) return;
            const int amount = std::max(10, static_cast<int>(drop.Amount() + 0.5));
            popup->OpenGolds(amount, nullptr, [bonusGold, amount] {
                if (bonusGold) bonusGold->SetMoney(bonusGold->Money() + amount);
            });
        }));
    bonusGenerator->template_ = bonusDrop;

    // Species and eggs get their templates.
    if (eggs)
        for (const auto& egg : eggs->data) {
            if (!egg) continue;
            Pet::EggSpec entry;
            entry.id = egg->Id();
            entry.avatar = egg->avatar.name;
            entry.targetPetStar = egg->targetPetStar;
            egg->eggView = MakeEggTemplate(templates, entry, ui, popupEvent);
        }
    if (pets) {
        for (const auto& species : pets->data) {
            if (!species) continue;
            Pet::SpeciesSpec entry;
            for (const auto& s : farmTable.species)
                if (s.id == species->Id()) entry = s;
            entry.id = species->Id();
            entry.avatar = species->avatar.name;
            species->pet = MakePetTemplate(templates, entry, ui, foods, meals);
        }
    }

    // --- the controller ---------------------------------------------------------------------
    auto* area = root->AddComponent<Pet::PetAreaView>();
    area->instanceObject = Platform::Assets::Find<Pet::PetAreaViewInstance>(kPetAreaViewInstance);
    area->ownedFirstEgg = Platform::Assets::Find<DataManager::SavedDataBoolObject>(kOwnedFirstEgg);
    area->flagCanRequestNotification =
        Platform::Assets::Find<DataManager::SavedDataBoolObject>(kFlagCanRequestNotification);
    area->petDataStore = pets;
    area->eggDataStore = eggs;
    area->levelIndex = levelIndex;
    area->requireLevelIndex = require;
    area->cam = cam;
    area->eggArea = eggArea;
    area->timeView = timeView;
    area->petStore = petStore;
    area->eggStore = eggStore;
    area->floorView = floorView;
    area->minPetAnchor = minAnchor;
    area->camPaddingWidth = ui.Number("cam_padding_width");
    area->keepInViewBottom = ui.Number("keep_in_view_bottom");
    area->keepInViewTop = ui.Number("keep_in_view_top");
    area->petLineSpread = ui.Number("pet_line_spread");
    area->heartGenerator = heartGenerator;
    area->goldGenerator = goldGenerator;
    area->bigGoldBonusGenerator = bonusGenerator;
    area->buttonBuyEgg = buyButton;
    area->particleSwapView = swap;
    area->textFlyUpGenerator = textGenerator;
    area->timeLengthToGenerateBonusGold = bonusGap;
    area->onFirstEggGiven.AddListener([] { Toast(Say("first_egg_toast")); });
    area->onPetHatched.AddListener([] { PlaySound(Art::kSoundPop); });
    area->scheduleEggReminder = [](Platform::DateTime when) {
        if (Hooks().scheduleEggReminder) Hooks().scheduleEggReminder(when);
    };
    area->cancelEggReminder = [] {
        if (Hooks().cancelEggReminder) Hooks().cancelEggReminder();
    };
    out.area = area;

    // The buy-egg button opens the egg shop (farm_guides.cpp); it shows the cheapest egg's price.
    auto* priceView = buy->AddComponent<Pet::EggPriceView>();
    priceView->area = area;
    priceView->label = priceText;

    // --- the farm's interface: the hearts flag ---------------------------------------------
    Platform::GameObject* farmCanvas = MakeCanvas(scene, "FarmCanvas", 1);
    // The buttons stand in a column of the puzzle's width, centred, as the puzzle's top bar does:
    // on a landscape window they stay over the meadow instead of at its far edges.
    Platform::GameObject* farmColumn = farmCanvas->CreateChild("FarmColumn");
    auto* columnRect = farmColumn->AddComponent<Platform::RectTransform>();
    columnRect->anchorMin = {0.5f, 0};
    columnRect->anchorMax = {0.5f, 1};
    columnRect->sizeDelta = {ui.Number("column_width"), 0};
    Platform::Button* flagButton =
        MakeButton(farmColumn, "HeartFlag", ui.Rect("heart_flag"), "", Art::kPanelDark);
    MakeImage(flagButton->gameObject(), "HeartIcon", ui.Rect("heart_icon"), Art::kHeart);
    Platform::Text* heartText = MakeText(flagButton->gameObject(), "HeartLabel", ui.Rect("heart_label"), "0",
                                         static_cast<int>(ui.Number("heart_font")));
    heartText->color = Platform::Color::White();
    heartText->alignment = Platform::TextAnchor::MiddleLeft;
    auto* heartView = heartText->gameObject()->AddComponent<Ui::GoldView>();
    heartView->target = hearts;
    heartView->textView = heartText;
    auto* flag = flagButton->gameObject()->AddComponent<Pet::TotalHeartFlagView>();
    flag->onLeaderboardMissing.AddListener([] { Toast(Say("leaderboard_coming")); });
    flag->showLeaderboard = [] {
        if (Hooks().showHeartsLeaderboard) {
            Hooks().showHeartsLeaderboard();
        } else {
            Toast(Say("leaderboard_coming"));
        }
    };
    flagButton->onClick.AddListener(flag, &Pet::TotalHeartFlagView::ShowLeaderboard);
    out.heartFlag = flag;

    // --- the tabs ---------------------------------------------------------------------------
    Platform::GameObject* tabs = MakeGroup(game.canvas, "TabBar", ui.Rect("tab_bar"));
    const int tabFont = static_cast<int>(ui.Number("tab_font"));
    Platform::Button* playTab =
        MakeButton(tabs, "PlayTab", ui.Rect("tab_play"), "tab_play", Art::kButtonBlue, tabFont);
    Platform::Button* farmTab =
        MakeButton(tabs, "FarmTab", ui.Rect("tab_farm"), "tab_farm", Art::kButtonGreen, tabFont);
    Platform::Image* lock =
        MakeImage(farmTab->gameObject(), "Lock", ui.Rect("tab_lock"), Art::kPanelDark, true);
    Platform::Text* lockText = MakeText(lock->gameObject(), "LockText", Fill(), "", 24);
    lockText->color = Platform::Color::White();

    Platform::GameObject* systems = scene.FindRoot("Systems");
    auto* sw = systems->AddComponent<Pet::FarmSwitch>();
    sw->playButton = playTab;
    sw->farmButton = farmTab;
    sw->farmLock = lock->gameObject();
    sw->farmLockText = lockText;
    sw->lockMark = "🔒 ";
    sw->lockText = Localization::FindText("farm_locked");
    sw->levelIndex = levelIndex;
    sw->requireLevelIndex = require;
    sw->popupEvent = popupEvent;
    for (const char* name : {"Main Camera"})
        if (Platform::GameObject* g = scene.FindRoot(name)) sw->puzzleOnly.emplace_back(g);
    if (game.shuffle.button) sw->puzzleOnly.emplace_back(game.shuffle.button->gameObject()->Parent());
    sw->farmOnly.emplace_back(world);
    sw->farmOnly.emplace_back(farmCanvas);
    if (auto* back = systems->GetComponent<Shell::BackUtilities>())
        sw->puzzleOnlyComponents.emplace_back(back);
    if (auto* keys = scene.FindObjectOfType<GameComponents::KeyboardPlay>(true))
        sw->puzzleOnlyComponents.emplace_back(keys);
    playTab->onClick.AddListener(sw, &Pet::FarmSwitch::ShowPuzzle);
    farmTab->onClick.AddListener(sw, &Pet::FarmSwitch::ShowFarm);
    Platform::Ref<DataManager::SavedDataIntObject> requireRef(require);
    sw->onFarmLocked.AddListener([requireRef] {
        Toast(Fill0(Say("farm_opens_at"), std::to_string(requireRef ? requireRef->Value() + 1 : 1)));
    });
    auto* sounds = Shared().soundManagerEvent;
    sw->onSwitched.AddListener(std::function<void(bool)>([sounds](bool farm) {
        if (!sounds) return;
        sounds->StopLoop(Platform::AudioClip::Named(farm ? Art::kMusicMeadow : Art::kMusicFarm));
        sounds->PlayALoop(Platform::AudioClip::Named(farm ? Art::kMusicFarm : Art::kMusicMeadow));
    }));
    out.farmSwitch = sw;
    world->SetActive(false);
    farmCanvas->SetActive(false);

    // --- links to the puzzle's popups, the save, autoplay -----------------------------------
    if (puzzle.result) {
        puzzle.result->requireLevelMessage = Localization::FindText("require_level_pet");
        if (Platform::GameObject* group = puzzle.result->groupLeaderboard.Get()) {
            Platform::GameObject* row = MakeGroup(group, "PetIcons", ui.Rect("pet_icon_row"));
            // Named above the icons, so the row reads as the player's pets and not as a stray picture.
            RectSpec labelAt;
            labelAt.anchor = {0.5f, 1};
            labelAt.pos = {0, 22};
            labelAt.size = {560, 40};
            MakeLabel(row, "PetsLabel", labelAt, "result_your_pets", 28);
            Platform::Image* iconImage = MakeImage(row, "PetIcon", ui.Rect("pet_icon"), "emoji:🐥");
            auto* icon = iconImage->gameObject()->AddComponent<Pet::PetIconView>();
            icon->avatarView = iconImage;
            iconImage->gameObject()->SetActive(false);
            auto* all = group->AddComponent<Pet::AllPetIconView>();
            all->petDataStore = pets;
            all->petIconViewTemplate = icon;
            all->view = row;
        }
    }
    if (puzzle.timeTravel) {
        auto* instance = Platform::Assets::Find<Pet::PetAreaViewInstance>(kPetAreaViewInstance);
        Platform::Ref<Pet::PetAreaViewInstance> instanceRef(instance);
        // The puzzle's popup says "-1h" until the farm gives it its own words.
        Platform::Text* skipLabel = puzzle.timeTravel->secondView.Get();
        auto* localize = skipLabel->gameObject()->AddComponent<Localization::TextLocalize>();
        localize->textView = skipLabel;
        localize->data = Localization::FindText("time_skip_label");
        localize->ApplyText();
        puzzle.timeTravel->OnSkipTime.Subscribe(area, [instanceRef](std::int64_t seconds, std::string label) {
            if (Pet::IPetAreaView* farm = instanceRef ? instanceRef->Instance() : nullptr)
                farm->SkipTime(static_cast<double>(seconds), label);
        });
    }
    // On the farm no tile is being picked: a failed save may ask there, level in play or not.
    if (auto* notice = systems->GetComponent<Ui::SaveFailedNotice>()) {
        Platform::Ref<Pet::FarmSwitch> switchRef(sw);
        notice->away = [switchRef] { return switchRef && switchRef->FarmShowing(); };
    }
    if (auto* dataManager = systems->GetComponent<DataManager::DataManager>()) {
        // Drops in the air pay before the saves at a pause or a level's end, as the coins do.
        dataManager->callBackBeforeFullSave.AddListener(area, &Pet::PetAreaView::SettleDrops);
    }
    if (Puzzle::AutoplaySettings().enabled) {
        auto* bot = systems->AddComponent<Pet::FarmAutoplay>();
        bot->area = area;
        bot->farmSwitch = sw;
        bot->gold = gold;
        bot->hearts = hearts;
    }
    BuildPetCollection(game, out, farmColumn);
    BuildShops(game,
               {area, buyButton, farmColumn, flagButton, systems->GetComponent<Pet::FarmAutoplay>(), meals});
    return out;
}

bool TakeFarmOptions(std::vector<std::string>& args, std::string& error) {
    if (!TakePetCollectionOptions(args, error)) return false;
    if (!TakeShopOptions(args, error)) return false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--farm-stop") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "--farm-stop needs a number of pets";
            return false;
        }
        const std::string& v = args[++i];
        int n = 0;
        try {
            n = std::stoi(v);
        } catch (...) {
            n = 0;
        }
        if (n < 1) {
            error = "--farm-stop wants a number of pets above 0, not '" + v + "'";
            return false;
        }
        Pet::FarmAutoplay::stopWithPets = n;
    }
    args = std::move(rest);
    return true;
}

std::string FarmUsage() {
    return "  --farm-stop N      autoplay stops on the farm once it shows N pets (pictures)\n" +
           PetCollectionUsage() + ShopUsage();
}

}  // namespace Content
