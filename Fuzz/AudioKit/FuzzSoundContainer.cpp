// Fuzzes our sound container ("OSC1", its table and its WAV, Ogg and FLAC parts), suggested as the container.
// Input: the file's bytes.

#include "Fuzz/AudioKit/FuzzSoundSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::OpenInEveryMode(data, size, AudioKit::SOUND_TYPE_CONTAINER);
    return 0;
}
