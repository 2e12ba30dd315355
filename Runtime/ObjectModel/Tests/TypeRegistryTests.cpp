/*
 * Checks how class records are registered, numbered and looked up. Numbering walks the class tree
 * in pre-order and gives each type an index and the size of its subtree, which turns a derivation
 * test into a range check. Tests on EngineTypes read the process-wide registry after start-up,
 * while those on PrivateRegistry fill a registry and table of their own. There, records are
 * registered first, and indices and counts mean something only after InitializeTypeIndices has
 * run. Classes that are unknown, refused or stripped get no index, and the lookups treat them
 * differently from numbered ones.
 */
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/ObjectModel/Types/ClassTreePrinter.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace type_registry_tests
{
// The engine's class tree as numbering must give it: pre-order, children in
// byte-wise name order, then the pseudo types as roots of their own.
const char* const kExpectedClassTree = "Object 0 [0, 61] abstract\n"
                                       "  EditorExtension 18 [1, 40] abstract\n"
                                       "    Ombra::Component 2 [2, 15]\n"
                                       "      Behaviour 8 [3, 8] abstract\n"
                                       "        AudioBehaviour 180 [4, 3] abstract\n"
                                       "          AudioListener 81 [5, 1]\n"
                                       "          AudioSource 82 [6, 1]\n"
                                       "        Camera 20 [7, 1] final\n"
                                       "        GUILayer 92 [8, 1]\n"
                                       "        Light 108 [9, 1] final\n"
                                       "        QuarnBehaviour 114 [10, 1] final\n"
                                       "      MeshFilter 33 [11, 1]\n"
                                       "      Renderer 25 [12, 3] abstract\n"
                                       "        LineRenderer 120 [13, 1]\n"
                                       "        MeshRenderer 23 [14, 1] final\n"
                                       "      Transform 4 [15, 2]\n"
                                       "        UI::RectTransform 224 [16, 1] final\n"
                                       "    GameObject 1 [17, 1]\n"
                                       "    NamedObject 130 [18, 23] abstract\n"
                                       "      AssetBundle 142 [19, 1]\n"
                                       "      TextRendering::Font 128 [20, 1]\n"
                                       "      Material 21 [21, 2]\n"
                                       "        ProceduralMaterial 185 [22, 1]\n"
                                       "      Mesh 43 [23, 1]\n"
                                       "      PreloadData 150 [24, 1]\n"
                                       "      SampleClip 271 [25, 2]\n"
                                       "        AudioClip 83 [26, 1]\n"
                                       "      Shader 48 [27, 1]\n"
                                       "      Sprite 213 [28, 1]\n"
                                       "      TextAsset 49 [29, 3]\n"
                                       "        CGProgram 109 [30, 1]\n"
                                       "        QuarnScript 115 [31, 1]\n"
                                       "      Texture 27 [32, 9] abstract\n"
                                       "        CubemapArray 188 [33, 1]\n"
                                       "        LowerResBlitTexture 1480428607 [34, 1]\n"
                                       "        ProceduralTexture 186 [35, 1]\n"
                                       "        RenderTexture 84 [36, 1]\n"
                                       "        Texture2D 28 [37, 2]\n"
                                       "          Cubemap 89 [38, 1]\n"
                                       "        Texture2DArray 187 [39, 1]\n"
                                       "        Texture3D 117 [40, 1]\n"
                                       "  GameManager 9 [41, 20] abstract\n"
                                       "    GlobalGameManager 6 [42, 16] abstract\n"
                                       "      AudioManager 11 [43, 1]\n"
                                       "      BuildSettings 141 [44, 1]\n"
                                       "      DelayedCallManager 98 [45, 1]\n"
                                       "      GraphicsSettings 30 [46, 1]\n"
                                       "      InputManager 13 [47, 1]\n"
                                       "      MasterServerInterface 155 [48, 1]\n"
                                       "      NetworkManager 149 [49, 1]\n"
                                       "      PlayerSettings 129 [50, 1]\n"
                                       "      QualitySettings 47 [51, 1]\n"
                                       "      QuarnManager 116 [52, 1]\n"
                                       "      ResourceManager 147 [53, 1]\n"
                                       "      RuntimeInitializeOnLoadManager 300 [54, 1]\n"
                                       "      ScriptMapper 94 [55, 1]\n"
                                       "      TagManager 78 [56, 1] final\n"
                                       "      TimeManager 5 [57, 1]\n"
                                       "    LevelGameManager 3 [58, 3] abstract\n"
                                       "      LightmapSettings 157 [59, 1]\n"
                                       "      RenderSettings 104 [60, 1]\n"
                                       "int 100000 [61, 1]\n"
                                       "bool 100001 [62, 1]\n"
                                       "float 100002 [63, 1]\n"
                                       "void 100011 [64, 1]\n"
                                       "Polygon2D 100010 [65, 1]\n"
                                       "Vector3f 100005 [66, 1]\n"
                                       "AudioMixerLiveUpdateBool 100009 [67, 1]\n"
                                       "AudioMixerLiveUpdateFloat 100008 [68, 1]\n"
                                       "Collision 100004 [69, 1]\n"
                                       "Collision2D 100007 [70, 1]\n"
                                       "QuarnObject 100003 [71, 1]\n"
                                       "RootMotionData 100006 [72, 1]\n";

// Also works for builtins that the expected tree lacks, such as Collider and SpriteRenderer: they
// still have a record, which holds placeholder values.
const TypeRecord& Type(BuiltinType type)
{
    return *GetBuiltinType(type);
}

// The process-wide registry with the engine's classes, numbered, as the
// engine's start-up leaves it.
class EngineTypes : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no test reads a registry
    // whose start-up failed.
    void SetUp() override { ASSERT_TRUE(m_Startup.Succeeded()); }

private:
    // gtest builds a new fixture for each test, so the start-up object is constructed before SetUp
    // and destroyed after the test body.
    object_test_support::ObjectUnitStartup m_Startup;
};

