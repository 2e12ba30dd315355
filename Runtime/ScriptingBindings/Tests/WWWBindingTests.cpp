// Downloads and asset-bundle requests as scripts reach them: the managed WWW
// over the engine's download object (a test download of the WebRequest
// tests stands in for the platform's), and the bundle and asset load
// requests over their native operations.

#include <atomic>
#include <string>
#include <thread>

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WWWTestSupport.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ScriptingBindings/AsyncOperationHolders.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/WWW.h"
#include "ScriptingApi/Loading/AssetBundleRequests.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace www_binding_tests
{
using www_test_support::g_Observed;
using www_test_support::TestWWW;

const char* const kUrl = "ftp://files.example.com/data";  // no version header is added to it

class WWWBindings : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        m_PreviousConstructor = g_WWWConstructorSlot.Set(&TestWWW::Construct);
    }
    void TearDown() override
    {
        g_WWWConstructorSlot.Set(m_PreviousConstructor);
        BindingsTest::TearDown();
    }

    // The download the managed object holds.
    static TestWWW* Native(const quarn::Ref<OE::WWW>& www) { return static_cast<TestWWW*>(www->m_Ptr); }

    static std::string Text(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
    {
        if (!bytes)
            return "null";
        return std::string(reinterpret_cast<const char*>(bytes->Data()), size_t(bytes->Length()));
    }

private:
    WWWConstructorFunction m_PreviousConstructor = nullptr;
};

quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> Texts(std::initializer_list<const char*> texts)
{
    auto array = quarn::Array<quarn::Ref<quarn::String>>::New(std::int32_t(texts.size()));
    std::int32_t i = 0;
    for (const char* text : texts)
        (*array)[i++] = text != nullptr ? quarn::Str(text) : nullptr;
    return array;
}

// The header list goes in pairs, the later of two equal names winning and an
// odd last element ignored; null post data is a GET. A request made again
// for the same object replaces (and cancels) the one it held.
TEST_F(WWWBindings, InitWWWSendsTheHeaderPairsAndThePostData)
{
    struct Case
    {
        const char* what;
        quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> list;
        WWWHeaders sent;
    };
    const Case cases[] = {
        {"a later pair replaces, an odd name is ignored", Texts({"A", "1", "A", "2", "B"}), {{"A", "2"}}},
        {"no list", nullptr, {}},
        {"one element", Texts({"A"}), {}},
        {"a null value is empty", Texts({"A", "1", "B", nullptr}), {{"A", "1"}, {"B", ""}}},
    };
    auto www = quarn::New<OE::WWW>(quarn::Str(kUrl));
    EXPECT_EQ(g_Observed.lastBodyLength, -1) << "the constructor's GET";
    EXPECT_TRUE(g_Observed.lastHeaders.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int cancels = g_Observed.cancels.load();
        www->InitWWW(quarn::Str(kUrl), nullptr, c.list);
        EXPECT_EQ(g_Observed.lastHeaders, c.sent);
        EXPECT_EQ(g_Observed.lastBodyLength, -1);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return g_Observed.cancels.load() - cancels == 1; }))
            << "the previous request is cancelled (on a worker)";
    }
    auto post = quarn::Array<std::uint8_t>::New(3);
    www->InitWWW(quarn::Str(kUrl), post, nullptr);
    EXPECT_EQ(g_Observed.lastBodyLength, 3);
    EXPECT_NE(Native(www)->GetUploadHandler(), nullptr);
    www->InitWWW(quarn::Str(kUrl), quarn::Array<std::uint8_t>::New(0), nullptr);
    EXPECT_EQ(g_Observed.lastBodyLength, 0);
    www->Dispose();
}

TEST_F(WWWBindings, TheAnswersOfTheDownloadPassThrough)
{
    auto www = quarn::New<OE::WWW>(quarn::Str(kUrl));
    TestWWW* native = Native(www);
    native->responseHeaders = "Status: HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    EXPECT_FALSE(www->get_isDone());
    EXPECT_EQ(Text(www->get_bytes()), "") << "running without an error: empty";
    EXPECT_EQ(www->get_error(), nullptr);
    native->Deliver("partial", 7);
    EXPECT_EQ(Text(www->get_bytes()), "");

    native->SetError("Failed downloading");
    EXPECT_EQ(www->get_error()->ToUtf8(), "Failed downloading");
    EXPECT_EQ(Text(www->get_bytes()), "partial") << "failed: what arrived";

    native->Deliver(" and the rest", 13);
    native->Complete();
    EXPECT_TRUE(www->get_isDone());
    EXPECT_EQ(Text(www->get_bytes()), "partial and the rest");
    EXPECT_EQ(www->get_responseHeadersString()->ToUtf8(), "Status: HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n");

    ReportCapture reports;
    native->type = kWWWTypeCached;
    EXPECT_EQ(www->get_bytes(), nullptr);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message, "WWWCached data can only be accessed using the assetBundle property!");
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
    www->Dispose();
}

// Held only by a function that has returned: the finaliser's to release.
[[gnu::noinline]] void DropRunningDownload()
{
    quarn::New<OmbraEngine::WWW>(quarn::Str(kUrl));
}

