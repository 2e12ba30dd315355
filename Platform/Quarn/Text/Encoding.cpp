/*
 * Converts between UTF-16 strings and bytes in five character sets, with one shared object for
 * each. GetEncoding looks a name up in a table and hands its kind to Instance, which creates the
 * object on first use. The public GetBytes and GetString check their arguments and then call the
 * virtual Encode or Decode of the concrete class, which works on native memory and can rely on a
 * valid range. Invalid input is replaced and not reported, with surrogate handling shared by the
 * helpers at the top.
 */
#include "Platform/Quarn/Text/Encoding.h"

#include <cstring>
#include <string>

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{
namespace
{

constexpr char16_t kReplacementCharacter = 0xfffd;
constexpr char kReplacementByte = '?';

bool IsSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit <= 0xdfff;
}

// A high surrogate at i followed by a low one: one character.
bool IsPairAt(std::u16string_view text, std::size_t i)
{
    // The bound is tested first, so a high surrogate in the last place is not a pair and nothing
    // past the end is read.
    return i + 1 < text.size() && text[i] >= 0xd800 && text[i] <= 0xdbff && text[i + 1] >= 0xdc00 &&
           text[i + 1] <= 0xdfff;
}

// Works in place and keeps the length, since one unit replaces one unit. Running it again changes
// nothing, because U+FFFD is not a surrogate.
void ReplaceUnpairedSurrogates(std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Steps over the low half as well; otherwise the next turn would see it alone and replace
        // it.
        if (IsPairAt(text, i))
            ++i;
        else if (IsSurrogate(text[i]))
            text[i] = kReplacementCharacter;
    }
}

// One byte per character: the units up to `highest` as they are, any other
// character (a surrogate pair counting as one) as '?'.
std::string EncodeSingleBytes(std::u16string_view text, char16_t highest)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (IsPairAt(text, i))
            ++i;
        // After a pair, i stands on the low surrogate. That is at least 0xDC00 and so above either
        // limit in use, 0x7F or 0xFF, which yields exactly one '?' for the two units.
        bytes.push_back(text[i] <= highest ? static_cast<char>(text[i]) : kReplacementByte);
    }
    return bytes;
}

// The encodings by name (compared ignoring case) and their web names.
enum class Kind
{
    Ascii,
    Utf8,
    Latin1,
    Utf16LittleEndian,
    Utf16BigEndian,
};

struct NamedEncoding
{
    std::string_view name;
    Kind kind;
};

// Several spellings may share a kind. The names must be ASCII, because each char is widened to one
// UTF-16 unit for the comparison.
constexpr NamedEncoding kNames[] = {
    {"us-ascii", Kind::Ascii},
    {"ascii", Kind::Ascii},
    {"utf-8", Kind::Utf8},
    {"utf8", Kind::Utf8},
    {"iso-8859-1", Kind::Latin1},
    {"iso8859-1", Kind::Latin1},
    {"latin1", Kind::Latin1},
    {"l1", Kind::Latin1},
    {"utf-16", Kind::Utf16LittleEndian},
    {"utf-16le", Kind::Utf16LittleEndian},
    {"unicode", Kind::Utf16LittleEndian},
    {"utf-16be", Kind::Utf16BigEndian},
    {"unicodefffe", Kind::Utf16BigEndian},
};

// Each static is initialized once, on the first call for its kind, even when threads race for it.
// Later calls return the same object, so encodings can be compared by reference.
Ref<Encoding> Instance(Kind kind)
{
    // Kept alive by the statics (statics are roots).
    switch (kind)
    {
    case Kind::Ascii: {
        static Encoding* const ascii = New<ASCIIEncoding>().Get();
        return ascii;
    }
    case Kind::Utf8: {
        static Encoding* const utf8 = New<UTF8Encoding>().Get();
        return utf8;
    }
    case Kind::Latin1: {
        static Encoding* const latin1 = New<Latin1Encoding>().Get();
        return latin1;
    }
    case Kind::Utf16LittleEndian: {
        static Encoding* const little = New<UnicodeEncoding>(false).Get();
        return little;
    }
    case Kind::Utf16BigEndian: {
        static Encoding* const big = New<UnicodeEncoding>(true).Get();
        return big;
    }
    }
    // Reached by no enumerator; a new Kind needs its own case above, or GetEncoding would return
    // null for its names.
    return nullptr;
}

