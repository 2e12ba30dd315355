#pragma once
// The sample-bank builder: the game's sounds (mono 16-bit FLAC files at the
// source rate, listed in bank order by their manifest) into one bank file
// per rate and the bank index the game compiles in.
//
// A bank file is the 4-byte header "OSB1" and then, back to back from
// offset 4, one record per slice in manifest order: an int32 little-endian
// byte length L and L bytes of a FLAC stream of the slice's samples (one
// 16-bit channel at the bank's rate). The first bank is at the source rate
// and holds the sources' samples as they are; the others are converted with
// libsamplerate's best sinc converter. Every stream is encoded by libFLAC
// with the same fixed settings, so the same sources give the same bytes.
//
// Contract:
// - Every function reports what it refused through `error` (one line naming
//   the file or the entry) and returns false or an empty result; nothing is
//   written then. A source that is not one 16-bit channel at the source
//   rate, a manifest that is not an object with the source rate and a list
//   of distinct slice names (SoundNames::IsSliceName), and a bank that would
//   pass 2 GiB are refused.
// - BuildFiles writes <out>/Audio/<bank>_<rate>.bank for every rate, the
//   file lists' content and the index source, and only after every bank was
//   built. A file that already
//   holds the bytes is left as it is (its time too), so that an unchanged
//   index is not compiled again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_bank_builder
{

using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;

struct SourceSound
{
    std::string name;
    Samples samples;
};

struct BankSlice
{
    std::string name;
    std::int32_t offset = 0;
    std::int32_t length = 0;
};

struct Bank
{
    std::int32_t rate = 0;
    Bytes bytes;
    std::vector<BankSlice> slices;
};

// The slice names of a manifest, in bank order.
bool ReadManifest(const std::filesystem::path& manifest, std::vector<std::string>& names, std::string& error);
// The samples of one source file.
bool ReadSource(const std::filesystem::path& file, Samples& samples, std::string& error);
// The manifest's sounds from the folder it lies in.
bool ReadSounds(const std::filesystem::path& folder, std::vector<SourceSound>& sounds, std::string& error);

// The samples at another rate (the same samples at the same rate).
Samples ConvertRate(const Samples& samples, std::int32_t from, std::int32_t to);
// The samples of one FLAC frame in the banks' streams.
constexpr unsigned kBankBlockSize = 4096;
// One FLAC stream of interleaved samples (`channels` channels of `bits`
// bits) in frames of `blockSize` samples, with the banks' fixed settings
// otherwise; empty when libFLAC refuses the layout.
Bytes EncodeFlac(const std::vector<std::int32_t>& interleaved, unsigned channels, unsigned bits, unsigned rate,
                 unsigned blockSize = kBankBlockSize);
// One bank stream: the samples as one 16-bit channel at that rate.
Bytes EncodeStream(const Samples& samples, std::int32_t rate);
// The bank of the sounds at that rate.
bool BuildBank(const std::vector<SourceSound>& sounds, std::int32_t rate, Bank& bank, std::string& error);
// The C++ source of the bank index: one OpenBank per bank, one RegisterSlice
// per slice in ascending offsets.
std::string IndexSource(const std::vector<Bank>& banks);

// The data builder's content of the banks' file lists: one stored
// SoundFileList per bank (its script the asset kFileListScript of the
// global managers), its slices as files of one channel that are not
// streamed, in bank order, offered to Resources.Load as
// SoundNames::kBankListPattern.
constexpr const char* kFileListScript = "SoundFileList Script";
constexpr const char* kFileListContent = "SampleLists.json";
std::string FileListContent(const std::vector<Bank>& banks);

// Reads the sounds of `sounds` and writes the banks under `out`, their
// file lists' content beside them (<out>/kFileListContent) and the index
// at `index`.
bool BuildFiles(const std::filesystem::path& sounds, const std::filesystem::path& out,
                const std::filesystem::path& index, std::string& error);

}  // namespace sample_bank_builder
