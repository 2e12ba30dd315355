// ombra-moviemaker --out <folder>
// Writes the test movies (Platform/MediaKit/TestMovies.h) with libavcodec's
// own encoders: MPEG-4 part 2 video and AAC sound in MP4, ProRes 4444 with
// alpha in QuickTime, and a file that holds a movie at a byte offset. Every
// encoder runs on one thread with its bit-exact flag and the muxers leave out
// times and versions, so the bytes are the same on every run. Exit status: 0
// written, 1 an encoder or file failed (the reason on standard error), 2 usage.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Paints test pictures and synthesises sine tones in memory, encodes them with libavcodec and
// muxes the packets into movie files. A plan describes a picture or sound track. For one movie,
// WriteMovie has EncodeVideo and then EncodeAudio collect all packets in a shared list, sorts that
// list by time and writes it out. The output file is therefore opened after encoding has
// succeeded. main runs the movies in a fixed order, because the embedded file is built from the
// finished main movie, and writes a stamp file last.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "Platform/MediaKit/TestMovies.h"
#include "Platform/System/ProgramOptions.h"

namespace
{
using namespace media::testmovies;

constexpr double kPi = 3.14159265358979323846;

// Paints frame `index` as RGBA, rows width × 4 bytes apart.
using Painter = std::function<void(int index, std::vector<uint8_t>& rgba)>;

// How one MovieSpec becomes a picture track. It holds a pointer to the spec, so the spec must
// outlive the plan; main points at constants with static lifetime.
struct VideoPlan
{
    const MovieSpec* spec;
    const char* encoder;
    AVPixelFormat pixelFormat;
    uint32_t codecTag;  // 0: the muxer's own
    int depth;          // 0: the muxer's own
    // Called once a frame with the same buffer, which is not cleared in between, so a painter has
    // to write all four bytes of each pixel.
    Painter paint;
};

// A sine tone as one AAC track. The place in the list passed to WriteMovie decides the stream
// order, and the language ends up in the stream's metadata.
struct AudioPlan
{
    int sampleRate;
    int channels;
    double frequency;
    const char* language;
    double seconds;
};

// An encoded packet in its encoder's time base (the muxer settles the
// streams' own time bases only when it writes the header).
struct Packet
{
    // Decode time in seconds, comparable across tracks: dts 48000 in a time base of 1/48000 gives
    // 1.0.
    double time;
    // Breaks ties between equal times: 0 for video, 1 and up for the audio tracks.
    int order;
    AVRational timeBase;
    // Owned by the list until WriteMovie frees it, also when encoding or writing has failed.
    AVPacket* packet;
};

// Returns false in all cases, so callers can write "ok = test || Fail(...)" and report and record
// a failure in one expression. A code of 0 means there is no library error to spell out, and the
// text stays empty.
bool Fail(const std::string& what, int code = 0)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (code != 0)
        av_strerror(code, text, sizeof(text));
    std::fprintf(stderr, "ombra-moviemaker: %s%s%s\n", what.c_str(), code != 0 ? ": " : "", text);
    return false;
}

// Returns an open encoder that the caller must free, or null after reporting the reason. The
// configure callback runs before avcodec_open2, since the encoder reads its size, format and rate
// while opening.
AVCodecContext* OpenEncoder(const char* name, const std::function<void(AVCodecContext&)>& configure, bool globalHeader)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr)
    {
        Fail(std::string("no encoder ") + name);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    // Containers such as MP4 keep the codec's setup data once in the file header. With this flag
    // the encoder puts it in extradata, from where avcodec_parameters_from_context copies it to
    // the stream.
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    configure(*context);
    const int opened = avcodec_open2(context, codec, nullptr);
    if (opened < 0)
    {
        Fail(std::string("cannot open encoder ") + name, opened);
        // This also sets context to null, so the return below reports the failure to the caller.
        avcodec_free_context(&context);
    }
    return context;
}

