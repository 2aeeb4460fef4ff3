#pragma once
// TM_SLOW_BUILD is defined in the sanitizer build, which runs several times slower: the tests
// that prove many deals prove fewer there, which still covers every rule.
#if defined(__SANITIZE_ADDRESS__)
#define TM_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TM_SLOW_BUILD 1
#endif
#endif
