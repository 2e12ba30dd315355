// JSON transfers: the conversions of the reader, the writer's node shapes,
// meta-flag inheritance, renames, bad text, and round trips of the core value
// types through text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"

namespace json_transfer_tests
{
// Reads the member "v" of a JSON object into a copy of `initial`. When nothing is read, `initial`
// comes back, so tests pass a start value that differs from the expected one to tell a conversion
// to zero from an untouched field.
template <class T>
T ReadField(const std::string& json, T initial, TransferMetaFlags metaFlags = 0)
{
    JsonReadTransfer transfer(json.c_str());
    transfer.Transfer(initial, "v", metaFlags);
    return initial;
}

// The counterpart of ReadField, giving an object with the one member "v". metaFlags apply to this
// field, while flags apply to the whole transfer.
template <class T>
std::string WriteField(T value, TransferMetaFlags metaFlags = 0, uint32_t flags = 0)
{
    JsonWriteTransfer transfer(flags);
    transfer.Transfer(value, "v", metaFlags);
    core::string text;
    transfer.WriteToString(text);
    return text.c_str();
}

struct IntCase
{
    const char* json;
    int32_t expected;
};

// Fractions are cut off, but -1.5 gives 0 where -2 stays -2. 3000000000 keeps its low 32 bits:
// 3000000000 - 4294967296 = -1294967296. 1e10 becomes -1, the bit pattern of the largest uint32.
// Strings give their leading number. Booleans, null, arrays and objects give 0 and do not keep the
// old 99.
TEST(JsonReadTransferTest, IntConversions)
{
    const IntCase cases[] = {
        {R"({"v": 3.9})", 3},      {R"({"v": -1.5})", 0},    {R"({"v": -2})", -2},
        {R"({"v": "12abc"})", 12}, {R"({"v": "  -7"})", -7}, {R"({"v": 3000000000})", -1294967296},
        {R"({"v": 1e10})", -1},    {R"({"v": true})", 0},    {R"({"v": null})", 0},
        {R"({"v": [1]})", 0},      {R"({"v": {}})", 0},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(ReadField<int32_t>(c.json, 99), c.expected) << c.json;
}

TEST(JsonReadTransferTest, UnsignedAndWideIntegerConversions)
{
    // A negative number is raised to 0 for uint32, yet -1 wraps to the maximum for uint64 below.
    // The string "-1" also wraps, because text takes another route than numbers.
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": -5})", 9), 0u);
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": 1e10})", 9), 4294967295u);
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": 4000000000})", 9), 4000000000u);
    // Strings are read as atol reads them, low 32 bits kept.
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": "4000000000"})", 9), 4000000000u);
    // 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(ReadField<int32_t>(R"({"v": "4000000000"})", 9), -294967296);
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": "-1"})", 9), 4294967295u);
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. The leading blank and the trailing letter
    // are ignored.
    EXPECT_EQ(ReadField<uint32_t>(R"({"v": " 4294967297x"})", 9), 1u);
    EXPECT_EQ(ReadField<int64_t>(R"({"v": -5000000000})", 9), -5000000000LL);
    // Too large for 64 bits, so the result stops at the maximum.
    EXPECT_EQ(ReadField<int64_t>(R"({"v": 1e300})", 9), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ReadField<uint64_t>(R"({"v": 18446744073709551615})", 9), UINT64_MAX);
    EXPECT_EQ(ReadField<uint64_t>(R"({"v": -1})", 9), UINT64_MAX);
    EXPECT_EQ(ReadField<uint8_t>(R"({"v": 200})", 9), 200);
    EXPECT_EQ(ReadField<int16_t>(R"({"v": -300})", 9), -300);
}

// Strings are compared without regard to case, and "yes" does not count as true. A number is true
// unless it is zero.
TEST(JsonReadTransferTest, BoolConversions)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"v": "TRUE"})", true}, {R"({"v": "yes"})", false}, {R"({"v": 0.0})", false},
        {R"({"v": 2})", true},      {R"({"v": null})", false},  {R"({"v": []})", false},
    };
    // The start value is the opposite of the expected one, so a read that leaves the field alone
    // fails in each case.
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(ReadField<bool>(json, !expected), expected) << json;
}

