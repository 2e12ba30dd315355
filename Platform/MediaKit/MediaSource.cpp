/*
 * Opens a movie with libavformat, describes its audio and video streams as tracks, and decodes one
 * stream into pixel buffers or planes of float samples. State owns the libav objects, and both
 * kinds of decoding share its codec, packet, frame, time base and flushing flag. Open comes first,
 * then a decoder opener, then decode calls mixed with seeks; without an opener, decoding gives End
 * and seeking gives false. Both decode loops receive from the codec and have AfterReceive feed it
 * when it runs dry. For the custom scheme, libavformat gets its bytes from the resource loader
 * through Read and Seek.
 */
#include "Platform/MediaKit/MediaSource.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media::detail
{
namespace
{
constexpr int kIOBufferSize = 64 * 1024;
// Packets in a row that the decoder refuses before the stream counts as
// undecodable (a damaged packet now and then is skipped, as players do).
constexpr int kMaxRefusedPackets = 16;
constexpr int32_t kFallbackTimescale = 600;

// Stream four-character codes are stored first byte lowest.
uint32_t FourCCOfTag(uint32_t tag)
{
    // The first character moves to the top byte, so the code reads in order as a number: "avc1"
    // arrives as 0x31637661 and leaves as 0x61766331.
    return (tag & 0xFFu) << 24 | ((tag >> 8) & 0xFFu) << 16 | ((tag >> 16) & 0xFFu) << 8 | (tag >> 24);
}

int32_t TimescaleOf(AVRational timeBase)
{
    // A time base of 1/90000 gives 90000, and stream ticks carry over unchanged. Another
    // numerator, as in 1001/30000, takes the fallback and its times are rounded to it. A
    // denominator of zero or less takes it too, so the result is above zero in every case.
    return timeBase.num == 1 && timeBase.den > 0 ? timeBase.den : kFallbackTimescale;
}

// A stream time in the track's timescale; times before the stream's start
// count as 0.
Time StreamTime(int64_t pts, AVRational timeBase, int32_t timescale)
{
    if (pts == AV_NOPTS_VALUE || pts < 0 || timeBase.num <= 0 || timeBase.den <= 0)
        return MakeTime(0, timescale);
    // Rounds to the nearest tick: 3 ticks of 1001/30000 s are 60.06 units at timescale 600 and
    // become 60. PASS_MINMAX lets the extreme 64-bit values through without scaling them.
    const int64_t value =
        av_rescale_q_rnd(pts, timeBase, AVRational{1, timescale}, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    return MakeTime(value < 0 ? 0 : value, timescale);
}

Error MakeError(int code, std::string description, std::string reason)
{
    Error error;
    error.code = code;
    error.localizedDescription = std::move(description);
    error.localizedFailureReason = std::move(reason);
    return error;
}

void SilenceLibraryLog()
{
    // Damaged movies are reported through the kit's errors; libav's own
    // lines would only repeat them on standard error.
    static std::once_flag once;
    // The log level belongs to the whole process, and sources may be opened on several threads, so
    // it is set a single time under call_once.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
}  // namespace

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For a code it does not know, av_strerror still writes a generic text with the number, so the
    // result is usable in an error either way.
    av_strerror(code, text, sizeof(text));
    return text;
}

struct MediaSource::State
{
    AVFormatContext* format = nullptr;
    // Set for the custom scheme only; a file is read through libavformat's own context, which is
    // closed together with `format`.
    AVIOContext* io = nullptr;
    std::shared_ptr<ResourceLoader> loader;
    std::string url;
    // Offset of the next Read, kept between 0 and ioLength by Read and Seek. ioLength is the
    // content length the loader gave in Open and does not change afterwards.
    int64_t ioPosition = 0;
    int64_t ioLength = 0;

    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    uint32_t outputFormat = kPixelFormat32BGRA;
    int32_t timescale = kFallbackTimescale;
    AVRational timeBase{0, 1};
    // The stream's first time stamp. Decoded video times have it subtracted and seek targets have
    // it added back, so callers count from 0 even when the stream does not.
    int64_t startPts = 0;
    // Time stamp of the last decoded video frame, from which a frame without one is placed;
    // AV_NOPTS_VALUE before the first frame and after a seek.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Nominal length of one video frame in time base units, at least 1 once the video decoder is
    // open.
    int64_t frameTicks = 0;
    // Set once the file has ended and the decoder was told to give out the frames it still holds.
    // No packet is read while it is set; a seek clears it.
    bool flushing = false;

    SwrContext* resampler = nullptr;
    int audioStream = -1;
    int audioChannels = 0;
    int audioRate = 0;
    // Samples of the track dropped before the next block (after a seek),
    // and the track position (in samples) of the next decoded one.
    int64_t audioSkip = 0;
    int64_t audioNext = 0;

    ~State()
    {
        // Each of these calls accepts a null pointer, so a State left half built by a failed open
        // is cleaned up here as well. The format goes before the I/O context because it still
        // points to that context through `pb`.
        swr_free(&resampler);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr)
        {
            // libavformat may have replaced the buffer given to avio_alloc_context, so the current
            // one is freed through the context. avio_context_free does not free the buffer itself.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Opens the decoder of the stream (`kind` names it in the error) and
    // has the demuxer drop every other stream.
    bool OpenDecoder(int streamIndex, const char* kind, Error& error)
    {
        const AVCodecParameters* parameters = format->streams[streamIndex]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
        if (codec == nullptr || avcodec_parameters_to_context(codec, parameters) < 0)
        {
            error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.",
                              std::string("No decoder for its ") + kind + ".");
            return false;
        }
        // One thread: the same movie decodes to the same samples on every run.
        codec->thread_count = 1;
        // The result is checked after the two allocations below, so one branch covers all three
        // failures. Whatever was created by then stays in State for its destructor.
        const int opened = avcodec_open2(codec, decoder, nullptr);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (opened < 0 || packet == nullptr || frame == nullptr)
        {
            error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", AvErrorText(opened));
            return false;
        }
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return true;
    }

    // What follows a receive that gave no frame: the end, a failure, or
    // (Frame) the next packet of `stream` sent to the decoder (the end of
    // the input once the file ends), after which the caller receives again.
    // `refused` counts the packets the decoder refused in a row.
    DecodeResult AfterReceive(int received, int stream, int& refused, Error& error)
    {
        // The decoder has given its last frame after the drain; it answers with this code until a
        // seek flushes it.
        if (received == AVERROR_EOF)
            return DecodeResult::End;
        // EAGAIN means the decoder needs more input, which the rest of the method supplies. Other
        // codes are real decoding failures.
        if (received != AVERROR(EAGAIN))
        {
            error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", AvErrorText(received));
            return DecodeResult::Failed;
        }
        if (flushing)
            return DecodeResult::End;
        const int read = av_read_frame(format, packet);
        if (read == AVERROR_EOF)
        {
            // A null packet starts the drain: a decoder that reorders or delays frames still holds
            // some when the file ends, and without this they would be lost. Frame is returned so
            // that the caller receives again.
            avcodec_send_packet(codec, nullptr);
            flushing = true;
            return DecodeResult::Frame;
        }
        if (read < 0)
        {
            error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", AvErrorText(read));
            return DecodeResult::Failed;
        }
        // The discard flags are a request to the demuxer, so the stream is checked here too.
        // Returning Frame just sends the caller round its loop, where the decoder asks for input
        // again.
        if (packet->stream_index != stream)
        {
            av_packet_unref(packet);
            return DecodeResult::Frame;
        }
        const int sent = avcodec_send_packet(codec, packet);
        // The decoder keeps its own reference to the data it needs, so the packet can be released
        // here whatever the send returned, ready for the next av_read_frame.
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
        {
            // Sixteen refusals in a row are skipped and the seventeenth fails the decoding. An
            // accepted packet sets the count back to 0, and so does each new decode call, since
            // the counter is a local of the caller.
            if (++refused > kMaxRefusedPackets)
            {
                error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", AvErrorText(sent));
                return DecodeResult::Failed;
            }
            return DecodeResult::Frame;
        }
        refused = 0;
        return DecodeResult::Frame;
    }

    // Read callback of the custom I/O context; `opaque` is the State. It gives at most what is
    // left before ioLength: with 100 bytes left, a request for 65536 asks the loader for 100.
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        State& state = *static_cast<State*>(opaque);
        if (state.ioPosition >= state.ioLength)
            return AVERROR_EOF;
        const int64_t wanted = std::min<int64_t>(size, state.ioLength - state.ioPosition);
        std::vector<DataChunk> data;
        ContentInformationRequest info;
        Error error;
        if (!state.loader->Load(state.url, state.ioPosition, wanted, false, data, info, error))
            return AVERROR(EIO);
        // The chunks go back to their delegate as `data` goes.
        size_t count = 0;
        for (const DataChunk& chunk : data)
        {
            // Chunks may hold more than was asked for. Each copy is cut to the room left in
            // `wanted`, and `wanted` is at most `size`, so the buffer cannot overflow; once it is
            // full the remaining chunks copy 0 bytes.
            const size_t part = std::min(chunk.size, size_t(wanted) - count);
            std::memcpy(buffer + count, chunk.bytes, part);
            count += part;
        }
        // libavformat does not accept 0 as a read result, so a load that succeeds without bytes is
        // reported as the end of the input.
        if (count == 0)
            return AVERROR_EOF;
        state.ioPosition += int64_t(count);
        return int(count);
    }

    // Seek callback of the custom I/O context. It only moves ioPosition; the loader is asked for
    // bytes at the next Read.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        State& state = *static_cast<State*>(opaque);
        // AVSEEK_FORCE is a hint that may be combined with the other values, so it is removed
        // before they are compared.
        whence &= ~AVSEEK_FORCE;
        // A question about the size, not a move: ioPosition must stay where it is.
        if (whence == AVSEEK_SIZE)
            return state.ioLength;
        int64_t target = -1;
        if (whence == SEEK_SET)
            target = offset;
        else if (whence == SEEK_CUR)
            target = state.ioPosition + offset;
        else if (whence == SEEK_END)
            target = state.ioLength + offset;
        // The target stays -1 for an unknown `whence` and is refused here with the other bad
        // offsets. A target equal to ioLength is valid, and the next Read then reports the end.
        if (target < 0 || target > state.ioLength)
            return AVERROR(EINVAL);
        state.ioPosition = target;
        return target;
    }
};

