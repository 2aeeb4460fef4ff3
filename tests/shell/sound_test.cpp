// The sound manager behind its shared access point, the saved switches, and the pop sound.
#include <gtest/gtest.h>

#include "shell/pop_sound_player.h"
#include "shell/sound_manager.h"
#include "shell/sound_player.h"
#include "shell/sound_volume_control.h"
#include "shell_fixture.h"

using namespace Platform;

namespace {

// Plays sounds through shared event objects and reads the outcome from the null audio backend's
// history and from the sources themselves. The event object exists before any manager; a manager
// wired to it registers on waking, and from then on calls on the event reach it. The two saved
// switches feed the manager's separate volumes for effects and loops. PopSoundTest adds a second
// event object with a player behind it, whose pitch changes from call to call and over frames.
class SoundTest : public ShellTesting::ShellTest {
  protected:
    SoundTest() {
        access = Assets::Create<SoundManager::SoundManagerEvent>("SoundManagerEvent");
        soundOn = MakeSwitch("SoundOn", true);
        musicOn = MakeSwitch("MusicOn", true);
    }
    SoundManager::SoundManager* MakeManager() {
        // Holds back the manager's waking until the function returns. Without it the manager would
        // wake before its event and switches are set, and could neither register nor read them.
        LifecycleBatch batch;
        auto* m = scene().CreateObject("Sound")->AddComponent<SoundManager::SoundManager>();
        m->soundManagerEvent = access;
        m->soundOnSwitch = soundOn;
        m->musicOnSwitch = musicOn;
        return m;
    }
    // Relies on the null backend that the base fixture installs.
    NullAudioBackend& backend() { return *Audio::Null(); }
    // Searches from the newest entry back, so the latest play of the clip decides. A clip never
    // played gives -1, which cannot be mistaken for a muted play at 0.
    float LastVolume(const std::string& clip) {
        for (auto it = backend().History().rbegin(); it != backend().History().rend(); ++it)
            if (it->clip == clip) return it->volume;
        return -1;
    }

    SoundManager::SoundManagerEvent* access;
    DataManager::SavedDataBoolObject* soundOn;
    DataManager::SavedDataBoolObject* musicOn;
    // Each clip is a name, by which the history finds it, and a length in seconds.
    const AudioClip music{"music_meadow", 8};
    const AudioClip birds{"birds", 5};
    const AudioClip click{"button", 0.1f};
};

TEST_F(SoundTest, CallsBeforeAnyManagerOrAfterItIsGoneAreIgnored) {
    access->PlayEffect(click);
    EXPECT_EQ(access->PlayLoop(music), nullptr);
    access->StopLoop(music);
    EXPECT_TRUE(backend().History().empty());

    auto* m = MakeManager();
    EXPECT_EQ(access->SoundManager(), m);
    access->PlayEffect(click);
    EXPECT_EQ(backend().CountPlayed("button"), 1);

    Destroy(m->gameObject());
    // The frame lets the destruction finish before the event is asked for its manager.
    Frames(1);
    EXPECT_EQ(access->SoundManager(), nullptr);
    access->PlayEffect(click);
    EXPECT_EQ(access->PlayLoop(music), nullptr);
    // Still the single play from before the destruction: the call after it added nothing.
    EXPECT_EQ(backend().CountPlayed("button"), 1);

    auto* again = MakeManager();
    EXPECT_EQ(access->SoundManager(), again) << "a later manager registers";
}

TEST_F(SoundTest, OneLoopingSourcePerClipRestartedOnReplay) {
    auto* m = MakeManager();
    AudioSource* first = access->PlayLoop(music);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->loop);
    EXPECT_EQ(access->PlayLoop(music), first);
    EXPECT_EQ(backend().CountPlayed("music_meadow"), 2) << "restarted from the beginning";
    AudioSource* second = access->PlayLoop(birds);
    EXPECT_NE(second, first);
    EXPECT_EQ(m->LoopDict().size(), 2u);

    access->StopLoop(music);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    access->StopLoop(AudioClip{"never_looped", 1});  // nothing happens
    // Stopping also works with the source that PlayLoop returned, not only with the clip.
    access->StopLoop(second);
    EXPECT_FALSE(second->IsPlaying());
}

TEST_F(SoundTest, SwitchesMuteEffectsAndLoopsApartAndAtOnce) {
    auto* m = MakeManager();
    AudioSource* loop = access->PlayLoop(music);
    access->PlayEffect(click);
    EXPECT_FLOAT_EQ(LastVolume("button"), 1);

    musicOn->SetValue(false);
    EXPECT_FLOAT_EQ(loop->volume, 0) << "every looping source at once";
    EXPECT_FLOAT_EQ(access->PlayLoop(birds)->volume, 0) << "and one started afterwards";
    EXPECT_FLOAT_EQ(m->SoundVolume(), 1) << "effects untouched";

    // The switches trade places, so each volume is seen at 0 while the other stays at 1.
    musicOn->SetValue(true);
    soundOn->SetValue(false);
    EXPECT_FLOAT_EQ(loop->volume, 1) << "loops untouched by the sound switch";
    EXPECT_FLOAT_EQ(m->SoundVolume(), 0);
    access->PlayEffect(click);
    // A muted effect is still played, at volume 0. Had it been skipped, the newest entry would be
    // the earlier one at volume 1.
    EXPECT_FLOAT_EQ(LastVolume("button"), 0) << "effects are muted";

    // Init again (a second set-up) must not subscribe twice.
    m->Init();
    EXPECT_EQ(soundOn->OnDataChanged.SubscriberCount(), 1u);
    EXPECT_EQ(musicOn->OnDataChanged.SubscriberCount(), 1u);
}

