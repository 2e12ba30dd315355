// Compound managed fields: references to engine objects (through the lookup
// seam), serialization callbacks, nested classes and arrays of nested values,
// and the builder's field filter (depth limit, enumerations, references-only
// lists).

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"
#include "Runtime/Persistence/ManagedFields/ManagedObjectLookup.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace managed_compound_tests
{
// The engine's managed object classes, as far as references need them.
class EngineObject : public quarn::Object
{
public:
    // Registered under the managed name "Object" rather than the C++ name, which is why a field of
    // this type is described as PPtr<$Object> in the type tree.
    QUARN_CLASS_NAMED("OmbraEngine", "Object", EngineObject, quarn::Object) {}
};
class Material : public EngineObject
{
public:
    QUARN_CLASS("OmbraEngine", Material, EngineObject) {}
};
// A sibling of Material. A field of type EngineObject can hold it and a Material field cannot,
// which the refusal test relies on.
class Texture : public EngineObject
{
public:
    QUARN_CLASS("OmbraEngine", Texture, EngineObject) {}
};

// Part and Assembly take part in the callbacks in three ways at once: the C++ base,
// QUARN_IMPLEMENTS, and both methods registered with QUARN_METHOD. Keep the three in step when
// adding another receiver.
class ISerializationCallbackReceiver
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
    QUARN_INTERFACE("OmbraEngine", ISerializationCallbackReceiver)
    {
        QUARN_METHOD(OnBeforeSerialize);
        QUARN_METHOD(OnAfterDeserialize);
    }

protected:
    // Protected and not virtual: an object cannot be deleted through a pointer to the interface.
    ~ISerializationCallbackReceiver() = default;
};

// The callbacks that ran, in order, across all objects. It is global because a read makes its own
// Part objects, which a test cannot reach beforehand. SetUp empties it, and a test empties it
// again between a write and a read.
std::vector<std::string> g_Calls;

// One reference of an exact class, one of the base class and an array of references, plus an
// integer. It is transferred as the root object and has no Serializable flag, unlike Part and
// Point, which are stored inside another object.
class Holder : public quarn::Object
{
public:
    quarn::Ref<Material> material;
    quarn::Ref<EngineObject> any;
    quarn::Ref<quarn::Array<quarn::Ref<Material>>> materials;
    // The one field that is not a reference: a full list stores it as the last 4 bytes, a
    // references-only list leaves it out.
    std::int32_t count = 0;
    QUARN_CLASS("Tests", Holder, quarn::Object)
    {
        QUARN_FIELD(material);
        QUARN_FIELD(any);
        QUARN_FIELD(materials);
        QUARN_FIELD(count);
    }
};

// A nested class value. Stored it takes 16 bytes, 4 for "value" and 12 for the reference, and the
// corrupt-count test uses that size as an offset, so a new field here moves it.
class Part : public quarn::Object, public ISerializationCallbackReceiver
{
public:
    std::int32_t value = 0;
    quarn::Ref<Material> material;
    void OnBeforeSerialize() override { g_Calls.push_back("part before"); }
    void OnAfterDeserialize() override { g_Calls.push_back("part after"); }
    QUARN_CLASS("Tests", Part, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_IMPLEMENTS(ISerializationCallbackReceiver);
        QUARN_FIELD(value);
        QUARN_FIELD(material);
        QUARN_METHOD(OnBeforeSerialize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnAfterDeserialize, quarn::MethodFlags::Virtual);
    }
};
// A value type: its array elements lie in the array itself and cannot be null, unlike the elements
// of an array of Part.
struct Point
{
    std::int32_t x;
    std::int32_t y;
    QUARN_STRUCT("Tests", Point)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(x);
        QUARN_FIELD(y);
    }
};

// Nested values in four places: a single field, an array of class references, an array of structs
// and a list. The registration order is the stored order, so with "single" first the count of
// "parts" is at byte 16.
class Assembly : public quarn::Object, public ISerializationCallbackReceiver
{
public:
    quarn::Ref<Part> single;
    quarn::Ref<quarn::Array<quarn::Ref<Part>>> parts;
    quarn::Ref<quarn::Array<Point>> points;
    quarn::Ref<quarn::List<quarn::Ref<Part>>> list;
    void OnBeforeSerialize() override { g_Calls.push_back("assembly before"); }
    void OnAfterDeserialize() override { g_Calls.push_back("assembly after"); }
    QUARN_CLASS("Tests", Assembly, quarn::Object)
    {
        QUARN_IMPLEMENTS(ISerializationCallbackReceiver);
        QUARN_FIELD(single);
        QUARN_FIELD(parts);
        QUARN_FIELD(points);
        QUARN_FIELD(list);
        QUARN_METHOD(OnBeforeSerialize, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnAfterDeserialize, quarn::MethodFlags::Virtual);
    }
};

