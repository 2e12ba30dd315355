// The transfer backends: round trips of one class through every backend and
// both byte orders, the checked reader's field search, renames and
// conversions, corrupt counts, references, remapping and collection, and the
// transfer slots of objects.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"

namespace transfer_backend_tests
{
// An object reference as the object model stores it: one instance id.
struct Ref
{
    // The stored type name is supplied here because the struct keeps a bare int32_t, while a
    // reference has its own stored form: 12 bytes, a 4-byte file id followed by an 8-byte path id.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferObjectReference(instanceID, transfer);
    }
    int32_t instanceID = 0;
    bool operator==(const Ref&) const = default;
};

// The tag makes each stored element a different length, so an array of these cannot be walked with
// a fixed stride; MakeSample uses a short and a long tag for that.
struct Waypoint
{
    DECLARE_SERIALIZE(Waypoint)
    Vector3f position;
    core::string tag;
    bool operator==(const Waypoint& o) const { return position == o.position && tag == o.tag; }
};
template <class TransferFunction>
void Waypoint::Transfer(TransferFunction& transfer)
{
    TRANSFER(position);
    TRANSFER(tag);
}

// Every kind of field the backends handle.
struct Sample
{
    DECLARE_SERIALIZE(Sample)
    int32_t count = 0;
    float speed = 0;
    bool enabled = false;
    uint16_t small = 0;
    int64_t big = 0;
    double precise = 0;
    core::string name;
    dynamic_array<int32_t> numbers = dynamic_array<int32_t>(kMemTest);
    std::vector<core::string> words;
    std::vector<Waypoint> path;
    Vector3f position;
    Quaternionf rotation;
    ColorRGBA32 tint;
    BitField mask;
    Ref target;
    AABB bounds;
    Matrix4x4f matrix;
    AnimationCurve curve;
    dynamic_array<uint8_t> blob = dynamic_array<uint8_t>(kMemTest);
    StreamingInfo stream;
    int32_t last = 0;

    // Equality is exact, floats included, because a round trip must return the same bits rather
    // than close values. The matrix is compared as raw memory and the tint through its packed
    // integer. For the curve, only the keys and the post-infinity mode take part.
    bool operator==(const Sample& o) const
    {
        // The sizes are compared first because the three-iterator std::equal walks the whole of a
        // and would read past the end of a shorter b.
        auto same = [](const auto& a, const auto& b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
        };
        return count == o.count && speed == o.speed && enabled == o.enabled && small == o.small && big == o.big &&
               precise == o.precise && name == o.name && same(numbers, o.numbers) && same(words, o.words) &&
               same(path, o.path) && position == o.position && rotation == o.rotation &&
               tint.AsUInt32() == o.tint.AsUInt32() && mask == o.mask && target == o.target && bounds == o.bounds &&
               std::memcmp(&matrix, &o.matrix, sizeof(matrix)) == 0 && same(curve.GetKeys(), o.curve.GetKeys()) &&
               curve.GetPostInfinity() == o.curve.GetPostInfinity() && same(blob, o.blob) &&
               stream.offset == o.stream.offset && stream.size == o.stream.size && stream.path == o.stream.path &&
               last == o.last;
    }
};
template <class TransferFunction>
void Sample::Transfer(TransferFunction& transfer)
{
    // The version is declared before any field, so that it belongs to the Sample node itself and
    // not to one of its children.
    transfer.SetVersion(2);
    TRANSFER(count);
    TRANSFER(speed);
    TRANSFER(enabled);
    // Scalars are written without padding, so the one-byte bool would leave the next field at an
    // odd offset. The count and speed take 8 bytes and enabled ends at 9, so Align moves on to 12;
    // small then ends at 14 and the second Align moves to 16, where big starts.
    transfer.Align();
    TRANSFER(small);
    transfer.Align();
    TRANSFER(big);
    TRANSFER(precise);
    TRANSFER(name);
    TRANSFER(numbers);
    TRANSFER(words);
    TRANSFER(path);
    TRANSFER(position);
    TRANSFER(rotation);
    TRANSFER(tint);
    TRANSFER(mask);
    TRANSFER(target);
    TRANSFER(bounds);
    TRANSFER(matrix);
    TRANSFER(curve);
    // When writing, the size comes from the container; when reading, TransferTypeless replaces it
    // with the stored one. The steps must stay in this order: the size is transferred, the blob is
    // resized to it, and only then is blob.data() taken, since a resize can move the buffer and
    // the bytes need room to land in.
    uint32_t blobSize = uint32_t(blob.size());
    transfer.TransferTypeless(&blobSize, "blob");
    if (transfer.IsReading())
        blob.resize_initialized(blobSize, 0, true);
    transfer.TransferTypelessData(blobSize, blob.data());
    transfer.TransferStreamingInfo(stream, "stream");
    // Being last, this field only reads back correctly if the fields before it consumed exactly
    // the bytes that were written for them.
    TRANSFER(last);
}

