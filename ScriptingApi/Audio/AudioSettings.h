#pragma once
// OmbraEngine.AudioSettings: the engine's audio output configuration and its
// clock as scripts read them: the speaker mode, the DSP clock in seconds, the
// output sample rate and the DSP buffer size.
//
// Contract:
// - get_dspTime may be read on the main thread and on the audio thread; the
//   other members on the main thread.
// - get_speakerMode answers the engine's speaker-mode number: 0 raw, 1 mono,
//   2 stereo, 3 quad, 4 surround, 5 five-point-one, 6 seven-point-one,
//   7 pro-logic.
// - GetDSPBufferSize writes the frames per DSP buffer and the number of
//   buffers; where the engine cannot answer it leaves both untouched.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class AudioSettings final : public quarn::Object
{
public:
    static std::int32_t get_speakerMode();
    static double get_dspTime();
    static std::int32_t get_outputSampleRate();
    static void GetDSPBufferSize(std::int32_t& bufferLength, std::int32_t& numBuffers);

    QUARN_CLASS("OmbraEngine", AudioSettings, quarn::Object)
    {
        QUARN_METHOD(get_speakerMode);
        QUARN_METHOD(get_dspTime);
        QUARN_METHOD(get_outputSampleRate);
        QUARN_METHOD(GetDSPBufferSize);
    }
};

}  // namespace OmbraEngine
