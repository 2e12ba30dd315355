// Managed strings and the UTF-8 / UTF-16 conversions.

#include <clocale>
#include <cstring>
#include <cwctype>

#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/String.h"
#include "Platform/System/Utf8Sequences.h"

namespace quarn
{
namespace
{

// The C library's Unicode character classes, independent of the process's
// own locale; null where the system has no C.UTF-8 (then only ASCII letters
// change case).
locale_t UnicodeLocale()
{
    // Created on the first call and kept for the life of the process. A null result is kept too,
    // so a failed lookup is not tried again.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

// The caller provides the space: up to three bytes per unit must fit in out. No terminator is
// written; the return value is the byte count.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, char* out) noexcept
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        char32_t code = units[i];
        // The bound is tested before units[i + 1] is read, so a high surrogate at the very end
        // stays unpaired. The ++i consumes the low half.
        if (utf8::IsHighSurrogate(code) && i + 1 < count && utf8::IsLowSurrogate(units[i + 1]))
            code = utf8::CombineSurrogates(code, units[++i]);
        written += utf8::WriteSequence(code, out + written);
    }
    return written;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    // Sized for the worst case, then cut to the bytes written. One unit gives at most three bytes,
    // and a surrogate pair gives four for its two units, under the six reserved.
    std::string result(units.size() * 3, '\0');
    result.resize(Utf16ToUtf8(units.data(), units.size(), result.data()));
    return result;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::u16string result;
    // No sequence yields more units than it has bytes, so this capacity is enough for the whole
    // loop.
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t available = text.size() - i;
        const utf8::Sequence sequence = utf8::ReadSequence(bytes + i, available);
        if (sequence.kind == utf8::SequenceKind::Valid)
        {
            if (sequence.code < 0x10000)
            {
                result.push_back(static_cast<char16_t>(sequence.code));
            }
            else
            {
                // For U+1F600, above is 0xf600: the top ten bits, 0x3d, give 0xd83d and the low
                // ten, 0x200, give 0xde00.
                const char32_t above = sequence.code - 0x10000;
                result.push_back(static_cast<char16_t>(0xd800 + (above >> 10)));
                result.push_back(static_cast<char16_t>(0xdc00 + (above & 0x3ff)));
            }
            i += sequence.length;
        }
        else if (utf8::IsEncodedSurrogate(bytes + i, available))
        {
            // An unpaired surrogate as Utf16ToUtf8 writes it: read back unchanged.
            result.push_back(utf8::EncodedSurrogateUnit(bytes + i));
            i += 3;
        }
        else
        {
            // A bad or cut sequence: one replacement character per byte it spoils.
            result.push_back(static_cast<char16_t>(utf8::kReplacementCharacter));
            // Moving on by a single byte lets decoding resume at once, so valid text right after a
            // cut sequence is kept.
            ++i;
        }
    }
    return result;
}

// Requests one unit more than length_ counts. The text is left to the caller, which must fill it
// before handing the string out, since strings are shared afterwards.
String* String::Allocate(std::int32_t length)
{
    String* s = detail::NewSized<String>(StaticClass(), static_cast<std::size_t>(length + 1) * sizeof(char16_t), true);
    s->length_ = length;
    return s;
}

Ref<String> String::New(std::string_view utf8)
{
    std::u16string units = Utf8ToUtf16(utf8);
    // The length is counted in UTF-16 units, not bytes: a two-byte "é" gives length 1.
    return FromUtf16(units.data(), static_cast<std::int32_t>(units.size()));
}

Ref<String> String::FromUtf16(const char16_t* units, std::int32_t length)
{
    if (length < 0)
        Throw<ArgumentOutOfRangeException>("length must not be negative");
    String* s = Allocate(length);
    // With length 0 units is never read, so it may be null.
    if (length > 0)
        std::memcpy(s->MutableChars(), units, static_cast<std::size_t>(length) * sizeof(char16_t));
    return s;
}

