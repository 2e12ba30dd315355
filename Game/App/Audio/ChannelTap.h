#pragma once
// ChannelTap: a behaviour that copies one channel of a sample stream, block
// by block, from the audio thread to the main thread; waveform displays
// derive from it and draw in OnBlock.
//
// Contract:
// - `source` names what to listen to: with `sourceIsPlayer`, a VoicePlayer
//   (its stream of `channel`); otherwise an object that is itself a stream
//   (AudioStream) or hands one out (ChannelStreamSource). Update binds again
//   whenever `source` is no longer the object it bound (engine-object
//   equality: a destroyed source counts as null). A source that yields no
//   stream is reported through the engine's error log with its name; the tap
//   then listens to nothing and goes silent.
// - One slot, no locks. The audio thread (OnSamples, called by the stream)
//   writes `samples` only while `wantsData` is set, then publishes it with
//   `dataReady`; the main thread (Update) reads only while `dataReady` is set
//   and hands the slot back with `wantsData`. The three flags are read and
//   written as sequentially consistent atomics, so every access is behind a
//   full barrier. Blocks that come while the main thread has not taken the
//   last one are dropped.
// - A block copies at most `samples`' length (the DSP buffer length): a mono
//   stream its first frames as they are, an interleaved one every
//   channel-count-th sample from `channel`.
// - Update calls OnBlock for a block with sound; for a run of empty blocks
//   (or a lost stream) OnSilence once, re-armed by the next block with sound.
// - Binding again unsubscribes from the previous stream, waits until the
//   audio thread has left a callback that stream may still be running and
//   drops a block of it still waiting in the slot, so after Bind returns no
//   block of the old stream reaches the tap. A block counts as the bound
//   stream's when the stream passes itself as the block's stream, as every
//   AudioStream does.
// - Initialise (Awake) before the first block; everything but OnSamples runs
//   on the main thread.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class ChannelTap : public OmbraEngine::QuarnBehaviour, public AudioStreamClient
{
public:
    // The bind errors, followed by the source's name.
    static constexpr const char* kNotAPlayer = "ChannelTap: the source is not a voice player: ";
    static constexpr const char* kNoStream = "ChannelTap: the source gives no sample stream: ";

    quarn::Ref<OmbraEngine::Object> source;
    bool sourceIsPlayer = false;
    std::int32_t channel = 0;
    quarn::Ref<quarn::Array<float>> samples;
    quarn::Ref<quarn::Object> provider;
    quarn::Ref<OmbraEngine::Object> boundSource;
    std::uint8_t dataReady = 0;
    std::uint8_t lastWasEmpty = 0;
    std::uint8_t wantsData = 0;
    bool silent = false;
    // Set by the audio thread while it runs OnSamples; Bind waits on it.
    std::uint8_t inCallback = 0;

    // Awake: the copy buffer of one DSP buffer's length; ready for a block.
    void Initialise();
    void Bind();
    // Audio thread: one published block.
    void OnSamples(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                   quarn::Ref<quarn::Object> stream);
    void Update();

    // A block is in `samples`.
    virtual void OnBlock() {}
    // The stream went silent or was lost.
    virtual void OnSilence() {}

    void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                      quarn::Ref<quarn::Object> stream) override
    {
        OnSamples(data, offset, empty, stream);
    }

    QUARN_CLASS("Game", ChannelTap, OmbraEngine::QuarnBehaviour);

private:
    // The stream the source yields, or null after the error report.
    quarn::Ref<quarn::Object> ResolveProvider();
    void CopyBlock(const quarn::Array<float>& data, std::int32_t offset, quarn::Object* stream);
    void Unsubscribe();
};

}  // namespace Game
