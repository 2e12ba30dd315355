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

constexpr std::array<SliceFamily, 26> kSliceFamilies = {{
    {"pad", "slow chords, eight steps"},
    {"pluck", "plucked notes on the scale, one step"},
    {"tone", "additive struck tones on the scale, one step"},
    {"bell", "additive bells on the scale, two steps"},
    {"noise", "filtered noise hits, one step"},
    {"hit", "pitched tone hits, one step"},
    {"click", "clicks"},
    {"chord", "strummed notes by scale degree, then speed level: two steps at 1, one at 2"},
    {"root", "a chord's soft root: 0, then the speed level: four steps at 1, two at 2"},
    {"swell", "looping swells of one second, left and right"},
    {"drone", "a held background loop of two seconds"},
    {"swoosh", "a passing swoosh that the next one replaces, half a second"},
    {"button", "interface taps by widget, 150 ms"},
    {"shape", "station shape notes by symbol, one step"},
    {"circle", "a line's melody notes at its circle stops, a quarter second"},
    {"triangle", "a line's melody notes at its triangle stops, a quarter second"},
    {"square", "a line's melody notes at its square stops, a quarter second"},
    {"cross", "a line's melody notes at its cross stops, a quarter second"},
    {"diamond", "a line's melody notes at its diamond stops, a quarter second"},
    {"leaf", "a line's melody notes at its leaf stops, a quarter second"},
    {"gem", "a line's melody notes at its gem stops, a quarter second"},
    {"pentagon", "a line's melody notes at its pentagon stops, a quarter second"},
    {"star", "a line's melody notes at its star stops, a quarter second"},
    {"drop", "a line's melody notes at its drop stops, a quarter second"},
    {"line", "a line's melody notes without a stop, a quarter second"},
    {"reference", "a plain 440 Hz sine at -12 dBFS peak, half a second: the level and pitch a mix is measured by"},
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

// The sound modules' fixed names. A chord note is kChordPrefix + scale degree
// (0-6) + kNameSeparator + speed level (1, 2) + kChordSuffix ("chord_31"),
// its root kChordRootPrefix + level + kChordSuffix ("root_01"): the two
// digits of a slice name are the degree and the level, so nothing separates
// them. A two-layer swell appends kNameSeparator and 0 or 1 to its name.
namespace Music
{
constexpr const char* kChordPrefix = "chord_";
constexpr const char* kNameSeparator = "";
constexpr const char* kChordSuffix = "";
constexpr const char* kChordRootPrefix = "root_0";
// The mode texts of the event sample module.
constexpr const char* kModePitchByLine = "lineTone";
constexpr const char* kModeHold = "hold";
constexpr const char* kModeNumbered = "symbol";
constexpr const char* kModeReplace = "replace";
constexpr const char* kModeByWidget = "widget";
// The hold mode's loop; the sample a replace fades out; the numbered mode's
// prefix before the symbol kind (kinds 1, 2, 4 and 8 have slices).
constexpr const char* kHeldSample = "drone_00";
constexpr const char* kReplaceStopSample = "swoosh_00";
constexpr const char* kNumberedPrefix = "shape_0";
// By widget: flag 32, flag 8, and flag 16 as the prefix and a suffix by
// speed.
constexpr const char* kWidgetSampleA = "button_00";
constexpr const char* kWidgetSampleD = "button_01";
constexpr const char* kWidgetPrefix = "button_0";
constexpr const char* kWidgetFastSuffix = "3";
constexpr const char* kWidgetNormalSuffix = "2";
// The interval module's mode that waits for count events.
constexpr const char* kIntervalWaitMode = "counted";
// The map the sequence module stays silent on.
constexpr const char* kSequenceSilentMap = "menu";

// Line voices: the accent after the second sequence, the prefixes of the
// main voice and of the line voices and notes before their bank names (the
// names are whole slice names already), and the mark of a main voice that a
// new one stops.
constexpr const char* kLineAccentSample = "bell_03";
constexpr const char* kMainVoicePrefix = "";
constexpr const char* kLineVoicePrefix = "";
constexpr const char* kMainStopMark = "pad_";
// Prefixed samples: the text between the prefix and the derived name, and
// the two mode texts (any other mode names by shape and weighs by line).
constexpr const char* kPrefixJoin = "_";
constexpr const char* kPrefixLineMode = "line";
constexpr const char* kPrefixStationMode = "station";
// Line colour sounds: the base-node name whose events come from the HUD's
// line buttons, and the prefix before a colour's bank name.
constexpr const char* kHudBaseName = "hudLine";
constexpr const char* kLineSamplePrefix = "";
// Train sounds: a train event's name pattern (filled with 0 or 1), the
// separator between a voice's set name and its suffix, and the three sets
// that take a random pitch (the first is the long train's).
constexpr const char* kTrainEventPattern = "click_0%d";
constexpr const char* kTrainSetSeparator = "_";
constexpr std::array<const char*, 3> kSpecialTrainSets = {"noise", "hit", "tone"};
// The map whose long trains take their own variants and whose voices sound
// at half level.
constexpr const char* kSpecialTrainMap = "ambrevale";
// Pattern notes: prefix + name part + separator + the module's bank name
// (two digits from the context's second table: "pluck_" + "07"). The three
// name parts and the seven sample sets of a random pattern.
constexpr const char* kPatternPrefix = "";
constexpr const char* kPatternSeparator = "";
constexpr std::array<const char*, 3> kPatternParts = {"pluck_", "tone_", "bell_"};
constexpr std::array<const char*, 7> kPatternSets = {"pluck_", "tone_", "bell_", "hit_", "noise_", "chord_", "click_"};
// The bank names of the line colours a world's music gives its modules, by
// colour slot (repeating for maps of more colours).
constexpr std::array<const char*, 8> kLineColourSamples = {"tone_00", "tone_02", "tone_04", "tone_05",
                                                           "tone_07", "tone_09", "tone_11", "tone_03"};
// The cue module's series mode.
constexpr const char* kCueSeriesMode = "series";
}  // namespace Music

}  // namespace Game::SoundNames
