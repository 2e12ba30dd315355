/*
 * Cuts text into pieces and converts UTF-8 into counted UTF-16 buffers. Both UTF16String
 * constructors set owns only once the buffer is filled, and the destructor frees by that flag,
 * with the label used to allocate.
 */
#include "Runtime/CoreServices/Hashing/TextBuffers.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

std::vector<core::string> SplitNonEmpty(const char* characters, size_t length, char separator)
{
    std::vector<core::string> pieces;
    size_t start = 0;
    // i runs up to length itself so that the end closes the last piece as a separator would;
    // testing i first keeps characters[length] unread. "a,,b" split at "," gives pieces at 0 and
    // 3, since i > start fails at the second comma.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && characters[i] != separator)
            continue;
        if (i > start)
            pieces.emplace_back(characters + start, i - start);
        start = i + 1;
    }
    return pieces;
}

namespace
{
constexpr size_t kMaxUnits = 0x7FFFFFFF;  // length is a signed 32-bit count

uint16_t* AllocateUnits(size_t count, MemoryLabel label)
{
    return static_cast<uint16_t*>(OMBRA_MALLOC(label, count * sizeof(uint16_t)));
}
}  // namespace

UTF16String::UTF16String(const char* utf8, MemoryLabel memoryLabel) : label(memoryLabel)
{
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    if (bytes > kMaxUnits)
    {
        ErrorString("UTF16String: text is too long to convert");
        return;
    }
    PlayerServices* services = GetPlayerServices();
    if (services == nullptr)
    {
        ReportErrorOnce("UTF16String: no UTF-8 converter is installed", kModeError);
        return;
    }

    // One unit per byte is enough for valid text: sequences of 1 to 3 UTF-8 bytes make one unit,
    // and 4 bytes make two.
    uint16_t* units = AllocateUnits(bytes, label);
    size_t count = 0;
    if (units == nullptr || !services->UTF8ToUTF16(utf8, bytes, units, count) || count > bytes)
    {
        OMBRA_FREE(label, units);
        if (units != nullptr)
            ErrorString("UTF16String: the text is not valid UTF-8");
        return;
    }
    text = units;
    length = static_cast<int32_t>(count);
    owns = true;
}

UTF16String::UTF16String(const UTF16String& other, MemoryLabel memoryLabel) : label(memoryLabel)
{
    if (other.length <= 0 || other.text == nullptr)
        return;
    // The copy allocates its own buffer under its own label, so either object can be destroyed
    // first.
    text = AllocateUnits(static_cast<size_t>(other.length), label);
    if (text == nullptr)
        return;
    std::memcpy(text, other.text, static_cast<size_t>(other.length) * sizeof(uint16_t));
    length = other.length;
    owns = true;
}

UTF16String::~UTF16String()
{
    if (owns)
        OMBRA_FREE(label, text);
}