TEST_F(EngineTypes, ClassTreeMatchesTheClassTable)
{
    // The brackets hold the index and the subtree size, which counts the type itself. Texture's
    // [32, 9] covers indices 32 to 40, from Texture to Texture3D. Object's 61 types and the 12
    // pseudo types after them make the 73 below.
    EXPECT_EQ(FormatClassTree(*GetTypeRegistry()), kExpectedClassTree);
    EXPECT_EQ(GetTypeRegistry()->GetTypeCount(), 73u);
    EXPECT_EQ(g_RuntimeTypeTable.count, 73u);
    // Looking up index i must give a record that carries i, so the table has no gaps and no record
    // in the wrong slot.
    for (uint32_t i = 0; i < g_RuntimeTypeTable.count; ++i)
        EXPECT_EQ(GetTypeFromIndex(i)->typeIndex, i);
}

TEST_F(EngineTypes, EveryTableRowIsRegisteredAsWritten)
{
    // Classes and pseudo types are numbered on from one another in BuiltinType, so a single loop
    // over both counts covers the whole table.
    for (int i = 0; i < kBuiltinClassCount + kPseudoTypeCount; ++i)
    {
        const BuiltinTypeInfo& info = GetBuiltinTypeInfo(BuiltinType(i));
        SCOPED_TRACE(info.name);
        const TypeRecord* byId = FindTypeByClassID(info.classId);
        // Fatal, because the lines below read through byId.
        ASSERT_EQ(byId, GetBuiltinType(info.type));
        EXPECT_EQ(FindTypeByName(info.name), byId);
        // Compares the text, as the record and the table may hold different pointers to the same
        // name.
        EXPECT_STREQ(byId->className, info.name);
        EXPECT_STREQ(byId->classNamespace, info.classNamespace);
        EXPECT_TRUE(byId->IsNumbered());
    }
}

