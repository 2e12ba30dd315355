// The stored-type conversion table through the checked reader, and the
// layout-mismatch reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Persistence/Transfer/TypeReferenceTransfer.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"

namespace stored_type_conversion_tests
{
// Reads hand-made stored bytes into a field of another current type and compares the outcome.
// Stored lays a value out in either byte order, ReadConverted wraps those bytes in a one-field
// type tree and runs CheckedReadValue on a Holder, and both must be given the same swap value. The
// fixture sets up the type registry and the converter table that these reads depend on. The
// layout-mismatch test stands apart: it calls ReportLayoutMismatch directly and compares the
// captured text.
template <class T>
struct Holder
{
    static const char* GetTypeString() { return "Holder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
    T value;
};

// Reads `value` of current type T from a stored field of `storedType` whose
// bytes are `bytes` (already in the stored byte order).
template <class T>
T ReadConverted(const char* storedType, std::vector<uint8_t> bytes, bool swap, T initial)
{
    // A new tree already has its root as node 0, so the root is named here without being added.
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, "Holder");
    tree.SetFieldName(0, "Base");
    TypeTreeIterator field = tree.AddChild(tree.Root());
    tree.SetTypeName(field.GetIndex(), storedType);
    tree.SetFieldName(field.GetIndex(), "value");
    // The single field is the whole stored object, so field and root share one size: a stored
    // UInt64 gives 8 for both.
    tree.GetNode(field.GetIndex()).m_ByteSize = int32_t(bytes.size());
    tree.GetNode(0).m_ByteSize = int32_t(bytes.size());

    dynamic_array<uint8_t> data(kMemTest);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    // The starting value is what comes back when nothing is converted, so callers pass one that
    // differs from a converted result.
    Holder<T> holder{initial};
    CheckedReadValue(holder, tree, data, swap ? uint32_t(kSwapEndianess) : 0u);
    return holder.value;
}

template <class V>
std::vector<uint8_t> Stored(V value, bool swap)
{
    // The parameter is a copy, so swapping leaves the caller's value alone. An int32_t 300
    // (0x0000012C) becomes the bytes 2C 01 00 00 unswapped and 00 00 01 2C swapped on a
    // little-endian host.
    if (swap)
        SwapEndianBytes(value);
    std::vector<uint8_t> bytes(sizeof(V));
    std::memcpy(bytes.data(), &value, sizeof(V));
    return bytes;
}

class StoredTypeConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateTypeRegistry();
        RegisterAllConverters();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp, so the converters go while the registry
        // still exists.
        ClearConverters();
        DestroyTypeRegistry();
    }
};

TEST_F(StoredTypeConversionTest, TheTableHasItsSeventyNinePairs)
{
    EXPECT_EQ(GetConverterCount(), 79);
    const char* integers[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* targets[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    // Eight stored types times nine targets make 72 of the 79 pairs, counting same-name pairs such
    // as int to int.
    for (const char* stored : integers)
        for (const char* current : targets)
            EXPECT_NE(FindConverter(stored, current), nullptr) << stored << " -> " << current;
    // The other seven pairs are int to float, float to double and back, and Type* from UInt16,
    // SInt16, int and unsigned int.
    EXPECT_NE(FindConverter("int", "float"), nullptr);
    EXPECT_EQ(FindConverter("unsigned int", "float"), nullptr);
    EXPECT_EQ(FindConverter("SInt64", "int"), nullptr) << "no row for a stored SInt64";
    EXPECT_EQ(FindConverter("UInt8", "Type*"), nullptr);
    EXPECT_NE(FindConverter("SInt16", "Type*"), nullptr);
    // TearDown clears the table again after this, so clearing an empty table has to work.
    ClearConverters();
    EXPECT_EQ(FindConverter("int", "float"), nullptr);
}

TEST_F(StoredTypeConversionTest, IntegerConversionsInBothByteOrders)
{
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "big-endian" : "little-endian");
        // Narrowing keeps the low byte: 300 is 0x12C, and 0x2C is 44.
        EXPECT_EQ(ReadConverted<uint8_t>("int", Stored<int32_t>(300, swap), swap, 0), 44);
        // A signed source is sign-extended before it becomes unsigned, so -1 fills all 32 bits.
        EXPECT_EQ(ReadConverted<uint32_t>("SInt8", Stored<int8_t>(-1, swap), swap, 0), 0xFFFFFFFFu);
        EXPECT_EQ(ReadConverted<int32_t>("UInt8", Stored<uint8_t>(255, swap), swap, 0), 255);
        EXPECT_EQ(ReadConverted<uint64_t>("SInt16", Stored<int16_t>(-2, swap), swap, 0), 0xFFFFFFFFFFFFFFFEull);
        // An unsigned source is zero-extended: the result is 4294967295, where sign extension
        // would give -1.
        EXPECT_EQ(ReadConverted<int64_t>("unsigned int", Stored<uint32_t>(0xFFFFFFFF, swap), swap, 0), 0xFFFFFFFFll);
        EXPECT_EQ(ReadConverted<int8_t>("UInt64", Stored<uint64_t>(0x1234567890ABCDEFull, swap), swap, 0),
                  int8_t(0xEF));
        EXPECT_EQ(ReadConverted<int32_t>("UInt16", Stored<uint16_t>(0xFFFF, swap), swap, 0), 0xFFFF);
        EXPECT_EQ(ReadConverted<bool>("int", Stored<int32_t>(-1, swap), swap, false), true);
        // Starting from true shows that false was really written and not left over.
        EXPECT_EQ(ReadConverted<bool>("UInt16", Stored<uint16_t>(0, swap), swap, true), false);
        EXPECT_EQ(ReadConverted<int32_t>("bool", Stored<uint8_t>(1, swap), swap, 0), 1);
        EXPECT_FLOAT_EQ(ReadConverted<float>("int", Stored<int32_t>(-7, swap), swap, 0.0f), -7.0f);
        EXPECT_DOUBLE_EQ(ReadConverted<double>("float", Stored<float>(1.5f, swap), swap, 0.0), 1.5);
        // 1e300 is beyond the float range of about 3.4e38, so the narrowed value is infinity.
        EXPECT_TRUE(std::isinf(ReadConverted<float>("double", Stored<double>(1e300, swap), swap, 0.0f)));
    }
}

