#pragma once
// Frame time, scaled game time and real time, as seen by game code during a frame.
namespace Platform {

class Time {
  public:
    // Scaled seconds the last frame took (0 while the time scale is 0).
    static float DeltaTime() { return _deltaTime; }
    static float UnscaledDeltaTime() { return _unscaledDeltaTime; }
    // Scaled seconds since the start of the run.
    static double GameTime() { return _time; }
    // Unscaled seconds since the start of the run.
    static double RealtimeSinceStartup() { return _realtime; }
    static long long FrameCount() { return _frameCount; }
    static float TimeScale() { return _timeScale; }
    static void SetTimeScale(float s) { _timeScale = s < 0 ? 0 : s; }

    // Called by the frame loop at the start of every frame.
    static void BeginFrame(float unscaledDt) {
        _unscaledDeltaTime = unscaledDt;
        _deltaTime = unscaledDt * _timeScale;
        _time += _deltaTime;
        _realtime += unscaledDt;
        ++_frameCount;
    }
    // Moves both clocks on by a span the frame loop spent resting, without a frame: nothing was
    // due in it, and one step of that length would be clamped or jump animations.
    static void Skip(double unscaledSeconds) {
        if (unscaledSeconds <= 0) return;
        _time += unscaledSeconds * _timeScale;
        _realtime += unscaledSeconds;
    }
    static void Reset() {
        _deltaTime = _unscaledDeltaTime = 0;
        _time = _realtime = 0;
        _frameCount = 0;
        _timeScale = 1;
    }

  private:
    static inline float _deltaTime = 0;
    static inline float _unscaledDeltaTime = 0;
    static inline double _time = 0;
    static inline double _realtime = 0;
    static inline long long _frameCount = 0;
    static inline float _timeScale = 1;
};

}  // namespace Platform
