// Coroutines, delayed invokes, messages sent by name and component queries
// of script components.

#include <cmath>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WWWTestSupport.h"
#include "Runtime/Scripting/Components/ComponentQueries.h"
#include "Runtime/Scripting/Components/ScriptCalls.h"
#include "Runtime/Scripting/Components/ScriptMessaging.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

using namespace scripting_test;
using Calls = std::vector<std::string>;

namespace script_call_tests
{
// The managed Coroutine object's finaliser reaches the engine through this
// internal call (the bindings register it in the player).
void ReleaseCoroutineForTests(quarn::Object* self)
{
    // The address stored in the managed Coroutine is the ScriptCoroutine record itself, so a cast
    // is enough and no lookup is needed.
    ReleaseCoroutineFromManaged(static_cast<ScriptCoroutine*>(ScriptingObjectGetNativeAddress(self)));
}

// Stand-ins of the download bindings (the bindings are above this library):
// the managed WWW gets a test download of the WebRequest tests in its first
// field, and gives it back.
www_test_support::TestWWW* s_LastDownload = nullptr;

// The two array arguments are left unnamed and ignored; the test download needs no more than the
// address text.
void InitWWWForTests(quarn::Object* self, quarn::String* url, quarn::ArrayBase*, quarn::ArrayBase*)
{
    // s_LastDownload is a plain pointer that holds no reference of its own. It lets a test drive
    // the download it has just made, and the next WWW constructed overwrites it.
    s_LastDownload = OMBRA_NEW(www_test_support::TestWWW, kMemWebRequest)(ScriptingStringToCore(url), nullptr, -1);
    ScriptingObjectSetNativeAddress(self, s_LastDownload);
}

// Counterpart of InitWWWForTests: unlinks the request from the managed object, then disposes of
// it, cancelling it when the flag is not zero.
void DestroyWWWForTests(quarn::Object* self, std::int32_t cancel)
{
    auto* request = static_cast<WWW*>(ScriptingObjectGetNativeAddress(self));
    // Cleared before Dispose, so the managed object no longer leads to the request while its
    // reference is given back. A coroutine that yields this WWW later finds null here.
    ScriptingObjectSetNativeAddress(self, nullptr);
    WWW::Dispose(request, cancel != 0);
}

// The strings are the keys by which managed code finds these functions, so each must match the
// managed class and method name exactly, and each function must keep the parameter list of its
// managed method.
void RegisterCoroutineRelease()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Coroutine::ReleaseCoroutine", &ReleaseCoroutineForTests);
    quarn::ScriptingAddInternalCall("OmbraEngine.WWW::InitWWW", &InitWWWForTests);
    quarn::ScriptingAddInternalCall("OmbraEngine.WWW::DestroyWWW", &DestroyWWWForTests);
}

// Nothing here calls RegisterCoroutineRelease directly; the macro is given its address instead.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterCoroutineRelease);

// Every test starts with one active game object, "Caller", that carries one CoroutineProbe, and
// with an empty call log. The expected lists can therefore be compared whole.
class ScriptCalls : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The flag is static and outlives a test: AReceiverThatDestroysItsObjectStopsTheSending
        // leaves it set, and a later Ping would then destroy its game object.
        ScriptingTests::CoroutineProbe::destroyOnPing = false;
        m_GameObject = &MakeGameObject("Caller");
        m_Component = &AddScript<ScriptingTests::CoroutineProbe>(*m_GameObject);
        // Drops whatever adding the script has logged, so that a test sees its own calls alone.
        TakeCalls();
    }

    // Runs the method's first step before it returns. The result is null when the coroutine ended
    // in that step or was refused, otherwise the managed Coroutine object.
    ScriptingManagedObject StartByName(const char* name)
    {
        return StartCoroutineByName(*m_Component, name, nullptr, false);
    }

    // Turns a class handle into the managed Type object that ComponentQuery::type and the other
    // component lookups take.
    static ScriptingManagedObject TypeObject(ScriptingClassPtr klass)
    {
        return quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(klass));
    }

    GameObject* m_GameObject = nullptr;
    // Replaced by StoppedCoroutinesCancelTheDownloadsTheyWaitFor once it has destroyed the first
    // component.
    QuarnBehaviour* m_Component = nullptr;
};

