// A 64 MiB download from the loopback server: through the platform's
// download object (iPhoneWWW over the shell's connection) and, as the
// anchor, through libcurl alone into a byte vector (with the connection's
// receive buffer size). Both read the same
// server in the same run; bytes per second are reported for each, and
// Benchmarks/ratios.py pairs them. The cancel benchmark measures the time
// from a cancel of a stalled transfer to the end of its operation.
//
//   build-bench/Benchmarks/WebRequest/WebRequestBenchmarks --benchmark_format=json > web.json
//   Benchmarks/ratios.py web.json

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Foundation/URLConnection.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"

namespace
{
constexpr uint64_t kDownloadSize = uint64_t(64) << 20;

loopback_http::Server& TheServer()
{
    static loopback_http::Server* server = [] {
        loopback_http::ClearProxyEnvironment();
        auto* made = new loopback_http::Server();
        made->Route("/download", [](const loopback_http::Request&) {
            loopback_http::Response response;
            response.generatedSize = kDownloadSize;
            return response;
        });
        made->Route("/stall",
                    [](const loopback_http::Request&) { return loopback_http::StallingResponse(kDownloadSize, 1000); });
        return made;
    }();
    return *server;
}

void BM_WWWDownload(benchmark::State& state)
{
    OmbraWWWInstallConnectionEntries();
    const core::string url = TheServer().Url("/download").c_str();
    for (auto _ : state)
    {
        iPhoneWWW* www = OMBRA_NEW(iPhoneWWW, kMemWebRequest)(url, nullptr, -1, WWWHeaders(), false, Hash128(), 0);
        www->BlockUntilDone();
        if (www->GetSize() != kDownloadSize || !www->GetError().empty())
            state.SkipWithError("the download did not complete");
        benchmark::DoNotOptimize(www->GetData());
        www->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDownloadSize));
    OmbraWWWRemoveConnectionEntries();
}
BENCHMARK(BM_WWWDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t AppendToVector(char* data, size_t size, size_t count, void* user)
{
    auto* bytes = static_cast<std::vector<char>*>(user);
    bytes->insert(bytes->end(), data, data + size * count);
    return size * count;
}

void BM_CurlDownload(benchmark::State& state)
{
    const std::string url = TheServer().Url("/download");
    for (auto _ : state)
    {
        std::vector<char> bytes;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToVector);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        // The receive buffer the platform's connection uses, so that the
        // ratio shows what the engine adds.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
        const CURLcode result = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (result != CURLE_OK || bytes.size() != kDownloadSize)
            state.SkipWithError("the download did not complete");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDownloadSize));
}
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// A delegate that says when the first bytes arrived.
class FirstBytes final : public host::URLConnectionDelegate
{
public:
    bool DidReceiveData(host::URLConnection&, const uint8_t*, size_t) override
    {
        arrived.store(true);
        return true;
    }
    std::atomic<bool> arrived{false};
};

void BM_CancelStalledTransfer(benchmark::State& state)
{
    host::OperationQueue queue("org.ombra.bench.CancelQueue", 4);
    host::URLRequest request;
    request.url = *host::URL::Parse(TheServer().Url("/stall"));
    for (auto _ : state)
    {
        auto delegate = std::make_shared<FirstBytes>();
        auto connection = host::URLConnection::Create(request, delegate);
        connection->SetDelegateQueue(&queue);
        connection->Start();
        while (!delegate->arrived.load() && !connection->IsFinished())
            std::this_thread::yield();
        if (connection->IsFinished())
        {
            state.SkipWithError("the stalled transfer ended before its cancel");
            break;
        }
        // The transfer now waits for bytes that do not come.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = std::chrono::steady_clock::now();
        connection->Cancel();
        connection->WaitUntilFinished();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_CancelStalledTransfer)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(50);
}  // namespace

BENCHMARK_MAIN();
