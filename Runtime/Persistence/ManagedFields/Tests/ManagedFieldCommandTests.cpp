// Managed-field commands over real managed classes: the handler table, the
// shape of command lists, value-in-value addressing, the stored bytes and
// type-tree nodes of the built-in types, and managed arrays and lists.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"

// The engine's managed value types this table serves, as the managed API
// lays them out (this test binary does not link the managed API).
namespace OmbraEngine
{
// Has an entry of its own in the handler table, so it becomes one command without children and
// needs no Serializable flag, unlike Inner and Outer.
struct Vector3
{
    float x, y, z;
    QUARN_STRUCT("OmbraEngine", Vector3)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(z);
    }
};
// Stored as four bytes in the order r, g, b, a in either byte order; it is not treated as one
// 32-bit number that would be swapped.
struct Color32
{
    std::uint8_t r, g, b, a;
    QUARN_STRUCT("OmbraEngine", Color32)
    {
        QUARN_FIELD(r);
        QUARN_FIELD(g);
        QUARN_FIELD(b);
        QUARN_FIELD(a);
    }
};
// Column-major, as the engine's matrix.
struct Matrix4x4
{
    // The order in memory goes down the columns, while the stored form goes along the rows: the
    // float after m00 is m10 here and m01 in the stored bytes.
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    QUARN_STRUCT("OmbraEngine", Matrix4x4)
    {
        QUARN_FIELD(m00);
        QUARN_FIELD(m10);
        QUARN_FIELD(m20);
        QUARN_FIELD(m30);
        QUARN_FIELD(m01);
        QUARN_FIELD(m11);
        QUARN_FIELD(m21);
        QUARN_FIELD(m31);
        QUARN_FIELD(m02);
        QUARN_FIELD(m12);
        QUARN_FIELD(m22);
        QUARN_FIELD(m32);
        QUARN_FIELD(m03);
        QUARN_FIELD(m13);
        QUARN_FIELD(m23);
        QUARN_FIELD(m33);
    }
};
}  // namespace OmbraEngine

namespace managed_field_tests
{
// A struct without a table entry, so it is stored as a nested value through its fields: 12 bytes
// of position and 4 of count, 16 in all.
struct Inner
{
    OmbraEngine::Vector3 position;
    std::int32_t count;
    QUARN_STRUCT("Tests", Inner)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(position);
        QUARN_FIELD(count);
    }
};
// The second level of nesting: 16 bytes of Inner and 4 of weight make the 20 bytes the type-tree
// test expects. A field in Inner must be addressed through both structs.
struct Outer
{
    Inner inner;
    float weight;
    QUARN_STRUCT("Tests", Outer)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(inner);
        QUARN_FIELD(weight);
    }
};

// Covers the built-in types, nested structs, an array and a list. The tests count on the
// registration order: "numbers" is command 11, "tint" is stored at byte 36, and the count of
// "numbers" at byte 104. A field put in between moves all that follows.
class Sample : public quarn::Object
{
public:
    bool flag = false;
    std::int32_t number = 0;
    std::uint8_t byte = 0;
    char16_t letter = 0;
    Outer outer{};
    OmbraEngine::Color32 tint{};
    OmbraEngine::Matrix4x4 matrix{};
    quarn::Ref<quarn::Array<std::int32_t>> numbers;
    quarn::Ref<quarn::List<float>> weights;
    // Registered as private and so left out of the lists; the round trip shows that its value does
    // not travel.
    std::int32_t hidden = 0;
    QUARN_CLASS("Tests", Sample, quarn::Object)
    {
        QUARN_FIELD(flag);
        QUARN_FIELD(number);
        QUARN_FIELD(byte);
        QUARN_FIELD(letter);
        QUARN_FIELD(outer);
        QUARN_FIELD(tint);
        QUARN_FIELD(matrix);
        QUARN_FIELD(numbers);
        QUARN_FIELD(weights);
        QUARN_FIELD(hidden, quarn::FieldFlags::Private);
    }
};

