// The farm beside the puzzle in the game scene: a meadow floor the farm camera fits to, a nest
// with the egg and its countdown (or the buy-egg button), the pets on their line, the drops, the
// floating amounts, the hearts flag, and the tabs that switch between the puzzle and the farm.
#include "scenes/farm_scene.h"

#include <algorithm>

#include "persistence/data_manager.h"
#include "persistence/data_storage.h"
#include "pets/catalogue.h"
#include "pets/food_particles.h"
#include "pets/meals_view.h"
#include "pets/pet_icons.h"
#include "pets/reset_scale_view.h"
#include "pets/sleep_marks.h"
#include "pets/total_heart_flag_view.h"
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
#include "scenes/scene_popups.h"
#include "scenes/shops_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/back_utilities.h"
#include "shell/money_views.h"
#include "shell/save_failed_notice.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("farm_scene", {"bonus_drop_size",
                                      "buy_egg_size",
                                      "cam_padding_width",
                                      "column_width",
                                      "countdown_offset_x",
                                      "countdown_offset_y",
                                      "drop_size",
                                      "egg_size",
                                      "egg_spot_x",
                                      "egg_spot_y",
                                      "floor_size_x",
                                      "floor_size_y",
                                      "fly_text_size",
                                      "heart_drop_size",
                                      "heart_flag",
                                      "heart_font",
                                      "heart_icon",
                                      "heart_label",
                                      "keep_in_view_bottom",
                                      "keep_in_view_top",
                                      "meal_burst_size",
                                      "nest_size_x",
                                      "nest_size_y",
                                      "origin_x",
                                      "origin_y",
                                      "pet_icon",
                                      "pet_icon_row",
                                      "pet_line_spread",
                                      "pet_line_y",
                                      "pet_min_x",
                                      "tab_bar",
                                      "tab_farm",
                                      "tab_font",
                                      "tab_lock",
                                      "tab_play"});

using namespace FarmAssetNames;
using Platform::Vector3;

// Looks the words up on each call and returns a copy, or an empty string for an unknown key. A
// text stored from it does not follow a later change of language, which is why the egg's cue also
// listens for new words.
std::string Say(const char* key) {
    const Localization::TextLocalizeData* t = Localization::FindText(key);
    return t ? t->Text() : std::string();
}

// Replaces every "{0}" in the text: "Level {0}" with "5" gives "Level 5", and a text without the
// mark comes back unchanged. The search starts again from the front after each replacement, so the
// value itself must not contain "{0}".
std::string Fill0(std::string s, const std::string& value) {
    for (std::size_t at; (at = s.find("{0}")) != std::string::npos;) s.replace(at, 3, value);
    return s;
}

// Does nothing when the scene has no toast event, so callers need no check of their own.
void Toast(const std::string& message) {
    if (auto* toasts = Shared().toastEvent) toasts->InvokeEventShowToast(message);
}

// The sound manager is looked up at each call, so the listeners below can be plain lambdas that
// capture nothing. Without a manager the call is silent.
void PlaySound(const char* clipName) {
    if (auto* sounds = Shared().soundManagerEvent) sounds->PlayEffect(Platform::AudioClip::Named(clipName));
}

// The farm's layers are set by the order given here, low to high: floor -100, shadows 10, glow 20,
// nest 25, eggs and pets 30, wish bubbles 45, drops 55, bursts 60. The floating amounts, which are
// texts and not pictures, use 70. A new picture needs a number that fits between its neighbours.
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
    // The tap area is half as large again as the picture, so a drop of size 1 answers within 1.5
    // by 1.5. This makes small drops easier to hit with a finger.
    g->AddComponent<Platform::BoxCollider2D>()->size = {size * 1.5f, size * 1.5f};
    // The template argument must be a component with moneyStoreObject and aliveTime, as both kinds
    // of drop used below are. The store says which balance the drop belongs to, and the time is
    // how long it stays.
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
    // The track finds its target by name, so the egg's child must be called "Picture", as
    // MakeEggTemplate names it. Turning that child instead of the whole egg leaves the tap area
    // and the ready cue still.
    Platform::AnimationTrack turn{"Picture", Platform::AnimProperty::Rotation, {}};
    turn.curve.AddKey(0, 0, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.1f, 12, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.22f, -10, Platform::Ease::InOutSine);
    turn.curve.AddKey(0.34f, 6, Platform::Ease::InOutSine);
    // The swings shrink from 12 to -10 to 6 degrees and end at 0 exactly at the clip's length of
    // 0.5 seconds. The egg is thus upright when the resting state takes over, with no jump.
    turn.curve.AddKey(0.5f, 0);
    wobble->tracks.push_back(turn);
    auto still = std::make_shared<Platform::AnimationClip>();
    // The resting clip has no tracks and loops, so it holds the animator in a state that moves
    // nothing.
    still->name = "Still";
    still->length = 1;
    still->loop = true;
    auto c = std::make_shared<Platform::AnimatorController>();
    c->states.push_back({"Still", still, 1, ""});
    // The last field names the state that follows, so one trigger gives one wobble and then rest.
    // The trigger's name must match the one WireEggView sets.
    c->states.push_back({"Wobble", wobble, 1, "Still"});
    c->transitions.push_back({"", "Wobble", "Wobble"});
    return c;
}

// The glow and "Tap!" over a ready egg; the words again whenever it shows or the language changes.
Platform::GameObject* MakeEggReadyCue(Platform::GameObject* egg, float size) {
    // The glow sits behind the egg, both in depth (0.5 further back) and in order (20 against the
    // egg's 30). Its size is 1.8 times the egg's, so it shows as a rim around the shell.
    Platform::GameObject* glow = egg->CreateChild("Ready");
    glow->SetLocalPosition({0, 0.1f, 0.5f});
    Picture(glow, Art::kGlow, size * 1.8f, size * 1.8f, 20)->color = {1, 0.95f, 0.6f, 0.9f};
    // The words are a child of the glow, so switching the glow on or off does the same to both.
    // Their depth of -0.5 cancels the glow's 0.5 and brings them back level with the egg.
    Platform::GameObject* readyText = glow->CreateChild("ReadyText");
    readyText->SetLocalPosition({0, -size * 0.8f, -0.5f});
    auto* tap = readyText->AddComponent<Platform::TextRenderer>();
    tap->text = Say("egg_ready");
    auto* readyWords = readyText->AddComponent<Localization::TextLocalizeDynamic>();
    readyWords->data = Localization::FindText("egg_ready");
    Platform::Ref<Platform::TextRenderer> tapRef(tap);
    readyWords->action.AddListener([tapRef](std::string s) {
        if (tapRef) tapRef->text = std::move(s);
    });
    tap->fontSize = 0.5f;
    tap->sortingOrder = 40;
    tap->color = {1, 1, 1, 1};
    // Hidden until the egg's triggerCanOpen event, which WireEggView connects to this object.
    glow->SetActive(false);
    return glow;
}