TEST_F(EngineTypes, DerivationIsARangeTest)
{
    struct Case
    {
        BuiltinType type;
        BuiltinType base;
        bool derived;
    };
    // Derived means that the index lies in the base's range. Cubemap is 38, inside Texture's 32 to
    // 40. GameObject is 17, one past Component's 2 to 16, and int is 61, one past Object's 0 to
    // 60, so both guard against an end that is off by one. Collider has no index and does not even
    // derive from itself.
    const Case cases[] = {
        {BuiltinType::Cubemap, BuiltinType::Texture, true},
        {BuiltinType::Cubemap, BuiltinType::NamedObject, true},
        {BuiltinType::Cubemap, BuiltinType::Object, true},
        {BuiltinType::Texture, BuiltinType::Texture, true},
        {BuiltinType::Texture, BuiltinType::Texture2D, false},
        {BuiltinType::GameObject, BuiltinType::Component, false},
        {BuiltinType::RectTransform, BuiltinType::Transform, true},
        {BuiltinType::TagManager, BuiltinType::GlobalGameManager, true},
        {BuiltinType::TagManager, BuiltinType::EditorExtension, false},
        {BuiltinType::Int, BuiltinType::Object, false},
        {BuiltinType::Object, BuiltinType::Int, false},
        {BuiltinType::Collider, BuiltinType::Object, false},
        {BuiltinType::Collider, BuiltinType::Collider, false},
        {BuiltinType::Camera, BuiltinType::Collider, false},
    };
    for (const Case& c : cases)
    {
        // The trace names both types, since a failed comparison would otherwise just print two
        // booleans.
        SCOPED_TRACE(std::string(GetBuiltinTypeInfo(c.type).name) + " from " + GetBuiltinTypeInfo(c.base).name);
        EXPECT_EQ(IsDerivedFrom(Type(c.type), Type(c.base)), c.derived);
    }
}

TEST_F(EngineTypes, FindTypeByName)
{
    const TypeRecord* tagManager = &Type(BuiltinType::TagManager);
    EXPECT_EQ(FindTypeByName("TagManager"), tagManager);
    // The second argument, when true, ignores case; with false the same spelling finds nothing.
    EXPECT_EQ(FindTypeByName("tagmanager", true), tagManager);
    EXPECT_EQ(FindTypeByName("tagmanager", false), nullptr);
    // PhysicsManager is not in the class table, so ignoring case must not turn up a near match
    // either.
    EXPECT_EQ(FindTypeByName("PhysicsManager"), nullptr);
    EXPECT_EQ(FindTypeByName("PhysicsManager", true), nullptr);
    // The tree prints this class as Ombra::Component, but the lookup goes by the bare class name.
    EXPECT_EQ(FindTypeByName("Component"), &Type(BuiltinType::Component));  // without namespace
    EXPECT_EQ(FindTypeByName("int"), &Type(BuiltinType::Int));
    EXPECT_EQ(FindTypeByName(nullptr), nullptr);
    // An unknown id yields null here. Placeholders come from GetUnregisteredType and not from this
    // lookup.
    EXPECT_EQ(FindTypeByClassID(12345), nullptr);
}

TEST_F(EngineTypes, FindAllDerivedClassesWalksTheSubtreeInIndexOrder)
{
    // Puts a space after every name, the last included, which is why the expected strings end in
    // one.
    auto names = [](const dynamic_array<const TypeRecord*>& types) {
        std::string out;
        for (const TypeRecord* type : types)
            out += std::string(type->className) + " ";
        return out;
    };
    dynamic_array<const TypeRecord*> found;
    // True leaves the base itself out and false puts it first. Cubemap stands between Texture2D
    // and Texture2DArray because pre-order visits a type's children before its next sibling.
    FindAllDerivedClasses(Type(BuiltinType::Texture), found, true);
    EXPECT_EQ(
        names(found),
        "CubemapArray LowerResBlitTexture ProceduralTexture RenderTexture Texture2D Cubemap Texture2DArray Texture3D ");

    // Emptied between calls, so the expected lists do not depend on whether the function appends
    // or replaces.
    found.clear();
    FindAllDerivedClasses(Type(BuiltinType::Texture), found, false);
    EXPECT_EQ(
        names(found),
        "Texture CubemapArray LowerResBlitTexture ProceduralTexture RenderTexture Texture2D Cubemap Texture2DArray "
        "Texture3D ");

    found.clear();
    // An unnumbered base has no range to walk, so even with the base included the result is empty.
    FindAllDerivedClasses(Type(BuiltinType::Collider), found, false);
    EXPECT_TRUE(found.empty());
}