// Numbers turn into text: integers keep all their digits, also beyond 32 bits, and fractions get
// six decimals. An object gives an empty string and does not keep "old".
TEST(JsonReadTransferTest, StringConversions)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"v": 7})", "7"},          {R"({"v": 0.5})", "0.500000"},          {R"({"v": false})", "false"},
        {R"({"v": {}})", ""},          {R"({"v": 3000000000})", "3000000000"}, {R"({"v": -5000000000})", "-5000000000"},
        {R"({"v": "a\u0000b"})", "a"},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_STREQ(ReadField<core::string>(json, core::string("old")).c_str(), expected) << json;
}

TEST(JsonReadTransferTest, FloatsReadFromNumbersAndLeadingText)
{
    EXPECT_FLOAT_EQ(ReadField<float>(R"({"v": 0.25})", 9.f), 0.25f);
    EXPECT_FLOAT_EQ(ReadField<float>(R"({"v": 3})", 9.f), 3.f);
    EXPECT_DOUBLE_EQ(ReadField<double>(R"({"v": "1.5x"})", 9.0), 1.5);
    // true is not a number here: it reads as 0, as it does for integers.
    EXPECT_DOUBLE_EQ(ReadField<double>(R"({"v": true})", 9.0), 0.0);
}

TEST(JsonTransferTest, DoublesSurviveTheTripThroughText)
{
    // The first five read back one unit in the last place off with a fast
    // decimal conversion; the rest are the edges of the range.
    const double values[] = {1.3927926388013963e-143,
                             1.8088101387491814e-140,
                             5.409760742964738e124,
                             -6.255596396381198e-142,
                             2.3415751315075087e-198,
                             0.1,
                             -0.0,
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max()};
    for (double value : values)
    {
        const std::string text = WriteField<double>(value);
        const double back = ReadField<double>(text.c_str(), 9.0);
        // The bytes are compared because == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof(double)), 0) << text.c_str() << " read as " << back;
    }
}

// Values too small for a double become zero with their sign kept, integers too long for 64 bits go
// on as doubles, and the words Infinity and NaN are accepted although standard JSON has no such
// values.
TEST(JsonReadTransferTest, NumbersBeyondTheRangeAndWordsReadAsTheParserGaveThem)
{
    const std::pair<const char*, double> cases[] = {
        {R"({"v": 0e-30})", 0.0},
        {R"({"v": 1e-400})", 0.0},
        {R"({"v": -1e-400})", -0.0},
        {R"({"v": 0.000001e-320})", 0.0},
        {R"({"v": 123456789012345678901234567890})", 123456789012345678901234567890.0},
        {R"({"v": -9223372036854775809})", -9223372036854775809.0},
        {R"({"v": Infinity})", HUGE_VAL},
        {R"({"v": -Infinity})", -HUGE_VAL},
    };
    for (const auto& [json, expected] : cases)
    {
        const double back = ReadField<double>(json, 9.0);
        EXPECT_EQ(back, expected) << json;
        // -0.0 equals 0.0, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(back), std::signbit(expected)) << json;
    }
    // NaN is unequal to everything, itself included, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(ReadField<double>(R"({"v": NaN})", 9.0)));
    // One below the smallest int32, so a detour through 32 bits would show.
    EXPECT_EQ(ReadField<int64_t>(R"({"v": -2147483649})", 0), -2147483649ll);
    EXPECT_EQ(ReadField<uint64_t>(R"({"v": 18446744073709551615})", 0), 18446744073709551615ull);
    EXPECT_EQ(ReadField<int32_t>(R"({"v": -0})", 5), 0);
}

// The digits are the value's bytes with the lowest byte first, so 1 starts with "01". Without the
// flag the same value is an ordinary JSON number.
TEST(JsonTransferTest, HexUInt64BothWays)
{
    EXPECT_EQ(ReadField<uint64_t>(R"({"v": "0100000000000000"})", 0, kJsonUInt64AsHex), 1u);
    EXPECT_EQ(WriteField<uint64_t>(1, kJsonUInt64AsHex), R"({"v":"0100000000000000"})");
    EXPECT_EQ(WriteField<uint64_t>(1), R"({"v":1})");
    EXPECT_EQ(ReadField<uint64_t>(R"({"v": "efcdab8967452301"})", 0, kJsonUInt64AsHex), 0x0123456789abcdefull);
}