// Takes a plain function pointer, so a lambda passed here cannot capture; it gets the component as
// its argument instead. When nothing is raised the result is "no exception", which makes a failed
// comparison readable.
std::string RaisedMessage(void (*raise)(QuarnBehaviour&), QuarnBehaviour& component)
{
    try
    {
        raise(component);
    }
    catch (const quarn::ManagedException& e)
    {
        return ScriptingStringToCore(e.GetException()->get_Message().Get()).c_str();
    }
    return "no exception";
}

TEST_F(ScriptCalls, ACoroutineFinishedInItsFirstStepGivesNoCoroutineObject)
{
    // Immediate ends without yielding, so nothing is left to resume and no object is needed to
    // stand for it.
    EXPECT_EQ(StartByName("Immediate"), nullptr);
    EXPECT_EQ(TakeCalls(), Calls{"Immediate"});
    EXPECT_EQ(GetLiveCoroutineCount(), 0);
}

TEST_F(ScriptCalls, AYieldOfNullResumesInTheNextFrame)
{
    // The first step runs inside the start call, which is why "Count 1" is in the log before any
    // frame has run.
    EXPECT_NE(StartByName("Count"), nullptr);
    EXPECT_EQ(TakeCalls(), Calls{"Count 1"});
    PlayerLoopDelayedCallsFrame();  // the same frame: not yet
    EXPECT_EQ(TakeCalls(), Calls{});
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Count 2"});
    // Two frames but one entry: the first logs "Count 3" and yields once more, the second resumes
    // after that yield, leaves the loop and ends.
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Count 3"});
}

TEST_F(ScriptCalls, NestedEnumeratorsResumeTheirParentWhenTheyEnd)
{
    // Yielding an enumerator starts it at once, so the child's first step is logged within the
    // parent's start call.
    EXPECT_NE(StartByName("Parent"), nullptr);
    EXPECT_EQ(TakeCalls(), (Calls{"Parent", "Child"}));
    RunFrame();
    // Both entries come from one frame: the child's null yield resumes, and its end continues the
    // parent without waiting for another frame.
    EXPECT_EQ(TakeCalls(), (Calls{"Child end", "Parent resumed"}));
}

TEST_F(ScriptCalls, OnlyOneCoroutineMayWaitForAnother)
{
    // The reference keeps the managed Coroutine object from being collected while the two waiters
    // are started on it. Count is still suspended at its first yield, so there is something to
    // wait for.
    quarn::Ref<quarn::Object> awaited = StartByName("Count");
    ASSERT_NE(awaited, nullptr);
    auto* probe = static_cast<ScriptingTests::CoroutineProbe*>(m_Component->GetInstance());
    probe->awaited = quarn::Cast<OmbraEngine::Coroutine>(awaited);
    ReportCapture capture;
    // The first waiter takes the one waiting place. The second is started in the same way, but is
    // reported and gives null.
    EXPECT_NE(StartByName("WaitForAwaited"), nullptr);
    EXPECT_EQ(StartByName("WaitForAwaited"), nullptr);
    // Find accepts a part of the message; the full two-line text is compared below.
    const ReportCapture::Report* report = capture.Find("Another coroutine is already waiting for this coroutine!");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->message, "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                               "coroutine can wait for another coroutine!");
    EXPECT_EQ(report->mode, kModeLog);
    EXPECT_EQ(report->instanceID, m_Component->GetInstanceID());
}

TEST_F(ScriptCalls, ANaNWaitIsReportedAndNeverResumes)
{
    // Must exist before the start: the report is made during the first step, when the NaN wait is
    // yielded.
    ReportCapture capture;
    StartByName("Forever");
    EXPECT_TRUE(
        capture.Contains("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."));
    // The frames give the wait a chance to end. If it did, "Forever resumed" would join the log
    // and the comparison below would fail.
    for (int i = 0; i < 5; ++i)
        RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Forever"});
}

TEST_F(ScriptCalls, WaitForFixedUpdateResumesAfterTheFixedStep)
{
    StartByName("Fixed");
    // The two passes are called one at a time instead of through RunFrame, so that the log shows
    // which of them resumes the coroutine.
    PlayerLoopDelayedCallsFrame();
    EXPECT_EQ(TakeCalls(), Calls{});
    PlayerLoopDelayedCallsFixedStep();
    EXPECT_EQ(TakeCalls(), Calls{"Fixed resumed"});
}

