// The download object's base: creation through the platform's constructor
// (the version header, unsafe headers), its defaults, the maximum body size,
// disposal with and without cancel, the coroutine wait and the remaining-time
// estimate.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WebRequestTestFixture.h"

namespace www_tests
{
using web_request_test::WebRequestTest;
using www_test_support::CreateTestRequest;
using www_test_support::g_Observed;
using www_test_support::TestWWW;

const char* const kUrl = "https://downloads.example.com/data.txt";

std::string Text(const core::string& text)
{
    return text.c_str();
}

// What a waiting coroutine saw.
struct WaitLog
{
    std::vector<std::string> events;
    Object* continuedOn = nullptr;
    bool owned = true;
};

void Continue(Object* owner, void* userData)
{
    auto* log = static_cast<WaitLog*>(userData);
    log->events.push_back("continue");
    log->continuedOn = owner;
}

void Cleanup(void* userData)
{
    static_cast<WaitLog*>(userData)->events.push_back("cleanup");
}

bool Owned(void* userData)
{
    return static_cast<WaitLog*>(userData)->owned;
}

GameObject* MakeOwner()
{
    return static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

TEST_F(WebRequestTest, TheVersionHeaderGoesWithLowerCaseHttpUrlsOnly)
{
    struct Case
    {
        const char* url;
        WWWHeaders given;
        const char* sent;  // the version header's value, null when absent
    };
    const Case cases[] = {
        {"https://h/x", {{"X-Ombra-Version", "0.1"}, {"Accept", "*/*"}}, kEngineVersionString},
        {"http://h/x", {}, kEngineVersionString},
        {"http", {}, kEngineVersionString},
        {"htt", {}, nullptr},
        {"HTTP://h/x", {}, nullptr},
        {"file:///tmp/x", {}, nullptr},
        {"ftp://h/x", {{"X-Ombra-Version", "mine"}}, "mine"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        WWW* request = WWW::Create(c.url, nullptr, -1, c.given);
        const WWWHeaders& sent = g_Observed.lastHeaders;
        const auto version = sent.find(core::string(kWWWVersionHeader));
        if (c.sent == nullptr)
        {
            EXPECT_EQ(version, sent.end());
        }
        else
        {
            ASSERT_NE(version, sent.end());
            EXPECT_EQ(Text(version->second), c.sent);
        }
        EXPECT_EQ(sent.size(), c.given.size() + (c.sent != nullptr && c.given.count(kWWWVersionHeader) == 0 ? 1 : 0));
        EXPECT_EQ(Text(request->GetUrl()), c.url);
        request->Release();
    }
}

// A line break in a header would let the caller's text add headers of its
// own or end the request early: such a request fails before it is made.
TEST_F(WebRequestTest, HeadersWithLineBreaksOrNulMakeAFailedRequestThatSendsNothing)
{
    struct Case
    {
        const char* what;
        core::string name;
        core::string value;
        const char* error;
    };
    const Case cases[] = {
        {"CR LF in a value", "Cookie", "a=1\r\nEvil: 2",
         "The value of the request header \"Cookie\" holds a CR, LF or NUL byte: the request was not sent"},
        {"LF in a value", "A", "x\ny",
         "The value of the request header \"A\" holds a CR, LF or NUL byte: the request was not sent"},
        {"NUL in a value", "A", core::string("x\0y", 3),
         "The value of the request header \"A\" holds a CR, LF or NUL byte: the request was not sent"},
        {"CR in a name", "A\rB", "1", "A request header name holds a CR, LF or NUL byte: the request was not sent"},
        {"NUL in a name", core::string("A\0B", 3), "1",
         "A request header name holds a CR, LF or NUL byte: the request was not sent"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int constructed = Constructed();
        WWW* request = WWW::Create(kUrl, "body", 4, WWWHeaders{{c.name, c.value}});
        EXPECT_EQ(Constructed(), constructed) << "the platform request is never made";
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(Text(request->GetError()), c.error);
        EXPECT_EQ(request->GetSize(), 0u);
        EXPECT_EQ(request->GetType(), kWWWTypePlain);
        request->Release();
    }

    g_WWWConstructorSlot.Set(nullptr);
    WWW* request = WWW::Create(kUrl, nullptr, -1, WWWHeaders());
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(Text(request->GetError()), "Web requests are not available: no platform request is installed");
    request->Release();
}

TEST_F(WebRequestTest, ANewDownloadHasPriorityTwoNoUrlAndTheCachedArgument)
{
    for (bool cached : {false, true})
    {
        WWW* request = OMBRA_NEW(TestWWW, kMemWebRequest)("", nullptr, -1, cached);
        EXPECT_EQ(request->GetPriority(), 2);
        EXPECT_TRUE(request->GetUrl().empty());
        EXPECT_EQ(request->IsCached(), cached);
        EXPECT_EQ(request->GetAssetBundleStream(), nullptr);
        EXPECT_EQ(request->GetStreamExpectedSize(), 0u);
        EXPECT_TRUE(request->GetError().empty());
        EXPECT_TRUE(request->GetResponseHeaders().empty());
        EXPECT_EQ(request->GetYieldingCoroutine(), nullptr);
        EXPECT_EQ(request->GetUploadHandler(), nullptr);
        request->SetPriority(4);
        EXPECT_EQ(request->GetPriority(), 4);
        request->Release();
    }
    EXPECT_EQ(Destroyed(), 2);

    // A body becomes the request's upload handler.
    WWW* post = WWW::Create(kUrl, "abc", 3, WWWHeaders());
    ASSERT_NE(post->GetUploadHandler(), nullptr);
    EXPECT_EQ(post->GetUploadHandler()->GetRemaining(), 3u);
    post->Release();
}

TEST_F(WebRequestTest, ADownloadPastTheMaximumBodySizeFailsAndKeepsWhatCameBefore)
{
    TestWWW* request = CreateTestRequest(kUrl);
    request->GetDownloadHandler()->SetMaximumBodySize(100);
    const std::vector<uint8_t> block(60, 'a');
    request->Deliver(block.data(), block.size());
    EXPECT_TRUE(request->GetError().empty());
    request->Deliver(block.data(), block.size());
    request->Deliver(block.data(), 1);
    EXPECT_EQ(Text(request->GetError()), kDownloadTooLargeError);
    EXPECT_EQ(request->GetSize(), 60u);
    request->SetError("a later failure");
    EXPECT_EQ(Text(request->GetError()), "a later failure") << "SetError assigns";
    request->Release();
}

TEST_F(WebRequestTest, DisposeWithCancelCancelsThenReleasesOnAWorkerWithoutBlocking)
{
    testsupport::DeadlockGuard guard("disposing with cancel");
    TestWWW* request = CreateTestRequest(kUrl);
    std::atomic<bool> letCancelEnd{false};
    std::atomic<bool> cancelledOnCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    request->holdCancel = [&] {
        cancelledOnCaller.store(std::this_thread::get_id() == caller);
        return letCancelEnd.load();
    };
    WWW::Dispose(request, true);  // returns while Cancel is held
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Cancels() == 1; }));
    EXPECT_EQ(Destroyed(), 0);
    letCancelEnd.store(true);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Destroyed() == 1; }));
    EXPECT_FALSE(cancelledOnCaller.load());

    WWW::Dispose(nullptr, true);
}