// Two classes holding each other: a composition cycle.
class CycleB;
class CycleA : public quarn::Object
{
public:
    // A marker: how often it turns up in the command list tells how many levels of CycleA were
    // visited.
    std::int32_t depth = 0;
    quarn::Ref<CycleB> next;
    QUARN_CLASS("Tests", CycleA, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(depth);
        QUARN_FIELD(next);
    }
};
// Has no value of its own, so the levels it takes up in the cycle add no "depth" command but still
// count towards the depth limit.
class CycleB : public quarn::Object
{
public:
    quarn::Ref<CycleA> next;
    QUARN_CLASS("Tests", CycleB, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(next);
    }
};
// A class holding itself, and a delegate: neither is stored.
class SelfHolder : public quarn::Object
{
public:
    // A field of its own class is dropped at once instead of being followed down to the depth
    // limit; "kept" shows that the remaining fields survive.
    quarn::Ref<SelfHolder> self;
    std::int32_t kept = 0;
    QUARN_CLASS("Tests", SelfHolder, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(self);
        QUARN_FIELD(kept);
    }
};

// Stored through the handler of its underlying 32-bit type.
enum class Small : std::int32_t
{
    A,
    B
};
QUARN_ENUM("Tests", Small);
// Its 64-bit underlying type makes the builder refuse the field and report it.
enum class Big : std::int64_t
{
    A
};
QUARN_ENUM("Tests", Big);
class Enums : public quarn::Object
{
public:
    Small small = Small::A;
    Big big = Big::A;
    QUARN_CLASS("Tests", Enums, quarn::Object)
    {
        QUARN_FIELD(small);
        QUARN_FIELD(big);
    }
};

// The engine side of references, for the tests: ids 1.. name the objects made here.
class TestLookup final : public ManagedObjectLookup
{
public:
    // Keeps the flags of the latest call for the test to check. Ids without an entry, 0 among
    // them, give null.
    quarn::Object* InstanceIDToScriptingObject(int32_t instanceID, uint32_t flags) override
    {
        lastFlags = flags;
        auto found = objects.find(instanceID);
        return found != objects.end() ? found->second.Get() : nullptr;
    }
    // Searches by object identity. A null object matches no entry as long as every entry holds an
    // object, and so gets id 0.
    int32_t ScriptingObjectToInstanceID(quarn::Object* object) override
    {
        for (const auto& [id, candidate] : objects)
        {
            if (candidate.Get() == object)
                return id;
        }
        return 0;
    }
    // Classes not entered in "scripts" have no script asset and get 0, as the interface asks.
    int32_t ScriptAssetInstanceIDOfClass(quarn::Class* klass) override
    {
        auto found = scripts.find(klass);
        return found != scripts.end() ? found->second : 0;
    }
    std::map<int32_t, quarn::Ref<quarn::Object>> objects;
    std::map<quarn::Class*, int32_t> scripts;
    uint32_t lastFlags = 0;
};

// Classes of the namespace "System" come from the core library. Other names are looked up in the
// image that holds Holder, that is, among the classes registered by this program.
quarn::Class* Resolve(const char* namespaze, const char* name)
{
    if (std::strcmp(namespaze, "System") == 0)
        return quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), namespaze, name);
    return quarn::ScriptingClassFromName(quarn::ScriptingClassGetImage(quarn::ClassOf<Holder>()), namespaze, name);
}

// Makes a separate table for each call, so these tests do not need the process-wide tables and do
// not disturb them.
FieldHandlerTable Table(TransferKind kind)
{
    FieldHandlerTable table;
    BuildFieldHandlerTable(table, kind, &Resolve);
    return table;
}

// The table is a temporary that is gone once the list is built, yet the list is run afterwards.
// The commands therefore have to hold what they need and must not point into the table.
template <class T>
SerializationCommandList Commands(TransferKind kind, bool referencesOnly = false)
{
    SerializationCommandList list(kMemTest);
    BuildCommandList(Table(kind), quarn::ClassOf<T>(), list, referencesOnly);
    return list;
}