TEST(JsonTransferTest, BadHexUInt64IsReportedAndKeepsTheValue)
{
    // One text for each way to fail: too few digits, characters that are not digits, a number and
    // null. Other fields read null as zero, but here the old 42 has to stay.
    for (const char* json : {R"({"v": "01"})", R"({"v": "zz00000000000000"})", R"({"v": 5})", R"({"v": null})"})
    {
        // A new capture for each text, so that the count of one report belongs to this text alone.
        ReportCapture capture;
        EXPECT_EQ(ReadField<uint64_t>(json, 42, kJsonUInt64AsHex), 42u) << json;
        ASSERT_EQ(capture.Reports().size(), 1u) << json;
        EXPECT_EQ(capture.Reports()[0].message, "A hexadecimal UInt64 must be a string of 16 hexadecimal digits.");
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
}

struct Inner
{
    DECLARE_SERIALIZE(Inner)
    uint64_t id = 0;
    int32_t count = 0;
};
template <class TransferFunction>
void Inner::Transfer(TransferFunction& transfer)
{
    // Passes no hex flag itself. Whether id is written as hex depends on the flags of the field
    // that holds the Inner.
    TRANSFER(id);
    TRANSFER(count);
}

struct Outer
{
    DECLARE_SERIALIZE(Outer)
    Inner inner;
    uint64_t plain = 0;
};
template <class TransferFunction>
void Outer::Transfer(TransferFunction& transfer)
{
    // Called directly because the flag is meant for the whole member: it is handed down to the
    // fields that Inner transfers.
    transfer.Transfer(inner, "inner", kJsonUInt64AsHex);
    TRANSFER(plain);
}

// The inherited flag affects uint64 fields, so count stays a number. It also ends with the member
// it was given to: plain, transferred after inner, is written in decimal.
TEST(JsonTransferTest, HexFlagOfAClassFieldReachesItsUInt64s)
{
    Outer outer;
    outer.inner.id = 2;
    outer.inner.count = 3;
    outer.plain = 4;
    JsonWriteTransfer write;
    write.Transfer(outer, "o");
    core::string text;
    write.WriteToString(text);
    EXPECT_STREQ(text.c_str(), R"({"o":{"inner":{"id":"0200000000000000","count":3},"plain":4}})");

    Outer read;
    JsonReadTransfer transfer(text.c_str());
    transfer.Transfer(read, "o");
    EXPECT_EQ(read.inner.id, 2u);
    EXPECT_EQ(read.inner.count, 3);
    EXPECT_EQ(read.plain, 4u);
}

TEST(JsonReadTransferTest, IntArrays)
{
    struct Case
    {
        const char* json;
        std::vector<int32_t> expected;
        bool reportsError;
    };
    const Case cases[] = {
        {R"({"v": []})", {}, false},
        {R"({"v": null})", {}, false},
        {R"({"v": [1, "2", 3.5, true]})", {1, 2, 3, 0}, false},
        {R"({"v": {}})", {7, 8}, true},
        {R"({"v": "7"})", {7, 8}, true},
    };
    for (const Case& c : cases)
    {
        ReportCapture capture;
        dynamic_array<int32_t> values(kMemTest);
        // Two old elements, so that an emptied vector and an untouched one look different.
        values.push_back(7);
        values.push_back(8);
        values = ReadField(c.json, values);
        EXPECT_EQ(std::vector<int32_t>(values.begin(), values.end()), c.expected) << c.json;
        EXPECT_EQ(capture.Count("Unexpected node type."), c.reportsError ? 1 : 0) << c.json;
    }
}

// The array is created under kMemDefault but owns no storage yet, so the read may still choose the
// label: its elements are allocated under the one given to the transfer.
TEST(JsonReadTransferTest, ArrayWithoutStorageTakesTheTransferLabel)
{
    dynamic_array<int32_t> values(kMemDefault);
    JsonReadTransfer transfer(R"({"v": [1, 2]})", 0, kMemTest);
    transfer.Transfer(values, "v");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.get_memory_label(), kMemTest);
}

