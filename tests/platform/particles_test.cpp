/*
 * Pins down the numbers and the lifecycle of a particle emitter: repeatable bursts, motion,
 * spread, expiry, caps and curves. Each test builds an emitter through the fixture, sets its
 * public fields, emits, and then reads the live particles back. Most advance time by calling
 * Simulate directly, which gives an exact step; one goes through the world's frames instead, to
 * show that the object's active state gates the update. Where a test compares exact values, Exact
 * must run before Emit, because jitter would otherwise alter the particles being measured.
 */
#include "platform/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/random.h"
#include "support/test_world.h"

namespace {
using namespace Platform;

class ParticlesTest : public TestSupport::WorldTest {
  protected:
    ParticleEmitter* Emitter(Vector3 at = {}) {
        GameObject* g = scene().CreateObject("Fx");
        g->SetPosition(at);
        auto* e = g->AddComponent<ParticleEmitter>();
        return e;
    }
    // A plain burst: no jitter, so positions follow from speed, direction and time alone.
    static void Exact(ParticleEmitter& e) {
        e.lifetimeJitter = e.speedJitter = e.sizeJitter = 0;
        e.spinDegrees = 0;
    }
};

TEST_F(ParticlesTest, SameSeedSameBurstOtherSeedOtherBurst) {
    auto burst = [&](std::uint64_t seed) {
        // The generator is shared, so it is reseeded right before the emission; a random draw in
        // between would shift the whole sequence.
        Random::Seed(seed);
        auto* e = Emitter();
        e->gravity = 4;
        e->Emit(20);
        e->Simulate(0.3f);
        std::vector<float> out;
        for (auto& p : e->Particles())
            out.insert(out.end(), {p.position.x, p.position.y, p.lifetime, p.size});
        return out;
    };
    EXPECT_EQ(burst(7), burst(7));
    EXPECT_NE(burst(7), burst(8));
}

TEST_F(ParticlesTest, ParticlesMoveAlongTheirDirectionUnderGravityAndDrag) {
    struct Case {
        Vector2 direction;
        float gravity, drag;
        Vector2 expected;  // after 0.5 s at speed 2, in 30 steps
    };
    // One step is 1/60 s. Thirty of them under gravity 4 fall 4 / 3600 * 465 = 0.5167, whereas the
    // continuous formula gives 0.5, so the expectation has to follow the stepwise sum to meet the
    // 1e-3 tolerance.
    const float dt = 0.5f / 30;
    // Gravity integrates velocity first: y = -g * dt^2 * n(n+1)/2 after n steps.
    const float fall = 4 * dt * dt * 30 * 31 / 2;
    // Repeats the stepwise drag: velocity shrinks by 1/60 first and the shrunken velocity then
    // moves the particle. The result is about 0.779 instead of the 1.0 travelled without drag.
    const float dragged = [&] {
        float x = 0, v = 2;
        for (int i = 0; i < 30; ++i) {
            v *= 1 - 1.0f * dt;
            x += v * dt;
        }
        return x;
    }();
    const Case cases[] = {
        {{1, 0}, 0, 0, {1, 0}},
        {{0, 1}, 0, 0, {0, 1}},
        {{1, 0}, 4, 0, {1, -fall}},
        {{1, 0}, 0, 1, {dragged, 0}},
    };
    for (const Case& c : cases) {
        // Starting away from the origin shows that motion is added to the emitter's position; the
        // checks subtract the 3 again.
        auto* e = Emitter({3, 3, 0});
        Exact(*e);
        e->speed = 2;
        e->direction = c.direction;
        e->spreadDegrees = 0;
        e->gravity = c.gravity;
        e->drag = c.drag;
        // Far longer than the simulated half second, so the particle is still there to be read.
        e->lifetime = 10;
        e->Emit(1);
        for (int i = 0; i < 30; ++i) e->Simulate(dt);
        ASSERT_EQ(e->ParticleCount(), 1);
        const Vector3 p = e->Particles()[0].position;
        EXPECT_NEAR(p.x - 3, c.expected.x, 1e-3f) << "gravity " << c.gravity << " drag " << c.drag;
        EXPECT_NEAR(p.y - 3, c.expected.y, 1e-3f) << "gravity " << c.gravity << " drag " << c.drag;
    }
}

TEST_F(ParticlesTest, DirectionsStayInsideTheSpread) {
    struct Case {
        Vector2 direction;
        float spread;
    };
    for (const Case c : {Case{{0, 1}, 60}, Case{{-1, 0}, 10}, Case{{1, 1}, 180}}) {
        auto* e = Emitter();
        Exact(*e);
        e->direction = c.direction;
        e->spreadDegrees = c.spread;
        e->Emit(200);
        const float centre = std::atan2(c.direction.y, c.direction.x);
        for (auto& p : e->Particles()) {
            float off = std::atan2(p.velocity.y, p.velocity.x) - centre;
            // Wraps the difference into -pi..pi. For direction (-1, 0) the centre is 180 degrees,
            // and a velocity at -175 would look 355 degrees off although it is only 5 away.
            off = std::remainder(off, 2 * std::numbers::pi_v<float>) * 180 / std::numbers::pi_v<float>;
            // The spread is the full width of the cone, so 60 allows 30 degrees to either side.
            EXPECT_LE(std::abs(off), c.spread / 2 + 1e-3f) << "spread " << c.spread;
        }
        e->Clear();
    }
}

TEST_F(ParticlesTest, ParticlesDieAtTheEndOfTheirLifeOnly) {
    auto* e = Emitter();
    Exact(*e);
    e->lifetime = 0.5f;
    e->Emit(10);
    e->Simulate(0.49f);
    EXPECT_EQ(e->ParticleCount(), 10);
    // The total is now 0.51 s, just past the 0.5 s life.
    e->Simulate(0.02f);
    EXPECT_EQ(e->ParticleCount(), 0);
    EXPECT_FALSE(e->IsAlive());
}

TEST_F(ParticlesTest, FramesAdvanceAnActiveEmitterOnly) {
    auto* e = Emitter();
    e->lifetime = 0.2f;
    e->lifetimeJitter = 0;
    e->Emit(5);
    e->gameObject()->SetActive(false);
    // Thirty frames are 0.5 s, more than twice the lifetime, so survival can only come from the
    // freeze. The 13 frames after reactivation are about 0.217 s, just over the 0.2 s life.
    Frames(30);
    EXPECT_EQ(e->ParticleCount(), 5) << "an inactive effect is frozen";
    e->gameObject()->SetActive(true);
    Frames(13);
    EXPECT_EQ(e->ParticleCount(), 0);
}

TEST_F(ParticlesTest, BurstsAreCappedAndPlayEmitsTheBurstCount) {
    auto* e = Emitter();
    e->burstCount = 30;
    e->maxParticles = 50;
    e->Play();
    EXPECT_EQ(e->ParticleCount(), 30);
    // Asks for 30 more, but only 20 places are left below the cap of 50.
    e->Play();
    EXPECT_EQ(e->ParticleCount(), 50);
    e->Emit(0);
    e->Emit(-3);
    EXPECT_EQ(e->ParticleCount(), 50);
}

TEST_F(ParticlesTest, EmitAtMovesTheEmitterAndLeavesEarlierParticlesBehind) {
    auto* e = Emitter();
    Exact(*e);
    e->speed = 0;
    e->Emit(2, {1, 2, 0});
    e->Emit(3, {-4, 0, 0});
    EXPECT_EQ(e->gameObject()->Position(), (Vector3{-4, 0, 0}));
    int atFirst = 0, atSecond = 0;
    for (auto& p : e->Particles()) {
        atFirst += p.position == Vector3{1, 2, 0};
        atSecond += p.position == Vector3{-4, 0, 0};
    }
    EXPECT_EQ(atFirst, 2);
    EXPECT_EQ(atSecond, 3);
}

TEST_F(ParticlesTest, SizeAndAlphaFollowTheirCurvesOverLife) {
    auto* e = Emitter();
    Exact(*e);
    e->startSize = 0.4f;
    e->lifetime = 1;
    e->sizeOverLife = AnimationCurve::Linear(0, 1, 1, 0);
    e->alphaOverLife = AnimationCurve::Linear(0, 1, 1, 0.5f);
    e->color.a = 0.8f;
    e->Emit(1);
    e->Simulate(0.25f);
    const auto& p = e->Particles()[0];
    // A quarter through life the size curve gives 0.75, so 0.4 * 0.75 = 0.3. The alpha curve gives
    // 1 - 0.25 * 0.5 = 0.875, which multiplies the colour's own alpha.
    EXPECT_NEAR(e->SizeOf(p), 0.3f, 1e-5f);
    EXPECT_NEAR(e->AlphaOf(p), 0.8f * 0.875f, 1e-5f);
    const Bounds b = e->GetBounds();
    // With a single particle the bounds are as wide as its current size, not its start size of
    // 0.4.
    EXPECT_NEAR(b.Size().x, 0.3f, 1e-4f);
}

TEST_F(ParticlesTest, PlayOnAwakeBurstsWhenCreatedActive) {
    GameObject* g = scene().CreateObject("Puff");
    // Kept inactive while the component is added and configured, so that the activation below
    // triggers the burst with the count of 12 already set.
    g->SetActive(false);
    auto* e = g->AddComponent<ParticleEmitter>();
    e->playOnAwake = true;
    e->burstCount = 12;
    g->SetActive(true);
    EXPECT_EQ(e->ParticleCount(), 12);
}

}  // namespace
