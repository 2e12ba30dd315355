// The script manager: opening assemblies (only images compiled into the
// program), the maps between native types and managed classes, the
// script-cache registry and the stored form.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Rendering/Camera.h"

using namespace scripting_test;
using namespace object_transfer_test;

namespace script_manager_tests
{
using ScriptManager = ScriptingTest;

// Creating the object is what fills the manager slot and destroying it is what empties it, so the
// test follows both lookups through one life of the manager.
TEST_F(ScriptManager, IsClassIdOneHundredSixteenInManagerSlotFive)
{
    const TypeRecord* type = TypeOf<QuarnManager>();
    EXPECT_EQ(type->classId, 116);
    EXPECT_STREQ(type->className, "QuarnManager");
    EXPECT_EQ(type->base, TypeOf<GlobalGameManager>());
    // Null before Make shows that no manager is left in the slot from before; without this check
    // the comparisons below would say less about what Make itself did.
    EXPECT_EQ(GetQuarnManagerPtr(), nullptr);
    QuarnManager* manager = Make<QuarnManager>();
    EXPECT_EQ(GetQuarnManagerPtr(), manager);
    EXPECT_EQ(GetGameManagerPtr(ManagerIndex::QuarnManager), manager);
    EXPECT_FALSE(manager->HasCustomScriptingBehaviour());
    // The slot holds a plain pointer, so destruction has to clear it; a getter that still answered
    // afterwards would hand out a destroyed object.
    DestroySingleObject(manager);
    EXPECT_EQ(GetQuarnManagerPtr(), nullptr);
}

// The image list stays parallel to the name list: a name that finds nothing leaves a null at its
// own index instead of shortening the list. Code that walks the images must therefore expect null
// entries.
TEST_F(ScriptManager, NamesNoCompiledImageAnswersAreReportedAndSkipped)
{
    // The capture has to exist before the manager opens its assemblies, since the report is raised
    // during that call.
    ReportCapture capture;
    QuarnManager* manager = OpenManager({"OmbraEngine.dll", "", "../Plugins/Evil.dll", "ScriptingTests"});
    const dynamic_array<ScriptingImagePtr>& images = manager->GetAssemblyImages();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_NE(images[0], nullptr);
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[2], nullptr);
    // A name stored without its extension still finds the image, which answers with its full name.
    EXPECT_STREQ(quarn::ScriptingImageGetName(images[3]), "ScriptingTests.dll");
    // Two of the four names find nothing, yet there is one report: the empty name is passed over
    // silently, and the path is reported as it was written.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "The assembly '../Plugins/Evil.dll' is not part of this player; its scripts are not available.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(capture.Reports()[0].instanceID, manager->GetInstanceID());
    // Greeter and its namespace do exist in the test image, so the null comes from the assembly
    // name alone; the lookup does not go on to search other images.
    EXPECT_EQ(FindClassInAssembly("Evil", "ScriptingTests", "Greeter"), nullptr);
}

