// Fields of the wrapper types (curves, gradients, rect offsets: managed
// objects owning a native value) and of property names: stored forms, null
// fields, arrays that keep or replace their elements, the checked reader.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"
#include "Runtime/Persistence/ManagedFields/RectOffset.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace managed_wrapper_tests
{
// Wrappers as the managed API declares them: the native pointer is the first
// field; the managed constructor makes the native value, the finaliser frees it.
class CurveWrapper : public quarn::Object
{
public:
    // Holds the native curve untyped, so each use casts it back to AnimationCurve. It stays null
    // from quarn::New until Construct has run.
    void* m_Ptr = nullptr;
    ~CurveWrapper() { OMBRA_DELETE(static_cast<AnimationCurve*>(m_Ptr), kMemDefault); }
    // The tests call this by hand after quarn::New. It must run once per object: a second call
    // would overwrite the pointer and leave the first native value unfreed.
    void Construct() { m_Ptr = OMBRA_NEW(AnimationCurve, kMemDefault)(); }
    // Requires a constructed object, since the pointer is dereferenced directly. The tests
    // therefore assert that a field is set before they call this on what a read produced.
    AnimationCurve& Native() { return *static_cast<AnimationCurve*>(m_Ptr); }
    QUARN_CLASS_NAMED("OmbraEngine", "AnimationCurve", CurveWrapper, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        // Registers Construct as the managed constructor. An object made while reading into a null
        // field needs its native value too, and the round trip test checks that through Native().
        QUARN_CONSTRUCTOR(Construct);
    }
};
class GradientWrapper : public quarn::Object
{
public:
    void* m_Ptr = nullptr;
    ~GradientWrapper() { OMBRA_DELETE(static_cast<Gradient*>(m_Ptr), kMemDefault); }
    void Construct() { m_Ptr = OMBRA_NEW(Gradient, kMemDefault)(); }
    Gradient& Native() { return *static_cast<Gradient*>(m_Ptr); }
    QUARN_CLASS_NAMED("OmbraEngine", "Gradient", GradientWrapper, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_CONSTRUCTOR(Construct);
    }
};
class OffsetWrapper : public quarn::Object
{
public:
    void* m_Ptr = nullptr;
    ~OffsetWrapper() { OMBRA_DELETE(static_cast<RectOffset*>(m_Ptr), kMemDefault); }
    void Construct() { m_Ptr = OMBRA_NEW(RectOffset, kMemDefault)(); }
    RectOffset& Native() { return *static_cast<RectOffset*>(m_Ptr); }
    QUARN_CLASS_NAMED("OmbraEngine", "RectOffset", OffsetWrapper, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_CONSTRUCTOR(Construct);
    }
};
// A value type with a single int, held inline in its owner and in arrays, so unlike the wrappers
// it has no null state.
struct PropertyName
{
    std::int32_t id;
    QUARN_STRUCT("OmbraEngine", PropertyName) { QUARN_FIELD(id); }
};

// The order of registration fixes the order of the stored bytes. The byte test depends on curve,
// gradient, offsets and property being the first four, so new fields belong after them.
class Wrapped : public quarn::Object
{
public:
    quarn::Ref<CurveWrapper> curve;
    quarn::Ref<GradientWrapper> gradient;
    quarn::Ref<OffsetWrapper> offsets;
    PropertyName property{};
    // MakeWrapped leaves this null, which makes it the case of a null curve being written.
    quarn::Ref<CurveWrapper> missing;
    quarn::Ref<quarn::Array<quarn::Ref<CurveWrapper>>> curves;
    quarn::Ref<quarn::Array<PropertyName>> properties;
    QUARN_CLASS("Tests", Wrapped, quarn::Object)
    {
        QUARN_FIELD(curve);
        QUARN_FIELD(gradient);
        QUARN_FIELD(offsets);
        QUARN_FIELD(property);
        QUARN_FIELD(missing);
        QUARN_FIELD(curves);
        QUARN_FIELD(properties);
    }
};

// Stored without, then with, a rect offset.
class WithoutOffsets : public quarn::Object
{
public:
    std::int32_t before = 0;
    QUARN_CLASS("Tests", WithoutOffsets, quarn::Object) { QUARN_FIELD(before); }
};
// Has the same first field as WithoutOffsets plus one more, so data stored from that class can be
// read into this one with a single field absent.
class WithOffsets : public quarn::Object
{
public:
    std::int32_t before = 0;
    quarn::Ref<OffsetWrapper> offsets;
    QUARN_CLASS("Tests", WithOffsets, quarn::Object)
    {
        QUARN_FIELD(before);
        QUARN_FIELD(offsets);
    }
};

// The wrappers above are registered under engine names in the same image as Wrapped, so a lookup
// of OmbraEngine AnimationCurve finds CurveWrapper here.
quarn::Class* Resolve(const char* namespaze, const char* name)
{
    if (std::strcmp(namespaze, "System") == 0)
        return quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), namespaze, name);
    return quarn::ScriptingClassFromName(quarn::ScriptingClassGetImage(quarn::ClassOf<Wrapped>()), namespaze, name);
}

