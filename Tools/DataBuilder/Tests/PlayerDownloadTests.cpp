// Scripts download in the real player: the player boots in process from the
// data builder's output, headless, with the shell's web connections
// installed as the program installs them and the collector in stress mode;
// its scene's scripts yield downloads from a loopback server and an
// asset-bundle load the test hands them, read what came, and stop a
// download that never ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Quarn/Quarn.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleLoadTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/ScriptingBindings/AsyncOperationHolders.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/WWW.h"
#include "ScriptingApi/Loading/AssetBundleRequests.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

QUARN_IMAGE("PlayerDownloadTests.dll", "PlayerDownloadTests");

namespace PlayerDownloadTests
{
// What the scripts read, in order; the addresses they download from; the
// download that stalls, and when the test wants it stopped; the bundle load
// the test hands the second script.
inline std::vector<std::string> g_Seen;
inline std::string g_NewsUrl;
inline std::string g_MissingUrl;
inline std::string g_StalledUrl;
inline quarn::Ref<OmbraEngine::WWW> g_Stalled;
inline bool g_StopNow = false;
inline quarn::Ref<OmbraEngine::AssetBundleCreateRequest> g_BundleRequest;

inline std::string Utf8(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string("null");
}

inline std::string Header(const quarn::Ref<OmbraEngine::WWW>& www, const char* name)
{
    quarn::Ref<quarn::String>* value = www->get_responseHeaders()->Find(quarn::Str(name));
    return value != nullptr ? Utf8(*value) : std::string("absent");
}

// Downloads a text in its own character set, then a page that is not there,
// then waits for a download that stalls until the test has it stopped.
class Downloader final : public OmbraEngine::QuarnBehaviour
{
public:
    void Start() { StartCoroutine(Fetch()); }

    void Update()
    {
        if (!g_StopNow || m_Stopped)
            return;
        m_Stopped = true;
        StopAllCoroutines();
        g_Seen.push_back("stopped done " + std::to_string(g_Stalled->get_isDone()));
        g_Seen.push_back("stopped error " + Utf8(g_Stalled->get_error()));
    }

    quarn::Ref<quarn::Enumerator> Fetch()
    {
        auto news = quarn::New<OmbraEngine::WWW>(quarn::Str(g_NewsUrl));
        co_yield news;
        g_Seen.push_back("news done " + std::to_string(news->get_isDone()));
        g_Seen.push_back("text " + Utf8(news->get_text()));
        g_Seen.push_back("bytes " + std::to_string(news->get_bytes()->Length()));
        g_Seen.push_back("status " + Header(news, "status"));
        g_Seen.push_back("type " + Header(news, "Content-Type"));
        g_Seen.push_back("error " + Utf8(news->get_error()));
        news->Dispose();

        auto missing = quarn::New<OmbraEngine::WWW>(quarn::Str(g_MissingUrl));
        co_yield missing;
        g_Seen.push_back("missing error " + Utf8(missing->get_error()));
        g_Seen.push_back("missing text " + Utf8(missing->get_text()));
        g_Seen.push_back("missing status " + Header(missing, "STATUS"));

        g_Stalled = quarn::New<OmbraEngine::WWW>(quarn::Str(g_StalledUrl));
        g_Seen.push_back("stalled waiting");
        co_yield g_Stalled;
        g_Seen.push_back("stalled resumed");
    }

    QUARN_CLASS("PlayerDownloadTests", Downloader, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(Fetch);
    }

private:
    bool m_Stopped = false;
};

// Waits for the bundle the test hands it (built without the runtime's mark,
// so it loads only with the checks off) and reads it.
class BundleReader final : public OmbraEngine::QuarnBehaviour
{
public:
    void Update()
    {
        if (m_Started || !g_BundleRequest)
            return;
        m_Started = true;
        StartCoroutine(Read());
    }

