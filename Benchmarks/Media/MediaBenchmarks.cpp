// Decoding the 2 s test movie and uploading every frame into the video
// texture cache (the texture mode's work: the media kit's reader, then
// SampleBufferToCMVideoSampling on a surfaceless OpenGL ES context of
// llvmpipe) against decoding the same movie alone with libavformat and
// libavcodec into memory, converted to BGRA by libswscale, on one thread
// (the anchor, same run). Both in real time: the kit decodes on a thread of
// its own. Benchmarks/ratios.py pairs them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// Two benchmarks walk the same movie from start to end in each iteration and count the frames they
// get. The first pulls samples from a media reader and hands each one to the texture cache, with
// the graphics context and the loaded asset shared by all iterations. The second opens, decodes
// and closes the file by itself every time, and leaves its converted pixels in one buffer. Both
// report frames as items, so their rates compare directly.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Classes/Ombra/CVTextureCache.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/GLContext.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Platform/MediaKit/TestMovies.h"

namespace
{
const std::string kMoviePath = std::string(OMBRA_TEST_MOVIES) + "/" + media::testmovies::kMain.file;

void MovieToTextureCache(benchmark::State& state)
{
    std::unique_ptr<host::GLContext> context = host::GLContext::Create(3);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    SetSelectedRenderingAPIForTests(apiOpenGLES3);
    auto asset = media::Asset::Create(media::AssetURL::FileURL(kMoviePath));
    asset->LoadNow();
    // Taken once, before timing starts; at(0) throws if the movie has no video track.
    const auto track = asset->GetTracksWithMediaType(media::kMediaTypeVideo).at(0);
    int64_t frames = 0;
    for (auto _ : state)
    {
        CMVideoSampling sampling;
        InitCMVideoSampling(&sampling);
        // Reader and output are made anew in each iteration because one pass uses them up: the
        // loop below runs until the output returns no sample.
        auto reader = media::AssetReader::Create(asset, nullptr);
        auto output = media::AssetReaderTrackOutput::Create(track, media::kPixelFormat32BGRA);
        reader->AddOutput(output);
        reader->StartReading();
        while (auto sample = output->CopyNextSampleBuffer())
        {
            int width = 0, height = 0;
            benchmark::DoNotOptimize(SampleBufferToCMVideoSampling(&sampling, *sample, &width, &height));
            ++frames;
        }
        ReleaseCMVideoSampling(&sampling);
    }
    state.SetItemsProcessed(frames);
    SetSelectedRenderingAPIForTests(apiNone);
}
BENCHMARK(MovieToTextureCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening, probing and closing the container happen inside the timed loop, so their cost is part
// of this figure.
void LibavcodecDecode(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state)
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, kMoviePath.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
        {
            state.SkipWithError("cannot open the movie");
            return;
        }
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        // Must be set before avcodec_open2, which sets up the decoder's threading.
        codec->thread_count = 1;
        avcodec_open2(codec, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        std::vector<uint8_t> pixels;
        // One packet may yield no frame or several, so this takes frames until the decoder returns
        // nonzero: it wants more input or has reached its end.
        const auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) == 0)
            {
                // Returns the same scaler while size and format stay unchanged, and otherwise
                // replaces it, so the result must be stored back.
                scaler = sws_getCachedContext(
                    scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                    AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
                // Four bytes per pixel in tightly packed rows: a 640x360 frame needs 921600 bytes
                // with a stride of 2560. Frames of equal size reuse the allocation.
                pixels.resize(size_t(frame->width) * frame->height * 4);
                uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
                int strides[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                benchmark::DoNotOptimize(pixels.data());
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == stream)
            {
                avcodec_send_packet(codec, packet);
                drain();
            }
            // Runs for packets of other streams too, since each successful read hands over a
            // reference that must be dropped.
            av_packet_unref(packet);
        }
        // A null packet switches the decoder to flushing; without it, frames still held back for
        // reordering would be missing from the count.
        avcodec_send_packet(codec, nullptr);
        drain();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(LibavcodecDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
