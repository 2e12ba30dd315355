/*
 * Turns a TestFileShape into the bytes of a serialized file and opens such bytes for the tests.
 * BuildTestMetadata writes the tables one after another, with each field switched on or off by the
 * format version, and BuildTestFile joins them with the object data and the header. The format has
 * no field tags, so a wrong version check here shifts everything behind it. The shape is written
 * without checks, which lets tests build invalid files. The fixture keeps a copy of the bytes and
 * the file object of each Open until TearDown.
 */
#include "Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h"

#include <cstring>

#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/Persistence/SerializedFile/MetadataStream.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(TestAsset);
OMBRA_INSTANTIATE_TRANSFER(TestStoredObject);

namespace serialized_file_test_support
{
// The recursive type-tree blob of versions 1-9 and 11.
void WriteRecursiveNode(MetadataWriter& out, const TypeTree& tree, TypeTreeIterator node, uint32_t version)
{
    // Writes a node before its children, depth first, with strings and numbers in the byte order
    // of out. Version 2 has an extra integer after the byte size; version 3 leaves out the index
    // and the meta flag.
    out.WriteString(core::string(node.Type()));
    out.WriteString(core::string(node.Name()));
    out.Write<int32_t>(node.ByteSize());
    if (version == 2)
        out.Write<int32_t>(0);
    if (version != 3)
        out.Write<int32_t>(node.GetNode().m_Index);
    out.Write<int32_t>(node.GetNode().m_IsArray);
    out.Write<int32_t>(node.GetNode().m_Version);
    if (version != 3)
        out.Write<uint32_t>(node.GetNode().m_MetaFlag);
    // The count stands in front of the children, so they are walked once to count them and again
    // to write them.
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    out.Write<int32_t>(children);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteRecursiveNode(out, tree, child, version);
}

void WriteTree(MetadataWriter& out, const TypeTree& tree, uint32_t version)
{
    // Version 10 already has the form of WriteTypeTree, 11 goes back to recursive nodes, and from
    // 12 on the first form stays. A plain "version >= 10" would get 11 wrong.
    if (version == 10 || version >= 12)
        WriteTypeTree(tree, out.Buffer(), out.IsSwapped());
    else
        WriteRecursiveNode(out, tree, tree.Root(), version);
}

void WriteTypes(MetadataWriter& out, const TestFileShape& shape)
{
    // Takes the place of the tree for types that have none, since a file with type trees needs one
    // in each record. Built once, on first use.
    static const TypeTree s_OneNode = [] {
        TypeTree tree(kMemTest);
        tree.SetTypeName(0, "Object");
        tree.SetFieldName(0, "Base");
        return tree;
    }();
    out.Write<int32_t>(int32_t(shape.types.size()));
    for (const TestFileShape::Type& type : shape.types)
    {
        out.Write<int32_t>(type.classID);
        if (shape.version >= 16)
            out.Write<uint8_t>(type.stripped ? 1 : 0);
        if (shape.version >= 17)
            out.Write<int16_t>(type.scriptIndex);
        if (shape.version >= 13)
        {
            // The script id comes before the hash and exists only for some classes, so the record
            // length depends on the class id.
            if (StoredTypeHasScriptID(type.classID))
                out.WriteWords4(type.scriptID);
            out.WriteWords4(type.hash);
        }
        // Before version 13 the metadata has no flag that says whether trees are present, so they
        // are written even if the shape turns them off.
        if (shape.typeTrees || shape.version < 13)
            WriteTree(out, type.tree != nullptr ? *type.tree : s_OneNode, shape.version);
    }
}

void WriteObjects(MetadataWriter& out, const TestFileShape& shape)
{
    out.Write<uint32_t>(uint32_t(shape.objects.size()));
    for (const TestFileShape::Object& object : shape.objects)
    {
        if (shape.version >= 14)
        {
            // Aligned before each entry, not after it: a version 15 entry takes 25 bytes, so the
            // next one needs padding, and the last one is followed by none.
            out.Align();
            out.Write<int64_t>(object.pathID);
        }
        else
        {
            out.Write<int32_t>(int32_t(object.pathID));
        }
        // Below version 9 objects count from the start of the file, where
        // the header comes first.
        out.Write<uint32_t>(object.byteStart + (shape.version < 9 ? kSerializedFileHeaderSize : 0));
        out.Write<uint32_t>(object.byteSize);
        // Written as the shape gives it; the caller has to put in a class id up to version 15 and
        // an index from 16 on.
        out.Write<uint32_t>(object.typeID);
        if (shape.version <= 15)
            out.Write<uint16_t>(uint16_t(object.classID));
        if (shape.version <= 10)
            out.Write<uint16_t>(0);
        // From version 17 the script index is part of the type record instead. The stripped flag
        // moves there too, but version 16 stores it in both places.
        if (shape.version >= 11 && shape.version <= 16)
            out.Write<int16_t>(object.scriptIndex);
        if (shape.version == 15 || shape.version == 16)
            out.Write<uint8_t>(object.stripped ? 1 : 0);
    }
}

void WriteReferences(MetadataWriter& out, const TestFileShape& shape)
{
    if (shape.version >= 11)
    {
        out.Write<int32_t>(int32_t(shape.scripts.size()));
        for (const LocalSerializedObjectIdentifier& script : shape.scripts)
        {
            out.Write<int32_t>(script.localSerializedFileIndex);
            // The identifier grows to 64 bits at version 14, together with the path ids of the
            // objects, and is aligned like them.
            if (shape.version >= 14)
            {
                out.Align();
                out.Write<int64_t>(script.localIdentifierInFile);
            }
            else
            {
                out.Write<int32_t>(int32_t(script.localIdentifierInFile));
            }
        }
    }
    out.Write<int32_t>(int32_t(shape.externals.size()));
    for (const ExternalReference& external : shape.externals)
    {
        if (shape.version >= 6)
            out.WriteString(core::string("ignored"));
        if (shape.version >= 5)
        {
            out.WriteWords4(external.guid);
            out.Write<int32_t>(external.type);
        }
        out.WriteString(external.pathName);
    }
    if (shape.version >= 5)
        out.WriteString(core::string("ignored"));
}
}  // namespace serialized_file_test_support
using namespace serialized_file_test_support;

