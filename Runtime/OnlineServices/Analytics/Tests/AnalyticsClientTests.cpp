// The client against loopback configuration and event servers: the life
// of a play session (start, pause, a resume 31 virtual minutes later,
// quit) with its requests and archive compared with a golden text, the
// events of the device-info check, what keeps the client idle, and the
// personal data that must never leave.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/SystemInfo.h"

namespace analytics_client_tests
{
using namespace analytics_test;
using loopback_http::Request;
namespace fs = std::filesystem;

// The path is relative, so comparing with the golden text and rewriting it both depend on the
// directory the tests are run from.
constexpr const char* kGoldenPath = "Data/SessionDemo.txt";
// The first test checks these values once they are applied: 10 as the session's maxNumInGroup, and
// the one entry under "prefs" as a remote settings count of 1. Change them together.
constexpr const char* kConfigDocument =
    R"({"connect":{"session":{"grouping":{"max_num_in_group":10}}},"prefs":{"level":3}})";

// Serves the configuration (200 with tag "v1", 304 when asked with it) and
// takes every post of events.
class Servers
{
public:
    // A test may route a path again before it starts the client, as the disabled-configuration
    // test does to serve another document.
    Servers()
    {
        server.Route("/config/localproject.json", [](const Request& request) {
            // The tag's quotation marks are part of its value. A client that returned v1 without
            // them would get the whole document again instead of a 304.
            const std::string* tag = request.Header("If-None-Match");
            if (tag != nullptr && *tag == "\"v1\"")
                return loopback_http::TextResponse(304, "Not Modified", "", {{"ETag", "\"v1\""}});
            return loopback_http::TextResponse(200, "OK", kConfigDocument, {{"ETag", "\"v1\""}});
        });
        server.Route("/events", [](const Request&) { return loopback_http::TextResponse(200, "OK", "{}"); });
    }

    // Every event of every post, in the order they arrived.
    std::vector<std::string> Events() const
    {
        // Each event is written out again from the parsed body, which removes any spacing the
        // client used. CountOf and Types depend on this compact form, because they look for
        // "type":" with no space after the colon.
        std::vector<std::string> events;
        for (const Request& request : server.Requests())
        {
            if (request.Path() != "/events")
                continue;
            rapidjson::Document body;
            body.Parse(request.body.c_str());
            // A body that does not parse leaves the document null, so it is skipped here like one
            // without events, before the member access below could assert.
            if (!body.IsObject() || !body.HasMember("events"))
                continue;
            for (const auto& event : body["events"].GetArray())
            {
                rapidjson::StringBuffer text;
                rapidjson::Writer<rapidjson::StringBuffer> writer(text);
                event.Accept(writer);
                events.push_back(text.GetString());
            }
        }
        return events;
    }
    size_t CountOf(const std::string& type) const
    {
        // The match includes both quotes around the name, so a longer type that merely begins with
        // it is not counted. An event counts once, however often the text occurs in it.
        const std::vector<std::string> events = Events();
        return size_t(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
            return e.find("\"type\":\"" + type + "\"") != std::string::npos;
        }));
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        // The search takes the leftmost match in each event. The set has letters, digits and dots
        // but no underscore, so an event whose type uses other characters adds nothing to the
        // list.
        static const std::regex type(R"re("type":"([A-Za-z.0-9]+)")re");
        for (const std::string& event : Events())
        {
            std::smatch match;
            if (std::regex_search(event, match, type))
                types.push_back(match[1]);
        }
        return types;
    }

    loopback_http::Server server;
};

