// Writes the seed corpora of the audio kit's fuzz targets:
//   FuzzSoundSeedWriter <corpus folder>   (Fuzz/AudioKit/Corpus)
// Small WAVs of every layout, FLACs of several depths (one of unknown
// length) and containers of every codec, all made by the tests' writers.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "Platform/AudioKit/Tests/SoundFixtures.h"

namespace
{
using namespace audiokit_fixtures;

// Generates short ramps and sines, encodes them and writes one file per variant into a folder for
// each input format. Each write reports success, and main folds the results into its exit code.
// The folders must exist before the first write, since opening a file does not create them.
bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failed close counts too, because buffered
    // bytes may only reach the disk then.
    return std::fclose(file) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: FuzzSoundSeedWriter <corpus folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // The empty name comes first and makes the root, as mkdir creates no parents. Results are
    // ignored, so existing folders do no harm and a missing one shows up as a failed write.
    for (const char* folder : {"", "/Wav", "/Flac", "/Container"})
        mkdir((root + folder).c_str(), 0755);
    bool ok = true;
    // The non-short-circuit &= lets the later seeds be written after one fails. The depth given to
    // Ramp, PcmData and WavFile has to agree.
    ok &= Write(root + "/Wav/pcm8-mono", WavFile(1, 8, 1, 8000, PcmData(Ramp(40, 1, 8), 8)));
    ok &= Write(root + "/Wav/pcm16-stereo-list", WavFile(1, 16, 2, 22050, PcmData(Ramp(40, 2, 16), 16), true));
    ok &= Write(root + "/Wav/pcm24-stereo", WavFile(1, 24, 2, 44100, PcmData(Ramp(30, 2, 24), 24)));
    ok &= Write(root + "/Wav/pcm32-mono", WavFile(1, 32, 1, 48000, PcmData(Ramp(30, 1, 32), 32)));
    ok &= Write(root + "/Wav/float-stereo", WavFile(3, 32, 2, 48000, FloatData(Sine(1000.0, 0.5, 48000, 30, 2))));
    ok &= Write(root + "/Flac/16-mono", FlacFile(Ramp(1200, 1, 16), 1, 24000, 16));
    ok &= Write(root + "/Flac/24-stereo", FlacFile(Ramp(1200, 2, 24), 2, 48000, 24));
    ok &= Write(root + "/Flac/8-mono-unknown-length", FlacFile(Ramp(1200, 1, 8), 1, 8000, 8, false));
    const Bytes wav = WavFile(1, 16, 1, 24000, PcmData(Ramp(64, 1, 16), 16));
    const Bytes flac = FlacFile(Ramp(1200, 1, 16), 1, 24000, 16);
    const Bytes vorbis = VorbisFile(Sine(440.0, 0.5, 24000, 1200), 1, 24000, 0.0f);
    // The 64 here and the 1200 below repeat the sample counts the parts were generated with, so
    // change them together.
    ok &= Write(root + "/Container/wav", ContainerFile({{1, 24000, 1, 64, wav}}));
    ok &= Write(root + "/Container/flac-wav", ContainerFile({{3, 24000, 1, 1200, flac}, {1, 24000, 1, 64, wav}}));
    ok &= Write(root + "/Container/vorbis", ContainerFile({{2, 24000, 1, 1200, vorbis}}));
    if (!ok)
        std::fprintf(stderr, "FuzzSoundSeedWriter: could not write every seed under %s\n", root.c_str());
    return ok ? 0 : 1;
}