// Shows where a derived class's own field goes: behind all the fields of its base.
class Derived : public Sample
{
public:
    std::int16_t extra = 0;
    QUARN_CLASS("Tests", Derived, Sample) { QUARN_FIELD(extra); }
};

// A string with a non-ASCII character, one left null, and an array that holds a null string.
class Texts : public quarn::Object
{
public:
    quarn::Ref<quarn::String> title;
    quarn::Ref<quarn::String> missing;
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> lines;
    QUARN_CLASS("Tests", Texts, quarn::Object)
    {
        QUARN_FIELD(title);
        QUARN_FIELD(missing);
        QUARN_FIELD(lines);
    }
};

// Stored with an integer speed; the class now holds a float and one more field.
class StoredSpeed : public quarn::Object
{
public:
    std::int32_t speed = 0;
    bool flag = false;
    QUARN_CLASS("Tests", StoredSpeed, quarn::Object)
    {
        QUARN_FIELD(speed);
        QUARN_FIELD(flag);
    }
};
// Paired with StoredSpeed by field name: "speed" changes its type, "extra" is not in the stored
// data, and "flag" comes after it. The default of 5 shows whether the read left "extra" alone.
class CurrentSpeed : public quarn::Object
{
public:
    float speed = 0;
    std::int32_t extra = 5;
    bool flag = false;
    QUARN_CLASS("Tests", CurrentSpeed, quarn::Object)
    {
        QUARN_FIELD(speed);
        QUARN_FIELD(extra);
        QUARN_FIELD(flag);
    }
};

// The smallest case of padding: one byte followed by a field that starts at the next multiple of
// four.
class FlagThenInt : public quarn::Object
{
public:
    bool flag = false;
    std::int32_t value = 0;
    QUARN_CLASS("Tests", FlagThenInt, quarn::Object)
    {
        QUARN_FIELD(flag);
        QUARN_FIELD(value);
    }
};

// Names outside "System" are looked up in the image of Vector3, so an engine type counts as
// present when this program registers it.
quarn::Class* Resolve(const char* namespaze, const char* name)
{
    if (std::strcmp(namespaze, "System") == 0)
        return quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), namespaze, name);
    quarn::Image* image = quarn::ScriptingClassGetImage(quarn::ClassOf<OmbraEngine::Vector3>());
    return quarn::ScriptingClassFromName(image, namespaze, name);
}

// The four tables used by several tests, built anew for each test that makes one. The checked-read
// and remap tables are made by the single test that needs them.
struct Tables
{
    FieldHandlerTable read, swapped, write, typeTree;
    Tables()
    {
        BuildFieldHandlerTable(read, kTransferKindRead, &Resolve);
        BuildFieldHandlerTable(swapped, kTransferKindReadSwapped, &Resolve);
        BuildFieldHandlerTable(write, kTransferKindWrite, &Resolve);
        BuildFieldHandlerTable(typeTree, kTransferKindTypeTree, &Resolve);
    }
};

// The caller picks the table and with it the kind of the handlers. The list must then run with the
// transfer of that kind.
template <class T>
SerializationCommandList Commands(const FieldHandlerTable& table)
{
    SerializationCommandList list(kMemTest);
    BuildCommandList(table, quarn::ClassOf<T>(), list);
    return list;
}