// Writes the object as the root and returns the stored bytes. The object can change meanwhile:
// null nested class fields and null nested elements are filled in before they are written.
template <class T>
dynamic_array<uint8_t> Write(quarn::Ref<T> object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    RunSerializationCommands(Commands<T>(kTransferKindWrite), object.Get(), quarn::ClassOf<T>(), &transfer);
    transfer.FinishWriting();
    return buffer;
}

// Reads into an object that already exists, so a test can give it values first and see what the
// read keeps or replaces. The kind of the list has to match the transfer it runs with.
template <class T>
void Read(quarn::Ref<T> object, dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    BinaryReadTransfer transfer(flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    RunSerializationCommands(Commands<T>(kTransferKindRead), object.Get(), quarn::ClassOf<T>(), &transfer);
}

// Describes a class without an object: the commands run over null, so the type-tree handlers work
// from the classes alone. BeginTransfer and EndTransfer put the fields below one root node,
// "Base", where NodeType starts.
template <class T>
TypeTree Describe()
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    transfer.BeginTransfer("Base", quarn::ScriptingClassGetName(quarn::ClassOf<T>()), nullptr, kNoTransferFlags);
    RunSerializationCommands(Commands<T>(kTransferKindTypeTree), nullptr, quarn::ClassOf<T>(), &transfer);
    transfer.EndTransfer();
    return tree;
}

// Follows the path one name at a time. For "parts/Array/data" it looks for "parts" below the root,
// then "Array" below that, then "data", and returns the type of the last. A name that is not found
// gives "(none)", which a failed check then prints.
std::string NodeType(const TypeTree& tree, const char* path)
{
    // path: names separated by '/', from below the root.
    TypeTreeIterator node(&tree, 0);
    std::string rest = path;
    while (!rest.empty())
    {
        // At the last name there is no slash: substr(0, npos) takes the whole rest, and setting
        // "rest" to "" ends the loop.
        const size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        TypeTreeIterator child = node.Children();
        // Tests for the end of the children before asking for a name. The first child with the
        // name is taken.
        while (!child.IsNull() && name != child.Name())
            child = child.Next();
        if (child.IsNull())
            return "(none)";
        node = child;
    }
    return node.Type();
}

class ManagedReferenceFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installs the test's lookup and keeps the previous one for TearDown. Ids 1 and 2 are
        // materials and 3 is a texture; the tests use these numbers directly.
        m_Previous = g_ManagedObjectLookup.Set(&m_Lookup);
        m_Lookup.objects[1] = quarn::New<Material>();
        m_Lookup.objects[2] = quarn::New<Material>();
        m_Lookup.objects[3] = quarn::New<Texture>();
        g_Calls.clear();
    }
    void TearDown() override
    {
        // The previous lookup goes back in before the objects are released, so the slot does not
        // lead to an emptied lookup.
        g_ManagedObjectLookup.Set(m_Previous);
        m_Lookup.objects.clear();
    }
    // For the ids 1 to 3 that SetUp fills; operator[] would add an empty entry for another id.
    quarn::Object* ObjectOf(int32_t id) { return m_Lookup.objects[id].Get(); }

    TestLookup m_Lookup;
    ManagedObjectLookup* m_Previous = nullptr;
};

TEST_F(ManagedReferenceFieldTest, ReferencesRoundTripThroughTheirInstanceIDs)
{
    auto source = quarn::New<Holder>();
    source->material = static_cast<Material*>(ObjectOf(2));
    source->any = static_cast<EngineObject*>(ObjectOf(3));
    // Only element 1 is set below, so the array also covers a null element.
    source->materials = quarn::Array<quarn::Ref<Material>>::New(2);
    (*source->materials)[1] = static_cast<Material*>(ObjectOf(1));
    dynamic_array<uint8_t> bytes = Write(source);
    // Each reference is "m_FileID" (the id without a file) and an 8-byte "m_PathID".
    ASSERT_EQ(bytes.size(), 12u + 12u + 4u + 2u * 12u + 4u);
    int32_t fileID = 0;
    std::memcpy(&fileID, bytes.data(), 4);
    EXPECT_EQ(fileID, 2);
    // Byte 28 is the start of the first array element: 12 bytes for "material", 12 for "any" and 4
    // for the count.
    std::memcpy(&fileID, bytes.data() + 28, 4);
    EXPECT_EQ(fileID, 0) << "a null element writes id 0";

    auto read = quarn::New<Holder>();
    // Starts with another material than the stored one, so the check below fails if the read
    // leaves the field alone.
    read->material = static_cast<Material*>(ObjectOf(1));
    Read(read, bytes, kThreadedSerialization);
    EXPECT_EQ(read->material.Get(), ObjectOf(2));
    EXPECT_EQ(read->any.Get(), ObjectOf(3));
    ASSERT_TRUE(read->materials);
    ASSERT_EQ(read->materials->Length(), 2);
    EXPECT_FALSE((*read->materials)[0]);
    EXPECT_EQ((*read->materials)[1].Get(), ObjectOf(1));
    EXPECT_EQ(m_Lookup.lastFlags & kThreadedSerialization, uint32_t(kThreadedSerialization))
        << "the loading-thread flag reaches the lookup";
}

