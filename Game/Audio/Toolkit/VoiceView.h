#pragma once
// What pan gains and stream callbacks see of the voice player: the view of
// one playing voice (VoiceView), the callback type of the player's two mix
// events (PlayerHook), and the player's subscription to those events
// (MixEventSource). The voice player implements both interfaces; everything
// here is used on the audio thread inside the player's mix, except
// subscribing, which the main thread does.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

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

    QUARN_INTERFACE("Game", VoiceView)
    {
        QUARN_METHOD(Buffer);
        QUARN_METHOD(Position);
        QUARN_METHOD(StartOffset);
        QUARN_METHOD(Scratch);
    }

protected:
    ~VoiceView() = default;
};

struct PlayerHookName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "PlayerHook";
    static constexpr bool kGeneric = false;
};
// A subscriber of a mix event: no arguments, no result.
using PlayerHook = quarn::Delegate<void(), PlayerHookName>;

// The player's before-mix event (run on the audio thread before the voices
// are mixed) and after-mix event (after the buffer is complete). Adding and
// removing are safe from any thread.
class MixEventSource
{
public:
    virtual void add_BeforeMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void remove_BeforeMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void add_AfterMix(quarn::Ref<PlayerHook> handler) = 0;
    virtual void remove_AfterMix(quarn::Ref<PlayerHook> handler) = 0;

    QUARN_INTERFACE("Game", MixEventSource)
    {
        QUARN_METHOD(add_BeforeMix);
        QUARN_METHOD(remove_BeforeMix);
        QUARN_METHOD(add_AfterMix);
        QUARN_METHOD(remove_AfterMix);
    }

protected:
    ~MixEventSource() = default;
};

}  // namespace Game