// Each value differs from the field's default, so a field that a backend skips shows up as a
// mismatch. Several also sit on edges: negative numbers, an empty string between two others, and a
// blob whose length is not a multiple of four.
Sample MakeSample()
{
    Sample s;
    s.count = -42;
    s.speed = 3.25f;
    s.enabled = true;
    // The two bytes differ, so a missing or doubled byte swap changes the value; a number such as
    // 0x1111 would hide it.
    s.small = 0xBEEF;
    // The magnitude needs more than 32 bits, so cutting the value to an int would be noticed.
    s.big = -0x123456789LL;
    s.precise = 2.718281828;
    s.name = "Central Station";
    // Gives 70 values from -100 (i = 0) to 4661 (i = 69), which covers both signs.
    for (int i = 0; i < 70; ++i)
        s.numbers.push_back(i * i - 100);
    s.words.push_back(core::string("a"));
    s.words.push_back(core::string(""));
    s.words.push_back(core::string("three"));
    s.path.push_back(Waypoint{Vector3f(1, 2, 3), core::string("north")});
    s.path.push_back(Waypoint{Vector3f(-4, 5, 6), core::string("the long southern tail")});
    s.position = Vector3f(7, 8, 9);
    s.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    s.tint = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    // Sets bits 0, 5 and 31, so both the low and the high half of the mask carry data.
    s.mask.m_Bits = 0x80000021;
    s.target.instanceID = -1234;
    s.bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    for (int i = 0; i < 16; ++i)
        s.matrix.m_Data[i] = float(i) * 0.5f;
    s.curve.AddKey(Keyframe(0, 1, 0.5f, 0.25f));
    s.curve.AddKey(Keyframe(2, 3));
    s.curve.SetPostInfinity(CurveWrapMode::kRepeat);
    for (int i = 0; i < 7; ++i)
        s.blob.push_back(uint8_t(0xA0 + i));
    s.stream.offset = 4096;
    s.stream.size = 77;
    s.stream.path = "archive:/data.resS";
    s.last = 0x5A5A5A5A;
    return s;
}

// The plain readers take the bytes strictly in Transfer order, while the checked reader is guided
// by the type tree. Both must rebuild the same object from the same data.
TEST(TransferRoundTripTest, EveryBackendReadsWhatTheWriterWrote)
{
    Sample original = MakeSample();
    // One tree serves both passes because it describes fields and their layout, not the byte order
    // of the data.
    TypeTree tree = GenerateValueTree(original);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "big-endian data" : "machine byte order");
        const uint32_t flags = swap ? uint32_t(kSwapEndianess) : 0u;
        dynamic_array<uint8_t> data = WriteValue(original, flags);
        EXPECT_EQ(data.size() % 4, 0u);

        Sample plain;
        // The plain reader's byte order is fixed by its type, so the swapped case needs another
        // class, whereas the checked reader below is told through flags. The returned end position
        // must equal the data size, which shows that no bytes were left over.
        const uint64_t end =
            swap ? ReadValue<BinaryReadSwappedTransfer>(plain, data) : ReadValue<BinaryReadTransfer>(plain, data);
        EXPECT_EQ(end, data.size());
        EXPECT_TRUE(plain == original);

        Sample checked;
        ReportCapture capture;
        CheckedReadValue(checked, tree, data, flags);
        EXPECT_TRUE(checked == original);
        // The streamed message is evaluated only when the expectation fails, and in that case
        // Reports() has an entry to index.
        EXPECT_TRUE(capture.Reports().empty()) << capture.Reports()[0].message;
    }
}