TEST_F(ScriptCalls, DeactivationStopsEveryCoroutine)
{
    // Compared as a difference, because finished coroutines of earlier tests may still be counted
    // until their managed objects are finalised.
    const int32_t before = GetLiveCoroutineCount();
    StartByName("Count");
    StartByName("Parent");
    TakeCalls();
    // Two starts make three records: Count, Parent, and the Child that Parent yields, which is a
    // coroutine of its own.
    EXPECT_EQ(GetLiveCoroutineCount(), before + 3);
    m_GameObject->Deactivate(kDeactivateNormal);
    RunFrame();
    // Activating again does not bring the coroutines back. Had they been paused and not stopped,
    // "Count 2" or "Child end" would appear after this frame.
    m_GameObject->Activate();
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{});
}

// Yielding a download: the coroutine resumes after Update in the frame in
// which the download is done; its wait keeps the download alive meanwhile.
// A download already disposed (nothing in its first field) has nothing to
// wait for: the coroutine is never resumed.
TEST_F(ScriptCalls, AYieldedDownloadResumesAfterUpdateInTheFrameItIsDone)
{
    auto* probe = static_cast<ScriptingTests::CoroutineProbe*>(m_Component->GetInstance());
    // The managed constructor reaches InitWWWForTests, which sets s_LastDownload; it has to be
    // read before another WWW is made.
    probe->download = quarn::New<OmbraEngine::WWW>(quarn::Str("https://example.com/a"));
    www_test_support::TestWWW* request = s_LastDownload;
    EXPECT_NE(StartByName("Download"), nullptr);
    EXPECT_EQ(request->GetRefCount(), 2) << "the managed object's and the wait's";
    // Two frames pass with the download unfinished, and the log must still hold the first entry
    // alone.
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Download"});
    request->Deliver("hi", 2);
    request->Complete();
    // The next frame, up to its Update: not yet; then the pass after Update.
    RunFrameThroughUpdate();
    EXPECT_EQ(TakeCalls(), Calls{});
    PlayerLoopDelayedCallsFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Download resumed"});
    // The wait gave its reference back when it resumed the coroutine, so the managed object's is
    // the one left.
    EXPECT_EQ(request->GetRefCount(), 1);
    probe->download->Dispose();

    probe->download = quarn::New<OmbraEngine::WWW>(quarn::Str("https://example.com/b"));
    // Disposing clears the native address, so the coroutine started next yields a WWW with nothing
    // behind it.
    probe->download->Dispose();
    StartByName("Download");
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Download"});
    // No delayed call stays behind to poll for the disposed download.
    EXPECT_EQ(GetDelayedCallManager().GetCallCount(), 0u);
}

// Stopping every coroutine of the component -- also when it is destroyed --
// cancels the downloads they wait for and ends the waits; a coroutine
// stopped by name has its download cancelled by the wait's next poll.
TEST_F(ScriptCalls, StoppedCoroutinesCancelTheDownloadsTheyWaitFor)
{
    auto* probe = static_cast<ScriptingTests::CoroutineProbe*>(m_Component->GetInstance());
    // One way of ending the wait per entry; the checks after it are the same for all three.
    struct Case
    {
        const char* what;
        int stop;  // 0 StopAllCoroutines, 1 destroying the component, 2 StopCoroutine by name
    };
    for (const Case& c : {Case{"all stopped", 0}, Case{"component destroyed", 1}, Case{"stopped by name", 2}})
    {
        SCOPED_TRACE(c.what);
        probe->download = quarn::New<OmbraEngine::WWW>(quarn::Str("https://example.com/c"));
        quarn::Ref<OmbraEngine::WWW> download = probe->download;
        www_test_support::TestWWW* request = s_LastDownload;
        StartByName("Download");
        if (c.stop == 0)
            StopAllCoroutines(*m_Component);
        else if (c.stop == 1)
            ScriptingTests::DestroyScriptComponentNow(*m_Component);
        else
            StopCoroutineByName(*m_Component, "Download");
        // Needed for the case stopped by name, where the wait notices the stop at its next poll.
        // In the other two cases the cancelling has already happened.
        RunFrame();
        // Exactly one: a poll after the stop must not cancel a second time.
        EXPECT_EQ(request->GetCancelCount(), 1);
        EXPECT_EQ(request->GetRefCount(), 1) << "the wait gave its reference back";
        EXPECT_TRUE(request->IsDone());
        RunFrame();
        // The request counts as done after the cancel, yet "Download resumed" is missing: a
        // finished download does not revive a stopped coroutine.
        EXPECT_EQ(TakeCalls(), Calls{"Download"});
        // Comes after the checks on the request, because it gives up the last reference to it.
        download->Dispose();
        if (c.stop == 1)
        {
            // The destroyed component took its probe along, so both pointers are renewed for the
            // next case and the new script's own entries are dropped.
            m_Component = &AddScript<ScriptingTests::CoroutineProbe>(*m_GameObject);
            probe = static_cast<ScriptingTests::CoroutineProbe*>(m_Component->GetInstance());
            TakeCalls();
        }
    }
}

