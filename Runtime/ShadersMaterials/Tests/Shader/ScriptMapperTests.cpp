// The shader name map's stored form (ScriptMapper) and the program text
// asset class (CGProgram).

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Tests/Loading/LoadingFolder.h"
#include "Runtime/ShadersMaterials/Shader/CGProgram.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace script_mapper_tests
{
using namespace stored_form_test;

// Pins the bytes a shader name map is stored as: a test builds the expected bytes by hand,
// compares them with what a mapper writes, and reads bytes back into a mapper. Map and Index
// flatten the container's two directions, by shader and by name, so that a read or a remap can be
// checked to leave both in step. The shader references are bare instance IDs with no Shader object
// behind them. The last fixture works in a folder of its own, where one CGProgram is written to a
// data file, deleted and loaded again through its instance ID.
class ScriptMapperStoredForm : public StoredFormTest
{
protected:
    // Keeps the container's own iteration order, so comparing the result checks the order as well
    // as the contents. The number comes from the reference itself, which is why IDs without a live
    // shader will do.
    static std::vector<std::pair<std::int32_t, std::string>> Map(const ScriptMapper& mapper)
    {
        std::vector<std::pair<std::int32_t, std::string>> entries;
        for (const auto& [shader, name] : mapper.GetShaders().GetObjectToName())
            entries.emplace_back(shader.GetInstanceID(), name.c_str());
        return entries;
    }
    // A name shared by two shaders gives two pairs here, which a map keyed by name would hide.
    static std::vector<std::pair<std::string, std::int32_t>> Index(const ScriptMapper& mapper)
    {
        std::vector<std::pair<std::string, std::int32_t>> entries;
        for (const auto& [name, shader] : mapper.GetShaders().GetNameIndex())
            entries.emplace_back(name.c_str(), shader.GetInstanceID());
        return entries;
    }
    // One stored element: the reference as written without a file, then the name.
    static void Element(Bytes& bytes, std::int32_t instanceID, const char* name)
    {
        // The instance ID takes the 32-bit m_FileID place and m_PathID is 0. With "Hello" an
        // element is 4 + 8 bytes of reference, 4 of length, 5 of text and 3 of padding, 24 in all.
        bytes.Word(std::uint32_t(instanceID)).Long(0).String(name);
    }
};

TEST_F(ScriptMapperStoredForm, TheShaderClassesAreRegisteredWithFactoriesAndStoredForms)
{
    struct Row
    {
        const char* name;
        std::int32_t classId;
        const TypeRecord* base;
        // Filled by a template call on the C++ type, because the type record found by class ID has
        // to be checked separately from the transfer code.
        bool transferLinked;
    };
    // The CGProgram row asks about TextAsset, its base, whose stored form it uses.
    const Row rows[] = {
        {"Shader", 48, TypeOf<NamedObject>(), IsTransferInstantiated<Shader>()},
        {"ScriptMapper", 94, TypeOf<GlobalGameManager>(), IsTransferInstantiated<ScriptMapper>()},
        {"CGProgram", 109, TypeOf<TextAsset>(), IsTransferInstantiated<TextAsset>()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const TypeRecord* type = FindTypeByClassID(row.classId);
        // The checks below read through the pointer, so an unregistered class has to end the test
        // here.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->className, row.name);
        EXPECT_EQ(type->base, row.base);
        EXPECT_NE(type->factory, nullptr);
        EXPECT_TRUE(row.transferLinked);
    }
    // The manager table is a second route to the type, apart from the class ID lookup, and both
    // must lead to the same record.
    EXPECT_EQ(GetGameManagerTable().types[ManagerIndex::ScriptMapper], TypeOf<ScriptMapper>());
}

// Adding 12 "Font" before 4 "Hello" tells the orders apart: order of adding and order of names
// would both put "Font" first, and only order by reference puts 4 first.
TEST_F(ScriptMapperStoredForm, ShadersAreStoredInReferenceOrderThenThePreloadFlag)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    mapper->GetShaders().Add(PPtr<Shader>(12), core::string("Font"));
    mapper->GetShaders().Add(PPtr<Shader>(4), core::string("Hello"));
    Bytes expected;
    // The number of elements, not of bytes, comes before the list.
    expected.Word(2);
    Element(expected, 4, "Hello");  // a 5-byte name, 3 bytes of padding
    Element(expected, 12, "Font");  // a 4-byte name, none
    expected.Byte(0);               // m_PreloadShaders, nothing after it
    EXPECT_EQ(ToVector(Write(*mapper)), expected.Get());

    ScriptMapper* read = Make<ScriptMapper>();
    Read<BinaryReadTransfer>(*read, expected.Array());
    EXPECT_EQ(Map(*read), Map(*mapper));
    // The name index is not among the stored bytes, so finding it here shows that the read rebuilt
    // it. It runs by name, the reverse of the stored order in this case.
    EXPECT_EQ(Index(*read), (std::vector<std::pair<std::string, std::int32_t>>{{"Font", 12}, {"Hello", 4}}));

    // m_ObjectToName is the only child of m_Shaders, which confirms that the name index is derived
    // data and no part of the layout.
    const std::string shape = Shape(TreeOf(*mapper));
    EXPECT_EQ(shape, "ScriptMapper Base flags 32768\n"
                     "  NameToObjectMap m_Shaders flags 32768\n"
                     "    map m_ObjectToName flags 32768\n"
                     "      Array Array flags 32768\n"
                     "        int size\n"
                     "        pair data flags 32768\n"
                     "          PPtr<Shader> first\n"
                     "            int m_FileID flags 1\n"
                     "            SInt64 m_PathID flags 1\n"
                     "          string second flags 32768\n"
                     "            Array Array flags 16385\n"
                     "              int size flags 1\n"
                     "              char data flags 1\n"
                     "  bool m_PreloadShaders\n");
}

// The list is left out just when the data is for a player and preloading is off; the flag byte is
// written in each case.
TEST_F(ScriptMapperStoredForm, PlayerDataKeepsTheListOnlyWhenShadersArePreloaded)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        bool preload;
        bool listStored;
    };
    const Case cases[] = {
        {"editing data", 0, false, true},
        {"player data", kSerializeForPlayerBuild, false, false},
        {"player data, preloaded", kSerializeForPlayerBuild, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptMapper* mapper = Make<ScriptMapper>();
        mapper->GetShaders().Add(PPtr<Shader>(4), core::string("Unlit"));
        mapper->SetPreloadShaders(c.preload);
        Bytes expected;
        // Without the list not even a zero count is written, so the plain player case is a single
        // byte 0.
        if (c.listStored)
        {
            expected.Word(1);
            Element(expected, 4, "Unlit");
        }
        expected.Byte(c.preload ? 1 : 0);
        EXPECT_EQ(ToVector(Write(*mapper, c.flags)), expected.Get());

        // A reader decides with the flag it holds before the list.
        ScriptMapper* read = Make<ScriptMapper>();
        // The flag is stored behind the list, so the bytes cannot tell in time whether a list
        // comes first. A preloaded record read with the flag off would take its flag from inside
        // the element count.
        read->SetPreloadShaders(c.preload);
        Read<BinaryReadTransfer>(*read, expected.Array(), c.flags);
        EXPECT_EQ(read->GetShaders().GetObjectToName().size(), c.listStored ? 1u : 0u);
        EXPECT_EQ(read->GetPreloadShaders(), c.preload);
    }
}

