// The operation queue (concurrency limit, order, the current queue), URLs
// (parts, user information, loopback hosts, file paths) and the tables of
// error and status texts.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/URL.h"
#include "Platform/Host/Foundation/URLErrors.h"

namespace operation_queue_tests
{
using host::OperationQueue;

TEST(HostOperationQueue, RunsEveryOperationWithAtMostTheMaximumAtOnce)
{
    for (const int maximum : {1, 3})
    {
        OperationQueue queue("org.ombra.TestQueue", maximum);
        // Operations may run on several threads at once, so the counters they share are atomic.
        std::atomic<int> running{0};
        std::atomic<int> peak{0};
        std::atomic<int> done{0};
        std::atomic<int> onQueue{0};
        for (int i = 0; i < 12; ++i)
            queue.AddOperation([&] {
                const int now = ++running;
                int seen = peak.load();
                // Raises `peak` to the largest `now` seen. A failed exchange reloads `seen` with
                // the current peak: with now = 2 and seen = 1, if another thread stores 3 first,
                // the retry sees 2 > 3 is false and leaves the higher value alone.
                while (now > seen && !peak.compare_exchange_weak(seen, now))
                {
                }
                if (OperationQueue::Current() == &queue)
                    ++onQueue;
                // Keeps operations open long enough to overlap; if each ended at once, `peak`
                // could stay at 1 and a broken limit would go unnoticed.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --running;
                ++done;
            });
        // The operations capture this iteration's locals by reference, so they must all finish
        // before the counters are read or go out of scope.
        queue.WaitUntilAllOperationsAreFinished();
        EXPECT_EQ(done.load(), 12) << maximum;
        EXPECT_EQ(onQueue.load(), 12) << "operations know their queue";
        // An upper bound, not equality: thread scheduling need not ever bring the running count up
        // to the limit.
        EXPECT_LE(peak.load(), maximum);
        EXPECT_LE(queue.GetThreadCount(), maximum);
        EXPECT_EQ(queue.GetOperationCount(), 0);
    }
    // The test's own thread is not running an operation, so it has no current queue.
    EXPECT_EQ(OperationQueue::Current(), nullptr);
}

TEST(HostOperationQueue, AnOperationThatWaitsDoesNotHoldBackTheNextOne)
{
    OperationQueue queue("org.ombra.TestQueue", 2);
    std::atomic<bool> release{false};
    std::atomic<bool> secondRan{false};
    queue.AddOperation([&] {
        // Spins until the second operation sets the flag, so both must be running together. A
        // queue that held the second one back would hang in the wait below, not fail an
        // expectation.
        while (!release.load())
            std::this_thread::yield();
    });
    queue.AddOperation([&] {
        secondRan = true;
        release = true;
    });
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_TRUE(secondRan.load());
}

TEST(HostOperationQueue, OperationsStartInTheOrderTheyWereAdded)
{
    OperationQueue queue("org.ombra.SerialQueue", 1);
    // Needs no lock: with a limit of 1 no two operations overlap, and it is read only after the
    // wait.
    std::vector<int> order;
    for (int i = 0; i < 20; ++i)
        queue.AddOperation([&order, i] { order.push_back(i); });
    queue.WaitUntilAllOperationsAreFinished();
    // Stops the test on a wrong size, because the loop below indexes 20 elements.
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}
}  // namespace operation_queue_tests

namespace url_tests
{
using host::URL;

TEST(HostURL, ParsesTheParts)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* user;      // null: none
        const char* password;  // null: none
        const char* host;
        int port;
        const char* path;
        const char* query;     // null: none
        const char* fragment;  // null: none
    };
    // The scheme is lower-cased but the host keeps its case, and a port missing from the text
    // reads as -1. User and password come back percent-decoded (`u%40x` becomes `u@x`), while the
    // path keeps its escapes (`a%20b`) and only has its dot segments resolved: `/a/../b/./c`
    // becomes `/b/c`. An IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://u:p@127.0.0.1:8080/a/b?x=1#top", "http", "u", "p", "127.0.0.1", 8080, "/a/b", "x=1", "top"},
        {"HTTPS://Host.example/", "https", nullptr, nullptr, "Host.example", -1, "/", nullptr, nullptr},
        {"http://u%40x:p%3Aq@h/", "http", "u@x", "p:q", "h", -1, "/", nullptr, nullptr},
        {"http://user@[::1]/x", "http", "user", nullptr, "[::1]", -1, "/x", nullptr, nullptr},
        {"http://h/a/../b/./c", "http", nullptr, nullptr, "h", -1, "/b/c", nullptr, nullptr},
        {"file:///tmp/a%20b", "file", nullptr, nullptr, "", -1, "/tmp/a%20b", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::optional<URL> url = URL::Parse(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->GetScheme(), c.scheme) << c.text;
        // A null in the table means the part must be absent, which differs from present but empty;
        // the check also avoids building a string from a null pointer.
        EXPECT_EQ(url->GetUser(), c.user ? std::optional<std::string>(c.user) : std::nullopt) << c.text;
        EXPECT_EQ(url->GetPassword(), c.password ? std::optional<std::string>(c.password) : std::nullopt) << c.text;
        EXPECT_EQ(url->GetHost(), c.host) << c.text;
        EXPECT_EQ(url->GetPort(), c.port) << c.text;
        EXPECT_EQ(url->GetPath(), c.path) << c.text;
        EXPECT_EQ(url->GetQuery(), c.query ? std::optional<std::string>(c.query) : std::nullopt) << c.text;
        EXPECT_EQ(url->GetFragment(), c.fragment ? std::optional<std::string>(c.fragment) : std::nullopt) << c.text;
    }
    // Among these, one has no scheme, one a port above 65535, one a space in its host, and the
    // mail address has no host part.
    for (const char* bad : {"", "relative/path", "http://h:99999/", "http://a b/", "mailto:someone@example.com"})
        EXPECT_FALSE(URL::Parse(bad).has_value()) << bad;
}