// The widths 2, 4 and 1 put b at offset 2, so the seven expected bytes also show that no padding
// is inserted between scalars.
struct Scalars
{
    static const char* GetTypeString() { return "Scalars"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
    uint16_t a = 0x0102;
    uint32_t b = 0x03040506;
    uint8_t c = 0x07;
};

TEST(TransferRoundTripTest, SwappedDataHasEveryScalarReversed)
{
    Scalars value;
    // The expected bytes assume a little-endian machine: 0x0102 is stored as 2, 1. With the swap
    // flag each scalar is reversed on its own and the field order stays the same, so c, a single
    // byte, looks identical in both.
    EXPECT_EQ(Bytes(WriteValue(value)), (std::vector<uint8_t>{2, 1, 6, 5, 4, 3, 7}));
    EXPECT_EQ(Bytes(WriteValue(value, kSwapEndianess)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

// --- checked reads of changed layouts ---------------------------------------------------------------

struct OldLayout
{
    // Both layouts report the same type name, so the root node matches and the differences are met
    // field by field.
    static const char* GetTypeString() { return "Settings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(speed, "speed");
        transfer.Transfer(label, "oldLabel");
        transfer.Transfer(count, "count");
        transfer.Transfer(items, "items");
        transfer.Transfer(ratio, "ratio");
    }
    int32_t speed = 90;
    core::string label{"kept under its old name"};
    int32_t count = 5;
    std::vector<core::string> items;
    float ratio = 0.25f;
};

struct NewLayout
{
    static const char* GetTypeString() { return "Settings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");     // stored after other fields
        transfer.Transfer(speed, "speed");     // stored as "int", now "float"
        transfer.Transfer(added, "added");     // not stored at all
        transfer.Transfer(label, "newLabel");  // stored as "oldLabel"
        transfer.Transfer(items, "items");
        transfer.Transfer(ratio, "ratio");  // stored as "float", now "int": no converter
    }
    // These starting values differ from what OldLayout stores, so the test can tell a field that
    // was read from one that was left alone.
    int32_t count = -1;
    float speed = -1;
    int32_t added = 77;
    core::string label{"reset"};
    std::vector<core::string> items;
    int32_t ratio = 33;
};

// Converters are registered in process-wide state. Each test starts with the full set, and
// clearing it afterwards keeps one test's registrations from reaching the next.
class CheckedReadTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllConverters(); }
    void TearDown() override { ClearConverters(); }
};

TEST_F(CheckedReadTest, ChangedLayoutReadsFieldByField)
{
    OldLayout old;
    // The elements have 1, 16 and 2 characters. Reading the second and third correctly requires
    // stepping over each string by its own stored length.
    old.items.push_back(core::string("x"));
    old.items.push_back(core::string("a longer element"));
    old.items.push_back(core::string("yz"));
    TypeTree stored = GenerateValueTree(old);
    dynamic_array<uint8_t> data = WriteValue(old);

    FieldRenameTable renames(true);
    // The arguments are the type name, the stored field name and the current field name, so the
    // rename holds only for fields of "Settings".
    renames.Register("Settings", "oldLabel", "newLabel");
    NewLayout current;
    {
        MemoryCacheReader cacher(data);
        CheckedReadTransfer transfer(stored, 0, kMemTest);
        // The table is handed over by address, so it is declared outside this block and outlives
        // the transfer that uses it.
        transfer.SetLocalRenames(&renames);
        transfer.SetCacheReader(cacher, 0, data.size());
        transfer.Transfer(current, "Base");
        EXPECT_FALSE(transfer.GetCacheReader().HasFailed());
    }
    EXPECT_EQ(current.count, 5);
    EXPECT_FLOAT_EQ(current.speed, 90.0f);
    EXPECT_EQ(current.added, 77) << "a field not stored keeps its value";
    EXPECT_EQ(current.label, "kept under its old name");
    ASSERT_EQ(current.items.size(), 3u);
    EXPECT_EQ(current.items[1], "a longer element");
    EXPECT_EQ(current.items[2], "yz");
    EXPECT_EQ(current.ratio, 33) << "no float -> int converter: unchanged";
}

struct BundleSettings
{
    // This name goes unseen in the test, because TransferWithTypeString and BeginTransfer are
    // given the type explicitly.
    static const char* GetTypeString() { return "unused"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(version, "iPhoneBundleVersion");
    }
    core::string version{"1.4.2"};
};

// The stored bytes are the same in both passes and only the root type in the tree changes. No
// local rename table is set, so the mapping from "iPhoneBundleVersion" to "bundleVersion" can only
// come from the process-wide renames, and it must take effect for "PlayerSettings" alone.
TEST_F(CheckedReadTest, ProcessWideRenamesApplyOnlyUnderTheirType)
{
    BundleSettings old;
    for (const char* type : {"PlayerSettings", "OtherSettings"})
    {
        TypeTree stored(kMemTest);
        TypeTreeTransfer generate(stored, 0);
        generate.TransferWithTypeString(old, "Base", type, 0);
        dynamic_array<uint8_t> data = WriteValue(old);

        core::string bundleVersion("unset");
        MemoryCacheReader cacher(data);
        CheckedReadTransfer transfer(stored, 0, kMemTest);
        transfer.SetCacheReader(cacher, 0, data.size());
        // The root is opened by hand so that a single field can be requested under it. This is an
        // ASSERT because the field search below makes sense only inside an open root.
        ASSERT_EQ(transfer.BeginTransfer("Base", type, nullptr, kMatchAnyStoredType), 1);
        transfer.Transfer(bundleVersion, "bundleVersion");
        transfer.EndTransfer();
        EXPECT_EQ(bundleVersion, std::strcmp(type, "PlayerSettings") == 0 ? "1.4.2" : "unset") << type;
    }
}

struct ThreeFields
{
    static const char* GetTypeString() { return "Stored"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fixed, "fixed");
        transfer.Transfer(text, "text");
        transfer.Transfer(number, "number");
    }
    Vector3f fixed{1, 2, 3};
    core::string text{"t"};
    int32_t number = 300;
};