TEST(JsonReadTransferTest, NamedFieldsAreFoundOnlyInsideObjects)
{
    // Inner read from an array or a string finds none of its fields.
    for (const char* json : {R"({"o": [{"count": 5}]})", R"({"o": "count"})"})
    {
        Inner inner;
        inner.count = 9;
        JsonReadTransfer transfer(json);
        transfer.Transfer(inner, "o");
        // The answer is about "o", which was found. That the fields inside it were not does not
        // change it.
        EXPECT_TRUE(transfer.DidReadLastField()) << json;
        EXPECT_EQ(inner.count, 9) << json;
    }
    // Lookups without a name walk an array's elements, and stop at its end.
    JsonReadTransfer transfer(R"([4, 5])");
    // c starts at a value that is not in the array, so the failed third lookup must leave 77
    // behind.
    int32_t a = 0, b = 0, c = 77;
    transfer.Transfer(a, nullptr);
    transfer.Transfer(b, nullptr);
    transfer.Transfer(c, nullptr);
    EXPECT_FALSE(transfer.DidReadLastField());
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(c, 77);
    // And find nothing on an object.
    JsonReadTransfer onObject(R"({"v": 1})");
    int32_t d = 3;
    onObject.Transfer(d, nullptr);
    EXPECT_EQ(d, 3);
}

// Skipping takes both the mark on the field and the flag on the transfer. With both, the writer
// leaves the member out and the reader ignores it even when the text has it; with the mark alone
// the field behaves normally.
TEST(JsonTransferTest, MarkedFieldsAreSkippedOnlyUnderTheTransferFlag)
{
    for (uint32_t flags : {0u, uint32_t(kJsonSkipMarkedFields)})
    {
        const bool skipped = flags != 0;
        EXPECT_EQ(WriteField<int32_t>(5, kJsonSkipWhenMarked, flags), skipped ? "{}" : R"({"v":5})") << flags;
        JsonReadTransfer read(R"({"v": 5})", flags);
        int32_t value = 1;
        read.Transfer(value, "v", kJsonSkipWhenMarked);
        EXPECT_EQ(value, skipped ? 1 : 5) << flags;
        EXPECT_EQ(read.DidReadLastField(), !skipped) << flags;
    }
}

// The writer appends members without looking for an equal name, so both values are kept in the
// order of the calls.
TEST(JsonWriteTransferTest, RepeatedNamesGiveRepeatedMembersInOrder)
{
    JsonWriteTransfer write;
    int32_t a = 1, b = 2;
    write.Transfer(a, "x");
    write.Transfer(b, "x");
    core::string text;
    write.WriteToString(text);
    EXPECT_STREQ(text.c_str(), R"({"x":1,"x":2})");
    // The reader takes the first.
    EXPECT_EQ(ReadField<int32_t>(R"({"v": 1, "v": 2})", 0), 1);
}

TEST(JsonWriteTransferTest, PrettyPrintingIndentsByFourSpaces)
{
    JsonWriteTransfer write;
    dynamic_array<int32_t> values(kMemTest);
    values.push_back(1);
    write.Transfer(values, "v");
    core::string text;
    write.WriteToString(text, JsonWriteTransfer::kPretty);
    // The array's elements get lines of their own, a blank follows the colon, and the text ends
    // without a newline.
    EXPECT_STREQ(text.c_str(), "{\n    \"v\": [\n        1\n    ]\n}");
}

// The type name matters as well as the field: the rename table is asked for old names under
// "Renamed".
struct Renamed
{
    DECLARE_SERIALIZE(Renamed)
    int32_t speed = 0;
};
template <class TransferFunction>
void Renamed::Transfer(TransferFunction& transfer)
{
    TRANSFER(speed);
}

TEST(JsonReadTransferTest, OldFieldNamesAreTriedInsideClassesOnly)
{
    FieldRenameTable renames(true);
    // Registered in the opposite order to the one in which the names are tried, so the result 4
    // cannot come from the order of registration.
    renames.Register("Renamed", "m_Velocity", "speed");
    renames.Register("Renamed", "m_Speed", "speed");

    Renamed value;
    JsonReadTransfer transfer(R"({"r": {"m_Speed": 4, "m_Velocity": 5}})");
    transfer.SetLocalRenames(&renames);
    transfer.Transfer(value, "r");
    EXPECT_EQ(value.speed, 4);  // the set's order: "m_Speed" before "m_Velocity"

    // At the root there is no enclosing class: no renames.
    FieldRenameTable rootRenames(true);
    // The entry uses the field's own type, yet "old" is not tried for "v", because renames belong
    // to a class around the field and the root has none.
    rootRenames.Register("int", "old", "v");
    JsonReadTransfer root(R"({"old": 3})");
    root.SetLocalRenames(&rootRenames);
    int32_t v = 1;
    root.Transfer(v, "v");
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(root.DidReadLastField());
}

