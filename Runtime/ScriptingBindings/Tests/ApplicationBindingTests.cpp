// Application as scripts use it: quitting, the player's state, screenshots
// kept inside the documents folder, opening only web addresses, and the
// engine's log messages reaching managed log callbacks.

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/ScriptingBindings/LoggingBindings.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Exceptions.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace application_binding_tests
{

class ApplicationBindings : public BindingsTest
{
protected:
    // Clears state that outlives a single test: the log callback flag, the managed handler and a
    // capture left pending. This is done before the base class tears down, and it also covers a
    // test that stopped early at a failed ASSERT.
    void TearDown() override
    {
        OE::Application::SetLogCallbackDefined(false);
        OE::Application::s_LogCallbackHandler = nullptr;
        // Taking the request is how it is discarded; the result does not matter, since having none
        // pending is just as good.
        ScreenCaptureRequest dropped;
        TakePendingScreenCapture(dropped);
        BindingsTest::TearDown();
    }
};

// At namespace scope because the handler lambda captures nothing and can reach only globals. The
// test clears it before each stage whose output it compares from scratch.
std::vector<std::string> g_Logged;

TEST_F(ApplicationBindings, LogMessagesReachManagedCallbacksOnceAndWithoutRecursion)
{
    ReportCapture reports;
    g_Logged.clear();
    // Sent before a handler exists, so it must be missing from the first comparison below.
    LogString("before anyone listens");
    OE::Application::add_logCallback(
        quarn::MakeDelegate<void(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t)>(
            [](quarn::Ref<quarn::String> text, quarn::Ref<quarn::String>, std::int32_t type) {
                // Text and type number are joined into one string, so a single comparison covers
                // content, type, order and count: "hello" logged as type 3 becomes "hello 3".
                g_Logged.push_back(text->ToUtf8() + " " + std::to_string(type));
                if (text->ToUtf8() == "raise")
                    quarn::Throw<quarn::InvalidOperationException>("the handler failed");
            }));
    OE::Application::SetLogCallbackDefined(true);  // a second registration adds nothing
    LogString("hello");
    WarningString("careful");
    // Exactly one entry per message also shows that the second SetLogCallbackDefined(true) did not
    // cause double delivery.
    EXPECT_EQ(g_Logged, (std::vector<std::string>{"hello 3", "careful 2"}));

    // The report of the handler's own exception follows the report it was
    // handling, without re-entering the handler.
    g_Logged.clear();
    // The handler stores the text before it throws, so "raise 3" is expected first and the
    // exception's own report, type 4, second. The handler does not throw on that report because
    // its text is not "raise".
    LogString("raise");
    EXPECT_EQ(g_Logged, (std::vector<std::string>{"raise 3", "InvalidOperationException: the handler failed 4"}));
    LogString("again");  // a raising handler does not stop the forwarding
    EXPECT_EQ(g_Logged,
              (std::vector<std::string>{"raise 3", "InvalidOperationException: the handler failed 4", "again 3"}));

    // Only the flag is turned off while the managed handler stays set, so this shows that the flag
    // alone stops the forwarding.
    OE::Application::SetLogCallbackDefined(false);
    g_Logged.clear();
    LogString("after");
    EXPECT_TRUE(g_Logged.empty());
}

TEST_F(ApplicationBindings, ScreenshotsStayInTheDocumentsFolderWithAClampedFactor)
{
    ReportCapture reports;
    struct Case
    {
        const char* name;
        int32_t factor;
        const char* path;  // null: refused
        int32_t queuedFactor;
    };
    // Three accepted names, then seven refused ones. The accepted rows cover a factor within the
    // range, one above it (40 becomes 16) and one below it (-3 becomes 0). The queued factor of a
    // refused row is not compared.
    const Case cases[] = {
        {"shot.png", 2, "/docs/shot.png", 2},
        {"big.png", 40, "/docs/big.png", 16},
        {"small.png", -3, "/docs/small.png", 0},
        {"..", 1, nullptr, 0},
        {".", 1, nullptr, 0},
        {"", 1, nullptr, 0},
        {"../outside.png", 1, nullptr, 0},
        {"/etc/passwd", 1, nullptr, 0},
        {"sub/shot.png", 1, nullptr, 0},
        {"..\\outside.png", 1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ScreenCaptureRequest request;
        EXPECT_EQ(RequestScreenCapture("/docs", c.name, c.factor), c.path != nullptr) << c.name;
        // A refused name must leave nothing pending. This can be tested in a loop because each
        // accepted case is taken again before the next one starts.
        EXPECT_EQ(IsScreenCapturePending(), c.path != nullptr) << c.name;
        ASSERT_EQ(TakePendingScreenCapture(request), c.path != nullptr) << c.name;
        EXPECT_FALSE(IsScreenCapturePending()) << "taken";
        if (c.path != nullptr)
        {
            EXPECT_EQ(std::string(request.path.c_str()), c.path);
            EXPECT_EQ(request.factor, c.queuedFactor) << c.name;
        }
    }
    // One report for each refused row of the table, which shows that none was dropped silently.
    // The count must change when a refused row is added.
    EXPECT_EQ(reports.Count("is not a plain file name"), 7);
    // The name is a plain one here, so the refusal can come only from the empty folder.
    EXPECT_FALSE(RequestScreenCapture("", "shot.png", 0));
    EXPECT_TRUE(reports.Contains("there is no documents folder"));

    // A newer request replaces the pending one.
    RequestScreenCapture("/docs", "first.png", 0);
    RequestScreenCapture("/docs", "second.png", 1);
    ScreenCaptureRequest request;
    ASSERT_TRUE(TakePendingScreenCapture(request));
    EXPECT_EQ(std::string(request.path.c_str()), "/docs/second.png");
    // The second take finds nothing: the newer request overwrote the first and was not queued
    // behind it.
    EXPECT_FALSE(TakePendingScreenCapture(request));

    // Through the managed call, a name leaving the folder queues nothing.
    OE::Application::CaptureScreenshot(quarn::Str("../../escape.png"), 1);
    EXPECT_FALSE(TakePendingScreenCapture(request));
}

TEST_F(ApplicationBindings, PlayerStateQuitFrameRateAndWebAddresses)
{
    ReportCapture reports;
    EXPECT_EQ(OE::Application::get_platform(), 8);
    EXPECT_FALSE(OE::Application::get_isEditor());
    EXPECT_EQ(OE::Application::get_isPlaying(), IsWorldPlaying());

    auto* input = Make<InputManager>();
    SetGameManager(ManagerIndex::InputManager, input);
    OE::Application::Quit();
    // Quitting only sets flags on the input manager, which is why the test can call Quit and carry
    // on.
    EXPECT_TRUE(input->GetShouldQuit());
    EXPECT_TRUE(input->GetShouldStopPlayer());
    // Empties the manager slot so that the next Quit runs without an input manager.
    SetGameManager(ManagerIndex::InputManager, nullptr);
    OE::Application::Quit();  // without an input manager: nothing to tell

    // The frame rate is global, so the old value is kept and put back for later tests.
    const int32_t previousRate = GetTargetFrameRate();
    OE::Application::set_targetFrameRate(45);
    EXPECT_EQ(GetTargetFrameRate(), 45);
    SetTargetFrameRate(previousRate);

    OE::Application::ExternalCall(quarn::Str("start()"));
    ASSERT_FALSE(reports.Reports().empty());
    // The call adds the closing semicolon itself: "start()" is logged as "External Call:
    // start();".
    EXPECT_EQ(reports.Reports().back().message, "External Call: start();");
    EXPECT_EQ(reports.Reports().back().mode, kModeLog);

    // No camera or microphone on this player: only a request for neither is granted.
    EXPECT_TRUE(OE::Application::HasUserAuthorization(OE::UserAuthorization(0)));
    EXPECT_FALSE(OE::Application::HasUserAuthorization(OE::UserAuthorization::WebCam));
    EXPECT_FALSE(OE::Application::HasUserAuthorization(OE::UserAuthorization::Microphone));
    quarn::Ref<OE::AsyncOperation> request = OE::Application::RequestUserAuthorization(OE::UserAuthorization::WebCam);
    ASSERT_TRUE(request);
    // With nobody to ask, the request is complete as soon as it is returned. The last test
    // installs a permission source and sees the opposite.
    EXPECT_TRUE(request->get_isDone());

    OE::Application::OpenURL(quarn::Str("file:///etc/passwd"));
    // Checks that the refused address is quoted in the error, so a script author can see which
    // call was turned down.
    EXPECT_EQ(reports.Reports().back().message,
              "OpenURL: only http and https addresses can be opened (\"file:///etc/passwd\").");
    EXPECT_EQ(reports.Reports().back().mode, kModeError);
}

TEST_F(ApplicationBindings, AnUncaughtExceptionIsLoggedWithItsChainAndThePlayerGoesOn)
{
    ReportCapture reports;
    ClearLastUnhandledManagedException();
    auto inner = quarn::New<quarn::InvalidOperationException>("the track ended");
    auto outer = quarn::New<OE::OmbraException>("the train derailed", inner);
    auto args = quarn::New<quarn::UnhandledExceptionEventArgs>(outer, false);
    // Calls the handler directly with a null sender instead of letting an exception escape, so the
    // test itself keeps running.
    OE::UnhandledExceptionHandler::HandleUnhandledException(nullptr, args);

    // Logged outermost first (a log line names the innermost exception; the
    // outer one appears in the trace as a rethrow), then kept for the crash
    // reporter.
    std::vector<ReportCapture::Report> logged;
    // Keeps the exception reports only, so other messages captured on the way do not disturb the
    // count or the indexes below.
    for (const ReportCapture::Report& report : reports.Reports())
        if (report.type == kLogTypeException)
            logged.push_back(report);
    // Two exceptions in the chain give two reports. This is an ASSERT because the lines below
    // index both.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "InvalidOperationException: the track ended");
    EXPECT_NE(logged[0].stackTrace.find("Rethrow as OmbraException: the train derailed"), std::string::npos)
        << logged[0].stackTrace;
    // Both messages name the inner exception, so it is the trace that tells them apart: the outer
    // report contains the rethrow line, and the inner one, logged by itself, does not.
    EXPECT_EQ(logged[1].message, "InvalidOperationException: the track ended");
    EXPECT_EQ(logged[1].stackTrace.find("Rethrow as"), std::string::npos);
    const UnhandledManagedException& kept = GetLastUnhandledManagedException();
    EXPECT_TRUE(kept.reported);
    // The kept record describes the outer exception, unlike the log messages, which name the
    // innermost.
    EXPECT_EQ(std::string(kept.typeName.c_str()), "OmbraException");
    EXPECT_EQ(std::string(kept.message.c_str()), "the train derailed");

    // Not an exception: three nulls reach the native side.
    OE::UnhandledExceptionHandler::HandleUnhandledException(
        nullptr, quarn::New<quarn::UnhandledExceptionEventArgs>(quarn::Str("text"), false));
    // The string argument has no exception type to record, so the "OmbraException" kept above is
    // replaced by an empty name.
    EXPECT_TRUE(GetLastUnhandledManagedException().typeName.empty());
    ClearLastUnhandledManagedException();
}

// A platform that asks the user: the answer is not known yet.
class UndeterminedPermissions final : public CapturePermissionSource
{
public:
    int GetStatus() override { return status; }
    // Does nothing, so the request stays open until the test calls CompleteCaptureAuthorization
    // itself.
    void Request(int) override {}
    int status = 0;
};

TEST_F(ApplicationBindings, AnUnansweredAuthorizationRequestIsPendingAndASecondOneIsNull)
{
    UndeterminedPermissions platform;
    // The source is a local object, so the global pointer is set back to null before the test
    // ends.
    g_CapturePermissionSource.Set(&platform);
    ReportCapture reports;
    quarn::Ref<OE::AsyncOperation> first = OE::Application::RequestUserAuthorization(OE::UserAuthorization::WebCam);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->get_isDone());
    quarn::Ref<OE::AsyncOperation> second =
        OE::Application::RequestUserAuthorization(OE::UserAuthorization::Microphone);
    EXPECT_FALSE(second) << "a refused request gives null";
    EXPECT_TRUE(reports.Contains("A RequestUserAuthorization is already pending."));
    // Completes the request while the status is still 0: a finished operation means the request is
    // over, not that access was granted. Only the later status of 1 makes HasUserAuthorization
    // true.
    CompleteCaptureAuthorization();
    EXPECT_TRUE(first->get_isDone());
    platform.status = 1;
    EXPECT_TRUE(OE::Application::HasUserAuthorization(OE::UserAuthorization::WebCam));
    g_CapturePermissionSource.Set(nullptr);
    CleanupCaptureAuthorization();
}

}  // namespace application_binding_tests