// What an egg's events do on screen: the wobble, the ready cue, the hatch sound, and the
// time-travel offer for an egg tapped before it is ready.
void WireEggView(Pet::EggView* view, Platform::Animator* anim, Platform::GameObject* glow,
                 Ui::PopupEvent* popupEvent) {
    view->triggerVibrate.AddListener(anim, std::function<void(Platform::Animator&)>(
                                               [](Platform::Animator& a) { a.SetTrigger("Wobble"); }));
    view->triggerCanOpen.AddListener(
        glow, std::function<void(Platform::GameObject&)>([](Platform::GameObject& o) { o.SetActive(true); }));
    view->onOpenEgg.AddListener([] { PlaySound(Art::kSoundHatch); });
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    // The popup is looked up when the egg is tapped, so it need not exist while the templates are
    // built. The skip itself comes back by another way: LinkTimeTravel subscribes to the popup and
    // passes the seconds to the farm.
    view->onOpenPopupTimeSkip.AddListener([popups] {
        if (!popups) return;
        if (auto* popup = popups->GetPopup<Ui::PopupTimeTravel>()) popup->Open(nullptr);
    });
}

// Builds the inactive master for one egg kind; the kinds differ here in name and picture. For an
// egg size of 2 the picture is 1.6 wide and 2 high, while the tap area is 2 by 2.4, so a near miss
// still counts. The cue and the animator must exist before WireEggView can connect them to the
// view's events.
Pet::EggView* MakeEggTemplate(Platform::GameObject* parent, const Pet::EggData& egg, const UiSpec& ui,
                              Ui::PopupEvent* popupEvent) {
    Platform::GameObject* g = parent->CreateChild("Egg_" + egg.Id());
    const float size = ui.Number("egg_size");
    g->AddComponent<Platform::BoxCollider2D>()->size = {size, size * 1.2f};
    auto* view = g->AddComponent<Pet::EggView>();
    Platform::GameObject* glow = MakeEggReadyCue(g, size);
    Platform::GameObject* picture = g->CreateChild("Picture");
    Picture(picture, egg.avatar.name, size * 0.8f, size, 30);
    auto* anim = g->AddComponent<Platform::Animator>();
    anim->controller = EggWobble();
    WireEggView(view, anim, glow, popupEvent);
    g->SetActive(false);
    return view;
}

// The walking body with its shadow; the walk animation moves it.
void MakePetBody(Platform::GameObject* g, const Pet::SpeciesSpec& entry, Pet::PetView* view) {
    // Three levels share the work: the pet's own object is the one the view controls, "Anim"
    // carries the animator, and "Body" is the picture the clips address by that name. Renaming the
    // body means changing the name passed to MakePetAnimator as well.
    Platform::GameObject* animObject = g->CreateChild("Anim");
    auto* anim = animObject->AddComponent<Platform::Animator>();
    // The speed is negated because the animals are drawn facing left, so their forward step goes
    // towards negative x. This has to agree with defaultMoveRight being false in MakePetTemplate.
    anim->controller = Pet::MakePetAnimator(-entry.walkSpeed, "Body");
    anim->applyRootMotion = true;
    animObject->AddComponent<Pet::PetAnimatorBridge>();
    view->anim = anim;
    Platform::GameObject* body = animObject->CreateChild("Body");
    body->SetLocalPosition({0, 0, 0});
    Picture(body, entry.avatar, entry.size, entry.size, 30);
    // The shadow hangs on the pet and not on the body, so clips that move the body leave it on the
    // ground. For a pet of size 2 it lies 0.9 below the centre, and the circle is flattened to 1.6
    // by 0.44.
    Platform::GameObject* shadow = g->CreateChild("Shadow");
    shadow->SetLocalPosition({0, -entry.size * 0.45f, 0.2f});
    Picture(shadow, Art::kCircle, entry.size * 0.8f, entry.size * 0.22f, 10)->color = {0.1f, 0.25f, 0.05f,
                                                                                       0.3f};
}

// The bubble over a sleeping pet with the food it wishes for.
Platform::GameObject* MakeWishBubble(Platform::GameObject* g, const Pet::SpeciesSpec& entry,
                                     Pet::FoodDataStore* foods) {
    Platform::GameObject* wish = g->CreateChild("Wish");
    // The place scales with the pet but the bubble does not: a pet of size 2 has it 1.1 to the
    // right and 1.6 up, still 1.3 wide. The wished food thus stays equally readable over small and
    // large animals.
    wish->SetLocalPosition({entry.size * 0.55f, entry.size * 0.8f, -1});
    Picture(wish, Art::kWishBubble, 1.3f, 1.3f, 45);
    Platform::GameObject* food = wish->CreateChild("Food");
    food->SetLocalPosition({0.08f, 0.1f, -0.1f});
    auto* bubble = wish->AddComponent<Pet::WishBubbleView>();
    // The carrot is just the picture the renderer starts with. The view gets both the renderer and
    // the food store, so that it can show another food.
    bubble->foodView = Picture(food, "emoji:🥕", 0.7f, 0.7f, 46);
    bubble->foodsStore = foods;
    wish->AddComponent<Pet::ResetScaleView>();
    wish->SetActive(false);
    return wish;
}

// The Zs that rise from a sleeping pet.
Platform::GameObject* MakeSleepMarks(Platform::GameObject* g, const Pet::SpeciesSpec& entry) {
    Platform::GameObject* z = g->CreateChild("Z");
    // The Zs rise on the left, opposite the wish bubble on the right, so the two do not cover each
    // other while both are shown.
    z->SetLocalPosition({-entry.size * 0.3f, entry.size * 0.5f, -1});
    auto* sleep = z->AddComponent<Pet::ZSleepViews>();
    z->AddComponent<Pet::ResetScaleView>();
    Platform::GameObject* mark = z->CreateChild("ZMark");
    auto* letter = mark->AddComponent<Platform::TextRenderer>();
    letter->text = "Z";
    letter->fontSize = 0.75f;
    letter->color = {0.3f, 0.45f, 0.95f, 1};
    letter->sortingOrder = 47;
    // The mark is the model the sleep view works from. It stays switched on itself and is hidden
    // through its parent, which WirePetView turns on with sleep.
    sleep->template_ = mark->AddComponent<Pet::ZMarkView>();
    z->SetActive(false);
    return z;
}

// What a pet's events do: the Zs and the wish come with sleep, the sounds, the meals counted.
void WirePetView(Pet::PetView* view, Platform::GameObject* z, Platform::GameObject* wish,
                 Pet::MealsView* meals) {
    // Makes a listener that switches the object it is given on or off, so that one helper serves
    // both events. Whatever sleep turns on, waking must turn off; an addition to one list needs
    // its partner in the other. Both objects start hidden, which fits a pet that is awake.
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
}