// Offsets are byte positions from 0. In the third level of detail, a raw bad byte is located
// exactly, at 7, whereas a lone surrogate is reported just after the closing quote of its string:
// 17 for the value and 9 for the member name.
TEST(JsonReadTransferTest, BadTextIsReportedWithItsOffsetAndChangesNothing)
{
    // 300 levels are too many: the bracket at offset 256 is the 257th and opens one level more
    // than allowed. `limit` stops at exactly kMaxJsonDepth levels and must still parse.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    std::string limit(kMaxJsonDepth, '[');
    limit += std::string(kMaxJsonDepth, ']');
    struct Case
    {
        std::string json;
        // Null means that the text parses without a report.
        const char* expected;
    };
    const Case cases[] = {
        {R"({"v": )", "JSON parse error at offset 6: Invalid value."},
        {R"({"v": 1} x)", "JSON parse error at offset 9: The document root must not be followed by other values."},
        {"", "JSON parse error at offset 0: The document is empty."},
        {"{\"v\": \"\xff\"}", "JSON parse error at offset 7: Invalid encoding in string."},
        {R"({"v": "caf\udddd"})", "JSON parse error at offset 17: a \\u escape names a lone surrogate"},
        {R"({"\udc00": 1})", "JSON parse error at offset 9: a \\u escape names a lone surrogate"},
        {deep, "JSON parse error at offset 256: nesting deeper than 256 levels"},
        // A NUL ends nothing: the whole buffer is the document.
        {std::string("{\"v\": 1}\0", 9),
         "JSON parse error at offset 8: The document root must not be followed by other values."},
        {std::string("{\"v\": 1} ") + '\0' + "{\"v\": 2}",
         "JSON parse error at offset 9: The document root must not be followed by other values."},
        {std::string("\0{\"v\": 1}", 9), "JSON parse error at offset 0: The document is empty."},
        {limit, nullptr},
    };
    for (const Case& c : cases)
    {
        ReportCapture capture;
        // The length is passed along because some texts contain a NUL. A plain C string would end
        // there, and the bytes behind it would go unnoticed.
        JsonReadTransfer transfer(c.json.data(), c.json.size(), 0);
        int32_t v = 5;
        transfer.Transfer(v, "v");
        // Holds for the accepted text too: its root is an array, where the name "v" finds nothing.
        EXPECT_EQ(v, 5);
        if (c.expected == nullptr)
        {
            EXPECT_FALSE(transfer.HasParseError());
            EXPECT_TRUE(capture.Reports().empty());
            continue;
        }
        EXPECT_TRUE(transfer.HasParseError()) << c.json;
        ASSERT_EQ(capture.Reports().size(), 1u) << c.json;
        EXPECT_EQ(capture.Reports()[0].message, c.expected);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
}

// --- round trips ------------------------------------------------------------------------------

struct Reference
{
    // The type name is given explicitly, so it differs from the name of the struct.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PPtr<Object>")
    int32_t instanceID = 0;
};
template <class TransferFunction>
void Reference::Transfer(TransferFunction& transfer)
{
    // Writes the two members of a stored reference, m_FileID and m_PathID, and not one called
    // instanceID. ShortestFloatTextAndReferenceShape pins that form.
    TransferObjectReference(instanceID, transfer);
}

// Puts a math type, a list of strings and a reference into one class, so that the round trip also
// covers classes inside a vector.
struct Waypoint
{
    DECLARE_SERIALIZE(Waypoint)
    Vector3f position = Vector3f(0, 0, 0);
    std::vector<core::string> labels;
    Reference target;
};
template <class TransferFunction>
void Waypoint::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(labels);
    TRANSFER(target);
}

