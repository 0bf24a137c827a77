#pragma once
// KUV_ADDRESS_SANITIZER is 1 in builds with AddressSanitizer. The block pools
// and caches hand out plain allocator blocks there, so that overflows and
// uses after free are still reported. KUV_THREAD_SANITIZER is 1 in builds
// with ThreadSanitizer.

#if defined(__SANITIZE_ADDRESS__)
#define KUV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUV_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KUV_ADDRESS_SANITIZER
#define KUV_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define KUV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KUV_THREAD_SANITIZER 1
#endif
#endif
#ifndef KUV_THREAD_SANITIZER
#define KUV_THREAD_SANITIZER 0
#endif
