// The posting requests: the outbox poster (what lands in the outbox and
// when), cancelling, and the web form of the requests against a loopback
// server (the bytes sent, the token, the answers passed on).

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/SocialRequest.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"

namespace
{

using share_sheet_test::DrainUntil;
using share_sheet_test::OutboxFiles;

// The twelve bytes include zeros, the first of them at index 7. A path that handled the image as a
// C string would keep only seven bytes, so the comparisons further down build their strings from
// iterators.
const std::vector<uint8_t> kPostGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, ';'};

class PostingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // s_Outbox lives outside the fixture and outlasts a test, so each test points it into its
        // own temporary folder before its body runs. That is also why post numbers can be expected
        // to start at 1.
        share_sheet_test::s_Outbox = folder.Path() + "/Exports/Shared";
        host::SetOutboxFolderQuery(&share_sheet_test::Outbox);
    }
    // Both settings are process-wide. Resetting them here, not at the end of a test body, also
    // covers a test that an ASSERT ends early.
    void TearDown() override
    {
        host::SetOutboxFolderQuery(nullptr);
        host::SetLoopbackPostingAllowed(false);
    }

    // First half of a post: the answer carries a media id that Update has to quote. The account,
    // not the address, selects the outbox poster, so the outbox tests can use made-up hosts.
    static host::SocialRequest Upload(const std::string& base, const host::Account& account)
    {
        host::SocialRequest request(host::kServiceTypeTwitter, "POST", base + host::kMediaUploadPath);
        request.AddMultipartData(kPostGif, "media", "image/gif", "tmp.gif");
        request.SetAccount(account);
        return request;
    }
    static host::SocialRequest Update(const std::string& base, const host::Account& account, const std::string& mediaId)
    {
        // The status has spaces and an ampersand on purpose: unescaped in a form body, the
        // ampersand would start a new field.
        host::SocialRequest request(host::kServiceTypeTwitter, "POST", base + host::kStatusUpdatePath,
                                    {{"status", "Look at my map & its lines"}, {"media_ids", mediaId}});
        request.SetAccount(account);
        return request;
    }
    // Runs a request to its answer.
    static host::PostReply Run(host::SocialRequest request)
    {
        // The callback writes into this local by reference, so Run has to stay here until the
        // answer arrives. The empty optional means no answer yet, which no reply value could say
        // as clearly.
        std::optional<host::PostReply> answer;
        std::shared_ptr<host::PostTask> task =
            host::PostTask::Make(std::move(request), [&](const host::PostReply& reply) { answer = reply; });
        task->Resume();
        EXPECT_TRUE(DrainUntil([&] { return answer.has_value(); }));
        // EXPECT_TRUE does not leave the function, so a wait that gives up still needs a value to
        // return. The stand-by reply is marked failed and says why.
        return answer.value_or(host::PostReply{true, 0, "no answer", 0, {}});
    }
    // A plain text search, not a JSON parser: the key must be spelled exactly so, with no space
    // after the colon. For {"media_id_string":"710"} the 19-character key is found at 1, the value
    // starts at 20, the next quote is at 23, and the three characters 710 come back. Without the
    // key the result is empty.
    static std::string MediaId(const host::PostReply& reply)
    {
        const std::string key = "\"media_id_string\":\"";
        const size_t at = reply.body.find(key);
        return at == std::string::npos
                   ? std::string()
                   : reply.body.substr(at + key.size(), reply.body.find('"', at + key.size()) - (at + key.size()));
    }

    host_test::TemporaryFolder folder;
    const host::Account outboxAccount{"ada", "Ada", host::kAccountServiceOutbox};
};