// A new field needs a line in Transfer, a value in MakeEverything and preferably a direct check in
// the round-trip test. Comparing the texts cannot reveal a field that Transfer omits, since it is
// absent from both.
struct Everything
{
    DECLARE_SERIALIZE(Everything)
    bool flag = false;
    char letter = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    uint64_t hex = 0;
    float single = 0;
    float infinite = 0;
    double wide = 0;
    core::string text;
    Vector2f v2 = Vector2f(0, 0);
    Vector4f v4 = Vector4f(0, 0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
    ColorRGBA32 color32 = ColorRGBA32(0, 0, 0, 0);
    Matrix4x4f matrix;
    AABB bounds;
    AnimationCurve curve;
    Gradient gradient;
    Hash128 hash;
    std::vector<Waypoint> waypoints;
    std::vector<std::vector<int32_t>> grid;
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemTest);
    std::vector<Reference> references;
};
template <class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    TRANSFER(letter);
    TRANSFER(s8);
    TRANSFER(u8);
    TRANSFER(s16);
    TRANSFER(u16);
    TRANSFER(s32);
    TRANSFER(u32);
    TRANSFER(s64);
    TRANSFER(u64);
    // The same type as u64 in the other text form, so one round trip covers decimal and
    // hexadecimal.
    TRANSFER_WITH_FLAGS(hex, kJsonUInt64AsHex);
    TRANSFER(single);
    TRANSFER(infinite);
    TRANSFER(wide);
    TRANSFER(text);
    TRANSFER(v2);
    TRANSFER(v4);
    TRANSFER(rotation);
    TRANSFER(color);
    TRANSFER(color32);
    TRANSFER(matrix);
    TRANSFER(bounds);
    TRANSFER(curve);
    TRANSFER(gradient);
    TRANSFER(hash);
    TRANSFER(waypoints);
    TRANSFER(grid);
    TRANSFER(bytes);
    TRANSFER(references);
}

// Picks values that a narrower path would spoil: u8 is above the signed range, s64 needs more
// digits than a double holds in general, and u64 lies above the largest int64. They also differ
// from the defaults, so that a lost field shows.
Everything MakeEverything()
{
    Everything e;
    e.flag = true;
    e.letter = 'q';
    e.s8 = -100;
    e.u8 = 250;
    e.s16 = -30000;
    e.u16 = 60000;
    e.s32 = -2000000000;
    e.u32 = 4000000000u;
    e.s64 = -9000000000000000000LL;
    e.u64 = 18000000000000000000ull;
    e.hex = 0x0123456789abcdefull;
    e.single = 0.1f;
    // JSON has no number for infinity, so this relies on the writer and the reader agreeing on a
    // word for it.
    e.infinite = -std::numeric_limits<float>::infinity();
    e.wide = 1.0 / 3.0;
    // The quote and the backslash must be escaped in the text; the last two bytes are one UTF-8
    // character outside ASCII.
    e.text = "quote \" and \\ and \xc3\xa9";
    e.v2 = Vector2f(1.5f, -2.25f);
    e.v4 = Vector4f(1, 2, 3, 4);
    e.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    e.color = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    e.color32 = ColorRGBA32(255, 0, 0, 128);
    for (int i = 0; i < 16; ++i)
        e.matrix.m_Data[i] = float(i) * 0.5f;
    e.bounds.m_Center = Vector3f(1, 2, 3);
    e.bounds.m_Extent = Vector3f(4, 5, 6);
    e.curve.AddKey(Keyframe(0.f, 1.f, 0.f, 0.f));
    e.curve.AddKey(Keyframe(1.f, 2.f, 0.5f, 0.5f));
    // i * 17 gives 0x00, 0x11 and so on up to 0xFF, so every hex digit occurs.
    for (int i = 0; i < 16; ++i)
        e.hash.Bytes()[i] = uint8_t(i * 17);
    Waypoint w;
    w.position = Vector3f(7, 8, 9);
    // The empty label in the middle, like the empty row of the grid, must keep its place and not
    // be dropped.
    w.labels = {"a", "", "c"};
    w.target.instanceID = -12;
    e.waypoints = {w, Waypoint()};
    e.grid = {{1, 2}, {}, {3}};
    for (uint8_t b : {0, 1, 254, 255})
        e.bytes.push_back(b);
    // The second reference stays at 0, so a null reference makes the trip as well.
    e.references.resize(2);
    e.references[0].instanceID = 42;
    return e;
}