// Shows the answers of BeginTransfer: 0 when no such field is stored, -1 when the stored type
// differs, and 1 or 2 for a match. Here 2 comes back for the fixed-size Vector3f and int, and 1
// for the root and the text, which contain a string of variable length.
TEST_F(CheckedReadTest, BeginTransferAnswers)
{
    ThreeFields value;
    TypeTree stored = GenerateValueTree(value);
    dynamic_array<uint8_t> data = WriteValue(value);
    MemoryCacheReader cacher(data);
    CheckedReadTransfer transfer(stored, 0, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());

    ConversionFunction converter = nullptr;
    EXPECT_EQ(transfer.BeginTransfer("Base", "Stored", nullptr, 0), 1);
    // An answer of 0 opens nothing, so no EndTransfer follows. Every other answer, -1 included,
    // has to be paired with one.
    EXPECT_EQ(transfer.BeginTransfer("missing", "int", &converter, 0), 0);
    EXPECT_EQ(transfer.BeginTransfer("fixed", "Vector3f", &converter, 0), 2);
    transfer.EndTransfer();
    EXPECT_TRUE(transfer.DidReadLastField());
    EXPECT_EQ(transfer.BeginTransfer("text", "string", &converter, 0), 1);
    transfer.EndTransfer();
    EXPECT_EQ(transfer.BeginTransfer("number", "UInt8", &converter, 0), -1);
    ASSERT_NE(converter, nullptr);
    uint8_t narrowed = 0;
    // The converter reads the stored value at the transfer's current field, so it has to run
    // before EndTransfer. The stored 300 does not fit into a UInt8 and wraps: 300 - 256 = 44.
    converter(&narrowed, transfer);
    EXPECT_EQ(narrowed, 44);
    transfer.EndTransfer();
    EXPECT_EQ(transfer.BeginTransfer("number", "Unknown", &converter, 0), -1);
    // The variable still held the converter of the previous request, so this also checks that
    // BeginTransfer resets it to null when no conversion exists.
    EXPECT_EQ(converter, nullptr);
    transfer.EndTransfer();
    // With kMatchAnyStoredType the stored int is accepted under a type name that does not match,
    // and no converter is needed.
    EXPECT_EQ(transfer.BeginTransfer("number", "Unknown", nullptr, kMatchAnyStoredType), 2);
    transfer.EndTransfer();
    // Closes "Base", which stayed open while its fields were requested.
    transfer.EndTransfer();
}