// Four elements are stored out of order and three remain: the second entry for 9 is dropped, so
// "Other name" never appears, while 3 and 9 both stay under "Standard". The index sorts equal
// names by reference, hence 3 before 9.
TEST_F(ScriptMapperStoredForm, OneShaderKeepsItsFirstNameAndOneNameKeepsEveryShader)
{
    Bytes bytes;
    bytes.Word(4);
    Element(bytes, 9, "Standard");
    Element(bytes, 5, "Diffuse");
    Element(bytes, 9, "Other name");
    Element(bytes, 3, "Standard");
    bytes.Byte(1);
    ScriptMapper* mapper = Make<ScriptMapper>();
    // This entry must be gone after the read, which shows that a stored list replaces the map
    // instead of being merged into it.
    mapper->GetShaders().Add(PPtr<Shader>(1), core::string("Replaced"));
    Read<BinaryReadTransfer>(*mapper, bytes.Array());
    EXPECT_EQ(Map(*mapper),
              (std::vector<std::pair<std::int32_t, std::string>>{{3, "Standard"}, {5, "Diffuse"}, {9, "Standard"}}));
    EXPECT_EQ(Index(*mapper),
              (std::vector<std::pair<std::string, std::int32_t>>{{"Diffuse", 5}, {"Standard", 3}, {"Standard", 9}}));
    EXPECT_TRUE(mapper->GetPreloadShaders());
}

// The stored layout of a name map without its list.
struct MapperWithoutList
{
    // Gives the stand-alone struct the mapper's type name, so its tree can pass for an earlier
    // stored ScriptMapper.
    static const char* GetTypeString() { return "ScriptMapper"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The field names and their order repeat the mapper's, leaving the absent m_ObjectToName
        // as the difference under m_Shaders.
        transfer.Transfer(shaders, "m_Shaders");
        transfer.Transfer(preload, "m_PreloadShaders");
    }
    struct Empty
    {
        static const char* GetTypeString() { return "NameToObjectMap"; }
        template <class TransferFunction>
        void Transfer(TransferFunction&)
        {
        }
    } shaders;
    // A new mapper has this flag off, so finding it on after the read proves that the read reached
    // the field behind the empty map.
    bool preload = true;
};