// Builds the inactive master for one species, from its picture outwards: body, bubble, Zs and
// feeding hint, then the events that join them. The bubble and the Zs must be made before
// WirePetView, which takes them as targets. The farm's assets must already exist, since the view
// copies pointers from them.
Pet::PetView* MakePetTemplate(Platform::GameObject* parent, const Pet::SpeciesSpec& entry,
                              Pet::MealsView* meals) {
    const FarmAssets& assets = Farm();
    Platform::GameObject* g = parent->CreateChild("Pet_" + entry.id);
    auto* view = g->AddComponent<Pet::PetView>();
    g->AddComponent<Platform::BoxCollider2D>()->size = {entry.size * 1.1f, entry.size * 1.1f};
    // Pets reach the food burst through this shared asset, not through a pointer to the scene.
    // BuildEffects hands the same asset to the view that draws the crumbs.
    view->particleFoodInstance = assets.particleFood;
    view->completedTutorialFeed = assets.completedTutorialFeed;
    view->idleTime = entry.idleTime;
    // The farm's animals look left as drawn.
    view->defaultMoveRight = false;
    MakePetBody(g, entry, view);

    Platform::GameObject* anchor = g->CreateChild("Anchor");
    anchor->SetLocalPosition({0, entry.size * 0.3f, -1});
    view->generateAnchor = anchor;
    Platform::GameObject* wish = MakeWishBubble(g, entry, assets.foods);
    Platform::GameObject* z = MakeSleepMarks(g, entry);

    Platform::GameObject* hint = g->CreateChild("FeedHint");
    // The hand stands half a unit nearer than the bubble and the Zs, and its order of 48 is above
    // theirs (45 to 47), so it is not hidden by them on a sleeping pet.
    hint->SetLocalPosition({0.2f, -0.2f, -1.5f});
    Picture(hint, Art::kHand, 0.9f, 0.9f, 48);
    hint->SetActive(false);
    view->tutorialView = hint;
    WirePetView(view, z, wish, meals);
    g->SetActive(false);
    return view;
}

// The farm's world, far beside the puzzle's: its camera, its floor and the inactive templates.
struct FarmWorld {
    // The root stays active for as long as the scene runs, while the world below it is switched
    // off whenever the puzzle shows. Components that must go on working out of sight, such as the
    // meals view and the pet area, belong on the root; what is seen belongs in the world.
    Platform::GameObject* root = nullptr;
    Platform::GameObject* world = nullptr;
    Platform::GameObject* templates = nullptr;
    Platform::Camera* cam = nullptr;
    Platform::SpriteRenderer* floorView = nullptr;
    Pet::MealsView* meals = nullptr;
};

FarmWorld BuildFarmWorld(Platform::Scene& scene, const UiSpec& ui) {
    FarmWorld out;
    out.root = scene.CreateObject("Farm");
    // The origin is the farm's one absolute position; the camera, the floor and the rest are
    // placed relative to their parents. Moving the farm away from the puzzle's world takes only
    // these two layout numbers.
    out.root->SetPosition({ui.Number("origin_x"), ui.Number("origin_y"), 0});
    out.world = out.root->CreateChild("FarmWorld");
    Platform::GameObject* camObject = out.world->CreateChild("FarmCamera");
    // The camera stands at depth -10 and the floor at 50. Other things in the farm need a depth
    // between the two, and lower numbers are nearer to the camera.
    camObject->SetLocalPosition({0, 0, -10});
    out.cam = camObject->AddComponent<Platform::Camera>();
    out.cam->backgroundColor = {0.6f, 0.85f, 0.5f, 1};
    Platform::GameObject* floor = out.world->CreateChild("Floor");
    floor->SetLocalPosition({0, 0, 50});
    out.floorView = Picture(floor, Art::kBgFarm, ui.Number("floor_size_x"), ui.Number("floor_size_y"), -100);
    out.templates = out.world->CreateChild("Templates");
    // The parent is switched off before any template is added, so the masters put under it neither
    // show nor take taps on the farm.
    out.templates->SetActive(false);
    // On the farm's root, which stays active: a meal's toast may be due as the farm hides.
    out.meals = out.root->AddComponent<Pet::MealsView>();
    out.meals->foods = Farm().foods;
    // The view supplies the list of what was eaten and this supplies the sentence. The text is
    // looked up when the toast is due, so it comes in the language in use then.
    out.meals->toastAwayMeals = [](const std::string& eaten) { Toast(Fill0(Say("pets_ate_away"), eaten)); };
    return out;
}

// The egg spot: the nest, the countdown under it and the buy-egg button, which shows while the
// nest is empty.
struct EggSpot {
    // The area holds the nest, the countdown and the button, while the store is the empty object
    // at the nest where eggs are placed. Its depth of -1 puts an egg in front of the nest at -0.5.
    Platform::GameObject* eggArea = nullptr;
    Platform::GameObject* eggStore = nullptr;
    Pet::TimeView* timeView = nullptr;
    Pet::ButtonBuyEgg* buyButton = nullptr;
    Platform::TextRenderer* priceText = nullptr;
};

Pet::TimeView* MakeCountdown(Platform::GameObject* eggArea, const UiSpec& ui) {
    Platform::GameObject* countdown = eggArea->CreateChild("Countdown");
    countdown->SetLocalPosition({ui.Number("egg_spot_x") + ui.Number("countdown_offset_x"),
                                 ui.Number("egg_spot_y") + ui.Number("countdown_offset_y"), -2});
    Picture(countdown, Art::kPanelDark, 2.8f, 0.85f, 35);
    Platform::GameObject* countdownText = countdown->CreateChild("Text");
    countdownText->SetLocalPosition({0, 0, -0.1f});
    auto* timeText = countdownText->AddComponent<Platform::TextRenderer>();
    timeText->fontSize = 0.55f;
    timeText->sortingOrder = 36;
    // The view sits on the egg area and not on the plate it shows and hides. On the plate it would
    // be switched off together with it at the end of this function.
    auto* timeView = eggArea->AddComponent<Pet::TimeView>();
    timeView->groupStore = countdown;
    // The text is left empty here for the view to fill. Its order of 36 is one above the plate's
    // 35, so the digits are not covered.
    timeView->textView = timeText;
    countdown->SetActive(false);
    return timeView;
}

// The button is made of world sprites and a collider, not of interface parts, so it moves and
// scales with the meadow under the farm camera. The caller's struct receives the button and its
// price label, which BuildPetArea later fills through a price view.
void MakeBuyEggButton(Platform::GameObject* eggArea, const UiSpec& ui, EggSpot& out) {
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
    out.priceText = price->AddComponent<Platform::TextRenderer>();
    out.priceText->fontSize = 0.5f;
    out.priceText->sortingOrder = 33;
    // The tap area has the plate's dimensions, so with a buy_egg_size of 2 both measure 2.8 by
    // 2.7. Change the two together, or the visible plate and the part that answers will differ.
    buy->AddComponent<Platform::BoxCollider2D>()->size = {buySize * 1.4f, buySize * 1.35f};
    out.buyButton = buy->AddComponent<Pet::ButtonBuyEgg>();
    out.buyButton->spriteRenderer = plate;
}

