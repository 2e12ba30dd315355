/*
 * Starts, watches and releases an engine download through internal calls, and turns its raw answer
 * into headers and text. Reading the text first checks that the download is done, then picks an
 * encoding from the parsed headers and decodes the body with it, so one read of the text also
 * fetches and parses the header text. The URL escaping is separate from any download: a string
 * becomes bytes in an encoding, the bytes are escaped one by one, and the result is read back as
 * ASCII. The only state of a download on this side is the native pointer, while the escaping
 * shares one set of constant tables.
 */
#include "ScriptingApi/Core/WWW.h"

#include <cstring>
#include <vector>

#include "ScriptingApi/Core/Exceptions.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/WWWTexts.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using ManagedArray = quarn::ArrayBase*;
using Bytes = WWWTranscoder::Bytes;

// A field declared before m_Ptr would move it away from the end of the object header; the build
// then stops here instead of the scheduler reading the wrong bytes.
static_assert(QUARN_OFFSETOF(WWW, m_Ptr) == sizeof(quarn::Object),
              "the download object is the first field, where the coroutine scheduler reads it");

// The terminating zero is left out, so a table's length is its number of characters: 16 for the
// hex digits.
quarn::Ref<Bytes> AsciiBytes(const char* text)
{
    const std::size_t length = std::strlen(text);
    auto bytes = Bytes::New(static_cast<std::int32_t>(length));
    std::memcpy(bytes->Data(), text, length);
    return bytes;
}

quarn::Ref<quarn::String> Joined(quarn::Ref<quarn::String> a, const char* b, quarn::Ref<quarn::String> c)
{
    return quarn::String::Concat(quarn::String::Concat(a, quarn::Str(b)), c);
}

// The character set's name in a Content-Type value, or null: the text after
// the first '=' from the charset word on, trimmed of white space, then of
// quotes, then of white space, and cut at the first ';'.
quarn::Ref<quarn::String> CharsetName(const quarn::Ref<quarn::String>& contentType)
{
    // For "text/html; charset=utf-8; x" the word is found at 11 and the '=' at 18, the rest from
    // 19 is "utf-8; x", and the cut at the semicolon leaves "utf-8".
    const std::int32_t word = contentType->IndexOfIgnoreCase(quarn::Str(WWWTexts::kCharsetWord));
    if (word < 0)
        return nullptr;
    // Searching from the word on skips the '=' of an earlier parameter, as in "boundary=ab;
    // charset=utf-8".
    const std::int32_t equals = contentType->IndexOf(u'=', word);
    if (equals < 0)
        return nullptr;
    // Quotes can only be trimmed once they stand at the ends, so white space goes first; the last
    // Trim removes spaces that stood inside the quotes. If nothing remains, the result is an empty
    // string and not null, so the caller still treats it as a name.
    quarn::Ref<quarn::String> name = contentType->Substring(equals + 1, contentType->Length() - equals - 1)
                                         ->Trim()
                                         ->Trim(WWWTexts::kCharsetQuotes)
                                         ->Trim();
    const std::int32_t semicolon = name->IndexOf(u';');
    return semicolon < 0 ? name : name->Substring(0, semicolon);
}
}  // namespace

// ---- WWW --------------------------------------------------------------------------------------------

WWW::WWW(quarn::Ref<quarn::String> url)
{
    InitWWW(url, nullptr, nullptr);
}

// A destructor is noexcept by default, and an exception from the internal call would then end the
// process; noexcept(false) lets it reach the caller.
WWW::~WWW() noexcept(false)
{
    // Released already (Dispose): the native side would find nothing to do.
    if (m_Ptr != nullptr)
        DestroyWWW(false);
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

// m_Ptr is not assigned here: the native side receives the object itself as the first argument.
// Both arrays are passed as the untyped array base, so only the signature text tells their element
// types.
void WWW::InitWWW(quarn::Ref<quarn::String> url, quarn::Ref<quarn::Array<std::uint8_t>> postData,
                  quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> iHeaders)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedString, ManagedArray, ManagedArray),
                        "OmbraEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    call(this, url.Get(), postData.Get(), iHeaders.Get());
}

void WWW::DestroyWWW(bool cancel)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.WWW::DestroyWWW(System.Boolean)");
    call(this, cancel ? 1 : 0);
}

bool WWW::get_isDone()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.WWW::get_isDone()");
    return call(this) != 0;
}

quarn::Ref<quarn::String> WWW::get_responseHeadersString()
{
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.WWW::get_responseHeadersString()");
    return call(this);
}