// Takes a non-const reference because writing runs the same Transfer as reading, which needs to be
// able to change the object.
std::string WriteEverything(Everything& e, int options)
{
    JsonWriteTransfer write;
    write.Transfer(e, "Base");
    core::string text;
    write.WriteToString(text, options);
    return text.c_str();
}

TEST(JsonTransferTest, CoreValueTypesRoundTripToIdenticalText)
{
    for (int options : {int(JsonWriteTransfer::kCompact), int(JsonWriteTransfer::kPretty)})
    {
        Everything original = MakeEverything();
        const std::string first = WriteEverything(original, options);

        ReportCapture capture;
        Everything read;
        JsonReadTransfer transfer(first.c_str(), 0, kMemTest);
        transfer.Transfer(read, "Base");
        EXPECT_TRUE(capture.Reports().empty());
        // Writing the object again compares all transferred fields at once, including types for
        // which this test has no direct comparison.
        EXPECT_EQ(WriteEverything(read, options), first);

        // The direct checks are needed beside the text: a value lost by the writer would be
        // missing from both texts, and they would still agree.
        EXPECT_EQ(read.single, 0.1f);
        EXPECT_TRUE(std::isinf(read.infinite) && read.infinite < 0);
        EXPECT_EQ(read.wide, 1.0 / 3.0);
        EXPECT_EQ(read.hex, 0x0123456789abcdefull);
        EXPECT_EQ(read.u64, 18000000000000000000ull);
        EXPECT_EQ(read.s64, -9000000000000000000LL);
        EXPECT_STREQ(read.text.c_str(), original.text.c_str());
        EXPECT_EQ(read.color32.AsUInt32(), original.color32.AsUInt32());
        ASSERT_EQ(read.waypoints.size(), 2u);
        EXPECT_EQ(read.waypoints[0].labels.size(), 3u);
        EXPECT_EQ(read.waypoints[0].target.instanceID, -12);
        EXPECT_EQ(read.grid, original.grid);
        EXPECT_EQ(read.references[0].instanceID, 42);
        EXPECT_EQ(read.curve.GetKeyCount(), 2);
    }
}

// A float is written with the fewest digits that read back to it, so 0.1f gives 0.1 and not the
// longer digits of its value as a double. A whole number keeps ".0". In a reference the instance
// id goes into m_FileID, and m_PathID is 0.
TEST(JsonTransferTest, ShortestFloatTextAndReferenceShape)
{
    EXPECT_EQ(WriteField<float>(0.1f), R"({"v":0.1})");
    EXPECT_EQ(WriteField<float>(1.f), R"({"v":1.0})");
    EXPECT_EQ(WriteField<Reference>(Reference{7}), R"({"v":{"m_FileID":7,"m_PathID":0}})");
}

// Typeless data takes two calls in a fixed order: the first handles the name and the size, the
// second the bytes. On reading, the size comes back first so that the caller can provide the
// buffer. Each byte becomes two digits, high digit first, so 3 bytes give 6.
TEST(JsonTransferTest, TypelessDataTravelsAsHexDigits)
{
    JsonWriteTransfer write;
    uint8_t bytes[3] = {0x01, 0xab, 0xff};
    uint32_t size = 3;
    write.TransferTypeless(&size, "blob");
    write.TransferTypelessData(size, bytes);
    core::string text;
    write.WriteToString(text);
    EXPECT_STREQ(text.c_str(), R"({"blob":"01abff"})");

    JsonReadTransfer read(text.c_str());
    uint32_t readSize = 0;
    read.TransferTypeless(&readSize, "blob");
    ASSERT_EQ(readSize, 3u);
    uint8_t readBytes[3] = {};
    read.TransferTypelessData(readSize, readBytes);
    EXPECT_EQ(std::vector<uint8_t>(readBytes, readBytes + 3), std::vector<uint8_t>(bytes, bytes + 3));

    ReportCapture capture;
    // The length is even, so it is the "g" that makes the text invalid. The size is set to 0 and
    // does not keep its old 9, so a caller that goes on has no bytes to fetch.
    JsonReadTransfer bad(R"({"blob": "0g"})");
    uint32_t badSize = 9;
    bad.TransferTypeless(&badSize, "blob");
    EXPECT_EQ(badSize, 0u);
    EXPECT_EQ(capture.Count("Typeless data must be a string of hexadecimal digit pairs."), 1);
}
}  // namespace json_transfer_tests