TEST_F(ManagedReferenceFieldTest, AnObjectOfAnotherClassIsRefusedAndReported)
{
    // "material" stays null, so its 12 bytes are a null reference until the copy below puts the
    // texture's there. Both fields then store id 3, and only the one that can hold a texture
    // accepts it.
    auto source = quarn::New<Holder>();
    source->any = static_cast<EngineObject*>(ObjectOf(3));  // a texture
    dynamic_array<uint8_t> bytes = Write(source);
    // Store the texture's id where the material is.
    std::memcpy(bytes.data(), bytes.data() + 12, 12);

    ReportCapture capture;
    auto read = quarn::New<Holder>();
    Read(read, bytes);
    EXPECT_FALSE(read->material);
    EXPECT_EQ(read->any.Get(), ObjectOf(3));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "The object referenced by field 'material' is a 'Texture', which the field's type 'Material' cannot "
              "hold: the reference was left null");
    // The report points at the referenced object, the texture with id 3, not at the object being
    // read.
    EXPECT_EQ(capture.Reports()[0].instanceID, 3);
}

TEST_F(ManagedReferenceFieldTest, TypeTreesNameTheReferencedClass)
{
    const TypeTree tree = Describe<Holder>();
    // A reference is described by the declared class of its field, not by the object in it: there
    // is no object here at all.
    EXPECT_EQ(NodeType(tree, "material"), "PPtr<$Material>");
    EXPECT_EQ(NodeType(tree, "material/m_PathID"), "SInt64");
    EXPECT_EQ(NodeType(tree, "any"), "PPtr<$Object>");
    EXPECT_EQ(NodeType(tree, "materials"), "vector");
    EXPECT_EQ(NodeType(tree, "materials/Array/data"), "PPtr<$Material>");
}

// Maps every id to id + 1.
class NextID final : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        // Id 0 stays 0, so a null reference stays null when the pass writes back; 0 + 1 would name
        // the first material.
        return instanceID == 0 ? 0 : instanceID + 1;
    }
    std::vector<int32_t> seen;
};

TEST_F(ManagedReferenceFieldTest, RemappingVisitsOnlyReferencesAndWritesBackWhenAsked)
{
    // The references-only list: the three reference fields, not the integer.
    const SerializationCommandList list = Commands<Holder>(kTransferKindRemap, true);
    // Three of the four fields of Holder; "count" is missing.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[2].fieldName, "materials");

    // One list serves both passes, with a new holder and functor for each, so the second pass does
    // not see what the first one did.
    for (bool writeBack : {false, true})
    {
        auto holder = quarn::New<Holder>();
        holder->material = static_cast<Material*>(ObjectOf(1));
        NextID functor;
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        RunSerializationCommands(list, holder.Get(), quarn::ClassOf<Holder>(), &transfer);
        // 1 comes from "material" and 0 from the null "any". The null array has no elements and
        // adds nothing, whether or not the pass writes back.
        EXPECT_EQ(functor.seen, (std::vector<int32_t>{1, 0})) << writeBack;
        EXPECT_EQ(holder->material.Get(), ObjectOf(writeBack ? 2 : 1)) << writeBack;
        // A null array becomes an empty one only when the pass writes back.
        EXPECT_EQ(bool(holder->materials), writeBack);
    }
}

