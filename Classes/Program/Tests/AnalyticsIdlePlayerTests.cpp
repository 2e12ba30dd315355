// The shipped player's analytics stay idle: a headless run through its first
// scene (which starts the play session) with every proxy variable of the
// environment pointing at a loopback server that nothing else names. Any web
// request the player made would reach that server; it must see no
// connection, and the player must leave no analytics folder behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Program/Tests/FirstSceneSupport.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"

namespace
{
using namespace first_scene;

TEST(AnalyticsIdlePlayer, OpensNoConnectionAndMakesNoAnalyticsFiles)
{
    TemporaryFolder folder("analytics-idle");
    loopback_http::Server server;
    server.Route("/", [](const loopback_http::Request&) { return loopback_http::TextResponse(200, "OK", ""); });
    const std::string proxy = server.Url("");
    loopback_http::ClearProxyEnvironment();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        setenv(name, proxy.c_str(), 1);

    const ProgramRun run = RunProgram(OMBRA_PLAYER_PROGRAM, {"--headless", "--frames", "90"}, folder.Path());
    loopback_http::ClearProxyEnvironment();
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
    EXPECT_EQ(server.ConnectionCount(), 0) << "the player opened a connection";
    // The play session itself ran: its id is among the preferences.
    const std::string defaults = ReadFile(folder.Path() / "config/OmbraMetro/UserDefaults.json");
    EXPECT_NE(defaults.find("ombra.player_sessionid"), std::string::npos) << defaults;

    std::vector<std::string> analytics;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path(), error))
        if (entry.path().filename() == "Analytics" || entry.path().filename() == "ArchivedEvents")
            analytics.push_back(entry.path().string());
    EXPECT_TRUE(analytics.empty()) << analytics.front();
}
}  // namespace