TEST_F(CheckedReadTest, WrongRootNameIsReportedAndReadingGoesOn)
{
    int32_t value = 9;
    TypeTree stored = GenerateValueTree(value);
    dynamic_array<uint8_t> data = WriteValue(value);
    ReportCapture capture;
    int32_t read = 0;
    MemoryCacheReader cacher(data);
    CheckedReadTransfer transfer(stored, 0, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());
    // The tree's root is called "Base". A wrong name at the root produces a report, but the root
    // is still read, unlike a missing field further down, which is skipped.
    transfer.Transfer(read, "Other");
    EXPECT_EQ(read, 9);
    EXPECT_TRUE(capture.Contains("name != m_OldBaseType.Name()"));
}

TEST_F(CheckedReadTest, ArrayWithoutStoredSizeKeepsTheCount)
{
    dynamic_array<int32_t> values(kMemTest);
    values.push_back(4);
    values.push_back(5);
    TypeTree stored = GenerateValueTree(values);
    // Drop the "size" node: Base, Array, size, data -> Base, Array, data.
    TypeTree withoutSize(kMemTest);
    // The string buffer is copied whole and unchanged, so that the nodes taken over from the other
    // tree still find their type and field names in it.
    withoutSize.AssignStrings(stored.GetStringBuffer().data(), stored.GetStringBuffer().size());
    const TypeTreeNode nodes[] = {stored.GetNode(0), stored.GetNode(1), stored.GetNode(3)};
    withoutSize.AssignNodes(nodes, 3);
    dynamic_array<uint8_t> data = WriteValue(values);

    dynamic_array<int32_t> read(kMemTest);
    // One element here against two in the data: a size of 1 afterwards shows that the array was
    // not resized to the stored count.
    read.push_back(0);
    CheckedReadValue(read, withoutSize, data);
    EXPECT_EQ(read.size(), 1u);
}

TEST_F(CheckedReadTest, VersionQueriesAnswerForTheStoredNode)
{
    BitField mask;
    mask.m_Bits = 0x20;
    TypeTree stored = GenerateValueTree(mask);
    dynamic_array<uint8_t> data = WriteValue(mask);

    BitField version2;
    CheckedReadValue(version2, stored, data);
    EXPECT_EQ(version2.m_Bits, 0x20u);

    // Only the version in the tree changes; the data stays the same. Transfer must therefore ask
    // for the version of the stored node. For version 1 the upper 16 bits come out set, turning
    // 0x20 into 0xFFFF0020.
    stored.GetNode(0).m_Version = 1;
    BitField version1;
    CheckedReadValue(version1, stored, data);
    EXPECT_EQ(version1.m_Bits, 0xFFFF0020u);
}

// --- corrupt counts ---------------------------------------------------------------------------------

TEST(CorruptCountTest, BadCountsLeaveContainersEmptyAndFailTheReader)
{
    struct Case
    {
        const char* name;
        int32_t count;
    };
    // With 4 bytes left after the count, 3 ints would need 12. The huge count times four exceeds
    // 32 bits, so a size check done in 32-bit arithmetic could wrap and let it through.
    const Case cases[] = {{"negative", -1}, {"beyond the bytes", 3}, {"huge", 0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> data(kMemTest);
        data.resize_initialized(8, 0);
        std::memcpy(data.data(), &c.count, 4);  // then 4 bytes: room for one int only

        for (int backend = 0; backend < 2; ++backend)
        {
            ReportCapture capture;
            dynamic_array<int32_t> values(kMemTest);
            // The container starts with an element, so finding it empty shows that a bad count
            // clears the old contents instead of leaving them.
            values.push_back(1);
            if (backend == 0)
                ReadValue<BinaryReadTransfer>(values, data);
            else
            {
                // An empty array is enough to generate the tree, since the tree describes the
                // element type and not the elements.
                dynamic_array<int32_t> model(kMemTest);
                CheckedReadValue(values, GenerateValueTree(model), data);
            }
            EXPECT_TRUE(values.empty()) << c.name << " backend " << backend;
            EXPECT_EQ(capture.Count("is corrupted!"), 1) << c.name << " backend " << backend;
        }
    }
}

// --- references -------------------------------------------------------------------------------------

class FakeResolver final : public PersistentReferenceResolver
{
public:
    // The two methods are inverses for even instance ids with path ids from 0 to 999. File 3 and
    // path 17 give (3000 + 17) * 2 = 6034; going back, 6034 / 2000 = 3 and 3017 % 1000 = 17.
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID) override
    {
        return int32_t(fileID * 1000 + pathID) * 2;
    }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = instanceID / 2000;
        pathID = (instanceID / 2) % 1000;
    }
};