EggSpot BuildEggSpot(Platform::GameObject* world, const UiSpec& ui) {
    EggSpot out;
    out.eggArea = world->CreateChild("EggArea");
    out.eggStore = out.eggArea->CreateChild("EggStore");
    out.eggStore->SetLocalPosition({ui.Number("egg_spot_x"), ui.Number("egg_spot_y"), -1});
    Platform::GameObject* nest = out.eggArea->CreateChild("Nest");
    // The nest lies 0.75 below the spot and behind it, so an egg centred on the spot seems to sit
    // in it. Its order of 25 is under the eggs' 30.
    nest->SetLocalPosition({ui.Number("egg_spot_x"), ui.Number("egg_spot_y") - 0.75f, -0.5f});
    Picture(nest, Art::kEggNest, ui.Number("nest_size_x"), ui.Number("nest_size_y"), 25);
    out.timeView = MakeCountdown(out.eggArea, ui);
    MakeBuyEggButton(out.eggArea, ui, out);
    return out;
}

// The sparkle of a new egg or pet, the food crumbs of a meal and the floating amounts.
struct FarmEffects {
    Pet::ParticleSwapView* swap = nullptr;
    Pet::TextFlyUpGenerator* texts = nullptr;
};

// One generator serves all three kinds of drop and the pet area, so their amounts look alike. It
// works from a hidden template whose text is empty, and order 70 keeps the amounts above
// everything else drawn in the farm's world.
Pet::TextFlyUpGenerator* MakeFlyTexts(Platform::GameObject* world, const UiSpec& ui) {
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
    return textGenerator;
}

FarmEffects BuildEffects(Platform::GameObject* world, const UiSpec& ui) {
    FarmEffects out;
    Platform::GameObject* effects = world->CreateChild("Effects");
    effects->SetLocalPosition({0, 0, -4});
    out.swap = effects->AddComponent<Pet::ParticleSwapView>();
    out.swap->ps = Burst(effects->CreateChild("Swap"), Art::kSparkle, 0.45f, 4);
    // This view is missing from the returned struct because nothing in the scene needs a pointer
    // to it. It is reached through the particleFood asset, the same one MakePetTemplate gives to
    // each pet.
    auto* foodParticles = effects->AddComponent<Pet::ParticleFoodView>();
    foodParticles->instance = Farm().particleFood;
    Platform::GameObject* crumb = effects->CreateChild("FoodCrumbs");
    auto* crumbItem = crumb->AddComponent<Pet::ItemParticleFoodView>();
    // A meal must read from across the meadow: pictures of the food the size of a wish bubble's.
    crumbItem->ps = Burst(crumb, "emoji:🥕", ui.Number("meal_burst_size"), 3.5f);
    foodParticles->template_ = crumbItem;
    out.texts = MakeFlyTexts(world, ui);
    return out;
}

// The three kinds of drop, each a generator with its template.
struct FarmDrops {
    Pet::Gold::GoldGenerator* hearts = nullptr;
    Pet::Gold::GoldGenerator* gold = nullptr;
    Pet::Gold::GoldGenerator* bonus = nullptr;
};

// What differs between the kinds of drop. BuildDrops fills it by position, and the first three
// fields have the same type. A new field or another order must be matched there by hand, since the
// compiler would accept two swapped names.
struct DropKind {
    const char* generatorName;
    const char* templateName;
    const char* sprite;
    float size;
    DataManager::MoneyStoreObject* store;
    float aliveTime;
};

Pet::Gold::GoldGenerator* MakeDropGenerator(const FarmWorld& farm, Pet::TextFlyUpGenerator* texts,
                                            const char* name) {
    // The generator lives in the visible world, while its template goes under the inactive
    // templates. Drops thus disappear with the farm, and the master never lies on the meadow.
    Platform::GameObject* g = farm.world->CreateChild(name);
    auto* generator = g->AddComponent<Pet::Gold::GoldGenerator>();
    generator->textFlyUpGenerator = texts;
    return generator;
}

// A heart or a gold drop: paid when tapped or when its life ends, with the coin's sound.
Pet::Gold::GoldGenerator* BuildPlainDrop(const FarmWorld& farm, Pet::TextFlyUpGenerator* texts,
                                         const DropKind& kind) {
    auto* generator = MakeDropGenerator(farm, texts, kind.generatorName);
    auto* drop = MakeDropTemplate<Pet::Gold::GoldView>(farm.templates, kind.templateName, kind.sprite,
                                                       kind.size, kind.store, kind.aliveTime);
    // Only the sound is added here. The payment is the drop's own work, for which MakeDropTemplate
    // gave it the store.
    drop->onPaid.AddListener([] { PlaySound(Art::kSoundCoin); });
    generator->template_ = drop;
    return generator;
}

// The bonus drop pays when it shows; a tap offers the same gold once more after an
// advertisement (at least 10).
Pet::Gold::GoldGenerator* BuildBonusDrop(const FarmWorld& farm, Pet::TextFlyUpGenerator* texts,
                                         const DropKind& kind) {
    auto* generator = MakeDropGenerator(farm, texts, kind.generatorName);
    auto* drop = MakeDropTemplate<Pet::Gold::AdsBonusGoldView>(farm.templates, kind.templateName, kind.sprite,
                                                               kind.size, kind.store, kind.aliveTime);
    Platform::GameObject* mark = drop->gameObject()->CreateChild("Ad");
    // The small film mark at the upper right tells this coin from a plain gold drop, which uses
    // the same picture. Its order of 56 is one above the coin's 55.
    mark->SetLocalPosition({0.45f, 0.45f, -0.1f});
    Picture(mark, "emoji:🎬", 0.55f, 0.55f, 56);
    // References are captured and tested at use, because the tap, and still more the reward, comes
    // long after this function has returned.
    Platform::Ref<Ui::PopupEvent> popups(Shared().popupEvent);
    Platform::Ref<DataManager::MoneyStoreObject> bonusGold(kind.store);
    drop->onClicked.AddListener(
        drop, std::function<void(Pet::Gold::AdsBonusGoldView&)>(
                  [popups, bonusGold](Pet::Gold::AdsBonusGoldView& d) {
                      auto* popup = popups ? popups->GetPopup<Ui::PopupGiftDouble>() : nullptr;
                      if (!popup) return;
                      // Adding a half before the cut rounds to the nearest whole number, then the
                      // floor of 10 applies: 12.6 becomes 13, while 7.2 becomes 7 and is raised to
                      // 10.
                      const int amount = std::max(10, static_cast<int>(d.Amount() + 0.5));
                      // The amount is fixed now and captured by value. The drop may have ended its
                      // life before the reward is given, so the inner function uses nothing of it.
                      popup->OpenGolds(amount, nullptr, [bonusGold, amount] {
                          // The balance is read when the reward arrives and not when the popup
                          // opens, so gold earned in between is kept.
                          if (bonusGold) bonusGold->SetMoney(bonusGold->Money() + amount);
                      });
                  }));
    generator->template_ = drop;
    return generator;
}