// The values of the machine, the build and the bundle, which the golden
// text does not hold.
std::string Normalised(std::string text)
{
    // The quotes around the group make each name match as a whole key. A value may be a string,
    // escaped quotes included, or a plain number, and both become a quoted star: "cpu_count":8
    // turns into "cpu_count":"*". Booleans, arrays and objects stay as they are. A new field that
    // differs between machines has to be added here, or the golden comparison fails elsewhere.
    static const std::regex machine(
        R"re("(os_ver|app_ver|ombra_ver|sdk_ver|cpu|cpu_count|ram|vram|lang|app_name|app_install_mode|app_install_store|device_info_hash|screen|dpi|local_time_offset|app_build_ver)":("([^"\\]|\\.)*"|-?[0-9.]+))re");
    return std::regex_replace(text, machine, "\"$1\":\"*\"");
}

class AnalyticsClient : public AnalyticsTest
{
protected:
    // Without these resets the client and service would live until the fixture object is
    // destroyed, after the base TearDown has released the handler, destroyed the player and build
    // settings and ended the startup scope. The client goes first, in the reverse order of
    // creation.
    void TearDown() override
    {
        m_Client.reset();
        m_Service.reset();
        AnalyticsTest::TearDown();
    }

    // The settings are in place before either object exists, and the state is requested last, when
    // both do. On a second call each assignment builds the new object before it destroys the old
    // one, so the two overlap briefly; a test should quit the first session before starting again.
    // The inherited client pointer does not own the object and dangles once m_Client is reset.
    void Start(Servers& servers, int mode = 2)
    {
        InstallSettings(servers.server, mode);
        m_Service = std::make_unique<OmbraConnectService>();
        m_Client = std::make_unique<OmbraConnectClient>();
        client = m_Client.get();
        m_Service->RequestState(kSessionStarted);
    }
    void Pause() { m_Service->RequestState(kSessionPaused); }
    void Resume() { m_Service->RequestState(kSessionResumed); }
    void Quit() { m_Service->RequestState(kSessionStopped); }
    // Frames are pumped for at most 20 seconds of real time while the virtual clocks stand still.
    // A timeout returns false, so callers have to check the result.
    bool RunUntilRunning()
    {
        return RunUntil([&] { return client->GetState() == kClientRunning; });
    }
    // Runs the session to the running state, pauses it and returns the
    // events of the start (the pause's appRunning closes the list).
    std::vector<std::string> StartedTypes(Servers& servers)
    {
        // Mode 0 keeps the files in the service folder, so a values file the test wrote beforehand
        // is still there for the client to read. EXPECT is used below because an ASSERT needs a
        // function that returns void.
        Start(servers, 0);
        EXPECT_TRUE(RunUntilRunning());
        Pause();
        // The pause's appRunning serves as an end marker: it is queued after the events of the
        // start, so once it has arrived the list is complete.
        EXPECT_TRUE(RunUntil([&] { return servers.CountOf("appRunning") == 1; }));
        std::vector<std::string> types = servers.Types();
        // The marker is removed only from the end. Anywhere else it stays in the list and makes
        // the caller's comparison fail.
        if (!types.empty() && types.back() == "appRunning")
            types.pop_back();
        return types;
    }

    // The requests the servers saw and what the archive holds, as text.
    std::string Transcript(const Servers& servers, const std::string& archive)
    {
        std::ostringstream out;
        out << "configuration requests:\n";
        for (const Request& request : servers.server.Requests())
        {
            // Whatever is not a post of events is listed, so a request to an unexpected path shows
            // up as a difference from the golden text.
            if (request.Path() == "/events")
                continue;
            out << "  " << request.method << " " << request.target;
            // A fixed list in a fixed order keeps the transcript independent of header order and
            // of headers that vary by run. A header the request lacks gets no line, so
            // If-None-Match shows just where a tag was sent.
            for (const char* name : {"If-None-Match", "appid", "userid", "deviceid", "sessionid", "platform",
                                     "platformid", "localprojectid", "debug_device"})
                if (const std::string* value = request.Header(name))
                    out << "\n    " << name << ": " << *value;
            out << "\n";
        }
        std::vector<std::string> headers;
        for (const Request& request : servers.server.Requests())
        {
            if (request.Path() != "/events")
                continue;
            rapidjson::Document body;
            body.Parse(request.body.c_str());
            if (!body.IsObject() || !body.HasMember("header"))
                continue;
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            body["header"].Accept(writer);
            // Each distinct header is listed once, in order of arrival, and the events follow as
            // one flat list. How many posts the events were split into, which depends on timing,
            // therefore does not change the text. Headers are compared before masking, so two that
            // differ in a masked field both appear and look the same.
            if (std::find(headers.begin(), headers.end(), text.GetString()) == headers.end())
                headers.push_back(text.GetString());
        }
        out << "event headers:\n";
        for (const std::string& header : headers)
            out << "  " << Normalised(header) << "\n";
        out << "events:\n";
        for (const std::string& event : servers.Events())
            out << "  " << Normalised(event) << "\n";
        out << "archive:\n" << archive;
        return out.str();
    }

    // The archived sessions, in name order, each file's content.
    static std::string Archive(const std::string& folder)
    {
        // Directory iteration has no defined order, so sessions and their files are sorted before
        // they are printed. A folder that cannot be opened gives an empty list through the error
        // code rather than an exception.
        std::vector<fs::path> sessions;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            sessions.push_back(entry.path());
        std::sort(sessions.begin(), sessions.end());
        std::ostringstream out;
        int index = 0;
        for (const fs::path& session : sessions)
        {
            // The running number stands in for the folder's name, so the name affects the order
            // but not the text.
            out << "  session " << ++index << "\n";
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(session, error))
                files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files)
                out << "    " << file.filename().string() << ": " << Normalised(ReadWhole(file.string()));
        }
        return out.str();
    }

    std::unique_ptr<OmbraConnectService> m_Service;
    std::unique_ptr<OmbraConnectClient> m_Client;
};

