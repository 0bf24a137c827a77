#pragma once
// The marks the framework's public headers put on declarations, as each
// system's toolchain spells them (included by kernel/kuvglobal.h).

#if defined(_WIN32)
// A DLL exports what it marks; programs and other DLLs import it through the
// import library (functions) and the loader's pseudo-relocations (data).
#  if defined(KUV_BUILDING_LIBRARY)
#    define KUV_EXPORT __declspec(dllexport)
#  else
#    define KUV_EXPORT
#  endif
#else
#  define KUV_EXPORT __attribute__((visibility("default")))
#endif

// The framework's printf-style functions take the C99 conversions (%zu, %lld)
// everywhere; on Windows "printf" would mean the system runtime's older set.
#if defined(_WIN32)
#  define KUV_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#  define KUV_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// The thread library's clock, sleep and timed-wait calls keep the runtime's
// own time_t on Windows: the framework's units reach the kernel's calls
// instead.
#if defined(_WIN32)
#  include "kernel/platform/kuvtime_win.h"
#endif