// One shared instance, but FromUtf16 with length 0 allocates its own object. Test for emptiness by
// length, not by comparing pointers.
Ref<String> String::Empty()
{
    // Kept alive by the static (statics are roots).
    static String* const empty = Allocate(0);
    return empty;
}

// Null counts as empty text, so two nulls give an empty string, not null. The result is a new
// object even when one side is empty.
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
    // The casts fold both bounds into one test: -1 becomes 4294967295, which is not below any
    // length.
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
    // Subtracting avoids the overflow that start + length could cause. With length_ 5, start 3 and
    // length 2 pass (3 > 3 is false), while length 3 fails; start 5 with length 0 is valid and
    // gives an empty string.
    if (start < 0 || length < 0 || start > length_ - length)
        Throw<ArgumentOutOfRangeException>("Index and length must refer to a location within the string.");
    return FromUtf16(Chars() + start, length);
}

// end is exclusive. Nothing is checked here: callers must ensure 0 <= start <= end <= length_, as
// both Trim loops do.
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
    // startIndex equal to length_ is accepted and finds nothing, giving -1.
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
    // An empty value matches at 0, and one longer than this string never enters the loop.
    // Searching "Hello" for "LL" returns 2.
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
    // If the first loop consumed everything, start equals end and this one does not run, so the
    // result is empty.
    while (end > start && IsWhiteSpace(Chars()[end - 1]))
        --end;
    return Range(start, end);
}

// units is a set of single units to strip, in whatever order they occur, not a substring to match.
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
    // Case mapping is one unit to one unit, so the result has exactly the same length.
    String* s = Allocate(length_);
    for (std::int32_t i = 0; i < length_; ++i)
        s->MutableChars()[i] = ToUpper(Chars()[i]);
    return s;
}

Ref<String> String::ToLower() const
{
    String* s = Allocate(length_);
    for (std::int32_t i = 0; i < length_; ++i)
        s->MutableChars()[i] = ToLower(Chars()[i]);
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
    // Surrogate halves are returned as they are, so characters above U+FFFF keep their case.
    if (locale == static_cast<locale_t>(nullptr) || utf8::IsHighSurrogate(unit) || utf8::IsLowSurrogate(unit))
        return unit;
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), locale);
    // A mapping that does not fit in one unit is dropped in favour of the original.
    return upper <= 0xffff ? static_cast<char16_t>(upper) : unit;
}

char16_t String::ToLower(char16_t unit) noexcept
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    const locale_t locale = UnicodeLocale();
    if (locale == static_cast<locale_t>(nullptr) || utf8::IsHighSurrogate(unit) || utf8::IsLowSurrogate(unit))
        return unit;
    const wint_t lower = towlower_l(static_cast<wint_t>(unit), locale);
    return lower <= 0xffff ? static_cast<char16_t>(lower) : unit;
}

bool String::EqualsIgnoreCase(const String* a, const String* b) noexcept
{
    if (a == b)
        return true;
    if (!a || !b || a->length_ != b->length_)
        return false;
    for (std::int32_t i = 0; i < a->length_; ++i)
    {
        // Comparing the raw units first spares the case mapping wherever they already match.
        if (a->Chars()[i] != b->Chars()[i] && ToUpper(a->Chars()[i]) != ToUpper(b->Chars()[i]))
            return false;
    }
    return true;
}

// Must fold with the same ToUpper as EqualsIgnoreCase, or strings equal there could hash
// differently.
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
    // The exact class match is what makes the static_cast valid; the contents are then compared by
    // the static overload.
    return other && other->GetClass() == GetClass() && Equals(this, static_cast<String*>(other));
}

// Depends on the units alone, so strings that are Equal hash alike. It is recomputed on each call;
// unsigned arithmetic makes the overflow wrap. An empty string gives -2128831035, the start value
// as a signed number.
std::int32_t String::GetHashCode()
{
    std::uint32_t hash = 2166136261u;
    for (char16_t unit : View())
        hash = (hash ^ unit) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

}  // namespace quarn