TEST_F(SoundTest, AManagerStartsWithTheSavedSwitches) {
    // Set before the manager exists, so it hears no change and has to read the values as it
    // starts.
    soundOn->SetValue(false);
    musicOn->SetValue(false);
    auto* m = MakeManager();
    EXPECT_FLOAT_EQ(m->SoundVolume(), 0);
    EXPECT_FLOAT_EQ(m->MusicVolume(), 0);
    EXPECT_FLOAT_EQ(access->PlayLoop(music)->volume, 0);
}

TEST_F(SoundTest, VolumeControlFollowsItsSwitchWhileActive) {
    GameObject* g = scene().CreateObject("Fountain");
    auto* source = g->AddComponent<AudioSource>();
    // Inactive while the control is added and wired, so its first activation finds both the switch
    // and the source in place.
    g->SetActive(false);
    auto* control = g->AddComponent<SoundManager::SoundVolumeControl>();
    control->switchBool = soundOn;
    control->source = source;
    soundOn->SetValue(false);
    g->SetActive(true);
    EXPECT_FLOAT_EQ(source->volume, 0) << "applied on becoming active";
    soundOn->SetValue(true);
    EXPECT_FLOAT_EQ(source->volume, 1);
    g->SetActive(false);
    soundOn->SetValue(false);
    EXPECT_FLOAT_EQ(source->volume, 1) << "not listening while inactive";
}

TEST_F(SoundTest, SoundPlayerRaisesItsLifeMoments) {
    std::vector<std::string> seen;
    GameObject* g = scene().CreateObject("Chime");
    {
        // The listeners are attached before the batch ends, otherwise the created and activated
        // moments would pass unheard.
        LifecycleBatch batch;
        auto* p = g->AddComponent<SoundManager::SoundPlayer>();
        p->onCreated.AddListener([&] { seen.push_back("created"); });
        p->onActivated.AddListener([&] { seen.push_back("activated"); });
        p->onDeactivated.AddListener([&] { seen.push_back("deactivated"); });
        p->onDisposed.AddListener([&] { seen.push_back("disposed"); });
    }
    g->SetActive(false);
    // The object is already inactive here, so its destruction must add only "disposed" and not a
    // second "deactivated".
    Destroy(g);
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"created", "activated", "deactivated", "disposed"}));
}

class PopSoundTest : public SoundTest {
  protected:
    PopSoundTest() {
        pops = Assets::Create<SoundManager::PopSoundPlayerEvent>("PopSoundPlayerEvent");
        // Open until the constructor ends, so the player wakes with its event and source set and
        // is registered before the test body runs.
        LifecycleBatch batch;
        GameObject* g = scene().CreateObject("Pop");
        source = g->AddComponent<AudioSource>();
        source->clip = AudioClip{"pick", 0.4f};
        player = g->AddComponent<SoundManager::PopSoundPlayer>();
        player->eventObject = pops;
        player->source = source;
    }
    SoundManager::PopSoundPlayerEvent* pops;
    AudioSource* source;
    SoundManager::PopSoundPlayer* player;
};

TEST_F(PopSoundTest, PitchClimbsForSevenCallsThenGlidesBackAndStartsAgain) {
    EXPECT_EQ(pops->Instance(), player);
    // Each call adds 0.22 to a base of 1: the first gives 1.22 and the seventh 1 + 7 * 0.22 =
    // 2.54.
    const float expected[] = {1.22f, 1.44f, 1.66f, 1.88f, 2.10f, 2.32f, 2.54f};
    for (float p : expected) {
        pops->PlayAutoPitch();
        EXPECT_NEAR(source->pitch, p, 1e-5f);
    }
    // Drops the seven climbing plays, so the count below covers the eighth call alone.
    backend().ClearHistory();
    pops->PlayAutoPitch();  // the eighth: glide from 2.54 down to 1 over a quarter of the clip
    EXPECT_EQ(player->AutoPitchCount(), 0);
    EXPECT_EQ(backend().CountPlayed("pick"), 1) << "the sound restarts for the glide";
    EXPECT_NEAR(source->pitch, 2.54f, 1e-5f) << "the glide starts at the old pitch in the same frame";
    float last = source->pitch;
    // At 60 frames a second the 0.1 s glide takes six frames: the pitch is still falling through
    // the first five, and the three after them carry it past the end.
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        EXPECT_LT(source->pitch, last);
        last = source->pitch;
    }
    Frames(3);  // 0.4 * 0.25 / 1 = 0.1 s
    EXPECT_FLOAT_EQ(source->pitch, 1);

    pops->PlayAutoPitch();
    // The count went back to 0 with the glide, so the climb begins again at its first step.
    EXPECT_NEAR(source->pitch, 1.22f, 1e-5f);
    // A pitch given outright is used as it is, even below the 1 where the glide stops.
    pops->Play(0.8f);
    EXPECT_FLOAT_EQ(source->pitch, 0.8f);
    EXPECT_EQ(backend().History().back().pitch, 0.8f);
}

TEST_F(PopSoundTest, AGoneOrSilentPlayerIsHarmless) {
    source->clip = AudioClip{"pick", 0};
    // Seven calls climb and the eighth starts the glide, which for a length of 0 lasts 0 * 0.25 =
    // 0 s. No frame runs before the check, so the pitch must reach 1 within the call itself.
    for (int i = 0; i < 8; ++i) pops->PlayAutoPitch();
    EXPECT_FLOAT_EQ(source->pitch, 1) << "a clip of no length lands on the floor pitch at once";
    Destroy(player->gameObject());
    Frames(1);
    EXPECT_EQ(pops->Instance(), nullptr);
    // With no player registered, both calls have to return without touching the destroyed one.
    pops->Play(1.5f);
    pops->PlayAutoPitch();
}

}  // namespace
