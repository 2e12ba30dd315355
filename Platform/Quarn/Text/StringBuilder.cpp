// System.Text.StringBuilder.

#include "Platform/Quarn/Text/StringBuilder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{
namespace
{
constexpr std::int32_t kMaxTextLength = std::numeric_limits<std::int32_t>::max();
}  // namespace

StringBuilder::StringBuilder(std::int32_t capacity)
{
    if (capacity < 0)
        Throw<ArgumentOutOfRangeException>("capacity must not be negative");
    // A capacity of 0 leaves the buffer null; the first append that writes something then
    // allocates it.
    if (capacity > 0)
        _chars = Array<char16_t>::New(capacity);
}

void StringBuilder::RaiseIndexOutOfRange()
{
    Throw<IndexOutOfRangeException>();
}

void StringBuilder::RaiseNegativeCount()
{
    Throw<ArgumentOutOfRangeException>("the count must not be negative");
}

// Returns where the new units go but leaves the length alone: the caller raises it after
// reserving.
char16_t* StringBuilder::Grow(std::int32_t more)
{
    if (more == 0 && !_chars)
        return nullptr;  // nothing to write into an empty buffer
    // Compared by subtraction, since the sum could overflow. This also keeps the addition below in
    // range.
    if (more > kMaxTextLength - _length)
        Throw<ArgumentOutOfRangeException>("the text would be longer than a string can be");
    std::int32_t needed = _length + more;
    std::int32_t capacity = get_Capacity();
    // Doubling keeps repeated appends cheap. A full buffer of 16 grows to 32 for one more unit,
    // one of 1 grows to 16, and a request beyond the doubled size gets exactly what it needs.
    std::int32_t grown = capacity > kMaxTextLength / 2 ? kMaxTextLength : std::max(capacity * 2, kDefaultCapacity);
    Ref<Array<char16_t>> chars = Array<char16_t>::New(std::max(grown, needed));
    if (_length > 0)
        std::memcpy(chars->Data(), _chars->Data(), static_cast<std::size_t>(_length) * sizeof(char16_t));
    _chars = chars;
    return _chars->Data() + _length;
}

StringBuilder& StringBuilder::Append(const Ref<String>& value, std::int32_t startIndex, std::int32_t count)
{
    if (!value)
    {
        // A null string is accepted only with an empty range at 0.
        if (startIndex != 0 || count != 0)
            Throw<ArgumentNullException>("value");
        return *this;
    }
    std::int32_t length = value.Get()->Length();
    // A start at the very end with count 0 is valid and appends nothing.
    if (startIndex < 0 || count < 0 || startIndex > length - count)
        Throw<ArgumentOutOfRangeException>("Index and count must refer to a location within the string.");
    AppendUnits(value.Get()->Chars() + startIndex, count);
    return *this;
}

Ref<String> StringBuilder::ToString()
{
    return String::FromUtf16(Units(), _length);
}

}  // namespace quarn

QUARN_DEFINE(quarn::StringBuilder);