TEST_F(ManagedReferenceFieldTest, CallbacksRunAroundTheirOwnFieldsUnlessSuppressed)
{
    auto source = quarn::New<Assembly>();
    source->single = quarn::New<Part>();
    source->single->value = 4;
    dynamic_array<uint8_t> bytes = Write(source);
    // On a write the outer object is called first, before its nested value is made ready. The
    // arrays and the list are null, so "single" is the one Part that is called.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"assembly before", "part before"}));

    g_Calls.clear();
    auto read = quarn::New<Assembly>();
    Read(read, bytes);
    // On a read the order turns round: a nested value is complete before the object that holds it
    // hears of it.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"part after", "assembly after"}));
    ASSERT_TRUE(read->single);
    EXPECT_EQ(read->single->value, 4);

    g_Calls.clear();
    // The flag silences the write and the read. Describe passes no flag, but it has no object to
    // call.
    Write(source, kDontCallSerializationCallbacks);
    Read(read, bytes, kDontCallSerializationCallbacks);
    Describe<Assembly>();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ManagedReferenceFieldTest, ArraysOfNestedValuesFillNullElementsAndRoundTrip)
{
    // "single" is left null, as are elements 0 and 2 of "parts" and the one element of the list,
    // to show what the write fills in.
    auto source = quarn::New<Assembly>();
    source->parts = quarn::Array<quarn::Ref<Part>>::New(3);
    (*source->parts)[1] = quarn::New<Part>();
    (*source->parts)[1]->value = 7;
    (*source->parts)[1]->material = static_cast<Material*>(ObjectOf(2));
    source->points = quarn::Array<Point>::From({{1, 2}, {3, 4}});
    source->list = quarn::New<quarn::List<quarn::Ref<Part>>>();
    source->list->Add(nullptr);
    dynamic_array<uint8_t> bytes = Write(source);
    // A write makes the null nested class field and null elements.
    ASSERT_TRUE(source->single);
    EXPECT_TRUE((*source->parts)[0] && (*source->parts)[2]);
    EXPECT_TRUE((*source->list)[0]);

    auto read = quarn::New<Assembly>();
    // Has the stored length but only null elements: the read keeps the array and makes the objects
    // in it.
    read->parts = quarn::Array<quarn::Ref<Part>>::New(3);
    quarn::ArrayBase* kept = read->parts.Get();
    Read(read, bytes);
    EXPECT_EQ(read->parts.Get(), kept) << "same length: the array is kept";
    EXPECT_EQ((*read->parts)[1]->value, 7);
    EXPECT_EQ((*read->parts)[1]->material.Get(), ObjectOf(2));
    EXPECT_TRUE((*read->parts)[0]);
    ASSERT_TRUE(read->points);
    EXPECT_EQ((*read->points)[1].y, 4);
    ASSERT_TRUE(read->list);
    EXPECT_EQ(read->list->Count(), 1);
    EXPECT_TRUE((*read->list)[0]);

    // In the other byte order too.
    dynamic_array<uint8_t> swapped = Write(source, kSwapEndianess);
    auto fromSwapped = quarn::New<Assembly>();
    MemoryCacheReader cacher(swapped);
    BinaryReadSwappedTransfer transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, swapped.size());
    // The swapped read has a list of its own kind; the bytes come from the ordinary write list
    // with the swap flag on the transfer.
    RunSerializationCommands(Commands<Assembly>(kTransferKindReadSwapped), fromSwapped.Get(),
                             quarn::ClassOf<Assembly>(), &transfer);
    ASSERT_TRUE(fromSwapped->parts);
    EXPECT_EQ((*fromSwapped->parts)[1]->value, 7);
    EXPECT_EQ((*fromSwapped->points)[0].x, 1);

    const TypeTree tree = Describe<Assembly>();
    // An array of nested values is named after its element class, where the array of references in
    // Holder is a "vector".
    EXPECT_EQ(NodeType(tree, "parts"), "Part");
    EXPECT_EQ(NodeType(tree, "parts/Array/data"), "Part");
    EXPECT_EQ(NodeType(tree, "parts/Array/data/material"), "PPtr<$Material>");
    EXPECT_EQ(NodeType(tree, "points/Array/data/y"), "int");
}

TEST_F(ManagedReferenceFieldTest, ACorruptNestedArrayCountFailsOnceAndLeavesNoElements)
{
    auto source = quarn::New<Assembly>();
    source->single = quarn::New<Part>();
    dynamic_array<uint8_t> bytes = Write(source);
    // "single" takes 4 + 12 bytes; the count of "parts" follows.
    const int32_t huge = 0x7fffffff;
    std::memcpy(bytes.data() + 16, &huge, 4);
    ReportCapture capture;
    auto read = quarn::New<Assembly>();
    Read(read, bytes);
    // One report, although the fields after "parts" are still in the list: the first failure is
    // not followed by others.
    EXPECT_EQ(capture.Reports().size(), 1u);
    EXPECT_TRUE(!read->parts || read->parts->Length() == 0);
}

