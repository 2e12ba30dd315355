#include "Runtime/OnlineServices/WebRequest/ResponseHeaderMap.h"

#include <algorithm>
#include <cstring>

namespace
{
unsigned char FoldAsciiUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
}  // namespace

bool HeaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char left = FoldAsciiUpper(static_cast<unsigned char>(a[i]));
        const unsigned char right = FoldAsciiUpper(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

int AddHeader(ResponseHeaderMap& headers, const core::string& name, const core::string& value, bool replace)
{
    const auto found = headers.find(name);
    if (found == headers.end())
        headers.emplace(name, value);
    else if (replace)
        found->second = value;
    else
    {
        found->second += ",";
        found->second += value;
    }
    return 0;
}

int ParseHeaders(ResponseHeaderMap& headers, const char* text)
{
    if (text == nullptr)
        return 0;
    const size_t length = std::strlen(text);
    bool blank = true;
    for (size_t i = 0; i < length && blank; ++i)
        blank = IsBlank(text[i]) || IsLineEnd(text[i]) || text[i] == '\v' || text[i] == '\f';
    return blank ? 0 : ParseHeaders(headers, text, length);
}

int ParseHeaders(ResponseHeaderMap& headers, const char* text, size_t length)
{
    if (text == nullptr)
        return 0;
    const char* const end = text + length;
    const char* position = text;
    while (position < end)
    {
        while (position < end && IsLineEnd(*position))
            ++position;
        if (position == end)
            break;
        const char* lineEnd = position;
        while (lineEnd < end && !IsLineEnd(*lineEnd))
            ++lineEnd;
        const char* colon = std::find(position, lineEnd, ':');
        if (colon == lineEnd)
        {
            // No colon on this line (the status line among them): skip it,
            // and stop when no colon is left in the rest of the block.
            if (std::find(lineEnd, end, ':') == end)
                break;
            position = lineEnd;
            continue;
        }
        const core::string name(position, size_t(colon - position));
        const char* value = colon + 1;
        while (value < lineEnd && IsBlank(*value))
            ++value;
        if (value == lineEnd)
            AddHeader(headers, name, core::string(), true);
        else
            AddHeader(headers, name, core::string(value, size_t(lineEnd - value)), false);
        position = lineEnd;
    }
    return 0;
}

core::string FormatHeaders(const ResponseHeaderMap& headers)
{
    core::string text;
    for (const auto& [name, value] : headers)
    {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}