MediaSource::MediaSource() : m_State(std::make_unique<State>()) {}
MediaSource::~MediaSource() = default;

// Builds the source step by step and returns null with `error` set at the first failure; the
// unique_ptr then frees what State holds so far. Decoders are looked up here but not opened.
std::unique_ptr<MediaSource> MediaSource::Open(const AssetURL& url, std::shared_ptr<ResourceLoader> loader,
                                               Error& error)
{
    SilenceLibraryLog();
    std::unique_ptr<MediaSource> source(new MediaSource());
    State& state = *source->m_State;
    state.format = avformat_alloc_context();
    if (state.format == nullptr)
    {
        error = MakeError(kErrorCannotOpen, "The movie could not be opened.", "Out of memory.");
        return nullptr;
    }

    std::string name;
    if (url.scheme == kCustomScheme)
    {
        std::vector<DataChunk> data;
        ContentInformationRequest info;
        // A two-byte load whose purpose is the content information; the bytes themselves are not
        // used. The length has to be known before the I/O context exists, because Read and Seek
        // measure against it.
        if (loader == nullptr || !loader->Load(url.text, 0, 2, true, data, info, error))
        {
            // A loader that failed with its own error keeps it. The general text is for a null
            // loader or one that failed without a description.
            if (error.localizedDescription.empty())
                error = MakeError(kErrorResourceUnavailable, "The resource could not be loaded.",
                                  "No resource loader answers the \"ombravideo\" scheme.");
            return nullptr;
        }
        if (info.contentLength <= 0)
        {
            error = MakeError(kErrorResourceUnavailable, "The resource could not be loaded.",
                              "The resource loader gave no content length.");
            return nullptr;
        }
        state.loader = std::move(loader);
        state.url = url.text;
        state.ioLength = info.contentLength;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        // The callbacks receive the address of State. It lives on the heap behind m_State, so the
        // address stays valid when the unique_ptr to the source is moved. The 0 makes the context
        // read-only.
        state.io = buffer != nullptr
                       ? avio_alloc_context(buffer, kIOBufferSize, 0, &state, &State::Read, nullptr, &State::Seek)
                       : nullptr;
        if (state.io == nullptr)
        {
            av_free(buffer);
            error = MakeError(kErrorCannotOpen, "The movie could not be opened.", "Out of memory.");
            return nullptr;
        }
        state.format->pb = state.io;
        // Tells libavformat that `pb` belongs to the caller, so closing the format, or failing to
        // open it, leaves the context for ~State to free.
        state.format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // With `pb` set, the name is not opened; libavformat takes it only as a hint, for example
        // for the file extension when it guesses the container.
        name = url.text;
    }
    else if (url.IsFileURL())
    {
        // "file:" keeps the path a path (no other protocol or pattern in it).
        name = "file:" + url.path;
    }
    else
    {
        name = url.text;
    }

    // Files only: any other protocol (the network above all) is refused
    // before it opens anything, also for references inside the movie.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&state.format, name.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (opened < 0)
    {
        state.format = nullptr;  // freed by the failed open
        // The scheme is tested before the code: for a network URL the refusal comes from the
        // whitelist, and the caller should hear that the scheme is unsupported, not a libav text.
        if (!url.IsFileURL() && url.scheme != kCustomScheme)
            error = MakeError(kErrorUnsupportedURL, "The URL's scheme is not supported.",
                              "Only movies in local files can be played.");
        else if (opened == AVERROR(ENOENT))
            error = MakeError(kErrorFileNotFound, "The file could not be found.", AvErrorText(opened));
        else
            error = MakeError(kErrorCannotOpen, "The movie could not be opened.", AvErrorText(opened));
        return nullptr;
    }
    // Reads ahead, and may decode a little, to fill in what the header left out, such as frame
    // rates and sizes. The track loop below relies on those values.
    const int found = avformat_find_stream_info(state.format, nullptr);
    if (found < 0)
    {
        error = MakeError(kErrorCannotOpen, "The movie could not be opened.", AvErrorText(found));
        return nullptr;
    }

    // Longest track so far, used as the movie's duration when the container states none.
    Time longest = MakeTime(0, 1000000);
    for (unsigned i = 0; i < state.format->nb_streams; ++i)
    {
        const AVStream* stream = state.format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AssetTrack track;
        // Streams that are neither audio nor video are skipped, so a track's place in m_Tracks can
        // differ from its stream index. The decoder openers expect this index.
        track.streamIndex = int(i);
        // Containers without stream ids give 0 here; the index plus one then serves, so the first
        // stream gets 1.
        track.trackID = stream->id > 0 ? stream->id : int32_t(i) + 1;
        track.naturalTimeScale = TimescaleOf(stream->time_base);
        track.timeRange.start = MakeTime(0, track.naturalTimeScale);
        track.timeRange.duration = stream->duration != AV_NOPTS_VALUE && stream->duration > 0
                                       ? StreamTime(stream->duration, stream->time_base, track.naturalTimeScale)
                                       : MakeTime(0, track.naturalTimeScale);
        // "und" is the code for an undetermined language and counts as none, as does a value
        // longer than 8 characters.
        if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
            if (std::strcmp(language->value, "und") != 0 && std::strlen(language->value) <= 8)
                track.languageCode = language->value;
        track.format.mediaSubType = FourCCOfTag(parameters->codec_tag);
        if (parameters->bits_per_coded_sample > 0 && parameters->bits_per_coded_sample <= 64)
        {
            track.format.hasDepth = true;
            track.format.depth = parameters->bits_per_coded_sample;
        }
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            track.mediaType = kMediaTypeVideo;
            // The movie's numbers are untrusted, so they are brought into a fixed range and not
            // refused: a damaged track is still listed. Decoding applies the stricter
            // IsFrameSizeAllowed.
            track.naturalWidth = std::clamp(parameters->width, 0, 1 << 20);
            track.naturalHeight = std::clamp(parameters->height, 0, 1 << 20);
            // The average rate is preferred; r_frame_rate is libavformat's guess and stands in
            // when there is no average. If neither is positive, nominalFrameRate keeps its initial
            // value.
            const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                                        ? stream->avg_frame_rate
                                        : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                track.nominalFrameRate = float(std::clamp(av_q2d(rate), 0.0, 1000.0));
        }
        else
        {
            track.mediaType = kMediaTypeAudio;
            track.channelCount = std::clamp(parameters->ch_layout.nb_channels, 0, 64);
            track.sampleRate = std::clamp(parameters->sample_rate, 0, 768000);
        }
        // One audio or video stream with a decoder in the linked libavcodec makes the movie
        // playable. That the decoder accepts the stream shows only when it is opened.
        if (avcodec_find_decoder(parameters->codec_id) != nullptr)
            source->m_Playable = true;
        if (CompareTime(track.timeRange.duration, longest) > 0)
            longest = track.timeRange.duration;
        source->m_Tracks.push_back(track);
    }
    // The container's duration is in units of AV_TIME_BASE, that is microseconds: 2500000 is 2.5
    // seconds.
    source->m_Duration = state.format->duration != AV_NOPTS_VALUE && state.format->duration > 0
                             ? MakeTime(state.format->duration, AV_TIME_BASE)
                             : longest;
    return source;
}