// Writes the object as the root and copies the result into a std::vector, which the tests can
// compare with a literal list of bytes. The swap flag goes to the transfer; the command list is
// the same for both byte orders.
template <class T>
std::vector<uint8_t> Write(const Tables& tables, quarn::Ref<T> object, uint32_t flags = 0)
{
    const SerializationCommandList list = Commands<T>(tables.write);
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    RunSerializationCommands(list, object.Get(), quarn::ClassOf<T>(), &transfer);
    transfer.FinishWriting();
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// The backend is named by the caller and T follows from the object. Nothing ties the table to the
// backend at compile time, so pass "swapped" with BinaryReadSwappedTransfer and "read" with
// BinaryReadTransfer.
template <class Backend, class T>
void Read(const FieldHandlerTable& table, quarn::Ref<T> object, const std::vector<uint8_t>& bytes)
{
    const SerializationCommandList list = Commands<T>(table);
    dynamic_array<uint8_t> buffer(kMemTest);
    // The cache reader works on a dynamic_array, so the bytes are copied into one, which has to
    // live until the commands have run.
    for (uint8_t b : bytes)
        buffer.push_back(b);
    MemoryCacheReader cacher(buffer);
    Backend transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    RunSerializationCommands(list, object.Get(), quarn::ClassOf<T>(), &transfer);
}

// The fractions are all exact in binary, so the tests can compare floats for equality. 200 does
// not fit a signed byte and -7 needs the sign, which shows up a wrong width or sign.
quarn::Ref<Sample> MakeSample()
{
    auto sample = quarn::New<Sample>();
    sample->flag = true;
    sample->number = -7;
    sample->byte = 200;
    sample->letter = u'Q';
    sample->outer.inner.position = {1.5f, 2.5f, 3.5f};
    sample->outer.inner.count = 42;
    sample->outer.weight = 0.25f;
    sample->tint = {255, 0, 0, 128};
    // Numbers the floats in memory order, down the columns: m10 is 1, m01 is 4 and m31 is 7.
    float* m = &sample->matrix.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    sample->numbers = quarn::Array<std::int32_t>::From({1, 2, 3});
    sample->weights = quarn::New<quarn::List<float>>();
    sample->weights->Add(0.5f);
    sample->weights->Add(1.5f);
    // Differs from the default of 0, so a read that yields 0 proves the value was not stored.
    sample->hidden = 99;
    return sample;
}

TEST(ManagedFieldTableTest, EntriesFollowTheRegistrationOrderWithTheirFlags)
{
    Tables tables;
    // Classes this program has, in table order (the engine structs it lacks are left out;
    // the wrappers come from the wrapper tests of this binary).
    std::vector<std::string> names;
    // Collects the names in the order of the entries, so a missing entry, an extra one and a
    // changed order all fail the same comparison.
    for (const FieldHandlerEntry& entry : tables.write.entries)
        names.push_back(std::string(quarn::ScriptingClassGetNamespace(entry.klass)) + "." +
                        quarn::ScriptingClassGetName(entry.klass));
    EXPECT_EQ(names, (std::vector<std::string>{"System.Int32",
                                               "System.Boolean",
                                               "System.Single",
                                               "System.String",
                                               "OmbraEngine.Vector3",
                                               "System.Byte",
                                               "System.Int16",
                                               "System.Int64",
                                               "System.Char",
                                               "OmbraEngine.Matrix4x4",
                                               "OmbraEngine.Color32",
                                               "OmbraEngine.PropertyName",
                                               "OmbraEngine.AnimationCurve",
                                               "OmbraEngine.Gradient",
                                               "OmbraEngine.RectOffset",
                                               "System.SByte",
                                               "System.UInt16",
                                               "System.UInt32",
                                               "System.UInt64",
                                               "System.Double"}));
    const FieldHandlerEntry& boolean = FindFieldHandlerEntry(tables.write, quarn::ClassOf<bool>());
    const FieldHandlerEntry& byte = FindFieldHandlerEntry(tables.write, quarn::ClassOf<std::uint8_t>());
    const FieldHandlerEntry& character = FindFieldHandlerEntry(tables.write, quarn::ClassOf<char16_t>());
    const FieldHandlerEntry& uint16 = FindFieldHandlerEntry(tables.write, quarn::ClassOf<std::uint16_t>());
    // Boolean and Byte share a handler, as do Char and UInt16. The meta flags of the entry are all
    // that tells the two of a pair apart, so they must be taken from the entry and not from the
    // handler.
    EXPECT_EQ(boolean.metaFlags, 0x100);
    EXPECT_EQ(byte.metaFlags, 0);
    EXPECT_EQ(byte.single, boolean.single);
    EXPECT_EQ(character.metaFlags, 0x2000000);
    EXPECT_EQ(uint16.metaFlags, 0);
    EXPECT_EQ(uint16.single, character.single);
    // A class without an entry is a nested value.
    EXPECT_EQ(&FindFieldHandlerEntry(tables.write, quarn::ClassOf<Outer>()), &tables.write.nestedEntry);
}

TEST(ManagedFieldCommandListTest, BaseFieldsFirstNestedValuesWithTheirChildren)
{
    Tables tables;
    // Derived adds one field to Sample, so the list shows the base fields, the nested ones and the
    // class's own in a single sequence.
    const SerializationCommandList list = Commands<Derived>(tables.write);
    std::vector<std::string> names;
    std::vector<int32_t> children;
    for (const SerializationCommand& command : list)
    {
        names.push_back(command.fieldName);
        children.push_back(command.childCount);
    }
    // "hidden" is private without SerializeField: not serialized.
    EXPECT_EQ(names, (std::vector<std::string>{"flag", "number", "byte", "letter", "outer", "inner", "position",
                                               "count", "weight", "tint", "matrix", "numbers", "weights", "extra"}));
    // A child count covers all the commands below, not just the direct fields. "outer" has two
    // fields but counts 4: inner, position, count and weight. "position" has a handler of its own
    // and counts 0.
    EXPECT_EQ(children, (std::vector<int32_t>{0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list[0].metaFlags, 0x100);  // Boolean
    EXPECT_EQ(list[2].metaFlags, 0);      // Byte
    EXPECT_EQ(list[3].metaFlags, 0x2000000);
    // Command 11 is "numbers": arrays go through the handler of the table for arrays, not through
    // the entry of their element class.
    EXPECT_EQ(list[11].handler, tables.write.arrayHandler);
}

TEST(ManagedFieldBytesTest, StoredFormsOfTheBuiltInTypes)
{
    Tables tables;
    auto padded = quarn::New<FlagThenInt>();
    padded->flag = true;
    padded->value = 0x01020304;
    // The flag takes one byte and three of padding; the integer follows with its lowest byte
    // first.
    EXPECT_EQ(Write(tables, padded), (std::vector<uint8_t>{1, 0, 0, 0, 4, 3, 2, 1}));

    const std::vector<uint8_t> bytes = Write(tables, MakeSample());
    // flag(1)+pad(3), number(4), byte(1)+pad(3), letter(2)+pad(2), position(12), count(4), weight(4), tint(4)
    ASSERT_GE(bytes.size(), 36u + 64u);
    // Byte 36 is the sum of what comes before: 4 + 4 + 4 + 4 for the padded small fields and the
    // number, 12 + 4 for "inner" and 4 for "weight".
    const std::vector<uint8_t> tint(bytes.begin() + 36, bytes.begin() + 40);
    EXPECT_EQ(tint, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x80}));
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 28, 4);
    EXPECT_EQ(count, 42);  // the value inside the value inside the object
    std::vector<float> matrix(16);
    std::memcpy(matrix.data(), bytes.data() + 40, 64);
    // The member values 0 to 15 come out as the first row 0, 4, 8, 12: the matrix is turned from
    // columns to rows on the way.
    EXPECT_EQ(matrix, (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));

    // In the other byte order the colour keeps its byte order.
    const std::vector<uint8_t> swapped = Write(tables, MakeSample(), kSwapEndianess);
    // The offset is the same as above, since swapping changes the order inside a value and not its
    // size.
    EXPECT_EQ(std::vector<uint8_t>(swapped.begin() + 36, swapped.begin() + 40),
              (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x80}));
}

