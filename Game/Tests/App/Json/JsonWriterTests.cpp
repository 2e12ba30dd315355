// JsonWriter: golden texts for every kind of value it takes (the raw kinds,
// other lists, arrays and dictionaries, numbers of every kind, escapes), the
// non-finite numbers written as null, and a round trip through the reader.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonWriter.h"
#include "Game/Tests/Support/JsonTestSupport.h"

namespace GameTests::json_writer_tests
{

using Game::JsonWriter;
using quarn::Box;
using quarn::New;
using quarn::Ref;

// An object that is no text, number, list or dictionary and has no text form of its own, so the
// writer falls back to its type name.
class Widget final : public quarn::Object
{
public:
    // The namespace given here is what appears in the golden text "GameTests.Widget"; the nested
    // C++ namespace plays no part in it.
    QUARN_CLASS("GameTests", Widget, quarn::Object) {}
};

struct WriteCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture. Each value is built
    // when its case runs, not when the table is set up.
    Ref<quarn::Object> (*value)();
    const char* expected;
};

std::string Write(const Ref<quarn::Object>& value)
{
    return JsonWriter::Serialize(value)->ToUtf8();
}

// Builds a string from exact UTF-16 units, which lets a row name control characters directly.
Ref<quarn::String> Units(std::u16string_view units)
{
    return quarn::String::FromUtf16(units);
}

const std::vector<WriteCase>& Cases()
{
    // The number rows fix the limits of each form. A double keeps 15 significant digits, so 0.1 +
    // 0.2 is written as 0.3. Fixed notation covers 0.00001 and 123456789012345, while 1e-6 and
    // 1e15 already take an exponent of at least two digits. A single keeps 7 digits: 123456789
    // becomes 1.234568E+08.
    static const std::vector<WriteCase> cases = {
        // Raw trees.
        {"table with a list and an escaped text",
         []() -> Ref<quarn::Object> {
             return Table({{"a", List({I(1), B(true), nullptr})}, {"b", S("x\"y")}});
         },
         R"({"a":[1,true,null],"b":"x\"y"})"},
        {"null", []() -> Ref<quarn::Object> { return nullptr; }, "null"},
        {"empty list and table",
         []() -> Ref<quarn::Object> {
             return List({List({}), Table({})});
         },
         "[[],{}]"},
        {"keys in insertion order",
         []() -> Ref<quarn::Object> {
             // The keys are not in alphabetical order, so a writer that sorted them would fail
             // this row.
             return Table({{"z", I(1)}, {"a", I(2)}, {"m", I(3)}});
         },
         R"({"z":1,"a":2,"m":3})"},
        // Strings.
        {"non-ASCII as a lower-case escape", []() -> Ref<quarn::Object> { return S("é"); }, R"("\u00e9")"},
        {"vertical tab and DEL as escapes", []() -> Ref<quarn::Object> { return Units(u"\v\x7f"); },
         R"("\u000b\u007f")"},
        {"short escapes", []() -> Ref<quarn::Object> { return Units(u"\"\\\b\f\n\r\t"); }, R"("\"\\\b\f\n\r\t")"},
        {"slash and printable ASCII unchanged", []() -> Ref<quarn::Object> { return S("a/b ~"); }, R"("a/b ~")"},
        {"each half of a surrogate pair", []() -> Ref<quarn::Object> { return S("😀"); }, R"("\ud83d\ude00")"},
        {"a char is a one-character string", []() -> Ref<quarn::Object> { return Box(u'q'); }, R"("q")"},
        // Numbers.
        {"double 2.0 is written as an integer", []() -> Ref<quarn::Object> { return D(2.0); }, "2"},
        {"double 0.1", []() -> Ref<quarn::Object> { return D(0.1); }, "0.1"},
        {"double 1e-7 in exponent form", []() -> Ref<quarn::Object> { return D(1e-7); }, "1E-07"},
        {"double 1e-5 still fixed", []() -> Ref<quarn::Object> { return D(1e-5); }, "0.00001"},
        {"double 1e-6 in exponent form", []() -> Ref<quarn::Object> { return D(1e-6); }, "1E-06"},
        {"double with 15 digits", []() -> Ref<quarn::Object> { return D(123456789012345.0); }, "123456789012345"},
        {"double rounded to 15 digits", []() -> Ref<quarn::Object> { return D(0.1 + 0.2); }, "0.3"},
        {"double 1e15 in exponent form", []() -> Ref<quarn::Object> { return D(1e15); }, "1E+15"},
        {"double 1e100", []() -> Ref<quarn::Object> { return D(1e100); }, "1E+100"},
        {"negative double", []() -> Ref<quarn::Object> { return D(-2.5); }, "-2.5"},
        {"single 1/3 with 7 digits", []() -> Ref<quarn::Object> { return Box(1.0f / 3.0f); }, "0.3333333"},
        {"single in exponent form", []() -> Ref<quarn::Object> { return Box(123456789.0f); }, "1.234568E+08"},
        {"int64 extremes",
         []() -> Ref<quarn::Object> {
             // The minimum has no positive counterpart in int64, so writing a minus sign and then
             // the negated value would overflow.
             return List({I(std::numeric_limits<std::int64_t>::min()), I(std::numeric_limits<std::int64_t>::max())});
         },
         "[-9223372036854775808,9223372036854775807]"},
        {"every integer kind",
         []() -> Ref<quarn::Object> {
             // The unsigned values lie above the signed range of their width, so a wrong cast
             // shows at once: 200 would come out as -56, 60000 as -5536 and the uint64 maximum as
             // -1.
             return List({Box(std::int8_t{-8}), Box(std::uint8_t{200}), Box(std::int16_t{-16}),
                          Box(std::uint16_t{60000}), Box(std::int32_t{-32}), Box(std::uint32_t{4000000000u}),
                          Box(std::numeric_limits<std::uint64_t>::max())});
         },
         "[-8,200,-16,60000,-32,4000000000,18446744073709551615]"},
        {"non-finite numbers as null",
         []() -> Ref<quarn::Object> {
             // JSON has no notation for NaN or the infinities, so null takes their place, for
             // singles as well as doubles.
             return List({D(std::nan("")), D(INFINITY), D(-INFINITY), Box(std::numeric_limits<float>::infinity())});
         },
         "[null,null,null,null]"},
        // Other lists and tables.
        {"an int array",
         []() -> Ref<quarn::Object> {
             return quarn::Array<std::int32_t>::From({1, 2, 3});
         },
         "[1,2,3]"},
        {"a string array with a null",
         []() -> Ref<quarn::Object> {
             // A null element stays null and does not turn into an empty text.
             return quarn::Array<Ref<quarn::String>>::From({quarn::Str("a"), nullptr});
         },
         R"(["a",null])"},
        {"a list of floats",
         []() -> Ref<quarn::Object> {
             auto list = New<quarn::List<float>>();
             list->Add(0.5f);
             list->Add(-1.0f);
             return list;
         },
         "[0.5,-1]"},
        {"an empty list of ints", []() -> Ref<quarn::Object> { return New<quarn::List<std::int32_t>>(); }, "[]"},
        {"an array list",
         []() -> Ref<quarn::Object> {
             auto list = New<quarn::ArrayList>();
             list->Add(quarn::Str("x"));
             list->Add(I(4));
             return list;
         },
         R"(["x",4])"},
        {"a dictionary with int keys, a removed key skipped",
         []() -> Ref<quarn::Object> {
             auto table = New<quarn::Dictionary<std::int32_t, Ref<quarn::String>>>();
             table->Set(7, quarn::Str("a"));
             table->Set(-1, quarn::Str("b"));
             table->Set(9, quarn::Str("c"));
             // The removed key was set between 7 and 9, so the writer has to carry on past it and
             // still reach 9.
             table->Remove(-1);
             return table;
         },
         R"({"7":"a","9":"c"})"},
        {"an ordered dictionary of bool keys and double values",
         []() -> Ref<quarn::Object> {
             // Keys have to be texts, and a Boolean key takes the capitalised form "True", unlike
             // a Boolean value, which is written as true.
             auto table = New<quarn::OrderedDictionary<bool, double>>();
             table->Set(true, 0.25);
             table->Set(false, 4.0);
             return table;
         },
         R"({"True":0.25,"False":4})"},
        // Anything else: its text form.
        {"an object without a text of its own", []() -> Ref<quarn::Object> { return New<Widget>(); },
         R"("GameTests.Widget")"},
        {"a wrapper is an object, not a table",
         []() -> Ref<quarn::Object> {
             // The writer does not look inside the wrapper. To get the contents as JSON, a caller
             // passes the wrapper's table, as the other rows do with raw tables.
             return New<Game::JsonDict>(Table({{"a", I(1)}}));
         },
         R"("Game.JsonDict")"},
    };
    return cases;
}

