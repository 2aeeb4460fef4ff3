#pragma once
// Whether this build runs work on threads of its own. The browser build has none (threads there
// would need a page served with cross-origin isolation): what a worker does elsewhere runs on the
// main thread between frames, and waits that would block are not made.
namespace Platform::Threads {

#ifdef __EMSCRIPTEN__
inline constexpr bool kAvailable = false;
#else
inline constexpr bool kAvailable = true;
#endif

}  // namespace Platform::Threads