// Builds a table for one transfer kind on each call, so these tests need no shared tables and no
// setup or teardown.
FieldHandlerTable Table(TransferKind kind)
{
    FieldHandlerTable table;
    BuildFieldHandlerTable(table, kind, &Resolve);
    return table;
}

// Callers pass a temporary table. It lives to the end of the full expression, which includes the
// RunSerializationCommands call that consumes the list.
template <class T>
SerializationCommandList Commands(const FieldHandlerTable& table)
{
    SerializationCommandList list(kMemTest);
    BuildCommandList(table, quarn::ClassOf<T>(), list);
    return list;
}

// Serializes an object into a new buffer with freshly built write commands. Flags select the byte
// order; zero keeps the native one. The buffer is taken only after FinishWriting has ended the
// transfer.
template <class T>
dynamic_array<uint8_t> Write(quarn::Ref<T> object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    RunSerializationCommands(Commands<T>(Table(kTransferKindWrite)), object.Get(), quarn::ClassOf<T>(), &transfer);
    transfer.FinishWriting();
    return buffer;
}

// The kind chooses the handlers and Backend is the object they are handed, so the two must be
// given as a matching pair. Backend comes first in the template list so that T can still be
// deduced from the object.
template <class Backend, class T>
void Read(TransferKind kind, quarn::Ref<T> object, dynamic_array<uint8_t>& buffer)
{
    MemoryCacheReader cacher(buffer);
    Backend transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    RunSerializationCommands(Commands<T>(Table(kind)), object.Get(), quarn::ClassOf<T>(), &transfer);
}

// Fills every field except missing, and leaves the second element of curves null. One object thus
// covers set and null wrappers, both as fields and as array elements.
quarn::Ref<Wrapped> MakeWrapped()
{
    auto wrapped = quarn::New<Wrapped>();
    wrapped->curve = quarn::New<CurveWrapper>();
    wrapped->curve->Construct();
    wrapped->curve->Native().AddKey(Keyframe(0.f, 1.f));
    wrapped->curve->Native().AddKey(Keyframe(2.f, 3.f));
    wrapped->gradient = quarn::New<GradientWrapper>();
    wrapped->gradient->Construct();
    wrapped->gradient->Native().m_Mode = 1;
    wrapped->offsets = quarn::New<OffsetWrapper>();
    wrapped->offsets->Construct();
    wrapped->offsets->Native() = RectOffset{1, 2, 3, 4};
    wrapped->property.id = 77;
    wrapped->curves = quarn::Array<quarn::Ref<CurveWrapper>>::New(2);
    (*wrapped->curves)[0] = quarn::New<CurveWrapper>();
    (*wrapped->curves)[0]->Construct();
    (*wrapped->curves)[0]->Native().AddKey(Keyframe(5.f, 6.f));
    wrapped->properties = quarn::Array<PropertyName>::From({{5}, {6}});
    return wrapped;
}

TEST(ManagedWrapperFieldTest, RoundTripMakesMissingObjectsAndANullCurveWritesTheDefault)
{
    for (bool swap : {false, true})
    {
        auto source = MakeWrapped();
        dynamic_array<uint8_t> bytes = Write(source, swap ? kSwapEndianess : 0u);
        EXPECT_FALSE(source->missing) << "writing leaves a null field null";

        // Starts with every reference null, so each wrapper and array found afterwards was made by
        // the read.
        auto read = quarn::New<Wrapped>();
        if (swap)
            Read<BinaryReadSwappedTransfer>(kTransferKindReadSwapped, read, bytes);
        else
            Read<BinaryReadTransfer>(kTransferKindRead, read, bytes);
        ASSERT_TRUE(read->curve && read->gradient && read->offsets && read->missing) << swap;
        EXPECT_EQ(read->curve->Native().GetKeyCount(), 2) << swap;
        // Key 1 is the second one added by MakeWrapped, at time 2 with value 3.
        EXPECT_EQ(read->curve->Native().GetKey(1).value, 3.f) << swap;
        EXPECT_EQ(read->gradient->Native().m_Mode, 1) << swap;
        // MakeWrapped stored 1, 2, 3, 4; the third value is the top and the fourth the bottom.
        EXPECT_EQ(read->offsets->Native().m_Top, 3) << swap;
        EXPECT_EQ(read->offsets->Native().m_Bottom, 4) << swap;
        EXPECT_EQ(read->property.id, 77) << swap;
        // The null curve was stored as the default curve.
        const AnimationCurve& fallback = read->missing->Native();
        EXPECT_EQ(fallback.GetKeyCount(), 0) << swap;
        EXPECT_EQ(int(fallback.GetPreInfinity()), 2) << swap;
        EXPECT_EQ(int(fallback.GetPostInfinity()), 2) << swap;
        EXPECT_EQ(int(fallback.GetRotationOrder()), 4) << swap;
        // A null element was stored as the default and reads back as a new object.
        ASSERT_TRUE(read->curves) << swap;
        ASSERT_EQ(read->curves->Length(), 2) << swap;
        EXPECT_EQ((*read->curves)[0]->Native().GetKey(0).time, 5.f) << swap;
        ASSERT_TRUE((*read->curves)[1]) << swap;
        EXPECT_EQ((*read->curves)[1]->Native().GetKeyCount(), 0) << swap;
        ASSERT_TRUE(read->properties) << swap;
        EXPECT_EQ((*read->properties)[1].id, 6) << swap;
    }
}