TEST(ManagedFieldRoundTripTest, BothByteOrdersReadBackTheValues)
{
    Tables tables;
    for (bool swap : {false, true})
    {
        // The write uses one table for both orders; the read needs the table and the backend of
        // its order.
        const std::vector<uint8_t> bytes = Write(tables, MakeSample(), swap ? kSwapEndianess : 0u);
        auto read = quarn::New<Sample>();
        if (swap)
            Read<BinaryReadSwappedTransfer>(tables.swapped, read, bytes);
        else
            Read<BinaryReadTransfer>(tables.read, read, bytes);
        EXPECT_TRUE(read->flag) << swap;
        EXPECT_EQ(read->number, -7) << swap;
        EXPECT_EQ(read->byte, 200) << swap;
        EXPECT_EQ(read->letter, u'Q') << swap;
        EXPECT_EQ(read->outer.inner.position.y, 2.5f) << swap;
        EXPECT_EQ(read->outer.inner.count, 42) << swap;
        EXPECT_EQ(read->outer.weight, 0.25f) << swap;
        EXPECT_EQ(read->tint.a, 128) << swap;
        // m31 is the eighth float in memory and so 7. It would be 13 if the read left the rows and
        // columns exchanged.
        EXPECT_EQ(read->matrix.m31, 7.f) << swap;
        ASSERT_TRUE(read->numbers) << swap;
        EXPECT_EQ(read->numbers->Length(), 3) << swap;
        EXPECT_EQ((*read->numbers)[2], 3) << swap;
        ASSERT_TRUE(read->weights) << swap;
        EXPECT_EQ(read->weights->Count(), 2) << swap;
        EXPECT_EQ((*read->weights)[1], 1.5f) << swap;
        // 99 in the source, 0 here: the new object keeps its default.
        EXPECT_EQ(read->hidden, 0) << swap;
    }
}