quarn::Ref<quarn::Array<std::uint8_t>> WWW::get_bytes()
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.WWW::get_bytes()");
    // The internal call is declared with the untyped array base; the cast restores the byte
    // element type.
    return quarn::Cast<quarn::Array<std::uint8_t>>(quarn::Ref<quarn::Object>(call(this)));
}

quarn::Ref<quarn::String> WWW::get_error()
{
    OMBRA_INTERNAL_CALL(ManagedString(ManagedObject), "OmbraEngine.WWW::get_error()");
    return call(this);
}

quarn::Ref<WWW::HeaderDictionary> WWW::get_responseHeaders()
{
    if (!get_isDone())
        quarn::Throw<OmbraException>(WWWTexts::kHeadersNotReadyMessage);
    // A null header text from the engine is not replaced by an empty dictionary: ParseHeaderString
    // raises ArgumentException for it.
    return ParseHeaderString(get_responseHeadersString());
}

quarn::Ref<quarn::String> WWW::get_text()
{
    // get_responseHeaders makes the same check further down; testing here first gives the caller
    // the message about the text instead of the one about headers.
    if (!get_isDone())
        quarn::Throw<OmbraException>(WWWTexts::kTextNotReadyMessage);
    return GetTextEncoder()->GetString(get_bytes());
}

quarn::Ref<quarn::Encoding> WWW::GetTextEncoder()
{
    // ParseHeaderString stores names in upper case, which is the form of this key. Find gives null
    // when the response has no such header, and the name then stays null as well.
    quarn::Ref<quarn::String>* contentType = get_responseHeaders()->Find(quarn::Str(WWWTexts::kContentTypeKey));
    quarn::Ref<quarn::String> name = contentType != nullptr ? CharsetName(*contentType) : nullptr;
    if (!name)
        return quarn::Encoding::get_UTF8();
    // Only the lookup of the encoding is guarded. An unknown name is logged and falls through to
    // UTF-8, so the body can still be read, while errors from parsing the headers pass to the
    // caller.
    try
    {
        return quarn::Encoding::GetEncoding(name);
    }
    catch (const quarn::ManagedException&)
    {
        Debug::Log(quarn::String::Concat(quarn::String::Concat(quarn::Str(WWWTexts::kUnknownCharsetBefore), name),
                                         quarn::Str(WWWTexts::kUnknownCharsetAfter)));
    }
    return quarn::Encoding::get_UTF8();
}

quarn::Ref<quarn::Encoding> WWW::get_DefaultEncoding()
{
    return quarn::Encoding::get_ASCII();
}

quarn::Ref<quarn::String> WWW::EscapeURL(quarn::Ref<quarn::String> s)
{
    return EscapeURL(s, quarn::Encoding::get_UTF8());
}

// The order of the checks decides the result: an empty text comes back as it is even when the
// encoding is null, and a null encoding gives null only for a text with characters.
quarn::Ref<quarn::String> WWW::EscapeURL(quarn::Ref<quarn::String> s, quarn::Ref<quarn::Encoding> e)
{
    if (!s)
        return nullptr;
    if (s->Length() == 0)
        return s;
    if (!e)
        return nullptr;
    return WWWTranscoder::URLEncode(s, e);
}

quarn::Ref<WWW::HeaderDictionary> WWW::ParseHeaderString(quarn::Ref<quarn::String> input)
{
    if (!input)
        quarn::Throw<quarn::ArgumentException>(WWWTexts::kNoHeaderTextMessage);
    // The comparer lets callers look up "content-type" although the stored key is upper case.
    auto headers = quarn::New<HeaderDictionary>(quarn::StringComparer::get_OrdinalIgnoreCase());
    auto reader = quarn::New<quarn::StringReader>(input);
    const quarn::Ref<quarn::String> separator = quarn::Str(StackTraceUtility::kMessageSeparator);
    bool first = true;
    while (quarn::Ref<quarn::String> line = reader->ReadLine())
    {
        // Only the very first line can be the status line; a later one with this prefix is treated
        // as an ordinary header.
        if (first && line->StartsWith(quarn::Str(WWWTexts::kProtocolPrefix)))
        {
            first = false;
            headers->Set(quarn::Str(WWWTexts::kStatusKey), line);
            continue;
        }
        first = false;
        const std::size_t at = line->View().find(separator->View());
        // Blank lines end up here too, so they do not stop the parsing.
        if (at == std::u16string_view::npos)
            continue;
        const auto index = static_cast<std::int32_t>(at);
        quarn::Ref<quarn::String> key = line->Substring(0, index)->ToUpper();
        // The 2 is the length of the separator and must change with it. A line that ends right
        // after the separator gives an empty value.
        quarn::Ref<quarn::String> value = line->Substring(index + 2, line->Length() - index - 2);
        // Values keep the order of their lines: "a=1" followed by "b=2" under one name becomes
        // "a=1, b=2". The earlier value is read before Set replaces it.
        if (quarn::Ref<quarn::String>* earlier = headers->Find(key))
            value = Joined(*earlier, WWWTexts::kJoiningText, value);
        headers->Set(key, value);
    }
    return headers;
}