TEST_F(StoredTypeConversionTest, ClassIdsBecomeTypeRecords)
{
    // Class id 0 is a real type, so a stored 0 must not turn into null. Reads that expect null
    // start from this record and reads that expect the record start from null, which exposes a
    // conversion that writes nothing.
    const TypeRecord* object = FindTypeByClassID(0);
    ASSERT_NE(object, nullptr);
    const TypeRecord* none = nullptr;
    EXPECT_EQ(ReadConverted<const TypeRecord*>("UInt16", Stored<uint16_t>(0xFFFF, false), false, object), none);
    // The 32-bit value here is 65535, not -1, and it still means no type, just as the 16-bit
    // 0xFFFF does.
    EXPECT_EQ(ReadConverted<const TypeRecord*>("int", Stored<int32_t>(0xFFFF, false), false, object), none);
    EXPECT_EQ(ReadConverted<const TypeRecord*>("SInt16", Stored<int16_t>(-1, true), true, object), none);
    EXPECT_EQ(ReadConverted<const TypeRecord*>("int", Stored<int32_t>(0, false), false, none), object);
    EXPECT_EQ(ReadConverted<const TypeRecord*>("unsigned int", Stored<uint32_t>(0, true), true, none), object);
    EXPECT_EQ(ReadConverted<const TypeRecord*>("Type*", Stored<int32_t>(0, false), false, none), object)
        << "an equal stored type is read directly";
}

TEST_F(StoredTypeConversionTest, WithoutARowTheFieldKeepsItsValue)
{
    // A converted value would be 2, and a raw copy of the float's bits would be 0x40000000, so 17
    // shows that the field was not touched.
    EXPECT_EQ(ReadConverted<int32_t>("float", Stored<float>(2.0f, false), false, 17), 17);
    EXPECT_EQ(ReadConverted<int32_t>("SInt64", Stored<int64_t>(5, false), false, 17), 17);
}

TEST(LayoutMismatchTest, ReportsNameTheClassOrTheScript)
{
    // The two records are given nothing but a className, so that name decides between the script
    // wording and the builtin wording.
    TypeRecord behaviour;
    behaviour.className = "QuarnBehaviour";
    TypeRecord mesh;
    mesh.className = "Mesh";
    struct Case
    {
        const TypeRecord* type;
        const char* scriptNamespace;
        const char* scriptClass;
        const char* expected;
    };
    // A null script class gives the "unknown or not yet loaded" text, and an empty namespace drops
    // the dot: "Station", not ".Station".
    const Case cases[] = {
        {&behaviour, nullptr, nullptr,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. "
         "(Read 12 bytes but expected 16 bytes)\nDid you #ifdef OMBRA_EDITOR a section of your serialized "
         "properties in any of your scripts?"},
        {&behaviour, "Metro", "TrainLine",
         "A script behaviour (probably Metro.TrainLine?) has a different serialization layout when loading. "
         "(Read 12 bytes but expected 16 bytes)\nDid you #ifdef OMBRA_EDITOR a section of your serialized "
         "properties in any of your scripts?"},
        {&behaviour, "", "Station",
         "A script behaviour (probably Station?) has a different serialization layout when loading. "
         "(Read 12 bytes but expected 16 bytes)\nDid you #ifdef OMBRA_EDITOR a section of your serialized "
         "properties in any of your scripts?"},
        {&mesh, nullptr, nullptr,
         "Mismatched serialization in the builtin class 'Mesh'. (Read 12 bytes but expected 16 bytes)"},
        {nullptr, nullptr, nullptr,
         "Mismatched serialization in an unknown class. (Read 12 bytes but expected 16 bytes)"},
    };
    for (const Case& c : cases)
    {
        // A new capture per case keeps the count of one report from including earlier cases.
        ReportCapture capture;
        // The expected size (16) is passed before the size read (12), while the message prints
        // them the other way round.
        ReportLayoutMismatch(c.type, 16, 12, c.scriptNamespace, c.scriptClass);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.expected);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    }
}
}  // namespace stored_type_conversion_tests