// Every packet the encoder gives for the frame (null: the end), in stream time.
bool Drain(AVCodecContext* context, AVFrame* frame, AVStream* stream, int order, std::vector<Packet>& packets)
{
    const int sent = avcodec_send_frame(context, frame);
    if (sent < 0)
        return Fail("cannot encode", sent);
    // One frame may yield no packet or several, since encoders can hold frames back. EAGAIN means
    // that the encoder wants another frame, and EOF that the flush started by a null frame is
    // complete; both end the loop successfully.
    for (;;)
    {
        AVPacket* packet = av_packet_alloc();
        const int received = avcodec_receive_packet(context, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        {
            av_packet_free(&packet);
            return true;
        }
        if (received < 0)
        {
            av_packet_free(&packet);
            return Fail("cannot encode", received);
        }
        packet->stream_index = stream->index;
        // The decode time is used because a muxer expects packets of a stream in decode order. The
        // list now owns the packet.
        packets.push_back({double(packet->dts) * av_q2d(context->time_base), order, context->time_base, packet});
    }
}

// Adds the picture track to the container and appends its packets to the list. On failure, packets
// gathered so far stay in the list for the caller to free.
bool EncodeVideo(AVFormatContext* format, const VideoPlan& plan, std::vector<Packet>& packets)
{
    const MovieSpec& spec = *plan.spec;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = OpenEncoder(
        plan.encoder,
        [&](AVCodecContext& c) {
            c.width = spec.width;
            c.height = spec.height;
            c.pix_fmt = plan.pixelFormat;
            c.time_base = AVRational{1, spec.framesPerSecond};
            c.framerate = AVRational{spec.framesPerSecond, 1};
            c.gop_size = 12;
            // Without B-frames, pictures are decoded in the order they are shown.
            c.max_b_frames = 0;
            if (std::string(plan.encoder) == "mpeg4")
            {
                // A fixed quantiser: the same bits for the same pictures.
                c.flags |= AV_CODEC_FLAG_QSCALE;
                // Quality is given in lambda units, so the factor turns quantiser 3 into the scale
                // the encoder expects.
                c.global_quality = FF_QP2LAMBDA * 3;
            }
            else
            {
                // A private option of the ProRes encoder, which is why it goes through priv_data.
                // Any encoder name other than mpeg4 takes this branch.
                av_opt_set(c.priv_data, "profile", "4444", 0);
            }
        },
        (format->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    if (context == nullptr)
        return false;
    // Has to follow the opening of the encoder, when extradata exists, and precede the tag and
    // depth below, which it would otherwise overwrite.
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    stream->avg_frame_rate = context->framerate;
    if (plan.codecTag != 0)
        stream->codecpar->codec_tag = plan.codecTag;
    if (plan.depth != 0)
        stream->codecpar->bits_per_coded_sample = plan.depth;

    // Source and target sizes are equal, so this converts the pixel format without resizing. The
    // accurate and bit-exact flags keep the conversion from varying with the processor's fast
    // paths.
    SwsContext* scaler =
        sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGBA, spec.width, spec.height, plan.pixelFormat,
                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->width = spec.width;
    frame->height = spec.height;
    frame->format = plan.pixelFormat;
    bool ok = scaler != nullptr && av_frame_get_buffer(frame, 0) >= 0;
    std::vector<uint8_t> rgba(size_t(spec.width) * spec.height * 4);
    for (int index = 0; ok && index < spec.frames; ++index)
    {
        plan.paint(index, rgba);
        // The encoder may still hold a reference to the previous picture's buffer. Painting into
        // it directly could change a frame that is yet to be encoded, so a shared buffer is
        // replaced by a copy first.
        ok = av_frame_make_writable(frame) >= 0;
        const uint8_t* source[1] = {rgba.data()};
        const int strides[1] = {spec.width * 4};
        sws_scale(scaler, source, strides, 0, spec.height, frame->data, frame->linesize);
        // The time base is one frame, so the frame number is the timestamp: at 25 frames per
        // second, index 50 is shown at 2 s.
        frame->pts = index;
        ok = ok && Drain(context, frame, stream, 0, packets);
    }
    // The null frame flushes pictures the encoder still holds; without it the end of the movie
    // could be missing.
    ok = ok && Drain(context, nullptr, stream, 0, packets);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&context);
    return ok;
}

// Works like EncodeVideo, but cuts the tone into blocks of the encoder's frame size. The order
// argument is the tie-breaker stored with the packets.
bool EncodeAudio(AVFormatContext* format, const AudioPlan& plan, int order, std::vector<Packet>& packets)
{
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* context = OpenEncoder(
        "aac",
        [&](AVCodecContext& c) {
            c.sample_rate = plan.sampleRate;
            c.sample_fmt = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&c.ch_layout, plan.channels);
            c.bit_rate = 64000 * plan.channels;
            // One tick is one sample, so a block's timestamp is simply the number of its first
            // sample.
            c.time_base = AVRational{1, plan.sampleRate};
        },
        (format->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    if (context == nullptr)
        return false;
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    av_dict_set(&stream->metadata, "language", plan.language, 0);

    AVFrame* frame = av_frame_alloc();
    frame->nb_samples = context->frame_size;
    frame->format = context->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    frame->sample_rate = plan.sampleRate;
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    // With 2.0 s at 48000 Hz this is 96000 samples. In AAC blocks of 1024 that makes 94 blocks,
    // the last starting at 95232 with 768 samples of tone and 256 of silence.
    const int64_t total = int64_t(plan.seconds * plan.sampleRate);
    for (int64_t first = 0; ok && first < total; first += context->frame_size)
    {
        ok = av_frame_make_writable(frame) >= 0;
        for (int channel = 0; ok && channel < plan.channels; ++channel)
        {
            // The planar float format has a separate buffer for each channel; all channels get the
            // same tone.
            auto* samples = reinterpret_cast<float*>(frame->data[channel]);
            for (int i = 0; i < context->frame_size; ++i)
            {
                // The phase comes from the absolute sample number, so the sine runs on without a
                // click from block to block.
                const int64_t n = first + i;
                samples[i] = n < total
                                 ? float(0.5 * std::sin(2 * kPi * plan.frequency * double(n) / double(plan.sampleRate)))
                                 : 0.0f;
            }
        }
        frame->pts = first;
        ok = ok && Drain(context, frame, stream, order, packets);
    }
    ok = ok && Drain(context, nullptr, stream, order, packets);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok;
}

// Streams are created in the order video, then audio, so the packets' stream indices match
// format->streams. After the container is allocated, failures set ok to false and fall through to
// the clean-up at the end instead of returning early.
bool WriteMovie(const std::string& path, const char* container, const VideoPlan& video,
                const std::vector<AudioPlan>& audio)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, container, path.c_str()) < 0 || format == nullptr)
        return Fail("cannot make " + path);
    format->flags |= AVFMT_FLAG_BITEXACT;
    std::vector<Packet> packets;
    bool ok = EncodeVideo(format, video, packets);
    for (size_t i = 0; ok && i < audio.size(); ++i)
        ok = EncodeAudio(format, audio[i], int(i) + 1, packets);
    if (ok)
    {
        const int opened = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        ok = opened >= 0 || Fail("cannot write " + path, opened);
    }
    if (ok)
    {
        const int written = avformat_write_header(format, nullptr);
        ok = written >= 0 || Fail("cannot write the header of " + path, written);
    }
    // Interleaved by time (ties: video first, then the audio tracks in order).
    std::stable_sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    for (Packet& packet : packets)
    {
        if (ok)
        {
            // Only valid after the header is written, because avformat_write_header may replace a
            // stream's time base. For example, dts 12 in 1/24 becomes 45000 in 1/90000, both 0.5
            // s.
            av_packet_rescale_ts(packet.packet, packet.timeBase,
                                 format->streams[packet.packet->stream_index]->time_base);
            const int written = av_interleaved_write_frame(format, packet.packet);
            ok = written >= 0 || Fail("cannot write a packet of " + path, written);
        }
        // Runs even when ok is false, so a failure halfway does not leak the remaining packets.
        av_packet_free(&packet.packet);
    }
    if (ok)
    {
        const int trailer = av_write_trailer(format);
        ok = trailer >= 0 || Fail("cannot finish " + path, trailer);
    }
    // Freeing the format context does not close a file opened with avio_open, so that comes first.
    // The pointer is null if the file was never opened.
    if (format->pb != nullptr)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// Fills the whole frame, alpha included, so painters can call it first and then change parts of
// the result.
void PaintCode(const MovieSpec& spec, int index, std::vector<uint8_t>& rgba)
{
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
        {
            uint8_t* pixel = &rgba[(size_t(y) * spec.width + x) * 4];
            // A negative level marks a pixel outside the code; otherwise it is the grey value to
            // paint.
            const int code = CodeLevel(index, x, y, spec.codeWidth, spec.height);
            if (code >= 0)
            {
                pixel[0] = pixel[1] = pixel[2] = uint8_t(code);
            }
            else
            {
                // Below the code: a picture that moves, so the frames differ.
                pixel[0] = uint8_t((x * 2 + index * 4) & 0xFF);
                // Red moves sideways with time: x 100 in frame 20 gives 280, which wraps to 24.
                // Green depends on the row alone and stays within 80 to 198; row 70 gives 100.
                // Blue drops by 2 a frame, to 160 in frame 20.
                pixel[1] = uint8_t(80 + (y * 2 % 120));
                pixel[2] = uint8_t(200 - index * 2);
            }
            pixel[3] = 255;
        }
}

// Needs the main movie complete on disk. Puts kEmbeddedOffset bytes of repeating A to Z before it
// and kEmbeddedTail bytes of z down to a after it, so the movie's first byte lies exactly at the
// offset. An absent or empty movie counts as a failure.
bool WriteEmbedded(const std::filesystem::path& folder)
{
    std::ifstream movie(folder / kMain.file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(movie)), std::istreambuf_iterator<char>());
    std::ofstream out(folder / kEmbeddedFile, std::ios::binary | std::ios::trunc);
    for (int64_t i = 0; i < kEmbeddedOffset; ++i)
        out.put(char('A' + i % 26));
    out.write(bytes.data(), std::streamsize(bytes.size()));
    for (int64_t i = 0; i < kEmbeddedTail; ++i)
        out.put(char('z' - i % 26));
    return (!bytes.empty() && out.good()) || Fail("cannot write " + std::string(kEmbeddedFile));
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions options("ombra-moviemaker", "Writes the test movies of the media kit.");
    std::string out;
    options.App().add_option("--out", out, "the folder the movies are written into")->required();
    if (const int code = options.Parse(argc, argv); code >= 0)
        return code;

    const std::filesystem::path folder(out);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An old stamp goes before anything is written, so a run that fails later cannot leave a
    // folder that looks complete.
    std::filesystem::remove(folder / kStampFile, error);

    const auto codeOnly = [](const MovieSpec& spec) {
        // Captures the caller's spec by reference, not a copy, so codeOnly must be given an object
        // that outlives the plan, as the constants below do.
        return [&spec](int index, std::vector<uint8_t>& rgba) { PaintCode(spec, index, rgba); };
    };
    const VideoPlan main{&kMain, "mpeg4", AV_PIX_FMT_YUV420P, 0, 0, codeOnly(kMain)};
    const VideoPlan fourThree{&kFourThree, "mpeg4", AV_PIX_FMT_YUV420P, 0, 0, codeOnly(kFourThree)};
    const VideoPlan alpha{&kAlpha,
                          "prores_ks",
                          AV_PIX_FMT_YUVA444P10LE,
                          MKTAG('a', 'p', '4', 'h'),
                          32,
                          [](int index, std::vector<uint8_t>& rgba) {
                              PaintCode(kAlpha, index, rgba);
                              // PaintCode has set alpha to 255 everywhere, so this pass comes
                              // second and replaces just the alpha byte of the right half, leaving
                              // the colours alone.
                              for (int y = 0; y < kAlpha.height; ++y)
                                  for (int x = kAlpha.width / 2; x < kAlpha.width; ++x)
                                      rgba[(size_t(y) * kAlpha.width + x) * 4 + 3] = kAlphaRight;
                          }};
    const VideoPlan split{&kSplitAlpha, "mpeg4", AV_PIX_FMT_YUV420P, 0, 0, [](int index, std::vector<uint8_t>& rgba) {
                              PaintCode(kSplitAlpha, index, rgba);
                              // The right half is the mask: a grey ramp.
                              for (int y = 0; y < kSplitAlpha.height; ++y)
                                  for (int x = kSplitAlpha.codeWidth; x < kSplitAlpha.width; ++x)
                                  {
                                      uint8_t* pixel = &rgba[(size_t(y) * kSplitAlpha.width + x) * 4];
                                      // Runs from black at the left edge of the mask towards
                                      // white: with a codeWidth of 160, offset 80 gives 127 and
                                      // offset 159 gives 253.
                                      pixel[0] = pixel[1] = pixel[2] =
                                          uint8_t((x - kSplitAlpha.codeWidth) * 255 / kSplitAlpha.codeWidth);
                                  }
                          }};
    const std::vector<AudioPlan> tracks{{48000, 2, 440.0, "eng", 2.0}, {44100, 1, 880.0, "fra", 2.0}};

    // The && chain stops at the first failure and guarantees that WriteEmbedded runs after the
    // main movie is written.
    const bool ok = WriteMovie((folder / kMain.file).string(), "mp4", main, tracks) &&
                    WriteMovie((folder / kFourThree.file).string(), "mp4", fourThree, {}) &&
                    WriteMovie((folder / kAlpha.file).string(), "mov", alpha, {}) &&
                    WriteMovie((folder / kSplitAlpha.file).string(), "mp4", split, {}) && WriteEmbedded(folder);
    if (!ok)
        return 1;
    // Reached when all files were written, so the stamp's presence marks a full set.
    std::ofstream(folder / kStampFile) << "complete\n";
    return 0;
}