TEST(ManagedArrayTest, SameLengthReusesOtherLengthReplacesNullListGrows)
{
    Tables tables;
    auto source = MakeSample();
    // MakeSample puts in two weights; these three make five, so the null list below has to be made
    // and filled well beyond its start.
    source->weights->Add(2.5f);
    source->weights->Add(3.5f);
    source->weights->Add(4.5f);  // 5 stored elements
    const std::vector<uint8_t> bytes = Write(tables, source);

    auto same = quarn::New<Sample>();
    // Three elements, as many as are stored: the read fills this very array, so whoever else
    // refers to it sees the new values.
    same->numbers = quarn::Array<std::int32_t>::New(3);
    quarn::ArrayBase* kept = same->numbers.Get();
    Read<BinaryReadTransfer>(tables.read, same, bytes);
    EXPECT_EQ(same->numbers.Get(), kept);
    EXPECT_EQ((*same->numbers)[0], 1);

    auto other = quarn::New<Sample>();
    // Seven elements against three stored: an array has a fixed length, so another has to take its
    // place.
    other->numbers = quarn::Array<std::int32_t>::New(7);
    quarn::ArrayBase* replaced = other->numbers.Get();
    Read<BinaryReadTransfer>(tables.read, other, bytes);
    EXPECT_NE(other->numbers.Get(), replaced);
    EXPECT_EQ(other->numbers->Length(), 3);
    ASSERT_TRUE(other->weights);  // was null
    EXPECT_EQ(other->weights->Count(), 5);
    EXPECT_EQ((*other->weights)[4], 4.5f);
}

TEST(ManagedArrayTest, ACorruptCountFailsTheReadOnceAndLeavesTheFieldEmpty)
{
    Tables tables;
    // The array and the list are null and stored as a count of 0 each, which puts the counts at
    // bytes 104 and 108.
    auto source = quarn::New<Sample>();
    std::vector<uint8_t> bytes = Write(tables, source);
    // The count of "numbers" follows the 104 bytes of fixed fields.
    const int32_t huge = 0x7fffffff;
    std::memcpy(bytes.data() + 104, &huge, 4);

    ReportCapture capture;
    auto read = quarn::New<Sample>();
    // Two old elements, to show that a failed read empties the field instead of keeping what was
    // there.
    read->numbers = quarn::Array<std::int32_t>::From({9, 9});
    Read<BinaryReadTransfer>(tables.read, read, bytes);
    // The list that follows "numbers" does not add a second report.
    EXPECT_EQ(capture.Reports().size(), 1u);
    ASSERT_TRUE(read->numbers);
    EXPECT_EQ(read->numbers->Length(), 0);
}