TEST(ManagedFieldFilterTest, ACompositionCycleStopsAtTheDepthLimitWithOneWarning)
{
    // The warning names the script asset of the declaring class of the field
    // where the limit was passed.
    TestLookup lookup;
    // Both classes get an id, so the check for 42 also tells which of the two was reported.
    lookup.scripts[quarn::ClassOf<CycleA>()] = 42;
    lookup.scripts[quarn::ClassOf<CycleB>()] = 44;
    ManagedObjectLookup* previous = g_ManagedObjectLookup.Set(&lookup);
    ReportCapture capture;
    const SerializationCommandList list = Commands<CycleA>(kTransferKindWrite);
    // Put back before the first ASSERT, which can leave the test early: "lookup" is a local object
    // and must not stay installed after it.
    g_ManagedObjectLookup.Set(previous);
    // A at depth 0, 2, 4, 6, 8 keeps "depth"; "next" is followed down to depth 7.
    int depthFields = 0;
    for (const SerializationCommand& command : list)
        depthFields += std::strcmp(command.fieldName, "depth") == 0;
    EXPECT_EQ(depthFields, 5);
    ASSERT_EQ(capture.Reports().size(), 1u);
    const ReportCapture::Report report = capture.Reports()[0];
    EXPECT_EQ(report.mode, kModeWarning);
    // The limit is passed at "CycleA.next" on level 8. Even levels are CycleA and odd ones CycleB,
    // hence 42 and not 44.
    EXPECT_EQ(report.instanceID, 42);
    EXPECT_EQ(report.message,
              "Serialization depth limit 7 exceeded at 'Tests::CycleA.next'. There may be an object composition "
              "cycle in one or more of your serialized classes.\n\nSerialization hierarchy:\n"
              "8: Tests::CycleA.next\n7: Tests::CycleB.next\n6: Tests::CycleA.next\n5: Tests::CycleB.next\n"
              "4: Tests::CycleA.next\n3: Tests::CycleB.next\n2: Tests::CycleA.next\n1: Tests::CycleB.next\n"
              "0: Tests::CycleA.next\n");

    const SerializationCommandList self = Commands<SelfHolder>(kTransferKindWrite);
    // A single command: had "self" been followed, "kept" would appear once for each level, as
    // "depth" does above.
    ASSERT_EQ(self.size(), 1u);
    EXPECT_STREQ(self[0].fieldName, "kept");
}

TEST(ManagedFieldFilterTest, EnumerationsUseTheirUnderlyingTypeAndSixtyFourBitOnesAreRefused)
{
    ReportCapture capture;
    const FieldHandlerTable table = Table(kTransferKindWrite);
    SerializationCommandList list(kMemTest);
    BuildCommandList(table, quarn::ClassOf<Enums>(), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].fieldName, "small");
    // The entry is looked up in the table the list was built from, so the comparison is between
    // handlers of the same kind.
    EXPECT_EQ(list[0].handler, FindFieldHandlerEntry(table, quarn::ClassOf<std::int32_t>()).single);
    ASSERT_EQ(capture.Reports().size(), 1u);
    // The message gives the underlying type, not the name of the enumeration, while the field and
    // class names lead to the declaration.
    EXPECT_EQ(capture.Reports()[0].message,
              "Unsupported enum type 'System.Int64' used for field 'big' in class 'Enums'");
}
}  // namespace managed_compound_tests

// Each type registered above with QUARN_CLASS, QUARN_STRUCT or QUARN_INTERFACE has its line here,
// outside the namespace and with its full name. The two enumerations have none.
QUARN_DEFINE(managed_compound_tests::EngineObject);
QUARN_DEFINE(managed_compound_tests::Material);
QUARN_DEFINE(managed_compound_tests::Texture);
QUARN_DEFINE(managed_compound_tests::ISerializationCallbackReceiver);
QUARN_DEFINE(managed_compound_tests::Holder);
QUARN_DEFINE(managed_compound_tests::Part);
QUARN_DEFINE(managed_compound_tests::Point);
QUARN_DEFINE(managed_compound_tests::Assembly);
QUARN_DEFINE(managed_compound_tests::CycleA);
QUARN_DEFINE(managed_compound_tests::CycleB);
QUARN_DEFINE(managed_compound_tests::SelfHolder);
QUARN_DEFINE(managed_compound_tests::Enums);