// Without cancel (the managed object's finaliser): a done request goes at
// once; the destruction of one still running waits for its connection to
// end, so a job releases it and the caller goes on.
TEST_F(WebRequestTest, DisposeWithoutCancelReleasesARunningRequestOnAWorker)
{
    testsupport::DeadlockGuard guard("disposing without cancel");
    TestWWW* done = CreateTestRequest(kUrl);
    done->Complete();
    WWW::Dispose(done, false);
    EXPECT_EQ(Destroyed(), 1);

    TestWWW* running = CreateTestRequest(kUrl);
    std::atomic<bool> destroyedOnCaller{true};
    const std::thread::id caller = std::this_thread::get_id();
    running->onDestroy = [&] { destroyedOnCaller.store(std::this_thread::get_id() == caller); };
    WWW::Dispose(running, false);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Destroyed() == 2; }));
    EXPECT_FALSE(destroyedOnCaller.load());
    EXPECT_EQ(Cancels(), 0) << "a finaliser never cancels";
}

TEST_F(WebRequestTest, AWaitingCoroutineKeepsTheRequestAliveAndResumesOnceItIsDone)
{
    StartDelayedCalls();
    GameObject* owner = MakeOwner();
    WaitLog log;
    TestWWW* request = CreateTestRequest(kUrl);
    WaitForWWW(request, &Continue, owner, &log, &Cleanup, &Owned);
    WWW::Dispose(request, false);  // still running: released on a worker
    ASSERT_TRUE(testsupport::WaitUntil([&] { return request->GetRefCount() == 1; }));
    EXPECT_EQ(Destroyed(), 0) << "the wait holds a reference";
    RunFrame();
    RunFrame();
    EXPECT_TRUE(log.events.empty());

    const char body[] = "hello";
    request->Deliver(body, 5);
    request->Complete();
    RunFrame();
    EXPECT_EQ(log.events, (std::vector<std::string>{"continue", "cleanup"}));
    EXPECT_EQ(log.continuedOn, owner);
    EXPECT_EQ(Destroyed(), 1);
    EXPECT_EQ(Cancels(), 0);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    DestroySingleObject(owner);
}