// Dispose cancels and releases the download and clears the field: every
// call afterwards raises, and the finaliser releases nothing more. A
// download nobody disposed is released by the finaliser without a cancel.
TEST_F(WWWBindings, DisposeAndTheFinaliserReleaseTheDownloadOnce)
{
    const int destroyed = g_Observed.destroyed.load();
    const int cancels = g_Observed.cancels.load();
    auto www = quarn::New<OE::WWW>(quarn::Str(kUrl));
    www->Dispose();
    EXPECT_EQ(www->m_Ptr, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return g_Observed.destroyed.load() - destroyed == 1; }));
    EXPECT_EQ(g_Observed.cancels.load() - cancels, 1);
    const std::string disposed = "NullReferenceException: WWW class has already been disposed.";
    EXPECT_EQ(Raised([&] { www->get_bytes(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_isDone(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_error(); }), disposed);
    EXPECT_EQ(Raised([&] { www->get_responseHeadersString(); }), disposed);
    www->Dispose();  // nothing left to release
    www = nullptr;

    DropRunningDownload();
    ASSERT_TRUE(quarn::testing::CollectUntil([&] { return g_Observed.destroyed.load() - destroyed == 2; }) ||
                testsupport::WaitUntil([&] { return g_Observed.destroyed.load() - destroyed == 2; }));
    EXPECT_EQ(g_Observed.cancels.load() - cancels, 1) << "the finaliser does not cancel";
}

// --- asset-bundle requests -------------------------------------------------------------------------------

// An asset load whose results the test sets.
class TestAssetLoad final : public AssetBundleLoadAssetOperation
{
public:
    void Perform() override {}
    Object* GetLoadedAsset() override { return assets.empty() ? nullptr : assets[0]; }
    void GetLoadedAssets(dynamic_array<Object*>& out) override
    {
        for (Object* asset : assets)
            out.push_back(asset);
    }
    std::vector<Object*> assets;
};

TEST_F(WWWBindings, AnAssetRequestGivesTheLoadedAssetsInOrder)
{
    auto* load = new TestAssetLoad;
    auto request = quarn::New<OE::AssetBundleRequest>();
    request->m_Ptr = static_cast<AsyncOperation*>(load);
    EXPECT_EQ(request->get_asset(), nullptr);
    EXPECT_EQ(request->get_allAssets()->Length(), 0);

    TextAsset* first = Make<TextAsset>();
    GameObject& second = MakeGameObject("Second");
    load->assets = {first, &second};
    EXPECT_EQ(request->get_asset().Get(), GetScriptingWrapper(first));
    auto all = request->get_allAssets();
    ASSERT_EQ(all->Length(), 2);
    EXPECT_EQ((*all)[0].Get(), GetScriptingWrapper(first));
    EXPECT_EQ((*all)[1].Get(), GetScriptingWrapper(&second));
    EXPECT_NE(request->get_allAssets(), all) << "a new array every time";
    EXPECT_EQ(quarn::ScriptingClassGetElementClass(all.Get()->GetClass()), GetCoreScriptingClasses().object);
    request->m_Ptr = nullptr;
    load->Release();

    EXPECT_EQ(Raised([&] { request->get_asset(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { request->get_allAssets(); }), "NullReferenceException: GetRef");
    auto bundleRequest = quarn::New<OE::AssetBundleCreateRequest>();
    EXPECT_EQ(Raised([&] { bundleRequest->get_assetBundle(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { bundleRequest->DisableCompatibilityChecks(); }), "NullReferenceException: GetRef");
}

// A bundle load the engine hands a script: the request is of the bundle
// request class and holds one reference. Its assetBundle waits for the load
// on the main thread only, and gives null at once for a load that failed or
// that nothing will ever finish (here: never queued).
TEST_F(WWWBindings, ABundleRequestWaitsOnlyOnTheMainThreadAndOnlyForWhatCanFinish)
{
    auto* load = new AssetBundleLoadFromAsyncOperation("never-queued.bundle");  // the creator's two references
    quarn::Ref<quarn::Object> wrapped = WrapAssetBundleCreateRequest(load);
    ASSERT_TRUE(quarn::Is<OE::AssetBundleCreateRequest>(wrapped));
    auto request = quarn::Cast<OE::AssetBundleCreateRequest>(wrapped);
    EXPECT_EQ(request->m_Ptr, static_cast<AsyncOperation*>(load));
    EXPECT_EQ(load->GetRefCount(), 2);

    EXPECT_EQ(request->get_assetBundle(), nullptr);
    request->DisableCompatibilityChecks();

    std::string offMainThread;
    std::thread([&] {
        quarn::ThreadAttachment attached;
        offMainThread = Raised([&] { request->get_assetBundle(); });
    }).join();
    EXPECT_EQ(offMainThread,
              "OmbraException: AssetBundleCreateRequest.assetBundle can only be called from the main thread");

    load->SetResult(kAssetBundleLoadCancelled);
    EXPECT_TRUE(request->get_isDone());
    EXPECT_EQ(request->get_assetBundle(), nullptr);
    load->Release();
    // The request's reference goes back as its finaliser gives it: taken off
    // the held peers, so that the runtime's stop does not give it back again.
    EXPECT_EQ(TakeHeldPeer(request.Get()), static_cast<AsyncOperation*>(load));
    request->m_Ptr = nullptr;
    load->Release();
}

}  // namespace www_binding_tests