TEST(ManagedStringTest, NullWritesEmptyAndEmptyReadsBackAsAString)
{
    Tables tables;
    auto source = quarn::New<Texts>();
    source->title = quarn::Str("Caf\xc3\xa9");
    // Element 1 stays null.
    source->lines = quarn::Array<quarn::Ref<quarn::String>>::New(2);
    (*source->lines)[0] = quarn::Str("a");
    const std::vector<uint8_t> bytes = Write(tables, source);
    // "title": 5 UTF-8 bytes + 3 padding; "missing": int32 0 and nothing else;
    // "lines": count 2, "a" + padding, then the null element as "".
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 'C', 'a', 'f', 0xc3, 0xa9, 0, 0, 0, 0, 0, 0, 0,
                                           2, 0, 0, 0, 1,   0,   0,   0,    'a',  0, 0, 0, 0, 0, 0, 0}));
    auto read = quarn::New<Texts>();
    Read<BinaryReadTransfer>(tables.read, read, bytes);
    ASSERT_TRUE(read->title);
    EXPECT_EQ(read->title->ToUtf8(), "Caf\xc3\xa9");
    // A null string and an empty one have the same stored form, so the difference is lost: both
    // come back as an empty string that is not null.
    ASSERT_TRUE(read->missing);
    EXPECT_EQ(read->missing->ToUtf8(), "");
    ASSERT_TRUE(read->lines);
    ASSERT_EQ(read->lines->Length(), 2);
    EXPECT_EQ((*read->lines)[0]->ToUtf8(), "a");
    ASSERT_TRUE((*read->lines)[1]);
    EXPECT_EQ((*read->lines)[1]->ToUtf8(), "");
}