TEST(JsonWriter, WritesEachValueAsItsGoldenText)
{
    for (const WriteCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(c.value()), c.expected);
    }
}

TEST(JsonWriter, WhatItWritesReadsBackAsTheSameTree)
{
    // Every double here has a fraction, because 2.0 would be written as "2" and come back as an
    // integer. 1e-7 is written as 1E-07, without a point, and still reads back as a double since
    // it is no whole number.
    Ref<Game::RawTable> tree =
        Table({{"name", S("Łódź \"centre\"\n")},
               {"stations", List({Table({{"x", D(0.5)}, {"y", D(-120.25)}, {"shape", I(4)}}), nullptr})},
               {"open", B(false)},
               {"weights", List({D(1e-7), D(12345.678), I(-9)})}});
    std::string text = Write(tree);
    // Describe marks doubles, so this compares the kind of each number as well as its value.
    EXPECT_EQ(Describe(Game::JsonReader::Parse(quarn::Str(text))), Describe(tree));
}

TEST(JsonWriter, ATreeThatHoldsItselfIsRefused)
{
    Ref<Game::RawList> list = List({I(1)});
    // The list is now its own second element, so a writer that simply followed elements would
    // never come to an end.
    list->Add(list);
    EXPECT_TRUE(Raises<quarn::InvalidOperationException>([&] { Write(list); }));
}

}  // namespace GameTests::json_writer_tests

// This stands outside the namespace, so the class is named in full.
QUARN_DEFINE(GameTests::json_writer_tests::Widget);
