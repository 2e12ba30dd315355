// The runtime's start-up row: the internal calls of every family are
// registered before the runtime starts, the root domain is named, and the
// starting thread may touch managed objects.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "ScriptingApi/Core/YieldInstructions.h"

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

// A native peer that a managed holder gives back in its finaliser is given
// back by the runtime's stop when the holder is still alive then (a static
// field keeps it, or the collector never got to it); the holder no longer
// names it. A peer a finaliser took is the finaliser's alone.
TEST(ScriptingStartup, TheStopGivesBackWhatLiveManagedHoldersKeep)
{
    static int s_Released = 0;
    s_Released = 0;
    int peers[2] = {};
    quarn::Object* alive = nullptr;
    {
        StartupScope scope(StartupStep::ScriptingRuntime);
        ASSERT_TRUE(scope.Succeeded());
        alive = quarn::ScriptingObjectNew(quarn::ClassOf<OmbraEngine::Coroutine>());
        quarn::Object* finalised = quarn::ScriptingObjectNew(quarn::ClassOf<OmbraEngine::Coroutine>());
        ASSERT_NE(alive, nullptr);
        ASSERT_NE(finalised, nullptr);
        // Kept alive beyond the stop, as a static field would.
        quarn::ScriptingGCHandleNew(alive, false);
        HoldPeer(alive, &peers[0], [](void*) { ++s_Released; });
        HoldPeer(finalised, &peers[1], [](void*) { ++s_Released; });
        EXPECT_EQ(ScriptingObjectGetNativeAddress(alive), &peers[0]);
        EXPECT_EQ(GetHeldPeerCount(), 2u);
        EXPECT_EQ(TakeHeldPeer(finalised), &peers[1]);
        ScriptingObjectSetNativeAddress(finalised, nullptr);
        EXPECT_EQ(GetHeldPeerCount(), 1u);
    }
    EXPECT_EQ(s_Released, 1);
    EXPECT_EQ(GetHeldPeerCount(), 0u);
    EXPECT_EQ(ScriptingObjectGetNativeAddress(alive), nullptr);
    quarn::ScriptingRuntimeInit(kScriptingRootDomainName);
}
// What the domain's code registers to forget runs when the runtime stops,
// once per stop and once however often it was registered, newest first, and
// not while the runtime runs.
int g_ResetOrder[4] = {};
int g_ResetCount = 0;
void ForgetFirst()
{
    g_ResetOrder[g_ResetCount++ % 4] = 1;
}
void ForgetSecond()
{
    g_ResetOrder[g_ResetCount++ % 4] = 2;
}

TEST(ScriptingStartup, TheStopRunsTheDomainResetsOnceEachNewestFirst)
{
    g_ResetCount = 0;
    for (int stop = 1; stop <= 2; ++stop)
    {
        {
            StartupScope scope(StartupStep::ScriptingRuntime);
            ASSERT_TRUE(scope.Succeeded());
            quarn::ScriptingRuntimeAddDomainReset(&ForgetFirst);
            quarn::ScriptingRuntimeAddDomainReset(&ForgetSecond);
            quarn::ScriptingRuntimeAddDomainReset(&ForgetFirst);
            quarn::ScriptingRuntimeAddDomainReset(nullptr);
            EXPECT_EQ(g_ResetCount, 2 * (stop - 1)) << "nothing while the runtime runs";
        }
        ASSERT_EQ(g_ResetCount, 2 * stop);
        EXPECT_EQ(g_ResetOrder[2 * (stop - 1)], 2);
        EXPECT_EQ(g_ResetOrder[2 * (stop - 1) + 1], 1);
    }
    quarn::ScriptingRuntimeInit(kScriptingRootDomainName);
}
}  // namespace scripting_startup_tests