// Plain gold and the bonus pay into the same gold store and differ in size and in lifetime; hearts
// have a store of their own. The lifetimes come from the farm's catalogue and the sizes from the
// layout.
FarmDrops BuildDrops(const FarmWorld& farm, Pet::TextFlyUpGenerator* texts, const UiSpec& ui) {
    const Pet::FarmCatalogue& table = Catalogue().farm;
    FarmDrops out;
    out.hearts = BuildPlainDrop(farm, texts,
                                {"HeartDrops", "HeartDrop", Art::kHeart, ui.Number("heart_drop_size"),
                                 Shared().hearts, table.dropAliveTime});
    out.gold = BuildPlainDrop(
        farm, texts,
        {"GoldDrops", "GoldDrop", Art::kCoin, ui.Number("drop_size"), Shared().gold, table.dropAliveTime});
    out.bonus = BuildBonusDrop(farm, texts,
                               {"BonusDrops", "BonusDrop", Art::kCoin, ui.Number("bonus_drop_size"),
                                Shared().gold, table.bonusAliveTime});
    return out;
}

// Every egg kind and every species gets the template the farm copies.
void BuildTemplates(const FarmWorld& farm, const UiSpec& ui) {
    // The templates are written back into the shared egg and species data, which is where the farm
    // finds them. The data outlives this call, so building the scene again replaces the earlier
    // pointers. Empty entries are skipped, and a missing egg store does not keep the pets from
    // being built.
    const FarmAssets& assets = Farm();
    if (assets.eggs)
        for (const auto& egg : assets.eggs->data)
            if (egg) egg->eggView = MakeEggTemplate(farm.templates, *egg, ui, Shared().popupEvent);
    if (!assets.pets) return;
    for (const auto& species : assets.pets->data) {
        if (!species) continue;
        Pet::SpeciesSpec entry;
        // The catalogue row supplies the size, the speed and the idle time that the data asset is
        // not asked for. A species without a row keeps the defaults of SpeciesSpec. Its id and
        // picture are then taken from the asset, so those two are right in either case.
        for (const auto& s : Catalogue().farm.species)
            if (s.id == species->Id()) entry = s;
        entry.id = species->Id();
        entry.avatar = species->avatar.name;
        species->pet = MakePetTemplate(farm.templates, entry, farm.meals);
    }
}

// Where the pets stand (the line's height and depth) and the left end of their walk.
struct PetLine {
    Platform::GameObject* petStore = nullptr;
    Platform::GameObject* minPetAnchor = nullptr;
};

PetLine BuildPetLine(Platform::GameObject* world, const UiSpec& ui) {
    PetLine out;
    out.petStore = world->CreateChild("PetStore");
    // Only height and depth are set on this object; the pets' places along the line are left to
    // the area, which gets the spread from the layout.
    out.petStore->SetLocalPosition({0, ui.Number("pet_line_y"), -1});
    out.minPetAnchor = world->CreateChild("MinPetAnchor");
    out.minPetAnchor->SetLocalPosition({ui.Number("pet_min_x"), 0, 0});
    return out;
}

// The controller, on the farm's root, with every piece it drives.
struct FarmPieces {
    FarmWorld world;
    EggSpot eggSpot;
    PetLine petLine;
    FarmEffects effects;
    FarmDrops drops;
};

// Gathers the finished pieces into the controller. It copies plain pointers, so every part of
// FarmPieces must be built before the call: one filled in afterwards would stay null here. The
// component goes on the root and so keeps running while the farm's world is hidden.
Pet::PetAreaView* BuildPetArea(const FarmPieces& farm, const UiSpec& ui) {
    const FarmAssets& assets = Farm();
    auto* area = farm.world.root->AddComponent<Pet::PetAreaView>();
    area->instanceObject = assets.areaInstance;
    area->ownedFirstEgg = assets.ownedFirstEgg;
    area->flagCanRequestNotification = assets.flagCanRequestNotification;
    area->petDataStore = assets.pets;
    area->eggDataStore = assets.eggs;
    area->levelIndex = Shared().levelIndex;
    area->requireLevelIndex = assets.requireLevelIndex;
    area->cam = farm.world.cam;
    area->eggArea = farm.eggSpot.eggArea;
    area->timeView = farm.eggSpot.timeView;
    area->petStore = farm.petLine.petStore;
    area->eggStore = farm.eggSpot.eggStore;
    area->floorView = farm.world.floorView;
    area->minPetAnchor = farm.petLine.minPetAnchor;
    area->camPaddingWidth = ui.Number("cam_padding_width");
    area->cameraFit.keepInViewBottom = ui.Number("keep_in_view_bottom");
    area->cameraFit.keepInViewTop = ui.Number("keep_in_view_top");
    area->roster.lineSpread = ui.Number("pet_line_spread");
    area->heartGenerator = farm.drops.hearts;
    area->goldGenerator = farm.drops.gold;
    area->bigGoldBonusGenerator = farm.drops.bonus;
    area->buttonBuyEgg = farm.eggSpot.buyButton;
    area->particleSwapView = farm.effects.swap;
    area->textFlyUpGenerator = farm.effects.texts;
    area->timeLengthToGenerateBonusGold = Catalogue().farm.timeLengthToGenerateBonusGold;
    area->onFirstEggGiven.AddListener([] { Toast(Say("first_egg_toast")); });
    area->onPetHatched.AddListener([] { PlaySound(Art::kSoundPop); });
    // The hook is looked up each time a reminder is due, so the platform side may set it before or
    // after the scene is built. Without one, no reminder is scheduled and the farm carries on.
    area->reminder.schedule = [](Platform::DateTime when) {
        if (Hooks().scheduleEggReminder) Hooks().scheduleEggReminder(when);
    };
    area->reminder.cancel = [] {
        if (Hooks().cancelEggReminder) Hooks().cancelEggReminder();
    };
    // The buy-egg button opens the egg shop (farm_guides.cpp); it shows the cheapest egg's price.
    auto* priceView = farm.eggSpot.buyButton->gameObject()->AddComponent<Pet::EggPriceView>();
    priceView->area = area;
    priceView->label = farm.eggSpot.priceText;
    return area;
}

// The farm's interface: a column of the puzzle's width, centred, as the puzzle's top bar is, so
// on a landscape window its buttons stay over the meadow instead of at its far edges.
struct FarmInterface {
    Platform::GameObject* canvas = nullptr;
    Platform::GameObject* column = nullptr;
};

