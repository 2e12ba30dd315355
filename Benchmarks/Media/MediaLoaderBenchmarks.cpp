// The media loader's two hot paths against plain work on the same bytes
// (anchors, same run; Benchmarks/ratios.py pairs them):
// - the test movie served through the "ombravideo" scheme: the range opened
//   by a VideoDataFileProvider inside the larger file, then requested as the
//   kit requests it (64 KiB at a time through its resource loader), each
//   request answered in pooled blocks that reach the kit without a copy,
//   against opening the same bytes as a plain file with stdio and reading
//   them in the same 64 KiB reads into one buffer. Both sides copy the bytes
//   once, from the file into memory the reader holds; what the kit does
//   with the blocks afterwards (libavformat's copy into its own buffer) is
//   the kit's, and the same for a movie it reads as a file;
// - one tap call on a block of 1024 stereo frames (the planes fetched into
//   the buffer list, interleaved, the player's copy silenced, the block
//   written into the output's ring), against one memcpy of the block's
//   bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Classes/Ombra/Video/VideoAudioTaps.h"
#include "Classes/Ombra/Video/VideoDataProvider.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Platform/MediaKit/TestMovies.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"

namespace
{
using namespace media::testmovies;

const std::string kEmbeddedPath = std::string(OMBRA_TEST_MOVIES) + "/" + kEmbeddedFile;
const std::string kMoviePath = std::string(OMBRA_TEST_MOVIES) + "/" + kMain.file;
// The kit's reading buffer: what one read of libavformat's asks for.
constexpr int64_t kReadSize = 64 * 1024;

int64_t FileSize(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    std::fseek(file, 0, SEEK_END);
    const int64_t size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The loader's answer to the kit, without the rest of the loader.
class ProviderDelegate final : public media::ResourceLoaderDelegate
{
public:
    explicit ProviderDelegate(VideoDataProvider& provider) : m_Provider(provider) {}
    bool ShouldWaitForLoadingOfRequestedResource(media::ResourceLoader&,
                                                 const std::shared_ptr<media::ResourceLoadingRequest>& request) override
    {
        return AnswerVideoDataRequest(m_Provider, *request, false);
    }

private:
    VideoDataProvider& m_Provider;
};

void MovieServedThroughTheCustomScheme(benchmark::State& state)
{
    // The provider reads through the engine's files.
    static StartupScope engine(StartupStep::FileSystem);
    const int64_t size = FileSize(kMoviePath);
    if (size <= 0)
    {
        state.SkipWithError("no test movie");
        return;
    }
    const std::string url = std::string(kVideoDataScheme) + "://" + kEmbeddedPath;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        VideoDataFileProvider provider;
        if (!provider.Init(kEmbeddedPath.c_str(), uint64_t(kEmbeddedOffset), uint64_t(size)))
        {
            state.SkipWithError("cannot open the range");
            return;
        }
        ProviderDelegate delegate(provider);
        media::ResourceLoader loader;
        loader.SetDelegate(&delegate);
        for (int64_t position = 0; position < size;)
        {
            std::vector<media::DataChunk> chunks;
            media::ContentInformationRequest info;
            media::Error error;
            const int64_t wanted = std::min(kReadSize, size - position);
            if (!loader.Load(url, position, wanted, false, chunks, info, error))
                break;
            size_t received = 0;
            for (const media::DataChunk& chunk : chunks)
            {
                benchmark::DoNotOptimize(chunk.bytes);
                received += chunk.size;
            }
            if (received == 0)
                break;
            position += int64_t(received);
            bytes += int64_t(received);
        }
        loader.SetDelegate(nullptr);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(MovieServedThroughTheCustomScheme)->Unit(benchmark::kMicrosecond);

void MovieReadAsAPlainFile(benchmark::State& state)
{
    const int64_t size = FileSize(kMoviePath);
    if (size <= 0)
    {
        state.SkipWithError("no test movie");
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(kReadSize));
    int64_t bytes = 0;
    for (auto _ : state)
    {
        FILE* file = std::fopen(kEmbeddedPath.c_str(), "rb");
        if (file == nullptr || std::fseek(file, long(kEmbeddedOffset), SEEK_SET) != 0)
        {
            state.SkipWithError("cannot open the file");
            return;
        }
        for (int64_t position = 0; position < size;)
        {
            const size_t read = std::fread(buffer.data(), 1, size_t(std::min(kReadSize, size - position)), file);
            if (read == 0)
                break;
            benchmark::DoNotOptimize(buffer.data());
            position += int64_t(read);
            bytes += int64_t(read);
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(MovieReadAsAPlainFile)->Unit(benchmark::kMicrosecond);

constexpr long kTapFrames = 1024;

void TapInterleaveAndRingWrite(benchmark::State& state)
{
    AVFoundationVideoPlayback playback;
    PlayerPriv record;
    record.playback = &playback;
    VideoAudioTrackEntry entry;
    entry.enabled = true;
    entry.channelCount = 2;
    entry.output = NewVideoAudioOutput(2, 48000);
    playback.m_AudioTracks.push_back(entry);
    VideoAudioOutput& output = *entry.output;

    auto tap =
        media::AudioProcessingTap::Create(MakeVideoAudioTapCallbacks(&record), media::kAudioTapCreationFlagPostEffects);
    media::AudioStreamBasicDescription format;
    format.sampleRate = 48000;
    format.channelsPerFrame = 2;
    tap->GetCallbacks().prepare(tap.get(), kTapFrames, &format);
    std::vector<float> left(kTapFrames, 0.25f), right(kTapFrames, -0.25f);
    const float* planes[2] = {left.data(), right.data()};
    std::vector<float> list0(kTapFrames), list1(kTapFrames);
    for (auto _ : state)
    {
        media::AudioBufferList list;
        list.numberBuffers = 2;
        list.buffers[0] = {1, uint32_t(kTapFrames * sizeof(float)), list0.data()};
        list.buffers[1] = {1, uint32_t(kTapFrames * sizeof(float)), list1.data()};
        long framesOut = 0;
        uint32_t flagsOut = 0;
        tap->SetSource(planes, 2, kTapFrames);
        tap->GetCallbacks().process(tap.get(), kTapFrames, 0, &list, &framesOut, &flagsOut);
        tap->SetSource(nullptr, 0, 0);
        benchmark::DoNotOptimize(output.ring.data);
        // The mixer's side: everything written is taken at once.
        output.ring.readCounter.store(output.ring.writeCounter.load());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTapFrames * 2 * int64_t(sizeof(float)));
    tap.reset();
    DestroyVideoAudioOutput(entry.output);
}
BENCHMARK(TapInterleaveAndRingWrite);

void MemcpyOfTheTapsBlock(benchmark::State& state)
{
    std::vector<float> from(size_t(kTapFrames) * 2, 0.25f), to(size_t(kTapFrames) * 2);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(float));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTapFrames * 2 * int64_t(sizeof(float)));
}
BENCHMARK(MemcpyOfTheTapsBlock);
}  // namespace
