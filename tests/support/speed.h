#pragma once

// Bounds on rates and stalls are set for the ordinary build. Under a sanitizer
// the same code runs several times slower, so there those bounds widen by
// this factor; the ordinary build keeps them as they are.
namespace Speed {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int sanitizerFactor = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int sanitizerFactor = 3;
#else
constexpr int sanitizerFactor = 1;
#endif
#else
constexpr int sanitizerFactor = 1;
#endif

} // namespace Speed