// Start, pause after two minutes, resume 31 minutes later (a new session),
// quit a minute after: the requests and the archive left, as a transcript.
TEST_F(AnalyticsClient, ASessionThroughItsLifeMatchesItsTranscript)
{
    Servers servers;
    Start(servers);
    // No frame has run yet, so this state was reached inside the RequestState call itself.
    EXPECT_EQ(client->GetState(), kClientConfiguring) << "initialised + run configures first";
    ASSERT_TRUE(RunUntilRunning());
    EXPECT_TRUE(client->IsConfigurationApplied());
    EXPECT_EQ(client->GetConfig().session.grouping.maxNumInGroup, 10u);
    EXPECT_EQ(client->GetRemoteSettings().GetCount(), 1u);
    // The tag is kept with its quotes, exactly as it must go back in If-None-Match.
    EXPECT_STREQ(client->GetPersistentValues().configEtag.c_str(), "\"v1\"");
    ASSERT_TRUE(RunUntil([&] { return servers.CountOf("appInstall") == 1; }));

    // Waiting costs real time but no virtual time; only AdvanceMinutes moves the clocks. The wall
    // clock starts at 1700000000000 ms, so the pause falls at 1700000120000, the resume at
    // 1700001980000 and the quit at 1700002040000, however slow the machine is.
    AdvanceMinutes(2);
    Pause();
    EXPECT_EQ(client->GetState(), kClientPaused);
    // Both events must have reached the server before the clocks move. Otherwise what was posted
    // and what is left in the archive would vary from run to run.
    ASSERT_TRUE(RunUntil([&] { return servers.CountOf("appRunning") == 1 && servers.CountOf("deviceInfo") == 1; }));

    // No frame runs between the advance and the resume, so the client meets the 31 minutes as a
    // single gap.
    AdvanceMinutes(31);
    Resume();
    EXPECT_EQ(client->GetState(), kClientConfiguring) << "a changed session configures again";
    ASSERT_TRUE(RunUntilRunning());
    // The server has the new session's start once it was posted; the posted
    // block leaves the archive only when the dispatcher has taken the reply
    // (it is busy from the post until then), which on a loaded machine can
    // come frames later.
    ASSERT_TRUE(RunUntil(
        [&] { return servers.CountOf("appStart") == 2 && client->GetServiceHandler()->GetDispatcher().IsIdle(); }));

    // No frame runs after the quit either, so what it leaves behind is looked for in the archive
    // rather than in a post.
    AdvanceMinutes(1);
    Quit();
    EXPECT_EQ(client->GetState(), kClientStopped);
    EXPECT_EQ(client->GetServiceHandler(), nullptr);
    // The client has let go of its handler by now, but the manager still has it. Both paths are
    // copied into strings before the shutdown, so reading the files later does not need the
    // handler.
    CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics);
    const std::string archiveFolder = handler->GetArchiveFolder().c_str();
    const std::string valuesFile = handler->GetServiceFolder().c_str() + std::string("/values");
    handler->Shutdown();  // the final flush reaches the archive

    const std::string transcript = Transcript(servers, Archive(archiveFolder));
    // Any value of the variable counts, even an empty one. The file is written before it is
    // compared, so an updating run matches its own output; the changed file itself has to be read
    // to judge the difference.
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
        WriteWhole(kGoldenPath, transcript);
    EXPECT_EQ(transcript, ReadWhole(kGoldenPath)) << "the run's transcript:\n" << transcript;
    EXPECT_NE(ReadWhole(valuesFile).find("\"app_installed\":true"), std::string::npos);
}