bool SameNameIgnoringCase(std::u16string_view given, std::string_view known)
{
    // Demands the whole name: without this a longer name would run past the end of the known one,
    // and a mere prefix would match.
    if (given.size() != known.size())
        return false;
    for (std::size_t i = 0; i < given.size(); ++i)
    {
        // Both sides are mapped, so the case used in the table does not matter.
        if (String::ToUpper(given[i]) != String::ToUpper(static_cast<char16_t>(known[i])))
            return false;
    }
    return true;
}

// The length of the valid UTF-8 sequence at bytes[i] (1 to 4), or, with
// *valid false, the length of its longest valid beginning (at least 1),
// which becomes one replacement character.
std::size_t Utf8SequenceLength(const std::uint8_t* bytes, std::size_t count, std::size_t i, bool* valid)
{
    const std::uint8_t lead = bytes[i];
    *valid = true;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range allowed for the second byte. Most leads accept any continuation byte, 80 to BF;
    // four leads narrow it below, which rules out bad values without decoding them first.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;  // overlong below
        else if (lead == 0xed)
            high = 0x9f;  // encoded surrogates above
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;  // overlong below
        else if (lead == 0xf4)
            high = 0x8f;  // above U+10FFFF
    }
    *valid = false;
    // 80 to C1 and F5 to FF cannot begin a sequence: the byte is consumed alone.
    if (length == 0)
        return 1;
    std::size_t taken = 1;
    for (; taken < length && i + taken < count; ++taken)
    {
        const std::uint8_t byte = bytes[i + taken];
        // The offending byte is not consumed, as it may begin a character of its own. For E2 82 7A
        // this returns 2, and 7A is then read as 'z'.
        if (byte < low || byte > high)
            return taken;
        // The narrowed range holds for the second byte only; later ones may be any continuation
        // byte.
        low = 0x80;
        high = 0xbf;
    }
    *valid = taken == length;
    // Fewer bytes than the lead asks for means that the input ended within the sequence. All that
    // was taken counts as one invalid beginning.
    return taken;
}

// Expects a code point up to U+10FFFF that is no surrogate, as the checks on the sequence ensure.
// U+1F687 less 0x10000 is 0xF687; its upper bits 0x3D give D83D and its low ten bits 0x287 give
// DE87.
void AppendCodePoint(std::u16string& text, char32_t code)
{
    if (code < 0x10000)
    {
        text.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    text.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
    text.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
}

}  // namespace

// ---- Encoding -------------------------------------------------------------------------------------

Ref<Encoding> Encoding::get_ASCII()
{
    return Instance(Kind::Ascii);
}

Ref<Encoding> Encoding::get_UTF8()
{
    return Instance(Kind::Utf8);
}

Ref<Encoding> Encoding::GetEncoding(Ref<String> name)
{
    if (!name)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: name");
    // A linear search is enough for this short table, and the first match wins.
    for (const NamedEncoding& known : kNames)
    {
        if (SameNameIgnoringCase(name->View(), known.name))
            return Instance(known.kind);
    }
    Throw<ArgumentException>("'" + name->ToUtf8() + "' is not a supported encoding name.\nParameter name: name");
}

// Derived from the code page, so the name is the same whichever spelling found the encoding.
Ref<String> Encoding::get_WebName() const
{
    switch (_codePage)
    {
    case ASCIIEncoding::kCodePage: return Str("us-ascii");
    case UTF8Encoding::kCodePage: return Str("utf-8");
    case Latin1Encoding::kCodePage: return Str("iso-8859-1");
    case UnicodeEncoding::kLittleEndianCodePage: return Str("utf-16");
    case UnicodeEncoding::kBigEndianCodePage: return Str("utf-16BE");
    default: return String::Empty();
    }
}

Ref<Array<std::uint8_t>> Encoding::GetBytes(Ref<String> s)
{
    if (!s)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: s");
    // Encoded into native memory first, because the size of the array is known only when the
    // replacements and multi-byte sequences have been made.
    const std::string encoded = Encode(s->View());
    auto bytes = Array<std::uint8_t>::New(static_cast<std::int32_t>(encoded.size()));
    if (!encoded.empty())
        std::memcpy(bytes->Data(), encoded.data(), encoded.size());
    return bytes;
}

Ref<String> Encoding::GetString(Ref<Array<std::uint8_t>> bytes)
{
    if (!bytes)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: bytes");
    return GetString(bytes, 0, bytes->Length());
}