TEST_F(PostingTest, TheOutboxPosterWritesTheGifAndThePostOnlyWhenTheStatusIsPosted)
{
    const host::PostReply upload = Run(Upload("https://upload.example", outboxAccount));
    ASSERT_FALSE(upload.failed) << upload.error;
    EXPECT_EQ(upload.status, 200);
    const std::string id = MediaId(upload);
    ASSERT_FALSE(id.empty()) << upload.body;
    // An upload alone leaves no trace in the outbox; the image is written together with the status
    // that uses it.
    EXPECT_TRUE(OutboxFiles().empty());

    const host::PostReply update = Run(Update("https://api.example", outboxAccount, id));
    EXPECT_FALSE(update.failed);
    EXPECT_EQ(update.status, 200);
    // The two files share the stem Post-1, which ties an image to its post.
    EXPECT_EQ(OutboxFiles(), (std::vector<std::string>{"Post-1.gif", "Post-1.post.json"}));
    const std::string gif = share_sheet_test::Read(share_sheet_test::s_Outbox + "/Post-1.gif");
    EXPECT_EQ(gif, std::string(kPostGif.begin(), kPostGif.end()));
    // The ampersand stays as it is in this JSON, unlike in the web form. The account is recorded
    // as "ada", not by its display name "Ada".
    EXPECT_EQ(share_sheet_test::Read(share_sheet_test::s_Outbox + "/Post-1.post.json"),
              "{\"status\":\"Look at my map & its lines\",\"media_id\":\"" + id + "\",\"account\":\"ada\"}\n");
}

