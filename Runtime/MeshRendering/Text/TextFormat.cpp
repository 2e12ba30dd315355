// The rich-text parser, its validation and the format stack rule.

#include "Runtime/MeshRendering/Text/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace TextRendering
{
// File-local helpers (sources of the library compile in batches that share
// one anonymous namespace).
namespace rich_text_detail
{
// The names tags are matched against, in the order they are tried; the last
// four are the image tag's attributes.
struct TagName
{
    const char* name;
    int32_t flags;
};
constexpr TagName kTagNames[] = {
    {"b", kFormatBold},
    {"i", kFormatItalic},
    {"color", kFormatColor},
    {"size", kFormatSize},
    {"material", kFormatMaterial},
    {"quad", kFormatImage},
    {"x", 0},
    {"y", 0},
    {"width", 0},
    {"height", 0},
};
constexpr int kFirstAttributeName = 6;
constexpr int kImageTag = 5;

// The units of `name` at `at`, compared by their low byte ignoring ASCII case.
bool NameAt(const uint16_t* text, int32_t length, int32_t at, const char* name)
{
    const auto count = int32_t(std::strlen(name));
    if (count > length - at)
        return false;
    for (int32_t k = 0; k < count; ++k)
    {
        char c = char(text[at + k] & 0xFF);
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != name[k])
            return false;
    }
    return true;
}

// A value from `at` up to ">" (or a space too, in image attributes) or the end
// of the text, one byte per unit; a quoted value of three or more units loses
// its quotes. `end` is where it stopped.
std::string ReadValue(const uint16_t* text, int32_t length, int32_t at, bool spaceEnds, int32_t& end)
{
    std::string value;
    end = at;
    while (end < length && text[end] != '>' && !(spaceEnds && text[end] == ' '))
        value.push_back(char(text[end++] & 0xFF));
    if (value.size() >= 3 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// A decimal integer as atoi reads one: leading spaces, a sign, the digits up
// to the first other character; 0 when there are none. Clamped to 32 bits.
int32_t ParseInteger(const std::string& value)
{
    size_t at = value.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos)
        return 0;
    bool negative = false;
    if (value[at] == '+' || value[at] == '-')
        negative = value[at++] == '-';
    long long result = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
        if (result <= LLONG_MAX / 100)
            result = result * 10 + (value[at] - '0');
    result = negative ? -result : result;
    return int32_t(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, result)));
}

// A float as "%f" reads one (invariant, whatever the locale); `out` stays as
// it is when the value does not start with a number.
void ParseFloat(const std::string& value, float& out)
{
    const char* first = value.data();
    const char* last = first + value.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    float parsed = 0.0f;
    if (std::from_chars(first, last, parsed).ec == std::errc())
        out = parsed;
}

void ParseColor(const std::string& value, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    if (!ParseHtmlColor(value, out))
        out = ColorRGBA32(255, 255, 255, 255);
}

// Sets the change's colour, size or material from an opening tag's value.
void ApplyValue(int32_t flags, const std::string& value, TextFormatChange& change)
{
    if (flags == kFormatColor)
        ParseColor(value, change.color);
    else if (flags == kFormatSize)
        change.size = ParseInteger(value);
    else if (flags == kFormatMaterial)
        change.material = ParseInteger(value);
}

// The image tag's attributes from `at` up to ">" or the end; returns where
// reading stopped.
int32_t ReadImageAttributes(const uint16_t* text, int32_t length, int32_t at, TextFormatChange& change)
{
    static constexpr int kAttributes[] = {2, 3, 4, 6, 7, 8, 9};  // color, size, material, x, y, width, height
    while (at < length && text[at] != '>')
    {
        int matched = -1;
        for (int n : kAttributes)
        {
            const auto count = int32_t(std::strlen(kTagNames[n].name));
            if (NameAt(text, length, at, kTagNames[n].name) && at + count < length && text[at + count] == '=')
            {
                matched = n;
                break;
            }
        }
        if (matched < 0)
        {
            ++at;
            continue;
        }
        const std::string value =
            ReadValue(text, length, at + int32_t(std::strlen(kTagNames[matched].name)) + 1, true, at);
        switch (matched)
        {
        case 6: ParseFloat(value, change.imageRect.x); break;
        case 7: ParseFloat(value, change.imageRect.y); break;
        case 8: ParseFloat(value, change.imageRect.width); break;
        case 9: ParseFloat(value, change.imageRect.height); break;
        default:
            change.flags |= kTagNames[matched].flags;
            ApplyValue(kTagNames[matched].flags, value, change);
            break;
        }
    }
    return at;
}