dynamic_array<uint8_t> BuildTestMetadata(const TestFileShape& shape)
{
    // The order of the calls below is the order in the file. Byte order affects the metadata here,
    // not the object data, which the shape supplies ready-made.
    dynamic_array<uint8_t> block(kMemTest);
    MetadataWriter out(block, shape.bigEndian);
    if (shape.version >= 7)
        out.WriteString(core::string(shape.versionString.c_str()));
    if (shape.version >= 8)
        out.Write<uint32_t>(shape.target);
    if (shape.version >= 13)
        out.Write<uint8_t>(shape.typeTrees ? 1 : 0);
    WriteTypes(out, shape);
    // These versions have one more integer between the types and the objects.
    if (shape.version >= 7 && shape.version <= 13)
        out.Write<uint32_t>(0);
    WriteObjects(out, shape);
    WriteReferences(out, shape);
    // Bytes that belong to no table, for the test that expects them to be refused.
    for (size_t i = 0; i < shape.spareMetadataBytes; ++i)
        out.Write<uint8_t>(0);
    return block;
}

dynamic_array<uint8_t> BuildTestFile(const TestFileShape& shape)
{
    const dynamic_array<uint8_t> metadata = BuildTestMetadata(shape);
    SerializedFileHeader header;
    header.version = shape.version;
    header.endianness = shape.bigEndian ? 1 : 0;
    dynamic_array<uint8_t> file(kMemTest);
    // Reserves room for the header, which is encoded last because its sizes and offset are known
    // only after the rest is in place.
    file.resize_initialized(kSerializedFileHeaderSize, 0);
    auto append = [&file](const void* bytes, size_t size) {
        const size_t at = file.size();
        file.resize_uninitialized(at + size);
        // The data of an empty shape may be a null pointer, which memcpy must not get even for 0
        // bytes.
        if (size != 0)
            std::memcpy(file.data() + at, bytes, size);
    };

    if (shape.version >= 9)
    {
        header.metadataSize = uint32_t(metadata.size());
        append(metadata.data(), metadata.size());
        // Pads the data to a multiple of 16 from the start of the file: 61 bytes of metadata end
        // at 20 + 61 = 81, so the data begins at 96. The metadata size leaves this padding out.
        while (file.size() % 16 != 0)
            file.push_back(0);
        header.dataOffset = uint32_t(file.size());
        append(shape.data.data(), shape.data.size());
        header.fileSize = uint32_t(file.size());
    }
    else
    {
        // Old files: objects count from the start of the file (after the
        // header), the metadata closes the file behind its endianness byte.
        append(shape.data.data(), shape.data.size());
        const uint8_t endianness = shape.bigEndian ? 1 : 0;
        append(&endianness, 1);
        append(metadata.data(), metadata.size());
        // One more for the endianness byte in front, which the reader counts as part of the block.
        header.metadataSize = uint32_t(metadata.size() + 1);
        header.fileSize = uint32_t(file.size());
    }
    EncodeSerializedFileHeader(header, file.data());
    return file;
}