FarmInterface BuildFarmInterface(Platform::Scene& scene, const UiSpec& ui) {
    FarmInterface out;
    out.canvas = MakeCanvas(scene, "FarmCanvas", 1);
    out.column = out.canvas->CreateChild("FarmColumn");
    auto* columnRect = out.column->AddComponent<Platform::RectTransform>();
    // Both horizontal anchors at the middle and the vertical ones at 0 and 1 make a strip as tall
    // as the canvas. The width then comes from sizeDelta alone, and its 0 adds nothing to the
    // height. A column of 1080 on a canvas 1920 wide leaves 420 free on each side.
    columnRect->anchorMin = {0.5f, 0};
    columnRect->anchorMax = {0.5f, 1};
    columnRect->sizeDelta = {ui.Number("column_width"), 0};
    return out;
}

// The hearts total; a tap opens the hearts leaderboard, or says it is coming.
Platform::Button* BuildHeartFlag(Platform::GameObject* column, const UiSpec& ui, FarmScene& out) {
    Platform::Button* flagButton =
        MakeButton(column, "HeartFlag", ui.Rect("heart_flag"), "", Art::kPanelDark);
    MakeImage(flagButton->gameObject(), "HeartIcon", ui.Rect("heart_icon"), Art::kHeart);
    Platform::Text* heartText = MakeText(flagButton->gameObject(), "HeartLabel", ui.Rect("heart_label"), "0",
                                         static_cast<int>(ui.Number("heart_font")));
    heartText->color = Platform::Color::White();
    heartText->alignment = Platform::TextAnchor::MiddleLeft;
    // The gold counter is used for hearts by pointing it at the hearts store. The label shows "0"
    // until that view writes the balance.
    auto* heartView = heartText->gameObject()->AddComponent<Ui::GoldView>();
    heartView->target = Shared().hearts;
    heartView->textView = heartText;
    auto* flag = flagButton->gameObject()->AddComponent<Pet::TotalHeartFlagView>();
    flag->onLeaderboardMissing.AddListener([] { Toast(Say("leaderboard_coming")); });
    // The hook is tested at the tap, so a leaderboard that becomes available after the build is
    // still used. Without it the player gets the same message as from the flag's own missing
    // event.
    flag->showLeaderboard = [] {
        if (Hooks().showHeartsLeaderboard) {
            Hooks().showHeartsLeaderboard();
        } else {
            Toast(Say("leaderboard_coming"));
        }
    };
    flagButton->onClick.AddListener(flag, &Pet::TotalHeartFlagView::ShowLeaderboard);
    out.heartFlag = flag;
    // The button goes back to the caller separately from the flag, because the leaderboard guide
    // in BuildShops listens to its taps.
    return flagButton;
}

// The Play and Farm tabs at the bottom, the lock on the farm's until its level, and the switch
// that shows one world or the other.
struct FarmTabs {
    Platform::Button* play = nullptr;
    Platform::Button* farm = nullptr;
    Platform::GameObject* lock = nullptr;
    Platform::Text* lockText = nullptr;
};

FarmTabs BuildTabs(GameScene& game, const UiSpec& ui) {
    FarmTabs out;
    // The tabs hang on the game's canvas and not on the farm's. The farm's canvas is hidden with
    // the farm, and the player would then have no way to get there.
    Platform::GameObject* tabs = MakeGroup(game.canvas, "TabBar", ui.Rect("tab_bar"));
    const int tabFont = static_cast<int>(ui.Number("tab_font"));
    out.play = MakeButton(tabs, "PlayTab", ui.Rect("tab_play"), "tab_play", Art::kButtonBlue, tabFont);
    out.farm = MakeButton(tabs, "FarmTab", ui.Rect("tab_farm"), "tab_farm", Art::kButtonGreen, tabFont);
    Platform::Image* lock =
        MakeImage(out.farm->gameObject(), "Lock", ui.Rect("tab_lock"), Art::kPanelDark, true);
    out.lock = lock->gameObject();
    // Left empty on purpose of the switch, which receives this label together with the lock mark
    // and the localized words.
    out.lockText = MakeText(out.lock, "LockText", Fill(), "", 24);
    out.lockText->color = Platform::Color::White();
    return out;
}

void WireSwitchEvents(Pet::FarmSwitch* sw, const FarmTabs& tabs) {
    tabs.play->onClick.AddListener(sw, &Pet::FarmSwitch::ShowPuzzle);
    tabs.farm->onClick.AddListener(sw, &Pet::FarmSwitch::ShowFarm);
    Platform::Ref<DataManager::SavedDataIntObject> requireRef(Farm().requireLevelIndex);
    sw->onFarmLocked.AddListener([requireRef] {
        // Level indexes count from 0 and players from 1, so a required index of 4 is announced as
        // level 5. If the saved value is gone, the message says 1.
        Toast(Fill0(Say("farm_opens_at"), std::to_string(requireRef ? requireRef->Value() + 1 : 1)));
    });
    auto* sounds = Shared().soundManagerEvent;
    sw->onSwitched.AddListener(std::function<void(bool)>([sounds](bool farm) {
        if (!sounds) return;
        // The flag tells which side is now shown. The other side's music is stopped before the new
        // loop starts, so the two do not play over each other.
        sounds->StopLoop(Platform::AudioClip::Named(farm ? Art::kMusicMeadow : Art::kMusicFarm));
        sounds->PlayALoop(Platform::AudioClip::Named(farm ? Art::kMusicFarm : Art::kMusicMeadow));
    }));
}

Pet::FarmSwitch* BuildFarmSwitch(GameScene& game, const FarmTabs& tabs, Platform::GameObject* world,
                                 Platform::GameObject* farmCanvas) {
    Platform::Scene& scene = *game.scene;
    Platform::GameObject* systems = scene.FindRoot("Systems");
    // The switch sits on "Systems", outside both worlds, because a component on either side would
    // be turned off by its own work.
    auto* sw = systems->AddComponent<Pet::FarmSwitch>();
    sw->playButton = tabs.play;
    sw->farmButton = tabs.farm;
    sw->farmLock = tabs.lock;
    sw->farmLockText = tabs.lockText;
    sw->lockMark = "🔒 ";
    sw->lockText = Localization::FindText("farm_locked");
    sw->levelIndex = Shared().levelIndex;
    sw->requireLevelIndex = Farm().requireLevelIndex;
    sw->popupEvent = Shared().popupEvent;
    for (const char* name : {"Main Camera"})
        if (Platform::GameObject* g = scene.FindRoot(name)) sw->puzzleOnly.emplace_back(g);
    // The shuffle button's parent is listed, not the button, so whatever shares that group
    // disappears with it.
    if (game.shuffle.button) sw->puzzleOnly.emplace_back(game.shuffle.button->gameObject()->Parent());
    // The world and the canvas are listed but not the farm's root, so the pet area and the meals
    // view there keep running while the puzzle is played.
    sw->farmOnly.emplace_back(world);
    sw->farmOnly.emplace_back(farmCanvas);
    // Back handling shares the "Systems" object with this switch, so that object cannot be turned
    // off as a whole. These are therefore listed as components and are disabled singly while the
    // farm shows.
    if (auto* back = systems->GetComponent<Shell::BackUtilities>())
        sw->puzzleOnlyComponents.emplace_back(back);
    if (auto* keys = scene.FindObjectOfType<GameComponents::KeyboardPlay>(true))
        sw->puzzleOnlyComponents.emplace_back(keys);
    WireSwitchEvents(sw, tabs);
    return sw;
}

