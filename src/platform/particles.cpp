/*
 * Spawns, moves and measures short-lived particles held in one vector. Emit appends particles with
 * randomised launch values, Simulate ages and moves them and erases the expired ones, and the
 * size, alpha and bounds queries derive their results from the stored state without changing it.
 * Update passes the frame's delta time to Simulate, so a burst started in Awake stays at its
 * origin until then. Positions are kept in world space, so moving the game object leaves live
 * particles where they are.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/random.h"
#include "platform/time.h"

namespace Platform {

namespace {
// A fraction of zero or less returns without drawing a random number, so switching a jitter on or
// off shifts the later values of a seeded sequence. Value 2 with fraction 0.25 gives 1.5 to 2.5.
float Jitter(float value, float fraction) {
    if (fraction <= 0) return value;
    return value * (1 + Random::Range(-fraction, fraction));
}
}  // namespace

void ParticleEmitter::Emit(int count) {
    if (count <= 0 || !gameObject()) return;
    const Vector3 origin = gameObject()->Position();
    const float baseAngle = std::atan2(direction.y, direction.x);
    const float spread = std::clamp(spreadDegrees, 0.0f, 360.0f) * std::numbers::pi_v<float> / 180;
    for (int i = 0; i < count; ++i) {
        // The cap is tested per particle, so a burst is cut short, not refused: with 490 alive and
        // a cap of 500, Emit(30) adds 10.
        if (static_cast<int>(_particles.size()) >= maxParticles) break;
        Particle p;
        p.position = origin;
        // Every value is drawn in the same order per particle so a seed replays a burst.
        const float a = baseAngle + Random::Range(-spread / 2, spread / 2);
        const float v = std::max(0.0f, Jitter(speed, speedJitter));
        p.velocity = {std::cos(a) * v, std::sin(a) * v};
        // The floor keeps lifetime above zero, because SizeOf and AlphaOf divide by it.
        p.lifetime = std::max(0.01f, Jitter(lifetime, lifetimeJitter));
        p.size = std::max(0.0f, Jitter(startSize, sizeJitter));
        p.rotation = Random::Range(0.0f, 360.0f);
        p.spin = spinDegrees != 0 ? Random::Range(-spinDegrees, spinDegrees) : 0;
        _particles.push_back(p);
    }
}

void ParticleEmitter::Emit(int count, Vector3 worldPosition) {
    if (!gameObject()) return;
    gameObject()->SetPosition(worldPosition);
    Emit(count);
}

void ParticleEmitter::Simulate(float dt) {
    if (dt <= 0 || _particles.empty()) return;
    // Drag 2 over 0.1 s keeps 0.8 of the velocity. The floor at zero stops a long step from
    // reversing the motion.
    const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1;
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.velocity = p.velocity * keep;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (sizeOverLife.Empty() ? 1 : sizeOverLife.Evaluate(t));
}
float ParticleEmitter::AlphaOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const float a = alphaOverLife.Empty() ? 1 : alphaOverLife.Evaluate(t);
    return std::clamp(a * color.a * alpha, 0.0f, 1.0f);
}

Bounds ParticleEmitter::GetBounds() const {
    if (!gameObject()) return {};
    const Vector3 c = gameObject()->Position();
    if (_particles.empty()) return {c, c};
    Vector3 lo = _particles.front().position, hi = lo;
    for (auto& p : _particles) {
        const float h = SizeOf(p) / 2;
        lo = {std::min(lo.x, p.position.x - h), std::min(lo.y, p.position.y - h), c.z};
        hi = {std::max(hi.x, p.position.x + h), std::max(hi.y, p.position.y + h), c.z};
    }
    return {lo, hi};
}

void ParticleEmitter::Awake() {
    if (playOnAwake) Play();
}

void ParticleEmitter::Update() {
    Simulate(Time::DeltaTime());
}

}  // namespace Platform
