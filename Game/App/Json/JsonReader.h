#pragma once
// JsonReader: turns a text into a tree of raw values (JsonValue.h). Lenient:
// most malformed input ends in a null value or in dropped characters rather
// than in an error, so data files written by hand or cut short still load as
// far as they make sense. Callers go through JsonAccess; this header is for
// the few that need the reader's own rules.
//
//   quarn::Ref<quarn::Object> tree = JsonReader::Parse(quarn::Str("{\"a\": [1, 2.5]}"));
//
// What a caller may rely on:
// - One value is read; text after it is never looked at ("{} x" is {}).
// - Tokens: white space (blank, tab, line feed, carriage return) is skipped
//   between them; a bare word runs to the next white space or one of
//   { } [ ] , : and is true, false or null when it is exactly that keyword
//   (case-sensitive), else no value.
// - Tables: commas are optional and repeated ones ignored; a key is read as
//   a string whatever its first character is (that character is dropped);
//   a key without a colon after it makes the whole table null; a value that
//   is no value (a bare word, a stray } or ]) is stored as null; a repeated
//   key keeps its first position and its last value.
// - Lists: commas are optional; a bare word or a colon where an element
//   belongs makes the whole list null; a stray } is stored as null.
// - Strings: the escapes \" \\ \/ \b \f \n \r \t and \uXXXX (one UTF-16
//   unit each, so a surrogate pair arrives as two escapes and forms its one
//   character); any other escaped character is dropped with its backslash; a
//   string without its closing quote runs to the end of the text.
// - Numbers: a word without '.' is an int64, any other a double, both parsed
//   culture-invariantly (JsonNumberText.h); a word that is no number reads as
//   0 of its kind ("-" and "12abc" give 0, "1.2.3" gives 0.0), a double out
//   of range as 0.0. A word without '.' that is a number but no whole int64
//   ("1E-07", "1E+20", as the writer writes such doubles) reads as the
//   double it is, so that what the writer writes reads back.
// - Nesting deeper than kMaxDepth lists and tables makes the whole text read
//   as null, so downloaded text cannot exhaust the stack.
// - Errors: the text ending where a character is needed (an empty text, a
//   list or table cut off right after a value, a comma, a colon or a key, a
//   \u escape with fewer than four characters left) raises
//   quarn::EndOfStreamException; a \u escape with a character that is no
//   hexadecimal digit raises quarn::FormatException. A list or table cut off
//   after white space reads as null instead. A null text raises
//   ArgumentNullException.
// Any thread attached to the runtime; a reader is used by one thread.

#include <cstdint>
#include <string_view>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class JsonToken : std::int32_t
{
    None = 0,
    CurlyOpen = 1,
    CurlyClose = 2,
    SquaredOpen = 3,
    SquaredClose = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
};
QUARN_ENUM("Game", JsonToken);

class JsonReader final : public quarn::Object, public quarn::IDisposable
{
public:
    static constexpr std::int32_t kMaxDepth = 256;

    // Reads one value of the text (see the top of the file).
    static quarn::Ref<quarn::Object> Parse(quarn::Ref<quarn::String> text);

    explicit JsonReader(quarn::Ref<quarn::String> text);
    quarn::Ref<quarn::Object> ParseValue();
    // Lets go of the text; the reader reads nothing afterwards.
    void Dispose() override;

    // The character sets: white space is skipped between tokens, a word
    // ends before any character of the word-break set (white space included).
    static bool IsWhiteSpace(char16_t c) { return c <= u' ' && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'); }
    static bool IsWordBreak(char16_t c)
    {
        return IsWhiteSpace(c) || c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':';
    }

    QUARN_CLASS("Game", JsonReader, quarn::Object)
    {
        QUARN_IMPLEMENTS(quarn::IDisposable);
        QUARN_FIELD(json_, quarn::FieldFlags::Private);
        QUARN_FIELD(scratch_, quarn::FieldFlags::Private);
        QUARN_FIELD(stack_, quarn::FieldFlags::Private);
        QUARN_FIELD(keys_, quarn::FieldFlags::Private);
        QUARN_METHOD(Parse);
        QUARN_METHOD(ParseValue);
        QUARN_METHOD(Dispose);
    }

private:
    bool AtEnd() const { return position_ >= length_; }
    char16_t PeekChar() const;
    char16_t NextChar();
    void EatWhitespace();
    std::u16string_view NextWord();
    JsonToken NextToken();
    quarn::Ref<quarn::Object> ParseByToken(JsonToken token);
    quarn::Ref<quarn::Object> ParseObject();
    quarn::Ref<quarn::Object> ParseArray();
    quarn::Ref<quarn::String> ParseString();
    // A key: as ParseString, but the strings of the keys met before are
    // handed out again instead of a new one per table.
    quarn::Ref<quarn::String> ParseKey();
    quarn::Ref<quarn::Object> ParseNumber();
    // The code unit of a \u escape's four hexadecimal digits.
    char16_t ParseUnicodeEscape();
    // Enters a list or table; false (and the whole text null) past kMaxDepth.
    bool Enter();
    // The values of the lists and tables being read wait on one stack, so
    // that each container is made once at its full size when it closes.
    void Push(const quarn::Ref<quarn::Object>& value);

    quarn::Ref<quarn::String> json_;
    // The text's units, held while json_ keeps the string alive.
    const char16_t* chars_ = nullptr;
    std::int32_t length_ = 0;
    std::int32_t position_ = 0;
    std::int32_t depth_ = 0;
    bool tooDeep_ = false;
    // A string with escapes is put together here, made on first need and
    // reused for every such string of the text.
    quarn::Ref<quarn::StringBuilder> scratch_;
    quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> stack_;
    std::int32_t stackCount_ = 0;
    // Keys met so far, by a hash of their text (a key whose slot holds
    // another text simply takes the slot).
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> keys_;
};

}  // namespace Game
