#pragma once
// Which sanitizer this build was compiled with, as a macro the code can test: g++ tells it by
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang 14 only by __has_feature.
//   ORVESSA_ADDRESS_CHECKED   AddressSanitizer (with UndefinedBehaviorSanitizer in this tree)
//   ORVESSA_THREAD_CHECKED    ThreadSanitizer
#if defined(__SANITIZE_ADDRESS__)
#define ORVESSA_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVESSA_ADDRESS_CHECKED 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORVESSA_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVESSA_THREAD_CHECKED 1
#endif
#endif
