#include "Runtime/CoreServices/Utilities/EngineVersion.h"

#include <climits>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
constexpr const char* kExpectDigit = "number digit(0 - 9)";
constexpr const char* kExpectSeparator = "separator (.)";
constexpr const char* kExpectReleaseType = "release type(a|b|f|p|x)";

// Release type letters in type order: the index is the type.
constexpr char kReleaseTypeLetters[] = "abfpx";

const char* Fail(const char* expected, char got)
{
    ErrorStringFormat("Invalid version provided - %s or end of string expected, got %c", expected, got);
    return nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or more digits into field; at the end of the text the field stays 0.
// Values beyond the 32-bit range saturate instead of wrapping.
const char* ParseNumber(const char* p, int32_t& field)
{
    if (*p == '\0')
        return p;
    if (!IsDigit(*p))
        return Fail(kExpectDigit, *p);
    int64_t value = 0;
    for (; IsDigit(*p); ++p)
    {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    field = static_cast<int32_t>(value);
    return p;
}

// "." then a number; nothing at the end of the text.
const char* ParseDottedNumber(const char* p, int32_t& field)
{
    if (*p == '\0')
        return p;
    if (*p != '.')
        return Fail(kExpectSeparator, *p);
    return ParseNumber(p + 1, field);
}

int ReleaseTypeOf(char letter)
{
    char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    const char* found = lower != '\0' ? std::strchr(kReleaseTypeLetters, lower) : nullptr;
    return found != nullptr ? static_cast<int>(found - kReleaseTypeLetters) : -1;
}
}  // namespace

const char* EngineVersion::Parse(const char* text)
{
    *this = EngineVersion{};
    const char* p = ParseNumber(text, major);
    if (p != nullptr)
        p = ParseDottedNumber(p, minor);
    if (p != nullptr)
        p = ParseDottedNumber(p, revision);
    if (p == nullptr)
        return nullptr;

    if (*p == '\0')
    {
        releaseType = kFinal;
        return p;
    }
    int type = ReleaseTypeOf(*p);
    if (type < 0)
        return Fail(kExpectReleaseType, *p);
    releaseType = type;
    ++p;
    if (type == kExperimental)
        return p;
    return ParseNumber(p, releaseNumber);
}

bool EngineVersion::IsLess(const EngineVersion& other) const
{
    const int32_t mine[] = {major, minor, revision, releaseType, releaseNumber};
    const int32_t theirs[] = {other.major, other.minor, other.revision, other.releaseType, other.releaseNumber};
    for (int i = 0; i < 5; ++i)
    {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i];
    }
    return false;
}

const EngineVersion& GetEngineVersion()
{
    static const EngineVersion version = [] {
        EngineVersion parsed;
        parsed.Parse(kEngineVersionString);
        return parsed;
    }();
    return version;
}

namespace
{
// Parse at load time, so the first caller on a hot path pays nothing.
[[maybe_unused]] const EngineVersion& s_EngineVersionAtLoad = GetEngineVersion();
}  // namespace
