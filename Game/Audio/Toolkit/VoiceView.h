#pragma once
// What pan gains and stream callbacks see of the voice player: the view of
// one playing voice (VoiceView, implemented by Voice), and through
// MixEvents.h the callback type of the player's two mix events (PlayerHook)
// and the player's subscription to those events (MixEventSource, implemented
// by the voice player). Everything here is used on the audio thread inside
// the player's mix, except subscribing, which the main thread does.

#include <cstdint>

#include "Game/Audio/Toolkit/MixEvents.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MixTrack;
class SampleBuffer;

// The view a callback has of the voice it is called for.
class VoiceView
{
public:
    // The data the voice plays (null when the voice has none).
    virtual quarn::Ref<SampleBuffer> Buffer() = 0;
    // Samples of the buffer already played.
    virtual std::int32_t Position() = 0;
    // First frame of the current output buffer the voice writes.
    virtual std::int32_t StartOffset() = 0;
    // The player's shared scratch buffer, holding the voice's processed chunk.
    virtual quarn::Ref<SampleBuffer> Scratch() = 0;
    // Whether this is the voice's first chunk (it starts at StartOffset).
    virtual bool IsFirstChunk() = 0;
    // Whether this chunk reaches the end of the voice's data.
    virtual bool IsLastChunk() = 0;
    // True ends the voice after this chunk; false keeps it going.
    virtual void SetLastChunk(bool value) = 0;
    // The pan gains the voice is mixed through (null on a track).
    virtual quarn::Ref<quarn::Object> PanTarget() = 0;
    // Moves the play position (frames of the buffer already played).
    virtual void SetPosition(std::int32_t frames) = 0;
    // The mix track the voice writes into, or null.
    virtual quarn::Ref<MixTrack> Track() = 0;
    virtual float Gain() = 0;

    QUARN_INTERFACE("Game", VoiceView)
    {
        QUARN_METHOD(Buffer);
        QUARN_METHOD(Position);
        QUARN_METHOD(StartOffset);
        QUARN_METHOD(Scratch);
        QUARN_METHOD(IsFirstChunk);
        QUARN_METHOD(IsLastChunk);
        QUARN_METHOD(SetLastChunk);
        QUARN_METHOD(PanTarget);
        QUARN_METHOD(SetPosition);
        QUARN_METHOD(Track);
        QUARN_METHOD(Gain);
    }

protected:
    ~VoiceView() = default;
};

}  // namespace Game

// After the view: the track's header reaches the voice player, whose voice
// implements it.
#include "Game/Audio/Toolkit/MixTrack.h"