TEST(HostURL, UserInformationComesOffAndTheRestStays)
{
    const URL url = *URL::Parse("http://u:p@127.0.0.1:8080/a/b?x=1#top");
    EXPECT_EQ(url.WithoutUserInfo().GetAbsoluteString(), "http://127.0.0.1:8080/a/b?x=1#top");
    const URL plain = *URL::Parse("https://h/x?y#z");
    // Without user information there is nothing to strip, so the result must equal the original,
    // query and fragment included.
    EXPECT_EQ(plain.WithoutUserInfo(), plain);
}

TEST(HostURL, LoopbackHostsAndFilePaths)
{
    for (const char* text : {"http://localhost/", "http://127.0.0.1/", "http://127.9.8.7:81/", "http://[::1]/"})
        EXPECT_TRUE(URL::Parse(text)->HasLoopbackHost()) << text;
    // `127.0.0.1.example.com` is an ordinary name that merely starts like a loopback address, so
    // comparing prefixes would get it wrong.
    for (const char* text : {"http://128.0.0.1/", "http://example.com/", "http://127.0.0.1.example.com/", "file:///x"})
        EXPECT_FALSE(URL::Parse(text)->HasLoopbackHost()) << text;

    // A plain path goes in, and the URL escapes it byte by byte: the space becomes `%20`, the two
    // UTF-8 bytes of `ü` become `%C3%BC`, and the percent sign itself becomes `%25`, so that
    // decoding in GetFilePath gives back exactly the same path. Slashes stay as separators.
    const URL file = URL::FileURLWithPath("/tmp/a b/ü%.txt");
    EXPECT_TRUE(file.IsFileURL());
    EXPECT_EQ(file.GetAbsoluteString(), "file:///tmp/a%20b/%C3%BC%25.txt");
    EXPECT_EQ(file.GetFilePath(), "/tmp/a b/ü%.txt");
}

TEST(HostURLErrors, CurlResultsStatusesAndTexts)
{
    struct Case
    {
        int curl;
        int code;
    };
    // The last entry is a curl result with no counterpart of its own, so it must fall back to the
    // unknown error.
    for (const Case& c : {Case{CURLE_OK, 0}, Case{CURLE_OPERATION_TIMEDOUT, host::kURLErrorTimedOut},
                          Case{CURLE_COULDNT_RESOLVE_HOST, host::kURLErrorCannotFindHost},
                          Case{CURLE_COULDNT_CONNECT, host::kURLErrorCannotConnectToHost},
                          Case{CURLE_TOO_MANY_REDIRECTS, host::kURLErrorHTTPTooManyRedirects},
                          Case{CURLE_PEER_FAILED_VERIFICATION, host::kURLErrorServerCertificateUntrusted},
                          Case{CURLE_ABORTED_BY_CALLBACK, host::kURLErrorCancelled},
                          Case{CURLE_FTP_WEIRD_PASS_REPLY, host::kURLErrorUnknown}})
        EXPECT_EQ(host::URLErrorCodeForCurlResult(c.curl), c.code) << c.curl;

    EXPECT_STREQ(host::GetURLErrorDescription(host::kURLErrorTimedOut), "The connection timed out.");
    EXPECT_STREQ(host::GetURLErrorDescription(-77777), "unknown error");
    struct Status
    {
        int code;
        const char* text;
    };
    // 200, 404 and 500 have texts of their own; 299, 418 and 599 do not and get the general text
    // for their hundred.
    for (const Status& s : {Status{200, "no error"}, Status{404, "not found"}, Status{500, "internal server error"},
                            Status{418, "client error"}, Status{599, "server error"}, Status{299, "success"}})
        EXPECT_STREQ(host::LocalizedStringForStatusCode(s.code), s.text) << s.code;
}
}  // namespace url_tests
