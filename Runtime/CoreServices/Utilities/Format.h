#pragma once
// printf-style formatting into engine strings and caller buffers.
//
// `Format` / `VFormat` format with the platform's printf rules through a
// 10240-byte stack buffer: a result keeps at most its first 10239 characters.
// The result is a new engine string with label "String"; results of 15
// characters or fewer need no allocation. Thread-safe, no state.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

#if defined(__GNUC__)
#define OMBRA_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define OMBRA_PRINTF_FORMAT(formatIndex, firstArg)
#endif

constexpr size_t kFormatBufferSize = 10240;

core::string Format(const char* format, ...) OMBRA_PRINTF_FORMAT(1, 2);
core::string VFormat(const char* format, va_list arguments) OMBRA_PRINTF_FORMAT(1, 0);
// Format into a string with label "TempAlloc": scratch text that lives
// briefly on the formatting thread (mesh messages, byte-size texts, GI
// messages); free it on that thread.
core::string FormatTemp(const char* format, ...) OMBRA_PRINTF_FORMAT(1, 2);

// Bounded formatting into the caller's buffer, cut and terminated as
// vsnprintf does; returns what vsnprintf returns.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) OMBRA_PRINTF_FORMAT(3, 4);
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments) OMBRA_PRINTF_FORMAT(3, 0);

// Human-readable byte size: "Unknown" below 0, "%lld B" up to 511,
// "%01.1f KB" below 512 KiB, "%01.1f MB" below 512 MiB, "%01.2f GB" above.
core::string FormatBytes(int64_t size);