// A list that is absent from the stored tree leaves the entries alone, unlike a list that is
// present, which replaces them.
TEST_F(ScriptMapperStoredForm, ACheckedReadWithoutTheListKeepsTheMapAndItsIndex)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    mapper->GetShaders().Add(PPtr<Shader>(4), core::string("Kept"));
    MapperWithoutList stored;
    CheckedRead(*mapper, TreeOfValue(stored, "ScriptMapper"), Write(stored));
    EXPECT_EQ(Map(*mapper), (std::vector<std::pair<std::int32_t, std::string>>{{4, "Kept"}}));
    EXPECT_EQ(Index(*mapper), (std::vector<std::pair<std::string, std::int32_t>>{{"Kept", 4}}));
    EXPECT_TRUE(mapper->GetPreloadShaders());
}

TEST_F(ScriptMapperStoredForm, RemappingVisitsEveryShaderInOrderAndReindexes)
{
    ScriptMapper* mapper = Make<ScriptMapper>();
    mapper->GetShaders().Add(PPtr<Shader>(8), core::string("B"));
    mapper->GetShaders().Add(PPtr<Shader>(2), core::string("A"));
    Remapper remapper;
    remapper.from = 2;
    remapper.to = 20;
    // The first argument carries the transfer flags: 0 here, the player build flag for the second
    // transfer below.
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    mapper->VirtualTransfer(transfer);
    EXPECT_EQ(remapper.seen, (std::vector<std::int32_t>{2, 8}));
    // Changing 2 to 20 changes a key, so "A" has to move behind 8 in the map, and the index must
    // give 20 for "A" instead of the old 2.
    EXPECT_EQ(Map(*mapper), (std::vector<std::pair<std::int32_t, std::string>>{{8, "B"}, {20, "A"}}));
    EXPECT_EQ(Index(*mapper), (std::vector<std::pair<std::string, std::int32_t>>{{"A", 20}, {"B", 8}}));

    Remapper none;
    PPtrRemapTransfer playerData(kSerializeForPlayerBuild, true);
    playerData.SetGenerateIDFunctor(&none);
    // Preloading was never switched on for this mapper, so the transfer passes over the list and
    // the functor is not called.
    mapper->VirtualTransfer(playerData);
    EXPECT_TRUE(none.seen.empty()) << "the list is left out of player data unless preloaded";
}

// --- the program text asset -----------------------------------------------------------------

class ProgramTextAsset : public StoredFormTest
{
protected:
    void SetUp() override
    {
        StoredFormTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no data file is written
        // outside the folder.
        ASSERT_TRUE(m_Folder.Enter("ombra-cgprogram"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, leaving the folder before the base fixture is taken down.
        m_Folder.Leave();
        StoredFormTest::TearDown();
    }

    LoadingFolder m_Folder;
};

TEST_F(ProgramTextAsset, ADataFileObjectOfClass109LoadsAsAProgramTextAsset)
{
    const TypeRecord* type = TypeOf<CGProgram>();
    EXPECT_EQ(type->classId, 109);
    EXPECT_STREQ(type->className, "CGProgram");
    EXPECT_EQ(type->base, TypeOf<TextAsset>());
    ASSERT_NE(type->factory, nullptr);

    PersistentManager& manager = *GetPersistentManager();
    // The ID is asked for by path and file ID before the file exists, so that the object can be
    // produced under the very ID its stored copy will load as.
    const int32_t id = manager.GetInstanceIDFromPathAndFileID(core::string("programs"), 1);
    auto* stored =
        static_cast<CGProgram*>(Object::Produce(type, id, kMemBaseObject, ObjectCreationMode::DeferRegistration));
    stored->SetName("Lighting");
    stored->SetScriptText(core::string("#pragma vertex vert\n"));
    stored->SetPathName(core::string("Assets/Lighting.cginc"));
    // rfind with position 0 tests for a prefix: the root carries the CGProgram name and the first
    // field is m_Name, while the rest of the tree is left open.
    EXPECT_EQ(Shape(TreeOf(*stored)).rfind("CGProgram Base flags 32768\n  string m_Name", 0), 0u);
    SerializedFileWriter writer;
    manager.BeginWriting(core::string("programs"), writer);
    // The file ID must be the 1 used to obtain the instance ID above, or the later lookup would
    // not lead to this object.
    EXPECT_TRUE(writer.AddObject(*stored, 1));
    manager.EndWriting();
    // With the original gone, the lookup below has to bring the object back from the file.
    DeleteObjectMemory(stored);
    ASSERT_TRUE(writer.WriteToFile(core::string("programs")));

    // The dynamic cast also checks the class made by the load: a plain TextAsset would give null.
    auto* program = dynamic_cast<CGProgram*>(InstanceIDToObject(id));
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->GetName(), "Lighting");
    EXPECT_EQ(program->GetScriptText(), core::string("#pragma vertex vert\n"));
    EXPECT_EQ(program->GetPathName(), core::string("Assets/Lighting.cginc"));
    // These two texts were never set and must still be empty, so loading does not fill them from
    // the script text.
    EXPECT_TRUE(program->GetProgramSource().empty());
    EXPECT_TRUE(program->GetScriptClassText().empty());
}
}  // namespace script_mapper_tests
