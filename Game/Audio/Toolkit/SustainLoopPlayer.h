#pragma once
// SustainLoopPlayer: one sample played like a held note on a mix track: a
// linear attack from a start frame, a plain sustain up to a loop, the loop
// repeated with a crossfade at its seam while the note is held, and a
// linear release once it is let go. It renders every chunk itself as its
// voice's chunk callback.
//
// Contract:
// - States: attack, sustain, loop body, crossfade, release (kAttack ..
//   kRelease). Without a loop (loop length <= 0) the release follows the
//   sustain. Release takes effect at the next crossfade start (from the loop
//   body) or at the end of the crossfade.
// - Configure refuses while the note plays (warning) and when the part
//   before the loop start is shorter than the crossfade, or than the loop
//   when the crossfade is -1 (error); the old settings stay.
// - Each Play moves the configured loop start to the data's next zero
//   crossing, never past loop end - crossfade; a crossfade of -1 becomes the
//   loop length. A loop ending past the data is refused with a warning and
//   nothing plays; a release running past the data ends at the data's end;
//   a release length of 0 ends the note at once.
// - Threads: Configure, Play and Release on the main thread; RenderChunk on
//   the audio thread, which reads the looping flag (an atomic) at each loop
//   point. RenderChunk allocates nothing.

#include <atomic>
#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SustainLoopPlayer final : public quarn::Object
{
public:
    static constexpr std::int32_t kAttack = 0;
    static constexpr std::int32_t kSustain = 1;
    static constexpr std::int32_t kLoopBody = 2;
    static constexpr std::int32_t kCrossfade = 3;
    static constexpr std::int32_t kRelease = 4;
    static constexpr std::int32_t kWholeLoop = -1;

    explicit SustainLoopPlayer(quarn::Ref<SampleBuffer> sampleSource);

    bool get_Playing() const { return playing.load(); }
    void set_Playing(bool value) { playing.store(value); }
    std::int32_t get_State() const { return state; }
    std::int32_t get_LoopStart() const { return loopStart; }
    std::int32_t get_CrossfadeLength() const { return crossfadeLength; }

    bool Configure(std::int32_t startFrame, std::int32_t attack, std::int32_t sustain, std::int32_t loop,
                   std::int32_t release, std::int32_t crossfade);
    void Play(std::int32_t track, float gain);
    void PlayOn(quarn::Ref<VoicePlayer> player, std::int32_t track, float gain);
    void Release() { looping.store(false); }

    bool RenderChunk(quarn::Ref<Voice> voice, std::int32_t n, quarn::Ref<quarn::Array<float>> output);

    std::atomic<bool> playing{false};
    quarn::Ref<SampleBuffer> source;
    quarn::Ref<SampleBuffer> data;
    std::int32_t state = kAttack;
    std::int32_t start = 0;
    std::int32_t attackEnd = 0;
    std::int32_t configuredLoopStart = 0;
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    std::int32_t releaseStart = 0;
    std::int32_t releaseEnd = 0;
    std::int32_t position = 0;
    std::int32_t crossfadeStart = 0;
    std::int32_t attackLength = 0;
    std::int32_t loopLength = 0;
    std::int32_t releaseLength = 0;
    std::int32_t crossfadeLength = 0;
    std::atomic<bool> looping{false};
    bool noLoop = false;

    QUARN_CLASS("Game", SustainLoopPlayer, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_FIELD(data, FieldFlags::Private);
        QUARN_FIELD(state, FieldFlags::Private);
        QUARN_FIELD(start, FieldFlags::Private);
        QUARN_FIELD(attackEnd, FieldFlags::Private);
        QUARN_FIELD(configuredLoopStart, FieldFlags::Private);
        QUARN_FIELD(loopStart, FieldFlags::Private);
        QUARN_FIELD(loopEnd, FieldFlags::Private);
        QUARN_FIELD(releaseStart, FieldFlags::Private);
        QUARN_FIELD(releaseEnd, FieldFlags::Private);
        QUARN_FIELD(position, FieldFlags::Private);
        QUARN_FIELD(crossfadeStart, FieldFlags::Private);
        QUARN_FIELD(attackLength, FieldFlags::Private);
        QUARN_FIELD(loopLength, FieldFlags::Private);
        QUARN_FIELD(releaseLength, FieldFlags::Private);
        QUARN_FIELD(crossfadeLength, FieldFlags::Private);
        QUARN_FIELD(noLoop, FieldFlags::Private);
        QUARN_METHOD(get_Playing);
        QUARN_METHOD(set_Playing);
        QUARN_METHOD(get_State);
        QUARN_METHOD(Configure);
        QUARN_METHOD(Play);
        QUARN_METHOD(PlayOn);
        QUARN_METHOD(Release);
        QUARN_METHOD(RenderChunk);
    }

private:
    void PlaceLoop();
    void BeginRelease(std::int32_t at);
    // Copies k frames from the position into the scratch at w, ramped.
    void Copy(SampleBuffer& scratch, std::int32_t& w, std::int32_t k, float g0, float g1);
    // The states; each returns true when it filled the chunk.
    bool Attack(SampleBuffer& scratch, std::int32_t& w, std::int32_t n);
    bool Sustain(SampleBuffer& scratch, std::int32_t& w, std::int32_t n);
    bool LoopBody(SampleBuffer& scratch, std::int32_t& w, std::int32_t n);
    bool Crossfade(SampleBuffer& scratch, std::int32_t& w, std::int32_t n);
    bool Releasing(Voice& voice, SampleBuffer& scratch, std::int32_t& w, std::int32_t n);
};

}  // namespace Game