TEST_F(AnalyticsClient, NothingPersonalLeavesTheMachine)
{
    Servers servers;
    Start(servers);
    ASSERT_TRUE(RunUntilRunning());
    AdvanceMinutes(2);
    Pause();
    ASSERT_TRUE(RunUntil([&] { return servers.CountOf("appRunning") == 1 && servers.CountOf("deviceInfo") == 1; }));
    // The folder is asked for while the session is still alive. The shutdown below then puts
    // buffered events on disk, so the scan covers what was never posted as well.
    CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics);
    const std::string serviceFolder = handler->GetServiceFolder().c_str();
    Quit();
    handler->Shutdown();

    // Every byte sent, and every byte the client keeps.
    std::string captured;
    for (const Request& request : servers.server.Requests())
    {
        captured += request.method + " " + request.target + "\n";
        for (const auto& [name, value] : request.headers)
            captured += name + ": " + value + "\n";
        captured += request.body + "\n";
    }
    for (const auto& entry : fs::recursive_directory_iterator(serviceFolder))
        if (entry.is_regular_file())
            captured += ReadWhole(entry.path().string());
    // This guards the checks for absence below, which would pass trivially if the device
    // information had never been captured.
    ASSERT_NE(captured.find("\"deviceInfo\""), std::string::npos) << "the full device information was sent";

    char host[256] = {};
    // The last byte of the zeroed buffer is held back, so the name is terminated even if it is cut
    // short.
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    // A very short name could turn up by chance: a host called "os" would be found in the key
    // "os_ver".
    if (std::strlen(host) >= 4)
    {
        EXPECT_EQ(captured.find(host), std::string::npos) << "the host name " << host << " left the machine";
    }
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        std::string id = ReadWhole(path);
        id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return std::isspace((unsigned char)c); }), id.end());
        // A missing file reads as empty, and so does one with nothing but white space after the
        // erase. Searching for an empty string succeeds at position 0, which would report a leak
        // that did not happen.
        if (!id.empty())
        {
            EXPECT_EQ(captured.find(id), std::string::npos) << path << " left the machine";
        }
    }
    // The device id is the per-install random one, the user id a drawn GUID.
    EXPECT_NE(captured.find(kTestDeviceId), std::string::npos);
    // SetUp sets the GUID count back to zero, so the first GUID drawn consists of 0x11 bytes and
    // prints as 32 ones.
    EXPECT_NE(captured.find("11111111111111111111111111111111"), std::string::npos);
    EXPECT_NE(captured.find("\"device_name\":\"\""), std::string::npos);
    EXPECT_NE(captured.find("\"model\":\"Linux\""), std::string::npos);
    // The search leaves out the quotes, so it covers the name anywhere in the captured bytes, not
    // just as a key.
    EXPECT_EQ(captured.find("adsid"), std::string::npos) << "no advertising identifier";
}