    quarn::Ref<quarn::Enumerator> Read()
    {
        quarn::Ref<OmbraEngine::AssetBundleCreateRequest> request = g_BundleRequest;
        request->DisableCompatibilityChecks();
        g_Seen.push_back("bundle checks off");
        co_yield request;
        g_Seen.push_back("bundle done " + std::to_string(request->get_isDone()));
        quarn::Ref<OmbraEngine::Object> bundle = request->get_assetBundle();
        g_Seen.push_back("bundle " + (bundle ? Utf8(bundle->get_name()) : std::string("null")));
    }

    QUARN_CLASS("PlayerDownloadTests", BundleReader, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Update);
        QUARN_METHOD(Read);
    }

private:
    bool m_Started = false;
};
}  // namespace PlayerDownloadTests

namespace player_download_tests
{
using namespace player_test_data;
using Seen = std::vector<std::string>;

std::string GlobalManagersContent()
{
    const char* const ns = "PlayerDownloadTests";
    return GlobalManagersWithScripts(ns, R"({"ref": "Downloader Script"}, {"ref": "BundleReader Script"})",
                                     ScriptAsset("Downloader Script", 100, "Downloader", ns) +
                                         ScriptAsset("BundleReader Script", 101, "BundleReader", ns));
}

// A game object with its transform and one script.
std::string ScriptObject(const std::string& name)
{
    return R"({"name": ")" + name + R"(", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": ")" +
           name + R"( Transform"}}, {"component": {"ref": ")" + name + R"( Behaviour"}}],
     "m_Layer": 0, "m_Name": ")" +
           name + R"(", "m_Tag": 0, "m_IsActive": true}},
  {"name": ")" +
           name +
           R"( Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": ")" +
           name + R"("},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}},
  {"name": ")" +
           name +
           R"( Behaviour", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": ")" +
           name + R"("}, "m_Enabled": 1,
     "m_Script": {"ref": ")" +
           name + R"( Script", "file": "globalgamemanagers"}, "m_Name": ""}})";
}

std::string SceneContent()
{
    return R"({"objects": [)" + ScriptObject("Downloader") + ",\n  " + ScriptObject("BundleReader") + "]}";
}

class PlayerDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loopback_http::ClearProxyEnvironment();
        m_Server.Route("/news.txt", [](const loopback_http::Request&) {
            return loopback_http::TextResponse(200, "OK", "caf\xe9 au lait",
                                               {{"Content-Type", "text/plain; charset=iso-8859-1"}});
        });
        m_Server.Route("/missing", [](const loopback_http::Request&) {
            return loopback_http::TextResponse(404, "Not Found", "nothing here");
        });
        m_Server.Route("/stalled",
                       [](const loopback_http::Request&) { return loopback_http::StallingResponse(1 << 20, 100); });
        PlayerDownloadTests::g_NewsUrl = m_Server.Url("/news.txt");
        PlayerDownloadTests::g_MissingUrl = m_Server.Url("/missing");
        PlayerDownloadTests::g_StalledUrl = m_Server.Url("/stalled");
        PlayerDownloadTests::g_StopNow = false;
        PlayerDownloadTests::g_Seen.clear();

        m_Folder = fs::temp_directory_path() / ("ombra-playerdownload-" + std::to_string(::getpid()));
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, GlobalManagersContent(), SceneContent()));
        m_Player.Boot(m_Folder);
        OmbraWWWInstallConnectionEntries();
        m_PreviousStress = quarn::GCStress();
        quarn::SetGCStress(64);
    }

    void TearDown() override
    {
        quarn::SetGCStress(m_PreviousStress);
        PlayerDownloadTests::g_BundleRequest = nullptr;
        PlayerDownloadTests::g_Stalled = nullptr;
        OmbraWWWRemoveConnectionEntries();
        m_Player.ShutDown();
        m_Server.Stop();
        fs::remove_all(m_Folder);
    }

    // Frames until the condition holds (a watchdog ends the wait).
    template <typename Condition>
    static void RunFramesUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            PlayerLoop();
    }

    // Frames until the scripts saw `count` things.
    static void RunFramesUntilSeen(size_t count)
    {
        RunFramesUntil([count] { return PlayerDownloadTests::g_Seen.size() >= count; });
    }

    // What the scripts saw from the `first` thing on.
    static Seen SeenFrom(size_t first)
    {
        const Seen& seen = PlayerDownloadTests::g_Seen;
        return Seen(seen.begin() + std::ptrdiff_t(std::min(first, seen.size())), seen.end());
    }

    loopback_http::Server m_Server;
    fs::path m_Folder;
    InProcessPlayer m_Player;
    std::uint32_t m_PreviousStress = 0;
};