// Without kReadWriteFromSerializedFile the instance id itself survives the round trip. With the
// flag, ids are translated through the resolver, and a null reference is stored as twelve zero
// bytes and reads back as 0.
TEST(ObjectReferenceTest, StoredFormWithAndWithoutResolving)
{
    Ref ref{-1234};
    dynamic_array<uint8_t> data = WriteValue(ref);
    ASSERT_EQ(data.size(), 12u);
    Ref read;
    ReadValue<BinaryReadTransfer>(read, data);
    EXPECT_EQ(read.instanceID, -1234);

    Ref zero{0};
    data = WriteValue(zero, kReadWriteFromSerializedFile);
    EXPECT_EQ(Bytes(data), std::vector<uint8_t>(12, 0));
    // A value other than 0 is set first, so that reading null has to overwrite it.
    read.instanceID = 55;
    ReadValue<BinaryReadTransfer>(read, data, kReadWriteFromSerializedFile);
    EXPECT_EQ(read.instanceID, 0);

    FakeResolver resolver;
    // The resolver is process-wide and points to a local object, so the previous one must be put
    // back before the test returns. Only EXPECT checks stand in between, because a failing ASSERT
    // would return early and leave a dangling pointer.
    PersistentReferenceResolver* previous = SetPersistentReferenceResolver(&resolver);
    Ref stored{2 * (3 * 1000 + 17)};
    data = WriteValue(stored, kReadWriteFromSerializedFile);
    int32_t fileID = 0;
    int64_t pathID = 0;
    // memcpy is used because the 8-byte path id starts at offset 4, which need not be aligned for
    // an int64_t.
    std::memcpy(&fileID, data.data(), 4);
    std::memcpy(&pathID, data.data() + 4, 8);
    EXPECT_EQ(fileID, 3);
    EXPECT_EQ(pathID, 17);
    Ref checked;
    CheckedReadValue(checked, GenerateValueTree(stored), data, kReadWriteFromSerializedFile);
    EXPECT_EQ(checked.instanceID, stored.instanceID);
    SetPersistentReferenceResolver(previous);
}

struct Node
{
    static const char* GetTypeString() { return "Node"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag is given for the array but has to reach each reference inside it; the weak
        // field carries no flag, which is how the two kinds are told apart.
        transfer.Transfer(strong, "strong", kStrongPPtrMask);
        transfer.Transfer(weak, "weak");
        transfer.Transfer(label, "label");
    }
    dynamic_array<Ref> strong = dynamic_array<Ref>(kMemTest);
    Ref weak;
    core::string label;
};

class AddingFunctor final : public GenerateIDFunctor
{
public:
    // Records each call and returns a different id, so the test can check both what was visited
    // and whether the result was stored.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 100;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
};

TEST(PPtrRemapTest, VisitsEveryReferenceWithItsMetaFlags)
{
    Node node;
    node.strong.push_back(Ref{2});
    node.strong.push_back(Ref{4});
    node.weak.instanceID = 6;
    // The functor must see the same three references in either mode; writeBack only decides
    // whether its result replaces the id. With it, 4 becomes 104 and 6 becomes 106; without it the
    // copy is unchanged.
    for (bool writeBack : {false, true})
    {
        Node copy = node;
        AddingFunctor functor;
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(copy, "Base");
        ASSERT_EQ(functor.seen.size(), 3u);
        EXPECT_EQ(functor.seen[0], (std::pair<int32_t, TransferMetaFlags>{2, kStrongPPtrMask}));
        EXPECT_EQ(functor.seen[1], (std::pair<int32_t, TransferMetaFlags>{4, kStrongPPtrMask}));
        EXPECT_EQ(functor.seen[2], (std::pair<int32_t, TransferMetaFlags>{6, 0u}));
        EXPECT_EQ(copy.strong[1].instanceID, writeBack ? 104 : 4);
        EXPECT_EQ(copy.weak.instanceID, writeBack ? 106 : 6);
        // The flags set while inside the array must be restored afterwards, or later references
        // would wrongly count as strong.
        EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    }
}

