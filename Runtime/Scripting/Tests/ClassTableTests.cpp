// The engine's class tables: the engine-library table walked entry by entry,
// the core-library table, and tables built before and after the script
// manager opened its assemblies.

#include <cstring>
#include <set>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace class_table_tests
{
using ClassTables = ScriptingTest;

// Counts the rows marked as required, so that the tests below can expect one report for each
// without fixing the number themselves.
size_t CountRequired()
{
    size_t count = 0;
    // The call fills count with the length of the table, which the loop then uses as its limit.
    const ScriptingTableEntry* entries = GetCoreScriptingClassEntries(count);
    size_t required = 0;
    for (size_t i = 0; i < count; ++i)
        required += entries[i].need == kRequired ? 1 : 0;
    return required;
}

TEST_F(ClassTables, TheEngineLibraryAnswersEveryRequiredEntryWithoutAReport)
{
    // The capture must start before OpenManager, because the table is built while the assemblies
    // open and its reports would otherwise be missed.
    ReportCapture capture;
    OpenManager({"OmbraEngine.dll"});
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{});

    size_t count = 0;
    const ScriptingTableEntry* entries = GetCoreScriptingClassEntries(count);
    // Of 161 rows, 69 are not required, which leaves 92 that are. Adding or dropping a row means
    // changing these numbers.
    ASSERT_EQ(count, 161u);
    EXPECT_EQ(count - CountRequired(), 69u);

    std::set<size_t> offsets;
    for (size_t i = 0; i < count; ++i)
    {
        const ScriptingTableEntry& entry = entries[i];
        std::string name = std::string(entry.namespaze) + "." + entry.className +
                           (entry.methodName != nullptr ? std::string("::") + entry.methodName : "");
        // Inserting an offset a second time fails, which exposes two rows that would write to the
        // same slot and overwrite each other.
        EXPECT_TRUE(offsets.insert(entry.offset).second) << name << " shares its slot";
        // Only the first 11 characters are compared, the length of "OmbraEngine", so namespaces
        // nested in it pass as well.
        EXPECT_EQ(std::strncmp(entry.namespaze, "OmbraEngine", 11), 0) << name;
        const void* value = GetScriptingTableEntryValue(table, entry);
        if (entry.need == kRequired)
        {
            EXPECT_NE(value, nullptr) << name;
        }
        // An entry that is not required may be absent, and then there is nothing to compare. A
        // required one has already failed the check above.
        if (value == nullptr)
            continue;
        // What was found is what the row names.
        ScriptingClassPtr klass = entry.methodName == nullptr
                                      ? static_cast<ScriptingClassPtr>(const_cast<void*>(value))
                                      : quarn::ScriptingMethodGetClass(static_cast<ScriptingMethodPtr>(value));
        // For a method row klass is the class that declares the method, so a method picked up from
        // a base class of another name fails here.
        EXPECT_STREQ(quarn::ScriptingClassGetName(klass), entry.className) << name;
        EXPECT_STREQ(quarn::ScriptingClassGetNamespace(klass), entry.namespaze) << name;
        if (entry.methodName != nullptr)
        {
            EXPECT_STREQ(quarn::ScriptingMethodGetName(static_cast<ScriptingMethodPtr>(value)), entry.methodName);
        }
    }
    // The loop reads the slots by offset; these two checks read named members and so tie the
    // offsets to the struct.
    EXPECT_EQ(table.object, quarn::ClassOf<OmbraEngine::Object>());
    EXPECT_EQ(table.quarnBehaviour, quarn::ClassOf<OmbraEngine::QuarnBehaviour>());
}