TEST_F(PlayerDownloadTest, ScriptsYieldDownloadsAndABundleLoadAndReadWhatCame)
{
    RunFramesUntilSeen(10);
    EXPECT_EQ(PlayerDownloadTests::g_Seen, (Seen{
                                               "news done 1",
                                               "text caf\xc3\xa9 au lait",
                                               "bytes 12",
                                               "status HTTP/1.1 200 no error",
                                               "type text/plain; charset=iso-8859-1",
                                               "error null",
                                               "missing error not found",
                                               "missing text nothing here",
                                               "missing status HTTP/1.1 404 not found",
                                               "stalled waiting",
                                           }));

    // The stalled download has begun; the script stops its coroutines, which
    // ends the transfer (the server sees its client go) and never resumes
    // the coroutine that waited for it.
    RunFramesUntil([this] { return m_Server.RequestCount() == 3 && m_Server.OpenConnectionCount() > 0; });
    ASSERT_EQ(m_Server.RequestCount(), 3u);
    EXPECT_EQ(m_Server.Requests().back().Path(), "/stalled");
    PlayerDownloadTests::g_StopNow = true;
    RunFramesUntilSeen(12);
    EXPECT_EQ(SeenFrom(10), (Seen{"stopped done 1", "stopped error null"}));
    RunFramesUntil([this] { return m_Server.OpenConnectionCount() == 0; });
    EXPECT_EQ(m_Server.OpenConnectionCount(), 0u);
    for (int frame = 0; frame < 5; ++frame)
        PlayerLoop();
    EXPECT_EQ(PlayerDownloadTests::g_Seen.size(), 12u) << "the stopped coroutine was resumed";

    // A bundle the archive writer packed, handed to the script, which turns
    // the checks off and yields it; then its load is queued as the engine
    // queues one.
    AssetBundleLoadTestSupport::BundleSpec spec;
    spec.runtimeCompatibility = 0;
    const fs::path bundleFile = m_Folder / "town.bundle";
    AssetBundleLoadTestSupport::WriteBundle(bundleFile.string(), spec);
    auto* load = new AssetBundleLoadFromAsyncOperation("town.bundle");
    ASSERT_EQ(load->InitializeArchive(core::string(bundleFile.string().c_str()), 0),
              AssetBundleLoadFromAsyncOperation::kArchiveOpened);
    PlayerDownloadTests::g_BundleRequest = quarn::Cast<OmbraEngine::AssetBundleCreateRequest>(
        quarn::Ref<quarn::Object>(WrapAssetBundleCreateRequest(load)));
    RunFramesUntilSeen(13);
    GetPreloadManager().AddToQueue(load);
    load->Release();  // the creator's other reference
    RunFramesUntilSeen(15);
    EXPECT_EQ(SeenFrom(12), (Seen{"bundle checks off", "bundle done 1", "bundle town"}));
    if (auto* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObject(load->GetBundleInstanceID())))
        UnloadAssetBundle(bundle, true);
}

}  // namespace player_download_tests

QUARN_DEFINE(PlayerDownloadTests::Downloader);
QUARN_DEFINE(PlayerDownloadTests::BundleReader);