TEST_F(ScriptCalls, StartingOnAnInactiveGameObjectIsRefused)
{
    m_GameObject->Deactivate(kDeactivateNormal);
    ReportCapture capture;
    // Refused before the first step: the result is null and "Count 1" is not logged.
    EXPECT_EQ(StartByName("Count"), nullptr);
    EXPECT_EQ(TakeCalls(), Calls{});
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Coroutine 'Count' couldn't be started because the the game object 'Caller' is inactive!");
}

// Declared ahead of its definition because StartAndFinishMany uses it, while the body needs
// FrameRunner, which follows.
void ScriptComponentTest_RunFrame();

// Kept out of line so that the returned Coroutine references live in this function's own stack
// frame, which is gone by the time the test starts to collect.
[[gnu::noinline]] void StartAndFinishMany(QuarnBehaviour& component, int count)
{
    // Each Once stops at its single null yield during the start; the first frame below resumes it
    // to its end.
    for (int i = 0; i < count; ++i)
        StartCoroutineByName(component, "Once", nullptr, false);
    for (int frame = 0; frame < 2; ++frame)
        ScriptComponentTest_RunFrame();
}

// Makes the fixture's RunFrame public, so that a free function can call it without being a member
// of a test.
struct FrameRunner : ScriptComponentTest
{
    using ScriptComponentTest::RunFrame;
};

void ScriptComponentTest_RunFrame()
{
    // Called without an object, so RunFrame has to stay static.
    FrameRunner::RunFrame();
}

TEST_F(ScriptCalls, TenThousandFinishedCoroutinesLeaveNothingAlive)
{
    const int32_t before = GetLiveCoroutineCount();
    // 10000 coroutines are started and run to their end before the first collection.
    StartAndFinishMany(*m_Component, 10000);
    // Their records wait only for the managed Coroutine objects' finalisers.
    for (int i = 0; i < 10 && GetLiveCoroutineCount() != before; ++i)
    {
        // Fresh garbage before each collection, up to 10 rounds of 256 boxed integers. The outer
        // loop ends early once the count is back at its old value.
        for (int j = 0; j < 256; ++j)
            quarn::Box(j);
        quarn::ScriptingGCCollect();
    }
    // Records of earlier tests may go in the same collections.
    EXPECT_LE(GetLiveCoroutineCount(), before);
}

TEST_F(ScriptCalls, InvokeCallsByNameLaterAndCanBeCancelled)
{
    // A delay of zero still waits for the next frame, as the pending checks below show; a repeat
    // rate of zero means a single call.
    InvokeDelayed(*m_Component, "Ping", 0.0f, 0.0f);
    InvokeDelayed(*m_Component, "Take", 0.0f, 0.0f);  // needs a parameter: skipped when due
    EXPECT_TRUE(IsInvokingByName(*m_Component, "Ping"));
    EXPECT_TRUE(IsInvokingAny(*m_Component));
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{"Ping"});
    // The skipped Take is used up as well; it is not kept for another try.
    EXPECT_FALSE(IsInvokingAny(*m_Component));

    // 0.00002 is just above the smallest rate accepted. One frame may cover several repeats, so
    // the check below asks for at least two calls and not for an exact number.
    InvokeDelayed(*m_Component, "Ping", 0.0f, 0.00002f);
    RunFrame();
    RunFrame();
    EXPECT_GE(TakeCalls().size(), 2u);
    // Cancelling goes by method name, so another name leaves Ping pending.
    CancelInvokeByName(*m_Component, "Other");
    EXPECT_TRUE(IsInvokingByName(*m_Component, "Ping"));
    CancelInvokeByName(*m_Component, "Ping");
    EXPECT_FALSE(IsInvokingAny(*m_Component));
    RunFrame();
    EXPECT_EQ(TakeCalls(), Calls{});

    // 0.000001 is below the limit of 0.00001, so the call raises, and the check after it shows
    // that nothing was queued before the raise.
    EXPECT_EQ(RaisedMessage([](QuarnBehaviour& c) { InvokeDelayed(c, "Ping", 0.0f, 0.000001f); }, *m_Component),
              "Invoke repeat rate has to be larger than 0.00001F)");
    EXPECT_FALSE(IsInvokingAny(*m_Component));
}