TEST_F(AnalyticsClient, TheDeviceInfoCheckSendsWhatChanged)
{
    // The current values are read from the running machine and build, so the cases below differ
    // from them in exactly the one value they mean to change.
    const core::string os = GetOperatingSystemText();
    DeviceInfoEvent current;
    const core::string app = current.appVersion;
    const core::string engine = kEngineVersionString;
    // The three fixed arguments have to agree with what the client computes under the fixture. If
    // they did not, the second run would look like a changed device and send deviceInfo.
    auto hash = [&](const core::string& o, const core::string& a, const core::string& e) {
        return ComputeDeviceInfoHash(o, a, e, false, "", "");
    };
    struct Case
    {
        const char* name;
        bool installed;
        core::string osVersion, appVersion, engineVersion;
        std::vector<std::string> types;
        const char* update;  // the appUpdate's fields
    };
    // A different application or engine version gives both appUpdate and deviceInfo. A different
    // system alters the stored hash alone: with "Linux 0.0-old" hashed but both versions current,
    // deviceInfo is sent without appUpdate.
    const Case cases[] = {
        {"a first run", false, "", "", "", {"appStart", "appInstall", "deviceInfo"}, nullptr},
        {"a second run", true, os, app, engine, {"appStart"}, nullptr},
        {"a new application version",
         true,
         os,
         "0.0.0-old",
         engine,
         {"appStart", "appUpdate", "deviceInfo"},
         R"("app_ver")"},
        {"a new engine", true, os, app, "1.0.0f1", {"appStart", "appUpdate", "deviceInfo"}, R"("ombra_ver")"},
        {"an updated system", true, "Linux 0.0-old", app, engine, {"appStart", "deviceInfo"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New servers for each case keep the counts apart; StartedTypes waits for exactly one
        // appRunning, which an earlier case would already have supplied.
        Servers servers;
        PersistentValues stored;
        stored.appInstalled = c.installed;
        if (c.installed)
        {
            stored.appInfoHash = hash(c.osVersion, c.appVersion, c.engineVersion);
            stored.engineVersion = c.engineVersion;
            stored.appVersion = c.appVersion;
        }
        // The folder is spelled out because ServiceFolder() needs a live client, and none exists
        // before the start. The name is "local." and the fixture's product GUID as text, where the
        // word 0x11223344 reads 44332211.
        const std::string values = GetPersistentDataPath().c_str() +
                                   std::string("/Ombra/local.4433221188776655ccbbaa9900ffeedd/Analytics/values");
        WriteWhole(values, stored.ToJson().c_str());
        settings = OmbraConnectSettings();
        EXPECT_EQ(StartedTypes(servers), c.types);
        for (const std::string& event : servers.Events())
        {
            if (c.update == nullptr || event.find("appUpdate") == std::string::npos)
                continue;
            EXPECT_NE(event.find(c.update), std::string::npos) << event;
            // An appUpdate names just the version that changed, so the field of the other one must
            // be missing.
            const char* other = std::string(c.update) == R"("app_ver")" ? "ombra_ver" : "app_ver";
            EXPECT_EQ(event.find(other), std::string::npos) << event;
        }
        // The client has replaced the stored versions with the current ones, so a further start
        // would count as an ordinary second run.
        EXPECT_EQ(client->GetPersistentValues().appVersion, app);
        EXPECT_EQ(client->GetPersistentValues().engineVersion, engine);
        // The session ends, then the client, the service and the manager's handler go, and the
        // files are removed last, when their users are gone. The next case then finds nothing but
        // the values it writes itself.
        Quit();
        m_Client.reset();
        m_Service.reset();
        if (CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics))
            handler->Release();
        std::filesystem::remove_all(GetPersistentDataPath().c_str() + std::string("/Ombra"));
    }
}

TEST_F(AnalyticsClient, ADisabledConfigurationPausesAndDropsThePendingEvents)
{
    Servers servers;
    // This replaces the route made by the Servers constructor, and has to happen before the client
    // asks for its configuration.
    servers.server.Route("/config/localproject.json", [](const Request&) {
        return loopback_http::TextResponse(200, "OK", R"({"connect":{"enabled":false}})");
    });
    Start(servers);
    // The wait is for the applied configuration, since RunUntilRunning would use up its 20 seconds
    // here.
    ASSERT_TRUE(RunUntil([&] { return client->IsConfigurationApplied(); }));
    EXPECT_EQ(client->GetState(), kClientPaused);
    EXPECT_FALSE(client->IsEnabled());
    // What waited was dropped; the pause's own appRunning waits for a
    // running state that this configuration never allows.
    EXPECT_EQ(client->GetPendingEventCount(), 1u);
    // These frames give a post the chance to be made before its absence is checked.
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_TRUE(servers.Events().empty());
}

TEST_F(AnalyticsClient, StaysIdleWithoutConsentEndPointsOrAProperProject)
{
    // One server is shared by every case, so the single connection count at the end speaks for
    // them all.
    Servers servers;
    struct Case
    {
        const char* name;
        std::function<void(OmbraConnectSettings&, PlayerSettings&)> change;
    };
    const Case cases[] = {
        {"no consent", [](OmbraConnectSettings& s, PlayerSettings&) { s.analyticsEnabled = false; }},
        {"no configuration end point", [](OmbraConnectSettings& s, PlayerSettings&) { s.configUrl.clear(); }},
        {"no events end point", [](OmbraConnectSettings& s, PlayerSettings&) { s.eventUrl.clear(); }},
        {"a project id that would change the address",
         [](OmbraConnectSettings&, PlayerSettings& p) { p.cloudProjectId = "../x?y"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstallSettings(servers.server);
        // The change comes after InstallSettings, which sets consent and both addresses anew and
        // so undoes the previous case. It does not touch the project id, which is why the loop
        // clears that itself.
        c.change(settings, *player);
        OmbraConnectService service;
        OmbraConnectClient local;
        service.RequestState(kSessionStarted);
        EXPECT_EQ(local.GetState(), kClientIdle);
        EXPECT_EQ(local.GetServiceHandler(), nullptr);
        player->cloudProjectId.clear();
    }
    g_OmbraConnectSettingsSlot.Set(nullptr);
    {
        OmbraConnectService service;
        OmbraConnectClient local;
        service.RequestState(kSessionStarted);
        EXPECT_EQ(local.GetState(), kClientIdle) << "no settings record";
    }
    {
        // A non-interactive run starts only in the settings' test mode.
        static const char* const arguments[] = {"tests", "-batchmode"};
        // The command line belongs to the whole process. It is set back to the bare program name
        // at the end of the block, so later tests do not run as batch mode.
        ParseCommandLine(2, arguments);
        InstallSettings(servers.server);
        settings.testMode = false;
        // Names under .invalid never resolve, so a client that started by mistake would reach no
        // real host.
        settings.configurationHost = "config.invalid";
        settings.eventsHost = "events.invalid";
        OmbraConnectService service;
        OmbraConnectClient local;
        service.RequestState(kSessionStarted);
        EXPECT_EQ(local.GetState(), kClientIdle);
        static const char* const none[] = {"tests"};
        ParseCommandLine(1, none);
    }
    EXPECT_EQ(servers.server.ConnectionCount(), 0);
    EXPECT_FALSE(fs::exists(GetPersistentDataPath().c_str() + std::string("/Ombra"))) << "no files either";
}

TEST_F(AnalyticsClient, IdentifiesTheLocalProjectAndTakesAnUnknownModeAsZero)
{
    Servers servers;
    const std::string folder =
        GetPersistentDataPath().c_str() + std::string("/Ombra/local.4433221188776655ccbbaa9900ffeedd/Analytics");
    // The file is there before the client first starts, so its survival shows that mode 7 deleted
    // nothing, as mode 0 would.
    WriteWhole(folder + "/kept", "mode 0 deletes nothing");
    Start(servers, 7);
    EXPECT_STREQ(client->GetAppid().c_str(), "local.4433221188776655ccbbaa9900ffeedd");
    EXPECT_EQ(ReadWhole(folder + "/kept"), "mode 0 deletes nothing");
    EXPECT_STREQ(client->GetCommonHeader().deviceid.c_str(), kTestDeviceId);
    EXPECT_STREQ(client->GetCommonHeader().localprojectid.c_str(), "4433221188776655ccbbaa9900ffeedd");
    EXPECT_STREQ(client->GetCommonHeader().platform.c_str(), "iPhonePlayer");
    ASSERT_TRUE(RunUntilRunning());
    Quit();
    EXPECT_EQ(client->GetState(), kClientStopped);
    Start(servers, 2);  // a later start of a new client on the same folder
    // No frame has run since the second start, so the deletion belongs to the start itself.
    EXPECT_FALSE(fs::exists(folder + "/kept")) << "mode 2 deletes the service's files";
}
}  // namespace analytics_client_tests