// The result popup's row of the player's pets, named above the icons so it reads as the
// player's pets and not as a stray picture.
void BuildResultPetIcons(PuzzleScene& puzzle, const UiSpec& ui) {
    if (!puzzle.result) return;
    // Set before the group is looked for, so the message is in place even for a popup that has no
    // room for the icons.
    puzzle.result->requireLevelMessage = Localization::FindText("require_level_pet");
    Platform::GameObject* group = puzzle.result->groupLeaderboard.Get();
    if (!group) return;
    Platform::GameObject* row = MakeGroup(group, "PetIcons", ui.Rect("pet_icon_row"));
    RectSpec labelAt;
    // The label is tied to the middle of the row's top edge and lifted by 22, which puts it over
    // the icons and leaves the row's own layout alone.
    labelAt.anchor = {0.5f, 1};
    labelAt.pos = {0, 22};
    labelAt.size = {560, 40};
    MakeLabel(row, "PetsLabel", labelAt, "result_your_pets", 28);
    Platform::Image* iconImage = MakeImage(row, "PetIcon", ui.Rect("pet_icon"), "emoji:🐥");
    auto* icon = iconImage->gameObject()->AddComponent<Pet::PetIconView>();
    icon->avatarView = iconImage;
    // This icon is the model for the pets' icons and is not meant to be seen itself; the view on
    // the group gets it as its template, with the row as the place to work in.
    iconImage->gameObject()->SetActive(false);
    auto* all = group->AddComponent<Pet::AllPetIconView>();
    all->petDataStore = Farm().pets;
    all->petIconViewTemplate = icon;
    all->view = row;
}

// The time-travel gift skips time on the farm's egg, in the farm's words.
void LinkTimeTravel(PuzzleScene& puzzle, Pet::PetAreaView* area) {
    if (!puzzle.timeTravel) return;
    // The farm is reached through the shared instance and looked up at each skip. When none is
    // registered at that moment, the skip does nothing here.
    Platform::Ref<Pet::PetAreaViewInstance> instanceRef(Farm().areaInstance);
    // The puzzle's popup says "-1h" until the farm gives it its own words.
    Platform::Text* skipLabel = puzzle.timeTravel->secondView.Get();
    auto* localize = skipLabel->gameObject()->AddComponent<Localization::TextLocalize>();
    localize->textView = skipLabel;
    localize->data = Localization::FindText("time_skip_label");
    // Applied at once, so the new words replace the puzzle's before the popup is first opened.
    localize->ApplyText();
    puzzle.timeTravel->OnSkipTime.Subscribe(area, [instanceRef](std::int64_t seconds, std::string label) {
        if (Pet::IPetAreaView* farm = instanceRef ? instanceRef->Instance() : nullptr)
            farm->SkipTime(static_cast<double>(seconds), label);
    });
}

// The save and the bot: drops in the air pay before a save, a failed save may ask on the farm,
// and an autoplay run visits it.
Pet::FarmAutoplay* LinkSystems(GameScene& game, Pet::PetAreaView* area, Pet::FarmSwitch* sw) {
    Platform::GameObject* systems = game.scene->FindRoot("Systems");
    // On the farm no tile is being picked: a failed save may ask there, level in play or not.
    if (auto* notice = systems->GetComponent<Ui::SaveFailedNotice>()) {
        Platform::Ref<Pet::FarmSwitch> switchRef(sw);
        // Answers false when the switch no longer exists, so the notice then follows its usual
        // rule for a level in play.
        notice->away = [switchRef] { return switchRef && switchRef->FarmShowing(); };
    }
    // Drops in the air pay before the saves at a pause or a level's end, as the coins do.
    if (auto* dataManager = systems->GetComponent<DataManager::DataManager>())
        dataManager->callBackBeforeFullSave.AddListener(area, &Pet::PetAreaView::SettleDrops);
    // In an ordinary run there is no bot and the result is null, which BuildShops tests before it
    // hands over the shops. The two listeners above are added in both cases.
    if (!Puzzle::AutoplaySettings().enabled) return nullptr;
    auto* bot = systems->AddComponent<Pet::FarmAutoplay>();
    bot->area = area;
    bot->farmSwitch = sw;
    bot->gold = Shared().gold;
    bot->hearts = Shared().hearts;
    return bot;
}

}  // namespace

// One set of hooks for the whole program, made on first use and kept to the end, so they can be
// filled before any farm exists. Each hook used in this file is tested before the call and may be
// left empty.
FarmHooks& Hooks() {
    static FarmHooks hooks;
    return hooks;
}

// Looks the assets up on each call, so it follows whatever CreateFarmAssets has provided. Before
// that it logs an error and returns a default-built set, so the caller has a valid reference in
// either case but must expect its pointers to be unset.
const FarmAssets& Farm() {
    if (const FarmAssets* farm = Platform::Assets::Locate<FarmAssets>()) return *farm;
    static const FarmAssets kNone;
    Platform::Log::Error("The farm's assets are missing; was Content::CreateAssets() called?");
    return kNone;
}

namespace {

// Turns each catalogue row into a data asset named by its id, in the catalogue's order. The rows
// share one sell configuration, so it has to be made first. The pet template is not set here:
// BuildTemplates adds it once there is a scene to hold it.
Pet::PetDataStore* CreateSpecies(const Pet::FarmCatalogue& farm, Pet::SellConfig* sell) {
    auto* pets = Platform::Assets::Create<Pet::PetDataStore>(kPetDataStore);
    for (const auto& s : farm.species) {
        auto* d = Platform::Assets::Create<Pet::PetUpgradeData>(s.id);
        d->dataStore = Shared().gameData;
        d->nameView = Localization::FindText(s.nameKey);
        // One picture serves for both the small and the large view of the pet.
        d->avatar = d->bigAvatar = Platform::Sprite{s.avatar};
        d->petGoldGenerateSpeed = s.petGoldGenerateSpeed;
        d->goldValueToDrop = s.goldValueToDrop;
        d->star = s.star;
        d->maxAliveTime = s.maxAliveTime;
        d->sellConfig = sell;
        pets->data.emplace_back(d);
    }
    return pets;
}

// Works as CreateSpecies does, with the egg's price, opening time and target star taken from the
// catalogue. The eggView of each stays unset until BuildTemplates runs.
Pet::EggDataStore* CreateEggs(const Pet::FarmCatalogue& farm) {
    auto* eggs = Platform::Assets::Create<Pet::EggDataStore>(kEggDataStore);
    for (const auto& e : farm.eggs) {
        auto* d = Platform::Assets::Create<Pet::EggData>(e.id);
        d->dataStore = Shared().gameData;
        d->nameData = Localization::FindText(e.nameKey);
        d->avatar = Platform::Sprite{e.avatar};
        d->description = e.description;
        d->cost = e.cost;
        d->totalTimeToOpenEgg = e.totalTimeToOpenEgg;
        d->targetPetStar = e.targetPetStar;
        eggs->data.emplace_back(d);
    }
    return eggs;
}

Pet::FoodDataStore* CreateFoods(const Pet::FarmCatalogue& farm) {
    auto* foods = Platform::Assets::Create<Pet::FoodDataStore>(kFoodDataStore);
    for (const auto& f : farm.foods) {
        // Foods are named with a prefix, so "Carrot" in the catalogue becomes the asset
        // "FoodCarrot". This keeps their names apart from pets and eggs, which use their bare ids.
        auto* d = Platform::Assets::Create<Pet::FoodData>("Food" + f.foodName);
        d->dataStore = Shared().gameData;
        d->foodName = f.foodName;
        d->avatar = Platform::Sprite{f.avatar};
        d->cost = f.cost;
        foods->data.emplace_back(d);
    }
    return foods;
}

}  // namespace

