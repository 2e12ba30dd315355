// The service handler and its manager: types and names, one handler per
// type, the service folder and the initialisation modes, service ids that
// would leave the folder, the state files (synchronous, asynchronous on the
// scheduler's thread, bounded), downloads one after the other, and the last
// release shutting the handler down.

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/CloudService/CloudServiceHandler.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace cloud_service_handler_tests
{
using namespace cloud_service_test;
using loopback_http::Request;

// Drives the service handler through the shared manager and checks the outcome mainly on disk,
// below the temporary persistent data folder. Tests borrow the Analytics handler, initialise it
// under a service id, and then use its files, downloads or event queue. The listener gathers what
// the handler reports: downloads during Update on the test's thread, file reads on the scheduler's
// thread. The manager outlives each test, so the fixture gives the handlers back before the folder
// and the file system below them go.
class FileReadListener final : public ICloudServiceHandlerListener
{
public:
    // Takes no lock, because the reports come out of Update, which the test itself calls and then
    // reads from.
    void OnConfigDownloaded(const core::string& name, const core::string& tag) override
    {
        downloads.push_back({name.c_str(), tag.c_str()});
    }
    std::vector<std::pair<std::string, std::string>> downloads;  // main thread only
    // Called from a scheduler job, so the list is locked; the thread id is kept for StateFiles to
    // compare with the worker's.
    void OnFileRead(const core::string& name, const core::string& content, bool success) override
    {
        std::lock_guard lock(mutex);
        reads.push_back({name.c_str(), content.c_str(), success, std::this_thread::get_id()});
    }
    struct Read
    {
        std::string name, content;
        bool success;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Read> reads;
};

class CloudServiceHandlerTest : public CloudServiceTest
{
protected:
    // Releases the manager's own references, so the next test starts with new handlers. A type the
    // test never asked for is created here and dropped at once. This must come before the base
    // TearDown: a handler that goes may still write queued events to its archive, which needs the
    // mounted file system and the folder.
    void TearDown() override
    {
        for (int type : {kCloudServiceAnalytics, kCloudServiceEditor})
            if (CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(type))
                handler->Release();
        CloudServiceTest::TearDown();
    }
    // The reference is borrowed: asking the manager adds no count, so a test does not release what
    // it gets here.
    CloudServiceHandler& Analytics()
    {
        CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics);
        EXPECT_NE(handler, nullptr);
        return *handler;
    }
    // Holds only for a handler initialised as "app.id"; a test with another id must build its own
    // path.
    std::string ServiceFolder() const
    {
        return GetPersistentDataPath().c_str() + std::string("/Ombra/app.id/Analytics");
    }
};

TEST_F(CloudServiceHandlerTest, OneHandlerPerKnownType)
{
    CloudWebServicesManager& manager = GetCloudWebServicesManager();
    EXPECT_EQ(manager.GetServiceHandler(kCloudServiceUnknownType), nullptr);
    EXPECT_EQ(manager.GetServiceHandler(3), nullptr);
    CloudServiceHandler* analytics = manager.GetServiceHandler(kCloudServiceAnalytics);
    CloudServiceHandler* editor = manager.GetServiceHandler(kCloudServiceEditor);
    ASSERT_NE(analytics, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(manager.GetServiceHandler(kCloudServiceAnalytics), analytics) << "asked twice, the same handler";
    EXPECT_STREQ(analytics->GetTypeName().c_str(), "Analytics");
    EXPECT_STREQ(editor->GetTypeName().c_str(), "Editor");
    EXPECT_STREQ(GetCloudServiceTypeName(0), "UnknownType");
    // Type 0 has a name but type 3 has none, so a caller must be ready for a null name.
    EXPECT_EQ(GetCloudServiceTypeName(3), nullptr);
    // Analytics was looked up twice and the count is still 1: the manager's reference is the
    // single one.
    EXPECT_EQ(analytics->GetRefCount(), 1);
    EXPECT_FALSE(analytics->IsInitialized());
    EXPECT_FALSE(analytics->QueueEvent(nullptr)) << "nothing works before Initialize";
    EXPECT_FALSE(analytics->Shutdown());
}

TEST_F(CloudServiceHandlerTest, ServiceFolderAndInitialisationModes)
{
    CloudServiceHandler& handler = Analytics();
    ASSERT_TRUE(handler.Initialize("app.id", 0));
    // The refusal also protects data: mode 2 would empty the service folder of a handler that is
    // running.
    EXPECT_FALSE(handler.Initialize("app.id", 2)) << "once";
    EXPECT_EQ(std::string(handler.GetServiceFolder().c_str()), ServiceFolder());
    EXPECT_EQ(std::string(handler.GetArchiveFolder().c_str()), ServiceFolder() + "/ArchivedEvents");
    EXPECT_TRUE(std::filesystem::is_directory(ServiceFolder() + "/ArchivedEvents"));
    EXPECT_EQ(handler.GetReadBufferSize(), 2048u);
    EXPECT_EQ(GetCloudWebServicesManager().GetInitializedHandlerCount(), 1u);

    // A state file and an archived session are planted together, so that the next two modes can be
    // told apart by what survives.
    ASSERT_TRUE(handler.WriteFile("values", core::string("{\"v\":1}")));
    WriteWhole(ServiceFolder() + "/ArchivedEvents/1.00000000/e", "{}\n");
    // Shutdown ends the initialised state but not the object, so the same handler can be
    // initialised again in another mode.
    ASSERT_TRUE(handler.Shutdown());
    EXPECT_EQ(GetCloudWebServicesManager().GetInitializedHandlerCount(), 0u);

    ASSERT_TRUE(handler.Initialize("app.id", 1));
    EXPECT_TRUE(FolderNames(ServiceFolder() + "/ArchivedEvents").empty()) << "mode 1: only the archive goes";
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/values"), "{\"v\":1}");
    ASSERT_TRUE(handler.Shutdown());

    // Mode 1 emptied the archive, so a new session is planted; "values" is still there, which
    // gives mode 2 both kinds to delete.
    WriteWhole(ServiceFolder() + "/ArchivedEvents/2.00000000/e", "{}\n");
    ASSERT_TRUE(handler.Initialize("app.id", 2));
    EXPECT_EQ(FolderNames(ServiceFolder()), std::set<std::string>{"ArchivedEvents"}) << "mode 2: everything";
    EXPECT_TRUE(FolderNames(ServiceFolder() + "/ArchivedEvents").empty());
}

TEST_F(CloudServiceHandlerTest, ServiceIdsStayInsideTheirFolder)
{
    CloudServiceHandler& handler = Analytics();
    // The empty id and the dots would name the root or its parent, the separators would nest or
    // climb, and the space and the accented letter are outside the accepted characters. Mode 2 is
    // passed because it deletes: an accepted "../x" would clear a folder elsewhere. The handler
    // stays uninitialised throughout, so each refusal is about the id and not about a second call.
    for (const char* id : {"", ".", "..", "../x", "a/b", "a b", "a\\b", "é"})
    {
        EXPECT_FALSE(CloudServiceHandler::IsValidServiceId(id)) << id;
        EXPECT_FALSE(handler.Initialize(id, 2)) << id;
    }
    EXPECT_TRUE(CloudServiceHandler::IsValidServiceId("local.0123-ab_C"));

    // A link inside the root is never followed by a deletion.
    const std::string outside = Folder("outside");
    // The file lies under "Analytics" because Ombra/linked/Analytics resolves to exactly this
    // folder; a deletion that followed the link would reach it.
    WriteWhole(outside + "/Analytics/keep", "precious");
    std::filesystem::create_directories(GetPersistentDataPath().c_str() + std::string("/Ombra"));
    std::filesystem::create_directory_symlink(outside, GetPersistentDataPath().c_str() + std::string("/Ombra/linked"));
    // Initialize still succeeds on a linked folder; what it must not do is clear the link's
    // target.
    ASSERT_TRUE(handler.Initialize("linked", 2));
    EXPECT_EQ(ReadWhole(outside + "/Analytics/keep"), "precious");
}

TEST_F(CloudServiceHandlerTest, StateFiles)
{
    CloudServiceHandler& handler = Analytics();
    FileReadListener listener;
    handler.SetListener(&listener);
    // Starts with a text of its own, so a failed read that emptied the output would be noticed.
    core::string text("untouched");
    EXPECT_FALSE(handler.ReadFile("values", text)) << "before Initialize";
    ASSERT_TRUE(handler.Initialize("app.id", 2));
    EXPECT_FALSE(handler.ReadFile("values", text)) << "missing";
    EXPECT_STREQ(text.c_str(), "untouched");

    ASSERT_TRUE(handler.WriteFile("values", core::string("{\"sessions\":3}")));
    ASSERT_TRUE(handler.ReadFile("values", text));
    EXPECT_STREQ(text.c_str(), "{\"sessions\":3}");
    EXPECT_TRUE(handler.WriteFile("values", core::string())) << "an empty write to a prepared path";
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/values"), "");
    // A folder now stands where the file would go. Even with no bytes to write the call must fail,
    // so an empty write is not simply reported as done.
    std::filesystem::create_directories(ServiceFolder() + "/folder");
    EXPECT_FALSE(handler.WriteFile("folder", core::string())) << "a path that cannot be prepared";
    for (const char* name : {"../escape", "/etc/passwd", ".hidden", ""})
        EXPECT_FALSE(handler.WriteFile(name, core::string("x"))) << name;
    // From the Analytics folder "../escape" would land one level up, in app.id, so that is where
    // to look for it.
    EXPECT_FALSE(std::filesystem::exists(GetPersistentDataPath().c_str() + std::string("/Ombra/app.id/escape")));

    // One byte above the limit, the smallest size that must be refused.
    WriteWhole(ServiceFolder() + "/config", std::string(CloudServiceHandler::kMaxStateFileSize + 1, ' '));
    EXPECT_FALSE(handler.ReadFile("config", text)) << "larger than the cap";
    EXPECT_STREQ(text.c_str(), "{\"sessions\":3}") << "left as it was";

    ASSERT_TRUE(handler.WriteFile("values", core::string("{\"v\":2}")));
    // Both calls return true, even for the missing file: the result says that the read was queued,
    // and its success is told to the listener later.
    ASSERT_TRUE(handler.ReadFileAsync("values"));
    ASSERT_TRUE(handler.ReadFileAsync("absent"));
    // The gate job runs after the two reads, so the listener has both entries by then and can be
    // read below without its lock.
    DrainScheduler(handler.GetScheduler());
    std::thread::id worker;
    struct Probe
    {
        std::thread::id* id;
    } probe{&worker};
    // A job of the test's own learns which thread runs jobs. The second drain makes sure it has
    // written the id before the id is read, and before the probe on the stack goes.
    handler.GetScheduler().ScheduleJob([](void* p) { *static_cast<Probe*>(p)->id = std::this_thread::get_id(); },
                                       &probe);
    DrainScheduler(handler.GetScheduler());
    ASSERT_EQ(listener.reads.size(), 2u);
    EXPECT_EQ(listener.reads[0].name, "values");
    EXPECT_EQ(listener.reads[0].content, "{\"v\":2}");
    EXPECT_TRUE(listener.reads[0].success);
    EXPECT_EQ(listener.reads[0].thread, worker) << "on the scheduler's thread";
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(listener.reads[1].content, "");
    EXPECT_FALSE(listener.reads[1].success);
}

TEST_F(CloudServiceHandlerTest, DownloadsRunOneAfterTheOther)
{
    loopback_http::Server server;
    // Sends the request header back as the body, so the downloaded file shows what really went
    // over the wire.
    server.Route("/config.json", [](const Request& request) {
        return loopback_http::TextResponse(200, "OK", "{\"etag\":\"" + *request.Header("If-None-Match") + "\"}");
    });
    server.Route("/second", [](const Request&) { return loopback_http::TextResponse(200, "OK", "second"); });
    CloudServiceHandler& handler = Analytics();
    ASSERT_TRUE(handler.Initialize("app.id", 2));
    // The header value ends in a carriage return; the file below shows it arriving as "t1" in its
    // quotes, without that character.
    ASSERT_TRUE(handler.DownloadFile(server.Url("/config.json").c_str(), "config", {{"If-None-Match", "\"t1\"\r"}}));
    ASSERT_TRUE(handler.DownloadFile(server.Url("/second").c_str(), "second", {}));
    EXPECT_FALSE(handler.DownloadFile(server.Url("/second").c_str(), "../outside", {}));
    // The refused name took no place in the list: three calls, two downloaders.
    ASSERT_EQ(handler.GetDownloaderCount(), 2u);
    // The first download starts inside DownloadFile, before any Update.
    EXPECT_TRUE(handler.IsDownloadStarted(0));
    EXPECT_FALSE(handler.IsDownloadStarted(1)) << "the second waits for the first";

    // Waiting for the second is enough, since it starts after the first has ended.
    ASSERT_TRUE(PumpUntil([&] { handler.Update(); }, [&] { return handler.GetDownloader(1)->IsDone(); }));
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/config"), "{\"etag\":\"\"t1\"\"}");
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/second"), "second");
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path(), "/config.json");
    EXPECT_EQ(requests[1].Path(), "/second");
}

TEST_F(CloudServiceHandlerTest, AnEndedDownloadIsReportedWithItsEntityTag)
{
    loopback_http::Server server;
    server.Route("/new", [](const Request&) {
        return loopback_http::TextResponse(200, "OK", "new", {{"ETag", "\"t2\""}});
    });
    server.Route("/same", [](const Request&) {
        return loopback_http::TextResponse(304, "Not Modified", "", {{"ETag", "\"t2\""}});
    });
    server.Route("/broken", [](const Request&) {
        return loopback_http::TextResponse(500, "Error", "oops", {{"ETag", "\"t3\""}});
    });
    CloudServiceHandler& handler = Analytics();
    FileReadListener listener;
    handler.SetListener(&listener);
    ASSERT_TRUE(handler.Initialize("app.id", 2));
    // All three write to the same name, so the final content tells which answers touched the file.
    ASSERT_TRUE(handler.DownloadFile(server.Url("/new").c_str(), "config", {}));
    ASSERT_TRUE(handler.DownloadFile(server.Url("/same").c_str(), "config", {}));
    ASSERT_TRUE(handler.DownloadFile(server.Url("/broken").c_str(), "config", {}));
    ASSERT_TRUE(PumpUntil([&] { handler.Update(); }, [&] { return listener.downloads.size() == 3; }));
    // Further steps after the third report would bring out an ended download that is reported
    // again.
    for (int frame = 0; frame < 10; ++frame)
        handler.Update();
    // 200 writes the file, 304 and failures keep it; only 200 and 304 carry a tag.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"config", "\"t2\""}, {"config", "\"t2\""}, {"config", ""}};
    EXPECT_EQ(listener.downloads, expected) << "each once, in order";
    // Neither the empty body of the 304 nor the "oops" of the 500 replaced the first answer.
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/config"), "new");
    // The listener is a local and goes before TearDown releases the handler, so the handler must
    // let go of it here.
    handler.SetListener(nullptr);
}

TEST_F(CloudServiceHandlerTest, TheLastReleaseShutsTheHandlerDown)
{
    CloudServiceHandler* handler = &Analytics();
    ASSERT_TRUE(handler->Initialize("app.id", 2));
    // One event is far below the count of 100, so it is still queued when the last reference goes.
    ASSERT_TRUE(handler->StartEventQueue("{}", 100, 0));
    EventRecord* record = Event("{\"last\":1}");
    ASSERT_TRUE(handler->QueueEvent(record));
    // The test gives its own reference back at once; the event still reaches the archive, so the
    // queue does not depend on it.
    record->Release();
    // Takes the count from 1 to 2 and back to 1; a release that is not the last leaves the handler
    // running.
    handler->AddRef();
    handler->Release();
    EXPECT_TRUE(handler->IsInitialized());
    // Drops the manager's reference, 1 to 0. The pointer must not be used after this, so the
    // checks below go through the manager and the disk.
    handler->Release();
    EXPECT_EQ(GetCloudWebServicesManager().GetInitializedHandlerCount(), 0u);
    // The queued event reached the archive on the way out.
    const std::set<std::string> folders = FolderNames(ServiceFolder() + "/ArchivedEvents");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadWhole(ServiceFolder() + "/ArchivedEvents/" + *folders.begin() + "/e"), "{\"last\":1}\n");
    // The manager makes another handler on demand, which TearDown then releases as usual.
    CloudServiceHandler* fresh = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsInitialized()) << "a new handler";
}
}  // namespace cloud_service_handler_tests
