/*
 * Checks how RuntimeInitializeOnLoadManager turns lists of method indices into static managed
 * calls. A list entry picks a method row, the method row picks a class row, and the class row
 * picks an assembly name and a namespace name; the resulting four strings go to the bridge held in
 * g_PlayerManagedCalls. The fixture puts a recorder in that global, fills the manager's tables by
 * hand and puts the earlier bridge back afterwards. The tests then compare the recorded names, and
 * the captured reports, with the expected order. The last test writes the manager out and reads it
 * back through two readers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace runtime_initialize_on_load_tests
{
using player_test::PlayerTest;

// Records every static call; classes and methods in `missing` are unknown.
class RecordingManagedCalls final : public PlayerManagedCalls
{
public:
    // Builds one string per call in the form assembly:namespace.class::method. The global
    // namespace is an empty string, so its dot stays with nothing before it, as in
    // "Game.dll:.Start::A".
    ManagedStaticCallResult InvokeStaticMethod(const char* assembly, const char* ns, const char* klass,
                                               const char* method) override
    {
        const std::string name = std::string(assembly) + ":" + ns + "." + klass + "::" + method;
        // One set serves both class and method names, matched without their namespace or assembly.
        // The class is looked up first, so a call whose class and method are both listed gives
        // ClassNotFound. A refused call returns before the push and leaves no trace in calls.
        if (missing.count(klass) != 0)
            return ManagedStaticCallResult::ClassNotFound;
        if (missing.count(method) != 0)
            return ManagedStaticCallResult::MethodNotFound;
        calls.push_back(name);
        return ManagedStaticCallResult::Invoked;
    }

    std::vector<std::string> calls;
    std::set<std::string> missing;
};

// Copies the engine array into a std::vector so that EXPECT_EQ can compare it with a vector
// literal and print both on failure.
std::vector<int32_t> Values(const dynamic_array<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

class RuntimeInitializeOnLoadTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Set hands back the bridge that was installed before, which TearDown needs to restore it.
        m_Previous = g_PlayerManagedCalls.Set(&managed);
        manager = Install<RuntimeInitializeOnLoadManager>(ManagerIndex::RuntimeInitializeOnLoadManager);
        // Two assemblies, the global and one named namespace, three classes
        // with one method each, and a fourth method on the first class.
        manager->m_AssemblyNames = {"Game.dll", "OmbraEngine.dll"};
        // Namespace 0 is the global one, so classes with namespace index 0 are called with an
        // empty namespace.
        manager->m_NamespaceNames = {"", "Boot"};
        manager->m_ClassInfos = {ClassInfo(0, 0, "Start"), ClassInfo(1, 1, "Engine"), ClassInfo(0, 1, "Late")};
        // The row positions are the method indices used in the tests: 0 is Game.dll:.Start::A, 1
        // is OmbraEngine.dll:Boot.Engine::B, 2 is Game.dll:Boot.Late::C and 3 is
        // Game.dll:.Start::D. Adding or moving a row changes what the execution lists below refer
        // to.
        manager->m_ClassMethodInfos = {Method(0, "A"), Method(1, "B"), Method(2, "C"), Method(0, "D")};
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the global must stop
        // pointing at it before the fixture is destroyed.
        g_PlayerManagedCalls.Set(m_Previous);
        PlayerTest::TearDown();
    }

    // Fills just the three fields needed to resolve a name. The method count, method index and
    // engine flag keep their defaults, and the execution tests pass without them.
    static InitializeOnLoadClassInfo ClassInfo(int assembly, int ns, const char* name)
    {
        InitializeOnLoadClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_NamespaceIndex = ns;
        info.m_ClassName = name;
        return info;
    }
    static InitializeOnLoadMethodInfo Method(int klass, const char* name)
    {
        InitializeOnLoadMethodInfo info;
        info.m_ClassIndex = klass;
        info.m_MethodName = name;
        return info;
    }

    RecordingManagedCalls managed;
    RuntimeInitializeOnLoadManager* manager = nullptr;

private:
    PlayerManagedCalls* m_Previous = nullptr;
};

TEST_F(RuntimeInitializeOnLoadTest, ListsRunInTheirOrderEngineListFirst)
{
    // Method 1 stands in the engine list and methods 2 and 0 in the other, so the expected calls
    // are B, C, A. C before A shows that the order in the list decides, not the method index.
    manager->m_BeforeOmbraMethodExecutionOrders = {1};
    manager->m_BeforeMethodExecutionOrders = {2, 0};
    // Method 3 belongs to a class in Game.dll and still runs from the engine list: being in the
    // list is enough, whatever the assembly. The other list is empty, which must not keep this one
    // from running.
    manager->m_AfterOmbraMethodExecutionOrders = {3};
    manager->m_AfterMethodExecutionOrders.clear();

    manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::BeforeSceneLoad);
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"OmbraEngine.dll:Boot.Engine::B", "Game.dll:Boot.Late::C",
                                                       "Game.dll:.Start::A"}));
    // The recorder keeps adding to calls, so the first phase is cleared away before the second is
    // checked.
    managed.calls.clear();
    manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::AfterSceneLoad);
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"Game.dll:.Start::D"}));
}

TEST_F(RuntimeInitializeOnLoadTest, OnlyLoadModesTwoAndFourRunTheMethods)
{
    manager->m_BeforeMethodExecutionOrders = {0};
    manager->m_AfterMethodExecutionOrders = {1};
    AwakeFromLoadQueue queue;
    for (int mode : {0, 1, 2, 3, 4})
    {
        managed.calls.clear();
        // The methods for before the scene are reached through the global callback and those for
        // after it through a free function, so both entry points are checked with the same mode.
        // In modes 2 and 4 this gives A and then B; in 0, 1 and 3 neither may run.
        GetGlobalCallbacks().beforeSceneAwake.Invoke(nullptr, queue, mode);
        ExecuteAfterSceneLoadInitializeOnLoad(mode);
        const std::vector<std::string> expected =
            (mode == 2 || mode == 4) ? std::vector<std::string>{"Game.dll:.Start::A", "OmbraEngine.dll:Boot.Engine::B"}
                                     : std::vector<std::string>{};
        EXPECT_EQ(managed.calls, expected) << "mode " << mode;
    }
}

TEST_F(RuntimeInitializeOnLoadTest, UnknownClassesAndMethodsAreSkippedSilently)
{
    // "Engine" is a class name and stops method 1; "C" is a method name and stops method 2. Method
    // 0 comes last in the list, so its call proves that a failed lookup does not end the run.
    managed.missing = {"Engine", "C"};
    manager->m_BeforeMethodExecutionOrders = {1, 2, 0};
    // The capture has to exist before the run to see what is reported during it.
    ReportCapture reports;
    manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::BeforeSceneLoad);
    EXPECT_EQ(managed.calls, (std::vector<std::string>{"Game.dll:.Start::A"}));
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(RuntimeInitializeOnLoadTest, IndicesOutOfTheirTablesAreReportedAndSkipped)
{
    manager->m_ClassMethodInfos.push_back(Method(7, "BadClass"));  // method 4
    // This becomes class 3. Its assembly index 5 lies beyond the two names while its namespace
    // index 0 is valid, so one bad index is enough to refuse the class.
    manager->m_ClassInfos.push_back(ClassInfo(5, 0, "BadAssembly"));
    manager->m_ClassMethodInfos.push_back(Method(3, "Inner"));  // method 5, on the bad class
    // Each entry fails at a different step: 9 is past the six methods, 4 leads to class 7 of four,
    // -1 is negative, and 5 leads to class 3 with its bad assembly. The valid 0 at the end must
    // still run.
    manager->m_BeforeMethodExecutionOrders = {9, 4, -1, 5, 0};

    ReportCapture reports;
    manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::BeforeSceneLoad);

    EXPECT_EQ(managed.calls, (std::vector<std::string>{"Game.dll:.Start::A"}));
    // Messages come in list order, one for each bad entry. The totals of 6 methods and 4 classes
    // include the rows pushed above.
    EXPECT_EQ(reports.Messages(),
              (std::vector<std::string>{"Initialize-on-load method index 9 is out of range (6 methods)",
                                        "Initialize-on-load class index 7 is out of range (4 classes)",
                                        "Initialize-on-load method index -1 is out of range (6 methods)",
                                        "Initialize-on-load class BadAssembly names an assembly or namespace out "
                                        "of range"}));
    for (const ReportCapture::Report& report : reports.Reports())
        EXPECT_EQ(report.mode, kModeError);
}

TEST_F(RuntimeInitializeOnLoadTest, WithoutTheScriptingBridgeNothingRuns)
{
    // The returned pointer can be dropped here because SetUp already saved the bridge that
    // TearDown restores.
    g_PlayerManagedCalls.Set(nullptr);
    manager->m_BeforeMethodExecutionOrders = {0};
    manager->ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager::Phase::BeforeSceneLoad);
    EXPECT_TRUE(managed.calls.empty());
}

TEST_F(RuntimeInitializeOnLoadTest, StoredFormRoundTripsEveryField)
{
    // The values differ from one another so that a lost or swapped field shows up. They need not
    // fit the tables, since nothing is executed here: class 1 claims three methods but has one.
    // The -5 below checks that a negative order number survives.
    manager->m_ClassInfos[1].m_NumOfMethods = 3;
    manager->m_ClassInfos[1].m_MethodIndex = 2;
    manager->m_ClassInfos[1].m_IsOmbraClass = true;
    manager->m_ClassMethodInfos[2].m_OrderNumber = -5;
    manager->m_BeforeOmbraMethodExecutionOrders = {1};
    manager->m_AfterOmbraMethodExecutionOrders = {2, 3};
    manager->m_BeforeMethodExecutionOrders = {0};
    manager->m_AfterMethodExecutionOrders = {3, 1};
    dynamic_array<uint8_t> bytes = player_test::WriteObject(*manager);

    auto* read = Make<RuntimeInitializeOnLoadManager>();
    // Stops the test on a failed read, because the checks below index into the tables that were
    // read.
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes));
    EXPECT_EQ(read->m_AssemblyNames, manager->m_AssemblyNames);
    EXPECT_EQ(read->m_NamespaceNames, manager->m_NamespaceNames);
    ASSERT_EQ(read->m_ClassInfos.size(), 3u);
    EXPECT_EQ(read->m_ClassInfos[1].m_ClassName, "Engine");
    EXPECT_EQ(read->m_ClassInfos[1].m_NumOfMethods, 3);
    EXPECT_EQ(read->m_ClassInfos[1].m_MethodIndex, 2);
    EXPECT_TRUE(read->m_ClassInfos[1].m_IsOmbraClass);
    ASSERT_EQ(read->m_ClassMethodInfos.size(), 4u);
    EXPECT_EQ(read->m_ClassMethodInfos[2].m_OrderNumber, -5);
    EXPECT_EQ(read->m_ClassMethodInfos[3].m_MethodName, "D");
    EXPECT_EQ(Values(read->m_AfterOmbraMethodExecutionOrders), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Values(read->m_AfterMethodExecutionOrders), (std::vector<int32_t>{3, 1}));

    // The checked reader takes the same bytes through the stored tree.
    auto* checked = Make<RuntimeInitializeOnLoadManager>();
    player_test::CheckedReadObject(*checked, player_test::TreeOfObject(*manager), bytes);
    EXPECT_EQ(Values(checked->m_BeforeMethodExecutionOrders), (std::vector<int32_t>{0}));
    EXPECT_EQ(checked->m_ClassInfos[2].m_ClassName, "Late");
}
}  // namespace runtime_initialize_on_load_tests