TEST_F(ScriptCalls, ArgumentsFitTheParameterOrAreReported)
{
    ScriptingMethodPtr take = FindMethodCached(m_Component->GetClass(), "Take");
    // Fractions are cut towards zero, not rounded down: 2.7 becomes 2 and -3.9 becomes -3, not -4.
    // The integer 5 passes unchanged.
    CallMethodOrCoroutine(*m_Component, take, quarn::Box(2.7f).Get(), true);
    CallMethodOrCoroutine(*m_Component, take, quarn::Box(-3.9).Get(), true);
    CallMethodOrCoroutine(*m_Component, take, quarn::Box(std::int32_t(5)).Get(), true);
    EXPECT_EQ(TakeCalls(), (Calls{"Take 2", "Take -3", "Take 5"}));

    ReportCapture capture;
    // The last argument tells whether a value is passed at all, so this counts as zero parameters
    // against the one that Take requires. Pair then gets one of its two.
    CallMethodOrCoroutine(*m_Component, take, nullptr, false);
    CallMethodOrCoroutine(*m_Component, FindMethodCached(m_Component->GetClass(), "Pair"), quarn::Box(1).Get(), true);
    // A call whose parameter count does not fit is reported and not made.
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{
                  "Failed to call function Take of class CoroutineProbe\nCalling function Take with no parameters but "
                  "the function requires 1.",
                  "Failed to call function Pair of class CoroutineProbe\nCalling function Pair with 1 parameter but "
                  "the function requires 2."}));
    EXPECT_EQ(capture.Reports()[0].instanceID, m_Component->GetInstanceID());
}

TEST_F(ScriptCalls, SendMessageReachesTheScriptsOfActiveObjects)
{
    // The result tells whether a receiver was found, not what the method did.
    EXPECT_TRUE(SendMessage(*m_GameObject, "Ping", nullptr, false));
    EXPECT_FALSE(SendMessage(*m_GameObject, "Nobody", nullptr, false));
    EXPECT_EQ(TakeCalls(), Calls{"Ping"});

    GameObject& child = MakeGameObject("Child");
    // The child gets no script of its own. Broadcasting down and sending up must both pass through
    // it to reach the probe at the other end.
    child.GetTransform().SetParent(&m_GameObject->GetTransform(), true);
    GameObject& grandchild = MakeGameObject("Grandchild");
    grandchild.GetTransform().SetParent(&child.GetTransform(), true);
    AddScript<ScriptingTests::CoroutineProbe>(grandchild);
    TakeCalls();
    EXPECT_TRUE(BroadcastMessage(*m_GameObject, "Ping", nullptr, false));
    EXPECT_EQ(TakeCalls(), (Calls{"Ping", "Ping"}));
    // Starts at the grandchild itself and climbs to Caller, so each of the two probes logs the
    // value.
    EXPECT_TRUE(SendMessageUpwards(grandchild, "Take", quarn::Box(4).Get(), true));
    EXPECT_EQ(TakeCalls(), (Calls{"Take 4", "Take 4"}));

    // An inactive object counts as having no receiver, hence false although Ping exists.
    m_GameObject->Deactivate(kDeactivateNormal);
    EXPECT_FALSE(SendMessage(*m_GameObject, "Ping", nullptr, false));
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ScriptCalls, AReceiverThatDestroysItsObjectStopsTheSending)
{
    // A second probe on the same object: without the stop, Ping would be logged twice.
    AddScript<ScriptingTests::CoroutineProbe>(*m_GameObject);
    TakeCalls();
    ScriptingTests::CoroutineProbe::destroyOnPing = true;
    // Still true, because the first probe did receive the message before its object went away.
    EXPECT_TRUE(SendMessage(*m_GameObject, "Ping", nullptr, false));
    EXPECT_EQ(TakeCalls(), Calls{"Ping"});
}