bool MediaSource::OpenVideoDecoder(int streamIndex, uint32_t pixelFormat, Error& error)
{
    State& state = *m_State;
    if (streamIndex < 0 || unsigned(streamIndex) >= state.format->nb_streams ||
        state.format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    {
        error = MakeError(kErrorNoVideoTrack, "The movie has no video track.", "");
        return false;
    }
    AVStream* stream = state.format->streams[streamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    // Checked before the decoder is opened, so an oversized stream is refused before the decoder
    // allocates for it. DecodeNextFrame checks each frame again.
    if (!IsFrameSizeAllowed(parameters->width, parameters->height))
    {
        error = MakeError(kErrorFrameTooLarge, "The movie's frames are too large.",
                          std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
                              " is outside 1 to 16384 pixels a side or above 64 MiB a frame.");
        return false;
    }
    if (!state.OpenDecoder(streamIndex, "video", error))
        return false;
    state.videoStream = streamIndex;
    state.outputFormat = pixelFormat;
    state.timeBase = stream->time_base;
    state.timescale = TimescaleOf(stream->time_base);
    state.startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                             : stream->r_frame_rate;
    // The time of one frame in stream ticks: 30 frames a second on a 1/90000 time base give 3000.
    // The lower bound of 1 keeps substituted time stamps moving forward when the rate is finer
    // than the time base.
    state.frameTicks = rate.num > 0 && rate.den > 0 && state.timeBase.num > 0
                           ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), state.timeBase))
                           : 1;
    return true;
}