TEST_F(EngineTypes, UnregisteredClassIdsGetOnePlaceholderEach)
{
    const TypeRecord* first = GetUnregisteredType(1001);
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE(first, nullptr);
    // Asking again for an id returns the same record, so callers can compare placeholders by
    // pointer; another id gets another record.
    EXPECT_EQ(GetUnregisteredType(1001), first);
    EXPECT_NE(GetUnregisteredType(1002), first);
    EXPECT_STREQ(first->className, "[UNREGISTERED]");
    EXPECT_EQ(first->classId, 1001);
    EXPECT_EQ(first->size, 0xFFFFFFFFu);
    EXPECT_FALSE(first->IsNumbered());
    EXPECT_EQ(first->factory, nullptr);
    // Creating the placeholder does not register the id: the ordinary lookup still finds nothing,
    // and the record derives from nothing, not even Object.
    EXPECT_EQ(FindTypeByClassID(1001), nullptr);
    EXPECT_FALSE(IsDerivedFrom(*first, Type(BuiltinType::Object)));
}

TEST_F(EngineTypes, PlaceholdersAreSharedAcrossThreads)
{
    constexpr int kThreads = 8;
    // Sized up front with 8 * 16 = 128 slots. Thread t writes just the slots from t * 16 to t * 16
    // + 15, so the threads share the vector without a lock and it never reallocates under them.
    std::vector<const TypeRecord*> seen(kThreads * 16);
    // Holds the threads back until all have been started. Without it the first might finish before
    // the last begins, and the calls that create a placeholder would hardly ever overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            // All threads ask for the same 16 ids, which lie apart from the 1001 and 1002 used in
            // the test above.
            for (int id = 0; id < 16; ++id)
                seen[t * 16 + id] = GetUnregisteredType(5000 + id);
        });
    go = true;
    // Joining makes the threads' writes visible here, so `seen` can be read without further
    // synchronisation.
    for (std::thread& thread : threads)
        thread.join();
    // Every thread must have received the one record that a later call still returns; a second
    // record for an id would show as a differing pointer.
    for (int t = 0; t < kThreads; ++t)
        for (int id = 0; id < 16; ++id)
            EXPECT_EQ(seen[t * 16 + id], GetUnregisteredType(5000 + id));
}

// Runs without the start-up fixture. The record read is SpriteRenderer's, a builtin that the class
// table does not register, so it shows the values a record holds when no registration has filled
// it.
TEST(TypeRecord, UnregisteredRecordsHoldPlaceholderValues)
{
    const TypeRecord& collider = Type(BuiltinType::SpriteRenderer);
    EXPECT_STREQ(collider.className, "[UNREGISTERED]");
    EXPECT_EQ(collider.classId, -1);
    EXPECT_EQ(collider.base, nullptr);
    EXPECT_EQ(collider.typeIndex, TypeRecord::kUnnumbered);
}

// A private registry with records of its own, for the registry's mechanics.
class PrivateRegistry : public ::testing::Test
{
protected:
    // Must be declared before the registry, which is constructed from it; members are initialised
    // in declaration order.
    RuntimeTypeTable table;
    TypeRegistry registry{table};
    // Held through pointers so that a record keeps its address when the vector grows. The registry
    // and derived records refer to that address.
    std::vector<std::unique_ptr<TypeRecord>> records;

    // Registers a class whose record this fixture owns, and returns the record even if the
    // registry refused the class, so a test can see that it was left with placeholder values. The
    // name is passed on as a pointer and must stay alive as long as the record is used.
    TypeRecord* Register(const char* name, int32_t classId, const TypeRecord* base, ClassCallback init = nullptr,
                         ClassCallback post = nullptr, ClassCallback cleanup = nullptr)
    {
        records.push_back(std::make_unique<TypeRecord>());
        TypeRegistration registration;
        registration.contents.className = name;
        registration.contents.classId = classId;
        registration.contents.base = base;
        registration.contents.size = 16;
        registration.record = records.back().get();
        registration.initializeClass = init;
        registration.postInitializeClass = post;
        registration.cleanupClass = cleanup;
        registry.RegisterType(registration);
        return records.back().get();
    }
};

