#pragma once
// SoundNames: the names the game's sample bank and its tools share -- the
// bank's name and rates, the bank file's header and paths, the sound
// manifest's file and keys, and the families of slice names.
//
// Contract:
// - Tools/SoundSynth renders the sounds under Assets/Game/Sounds as
//   "<slice name>.flac" (mono, 16-bit, kSourceRate) and lists them in bank
//   order in kManifestFile; Tools/SampleBankBuilder reads them back and
//   writes one bank per rate of kBankRates plus the bank index; the game
//   registers and reads the banks under these same names. Nothing here is
//   computed at run time: header only, no dependencies, so the tools need
//   not link the game.
// - A slice name is a family's prefix, an underscore and two digits
//   ("pluck_07"); IsSliceName checks that form and the family.

#include <array>
#include <cstdint>
#include <string_view>

namespace Game::SoundNames
{

// The one bank name the index registers its three banks under.
constexpr const char* kBankName = "samples";
// The rates the banks are written at, in registration order; the sources
// are at the first.
constexpr std::array<std::int32_t, 3> kBankRates = {24000, 44100, 48000};
constexpr std::int32_t kSourceRate = 24000;
// The samples of one musical step at kSourceRate (0.8333... s).
constexpr std::int32_t kStepSamples = 20000;

// A bank file: these four bytes, then slice records from offset 4 on.
constexpr std::string_view kBankHeader = "OSB1";
constexpr std::int32_t kFirstSliceOffset = 4;
// Under the streaming-assets folder: Audio/<bank name>_<rate>.bank.
constexpr const char* kBankFolder = "Audio";
constexpr const char* kBankFilePattern = "Audio/%s_%d.bank";
// The built-in resource of a bank's file list (the toolkit's SoundFileList
// of its slices): Audio/<bank name>_<rate>, written with the banks.
constexpr const char* kBankListPattern = "Audio/%s_%d";
// Under the persistent-data folder: a stale copy an older build may have left.
constexpr const char* kStaleCopyPattern = "%s_%d.bank.old";

// The sound manifest beside the sources, and its keys.
constexpr const char* kManifestFile = "manifest.json";
constexpr const char* kManifestRateKey = "sampleRate";
constexpr const char* kManifestSlicesKey = "slices";
constexpr const char* kSourceExtension = ".flac";
// The generated index the bank builder writes with the banks.
constexpr const char* kIndexFile = "SampleBankIndex.generated.cpp";

// The families of the game's sounds: the prefix of their names and what
// they are.
struct SliceFamily
{
    std::string_view prefix;
    std::string_view what;
};

constexpr std::array<SliceFamily, 7> kSliceFamilies = {{
    {"pad", "slow chords, eight steps"},
    {"pluck", "plucked notes on the scale, one step"},
    {"tone", "additive struck tones on the scale, one step"},
    {"bell", "additive bells on the scale, two steps"},
    {"noise", "filtered noise hits, one step"},
    {"hit", "pitched tone hits, one step"},
    {"click", "clicks"},
}};

// The name of a family's index-th sound: "<prefix>_<two digits>".
constexpr const char* kSliceNamePattern = "%s_%02d";

constexpr bool IsSliceName(std::string_view name)
{
    const std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos || name.size() != underscore + 3)
        return false;
    for (std::size_t i = underscore + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    const std::string_view prefix = name.substr(0, underscore);
    for (const SliceFamily& family : kSliceFamilies)
        if (family.prefix == prefix)
            return true;
    return false;
}

}  // namespace Game::SoundNames
