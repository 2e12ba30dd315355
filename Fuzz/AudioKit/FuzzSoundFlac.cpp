// Fuzzes the FLAC reader (libFLAC's stream decoder behind the kit's byte sources); the seeds are FLACs.
// Input: the file's bytes.

#include "Fuzz/AudioKit/FuzzSoundSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::OpenInEveryMode(data, size, AudioKit::SOUND_TYPE_UNKNOWN);
    return 0;
}