TEST(ManagedFieldCheckedReadTest, StoredIntReadIntoASingleAndMissingFieldsKept)
{
    Tables tables;
    // These two kinds are needed here only, so they are not part of Tables.
    FieldHandlerTable checked, remap;
    BuildFieldHandlerTable(checked, kTransferKindCheckedRead, &Resolve);
    BuildFieldHandlerTable(remap, kTransferKindRemap, &Resolve);
    RegisterAllConverters();

    // Describes the old class, standing in for the type tree stored with older data. The bytes
    // written below match this tree and not CurrentSpeed.
    const SerializationCommandList storedTypeTree = Commands<StoredSpeed>(tables.typeTree);
    TypeTree tree(kMemTest);
    TypeTreeTransfer describe(tree, 0, nullptr, 0);
    describe.BeginTransfer("Base", "StoredSpeed", nullptr, kNoTransferFlags);
    RunSerializationCommands(storedTypeTree, nullptr, quarn::ClassOf<StoredSpeed>(), &describe);
    describe.EndTransfer();

    auto stored = quarn::New<StoredSpeed>();
    // 12 is exact as an integer and as a float, so the converted value can be compared for
    // equality.
    stored->speed = 12;
    stored->flag = true;
    const std::vector<uint8_t> bytes = Write(tables, stored);
    dynamic_array<uint8_t> buffer(kMemTest);
    for (uint8_t b : bytes)
        buffer.push_back(b);

    auto current = quarn::New<CurrentSpeed>();
    const SerializationCommandList list = Commands<CurrentSpeed>(checked);
    MemoryCacheReader cacher(buffer);
    // The transfer is given the stored tree and finds each field of the current class in it,
    // rather than taking the bytes in the order of the class.
    CheckedReadTransfer transfer(tree, 0, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    // The object's root node opens the stored tree, as the loader does.
    ConversionFunction rootConverter = nullptr;
    // The root opens although the stored type is called "StoredSpeed" and the class
    // "CurrentSpeed". The field lookups below take place inside this node, so it must be open
    // before the commands run.
    ASSERT_EQ(transfer.BeginTransfer("Base", "CurrentSpeed", &rootConverter, 0), 1);
    RunSerializationCommands(list, current.Get(), quarn::ClassOf<CurrentSpeed>(), &transfer);
    transfer.EndTransfer();
    transfer.GetCacheReader().End();
    // Stored as an integer and converted on the way; this is what the converters registered above
    // are for.
    EXPECT_EQ(current->speed, 12.f);
    EXPECT_EQ(current->extra, 5);
    // "flag" is found by name, although "extra" stands before it in the class and not in the data.
    EXPECT_TRUE(current->flag);

    // The remapping visits the values and changes nothing.
    PPtrRemapTransfer remapping(0, true);
    // The full list, not a references-only one, so the plain values are visited too and must come
    // through untouched. No id functor is set, as the class has no references.
    RunSerializationCommands(Commands<CurrentSpeed>(remap), current.Get(), quarn::ClassOf<CurrentSpeed>(), &remapping);
    EXPECT_EQ(current->speed, 12.f);
    // Takes back the registration from the start of the test, since the converters are shared by
    // the whole program.
    ClearConverters();
}

TEST(ManagedFieldTypeTreeTest, NodesOfTheBuiltInTypes)
{
    Tables tables;
    const SerializationCommandList list = Commands<Sample>(tables.typeTree);
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Sample", nullptr, kNoTransferFlags);
    // Without an object: the array and the list are described by their element types, whatever
    // their length would be.
    RunSerializationCommands(list, nullptr, quarn::ClassOf<Sample>(), &transfer);
    transfer.EndTransfer();

    struct Expected
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t metaFlags;
        int version;
    };
    // The sizes are the stored ones: "outer" is 16 + 4, "matrix" 16 floats, and -1 marks an array,
    // whose size varies. 0x4000 appears on the three small fields that are padded, added to the
    // flag of the table entry: Boolean's 0x100 gives 0x4100.
    const Expected rows[] = {
        {"flag", "UInt8", 1, 0x4100, 1},    {"byte", "UInt8", 1, 0x4000, 1}, {"letter", "UInt16", 2, 0x2004000, 1},
        {"outer", "Outer", 20, 0, 1},       {"inner", "Inner", 16, 0, 1},    {"tint", "ColorRGBA", 4, 0, 2},
        {"matrix", "Matrix4x4f", 64, 0, 1}, {"numbers", "vector", -1, 0, 1},
    };
    for (const Expected& row : rows)
    {
        bool found = false;
        // Goes through the nodes of all levels, so "inner" is found although it lies below
        // "outer". The first node with the name is the one checked.
        for (int32_t i = 0; i < int32_t(tree.GetNodeCount()); ++i)
        {
            TypeTreeIterator node(&tree, i);
            if (std::strcmp(node.Name(), row.name) != 0)
                continue;
            found = true;
            EXPECT_STREQ(node.Type(), row.type) << row.name;
            EXPECT_EQ(node.ByteSize(), row.size) << row.name;
            // The bit 0x8000 is masked out, so the rows say nothing about it.
            EXPECT_EQ(node.GetNode().m_MetaFlag & ~0x8000u, row.metaFlags) << row.name;
            EXPECT_EQ(node.GetNode().m_Version, row.version) << row.name;
            break;
        }
        // Without this a name that is not in the tree would pass, as none of the checks in the
        // loop would run.
        EXPECT_TRUE(found) << row.name;
    }
}
}  // namespace managed_field_tests

// One line for each struct and class registered above, outside the namespaces and with the full
// name. A new test type needs its line here too.
QUARN_DEFINE(OmbraEngine::Vector3);
QUARN_DEFINE(OmbraEngine::Color32);
QUARN_DEFINE(OmbraEngine::Matrix4x4);
QUARN_DEFINE(managed_field_tests::Inner);
QUARN_DEFINE(managed_field_tests::Outer);
QUARN_DEFINE(managed_field_tests::Sample);
QUARN_DEFINE(managed_field_tests::Derived);
QUARN_DEFINE(managed_field_tests::Texts);
QUARN_DEFINE(managed_field_tests::StoredSpeed);
QUARN_DEFINE(managed_field_tests::CurrentSpeed);
QUARN_DEFINE(managed_field_tests::FlagThenInt);