TEST(ManagedWrapperFieldTest, SameLengthArrayKeepsItsElementsOtherLengthReplacesThem)
{
    // The stored curves array has two elements, and its first curve has one key. Both halves of
    // the test read these same bytes.
    dynamic_array<uint8_t> bytes = Write(MakeWrapped());

    auto same = MakeWrapped();
    // These raw pointers serve to compare identity after the read. The objects stay reachable
    // through same for as long as the read keeps them in place.
    quarn::ArrayBase* array = same->curves.Get();
    CurveWrapper* first = (*same->curves)[0].Get();
    CurveWrapper* single = same->curve.Get();
    (*same->curves)[0]->Native().AddKey(Keyframe(9.f, 9.f));
    Read<BinaryReadTransfer>(kTransferKindRead, same, bytes);
    EXPECT_EQ(same->curves.Get(), array);
    EXPECT_EQ((*same->curves)[0].Get(), first) << "elements updated in place";
    EXPECT_EQ(first->Native().GetKeyCount(), 1);
    EXPECT_EQ(same->curve.Get(), single);

    auto other = quarn::New<Wrapped>();
    // Three elements against the two stored forces a new array, because the length of a managed
    // array cannot change.
    other->curves = quarn::Array<quarn::Ref<CurveWrapper>>::New(3);
    // Used only as an address to compare. Once the field is replaced nothing here keeps the old
    // array alive, so it must not be dereferenced after the read.
    quarn::ArrayBase* old = other->curves.Get();
    Read<BinaryReadTransfer>(kTransferKindRead, other, bytes);
    EXPECT_NE(other->curves.Get(), old);
    EXPECT_EQ(other->curves->Length(), 2);
}

TEST(ManagedWrapperFieldTest, StoredBytesOfOffsetsAndPropertyNames)
{
    // Only offsets and property are set. The null curve and gradient still take up their default
    // size in the stream, which is what makes the offset below predictable.
    auto source = quarn::New<Wrapped>();
    source->offsets = quarn::New<OffsetWrapper>();
    source->offsets->Construct();
    source->offsets->Native() = RectOffset{1, 2, 3, 4};
    // Four different bytes, so a swapped or shifted value could not compare equal.
    source->property.id = 0x01020304;
    const dynamic_array<uint8_t> bytes = Write(source);
    // curve (default: count 0, three ints), gradient (168 bytes), then the offsets.
    const size_t offsetsAt = 16 + 168;
    // Covers the 20 bytes copied next: 16 for the rect offset and 4 for the property. It is a
    // lower bound because the remaining fields of Wrapped follow.
    ASSERT_GE(bytes.size(), offsetsAt + 20);
    int32_t values[5];
    std::memcpy(values, bytes.data() + offsetsAt, sizeof values);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[3], 4);
    // The property id comes straight after the four ints of the rect offset, with no length or
    // padding between them.
    EXPECT_EQ(values[4], 0x01020304);

    TypeTree tree(kMemTest);
    TypeTreeTransfer describe(tree, 0, nullptr, 0);
    // The commands only describe the fields, so an enclosing root node has to be opened first and
    // closed afterwards. Describing needs the class alone, hence the null object in the next call.
    describe.BeginTransfer("Base", "Wrapped", nullptr, kNoTransferFlags);
    RunSerializationCommands(Commands<Wrapped>(Table(kTransferKindTypeTree)), nullptr, quarn::ClassOf<Wrapped>(),
                             &describe);
    describe.EndTransfer();
    struct Expected
    {
        const char* name;
        const char* type;
        int32_t size;
        int version;
    };
    // The size of a curve is -1 because it depends on the number of keys, while the other three
    // are fixed. The property shows up as a string node although its content is a 4-byte int.
    const Expected rows[] = {{"curve", "AnimationCurve", -1, 2},
                             {"gradient", "Gradient", 166, 2},
                             {"offsets", "RectOffset", 16, 1},
                             {"property", "string", 4, 1}};
    for (const Expected& row : rows)
    {
        bool found = false;
        // Searches the flat node list and stops at the first node with exactly this name, so
        // curves does not match curve.
        for (int32_t i = 0; i < int32_t(tree.GetNodeCount()) && !found; ++i)
        {
            TypeTreeIterator node(&tree, i);
            if (std::strcmp(node.Name(), row.name) != 0)
                continue;
            found = true;
            EXPECT_STREQ(node.Type(), row.type) << row.name;
            EXPECT_EQ(node.ByteSize(), row.size) << row.name;
            EXPECT_EQ(node.GetNode().m_Version, row.version) << row.name;
            if (std::strcmp(row.name, "property") == 0)
            {
                // The first child of the property node is its id.
                TypeTreeIterator id = node.Children();
                EXPECT_STREQ(id.Name(), "id");
                EXPECT_NE(id.GetNode().m_MetaFlag & 0x4000u, 0u) << "align after the id";
            }
        }
        // Without this check a field absent from the tree would skip every comparison above and
        // the test would pass.
        EXPECT_TRUE(found) << row.name;
    }
}