// Must run before BuildFarmScene, and after the shared assets, the texts and the catalogue it
// reads from. The data for pets, eggs and foods is made here once; the scene later adds the
// visible templates to it.
void CreateFarmAssets() {
    auto* gameData = Shared().gameData;
    FarmAssets* assets = Platform::Assets::Provide<FarmAssets>();
    assets->ownedFirstEgg = MakeSaved<DataManager::SavedDataBoolObject>(kOwnedFirstEgg, gameData, false);
    assets->completedTutorialFeed =
        MakeSaved<DataManager::SavedDataBoolObject>(kCompletedTutorialFeed, gameData, false);
    CreateShopAssets(*assets);
    assets->areaInstance = Platform::Assets::Create<Pet::PetAreaViewInstance>(kPetAreaViewInstance);
    assets->particleFood = Platform::Assets::Create<Pet::ParticleFoodInstance>(kParticleFoodInstance);
    // This value and the notification flag are looked up, not created, since they belong to assets
    // made elsewhere. The farm thus shares them instead of keeping a second copy.
    assets->requireLevelIndex =
        Asset<DataManager::SavedDataIntObject>(PuzzleAssetNames::kRequireLevelIndexToGetPet);
    assets->flagCanRequestNotification = Asset<DataManager::SavedDataBoolObject>(kFlagCanRequestNotification);

    const Pet::FarmCatalogue& farm = Catalogue().farm;
    // Problems found in the catalogue are reported but do not stop the start; the farm is built
    // from the rows that are there.
    for (const std::string& p : Catalogue().farmProblems) Platform::Log::Error("Cannot Load Farm: {0}", p);
    // Only the default is replaced by the catalogue's level; the value itself is not assigned
    // here.
    if (assets->requireLevelIndex) assets->requireLevelIndex->defaultValue = farm.requireLevelIndex;

    auto* sell = Platform::Assets::Create<Pet::SellConfig>(kSellConfig);
    for (const auto& r : farm.sellGold) sell->goldDict.push_back({r.target, r.value});
    for (const auto& r : farm.sellHearts) sell->heartDict.push_back({r.target, r.value});
    assets->sellConfig = sell;
    assets->pets = CreateSpecies(farm, sell);
    assets->eggs = CreateEggs(farm);
    assets->foods = CreateFoods(farm);
}

// Builds from the ground up, because later steps copy pointers from earlier ones: the floating
// texts before the drops, the meals view before the pet templates, and all the pieces before the
// area. The puzzle must already be built, as its popups are extended here.
FarmScene BuildFarmScene(GameScene& game, PuzzleScene& puzzle) {
    FarmScene out;
    const UiSpec ui = UiSpec::Load("farm_scene");
    FarmPieces farm;
    farm.world = BuildFarmWorld(*game.scene, ui);
    out.world = farm.world.world;
    farm.eggSpot = BuildEggSpot(farm.world.world, ui);
    farm.petLine = BuildPetLine(farm.world.world, ui);
    farm.effects = BuildEffects(farm.world.world, ui);
    farm.drops = BuildDrops(farm.world, farm.effects.texts, ui);
    BuildTemplates(farm.world, ui);
    out.area = BuildPetArea(farm, ui);

    const FarmInterface farmUi = BuildFarmInterface(*game.scene, ui);
    Platform::Button* flagButton = BuildHeartFlag(farmUi.column, ui, out);
    out.farmSwitch = BuildFarmSwitch(game, BuildTabs(game, ui), out.world, farmUi.canvas);
    // The game opens on the puzzle, so the farm's world and canvas are hidden once the switch
    // knows them. The steps that follow still add to the hidden column, and their buttons appear
    // with it.
    out.world->SetActive(false);
    farmUi.canvas->SetActive(false);

    BuildResultPetIcons(puzzle, ui);
    LinkTimeTravel(puzzle, out.area);
    // The bot is made before the shops because BuildShops completes it with the two popups and the
    // food button.
    out.autoplay = LinkSystems(game, out.area, out.farmSwitch);
    BuildPetCollection(game, puzzle, out, farmUi.column);
    BuildShops(game,
               {out.area, farm.eggSpot.buyButton, farmUi.column, flagButton, out.autoplay, farm.world.meals});
    FarmPopup::BuildAll(game, out);
    return out;
}

// The helpers first take their own options out of the list, so the loop below sees what they left.
// The first refusal ends the call, with the message already in error. Options removed by an
// earlier helper stay removed even then.
bool TakeFarmOptions(std::vector<std::string>& args, std::string& error) {
    if (!TakePetCollectionOptions(args, error)) return false;
    if (!TakeShopOptions(args, error)) return false;
    FarmPopup::TakeAllOptions(args);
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
        // Stepping the index consumes the value along with the option. The check above guarantees
        // that there is one.
        const std::string& v = args[++i];
        int n = 0;
        try {
            // The conversion throws for a word or for a number too large for an int. Both become 0
            // and so get the same message as a count below 1. It stops at the first character that
            // is not a digit, so "3x" counts as 3.
            n = std::stoi(v);
        } catch (...) {
            n = 0;
        }
        if (n < 1) {
            error = "--farm-stop wants a number of pets above 0, not '" + v + "'";
            return false;
        }
        // Stored as a static setting, because the options are read without a bot at hand to
        // receive them. A repeated option overwrites the earlier number.
        Pet::FarmAutoplay::stopWithPets = n;
    }
    args = std::move(rest);
    return true;
}

// Joins the help of the farm with that of the collection, the shops and the popups, the same
// groups whose options TakeFarmOptions accepts. A new group has to be added in both places.
std::string FarmUsage() {
    return "  --farm-stop N      autoplay stops on the farm once it shows N pets (pictures)\n" +
           PetCollectionUsage() + ShopUsage() + FarmPopup::AllUsage();
}

}  // namespace Content
