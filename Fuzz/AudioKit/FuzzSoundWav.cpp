// Fuzzes the WAV reader (RIFF chunks, the format chunk, the data chunk); any magic is tried, the seeds are WAVs.
// Input: the file's bytes.

#include "Fuzz/AudioKit/FuzzSoundSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::OpenInEveryMode(data, size, AudioKit::SOUND_TYPE_UNKNOWN);
    return 0;
}
