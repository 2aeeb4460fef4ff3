/*
 * Builds the farm that the pet tests run on, in two stages. The constructor fixes the screen and
 * the clock, then creates the data assets, which share one memory store, so ownership, money and
 * progress meet in the same save. BuildArea then makes the scene around those assets: it hangs egg
 * and pet templates on the data objects, wires the drop generators to the money values and hands
 * it all to the area component. Tests can therefore change saved values between the two stages to
 * choose what the farm finds when it starts.
 */
#include "farm_fixture.h"

#include "platform/render.h"

namespace FarmTesting {

namespace {
// The key serves as both the asset's name and its entry in the store. The value goes in as the
// default, not through SetValue, which leaves a test free to save its own value later.
template <typename Saved>
Saved* MakeSaved(MemoryStorage* store, const std::string& key, typename Saved::ValueType value) {
    auto* s = Platform::Assets::Create<Saved>(key);
    s->sourceData = store;
    s->dataKey = key;
    s->defaultValue = value;
    return s;
}
}  // namespace

FarmTest::FarmTest() {
    Platform::Camera::SetScreenSize(720, 1280);
    // With the clock frozen, an egg's waiting time changes only when a test moves the clock,
    // however many frames run. A test that wants the two to run together sets its own clock
    // source.
    Platform::Clock::Freeze(*Platform::DateTime::TryCreate(2026, 6, 1, 12, 0, 0));
    store = Platform::Assets::Create<MemoryStorage>("Store");
    gold = MakeSaved<DataManager::MoneyStoreObject>(store, "Gold", 0.0);
    hearts = MakeSaved<DataManager::MoneyStoreObject>(store, "Heart", 0.0);
    level = MakeSaved<DataManager::SavedDataIntObject>(store, "LevelIndex", 0);
    // The farm's gate: level 3 keeps it shut and level 4 opens it. BuildArea's default of 10 is
    // well past it.
    require = MakeSaved<DataManager::SavedDataIntObject>(store, "RequireLevelIndexToGetPet", 4);
    firstEgg = MakeSaved<DataManager::SavedDataBoolObject>(store, "OwnedFirstEgg", false);
    fed = MakeSaved<DataManager::SavedDataBoolObject>(store, "CompletedTutorialFeed", false);
    registry = Platform::Assets::Create<Pet::PetAreaViewInstance>("PetAreaViewInstance");
    particles = Platform::Assets::Create<Pet::ParticleFoodInstance>("ParticleFoodInstance");

    pets = Platform::Assets::Create<Pet::PetDataStore>("Pets");
    // Species join the list in call order. They share the same rates and limits, so tests can tell
    // them apart by star and by how many are owned.
    auto species = [&](const char* id, Pet::PetStar star) {
        auto* d = Platform::Assets::Create<Pet::PetUpgradeData>(id);
        d->dataStore = store;
        d->star = star;
        d->petGoldGenerateSpeed = 0.5f;
        d->goldValueToDrop = 30;
        // The awake time in seconds that a meal restores, and the most a saved record may hold: a
        // saved 1e9 is read back as 100.
        d->maxAliveTime = 100;
        pets->data.emplace_back(d);
        return d;
    };
    speciesA = species("Alpha", Pet::PetStar::Common);
    speciesB = species("Beta", Pet::PetStar::Common);
    speciesC = species("Gamma", Pet::PetStar::Rare);

    eggs = Platform::Assets::Create<Pet::EggDataStore>("Eggs");
    auto egg = [&](const char* id, Pet::PetStar star, double cost, float time) {
        auto* e = Platform::Assets::Create<Pet::EggData>(id);
        e->dataStore = store;
        e->targetPetStar = star;
        e->cost = cost;
        e->totalTimeToOpenEgg = time;
        eggs->data.emplace_back(e);
        return e;
    };
    // The two eggs differ in star, price and time so that a mix-up shows. With 450 gold, the rare
    // egg leaves 150 and the common one after it leaves 50.
    eggCommon = egg("EggCommon", Pet::PetStar::Common, 100, 3600);
    eggRare = egg("EggRare", Pet::PetStar::Rare, 300, 7200);

    foods = Platform::Assets::Create<Pet::FoodDataStore>("Foods");
    auto food = [&](const char* name) {
        auto* f = Platform::Assets::Create<Pet::FoodData>(std::string("Food") + name);
        f->dataStore = store;
        f->foodName = name;
        f->avatar = Platform::Sprite{std::string("emoji:") + name};
        foods->data.emplace_back(f);
        return f;
    };
    carrot = food("Carrot");
    apple = food("Apple");
}

// Clock and input are reached through static calls and outlive the fixture, so a frozen time or
// leftover input would carry over into the next test.
FarmTest::~FarmTest() {
    Platform::Clock::Reset();
    Platform::Input::Reset();
}

// Needs the assets from the constructor, since the template points at the shared particles, foods
// and tutorial flag. Each species gets its own template, and listeners added to a template before
// the pets appear also hear the pets made from it.
Pet::PetView* FarmTest::MakePetTemplate(Platform::GameObject* parent) {
    Platform::GameObject* g = parent->CreateChild("Pet");
    auto* view = g->AddComponent<Pet::PetView>();
    g->AddComponent<Platform::BoxCollider2D>()->size = {1.5f, 1.5f};
    view->particleFoodInstance = particles;
    view->completedTutorialFeed = fed;
    // One second of idling before the first heart; the tests' waits of a little over a second
    // after buying a pet count on it.
    view->idleTime = 1;
    Platform::GameObject* anim = g->CreateChild("Anim");
    auto* animator = anim->AddComponent<Platform::Animator>();
    animator->controller = Pet::MakePetAnimator(1.0f, "Body");
    animator->applyRootMotion = true;
    anim->AddComponent<Pet::PetAnimatorBridge>();
    anim->CreateChild("Body")->AddComponent<Platform::SpriteRenderer>();
    view->anim = animator;
    Platform::GameObject* wish = g->CreateChild("Wish");
    auto* bubble = wish->AddComponent<Pet::WishBubbleView>();
    bubble->foodsStore = foods;
    bubble->foodView = wish->AddComponent<Platform::SpriteRenderer>();
    Platform::GameObject* hint = g->CreateChild("Hint");
    hint->SetActive(false);
    view->tutorialView = hint;
    // The template itself must stay out of play; the area shows pets made from it.
    g->SetActive(false);
    return view;
}

Pet::PetAreaView* FarmTest::BuildArea(int levelIndex) {
    // Set before the area exists, so the gate is judged by this level from the start.
    level->SetValue(levelIndex);
    // Stays in scope until the function returns, so it spans every component added below and the
    // fields filled in after each one, the area's long list of references included.
    Platform::LifecycleBatch batch;
    farmRoot = scene().CreateObject("Farm");
    world = farmRoot->CreateChild("World");
    Platform::GameObject* cam = world->CreateChild("Camera");
    cam->SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<Platform::Camera>();
    Platform::GameObject* floor = world->CreateChild("Floor");
    auto* floorView = floor->AddComponent<Platform::SpriteRenderer>();
    // The portrait camera fits this width, giving a half width of 12 / 2 = 6. On a 1280 by 720
    // screen the area widens the floor to about 21.3 and restores 12 when the screen turns back.
    floorView->size = {12, 24};
    Platform::GameObject* templates = world->CreateChild("Templates");
    // Egg and drop templates are not switched off one by one; they are kept out of play by this
    // inactive parent.
    templates->SetActive(false);
    Platform::GameObject* eggArea = world->CreateChild("EggArea");
    Platform::GameObject* eggStore = eggArea->CreateChild("EggStore");
    eggStore->SetLocalPosition({0, 3, 0});
    for (Pet::EggData* e : {eggCommon, eggRare}) {
        Platform::GameObject* t = templates->CreateChild("Egg_" + e->Id());
        t->AddComponent<Platform::BoxCollider2D>()->size = {2, 2};
        e->eggView = t->AddComponent<Pet::EggView>();
    }
    for (Pet::PetUpgradeData* s : {speciesA, speciesB, speciesC}) s->pet = MakePetTemplate(templates);
    Platform::GameObject* petStore = world->CreateChild("PetStore");
    petStore->SetLocalPosition({0, -3, 0});
    Platform::GameObject* minAnchor = world->CreateChild("Min");
    // Matches the portrait view: the left edge at -6 plus the padding of 1 set below gives -5. The
    // area moves this anchor when the screen changes shape.
    minAnchor->SetLocalPosition({-5, 0, 0});
    Platform::GameObject* buy = world->CreateChild("Buy");
    buy->AddComponent<Platform::BoxCollider2D>();
    auto* buyButton = buy->AddComponent<Pet::ButtonBuyEgg>();

    Platform::GameObject* texts = world->CreateChild("Texts");
    auto* textGenerator = texts->AddComponent<Pet::TextFlyUpGenerator>();
    Platform::GameObject* textTemplate = texts->CreateChild("Text");
    auto* flyView = textTemplate->AddComponent<Pet::TextFlyUpView>();
    flyView->textView = textTemplate->AddComponent<Platform::TextRenderer>();
    // This template sits under an active object, so it has to be switched off itself.
    textTemplate->SetActive(false);
    textGenerator->template_ = flyView;
    // The money value goes on the drop template, not on the generator, so it is the drop that
    // knows where to pay. The bonus uses another view class because it pays as soon as it shows.
    auto generator = [&](const char* name, DataManager::MoneyStoreObject* money, bool bonus) {
        Platform::GameObject* g = world->CreateChild(name);
        auto* gen = g->AddComponent<Pet::Gold::GoldGenerator>();
        gen->textFlyUpGenerator = textGenerator;
        Platform::GameObject* t = templates->CreateChild(std::string(name) + "Drop");
        t->AddComponent<Platform::BoxCollider2D>();
        if (bonus) {
            auto* d = t->AddComponent<Pet::Gold::AdsBonusGoldView>();
            d->moneyStoreObject = money;
            gen->template_ = d;
        } else {
            auto* d = t->AddComponent<Pet::Gold::GoldView>();
            d->moneyStoreObject = money;
            // An untapped drop pays when its five seconds are over: nothing is paid at 4.9 s, the
            // full amount by 5.1 s.
            d->aliveTime = 5;
            gen->template_ = d;
        }
        return gen;
    };
    Platform::GameObject* effects = world->CreateChild("Effects");
    auto* foodView = effects->AddComponent<Pet::ParticleFoodView>();
    // The same particles object is set on the pet templates, which links pets to this view without
    // a direct reference.
    foodView->instance = particles;
    Platform::GameObject* crumb = effects->CreateChild("Crumb");
    auto* item = crumb->AddComponent<Pet::ItemParticleFoodView>();
    item->ps = crumb->AddComponent<Platform::ParticleEmitter>();
    foodView->template_ = item;

    // The area sits on the farm's root, beside no drawing of its own, so a test can hide the world
    // below it while the area component stays active.
    area = farmRoot->AddComponent<Pet::PetAreaView>();
    area->instanceObject = registry;
    area->ownedFirstEgg = firstEgg;
    area->petDataStore = pets;
    area->eggDataStore = eggs;
    area->levelIndex = level;
    area->requireLevelIndex = require;
    area->cam = camera;
    area->eggArea = eggArea;
    area->petStore = petStore;
    area->eggStore = eggStore;
    area->floorView = floorView;
    area->minPetAnchor = minAnchor;
    area->camPaddingWidth = 1;
    area->heartGenerator = generator("Hearts", hearts, false);
    area->goldGenerator = generator("Golds", gold, false);
    // Bonus and ordinary gold pay into the same balance, while hearts have their own.
    area->bigGoldBonusGenerator = generator("Bonus", gold, true);
    area->buttonBuyEgg = buyButton;
    area->textFlyUpGenerator = textGenerator;
    // Seconds after a bonus before a heart may become the next one. Six earlier drops are needed
    // as well, so a heart within the gap stays a heart even with the count reached.
    area->timeLengthToGenerateBonusGold = 60;
    return area;
}

}  // namespace FarmTesting