// Loops until the decoder gives a frame or AfterReceive reports something other than Frame. On
// success the picture is converted to the chosen pixel format at its own size; on End or Failed,
// `out` is left as it was.
DecodeResult MediaSource::DecodeNextFrame(DecodedFrame& out, Error& error)
{
    State& state = *m_State;
    if (state.codec == nullptr)
        return DecodeResult::End;
    int refused = 0;
    for (;;)
    {
        const int received = avcodec_receive_frame(state.codec, state.frame);
        if (received == 0)
        {
            AVFrame& frame = *state.frame;
            // The size can change within a stream, so the parameters checked at opening do not
            // cover each frame. A negative format means none, and it must not reach the scaler.
            if (!IsFrameSizeAllowed(frame.width, frame.height) || frame.format < 0)
            {
                av_frame_unref(&frame);
                error = MakeError(kErrorFrameTooLarge, "The movie's frames are too large.",
                                  "A decoded frame is outside the size limits.");
                return DecodeResult::Failed;
            }
            int64_t pts = frame.best_effort_timestamp;
            // A frame without a time stamp follows the previous one by a nominal frame: after 9000
            // with 3000 ticks a frame it gets 12000. With no previous frame it gets the stream's
            // start.
            if (pts == AV_NOPTS_VALUE)
                pts = state.lastPts == AV_NOPTS_VALUE ? state.startPts : state.lastPts + state.frameTicks;
            state.lastPts = pts;
            auto image = PixelBuffer::Create(frame.width, frame.height, state.outputFormat);
            // Returns the same context while size and formats stay the same, and otherwise frees
            // it and makes a new one, so the stored pointer must be replaced by the result. The
            // exact and accurate flags keep the pixels the same between processor-specific code
            // paths.
            state.scaler = sws_getCachedContext(
                state.scaler, frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                state.outputFormat == kPixelFormat32RGBA ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA,
                SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
            if (image == nullptr || state.scaler == nullptr)
            {
                av_frame_unref(&frame);
                error =
                    MakeError(kErrorDecodeFailed, "The movie could not be decoded.", "Its frames cannot be converted.");
                return DecodeResult::Failed;
            }
            // The output formats are packed, so one plane and one stride are enough and the other
            // entries stay empty.
            uint8_t* planes[4] = {image->GetBaseAddress(), nullptr, nullptr, nullptr};
            int strides[4] = {int(image->GetBytesPerRow()), 0, 0, 0};
            sws_scale(state.scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
            av_frame_unref(&frame);
            // Times before the stream's start count as 0: with a start of 1500, a stamp of 4500
            // gives 3000 ticks and one of 1000 gives 0.
            const int64_t relative = pts > state.startPts ? pts - state.startPts : 0;
            out.image = std::move(image);
            out.presentation = StreamTime(relative, state.timeBase, state.timescale);
            // The nominal frame length, not the distance to the next time stamp, which is unknown
            // until that frame is decoded.
            out.duration = StreamTime(state.frameTicks, state.timeBase, state.timescale);
            return DecodeResult::Frame;
        }
        const DecodeResult next = state.AfterReceive(received, state.videoStream, refused, error);
        if (next != DecodeResult::Frame)
            return next;
    }
}

bool MediaSource::SeekVideo(const Time& time)
{
    State& state = *m_State;
    if (state.codec == nullptr)
        return false;
    int64_t target = state.startPts;
    // Converts to stream ticks counted from the start: 2 seconds on a 1/90000 time base with a
    // start of 1500 give 181500. An invalid or non-positive time goes to the start itself.
    if (time.IsValid() && time.value > 0)
        target += av_rescale_q(time.value, AVRational{1, time.timescale}, state.timeBase);
    const int sought = av_seek_frame(state.format, state.videoStream, target, AVSEEK_FLAG_BACKWARD);
    // Frames and references from the old position must not mix with the new one, and a drained
    // decoder accepts packets again only after a flush. This and the resets below run even if the
    // seek failed; the return value reports that.
    avcodec_flush_buffers(state.codec);
    state.flushing = false;
    state.lastPts = AV_NOPTS_VALUE;
    return sought >= 0;
}

// --- audio ---------------------------------------------------------------------

int MediaSource::GetAudioChannels() const
{
    return m_State->audioChannels;
}

int MediaSource::GetAudioRate() const
{
    return m_State->audioRate;
}

bool MediaSource::OpenAudioDecoder(int streamIndex, Error& error)
{
    State& state = *m_State;
    if (streamIndex < 0 || unsigned(streamIndex) >= state.format->nb_streams ||
        state.format->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
    {
        error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", "No such audio track.");
        return false;
    }
    AVStream* stream = state.format->streams[streamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    const int channels = parameters->ch_layout.nb_channels;
    // The channel limit matters later: DecodeNextAudio has an array of kMaxAudioChannels plane
    // pointers and indexes it by channel.
    if (channels < 1 || channels > kMaxAudioChannels || parameters->sample_rate < 1 || parameters->sample_rate > 768000)
    {
        error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.",
                          "Its audio has " + std::to_string(channels) + " channels at " +
                              std::to_string(parameters->sample_rate) + " Hz.");
        return false;
    }
    if (!state.OpenDecoder(streamIndex, "audio", error))
        return false;
    state.audioStream = streamIndex;
    state.audioChannels = channels;
    state.audioRate = parameters->sample_rate;
    state.timeBase = stream->time_base;
    state.startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return true;
}

// Gives the next block with samples to keep. Blocks that lie wholly before a seek target are
// decoded, counted and dropped within the loop, so one call may go through many packets.
DecodeResult MediaSource::DecodeNextAudio(DecodedAudio& out, Error& error)
{
    State& state = *m_State;
    if (state.codec == nullptr || state.audioStream < 0)
        return DecodeResult::End;
    int refused = 0;
    for (;;)
    {
        const int received = avcodec_receive_frame(state.codec, state.frame);
        if (received == 0)
        {
            AVFrame& frame = *state.frame;
            const int frames = frame.nb_samples;
            // Channels and rate must match what was opened, because the block layout and the
            // sample clock are built on them. The limit of 1048576 samples a channel bounds the
            // allocation below.
            if (frame.ch_layout.nb_channels != state.audioChannels || frame.sample_rate != state.audioRate ||
                frames < 0 || frames > 1 << 20)
            {
                av_frame_unref(&frame);
                error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.",
                                  "Its audio changes format in the middle of the track.");
                return DecodeResult::Failed;
            }
            // Float planes at the same rate: a format change only (AAC is
            // float planar already, so this is a copy there).
            if (state.resampler == nullptr)
            {
                if (swr_alloc_set_opts2(&state.resampler, &frame.ch_layout, AV_SAMPLE_FMT_FLTP, frame.sample_rate,
                                        &frame.ch_layout, AVSampleFormat(frame.format), frame.sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(state.resampler) < 0)
                {
                    av_frame_unref(&frame);
                    error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.",
                                      "Its audio cannot be converted.");
                    return DecodeResult::Failed;
                }
            }
            out.channels = state.audioChannels;
            out.samples.assign(size_t(frames) * size_t(out.channels), 0.0f);
            uint8_t* planes[kMaxAudioChannels] = {};
            // Planes lie one after another, `frames` floats apart. For 1024 stereo samples, plane
            // 1 begins at float 1024.
            for (int c = 0; c < out.channels; ++c)
                planes[c] = reinterpret_cast<uint8_t*>(out.samples.data() + size_t(c) * size_t(frames));
            const int converted =
                swr_convert(state.resampler, planes, frames, const_cast<const uint8_t**>(frame.extended_data), frames);
            av_frame_unref(&frame);
            if (converted < 0)
            {
                error = MakeError(kErrorDecodeFailed, "The movie could not be decoded.", AvErrorText(converted));
                return DecodeResult::Failed;
            }
            // Blocks follow one another without gaps: their positions are
            // counted in samples, so the sound is continuous whatever the
            // stream's time stamps say.
            int64_t first = state.audioNext;
            int keep = converted;
            int drop = 0;
            // The position advances over all converted samples, dropped ones included, so the
            // start of a later block still counts from the start of the track.
            state.audioNext += converted;
            if (state.audioSkip > 0)
            {
                // After a seek to 0.5 s at 48000 Hz, 24000 samples are to be dropped. Blocks of
                // 1024 use up 23 whole blocks, or 23552 samples; the next one drops 448, keeps 576
                // and starts at sample 24000, exactly 0.5 s.
                drop = int(std::min<int64_t>(state.audioSkip, converted));
                state.audioSkip -= drop;
                keep -= drop;
                first += drop;
            }
            if (keep <= 0)
                continue;
            // The planes were laid out `frames` apart, but the block promises them `frames` =
            // `keep` apart. When the two differ, the kept part of each plane is moved into a
            // tightly packed buffer.
            if (drop > 0 || converted != frames)
            {
                std::vector<float> trimmed(size_t(keep) * size_t(out.channels));
                for (int c = 0; c < out.channels; ++c)
                    std::memcpy(trimmed.data() + size_t(c) * size_t(keep),
                                out.samples.data() + size_t(c) * size_t(frames) + size_t(drop),
                                size_t(keep) * sizeof(float));
                out.samples = std::move(trimmed);
            }
            out.frames = keep;
            out.start = double(first) / double(state.audioRate);
            return DecodeResult::Frame;
        }
        const DecodeResult next = state.AfterReceive(received, state.audioStream, refused, error);
        if (next != DecodeResult::Frame)
            return next;
    }
}

bool MediaSource::SeekAudio(double seconds)
{
    State& state = *m_State;
    if (state.codec == nullptr || state.audioStream < 0)
        return false;
    // From the start of the track, dropping what lies before the time: the
    // same samples follow whatever the stream's key frames are.
    const int sought = av_seek_frame(state.format, state.audioStream, state.startPts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(state.codec);
    // The converter can hold samples from before the seek, so it is dropped; the next decoded
    // frame creates a new one.
    swr_free(&state.resampler);
    state.flushing = false;
    state.audioNext = 0;
    // Rounded to whole samples: 0.5 s at 44100 Hz drops 22050. Zero, negative and NaN times drop
    // nothing.
    state.audioSkip = seconds > 0 ? int64_t(std::llround(seconds * double(state.audioRate))) : 0;
    return sought >= 0;
}

}  // namespace media::detail