// A refusal is still an answer: failed stays false and the status carries the 4xx code. Callers
// therefore have to check both.
TEST_F(PostingTest, TheOutboxPosterAnswersWhatItCannotPostAsAServiceWould)
{
    struct Case
    {
        const char* name;
        host::SocialRequest request;
        int status;
    };
    host::SocialRequest noMedia(host::kServiceTypeTwitter, "POST",
                                std::string("https://x.example") + host::kMediaUploadPath);
    noMedia.SetAccount(outboxAccount);
    host::SocialRequest otherPath(host::kServiceTypeTwitter, "POST", "https://x.example/1.1/other.json");
    otherPath.SetAccount(outboxAccount);
    // The array is const and Run takes its request by value, so each run works on a copy of the
    // row's request.
    const Case cases[] = {
        {"unknown media id", Update("https://x.example", outboxAccount, "999999"), 400},
        {"upload without media", noMedia, 400},
        {"another path", otherPath, 404},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const host::PostReply reply = Run(c.request);
        EXPECT_FALSE(reply.failed);
        EXPECT_EQ(reply.status, c.status);
    }
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(PostingTest, ACancelledTaskAnswersCancelledOnceAndLeavesNothing)
{
    // A real media id, so that the update would succeed if it were not cancelled; otherwise the
    // empty outbox at the end would prove nothing.
    const std::string id = MediaId(Run(Upload("https://x.example", outboxAccount)));
    int answers = 0;
    host::PostReply answer;
    std::shared_ptr<host::PostTask> task =
        host::PostTask::Make(Update("https://x.example", outboxAccount, id), [&](const host::PostReply& reply) {
            ++answers;
            answer = reply;
        });
    task->Resume();
    task->Cancel();
    // The second Cancel must not produce a second answer.
    task->Cancel();
    EXPECT_TRUE(DrainUntil([&] { return answers > 0; }));
    // The wait ends at the first answer. This extra turn of the loop lets a second one that is
    // already queued show up in the count.
    host::RunLoop::Main().RunDueTasks();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(answer.failed);
    EXPECT_EQ(answer.error, "cancelled");
    // Whether the worker wrote before the cancel or not, nothing stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The callback refers to locals of this test, so work that became due during the pause is run
    // while they still exist, and before the outbox is checked.
    host::RunLoop::Main().RunDueTasks();
    EXPECT_TRUE(OutboxFiles().empty());
}

TEST_F(PostingTest, WebRequestsGoOutByteForByteWithTheBearerToken)
{
    loopback_http::Server server;
    // Routes are set before the first request, since a path without one gets a 404. The handlers
    // run on the server's connection threads and capture nothing.
    server.Route(host::kMediaUploadPath, [](const loopback_http::Request&) {
        return loopback_http::TextResponse(200, "OK", R"({"media_id_string":"710"})");
    });
    server.Route(host::kStatusUpdatePath, [](const loopback_http::Request&) {
        return loopback_http::TextResponse(403, "Forbidden", R"({"errors":[{"code":187}]})");
    });
    host::SetLoopbackPostingAllowed(true);
    const host::Account web{"ada", "Ada", host::kAccountServiceWeb};
    host::SocialRequest upload = Upload(server.Url(""), web);
    upload.SetBearerToken("T0KEN-secret");
    const host::PostReply uploaded = Run(std::move(upload));
    EXPECT_EQ(uploaded.status, 200);
    EXPECT_EQ(MediaId(uploaded), "710");
    host::SocialRequest update = Update(server.Url(""), web, "710");
    update.SetBearerToken("T0KEN-secret");
    const host::PostReply updated = Run(std::move(update));
    // The service's 403 is passed on as a status, not turned into a failed request.
    EXPECT_FALSE(updated.failed);
    EXPECT_EQ(updated.status, 403);

    // Run waits for the upload's answer before the update is built, so the upload is entry 0 and
    // the update entry 1. The size is asserted because both are indexed below.
    const std::vector<loopback_http::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string boundary = host::SocialRequest::kBoundary;
    // The delimiter lines put two dashes before the boundary, and the last one two more after it,
    // while the Content-Type header names the bare boundary. The body opens with a line break
    // before its first delimiter.
    const std::string expectedUpload =
        "\r\n--" + boundary + "\r\n" +                                                // delimiter
        "Content-Disposition: form-data; name=\"media\"; filename=\"tmp.gif\"\r\n" +  // part
        "Content-Type: image/gif\r\n" +                                               // its type
        "\r\n" +                                                                      // blank
        std::string(kPostGif.begin(), kPostGif.end()) +                               // the GIF
        "\r\n--" + boundary + "--\r\n";                                               // the end
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, host::kMediaUploadPath);
    EXPECT_EQ(requests[0].body, expectedUpload);
    ASSERT_NE(requests[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*requests[0].Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(requests[1].target, host::kStatusUpdatePath);
    // A space becomes %20, not a plus sign, and the ampersand in the text becomes %26, so the one
    // bare ampersand left separates the two fields. They keep the order Update gave them.
    EXPECT_EQ(requests[1].body, "status=Look%20at%20my%20map%20%26%20its%20lines&media_ids=710");
    for (const loopback_http::Request& request : requests)
    {
        ASSERT_NE(request.Header("Authorization"), nullptr);
        EXPECT_EQ(*request.Header("Authorization"), "Bearer T0KEN-secret");
    }
}

TEST_F(PostingTest, WebRequestsGoOnlyToAllowedAddressesAndFailWithoutTheirSecrets)
{
    const host::Account web{"ada", "Ada", host::kAccountServiceWeb};
    struct Case
    {
        const char* name;
        std::string base;
        bool loopbackAllowed;
    };
    // The first row has the permission on and still must fail: it opens plain HTTP to the loopback
    // address only, not to other hosts.
    const Case cases[] = {
        {"plain http elsewhere", "http://example.com", true},
        {"plain http to the loopback without the flag", "http://127.0.0.1:9", false},
        {"not an address", "::", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host::SetLoopbackPostingAllowed(c.loopbackAllowed);
        host::SocialRequest upload = Upload(c.base, web);
        upload.SetBearerToken("T0KEN-secret");
        const host::PostReply reply = Run(std::move(upload));
        EXPECT_TRUE(reply.failed);
        // Searching for the token's first characters also catches an error text that quotes just a
        // part of it.
        EXPECT_EQ(reply.error.find("T0KEN"), std::string::npos);
    }
    // A refused connection names its code, not the address or the token.
    host::SetLoopbackPostingAllowed(true);
    // With the permission on, this address passes the check that stopped the rows above, so the
    // failure comes from the connection itself; nothing is expected to listen on port 1.
    host::SocialRequest refused = Upload("http://127.0.0.1:1", web);
    refused.SetBearerToken("T0KEN-secret");
    const host::PostReply reply = Run(std::move(refused));
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error.find("T0KEN"), std::string::npos);
    EXPECT_EQ(reply.error.find("127.0.0.1"), std::string::npos);
}

}  // namespace
