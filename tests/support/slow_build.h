#pragma once
// TM_SLOW_BUILD is defined in the sanitizer builds, which run several times slower: the tests
// that prove many deals prove fewer there, which still covers every rule.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TM_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TM_SLOW_BUILD 1
#endif
#endif

// TM_THREAD_SANITIZER is defined in the thread-sanitizer build. Its runtime is linked statically
// and brings its own operator new, so a test that counts allocations by replacing it stays out.
#if defined(__SANITIZE_THREAD__)
#define TM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TM_THREAD_SANITIZER 1
#endif
#endif
