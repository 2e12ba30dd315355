// Managed strings and the UTF-8 / UTF-16 conversions.

#include <clocale>
#include <cstring>
#include <cwctype>

#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/String.h"

namespace quarn
{
namespace
{

constexpr char16_t kReplacement = 0xfffd;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// Decodes one code point at text[i], advancing i; malformed input gives
// U+FFFD and advances one byte. Encoded surrogates are accepted, so that
// unpaired surrogates written by the encoder below read back unchanged.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xe  ? 3
                         : (lead >> 3) == 0x1e ? 4
                                               : 0;
    if (length == 0 || i + length > text.size())
    {
        ++i;
        return kReplacement;
    }
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k)
    {
        if (!IsContinuation(byte(i + k)))
        {
            ++i;
            return kReplacement;
        }
        code = (code << 6) | (byte(i + k) & 0x3f);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff)
    {
        ++i;
        return kReplacement;
    }
    i += length;
    return code;
}

std::size_t EncodeUtf8(char32_t code, char* out)
{
    if (code < 0x80)
    {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = static_cast<char>(0xc0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = static_cast<char>(0xe0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out[2] = static_cast<char>(0x80 | (code & 0x3f));
        return 3;
    }
    out[0] = static_cast<char>(0xf0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out[3] = static_cast<char>(0x80 | (code & 0x3f));
    return 4;
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

// The C library's Unicode character classes, independent of the process's
// own locale; null where the system has no C.UTF-8 (then only ASCII letters
// change case).
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char* out) noexcept
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        char32_t code = units[i];
        if (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1]))
        {
            code = 0x10000 + ((static_cast<char32_t>(units[i]) - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            ++i;
        }
        written += EncodeUtf8(code, out + written);
    }
    return written;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string result(units.size() * 3, '\0');
    result.resize(Utf16ToUtf8(units.data(), units.size(), result.data()));
    return result;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string result;
    result.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
    {
        char32_t code = DecodeUtf8(utf8, i);
        if (code < 0x10000)
        {
            result.push_back(static_cast<char16_t>(code));
        }
        else
        {
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        }
    }
    return result;
}

String* String::Allocate(std::int32_t length)
{
    String* s = detail::NewSized<String>(StaticClass(), static_cast<std::size_t>(length + 1) * sizeof(char16_t), true);
    s->length_ = length;
    return s;
}

Ref<String> String::New(std::string_view utf8)
{
    std::u16string units = Utf8ToUtf16(utf8);
    return FromUtf16(units.data(), static_cast<std::int32_t>(units.size()));
}

Ref<String> String::FromUtf16(const char16_t* units, std::int32_t length)
{
    if (length < 0)
        Throw<ArgumentOutOfRangeException>("length must not be negative");
    String* s = Allocate(length);
    if (length > 0)
        std::memcpy(s->MutableChars(), units, static_cast<std::size_t>(length) * sizeof(char16_t));
    return s;
}

Ref<String> String::Empty()
{
    // Kept alive by the static (statics are roots).
    static String* const empty = Allocate(0);
    return empty;
}

Ref<String> String::Concat(const Ref<String>& a, const Ref<String>& b)
{
    std::int32_t la = a ? a.Get()->length_ : 0;
    std::int32_t lb = b ? b.Get()->length_ : 0;
    String* s = Allocate(la + lb);
    if (la)
        std::memcpy(s->MutableChars(), a.Get()->Chars(), static_cast<std::size_t>(la) * sizeof(char16_t));
    if (lb)
        std::memcpy(s->MutableChars() + la, b.Get()->Chars(), static_cast<std::size_t>(lb) * sizeof(char16_t));
    return s;
}

bool String::Equals(const String* a, const String* b) noexcept
{
    if (a == b)
        return true;
    if (!a || !b || a->length_ != b->length_)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), static_cast<std::size_t>(a->length_) * sizeof(char16_t)) == 0;
}

char16_t String::At(std::int32_t index) const
{
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(length_))
        Throw<IndexOutOfRangeException>();
    return Chars()[index];
}

std::string String::ToUtf8() const
{
    return Utf16ToUtf8(View());
}

