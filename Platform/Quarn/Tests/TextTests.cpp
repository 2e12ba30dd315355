// The text services: encodings, the line reader, searching, trimming and
// case mapping of strings, and the case-insensitive comparer of dictionaries.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace text_tests
{

using quarn::Array;
using quarn::Encoding;

// The length comes from the view, so zero bytes inside a std::string argument are kept. A plain
// literal converts up to its first zero byte, which is why rows with UTF-16 bytes build a
// std::string with an explicit length.
Ref<Array<std::uint8_t>> Bytes(std::string_view bytes)
{
    auto array = Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

// Takes the length from the array and not from a terminator, so encoded UTF-16 with zero bytes
// compares in full.
std::string Text(const Ref<Array<std::uint8_t>>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<std::size_t>(bytes->Length()));
}

Ref<Encoding> Named(const char* name)
{
    return Encoding::GetEncoding(quarn::Str(name));
}

TEST(QuarnEncodings, NamesFindTheirEncodingIgnoringCase)
{
    struct Case
    {
        const char* name;
        std::int32_t codePage;
        const char* webName;
    };
    // Each row gives a spelling and the canonical web name expected back. The web name follows
    // from the encoding found, not from the spelling asked for: "unicodeFFFE" reports "utf-16BE".
    const Case cases[] = {
        {"us-ascii", 20127, "us-ascii"},   {"ASCII", 20127, "us-ascii"},        {"utf-8", 65001, "utf-8"},
        {"UTF8", 65001, "utf-8"},          {"ISO-8859-1", 28591, "iso-8859-1"}, {"latin1", 28591, "iso-8859-1"},
        {"utf-16", 1200, "utf-16"},        {"Unicode", 1200, "utf-16"},         {"utf-16BE", 1201, "utf-16BE"},
        {"unicodeFFFE", 1201, "utf-16BE"},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure message, since the checks in the loop share the same
        // source lines.
        SCOPED_TRACE(c.name);
        Ref<Encoding> encoding = Named(c.name);
        EXPECT_EQ(encoding->get_CodePage(), c.codePage);
        EXPECT_EQ(encoding->get_WebName()->ToUtf8(), c.webName);
    }
    EXPECT_EQ(Named("utf-8"), Encoding::get_UTF8()) << "one instance per encoding";
    EXPECT_EQ(Named("ascii"), Encoding::get_ASCII());
    EXPECT_EQ(RaisedText([] { Named("koi8-r"); }),
              "ArgumentException: 'koi8-r' is not a supported encoding name.\nParameter name: name");
    // A stray quote, as left over from a quoted header value, is not trimmed away: the name has 11
    // units against the 10 of "iso-8859-1", so no entry matches.
    EXPECT_EQ(RaisedText([] { Named("iso-8859-1\""); }),
              "ArgumentException: 'iso-8859-1\"' is not a supported encoding name.\nParameter name: name");
    EXPECT_EQ(RaisedText([] { Encoding::GetEncoding(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: name");
}

TEST(QuarnEncodings, DecodeReplacesWhatTheCharacterSetCannotHold)
{
    struct Case
    {
        const char* what;
        const char* encoding;
        // A std::string, because the UTF-16 rows contain zero bytes that would end a C string
        // early.
        std::string bytes;
        std::u16string text;
    };
    // The number of U+FFFD is part of the expectation. E2 82 before 'z' is a valid beginning of a
    // three-byte sequence, so both bytes become one replacement and 'z' is read afresh. C0 can
    // start nothing and AF is then a stray byte, which makes two. ED A0 80 fails at its second
    // byte, so ED, A0 and 80 are replaced one by one, and F4 90 80 80 gives four in the same way.
    const Case cases[] = {
        {"ascii", "ascii", "Ombra 1", u"Ombra 1"},
        {"ascii above 127", "ascii", "caf\xe9", u"caf?"},
        {"latin-1", "iso-8859-1", "caf\xe9 \xff\x80", u"caf\u00e9 \u00ff\u0080"},
        {"utf-8", "utf-8", "caf\xc3\xa9 \xf0\x9f\x9a\x87", u"caf\u00e9 \U0001F687"},
        {"utf-8 stray continuation", "utf-8", "a\x80z", u"a\ufffdz"},
        {"utf-8 cut sequence", "utf-8", "a\xe2\x82", u"a\ufffd"},
        {"utf-8 cut before ascii", "utf-8", "\xe2\x82z", u"\ufffdz"},
        {"utf-8 overlong", "utf-8", "\xc0\xafz", u"\ufffd\ufffdz"},
        {"utf-8 encoded surrogate", "utf-8", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"utf-8 above U+10FFFF", "utf-8", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"utf-8 invalid lead", "utf-8", "\xff", u"\ufffd"},
        {"utf-16 little-endian", "utf-16", std::string("O\0\xe9\0", 4), u"O\u00e9"},
        {"utf-16 big-endian", "utf-16be", std::string("\0O\0\xe9", 4), u"O\u00e9"},
        {"utf-16 odd byte", "utf-16", std::string("O\0P", 3), u"O\ufffd"},
        {"utf-16 lone surrogate", "utf-16", std::string("\x00\xd8O\0", 4), u"\ufffdO"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::u16string(Named(c.encoding)->GetString(Bytes(c.bytes))->View()), c.text);
    }
    Ref<Encoding> utf8 = Encoding::get_UTF8();
    // Index and count are in bytes: 5 bytes from index 1 are "caf" and the two bytes of U+00E9,
    // which leaves out the 'x' and the 'y'.
    EXPECT_EQ(utf8->GetString(Bytes("xcaf\xc3\xa9y"), 1, 5)->ToUtf8(), "caf\xc3\xa9");
    // The index alone lies within the 3 bytes, but 2 bytes from there would end at 4.
    EXPECT_EQ(RaisedText([&] { utf8->GetString(Bytes("abc"), 2, 2); }),
              "ArgumentOutOfRangeException: Index and count must refer to a location within the buffer.");
    EXPECT_EQ(RaisedText([&] { utf8->GetString(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: bytes");
}

TEST(QuarnEncodings, EncodeReplacesWhatTheCharacterSetCannotHold)
{
    struct Case
    {
        const char* what;
        const char* encoding;
        std::u16string text;
        std::string bytes;
    };
    const char16_t lone[] = {u'a', 0xd800, u'b', 0};
    // A surrogate pair counts as one character, so U+1F687 gives a single '?' in ASCII. The
    // expected bytes of the lone surrogate are split into two literals because 'b' is a
    // hexadecimal digit and would otherwise be read as part of \xbd.
    const Case cases[] = {
        {"ascii", "ascii", u"caf\u00e9 \U0001F687", "caf? ?"},
        {"latin-1", "iso-8859-1", u"caf\u00e9 \u20ac", "caf\xe9 ?"},
        {"utf-8", "utf-8", u"a b \u00e9 \U0001F687", "a b \xc3\xa9 \xf0\x9f\x9a\x87"},
        {"utf-8 lone surrogate", "utf-8", lone,
         "a\xef\xbf\xbd"
         "b"},
        {"utf-16 little-endian", "utf-16", u"O\u00e9", std::string("O\0\xe9\0", 4)},
        {"utf-16 big-endian", "utf-16be", u"O\u00e9", std::string("\0O\0\xe9", 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(Named(c.encoding)->GetBytes(String::FromUtf16(c.text))), c.bytes);
    }
    // An empty text gives an array of length 0, unlike a null text, which raises.
    EXPECT_EQ(Encoding::get_UTF8()->GetBytes(String::Empty())->Length(), 0);
    EXPECT_EQ(RaisedText([] { Encoding::get_UTF8()->GetBytes(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: s");
}

TEST(QuarnStringReader, LinesEndAtLineFeedCarriageReturnOrThePair)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
    };
    // A break ends a line and does not start another, so "a\r\nb\r\n" has two lines and no empty
    // third. "\n\r\n\r" is read as LF, CR LF, CR: three breaks and three empty lines. In "a\n\rb"
    // the order is reversed, so the LF and the CR each end a line and an empty one lies between
    // them.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line", "status", {"status"}},
        {"line feeds", "a\nb", {"a", "b"}},
        {"carriage returns", "a\rb", {"a", "b"}},
        {"pairs", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines", "\n\r\n\r", {"", "", ""}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"a last CR", "a\r", {"a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto reader = New<quarn::StringReader>(quarn::Str(c.text));
        std::vector<std::string> lines;
        // Null marks the end of the text. An empty line is a String of length 0, which is not
        // null, so the loop goes on past it.
        while (Ref<String> line = reader->ReadLine())
            lines.push_back(line->ToUtf8());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader->ReadLine(), nullptr) << "stays at the end";
    }
    EXPECT_EQ(RaisedText([] { New<quarn::StringReader>(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: s");
}

TEST(QuarnStrings, SearchTrimAndUpperCase)
{
    Ref<String> header = quarn::Str("text/html; Charset=\"utf-8\"");
    // "text/html" takes indexes 0 to 8, the semicolon 9 and the space 10, so the match begins at
    // 11 and the '=' after the seven letters is at 18.
    EXPECT_EQ(header->IndexOfIgnoreCase(quarn::Str("CHARSET")), 11);
    EXPECT_EQ(header->IndexOfIgnoreCase(quarn::Str("charsets")), -1);
    // An empty text is found at the very beginning.
    EXPECT_EQ(header->IndexOfIgnoreCase(String::Empty()), 0);
    EXPECT_EQ(header->IndexOf(u'=', 11), 18);
    EXPECT_EQ(header->IndexOf(u'=', 19), -1);
    // A start equal to the length is allowed and finds nothing; one further raises, as the check
    // with Length() + 1 shows.
    EXPECT_EQ(header->IndexOf(u'x', header->Length()), -1);
    EXPECT_TRUE(header->StartsWith(quarn::Str("text/")));
    EXPECT_FALSE(header->StartsWith(quarn::Str("TEXT/")));
    // Compares the 27 characters of the exception's name only, leaving its message open.
    EXPECT_EQ(RaisedText([&] { header->IndexOf(u'=', header->Length() + 1); }).substr(0, 27),
              "ArgumentOutOfRangeException");

    // The no-break space U+00A0 counts as white space too, while the space between 'a' and 'b'
    // stays.
    EXPECT_EQ(quarn::Str(" \t\u00a0 a b \r\n")->Trim()->ToUtf8(), "a b");
    // The argument is a set of characters, not a prefix or suffix: both kinds of quotes go, in
    // whatever order they are nested.
    EXPECT_EQ(quarn::Str("\"'utf-8'\"")->Trim(u"'\"")->ToUtf8(), "utf-8");
    EXPECT_EQ(quarn::Str("''")->Trim(u"'")->Length(), 0);
    Ref<String> clean = quarn::Str("clean");
    EXPECT_EQ(clean->Trim(), clean) << "nothing to trim: the same string";

    // U+00DF stays as it is, since its usual upper case "SS" would need two characters. Accented
    // Latin, Cyrillic and Greek letters are mapped.
    EXPECT_EQ(quarn::Str("content-type: \u00e9\u00df\u0434 \u03c9")->ToUpper()->ToUtf8(),
              "CONTENT-TYPE: \u00c9\u00df\u0414 \u03a9");
    EXPECT_EQ(quarn::Str("HTTP://Host.EXAMPLE/\u00c9\u0414 \u03a9")->ToLower()->ToUtf8(),
              "http://host.example/\u00e9\u0434 \u03c9");
    EXPECT_TRUE(String::EqualsIgnoreCase(quarn::Str("Stra\u00dfe").Get(), quarn::Str("STRA\u00dfE").Get()));
    // A null on one side compares as unequal and does not raise.
    EXPECT_FALSE(String::EqualsIgnoreCase(quarn::Str("a").Get(), nullptr));
}

TEST(QuarnDictionary, AComparerDecidesWhichKeysAreOne)
{
    using Headers = quarn::Dictionary<Ref<String>, Ref<String>>;
    // The comparer supplies both the hash and the equality of keys, so spellings that differ only
    // in case must reach the same entry.
    auto headers = New<Headers>(quarn::StringComparer::get_OrdinalIgnoreCase());
    headers->Set(quarn::Str("Content-Type"), quarn::Str("text/plain"));
    headers->Set(quarn::Str("CONTENT-TYPE"), quarn::Str("text/html"));
    for (std::int32_t i = 0; i < 100; ++i)  // grows: the comparer's hashes place the entries again
        headers->Set(quarn::Str("X-Field-" + std::to_string(i)), quarn::Str("v"));
    // Keys and values are held only by the dictionary at this point, so the lookups below also
    // check that its entries survive a collection.
    quarn::Collect();
    // 100 fields and one content type: the second Set replaced the value of the first instead of
    // adding an entry.
    EXPECT_EQ(headers->Count(), 101);
    EXPECT_EQ(headers->Get(quarn::Str("content-type"))->ToUtf8(), "text/html");
    EXPECT_TRUE(headers->ContainsKey(quarn::Str("x-field-99")));
    // Removal finds the key in another case as well, and the next check asks with a third use of
    // the name to see that no entry is left.
    EXPECT_TRUE(headers->Remove(quarn::Str("X-FIELD-0")));
    EXPECT_FALSE(headers->ContainsKey(quarn::Str("x-field-0")));

    auto exact = New<Headers>();
    exact->Set(quarn::Str("a"), quarn::Str("1"));
    EXPECT_FALSE(exact->ContainsKey(quarn::Str("A"))) << "without a comparer keys keep their case";
    EXPECT_EQ(quarn::StringComparer::get_OrdinalIgnoreCase(), quarn::StringComparer::get_OrdinalIgnoreCase());
}

}  // namespace text_tests
}  // namespace QuarnTests
