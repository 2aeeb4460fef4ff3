#pragma once
// Burst particle effects (coin sparkles, food crumbs, egg puffs). Simulated by the engine
// every frame from the shared random source, so a seeded headless run gives the same
// particles; the backend only draws the live ones.
#include <vector>

#include "platform/animation.h"
#include "platform/math.h"
#include "platform/render.h"

namespace Platform {

class ParticleEmitter : public Renderer {
    TM_COMPONENT(ParticleEmitter)
  public:
    struct Particle {
        Vector3 position;  // world units
        Vector2 velocity;  // world units per second
        float age = 0;
        float lifetime = 1;
        float size = 1;      // start size, world units
        float rotation = 0;  // degrees
        float spin = 0;      // degrees per second
    };

    Sprite sprite{"circle"};
    Color color = Color::White();
    int burstCount = 30;           // particles Play() emits
    float lifetime = 0.8f;         // seconds
    float lifetimeJitter = 0.25f;  // +/- fraction of lifetime
    float speed = 3;               // world units per second
    float speedJitter = 0.5f;      // +/- fraction of speed
    Vector2 direction{0, 1};       // centre of the spread
    float spreadDegrees = 360;     // full cone angle; 360 = every direction
    float gravity = 0;             // world units per second squared, pulling down
    float drag = 0;                // fraction of speed lost per second
    float startSize = 0.3f;        // world units
    float sizeJitter = 0.3f;       // +/- fraction of startSize
    float spinDegrees = 0;         // +/- degrees per second, picked per particle
    // Multipliers over normalised age 0..1; empty curves mean 1.
    AnimationCurve sizeOverLife;
    AnimationCurve alphaOverLife;
    int maxParticles = 500;
    bool playOnAwake = false;

    // Emits burstCount particles at the emitter's position.
    void Play() { Emit(burstCount); }
    void Emit(int count);
    // Moves the emitter there, then emits (earlier particles stay where they are).
    void Emit(int count, Vector3 worldPosition);
    void Clear() { _particles.clear(); }
    // Advances every particle by dt seconds and drops the dead ones (Update does it with the
    // frame's scaled time).
    void Simulate(float dt);

    const std::vector<Particle>& Particles() const { return _particles; }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }
    bool IsAlive() const { return !_particles.empty(); }
    // Size, alpha and colour of a particle now.
    float SizeOf(const Particle& p) const;
    float AlphaOf(const Particle& p) const;

    Bounds GetBounds() const override;
    void Awake() override;
    void Update() override;
    double UpdateDueIn() const override { return IsAlive() ? 0 : kNotDue; }

  private:
    std::vector<Particle> _particles;
};

}  // namespace Platform