// Checks both directions of the type map. From native to managed the lookup climbs to a base that
// has a class; from managed to native it does not climb, and a class with no native type of its
// own gives null.
TEST_F(ScriptManager, NativeTypesMapToTheClassOfTheirNearestBase)
{
    // Just the engine image is listed, so classes of the test image are not among those the
    // manager opened.
    QuarnManager* manager = OpenManager({"OmbraEngine.dll"});
    struct Case
    {
        const TypeRecord* type;
        ScriptingClassPtr klass;
    };
    // TimeManager shows the longest climb: none of its nearer bases has a managed class, so it
    // ends at Object. CGProgram stops earlier, at TextAsset.
    const Case cases[] = {
        {TypeOf<Object>(), quarn::ClassOf<OmbraEngine::Object>()},
        {GetBuiltinType(BuiltinType::Camera), quarn::ClassOf<OmbraEngine::Camera>()},
        {GetBuiltinType(BuiltinType::GameObject), quarn::ClassOf<OmbraEngine::GameObject>()},
        // No class of their own: the nearest base's.
        {GetBuiltinType(BuiltinType::CGProgram), quarn::ClassOf<OmbraEngine::TextAsset>()},
        {GetBuiltinType(BuiltinType::TimeManager), quarn::ClassOf<OmbraEngine::Object>()},
        // A managed class of that name that is no engine object is not taken.
        {GetBuiltinType(BuiltinType::LowerResBlitTexture), quarn::ClassOf<OmbraEngine::Texture>()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->GetScriptingClassForNativeType(c.type->typeIndex), c.klass) << c.type->className;
    // An index far above those of the registered types gives null, so the lookup has to check its
    // range before it reads a table.
    EXPECT_EQ(manager->GetScriptingClassForNativeType(100000), nullptr);

    EXPECT_EQ(manager->FindNativeTypeForClass(quarn::ClassOf<OmbraEngine::Camera>()),
              GetBuiltinType(BuiltinType::Camera));
    EXPECT_EQ(manager->FindNativeTypeForClass(quarn::ClassOf<OmbraEngine::Texture>()),
              GetBuiltinType(BuiltinType::Texture));
    // This class shares its name with a native type but derives from the plain managed object, so
    // the name alone must not produce a match. It is the reverse of the last row above.
    EXPECT_EQ(manager->FindNativeTypeForClass(quarn::ClassOf<OmbraEngine::Video::LowerResBlitTexture>()), nullptr);
    // The managed primitives are no engine objects, yet they have native types. Message parameters
    // rely on such types, as an Int payload does.
    EXPECT_EQ(manager->FindNativeTypeForClass(GetCommonScriptingClasses().int_32), GetBuiltinType(BuiltinType::Int));
    EXPECT_EQ(manager->FindNativeTypeForClass(GetCommonScriptingClasses().floatSingle),
              GetBuiltinType(BuiltinType::Float));
    EXPECT_EQ(manager->FindNativeTypeForClass(GetCommonScriptingClasses().boolean), GetBuiltinType(BuiltinType::Bool));
    EXPECT_EQ(manager->FindNativeTypeForClass(quarn::ClassOf<ScriptingTests::Greeter>()), nullptr);
}

// Entries are keyed by an integer. A registration takes effect when the key is free or holds null,
// and a live entry stays until it is unregistered.
TEST_F(ScriptManager, TheCacheRegistryKeepsALiveEntry)
{
    QuarnManager* manager = Make<QuarnManager>();
    // The addresses are made up and serve as two distinct values to compare; nothing may
    // dereference them.
    auto* first = reinterpret_cast<QuarnScriptCache*>(uintptr_t(0x1000));
    auto* second = reinterpret_cast<QuarnScriptCache*>(uintptr_t(0x2000));
    EXPECT_EQ(manager->FindScriptCache(7), nullptr);
    manager->RegisterScriptCache(7, nullptr);
    manager->RegisterScriptCache(7, first);  // an entry holding null is replaced
    manager->RegisterScriptCache(7, second);
    // The null went in first and gave way to the first pointer. That one was live when the second
    // arrived, so the second registration changed nothing.
    EXPECT_EQ(manager->FindScriptCache(7), first);
    manager->UnregisterScriptCache(7);
    EXPECT_EQ(manager->FindScriptCache(7), nullptr);
}

// Fixes the layout of the stored manager, first as a type tree and then byte by byte, and reads
// the bytes back in two ways. A change in field order or width breaks stored data and shows up
// here.
TEST_F(ScriptManager, StoredFormListsScriptsThenAssemblyNames)
{
    QuarnManager* manager = Make<QuarnManager>();
    QuarnScript* script = Make<QuarnScript>();
    manager->GetScripts().push_back(PPtr<QuarnScript>(script));
    manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));

    EXPECT_TRUE(IsTransferInstantiated<QuarnManager>());
    EXPECT_EQ(Shape(TreeOf(*manager)), "QuarnManager Base v2 flags 32768\n"
                                       "  set m_Scripts\n"
                                       "    Array Array\n"
                                       "      int size\n"
                                       "      PPtr<QuarnScript> data\n"
                                       "        int m_FileID flags 1\n"
                                       "        SInt64 m_PathID flags 1\n"
                                       "  vector m_AssemblyNames flags 32768\n"
                                       "    Array Array flags 32768\n"
                                       "      int size\n"
                                       "      string data flags 32768\n"
                                       "        Array Array flags 16385\n"
                                       "          int size flags 1\n"
                                       "          char data flags 1\n");

    const dynamic_array<uint8_t> bytes = Write(*manager);
    // The parts in order: script count 4, one script pointer 12 (a 4-byte file id and an 8-byte
    // path id), name count 4, string length 4, and the 15 characters padded to 16.
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u + 4u + 16u);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 0), 1);
    // Offset 16 is the 4-byte script count plus the 12-byte pointer; the name count starts there,
    // and the length of the first name follows at 20.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 16), 1);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 20), 15);
    // The length is given explicitly because the stored text has no terminator to rely on; the
    // byte after the 15 characters is padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 24, 15), "OmbraEngine.dll");

    QuarnManager* copy = Make<QuarnManager>();
    Read<BinaryReadTransfer>(*copy, bytes);
    ASSERT_EQ(copy->GetScripts().size(), 1u);
    // The pointer comes back with the instance id of the live script, so the stored pair of ids
    // leads to the same object again.
    EXPECT_EQ(copy->GetScripts()[0].GetInstanceID(), script->GetInstanceID());
    ASSERT_EQ(copy->GetAssemblyNames().size(), 1u);
    EXPECT_EQ(copy->GetAssemblyNames()[0], "OmbraEngine.dll");

    QuarnManager* checked = Make<QuarnManager>();
    // This read is also given the type tree of the written manager, while the one above works from
    // the bytes alone. Both must arrive at the same names.
    CheckedRead(*checked, TreeOf(*manager), bytes);
    ASSERT_EQ(checked->GetAssemblyNames().size(), 1u);
    EXPECT_EQ(checked->GetAssemblyNames()[0], "OmbraEngine.dll");
}
}  // namespace script_manager_tests