// Objects by instance id for the collector.
class NodeWorld final : public ObjectReferenceWalker
{
public:
    // Returning false tells the collector that no such object exists, which keeps a dangling id
    // out of the collected set. The lookup uses find because operator[] would create the missing
    // object.
    bool RemapReferences(int32_t instanceID, PPtrRemapTransfer& transfer) override
    {
        auto found = nodes.find(instanceID);
        if (found == nodes.end())
            return false;
        ++visits[instanceID];
        transfer.Transfer(found->second, "Base");
        return true;
    }
    // A strong link is appended, while a weak one replaces the previous weak link. Only the source
    // object is created on demand; the target must be added separately if it is to exist.
    void Link(int32_t from, int32_t to, bool strong)
    {
        if (strong)
            nodes[from].strong.push_back(Ref{to});
        else
            nodes[from].weak.instanceID = to;
    }
    std::map<int32_t, Node> nodes;
    std::map<int32_t, int> visits;
};

TEST(CollectPPtrsTest, FollowsStrongReferencesOnceEach)
{
    NodeWorld world;
    // Indexing the map creates the objects. Object 8 therefore exists, so its absence from the
    // result is due to the weak link; 10 exists but nothing refers to it.
    for (int32_t id : {2, 4, 6, 8, 10})
        world.nodes[id];
    world.Link(2, 4, true);
    world.Link(2, 6, true);
    world.Link(4, 6, true);   // 6 reachable twice
    world.Link(6, 2, true);   // a cycle back to the start
    world.Link(6, 12, true);  // no such object
    world.Link(4, 8, false);  // weak: not followed
    InstanceIDSet collected;
    CollectPPtrs(2, collected, world);
    EXPECT_EQ(collected, (InstanceIDSet{2, 4, 6}));
    // A visit count of 1 shows that neither the second path to 6 nor the cycle back to 2 causes an
    // object to be walked again.
    for (int32_t id : {2, 4, 6})
        EXPECT_EQ(world.visits[id], 1) << id;
}

// A collector that called itself for each reference would nest 200000 levels deep here and could
// exhaust the stack, so the pending objects have to be kept in a container.
TEST(CollectPPtrsTest, LongChainsNeedNoRecursion)
{
    NodeWorld world;
    const int32_t length = 200000;
    for (int32_t i = 1; i < length; ++i)
        world.Link(2 * i, 2 * (i + 1), true);
    // The last object has no outgoing link, so Link never created it; without this line it would
    // not be found and the count would be one short.
    world.nodes[2 * length];
    InstanceIDSet collected;
    CollectPPtrs(2, collected, world);
    EXPECT_EQ(collected.size(), size_t(length));
}

// --- transfer slots of objects ---------------------------------------------------------------------

TypeRecord MakeRecord(const char* name, uint32_t size)
{
    TypeRecord record;
    record.className = name;
    record.size = size;
    return record;
}

// Root of a small object hierarchy offering the members CopySerialized works with. The counter and
// the list of modes record the calls made on the destination after a copy.
class SlotObject
{
    OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(SlotObject)
public:
    virtual ~SlotObject() = default;
    virtual const TypeRecord* GetType() const = 0;
    MemoryLabel GetMemoryLabel() const { return kMemTest; }
    bool ShouldCompareTypeTreesForCopy(const SlotObject&) const { return compareTrees; }
    void CheckConsistency() { ++consistencyChecks; }
    void AwakeFromLoad(int mode) { awakeModes.push_back(mode); }

    int32_t hideFlags = 0;
    bool compareTrees = false;
    int consistencyChecks = 0;
    std::vector<int> awakeModes;
};
template <class TransferFunction>
void SlotObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(hideFlags, "m_ObjectHideFlags");
}

