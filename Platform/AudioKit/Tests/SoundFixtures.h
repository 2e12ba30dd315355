#pragma once
// Sound files made by our own writers, for the audio kit's tests, its fuzz
// seeds and its benchmark: WAV (any PCM layout, written byte by byte), FLAC
// (libFLAC's encoder), Ogg Vorbis (libvorbisenc) and our container; signals
// to fill them; a temporary folder; file callbacks over memory that count
// and check every read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace audiokit_fixtures
{
using Bytes = std::vector<unsigned char>;

// A WAV file: `tag` 1 (PCM) or 3 (float), `bits` per sample, the data chunk
// as given (already in the file's layout), with an extra chunk before the
// format one when `listChunk`.
Bytes WavFile(int tag, int bits, int channels, int rate, const Bytes& data, bool listChunk = false);
// The data chunk of signed values (interleaved) for 8 (stored unsigned), 16,
// 24 or 32-bit PCM.
Bytes PcmData(const std::vector<std::int32_t>& values, int bits);
Bytes FloatData(const std::vector<float>& values);

// FLAC of `bits`-bit signed values (interleaved). Without `knownLength` the
// stream is written as a pipe would get it: no seeking back, so its header
// gives no length.
Bytes FlacFile(const std::vector<std::int32_t>& values, int channels, int rate, int bits, bool knownLength = true);
// Ogg Vorbis of floats in [-1, 1] (interleaved), variable bit rate.
Bytes VorbisFile(const std::vector<float>& values, int channels, int rate, float quality = 0.6f);

// Our container: "OSC1", the count, then (offset, size, codec, rate,
// channels, frames) per part, then the parts' bytes in order.
struct ContainerPart
{
    std::uint32_t codec;  // 1 WAV, 2 Ogg Vorbis, 3 FLAC
    std::uint32_t rate;
    std::uint32_t channels;
    std::uint32_t frames;
    Bytes bytes;
};
Bytes ContainerFile(const std::vector<ContainerPart>& parts);

// Signals, interleaved.
std::vector<float> Sine(double frequency, double amplitude, int rate, int frames, int channels = 1);
// Values of `bits`-bit PCM: a different ramp on each channel.
std::vector<std::int32_t> Ramp(int frames, int channels, int bits);

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value);

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end of the scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    // Writes the file; returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const;
    static Bytes Read(const std::string& path);

private:
    std::string m_Path;
};

// The kit's file callbacks over named byte arrays in memory: every open,
// read and seek is counted, and a read or seek outside a file is recorded as
// a fault (never served).
struct MemoryFiles
{
    struct Stats
    {
        int opens = 0;
        int closes = 0;
        int reads = 0;
        std::uint64_t bytesRead = 0;
        int misalignedReads = 0;  // reads that start or ask off the alignment
        int faults = 0;
    };
    static std::map<std::string, Bytes>& Files();
    static Stats& Counts();
    static int& Alignment();  // the alignment the reads are checked against (0: none)
    static void Reset();
    // setFileSystem with these callbacks and the alignment given.
    static AudioKit::Result Install(AudioKit::System* system, int blockalign);
};
}  // namespace audiokit_fixtures