Ref<String> String::Substring(std::int32_t start, std::int32_t length) const
{
    if (start < 0 || length < 0 || start > length_ - length)
        Throw<ArgumentOutOfRangeException>("Index and length must refer to a location within the string.");
    return FromUtf16(Chars() + start, length);
}

Ref<String> String::Range(std::int32_t start, std::int32_t end) const
{
    if (start == 0 && end == length_)
        return const_cast<String*>(this);
    return FromUtf16(Chars() + start, end - start);
}

bool String::StartsWith(const Ref<String>& prefix) const
{
    if (!prefix)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: value");
    return View().starts_with(prefix->View());
}

std::int32_t String::IndexOf(char16_t unit, std::int32_t startIndex) const
{
    if (startIndex < 0 || startIndex > length_)
        Throw<ArgumentOutOfRangeException>("Index was out of range. Must be non-negative and less than the size of "
                                           "the collection.\nParameter name: startIndex");
    const std::size_t at = View().find(unit, static_cast<std::size_t>(startIndex));
    return at == std::u16string_view::npos ? -1 : static_cast<std::int32_t>(at);
}

std::int32_t String::IndexOfIgnoreCase(const Ref<String>& value) const
{
    if (!value)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: value");
    const std::int32_t count = value->Length();
    for (std::int32_t start = 0; start + count <= length_; ++start)
    {
        std::int32_t i = 0;
        while (i < count && ToUpper(Chars()[start + i]) == ToUpper(value->Chars()[i]))
            ++i;
        if (i == count)
            return start;
    }
    return -1;
}

Ref<String> String::Trim() const
{
    std::int32_t start = 0;
    std::int32_t end = length_;
    while (start < end && IsWhiteSpace(Chars()[start]))
        ++start;
    while (end > start && IsWhiteSpace(Chars()[end - 1]))
        --end;
    return Range(start, end);
}

Ref<String> String::Trim(std::u16string_view units) const
{
    std::int32_t start = 0;
    std::int32_t end = length_;
    while (start < end && units.find(Chars()[start]) != std::u16string_view::npos)
        ++start;
    while (end > start && units.find(Chars()[end - 1]) != std::u16string_view::npos)
        --end;
    return Range(start, end);
}

Ref<String> String::ToUpper() const
{
    String* s = Allocate(length_);
    for (std::int32_t i = 0; i < length_; ++i)
        s->MutableChars()[i] = ToUpper(Chars()[i]);
    return s;
}

bool String::IsWhiteSpace(char16_t unit) noexcept
{
    return (unit >= 0x09 && unit <= 0x0d) || unit == 0x20 || unit == 0x85 || unit == 0xa0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200a) || unit == 0x2028 || unit == 0x2029 || unit == 0x202f || unit == 0x205f ||
           unit == 0x3000;
}

char16_t String::ToUpper(char16_t unit) noexcept
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    const locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(nullptr) || IsHighSurrogate(unit) || IsLowSurrogate(unit))
        return unit;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
    return upper <= 0xffff ? static_cast<char16_t>(upper) : unit;
}

bool String::EqualsIgnoreCase(const String* a, const String* b) noexcept
{
    if (a == b)
        return true;
    if (!a || !b || a->length_ != b->length_)
        return false;
    for (std::int32_t i = 0; i < a->length_; ++i)
    {
        if (a->Chars()[i] != b->Chars()[i] && ToUpper(a->Chars()[i]) != ToUpper(b->Chars()[i]))
            return false;
    }
    return true;
}

std::int32_t String::HashIgnoreCase(const String* s) noexcept
{
    if (!s)
        return 0;
    std::uint32_t hash = 2166136261u;
    for (char16_t unit : s->View())
        hash = (hash ^ ToUpper(unit)) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

Ref<String> String::ToString()
{
    return this;
}

bool String::Equals(Object* other)
{
    return other && other->GetClass() == GetClass() && Equals(this, static_cast<String*>(other));
}

std::int32_t String::GetHashCode()
{
    std::uint32_t hash = 2166136261u;
    for (char16_t unit : View())
        hash = (hash ^ unit) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

}  // namespace quarn
