#include "Platform/Quarn/IO/StringReader.h"

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{

StringReader::StringReader(Ref<String> text) : _s(text)
{
    if (!text)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: s");
}

Ref<String> StringReader::ReadLine()
{
    const std::int32_t length = _s->Length();
    if (_pos >= length)
        return nullptr;
    const char16_t* units = _s->Chars();
    std::int32_t end = _pos;
    while (end < length && units[end] != u'\n' && units[end] != u'\r')
        ++end;
    Ref<String> line = _s->Substring(_pos, end - _pos);
    _pos = end;
    if (_pos < length)
    {
        const char16_t lineBreak = units[_pos++];
        if (lineBreak == u'\r' && _pos < length && units[_pos] == u'\n')
            ++_pos;
    }
    return line;
}

}  // namespace quarn

QUARN_DEFINE(quarn::StringReader);