TEST_F(ScriptCalls, ComponentQueriesFollowTheActivityRules)
{
    GameObject& inactiveChild = MakeGameObject("Inactive child", false);
    inactiveChild.GetTransform().SetParent(&m_GameObject->GetTransform(), true);
    QuarnBehaviour& hidden = AddScript<ScriptingTests::StartOnly>(inactiveChild);
    // Gives the interface query further down its one match, and the list query its third
    // component.
    AddScript<ScriptingTests::TaggedScript>(*m_GameObject);

    ComponentQuery query;
    query.gameObject = m_GameObject;
    query.type = TypeObject(quarn::ClassOf<ScriptingTests::StartOnly>());
    query.recursive = true;
    query.single = true;
    // The only StartOnly sits on the inactive child, so the search finds nothing until
    // includeInactive is set.
    EXPECT_EQ(QueryComponents(query), nullptr);
    query.includeInactive = true;
    EXPECT_EQ(QueryComponents(query), hidden.GetInstance());

    // An inactive start object is still searched.
    query.gameObject = &inactiveChild;
    query.includeInactive = false;
    EXPECT_EQ(QueryComponents(query), hidden.GetInstance());

    // Upwards from the inactive child: the inactive object itself is skipped.
    query.gameObject = &inactiveChild;
    query.type = TypeObject(quarn::ClassOf<ScriptingTests::CoroutineProbe>());
    // Direction 1 climbs through the parents. The probe is on Caller, one level above the start
    // object.
    query.direction = 1;
    EXPECT_EQ(QueryComponents(query), m_Component->GetInstance());

    // By interface; native types by range; direction 2 finds nothing.
    ComponentQuery all;
    all.gameObject = m_GameObject;
    all.type = TypeObject(quarn::ClassOf<ScriptingTests::ITagged>());
    // Without single, the result is a managed array and not a component, which is why it is cast.
    ScriptingArrayPtr tagged = reinterpret_cast<ScriptingArrayPtr>(QueryComponents(all));
    EXPECT_EQ(ScriptingArrayCount(tagged), 1u);
    all.type = TypeObject(quarn::ClassOf<OmbraEngine::Transform>());
    EXPECT_EQ(ScriptingArrayCount(reinterpret_cast<ScriptingArrayPtr>(QueryComponents(all))), 1u);
    all.recursive = true;
    all.direction = 2;
    EXPECT_EQ(ScriptingArrayCount(reinterpret_cast<ScriptingArrayPtr>(QueryComponents(all))), 0u);
    // The fast path must return the very wrapper the transform already has, not a second one.
    EXPECT_EQ(GetComponentFastPath(*m_GameObject, TypeObject(quarn::ClassOf<OmbraEngine::Transform>())),
              GetScriptingWrapper(&m_GameObject->GetTransform()));
    // Lookup by name takes the bare class name, for script classes and engine types alike.
    EXPECT_EQ(GetComponentByTypeName(*m_GameObject, "CoroutineProbe"), m_Component->GetInstance());
    EXPECT_EQ(GetComponentByTypeName(*m_GameObject, "Transform"), GetScriptingWrapper(&m_GameObject->GetTransform()));

    // A list with room keeps its item array.
    auto list = quarn::New<quarn::List<quarn::Ref<OmbraEngine::Component>>>();
    // Eight entries guarantee room for eight items, so three results fit without a new array. The
    // nulls themselves are replaced by the query.
    for (int i = 0; i < 8; ++i)
        list->Add(nullptr);
    // Reads the list's private fields by byte offset: the version at 28 and the item array at 16.
    // A change in the list's layout breaks these reads.
    const std::int32_t version = *reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(list.Get()) + 28);
    void* items = *reinterpret_cast<void**>(reinterpret_cast<char*>(list.Get()) + 16);
    ComponentQuery toList;
    toList.gameObject = m_GameObject;
    toList.type = TypeObject(quarn::ClassOf<OmbraEngine::Component>());
    toList.resultList = list.Get();
    // With a result list set, the components go there and the return value is null.
    EXPECT_EQ(QueryComponents(toList), nullptr);
    // The three are the Transform, the CoroutineProbe and the TaggedScript. The search is not
    // recursive, so nothing on the child is counted.
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_EQ(*reinterpret_cast<void**>(reinterpret_cast<char*>(list.Get()) + 16), items);
    // Filling the list counts as one change, however many items it receives.
    EXPECT_EQ(*reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(list.Get()) + 28), version + 1);
}

TEST_F(ScriptCalls, ANullTypeRaises)
{
    // The type is left unset, which is the null the query has to refuse.
    ComponentQuery query;
    query.gameObject = m_GameObject;
    try
    {
        QueryComponents(query);
        // Reached only when the query returns normally, which would otherwise let the test pass
        // without a check.
        ADD_FAILURE() << "no exception";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_EQ(ScriptingStringToCore(e.GetException()->get_Message().Get()), "Type cannot be null.");
        EXPECT_NE(e.As<quarn::ArgumentException>(), nullptr);
    }
}
}  // namespace script_call_tests