TEST(ManagedWrapperFieldTest, CheckedReadMakesAnOffsetOnlyWhenItWasStored)
{
    for (bool stored : {false, true})
    {
        // Describes the data as it was stored. The checked reader matches the fields of
        // WithOffsets against this tree, not against the current class.
        TypeTree tree(kMemTest);
        TypeTreeTransfer describe(tree, 0, nullptr, 0);
        describe.BeginTransfer("Base", "Stored", nullptr, kNoTransferFlags);
        dynamic_array<uint8_t> bytes(kMemTest);
        if (stored)
        {
            RunSerializationCommands(Commands<WithOffsets>(Table(kTransferKindTypeTree)), nullptr,
                                     quarn::ClassOf<WithOffsets>(), &describe);
            auto source = quarn::New<WithOffsets>();
            source->before = 3;
            source->offsets = quarn::New<OffsetWrapper>();
            source->offsets->Construct();
            source->offsets->Native() = RectOffset{5, 6, 7, 8};
            bytes = Write(source);
        }
        else
        {
            RunSerializationCommands(Commands<WithoutOffsets>(Table(kTransferKindTypeTree)), nullptr,
                                     quarn::ClassOf<WithoutOffsets>(), &describe);
            auto source = quarn::New<WithoutOffsets>();
            source->before = 3;
            bytes = Write(source);
        }
        // Closes the root for both branches; the description has to be complete before the checked
        // reader uses the tree.
        describe.EndTransfer();

        // Its offsets field starts null, so whether it is set afterwards shows if the read made an
        // object.
        auto current = quarn::New<WithOffsets>();
        MemoryCacheReader cacher(bytes);
        CheckedReadTransfer transfer(tree, 0, kMemTest);
        transfer.SetCacheReader(cacher, 0, bytes.size());
        ConversionFunction rootConverter = nullptr;
        // The root must be entered before the field commands run, and 1 is the result that lets
        // them go ahead. The type name here differs from the stored one, Stored, and the root is
        // still accepted.
        ASSERT_EQ(transfer.BeginTransfer("Base", "WithOffsets", &rootConverter, 0), 1);
        RunSerializationCommands(Commands<WithOffsets>(Table(kTransferKindCheckedRead)), current.Get(),
                                 quarn::ClassOf<WithOffsets>(), &transfer);
        transfer.EndTransfer();
        EXPECT_EQ(current->before, 3) << stored;
        // A field absent from the stored tree is left alone and stays null. This differs from a
        // null field that was written: that one is stored as a default value and comes back as an
        // object.
        if (!stored)
        {
            EXPECT_FALSE(current->offsets);
            continue;
        }
        ASSERT_TRUE(current->offsets);
        // The source was 5, 6, 7, 8, so the second value is the right offset and the fourth the
        // bottom one.
        EXPECT_EQ(current->offsets->Native().m_Right, 6);
        EXPECT_EQ(current->offsets->Native().m_Bottom, 8);
    }
}
}  // namespace managed_wrapper_tests

QUARN_DEFINE(managed_wrapper_tests::CurveWrapper);
QUARN_DEFINE(managed_wrapper_tests::GradientWrapper);
QUARN_DEFINE(managed_wrapper_tests::OffsetWrapper);
QUARN_DEFINE(managed_wrapper_tests::PropertyName);
QUARN_DEFINE(managed_wrapper_tests::Wrapped);
QUARN_DEFINE(managed_wrapper_tests::WithoutOffsets);
QUARN_DEFINE(managed_wrapper_tests::WithOffsets);