TEST_F(ClassTables, ATableBuiltBeforeTheAssembliesOpenHoldsNullsAndIsRebuilt)
{
    ReportCapture capture;
    const CoreScriptingClasses& early = GetCoreScriptingClasses();
    EXPECT_EQ(early.object, nullptr);
    EXPECT_EQ(early.setupCoroutine_InvokeMoveNext, nullptr);
    // One report per required entry (a missing class also hides its methods).
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]"), int(CountRequired()));
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]OmbraEngine.Object"), 1);
    EXPECT_EQ(capture.Count("Unable to find method"), 0);

    OpenManager({"OmbraEngine.dll"});
    // The table is asked for again, because the early one was built with no assembly open.
    const CoreScriptingClasses& rebuilt = GetCoreScriptingClasses();
    EXPECT_EQ(rebuilt.object, quarn::ClassOf<OmbraEngine::Object>());
    EXPECT_NE(rebuilt.setupCoroutine_InvokeMoveNext, nullptr);
    // The capture has run through both builds, so an unchanged count means that the second build
    // reported nothing.
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]"), int(CountRequired()));
}

TEST_F(ClassTables, EachBuildReportsItsMissesOnce)
{
    ReportCapture capture;
    // Only the test assembly is opened, so the engine classes are missing and a build has
    // something to report.
    QuarnManager* manager = OpenManager({"ScriptingTests.dll"});
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]OmbraEngine.Object"), 1);
    // Asking for a finished table must not build it again, so the count stays at 1.
    GetCoreScriptingClasses();
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]OmbraEngine.Object"), 1);
    // Awaking the manager builds the tables anew, and the class that is still missing is reported
    // a second time.
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(capture.Count("Unable to find type [OmbraEngine.dll]OmbraEngine.Object"), 2);
}

TEST_F(ClassTables, TheCoreLibraryTableIsComplete)
{
    ReportCapture capture;
    OpenManager({"OmbraEngine.dll"});
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
    // The engine library is the only assembly opened, so its image is the one at index 0.
    EXPECT_EQ(common.engineImage, GetAssemblyImage(0));
    // Gathered in an array so that each class gets the same two checks: it was found, and it comes
    // from the core library.
    const ScriptingClassPtr classes[] = {
        common.iEnumerator,
        common.object,
        common.valueType,
        common.attribute,
        common.string,
        common.int_32,
        common.floatSingle,
        common.floatDouble,
        common.sByte,
        common.byte,
        common.character,
        common.intptr,
        common.uInt16,
        common.uInt32,
        common.uInt64,
        common.int_16,
        common.int_64,
        common.boolean,
        common.multicastDelegate,
        common.attributeUsageAttribute,
        common.hashtable,
        common.arrayList,
        common.iList,
        common.iDictionary,
        common.dateTime,
        common.enumClass,
    };
    for (ScriptingClassPtr klass : classes)
    {
        // The image can be asked for only when there is a class, so a null ends the test here.
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(quarn::ScriptingClassGetImage(klass), quarn::ScriptingGetCorlib());
    }
    EXPECT_NE(common.iEnumerator_MoveNext, nullptr);
    EXPECT_NE(common.iEnumerator_get_Current, nullptr);
    EXPECT_NE(common.iDisposable_Dispose, nullptr);
    ASSERT_NE(common.floatSingleArray, nullptr);
    // The array class is checked through its element class, which must be the same pointer as the
    // table's own entry for the single float.
    EXPECT_EQ(quarn::ScriptingClassGetElementClass(common.floatSingleArray), common.floatSingle);
}

TEST_F(ClassTables, TheClassesReadyCallbackRunsAfterTheTablesAreBuilt)
{
    // A static can be written by a lambda that captures nothing, so the callback needs no state of
    // its own.
    static bool s_SawTables;
    // A static keeps its value between runs in one process, so it is reset before each use.
    s_SawTables = false;
    auto callback = [] { s_SawTables = GetCoreScriptingClasses().object != nullptr; };
    // Registration has to come before OpenManager, since the callback runs while the assemblies
    // are being opened.
    GetGlobalCallbacks().scriptingClassesReady.Register(callback);
    OpenManager({"OmbraEngine.dll"});
    // The callback is taken out before the check, so that it does not run in later tests.
    GetGlobalCallbacks().scriptingClassesReady.Unregister(callback);
    EXPECT_TRUE(s_SawTables);
}
}  // namespace class_table_tests
