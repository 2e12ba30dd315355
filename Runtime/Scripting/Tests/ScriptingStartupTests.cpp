// The runtime's start-up row: the internal calls of every family are
// registered before the runtime starts, the root domain is named, and the
// starting thread may touch managed objects.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

namespace scripting_startup_tests
{
int StartupProbeValue()
{
    return 42;
}

int g_RegistrarRuns = 0;

void RegisterProbeCalls()
{
    ++g_RegistrarRuns;
    quarn::ScriptingAddInternalCall("ScriptingTests.Probe::Value", &StartupProbeValue);
}

OMBRA_INTERNAL_CALL_FAMILY(&RegisterProbeCalls);

TEST(ScriptingStartup, TheRowRegistersTheInternalCallsAndStartsTheRootDomain)
{
    g_RegistrarRuns = 0;
    {
        StartupScope scope(StartupStep::ScriptingRuntime);
        ASSERT_TRUE(scope.Succeeded());
        EXPECT_TRUE(IsScriptingRuntimeStarted());
        EXPECT_EQ(g_RegistrarRuns, 1);
        EXPECT_NE(quarn::ScriptingLookupInternalCall("ScriptingTests.Probe::Value"), nullptr);
        ASSERT_NE(quarn::ScriptingDomainGet(), nullptr);
        EXPECT_STREQ(quarn::ScriptingDomainGetName(quarn::ScriptingDomainGet()), "QUARN Root Domain");
        EXPECT_TRUE(CurrentThreadHasRole(ThreadRole::Attached));
    }
    EXPECT_FALSE(IsScriptingRuntimeStarted());
    // The test binary's own runtime environment goes on.
    quarn::ScriptingRuntimeInit(kScriptingRootDomainName);
}
}  // namespace scripting_startup_tests