TEST_F(PrivateRegistry, ChildrenSortByteWiseUpperCaseFirst)
{
    // The registration order alpha, Zulu, Mid differs from the expected one, so the indices cannot
    // simply follow it.
    TypeRecord* root = Register("Root", 0, nullptr);
    TypeRecord* lower = Register("alpha", 1, root);
    TypeRecord* upper = Register("Zulu", 2, root);
    TypeRecord* middle = Register("Mid", 3, root);
    registry.InitializeTypeIndices();
    EXPECT_EQ(root->typeIndex, 0u);
    // Upper-case letters have smaller byte values than lower-case ones, so the order is M, Z, a
    // and alpha comes last; a sort that ignored case would put it first.
    EXPECT_EQ(middle->typeIndex, 1u);
    EXPECT_EQ(upper->typeIndex, 2u);
    EXPECT_EQ(lower->typeIndex, 3u);
    // The count includes the type itself: the root and three children make 4.
    EXPECT_EQ(root->descendantCount, 4u);
}

TEST_F(PrivateRegistry, ClassCallbacksRunInAscendingClassId)
{
    // Static so that the lambdas can use it without a capture, which keeps them convertible to
    // plain function pointers. A static outlives the test, hence the clear on the next line in
    // case the test is repeated.
    static std::string log;
    log.clear();
    TypeRecord* root = Register("Root", 0, nullptr);
    // The ids come in as 30, 7, 12, and the names C, A, B would sort differently from that too.
    // InitializeTypeIndices is not called, so the order cannot come from type indices.
    Register(
        "C", 30, root, [] { log += "i30 "; }, nullptr, [] { log += "c30 "; });
    Register(
        "A", 7, root, [] { log += "i7 "; }, [] { log += "p7 "; }, nullptr);
    Register(
        "B", 12, root, nullptr, [] { log += "p12 "; }, [] { log += "c12 "; });
    registry.InitializeAllClasses();
    registry.PostInitializeAllClasses();
    registry.CleanupAllClasses();
    // A class without a callback for a phase is skipped: B has no init, C no post-init and A no
    // cleanup. Cleanup also runs upwards, 12 before 30, and not in reverse of initialisation.
    EXPECT_EQ(log, "i7 i30 p7 p12 c12 c30 ");
}

TEST_F(PrivateRegistry, StrippedClassesAreNeitherNamedNorNumbered)
{
    TypeRecord* root = Register("Root", 0, nullptr);
    // Filled in by hand, because Register has no way to mark a class as stripped.
    records.push_back(std::make_unique<TypeRecord>());
    TypeRegistration stripped;
    stripped.contents.className = "Stripped";
    stripped.contents.classId = 5;
    stripped.contents.base = root;
    stripped.contents.isStripped = 1;
    stripped.record = records.back().get();
    registry.RegisterType(stripped);
    registry.InitializeTypeIndices();

    EXPECT_EQ(registry.FindTypeByName("Stripped"), nullptr);
    EXPECT_EQ(registry.FindTypeByName("stripped", true), nullptr);
    // The id lookup still finds the record; stripping takes away the name and the index but not
    // the id.
    EXPECT_EQ(registry.FindTypeByClassID(5), records.back().get());
    EXPECT_FALSE(records.back()->IsNumbered());
    // The root counts just itself, so the stripped child takes up no index and does not widen the
    // root's range.
    EXPECT_EQ(root->descendantCount, 1u);
    EXPECT_EQ(table.count, 1u);
}

