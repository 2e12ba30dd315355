/*
 * Formats printf-style text through a fixed stack buffer, so longer results are cut to
 * kFormatBufferSize - 1 characters. The string versions turn a formatting error into an empty
 * string; the buffer versions hand back the raw vsnprintf result.
 */
#include "Runtime/CoreServices/Utilities/Format.h"

#include <cstdio>

core::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    core::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}

core::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return core::string();
    // vsnprintf returns the length the full text would need, which can exceed the buffer, so it is
    // clamped to what was written.
    size_t length = static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length);
}

core::string FormatTemp(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (written < 0)
        return core::string(kMemTempAlloc);
    const size_t length =
        static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length, kMemTempAlloc);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = VFormatToBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

// A result of size or more means the text was truncated; a negative one means an error.
int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}

// Each unit starts at half its size: 511 gives "511 B", 512 gives "0.5 KB".
core::string FormatBytes(int64_t size)
{
    constexpr int64_t kKiB = 1024;
    constexpr int64_t kMiB = 1024 * kKiB;
    if (size < 0)
        return core::string("Unknown");
    if (size < 512)
        return Format("%lld B", static_cast<long long>(size));
    if (size < 512 * kKiB)
        return Format("%01.1f KB", static_cast<double>(size) / 1024.0);
    // The integer division drops the partial KiB first: 1049599 bytes become 1024 KiB, printed as
    // "1.0 MB".
    if (size < 512 * kMiB)
        return Format("%01.1f MB", static_cast<double>(size / kKiB) / 1024.0);
    return Format("%01.2f GB", static_cast<double>(size / kMiB) / 1024.0);
}
