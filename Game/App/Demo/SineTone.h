#pragma once
// SineTone: a script that sounds a steady 440 Hz sine at half of full scale,
// written on every channel by its OnAudioFilterRead. On a game object with an
// AudioSource that has no clip, the engine plays the filter itself as the
// source's signal: the smallest scene that makes the player's mixer sound
// (the player's first-sound check runs it and measures the mix).
//
// Contract:
// - The output rate is read once, on the main thread (Awake); until then the
//   filter writes silence. OnAudioFilterRead runs on the mixer thread and
//   allocates nothing.
// - The phase runs on without a jump from one block to the next, and from
//   the same start gives the same samples in every run.

#include <atomic>
#include <cstdint>

#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SineTone final : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr double kFrequency = 440.0;
    static constexpr float kAmplitude = 0.5f;

    void Awake();
    void OnAudioFilterRead(quarn::Ref<quarn::Array<float>> data, std::int32_t channels);

    QUARN_CLASS("Game", SineTone, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnAudioFilterRead);
    }

private:
    std::atomic<std::int32_t> m_SampleRate{0};
    // Frames written so far (mixer thread only).
    std::int64_t m_Frame = 0;
};

}  // namespace Game