TEST_F(PrivateRegistry, ASecondClassWithATakenIdIsReportedAndWins)
{
    TypeRecord* root = Register("Object", 0, nullptr);
    TypeRecord* first = Register("Transform", 4, root);
    // Started after the first two registrations, so the one report captured must come from the
    // conflicting class.
    ReportCapture capture;
    TypeRecord* second = Register("Impostor", 4, root);

    // Fatal, because the lines below index into the list.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "ClassID 4 (Impostor) conflicts with that of another class (Transform). Please resolve the conflict.");
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
    EXPECT_EQ(registry.FindTypeByClassID(4), second);
    EXPECT_EQ(registry.FindTypeByName("Impostor"), second);

    registry.InitializeTypeIndices();
    EXPECT_TRUE(second->IsNumbered());
    // The replaced class drops out of the numbering, leaving the root and the newcomer in the
    // table.
    EXPECT_FALSE(first->IsNumbered());
    EXPECT_EQ(table.count, 2u);
}

TEST_F(PrivateRegistry, TheRuntimeTypeTableIsNeverOverfilled)
{
    TypeRecord* root = Register("Root", 0, nullptr);
    std::vector<std::string> names;
    // The records keep pointers into these strings. Without the reservation the vector would move
    // them as it grows, and short strings stored inside the string object would change address.
    names.reserve(RuntimeTypeTable::kCapacity);
    // The root takes one place, so starting at 1 adds 1023 classes and fills the 1024 places
    // exactly.
    for (uint32_t i = 1; i < RuntimeTypeTable::kCapacity; ++i)
    {
        names.push_back("Class" + std::to_string(i));
        Register(names.back().c_str(), int32_t(i), root);
    }
    ReportCapture capture;
    // The id is unused, so the refusal can only be due to the limit. The class is reported, not
    // found by id, and its record stays a placeholder.
    TypeRecord* refused = Register("OneTooMany", 5000, root);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "ClassID 5000 (OneTooMany) cannot be registered: the runtime type table holds at most 1024 types.");
    EXPECT_EQ(registry.FindTypeByClassID(5000), nullptr);
    EXPECT_STREQ(refused->className, "[UNREGISTERED]");

    registry.InitializeTypeIndices();
    // Numbering a full registry must fill the table to its last slot and no further. Every other
    // class is a child of the root, so the root's count reaches the same number.
    EXPECT_EQ(table.count, RuntimeTypeTable::kCapacity);
    EXPECT_EQ(root->descendantCount, RuntimeTypeTable::kCapacity);
}

// An id of -1 is what an unregistered record holds, so a real class with it could not be told
// apart from one. Registering it is reported and refused, yet a placeholder can be asked for as
// with any unknown id.
TEST_F(PrivateRegistry, ClassIdMinusOneIsRefusedButHasAPlaceholder)
{
    ReportCapture capture;
    TypeRecord* refused = Register("Broken", -1, nullptr);
    EXPECT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(registry.FindTypeByClassID(-1), nullptr);
    EXPECT_STREQ(refused->className, "[UNREGISTERED]");

    const TypeRecord* placeholder = registry.GetUnregisteredType(-1);
    ASSERT_NE(placeholder, nullptr);
    // Repeated requests share one record here as well.
    EXPECT_EQ(registry.GetUnregisteredType(-1), placeholder);
    EXPECT_EQ(placeholder->classId, -1);
}

TEST_F(PrivateRegistry, NumberingTwiceGivesTheSameIndices)
{
    TypeRecord* root = Register("Root", 0, nullptr);
    TypeRecord* b = Register("B", 2, root);
    // A sorts before B by name but derives from it, so it is numbered after its parent: pre-order
    // comes first, and names decide only among siblings.
    TypeRecord* a = Register("A", 1, b);
    registry.InitializeTypeIndices();
    // The second run must start afresh. If it carried on from the first, the count would be 6 and
    // the root would no longer be 0.
    registry.InitializeTypeIndices();
    EXPECT_EQ(root->typeIndex, 0u);
    EXPECT_EQ(b->typeIndex, 1u);
    EXPECT_EQ(a->typeIndex, 2u);
    EXPECT_EQ(table.count, 3u);
}
}  // namespace type_registry_tests