// Reads the tag at `at` (a "<" that is not the last unit) into `change`;
// false when no tag name matches there.
bool ReadTag(const uint16_t* text, int32_t length, int32_t at, TextFormatChange& change)
{
    int32_t k = at + 1;
    const bool closing = text[k] == '/';
    if (closing)
        ++k;
    int name = -1;
    int32_t after = 0;
    for (int n = 0; n < int(std::size(kTagNames)) && name < 0; ++n)
    {
        if (!NameAt(text, length, k, kTagNames[n].name))
            continue;
        after = k + int32_t(std::strlen(kTagNames[n].name));
        if (after >= length)
            continue;
        const uint16_t next = text[after];
        if (next == '>' || (next == '=' && !closing) || (next == ' ' && n == kImageTag))
            name = n;
    }
    if (name < 0)
        return false;

    change = TextFormatChange();
    change.start = at;
    change.flags =
        name >= kFirstAttributeName ? kFormatClosing : kTagNames[name].flags | (closing ? kFormatClosing : 0);
    int32_t end = after;
    if (!closing && name == kImageTag)
        end = ReadImageAttributes(text, length, after, change);
    else if (text[after] == '=')
    {
        const std::string value = ReadValue(text, length, after + 1, false, end);
        if (name < kFirstAttributeName)
            ApplyValue(kTagNames[name].flags, value, change);
    }
    else
        while (end < length && text[end] != '>')
            ++end;
    // A tag cut off by the end of the text ends there.
    change.length = (end < length ? end + 1 : length) - at;
    return true;
}

// Opening changes push their flags, closing ones must pop the same flags.
bool ChangesNest(const dynamic_array<TextFormatChange>& changes)
{
    dynamic_array<int32_t> open(kMemTempAlloc);
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.resize_uninitialized(open.size() - 1);
    }
    return open.empty();
}
}  // namespace rich_text_detail

using namespace rich_text_detail;

bool ParseRichText(const uint16_t* text, int32_t length, dynamic_array<TextFormatChange>& changes)
{
    changes.clear();
    int32_t at = 0;
    while (at < length)
    {
        TextFormatChange change;
        if (text[at] != '<' || at + 1 >= length || !ReadTag(text, length, at, change))
        {
            ++at;
            continue;
        }
        changes.push_back(change);
        if ((change.flags & kFormatImage) != 0 && (change.flags & kFormatClosing) == 0)
        {
            // The image's own format ends with it.
            TextFormatChange pop = change;
            pop.length = 0;
            pop.flags |= kFormatClosing;
            changes.push_back(pop);
        }
        at = change.start + change.length;
    }
    if (ChangesNest(changes))
        return true;
    changes.clear();
    return false;
}

void ApplyFormatChange(TextFormatStack& stack, const TextFormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        if (stack.size() > 1)
            stack.resize_uninitialized(stack.size() - 1);
        return;
    }
    TextFormat format = stack.back();
    if ((change.flags & kFormatBold) != 0)
        format.style |= 1;
    if ((change.flags & kFormatItalic) != 0)
        format.style |= 2;
    if ((change.flags & kFormatColor) != 0)
        format.color = change.color;
    if ((change.flags & kFormatSize) != 0)
        format.size = change.size;
    if ((change.flags & kFormatMaterial) != 0)
        format.material = change.material;
    stack.push_back(format);
}
}  // namespace TextRendering