// ---- WWWTranscoder ----------------------------------------------------------------------------------

const WWWTranscoder::Tables& WWWTranscoder::GetTables()
{
    // Kept alive by the static (statics are roots).
    static const Tables tables{AsciiBytes(WWWTexts::kUpperCaseHexDigits),
                               AsciiBytes(WWWTexts::kLowerCaseHexDigits),
                               '%',
                               '+',
                               AsciiBytes(WWWTexts::kUrlForbidden),
                               '=',
                               '_',
                               AsciiBytes(WWWTexts::kQuotedForbidden)};
    // The initialiser fills Tables by position. Several neighbouring fields share a type, so
    // reordering them in the struct without changing the list would compile and swap their values.
    return tables;
}

// Reading back as ASCII loses nothing, because Encode with these tables emits only printable
// ASCII, whatever bytes the encoding produced.
quarn::Ref<quarn::String> WWWTranscoder::URLEncode(quarn::Ref<quarn::String> toEncode, quarn::Ref<quarn::Encoding> e)
{
    const Tables& tables = GetTables();
    quarn::Ref<Bytes> encoded =
        Encode(e->GetBytes(toEncode), tables.urlEscapeChar, tables.urlSpace, tables.urlForbidden, false);
    return WWW::get_DefaultEncoding()->GetString(encoded);
}

// The URL set contains '%' and '+' themselves, which keeps the result unambiguous: "a b+c%"
// becomes "a+b%2bc%25", where a bare '+' can only be a space.
quarn::Ref<Bytes> WWWTranscoder::Encode(quarn::Ref<Bytes> input, std::uint8_t escapeChar, std::uint8_t space,
                                        quarn::Ref<Bytes> forbidden, bool uppercase)
{
    const Tables& tables = GetTables();
    std::vector<std::uint8_t> output;
    // Twice the input is only a starting capacity; if every byte is escaped the output is three
    // times as long and the vector grows.
    output.reserve(static_cast<std::size_t>(input->Length()) * 2);
    for (std::int32_t i = 0; i < input->Length(); ++i)
    {
        const std::uint8_t byte = (*input)[i];
        // Tested before the forbidden set, so a space is replaced and not escaped even if the set
        // lists it.
        if (byte == ' ')
        {
            output.push_back(space);
        }
        else if (byte < 32 || byte > 126 || ByteArrayContains(forbidden, byte))
        {
            quarn::Ref<Bytes> hex = Byte2Hex(byte, uppercase ? tables.ucHexChars : tables.lcHexChars);
            output.push_back(escapeChar);
            output.push_back((*hex)[0]);
            output.push_back((*hex)[1]);
        }
        else
        {
            output.push_back(byte);
        }
    }
    auto result = Bytes::New(static_cast<std::int32_t>(output.size()));
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (!output.empty())
        std::memcpy(result->Data(), output.data(), output.size());
    return result;
}

// For 0x2b the indexes are 2 and 11, which gives "2b" with the lower-case table. The table needs
// 16 entries, since each index runs from 0 to 15.
quarn::Ref<Bytes> WWWTranscoder::Byte2Hex(std::uint8_t b, quarn::Ref<Bytes> hexChars)
{
    auto hex = Bytes::New(2);
    (*hex)[0] = (*hexChars)[b >> 4];
    (*hex)[1] = (*hexChars)[b & 0x0f];
    return hex;
}

bool WWWTranscoder::ByteArrayContains(quarn::Ref<Bytes> array, std::uint8_t b)
{
    for (std::int32_t i = 0; i < array->Length(); ++i)
    {
        if ((*array)[i] == b)
            return true;
    }
    return false;
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::WWW);
QUARN_DEFINE(OmbraEngine::WWWTranscoder);