// --- TestAsset ----------------------------------------------------------------------------

const TypeRecord* TestAsset::GetType() const
{
    // Shared by all instances and built on first use, so each call returns the same pointer. Class
    // id 49 is the text-asset class of the reader tests.
    static TypeRecord s_Type = [] {
        TypeRecord type;
        type.className = "TestAsset";
        type.classId = 49;
        type.size = sizeof(TestAsset);
        return type;
    }();
    return &s_Type;
}

void TestAsset::Reset()
{
    m_Count = 0;
    m_Extra = 0;
    m_Scale = 1.0f;
    m_Name.clear();
    m_Values.clear();
    m_Target = TestReference();
    // The one member here that is not set back, so a test can tell how often Reset ran.
    ++m_ResetCount;
}

// --- fixture ------------------------------------------------------------------------------

void SerializedFileTest::SetUp()
{
    // Registers the stored test class during startup, before MakeLiveObject asks for its type.
    m_Startup.emplace([] {
        object_test_support::RegisterTestClass<TestStoredObject>("TestStoredObject", kProducibleTestClassID,
                                                                 BuiltinType::EditorExtension);
    });
    ASSERT_TRUE(m_Startup->Succeeded());
}

TestStoredObject* SerializedFileTest::MakeLiveObject(int32_t instanceID)
{
    return static_cast<TestStoredObject*>(
        Object::Produce(TypeOf<TestStoredObject>(), instanceID, kMemBaseObject, ObjectCreationMode::Register));
}

void SerializedFileTest::TearDown()
{
    // Files go before the buffers, because their readers work on those bytes. Live objects go
    // next, while the class registration held by m_Startup still exists.
    for (SerializedObjectFile* file : m_Files)
        file->Release();
    m_Files.clear();
    for (dynamic_array<uint8_t>* buffer : m_Buffers)
        delete buffer;
    m_Buffers.clear();
    object_test_support::DestroyEveryLiveObject();
    m_Startup.reset();
}

SerializedObjectFile* SerializedFileTest::Open(const dynamic_array<uint8_t>& bytes, int& result, uint32_t options)
{
    // A copy on the heap, since the reader refers to these bytes after the call. The list holds
    // pointers, so its growth does not move the arrays.
    auto* kept = new dynamic_array<uint8_t>(bytes);
    m_Buffers.push_back(kept);
    SerializedObjectFile* file = SerializedObjectFile::Create();
    // Listed before the file is read, so TearDown also releases a file that was refused.
    m_Files.push_back(file);
    result = file->InitWithCacher(OMBRA_NEW(MemoryCacheReader, kMemFile)(*kept), ResourceImageGroup(), options);
    return file;
}

SerializedObjectFile* SerializedFileTest::OpenExpect(const dynamic_array<uint8_t>& bytes, int expected,
                                                     uint32_t options)
{
    int result = 99;
    SerializedObjectFile* file = Open(bytes, result, options);
    EXPECT_EQ(result, expected);
    // Depends on the actual result, not the expected one: a refused file gives null, and callers
    // have to check for that before they use it.
    return result == kSerializedFileLoaded ? file : nullptr;
}
