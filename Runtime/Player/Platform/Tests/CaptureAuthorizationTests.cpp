// Capture authorisation requests: done at once when the answer is known,
// pending (one at a time) until the platform answers, and cleaned up when
// the player stops with one pending. A test permission source plays the
// platform that asks the user.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/UserAuthorization.h"

namespace
{
// Stands in for a platform that has yet to ask the user: status 0 means undetermined, and each
// request is recorded so that a test can check which devices were asked for and in what order.
class AskingPlatform final : public CapturePermissionSource
{
public:
    int GetStatus() override { return status; }
    void Request(int mediaFlags) override { requests.push_back(mediaFlags); }
    int status = 0;
    std::vector<int> requests;
};

int s_CoroutineCleanups = 0;

class CaptureAuthorization : public testing::Test
{
protected:
    void SetUp() override
    {
        // The pending record and the finished flag are shared by the whole process, so each test
        // starts by clearing what an earlier one may have left.
        CleanupCaptureAuthorization();
        s_CoroutineCleanups = 0;
    }
    void TearDown() override
    {
        CleanupCaptureAuthorization();
        // The sources are locals of the test bodies and are gone by now; without this the next
        // test would reach one through a dangling pointer.
        g_CapturePermissionSource.Set(nullptr);
    }
    static void WaitOn(AsyncOperation& operation)
    {
        // The resume callback does nothing. The cleanup callback is what gets counted, so one
        // counter covers both completion and shutdown.
        operation.SetCoroutineCallback([](Object*, void*) {}, nullptr, nullptr, [](void*) { ++s_CoroutineCleanups; });
    }
};
}  // namespace

TEST_F(CaptureAuthorization, AKnownAnswerGivesADoneOperation)
{
    // This build's platform: denied for both devices; mode 0 is granted.
    for (const int mode : {0, 1, 2, 3})
    {
        AsyncOperation* operation = RequestCaptureAuthorization(mode);
        ASSERT_NE(operation, nullptr) << mode;
        EXPECT_NE(dynamic_cast<AVCaptureAuthDoneOperation*>(operation), nullptr) << mode;
        EXPECT_TRUE(operation->IsDone());
        // Progress stays 0 even on a done operation, so it cannot be used to detect completion.
        EXPECT_EQ(operation->GetProgress(), 0.0f);
        EXPECT_EQ(GetPendingCaptureAuthorization(), nullptr);
        // The caller owns a reference even to an operation that was done from the start.
        operation->Release();
    }
    // 2 is the denied status.
    EXPECT_EQ(OmbraHasUserAuthorization(1), 2);
}

TEST_F(CaptureAuthorization, AnUndeterminedAnswerIsPendingUntilThePlatformAnswers)
{
    AskingPlatform platform;
    g_CapturePermissionSource.Set(&platform);
    ReportCapture reports;

    AsyncOperation* operation = RequestCaptureAuthorization(3);
    auto* pending = dynamic_cast<AVCaptureAuthOperation*>(operation);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetKindCount(), 2);
    // Mode 3 combines both device flags and is split into one request for each.
    EXPECT_EQ(platform.requests, (std::vector<int>{1, 2})) << "camera first";
    EXPECT_EQ(GetPendingCaptureAuthorization(), pending);
    EXPECT_EQ(pending->GetRefCount(), 2) << "the caller's and the pending record's";
    EXPECT_FALSE(pending->IsDone());
    EXPECT_EQ(pending->GetProgress(), 0.0f);
    WaitOn(*pending);

    // The refusal is a null operation plus one reported error; the first request stays pending.
    EXPECT_EQ(RequestCaptureAuthorization(1), nullptr);
    EXPECT_EQ(reports.Count("A RequestUserAuthorization is already pending."), 1u);
    EXPECT_EQ(platform.requests.size(), 2u) << "a refused request asks nothing";

    EXPECT_FALSE(TakeCaptureAuthorizationAnswer());
    OmbraCaptureAuthorizationAnswered();
    // The answer only raises a flag. Taking it and completing the operation are separate steps, so
    // the operation is not done until CompleteCaptureAuthorization runs.
    ASSERT_TRUE(TakeCaptureAuthorizationAnswer());
    EXPECT_FALSE(TakeCaptureAuthorizationAnswer()) << "taken once";
    CompleteCaptureAuthorization();
    EXPECT_TRUE(pending->IsDone());
    EXPECT_EQ(s_CoroutineCleanups, 1) << "the waiting coroutine was resumed";
    EXPECT_EQ(GetPendingCaptureAuthorization(), nullptr);
    // Completion gave up the pending record's reference, taking the count from 2 to 1.
    EXPECT_EQ(pending->GetRefCount(), 1);
    pending->Release();

    // The finished flag stays: a later pending request is done at once.
    AsyncOperation* later = RequestCaptureAuthorization(1);
    ASSERT_NE(dynamic_cast<AVCaptureAuthOperation*>(later), nullptr);
    EXPECT_EQ(GetPendingCaptureAuthorization(), later);
    EXPECT_TRUE(later->IsDone());
    // Being done does not empty the pending record; this call does.
    CompleteCaptureAuthorization();
    later->Release();
}

TEST_F(CaptureAuthorization, ARequestPendingAtShutdownIsReleased)
{
    AskingPlatform platform;
    g_CapturePermissionSource.Set(&platform);
    AsyncOperation* operation = RequestCaptureAuthorization(2);
    ASSERT_NE(operation, nullptr);
    WaitOn(*operation);
    EXPECT_EQ(operation->GetRefCount(), 2);
    CleanupCaptureAuthorization();
    EXPECT_EQ(GetPendingCaptureAuthorization(), nullptr);
    // Cleanup drops the record's reference but must not destroy an operation that the caller still
    // holds.
    EXPECT_EQ(operation->GetRefCount(), 1) << "only the caller's reference is left";
    EXPECT_EQ(s_CoroutineCleanups, 1);
    EXPECT_FALSE(operation->IsDone()) << "never answered";
    operation->Release();
    // Granted: done at once again.
    platform.status = 1;
    // Status 1 answers for both devices, so no request is left pending.
    AsyncOperation* granted = RequestCaptureAuthorization(3);
    EXPECT_NE(dynamic_cast<AVCaptureAuthDoneOperation*>(granted), nullptr);
    granted->Release();
}