TEST_F(WebRequestTest, AWaitEndsWithoutResumingWhenTheCoroutineLostItsOwner)
{
    StartDelayedCalls();
    struct Case
    {
        const char* what;
        int ending;  // 0: the coroutine lost its behaviour; 1: the owner was destroyed; 2: the wait was cancelled
        int cancels;
    };
    for (const Case& c : {Case{"lost its behaviour", 0, 1}, Case{"owner destroyed", 1, 0}, Case{"cancelled", 2, 0}})
    {
        SCOPED_TRACE(c.what);
        GameObject* owner = MakeOwner();
        const int cancels = Cancels();
        const int destroyed = Destroyed();
        WaitLog log;
        TestWWW* request = CreateTestRequest(kUrl);
        WaitForWWW(request, &Continue, owner, &log, &Cleanup, &Owned);
        request->Release();
        if (c.ending == 0)
            log.owned = false;  // the request is cancelled, which ends it
        else if (c.ending == 1)
            DestroySingleObject(owner);
        else
            m_Manager->CancelCallDelayed(owner->GetInstanceID(), &WWWWaitStep, &WWWWaitMatchesUserData, &log);
        RunFrame();
        EXPECT_EQ(log.events, std::vector<std::string>{"cleanup"});
        EXPECT_EQ(Cancels() - cancels, c.cancels);
        EXPECT_EQ(Destroyed() - destroyed, 1);
        if (c.ending != 1)
            DestroySingleObject(owner);
    }
}

// The resumed coroutine may stop its behaviour's coroutines (or destroy it)
// before its wait is over: that ends the wait from inside the wait's own
// step, which must neither touch the ended record nor end it twice.
TEST_F(WebRequestTest, AContinuationMayEndItsOwnWait)
{
    StartDelayedCalls();
    GameObject* owner = MakeOwner();
    struct Stopper
    {
        WaitLog log;
        DelayedCallManager* manager;
        int32_t ownerID;
    };
    Stopper stopper{{}, m_Manager, owner->GetInstanceID()};
    TestWWW* request = CreateTestRequest(kUrl);
    WaitForWWW(
        request,
        [](Object*, void* userData) {
            auto* self = static_cast<Stopper*>(userData);
            self->log.events.push_back("continue");
            self->manager->CancelCallDelayed(self->ownerID, &WWWWaitStep, nullptr, nullptr);
            self->log.events.push_back("stopped");
        },
        owner, &stopper, [](void* userData) { static_cast<Stopper*>(userData)->log.events.push_back("cleanup"); });
    request->Complete();
    request->Release();
    RunFrame();
    EXPECT_EQ(stopper.log.events, (std::vector<std::string>{"continue", "cleanup", "stopped"}));
    EXPECT_EQ(Destroyed(), 1);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    RunFrame();
    EXPECT_EQ(stopper.log.events.size(), 3u);
    DestroySingleObject(owner);
}

TEST(WWWEstimate, RemainingTimeIsTheBytesLeftOverTheRateSoFar)
{
    struct Case
    {
        uint64_t received, expected;
        double elapsed;
        double seconds;
    };
    // The elapsed time counts at least 0.1 s; with more than expected nothing is left.
    const Case cases[] = {
        {500, 1000, 10.0, 10.0}, {500, 1000, 0.01, 0.1}, {250, 1000, 1.0, 3.0},
        {1200, 1000, 2.0, 0.0},  {1000, 1000, 5.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EstimateRemainingTime(c.received, c.expected, 100.0, 100.0 + c.elapsed), c.seconds)
            << c.received << " of " << c.expected << " after " << c.elapsed << " s";
    EXPECT_FALSE(std::isfinite(EstimateRemainingTime(0, 1000, 0.0, 1.0))) << "nothing received yet";
}

TEST(WWWUrls, UserInformationIsTakenOutOfTheAuthority)
{
    struct Case
    {
        const char* url;
        const char* stripped;
    };
    const Case cases[] = {
        {"https://user:secret@host/a?b#c", "https://host/a?b#c"},
        {"http://user@host:8080/", "http://host:8080/"},
        {"http://a:b@c@host/x", "http://host/x"},
        {"http://host/path@not-userinfo", "http://host/path@not-userinfo"},
        {"http://host?q=a@b", "http://host?q=a@b"},
        {"http://u:p@host", "http://host"},
        {"no scheme@host", "no scheme@host"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(RemoveUserInfoFromUrl(c.url)), c.stripped) << c.url;
}
}  // namespace www_tests
