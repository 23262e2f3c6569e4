#pragma once
// QUORVANE_ASAN_BUILD is 1 in a test program built with AddressSanitizer (the sanitizer tree
// of scripts/checks.sh), however the compiler says so: GCC and newer clang define
// __SANITIZE_ADDRESS__, clang 14 answers __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ASAN_BUILD 1
#endif
#endif
#ifndef QUORVANE_ASAN_BUILD
#define QUORVANE_ASAN_BUILD 0
#endif