Ref<String> Encoding::GetString(Ref<Array<std::uint8_t>> bytes, std::int32_t index, std::int32_t count)
{
    if (!bytes)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: bytes");
    // Written as a subtraction because index + count could overflow. The count is known not to be
    // negative by then, so the difference cannot overflow either. With 3 bytes, index 2 and count
    // 2, 2 > 1 raises; index 3 with count 0 is a valid empty range.
    if (index < 0 || count < 0 || index > bytes->Length() - count)
        Throw<ArgumentOutOfRangeException>("Index and count must refer to a location within the buffer.");
    const std::u16string text = Decode(bytes->Data() + index, static_cast<std::size_t>(count));
    return String::FromUtf16(text);
}

// ---- ASCII ----------------------------------------------------------------------------------------

std::u16string ASCIIEncoding::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    std::u16string text(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        text[i] = bytes[i] < 0x80 ? static_cast<char16_t>(bytes[i]) : static_cast<char16_t>(kReplacementByte);
    return text;
}

std::string ASCIIEncoding::Encode(std::u16string_view text) const
{
    return EncodeSingleBytes(text, 0x7f);
}

// ---- UTF-8 ------------------------------------------------------------------------------------------

std::u16string UTF8Encoding::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    std::u16string text;
    // An upper bound: no sequence gives more units than it has bytes, and four bytes give two.
    text.reserve(count);
    for (std::size_t i = 0; i < count;)
    {
        bool valid = false;
        const std::size_t length = Utf8SequenceLength(bytes, count, i, &valid);
        if (!valid)
        {
            text.push_back(kReplacementCharacter);
            // The length is at least 1 even for invalid input, so the loop always advances.
            i += length;
            continue;
        }
        // The shift leaves the payload bits of the lead: 1F, 0F or 07 for 2, 3 or 4 bytes. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9. A single byte is taken whole, since the shifted mask
        // would cut 'a' (61) to 21.
        char32_t code = length == 1 ? bytes[i] : bytes[i] & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (bytes[i + k] & 0x3f);
        AppendCodePoint(text, code);
        i += length;
    }
    return text;
}

std::string UTF8Encoding::Encode(std::u16string_view text) const
{
    // Pairs become one 4-byte sequence; a surrogate without its partner the
    // replacement character.
    std::u16string checked(text);
    ReplaceUnpairedSurrogates(checked);
    return Utf16ToUtf8(checked);
}

// ---- ISO-8859-1 -----------------------------------------------------------------------------------

std::u16string Latin1Encoding::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    // Bytes 0 to 255 are the code points of the same value, so widening each unsigned byte is the
    // whole conversion.
    return std::u16string(bytes, bytes + count);
}

std::string Latin1Encoding::Encode(std::u16string_view text) const
{
    return EncodeSingleBytes(text, 0xff);
}

// ---- UTF-16 -------------------------------------------------------------------------------------------

std::u16string UnicodeEncoding::Decode(const std::uint8_t* bytes, std::size_t count) const
{
    std::u16string text;
    // The extra unit is for the replacement of an odd last byte.
    text.reserve(count / 2 + 1);
    for (std::size_t i = 0; i + 1 < count; i += 2)
    {
        const char16_t first = bytes[i];
        const char16_t second = bytes[i + 1];
        // The bytes D8 00 in big-endian order, or 00 D8 in little-endian order, both give the unit
        // D800.
        text.push_back(_bigEndian ? static_cast<char16_t>(first << 8 | second)
                                  : static_cast<char16_t>(second << 8 | first));
    }
    if (count % 2 != 0)
        text.push_back(kReplacementCharacter);
    // Must follow the loop, as a pair is recognizable only once both of its units are assembled.
    // The U+FFFD of an odd byte passes through unchanged, and a high surrogate just before it is
    // replaced too.
    ReplaceUnpairedSurrogates(text);
    return text;
}

// Writes every unit as it is, unpaired surrogates included, and puts no byte order mark in front.
std::string UnicodeEncoding::Encode(std::u16string_view text) const
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
    {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xff);
        bytes.push_back(_bigEndian ? high : low);
        bytes.push_back(_bigEndian ? low : high);
    }
    return bytes;
}

}  // namespace quarn

QUARN_DEFINE(quarn::Encoding);
QUARN_DEFINE(quarn::ASCIIEncoding);
QUARN_DEFINE(quarn::UTF8Encoding);
QUARN_DEFINE(quarn::Latin1Encoding);
QUARN_DEFINE(quarn::UnicodeEncoding);
