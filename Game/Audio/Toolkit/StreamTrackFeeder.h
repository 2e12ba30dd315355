#pragma once
// StreamTrackFeeder: a client of a mono AudioStream that keeps the latest
// published buffer and hands it to a mix track, as the track's one
// contributor, when the track builds its own buffer: by copying over what
// the voices wrote (overwrite) or by mixing into it.
//
// Contract:
// - Start claims the track and subscribes to the stream; Stop gives the
//   track back and unsubscribes. A track held by another contributor makes
//   Start, and set_Track with a new track, raise ToolkitException.
// - set_Track with the same engine object does nothing; otherwise it gives
//   the old track back, forgets the latest buffer and claims the new track.
// - HandleStream and Fill run on the audio thread (the stream's publish and
//   the track's mix, one after the other): the latest buffer passes between
//   them through plain fields and only a reference is kept, nothing is
//   copied or allocated there.
// - Fill (FillTrackBuffer): false without a latest buffer or when it was
//   empty; else DspBufferSize samples from it are copied or mixed into the
//   track's buffer, and true.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StreamTrackFeeder final : public quarn::Object, public AudioStreamClient, public TrackContributor
{
public:
    // source: an object implementing AudioStream.
    StreamTrackFeeder(quarn::Ref<MixTrack> target, quarn::Ref<quarn::Object> source, bool overwriteTrack);

    quarn::Ref<MixTrack> get_Track() const { return track; }
    void set_Track(quarn::Ref<MixTrack> value);
    bool get_Overwrite() const { return overwrite; }
    void set_Overwrite(bool value) { overwrite = value; }
    void Start();
    void Stop();

    void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                      quarn::Ref<quarn::Object> stream) override;
    bool FillTrackBuffer(quarn::Ref<SampleBuffer> target);
    bool Fill(quarn::Ref<SampleBuffer> trackBuffer, std::int32_t) override { return FillTrackBuffer(trackBuffer); }

    quarn::Ref<MixTrack> track;
    quarn::Ref<quarn::Object> stream;
    quarn::Ref<quarn::Array<float>> latestData;
    std::int32_t latestOffset = 0;
    bool latestEmpty = false;
    bool overwrite = false;

    QUARN_CLASS("Game", StreamTrackFeeder, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(AudioStreamClient);
        QUARN_IMPLEMENTS(TrackContributor);
        QUARN_FIELD(track, FieldFlags::Private);
        QUARN_FIELD(stream, FieldFlags::Private);
        QUARN_FIELD(latestData, FieldFlags::Private);
        QUARN_FIELD(latestOffset, FieldFlags::Private);
        QUARN_FIELD(latestEmpty, FieldFlags::Private);
        QUARN_FIELD(overwrite, FieldFlags::Private);
        QUARN_METHOD(get_Track);
        QUARN_METHOD(set_Track);
        QUARN_METHOD(get_Overwrite);
        QUARN_METHOD(set_Overwrite);
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
        QUARN_METHOD(FillTrackBuffer);
    }

private:
    [[noreturn]] void ThrowTrackTaken();
    AudioStream& Stream();
};

}  // namespace Game