class Station : public SlotObject
{
    OMBRA_DECLARE_TRANSFER_SLOTS(Station)
public:
    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    core::string name;
    dynamic_array<Ref> lines = dynamic_array<Ref>(kMemTest);
};
// Defined after the class because sizeof needs the complete type. The record's address also serves
// as the identity of the class, which GetType returns.
TypeRecord Station::s_Type = MakeRecord("Station", sizeof(Station));
template <class TransferFunction>
void Station::Transfer(TransferFunction& transfer)
{
    // The base fields go first, so m_ObjectHideFlags is the first child of the root and node 1 of
    // the tree.
    SlotObject::Transfer(transfer);
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(lines, "m_Lines", kStrongPPtrMask);
}

class Depot : public SlotObject
{
    OMBRA_DECLARE_TRANSFER_SLOTS(Depot)
public:
    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    int32_t trains = 0;
};
TypeRecord Depot::s_Type = MakeRecord("Depot", sizeof(Depot));
template <class TransferFunction>
void Depot::Transfer(TransferFunction& transfer)
{
    SlotObject::Transfer(transfer);
    transfer.Transfer(trains, "trains");
}

// Depot's Transfer is deliberately not instantiated.
OMBRA_INSTANTIATE_TRANSFER(Station);

TEST(TransferSlotsTest, InstantiatedClassRunsThroughItsSlots)
{
    EXPECT_TRUE(IsTransferInstantiated<Station>());
    Station station;
    station.hideFlags = 4;
    station.name = "Harbour";
    station.lines.push_back(Ref{8});
    TypeTree tree(kMemTest);
    GenerateTypeTree(station, tree, 0);
    EXPECT_STREQ(tree.Root().Type(), "Station");
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Children().Name(), "m_ObjectHideFlags");
    // Node 0 is the root, node 1 the flags and node 2 m_Name. The tree must hold the member's
    // offset within the object, measured here from real addresses.
    EXPECT_EQ(tree.GetByteOffset(2),
              int32_t(reinterpret_cast<uint8_t*>(&station.name) - reinterpret_cast<uint8_t*>(&station)));

    Station copy;
    ReportCapture capture;
    // The template argument is the base class, so the copy has to reach Station's own fields
    // through the virtual slots.
    EXPECT_TRUE(CopySerialized<SlotObject>(station, copy));
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(copy.hideFlags, 4);
    EXPECT_EQ(copy.name, "Harbour");
    ASSERT_EQ(copy.lines.size(), 1u);
    EXPECT_EQ(copy.lines[0].instanceID, 8);
    EXPECT_EQ(copy.consistencyChecks, 1);
    EXPECT_EQ(copy.awakeModes, std::vector<int>{0});
}

// The classes are compared before any data moves, so a mismatch gives one report and returns
// false, with the destination neither written nor awakened.
TEST(TransferSlotsTest, CopyBetweenClassesChangesNothing)
{
    Station station;
    station.name = "Harbour";
    Depot depot;
    depot.trains = 3;
    ReportCapture capture;
    EXPECT_FALSE(CopySerialized<SlotObject>(station, depot));
    EXPECT_EQ(capture.Count("Source and Destination Types do not match"), 1);
    EXPECT_EQ(depot.trains, 3);
    EXPECT_TRUE(depot.awakeModes.empty());
}

TEST(TransferSlotsTest, ClassWithoutInstantiationReportsAndDoesNothing)
{
    EXPECT_FALSE(IsTransferInstantiated<Depot>());
    Depot depot;
    depot.trains = 3;
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(cacher);
    ReportCapture capture;
    // The call goes through the base reference, so the slot is chosen by the object's real class.
    // Depot's slot reports the missing Transfer and does not fall back to the base version, so not
    // even the hide flags are written.
    static_cast<SlotObject&>(depot).VirtualTransfer(transfer);
    // Writing is finished before the buffer is examined; otherwise it could be empty merely
    // because bytes were still held in the writer's cache.
    transfer.FinishWriting();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(capture.Count("No Transfer of class 'Depot' is linked for BinaryWriteTransfer"), 1);
}
}  // namespace transfer_backend_tests
