#include "Game/App/Json/JsonReader.h"

#include <algorithm>
#include <cstring>

#include "Game/App/Json/JsonNumberText.h"

namespace Game
{

namespace
{

[[noreturn]] void RaiseEndOfText()
{
    quarn::Throw<quarn::EndOfStreamException>("The JSON text ended where a character was needed.");
}

// Leaves one level of nesting when a list or table is done, however it ends.
class DepthScope
{
public:
    explicit DepthScope(std::int32_t& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    // A copy would lower the shared depth a second time when it is destroyed.
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    std::int32_t& depth_;
};

// Gives 0 to 15 for a digit of either case and -1 for any other character, which
// ParseUnicodeEscape tests for before it uses the value.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

quarn::Ref<quarn::Object> JsonReader::Parse(quarn::Ref<quarn::String> text)
{
    if (!text)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: json");
    quarn::Ref<JsonReader> reader = quarn::New<JsonReader>(text);
    // Disposes of the reader on a normal return and on an exception alike. The result of
    // ParseValue is taken before this destructor runs, so clearing the reader's stack does not
    // disturb the returned tree.
    struct Release
    {
        JsonReader* reader;
        ~Release() { reader->Dispose(); }
    } release{reader.Get()};
    return reader->ParseValue();
}

// The text must not be null, since it is dereferenced at once; Parse checks that before it gets
// here.
JsonReader::JsonReader(quarn::Ref<quarn::String> text) : json_(text), chars_(text->Chars()), length_(text->Length()) {}

void JsonReader::Dispose()
{
    json_ = nullptr;
    stack_ = nullptr;
    stackCount_ = 0;
    keys_ = nullptr;
    chars_ = nullptr;
    // With length and position both 0 AtEnd holds, so a later ParseValue raises the end-of-text
    // error instead of reading through the null chars_.
    length_ = 0;
    position_ = 0;
}

quarn::Ref<quarn::Object> JsonReader::ParseValue()
{
    quarn::Ref<quarn::Object> value = ParseByToken(NextToken());
    // The flag is tested here as well as in the containers, because a list or table that was given
    // up may have left a partial result. Nothing resets tooDeep_, so a reader that went too deep
    // gives no value again.
    return tooDeep_ ? nullptr : value;
}

char16_t JsonReader::PeekChar() const
{
    if (AtEnd())
        RaiseEndOfText();
    return chars_[position_];
}

char16_t JsonReader::NextChar()
{
    if (AtEnd())
        RaiseEndOfText();
    return chars_[position_++];
}

// Both loops below stop at the end of the text without failing; only a call
// that starts there needs a character it cannot have.
void JsonReader::EatWhitespace()
{
    PeekChar();
    // Indentation is most of the white space in data files: four blanks at a time.
    constexpr std::uint64_t kFourBlanks = 0x0020002000200020u;
    // memcpy reads the four units without needing chars_ + position_ to be aligned for 64 bits.
    // The four units are equal, so the constant is the same in either byte order.
    std::uint64_t four;
    while (position_ + 4 <= length_ && (std::memcpy(&four, chars_ + position_, sizeof four), four == kFourBlanks))
        position_ += 4;
    while (position_ < length_ && IsWhiteSpace(chars_[position_]))
        ++position_;
}

// The result is a view into the text, not a string of its own, so it must be used before Dispose
// lets the text go.
std::u16string_view JsonReader::NextWord()
{
    PeekChar();
    std::int32_t start = position_;
    while (position_ < length_ && !IsWordBreak(chars_[position_]))
        ++position_;
    return {chars_ + start, static_cast<std::size_t>(position_ - start)};
}

// Raises at the very end of the text, but gives None when white space leads up to the end: "[1"
// raises, while "[1 " makes the list null.
JsonToken JsonReader::NextToken()
{
    EatWhitespace();
    if (AtEnd())
        return JsonToken::None;
    // Closing marks, commas and bare words are consumed here. Opening marks, quotes, colons and
    // the first character of a number stay, and the method that handles them steps over them;
    // moving that step to one side alone would skip or reread a character.
    switch (chars_[position_])
    {
    case u'{': return JsonToken::CurlyOpen;
    case u'}': ++position_; return JsonToken::CurlyClose;
    case u'[': return JsonToken::SquaredOpen;
    case u']': ++position_; return JsonToken::SquaredClose;
    case u',': ++position_; return JsonToken::Comma;
    case u'"': return JsonToken::String;
    case u':': return JsonToken::Colon;
    case u'-':
    case u'0':
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9': return JsonToken::Number;
    default: break;
    }
    // The word has at least one character, since the characters that end a word are all handled
    // above. An unknown word is therefore consumed too, and the caller cannot meet it again.
    std::u16string_view word = NextWord();
    if (word == u"true")
        return JsonToken::True;
    if (word == u"false")
        return JsonToken::False;
    if (word == u"null")
        return JsonToken::Null;
    return JsonToken::None;
}

quarn::Ref<quarn::Object> JsonReader::ParseByToken(JsonToken token)
{
    switch (token)
    {
    case JsonToken::String: return ParseString();
    case JsonToken::Number: return ParseNumber();
    case JsonToken::CurlyOpen: return ParseObject();
    case JsonToken::SquaredOpen: return ParseArray();
    case JsonToken::True: return JsonValue::Boolean(true);
    case JsonToken::False: return JsonValue::Boolean(false);
    // Null, None and the stray marks all come out as a null reference, so a caller that must tell
    // them apart has to look at the token first.
    default: return nullptr;
    }
}

void JsonReader::Push(const quarn::Ref<quarn::Object>& value)
{
    if (!stack_ || stackCount_ == stack_->Length())
    {
        // The room doubles from 64 to 128, 256 and so on. The array is replaced when it grows, so
        // a pointer into it must not be kept across a Push.
        auto bigger = quarn::Array<quarn::Ref<quarn::Object>>::New(stack_ ? stack_->Length() * 2 : 64);
        if (stack_)
            std::copy(stack_->Data(), stack_->Data() + stackCount_, bigger->Data());
        stack_ = bigger;
    }
    stack_->Data()[stackCount_++] = value;
}

bool JsonReader::Enter()
{
    // The check comes before DepthScope raises the depth: at depth_ 255 the 256th level may still
    // open, at 256 the next one is refused.
    if (depth_ < kMaxDepth)
        return true;
    tooDeep_ = true;
    return false;
}

quarn::Ref<quarn::Object> JsonReader::ParseObject()
{
    if (!Enter())
        return nullptr;
    DepthScope level(depth_);
    // Entries below base belong to the enclosing containers. In {"a":{"b":1}} the key "a" sits at
    // 0 and the inner table has base 1; it takes entries 1 and 2 when it closes, sets the count
    // back to 1, and the outer table then pushes it at 1, right after its key.
    std::int32_t base = stackCount_;
    ++position_;  // the opening brace
    while (true)
    {
        switch (NextToken())
        {
        case JsonToken::None: stackCount_ = base; return nullptr;
        case JsonToken::Comma: continue;
        case JsonToken::CurlyClose: {
            // Keys and values wait on the stack in pairs; a repeated key
            // keeps its first place and takes the later value.
            auto table = quarn::New<RawTable>((stackCount_ - base) / 2);
            // Fetched after the last Push, when the array can no longer be replaced. It is null if
            // nothing has been pushed yet, and then the loop has no pairs to visit.
            quarn::Ref<quarn::Object>* pairs = stack_ ? stack_->Data() : nullptr;
            // Entries at even distance from base are keys pushed from ParseKey, which is what
            // makes the unchecked cast to String hold.
            for (std::int32_t i = base; i < stackCount_; i += 2)
                table->Set(quarn::Ref<quarn::String>(static_cast<quarn::String*>(pairs[i].Get())), pairs[i + 1]);
            stackCount_ = base;
            return table;
        }
        default: break;
        }
        quarn::Ref<quarn::String> key = ParseKey();
        if (NextToken() != JsonToken::Colon)
        {
            stackCount_ = base;
            return nullptr;
        }
        ++position_;  // the colon
        // The key goes on the stack before the value is read, so that what a nested container
        // pushes and removes lies above it and the pair ends up side by side.
        Push(key);
        quarn::Ref<quarn::Object> value = ParseByToken(NextToken());
        // The stack is left as it is, because every enclosing container gives up as well and
        // ParseValue returns null.
        if (tooDeep_)
            return nullptr;
        Push(value);
    }
}

quarn::Ref<quarn::Object> JsonReader::ParseArray()
{
    if (!Enter())
        return nullptr;
    DepthScope level(depth_);
    std::int32_t base = stackCount_;
    ++position_;  // the opening bracket
    while (true)
    {
        JsonToken token = NextToken();
        switch (token)
        {
        case JsonToken::None:
        case JsonToken::Colon:  // would be met again and again: the list fails instead
            stackCount_ = base;
            return nullptr;
        case JsonToken::Comma: continue;
        case JsonToken::SquaredClose: {
            auto list = quarn::New<RawList>(stackCount_ - base);
            for (std::int32_t i = base; i < stackCount_; ++i)
                list->Add(stack_->Data()[i]);
            stackCount_ = base;
            return list;
        }
        default: break;
        }
        quarn::Ref<quarn::Object> value = ParseByToken(token);
        if (tooDeep_)
            return nullptr;
        Push(value);
    }
}

quarn::Ref<quarn::String> JsonReader::ParseKey()
{
    constexpr std::int32_t kKeySlots = 256;
    // The key's text when it is a plain quoted one; anything else is left
    // to ParseString.
    std::int32_t start = position_ + 1;
    std::int32_t end = start;
    std::uint32_t hash = 2166136261u;
    while (end < length_ && chars_[end] != u'"' && chars_[end] != u'\\')
        hash = (hash ^ chars_[end++]) * 16777619u;
    // position_ has not moved yet, so ParseString starts from the same character for a key with an
    // escape, without an opening quote or cut off by the end of the text.
    if (position_ >= length_ || chars_[position_] != u'"' || end >= length_ || chars_[end] != u'"')
        return ParseString();
    if (!keys_)
        keys_ = quarn::Array<quarn::Ref<quarn::String>>::New(kKeySlots);
    quarn::Ref<quarn::String>& slot = keys_->Data()[hash % kKeySlots];
    std::u16string_view text(chars_ + start, static_cast<std::size_t>(end - start));
    // The hash merely picks the slot; comparing the text decides, so two keys that share a slot
    // cost a new string but are never mixed up.
    if (!slot || slot->View() != text)
        slot = quarn::String::FromUtf16(text);
    position_ = end + 1;
    return slot;
}

quarn::Ref<quarn::String> JsonReader::ParseString()
{
    if (!AtEnd())
        ++position_;  // the opening quote, or whatever stands there
    // Most strings have no escape: they are taken from the text in one piece.
    std::int32_t start = position_;
    std::int32_t end = start;
    while (end < length_ && chars_[end] != u'"' && chars_[end] != u'\\')
        ++end;
    if (end == length_ || chars_[end] == u'"')
    {
        position_ = end < length_ ? end + 1 : end;
        return quarn::String::FromUtf16(chars_ + start, end - start);
    }
    if (!scratch_)
        scratch_ = quarn::New<quarn::StringBuilder>();
    quarn::StringBuilder& text = *scratch_;
    text.Clear();
    // The part before the first backslash is taken over in one piece, and the loop goes on from
    // the backslash itself.
    text.Append(chars_ + start, end - start);
    position_ = end;
    while (!AtEnd())
    {
        char16_t c = NextChar();
        if (c == u'"')
            break;
        if (c != u'\\')
        {
            text.Append(c);
            continue;
        }
        // A lone backslash as the last character of the text is dropped, where NextChar would
        // raise.
        if (AtEnd())
            break;
        switch (char16_t escaped = NextChar())
        {
        case u'"':
        case u'\\':
        case u'/': text.Append(escaped); break;
        case u'b': text.Append(u'\b'); break;
        case u'f': text.Append(u'\f'); break;
        case u'n': text.Append(u'\n'); break;
        case u'r': text.Append(u'\r'); break;
        case u't': text.Append(u'\t'); break;
        case u'u': text.Append(ParseUnicodeEscape()); break;
        default: break;  // an unknown escape vanishes with its backslash
        }
    }
    return quarn::String::FromUtf16(text.View());
}

char16_t JsonReader::ParseUnicodeEscape()
{
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i)
    {
        int digit = HexDigit(NextChar());
        if (digit < 0)
            quarn::Throw<quarn::FormatException>("A \\u escape of the JSON text holds a character that is no "
                                                 "hexadecimal digit.");
        // Each digit moves the earlier ones up by four bits: 00e9 goes 0, 0, 14, 233. Four digits
        // fill 16 bits at most, so the cast below loses nothing.
        unit = unit << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<char16_t>(unit);
}

quarn::Ref<quarn::Object> JsonReader::ParseNumber()
{
    std::u16string_view word = NextWord();
    // The point alone decides the kind: "2.0" becomes a float and "2" an integer, so a failed word
    // also yields the zero of its own kind.
    if (word.find(u'.') != std::u16string_view::npos)
    {
        double value = 0;
        if (JsonNumberText::ParseDouble(word, value) != JsonNumberText::Result::Parsed)
            value = 0;
        return JsonValue::Float(value);
    }
    std::int64_t value = 0;
    switch (JsonNumberText::ParseInt64(word, value))
    {
    case JsonNumberText::Result::Parsed: return JsonValue::Integer(value);
    case JsonNumberText::Result::OutOfRange: {
        // A number, but no whole int64: the writer's exponent form of a
        // small or huge double ("1E-07", "1E+20"). Read as the double it is
        // rather than lost as 0.
        double number = 0;
        if (JsonNumberText::ParseDouble(word, number) == JsonNumberText::Result::Parsed)
            return JsonValue::Float(number);
        return JsonValue::Integer(0);
    }
    case JsonNumberText::Result::NotANumber: break;
    }
    return JsonValue::Integer(0);
}

}  // namespace Game

QUARN_DEFINE(Game::JsonReader);
