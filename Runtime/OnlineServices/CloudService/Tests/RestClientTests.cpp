// The REST layer: response parsing as a table, the checks on request
// headers, and the client and file downloaders against a loopback server
// through the platform's real request.

#include <gtest/gtest.h>

#include "Platform/System/BackupExclusion.h"
#include "Runtime/OnlineServices/CloudService/RestClient.h"
#include "Runtime/OnlineServices/CloudService/Tests/CloudServiceTestSupport.h"

namespace rest_client_tests
{
using namespace cloud_service_test;
using loopback_http::Request;
using loopback_http::Response;

std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(RestResponseTest, StatusAndOutcomeFromTheHeaderTextAndTheError)
{
    struct Case
    {
        const char* name;
        const char* headers;
        const char* error;
        int32_t status;
        RestOutcome outcome;
    };
    const Case cases[] = {
        {"a 404 status line", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\n", "", 404, kRestOutcomeFailure},
        {"no status line, no error", "Content-Type: text/plain\r\n", "", 200, kRestOutcomeSuccess},
        {"nothing at all", "", "", 200, kRestOutcomeSuccess},
        {"204 succeeds", "HTTP/1.1 204 No Content\r\n", "", 204, kRestOutcomeSuccess},
        {"205 fails", "HTTP/1.1 205 Reset Content\r\n", "", 205, kRestOutcomeFailure},
        {"199 fails", "HTTP/1.1 199 Odd\r\n", "", 199, kRestOutcomeFailure},
        {"the error's digits give the status", "HTTP/1.1 200 OK\r\n", "503 Service Unavailable", 503,
         kRestOutcomeFailure},
        {"an error without digits and no status gives 0", "", "Could not connect", 0, kRestOutcomeFailure},
        {"an error without digits keeps the response's status", "HTTP/1.1 200 OK\r\n", "connection reset", 200,
         kRestOutcomeFailure},
        {"the platform's status field", "Status: HTTP/1.1 404 Not Found\r\nServer: x\r\n", "Not Found", 404,
         kRestOutcomeFailure},
        {"the platform's status field without error", "Status: HTTP/1.1 205 Reset Content\r\n", "", 205,
         kRestOutcomeFailure},
        {"an error that begins with 0", "HTTP/1.1 500 Oops\r\n", "0 nothing", 0, kRestOutcomeFailure},
        {"the last response counts", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nA: b\r\n", "", 201,
         kRestOutcomeSuccess},
        {"a status line after headers starts a new response",
         "HTTP/1.1 302 Found\r\nLocation: x\r\nHTTP/1.1 202 Accepted\r\n", "", 202, kRestOutcomeSuccess},
        {"a huge code saturates", "HTTP/1.1 99999999999999 Big\r\n", "", INT32_MAX, kRestOutcomeFailure},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        RestOutcome outcome = kRestOutcomeNotParsed;
        const int32_t status =
            ParseRestResponse(c.headers, std::strlen(c.headers), core::string(c.error), headers, outcome);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

TEST(RestResponseTest, HeaderNamesAreStoredUpperCaseWithTheirValueAsSent)
{
    const std::string text = "HTTP/1.1 200 OK\r\netag: \"abc\"\r\nX-Mixed-Case: a: b\r\nno separator here\r\n";
    WWWRestHeaderMap headers;
    RestOutcome outcome;
    ParseRestResponse(text.data(), text.size(), core::string(), headers, outcome);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(Text(headers[core::string("ETAG")]), "\"abc\"\r") << "the CR before the LF stays";
    EXPECT_EQ(Text(headers[core::string("X-MIXED-CASE")]), "a: b\r");
}

TEST(RestRequestHeaderTest, ValuesAreTrimmedAndLineBreaksRefused)
{
    WWWRestClient client;
    EXPECT_TRUE(client.SetRequestHeader("If-None-Match", "  \"abc\"\r"));
    EXPECT_EQ(Text(*client.GetRequestHeader("If-None-Match")), "\"abc\"");
    EXPECT_TRUE(client.SetRequestHeader("If-None-Match", "\"def\""));
    EXPECT_EQ(Text(*client.GetRequestHeader("If-None-Match")), "\"def\"") << "setting again replaces";
    struct Refused
    {
        const char* name;
        const char* value;
    };
    for (const Refused& r : {Refused{"X-A", "a\r\nInjected: yes"}, Refused{"X-A", "a\nb"}, Refused{"X A", "v"},
                             Refused{"", "v"}, Refused{"X:A", "v"}, Refused{"X-A", "bell\a"}})
    {
        EXPECT_FALSE(client.SetRequestHeader(r.name, r.value)) << r.name << " = " << r.value;
        EXPECT_EQ(client.GetRequestHeader(r.name), nullptr) << r.name;
    }
    EXPECT_EQ(client.GetRequestHeaders().size(), 1u);
}

class RestClientTest : public CloudServiceTest
{
protected:
    // Polls the client until its downloader is done.
    static bool PollUntilDone(WWWRestClient& client, RestDownloader& downloader)
    {
        return PumpUntil([&] { client.Poll(); }, [&] { return downloader.IsDone(); });
    }

    loopback_http::Server m_Server;
};

struct CountingListener final : IRestDownloaderListener
{
    void OnDownloadDone(RestDownloader*) override { ++calls; }
    int calls = 0;
};

TEST_F(RestClientTest, PostWithABodyPostsAndWithoutOneGets)
{
    m_Server.Route("/collect", [](const Request& request) {
        return loopback_http::TextResponse(200, "OK", request.method, {{"etag", "\"v1\""}});
    });
    CountingListener listener;
    RestDownloader downloader(&listener);
    WWWRestClient client;
    client.SetUrl(m_Server.Url("/collect").c_str());
    client.SetDownloader(&downloader);
    const std::string body = R"({"events":[]})";
    client.SetPostData(body.data(), body.size());
    ASSERT_TRUE(client.SetRequestHeader("event_count", "0"));
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_FALSE(downloader.HasFailed());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(client.GetStatusCode(), 200);
    EXPECT_FALSE(client.HasRequest()) << "released once polled to its end";

    client.SetPostData(nullptr, 0);
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    const std::vector<Request> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    ASSERT_NE(requests[0].Header("event_count"), nullptr);
    EXPECT_EQ(*requests[0].Header("event_count"), "0");
    EXPECT_EQ(requests[1].method, "GET") << "Post without a body";
    EXPECT_EQ(listener.calls, 2);
}

TEST_F(RestClientTest, FailuresReachTheDownloaderWithTheirStatus)
{
    m_Server.Route("/missing", [](const Request&) { return loopback_http::TextResponse(404, "Not Found", "no"); });
    m_Server.Route("/reset", [](const Request&) { return loopback_http::TextResponse(205, "Reset Content", ""); });
    m_Server.Route("/huge", [](const Request&) {
        Response response;
        response.generatedSize = 2u << 20;
        return response;
    });
    struct Case
    {
        const char* path;
        int32_t status;
    };
    for (const Case& c : {Case{"/missing", 404}, Case{"/reset", 205}, Case{"/huge", 200}})
    {
        RestDownloader downloader;
        WWWRestClient client;
        client.SetUrl(m_Server.Url(c.path).c_str());
        client.SetDownloader(&downloader);
        ASSERT_TRUE(client.Get());
        ASSERT_TRUE(PollUntilDone(client, downloader)) << c.path;
        EXPECT_TRUE(downloader.HasFailed()) << c.path;
        EXPECT_EQ(client.GetStatusCode(), c.status) << c.path;
    }
    RestDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl("");
    ASSERT_TRUE(client.Get());
    ASSERT_TRUE(PollUntilDone(client, downloader)) << "an empty address fails at once";
    EXPECT_TRUE(downloader.HasFailed());
    EXPECT_EQ(m_Server.RequestCount(), 3u) << "and sends nothing";
}

TEST_F(RestClientTest, ResponseHeadersAreFoundByTheirLowerCaseName)
{
    m_Server.Route("/tagged", [](const Request&) {
        return loopback_http::TextResponse(200, "OK", "{}", {{"etag", "\"abc\""}});
    });
    RestDownloader downloader;
    WWWRestClient client;
    client.SetUrl(m_Server.Url("/tagged").c_str());
    client.SetDownloader(&downloader);
    ASSERT_TRUE(client.Get());
    ASSERT_TRUE(PumpUntil([] {}, [&] { return client.IsDone(); }));
    const core::string* tag = client.GetResponseHeader("etag");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(Text(*tag), "\"abc\"\r");
    EXPECT_EQ(client.GetResponseHeader("ETag"), client.GetResponseHeader("ETAG"));
    // Sent back, the value loses its CR.
    WWWRestClient next;
    EXPECT_TRUE(next.SetRequestHeader("If-None-Match", *tag));
    EXPECT_EQ(Text(*next.GetRequestHeader("If-None-Match")), "\"abc\"");
}

TEST_F(RestClientTest, FileDownloaderPreparesTruncatesAndMarksItsFile)
{
    const std::string folder = Folder("downloads");
    RestFileDownloader refused;
    EXPECT_FALSE(refused.SetFilePath(folder.c_str())) << "a path that is a folder";

    const std::string path = folder + "/deep/er/config";
    RestFileDownloader writer;
    ASSERT_TRUE(writer.SetFilePath(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "made empty with its folders";
    WriteWhole(path, "old content that is longer");
    EXPECT_EQ(writer.ReceiveData("new", 3), 3u);
    EXPECT_EQ(writer.ReceiveData("er", 2), 2u);
    writer.OnSucceeded();
    EXPECT_EQ(ReadWhole(path), "newer") << "the first bytes truncate";
    EXPECT_EQ(writer.GetBytesWritten(), 5u);

    // Where the file system keeps user attributes, the file stays out of backups.
    const std::string probe = folder + "/probe";
    WriteWhole(probe, "x");
    if (SetExcludedFromBackup(probe.c_str(), true) && IsExcludedFromBackup(probe.c_str()))
    {
        EXPECT_TRUE(IsExcludedFromBackup(path.c_str()));
    }

    RestFileDownloader bounded;
    ASSERT_TRUE(bounded.SetFilePath((folder + "/bounded").c_str()));
    bounded.SetMaximumFileSize(4);
    EXPECT_EQ(bounded.ReceiveData("abc", 3), 3u);
    EXPECT_EQ(bounded.ReceiveData("de", 2), 0u) << "past the maximum";
}

TEST_F(RestClientTest, WebFileDownloaderFillsItsFileFromTheServer)
{
    m_Server.Route("/config.json",
                   [](const Request&) { return loopback_http::TextResponse(200, "OK", R"({"enabled":true})"); });
    m_Server.Route("/gone", [](const Request&) { return loopback_http::TextResponse(500, "Oops", "broken"); });
    const std::string path = Folder("service") + "/config";
    WWWFileDownloader downloader;
    ASSERT_TRUE(downloader.SetFilePath(path.c_str()));
    EXPECT_EQ(Text(downloader.GetName()), path);
    downloader.GetClient().SetUrl(m_Server.Url("/config.json").c_str());
    ASSERT_TRUE(downloader.GetClient().Get());
    ASSERT_TRUE(PollUntilDone(downloader.GetClient(), downloader));
    EXPECT_FALSE(downloader.HasFailed());
    EXPECT_EQ(ReadWhole(path), R"({"enabled":true})");

    downloader.GetClient().SetUrl(m_Server.Url("/gone").c_str());
    ASSERT_TRUE(downloader.GetClient().Get());
    ASSERT_TRUE(PollUntilDone(downloader.GetClient(), downloader));
    EXPECT_TRUE(downloader.HasFailed());
    EXPECT_EQ(ReadWhole(path), R"({"enabled":true})") << "a failed body is not delivered";
}
}  // namespace rest_client_tests
