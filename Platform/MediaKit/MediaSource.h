#pragma once
// The kit's one door to libavformat and libavcodec: a movie opened for
// reading (a file, or a custom-scheme URL read through a resource loader),
// its tracks as the kit describes them, and the decoding of one video
// stream into pixel buffers. Every value the movie gives is checked here
// before it sizes anything or becomes a time.
//
// One source is used by one thread at a time (the worker that probes, or the
// decode thread of a reader or output); sources share nothing.

#include <memory>
#include <string>
#include <vector>

#include "Platform/MediaKit/MediaKit.h"

namespace media::detail
{

struct DecodedFrame
{
    std::shared_ptr<PixelBuffer> image;
    Time presentation;
    Time duration;
};

// A block of decoded audio: `channels` planes of `frames` floats one after
// the other (plane c from c × frames), starting `start` seconds into the track.
struct DecodedAudio
{
    std::vector<float> samples;
    int frames = 0;
    int channels = 0;
    double start = 0;
};

enum class DecodeResult
{
    Frame,
    End,
    Failed,
};

class MediaSource
{
public:
    // Null with the error when the movie cannot be opened.
    static std::unique_ptr<MediaSource> Open(const AssetURL& url, std::shared_ptr<ResourceLoader> loader, Error& error);
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    const std::vector<AssetTrack>& GetTracks() const { return m_Tracks; }
    Time GetDuration() const { return m_Duration; }
    // Whether some stream has a decoder.
    bool IsPlayable() const { return m_Playable; }

    // Prepares decoding of a video stream into frames of the format.
    bool OpenVideoDecoder(int streamIndex, uint32_t pixelFormat, Error& error);
    DecodeResult DecodeNextFrame(DecodedFrame& frame, Error& error);
    // Repositions at the key frame at or before the time; the frames that
    // follow start there.
    bool SeekVideo(const Time& time);

    // Prepares decoding of an audio stream into float planes at the
    // stream's own rate (1 to kMaxAudioChannels channels).
    bool OpenAudioDecoder(int streamIndex, Error& error);
    DecodeResult DecodeNextAudio(DecodedAudio& audio, Error& error);
    // Repositions so that the blocks that follow begin at the time (the
    // samples before it are dropped).
    bool SeekAudio(double seconds);
    int GetAudioChannels() const;
    int GetAudioRate() const;

private:
    struct State;
    MediaSource();
    std::unique_ptr<State> m_State;
    std::vector<AssetTrack> m_Tracks;
    Time m_Duration;
    bool m_Playable = false;
};

// The text of an FFmpeg error code.
std::string AvErrorText(int code);

}  // namespace media::detail
