// The sample-bank builder: a five-slice bank from a tiny manifest (layout,
// records back to back, the same names at every rate, the sources' samples
// back exactly), the sources and manifests it refuses, the index it writes,
// and the game's own banks as the build made them: every slice of the
// source-rate bank decodes to its sound file's samples, named slices decode
// to WAV files that sox reads, and the sound recipes render the committed
// sounds byte for byte.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Audio/SoundNames.h"
#include "Game/NativePlugins/FlacSampleDecoder.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"
#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

namespace sample_bank_builder_tests
{

namespace fs = std::filesystem;
namespace names = Game::SoundNames;
using namespace sample_bank_builder;

// A folder of its own under the temporary folder, removed afterwards.
class TemporaryFolder
{
public:
    // The process id keeps runs at the same time apart, and a folder left by an earlier run with
    // the same id is emptied first. Two folders of the same name must not live at once in one
    // process, since the second would empty the first.
    explicit TemporaryFolder(const std::string& name)
        : m_Path(fs::temp_directory_path() / ("ombra-samplebank-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// A file that cannot be opened gives an empty result and no error, so callers see a missing file
// as zero bytes. The stream-buffer iterator takes the raw bytes, white space included.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), {});
}

// The temporary stream is destroyed at the end of the statement, so the file is closed before the
// next step reads it.
void WriteBytes(const fs::path& path, const void* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

void WriteText(const fs::path& path, const std::string& text)
{
    WriteBytes(path, text.data(), text.size());
}

// Builds the JSON by hand without escaping: pluck_00 and bell_00 give {"sampleRate": 24000,
// "slices": ["pluck_00", "bell_00"]}. A name with a quote in it would break the text, so the case
// that needs one writes its own manifest. An empty list gives [], which the builder refuses.
std::string Manifest(const std::vector<std::string>& slices, int rate = names::kSourceRate)
{
    std::string text = "{\"sampleRate\": " + std::to_string(rate) + ", \"slices\": [";
    for (std::size_t i = 0; i < slices.size(); ++i)
        text += (i ? ", \"" : "\"") + slices[i] + "\"";
    return text + "]}";
}

// A sweep of `count` samples, different for every seed.
Samples Sound(std::size_t count, int seed)
{
    Samples samples(count);
    // The values run from -12000 to 1999 * 12 - 12000 = 11988, inside 16 bits. The arithmetic is
    // unsigned, so results below zero wrap around, and the cast to 16 bits brings the negative
    // value back: for seed 0, sample 0 is -12000 and sample 1 is 84 - 12000 = -11916.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(((i * (7 + seed)) % 2000) * 12 - 12000);
    return samples;
}

// The five sounds of the tiny manifest, written as FLAC sources.
std::vector<SourceSound> WriteFiveSounds(const fs::path& folder)
{
    // The lengths fall on both sides of the 4096-sample block: 8000 samples take two blocks, 85 a
    // short one. Other tests rely on click_00 being last.
    const std::vector<SourceSound> sounds = {
        {"pad_00", Sound(8000, 0)},  {"pluck_00", Sound(2001, 1)}, {"pluck_01", Sound(2001, 2)},
        {"bell_00", Sound(4000, 3)}, {"click_00", Sound(85, 4)},
    };
    std::vector<std::string> list;
    for (const SourceSound& sound : sounds)
    {
        const Bytes stream = EncodeStream(sound.samples, names::kSourceRate);
        WriteBytes(folder / (sound.name + ".flac"), stream.data(), stream.size());
        list.push_back(sound.name);
    }
    WriteText(folder / names::kManifestFile, Manifest(list));
    return sounds;
}

// slice.length tells the decoder how many samples the stream holds, and outputSamples sets how
// large the buffer is; the two differ when a test asks for doubled samples. A failed decode is
// noted with EXPECT, since gtest's ASSERT cannot be used in a function that returns a value.
Samples DecodeRecord(const Bytes& bank, const BankSlice& slice, std::int32_t outputSamples)
{
    Samples samples(std::size_t(outputSamples), 0);
    EXPECT_TRUE(NativePlugins::DecodeFlacSlice(samples, slice.length, bank, slice.offset)) << slice.name;
    return samples;
}

// The sample count a slice record's stream declares: record length (4),
// "fLaC" (4), the stream-information block's header (4), then in its body
// the 36-bit total from the low nibble of byte 13 on.
std::int32_t StreamSamples(std::span<const std::uint8_t> record)
{
    // The last byte read is info[17], so 12 + 18 = 30 bytes are needed. A shorter record, an empty
    // one included, gives 0.
    if (record.size() < 12 + 18)
        return 0;
    const std::uint8_t* info = record.data() + 12;
    // The high nibble of byte 13 belongs to the sample width and is masked off. For 8000 samples,
    // 0x1F40, bytes 16 and 17 are 1F and 40 and the ones before add nothing.
    const std::uint64_t total = std::uint64_t(info[13] & 0x0F) << 32 | std::uint64_t(info[14]) << 24 |
                                std::uint64_t(info[15]) << 16 | std::uint64_t(info[16]) << 8 | info[17];
    return static_cast<std::int32_t>(total);
}

// The builder's own function for this name is private to its source file, so the name is made
// again from the same pattern and constants.
std::string BankName(std::int32_t rate)
{
    char name[64];
    std::snprintf(name, sizeof name, names::kBankFilePattern, names::kBankName, static_cast<int>(rate));
    return name;
}

// The slices of a bank file, walked record by record from offset 4, with
// the names of a manifest; fails the test on a record outside the file.
std::vector<BankSlice> WalkBank(const Bytes& bank, const std::vector<std::string>& list)
{
    // Only the name and the offset are known here: length stays 0, and callers that decode take it
    // from the stream or the sound file.
    std::vector<BankSlice> slices;
    std::size_t offset = names::kFirstSliceOffset;
    for (const std::string& name : list)
    {
        // The span covers the length field as well as the stream, so adding its size lands on the
        // next record: a record at 4 with a 1000-byte stream is 1004 bytes long and leads to 1008.
        const std::span<const std::uint8_t> record = NativePlugins::SliceRecord(bank, std::int64_t(offset));
        EXPECT_FALSE(record.empty()) << name << " at " << offset;
        if (record.empty())
            break;
        slices.push_back({name, static_cast<std::int32_t>(offset), 0});
        offset += record.size();
    }
    // Also catches records beyond the manifest's names, which the loop would not visit.
    EXPECT_EQ(offset, bank.size()) << "the records fill the file";
    return slices;
}

TEST(SampleBankBuilder, FiveSlicesMakeThreeBanksOfTheSameNames)
{
    TemporaryFolder folder("five");
    const std::vector<SourceSound> sounds = WriteFiveSounds(folder.Path());
    std::string error;
    ASSERT_TRUE(BuildFiles(folder.Path(), folder.Path() / "out", folder.Path() / "index.cpp", error)) << error;

    for (const std::int32_t rate : names::kBankRates)
    {
        const Bytes bank = ReadBytes(folder.Path() / "out" / BankName(rate));
        ASSERT_GE(bank.size(), 4u) << rate;
        EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "OSB1") << rate;
        std::vector<std::string> list;
        for (const SourceSound& sound : sounds)
            list.push_back(sound.name);
        EXPECT_EQ(WalkBank(bank, list).size(), sounds.size()) << rate;
    }

    // The index: three banks, each with the five names in order at rising
    // offsets from 4 on.
    Bank built;
    // The bank is built a second time in memory to learn the offsets, which BuildFiles does not
    // hand out.
    ASSERT_TRUE(BuildBank(sounds, 48000, built, error)) << error;
    const Bytes indexBytes = ReadBytes(folder.Path() / "index.cpp");
    const std::string index(indexBytes.begin(), indexBytes.end());
    // The search position carries over from one rate to the next, so the banks must appear in the
    // order of kBankRates.
    std::size_t at = 0;
    for (const std::int32_t rate : names::kBankRates)
    {
        at = index.find("OpenBank(quarn::Str(\"samples\"), " + std::to_string(rate) + ")", at);
        ASSERT_NE(at, std::string::npos) << rate;
        EXPECT_NE(index.find("RegisterSlice(quarn::Str(\"pad_00\"), 4, ", at), std::string::npos) << rate;
    }
    // The closing brace in the searched text pins the row to the end of the generated function;
    // slices[4] is click_00, the fifth of the five sounds.
    EXPECT_NE(index.find("RegisterSlice(quarn::Str(\"click_00\"), " + std::to_string(built.slices[4].offset) + ", " +
                         std::to_string(built.slices[4].length) + ");\n}"),
              std::string::npos)
        << "the last row is the 48000 Hz bank's last slice";
}

TEST(SampleBankBuilder, TheSourceRateBankGivesTheSourcesBackAndTheOthersAreConverted)
{
    TemporaryFolder folder("rates");
    const std::vector<SourceSound> sounds = WriteFiveSounds(folder.Path());
    for (const std::int32_t rate : names::kBankRates)
    {
        Bank bank;
        std::string error;
        ASSERT_TRUE(BuildBank(sounds, rate, bank, error)) << error;
        ASSERT_EQ(bank.slices.size(), sounds.size());
        EXPECT_EQ(bank.slices[0].offset, 4);
        for (std::size_t i = 0; i < sounds.size(); ++i)
        {
            const BankSlice& slice = bank.slices[i];
            EXPECT_EQ(slice.name, sounds[i].name);
            EXPECT_GT(slice.offset, i > 0 ? bank.slices[i - 1].offset : 0);
            // The product is taken in double and keeps its fraction: 2001 samples at 44100 Hz are
            // expected to become 3676.84. The converter returns a whole number near that, hence
            // the tolerance of two samples.
            const double expected = double(sounds[i].samples.size()) * rate / names::kSourceRate;
            EXPECT_NEAR(slice.length, expected, 2.0) << rate << " " << slice.name;
            const Samples decoded = DecodeRecord(bank.bytes, slice, slice.length);
            // The decode runs at every rate, but only the source rate has samples to compare with;
            // the first half of the condition lets the others pass.
            EXPECT_TRUE(rate != names::kSourceRate || decoded == sounds[i].samples) << slice.name;
        }
    }
}

// Slices around the frame size and the lengths sounds are made in, built
// into one bank per rate by the builder from FLAC sources and decoded back
// from the files it wrote: the source-rate bank gives every sample back, as
// it is and doubled, and every bank's slice decodes to the length its index
// gives.
TEST(SampleBankBuilder, SlicesOfEveryLengthDecodeBackSampleForSample)
{
    // One below, at and one above a block of 4096, the edge of two blocks (8191, 8192), five full
    // blocks (20480) and streams shorter than one block, down to a single sample.
    const std::size_t lengths[] = {1, 2, 4095, 4096, 4097, 8191, 8192, 10000, 12000, 20000, 20480, 40000, 48000};
    TemporaryFolder folder("lengths");
    std::vector<SourceSound> sounds;
    std::vector<std::string> list;
    for (std::size_t i = 0; i < std::size(lengths); ++i)
    {
        char name[16];
        // Thirteen lengths give pluck_00 to pluck_12, names the manifest accepts. The index is
        // also the seed, so slices of different lengths differ in content too.
        std::snprintf(name, sizeof name, "pluck_%02zu", i);
        sounds.push_back({name, Sound(lengths[i], int(i))});
        const Bytes stream = EncodeStream(sounds.back().samples, names::kSourceRate);
        WriteBytes(folder.Path() / (sounds.back().name + ".flac"), stream.data(), stream.size());
        list.push_back(name);
    }
    WriteText(folder.Path() / names::kManifestFile, Manifest(list));
    std::string error;
    ASSERT_TRUE(BuildFiles(folder.Path(), folder.Path() / "out", folder.Path() / "index.cpp", error)) << error;

    for (const std::int32_t rate : names::kBankRates)
    {
        const Bytes file = ReadBytes(folder.Path() / "out" / BankName(rate));
        Bank bank;
        // The bank file has no table of offsets, so the bank is built again in memory to get them.
        // They hold for the file only because its bytes are the same, which the next line asserts.
        ASSERT_TRUE(BuildBank(sounds, rate, bank, error)) << error;
        ASSERT_EQ(file, bank.bytes) << rate;
        for (std::size_t i = 0; i < sounds.size(); ++i)
        {
            const BankSlice& slice = bank.slices[i];
            const std::string what = std::to_string(rate) + " Hz, " + std::to_string(lengths[i]) + " samples";
            EXPECT_EQ(StreamSamples(NativePlugins::SliceRecord(file, slice.offset)), slice.length) << what;
            const Samples once = DecodeRecord(file, slice, slice.length);
            if (rate != names::kSourceRate)
                continue;
            EXPECT_EQ(once, sounds[i].samples) << what;
            // A buffer of twice the slice's length asks the decoder for each sample twice in a
            // row: samples a, b come out as a, a, b, b.
            const Samples doubled = DecodeRecord(file, slice, 2 * slice.length);
            bool same = doubled.size() == 2 * once.size();
            for (std::size_t k = 0; same && k < once.size(); ++k)
                same = doubled[2 * k] == once[k] && doubled[2 * k + 1] == once[k];
            EXPECT_TRUE(same) << what << ": every sample twice";
        }
    }
}

TEST(SampleBankBuilder, TheSameSourcesGiveTheSameBytes)
{
    TemporaryFolder folder("repeat");
    const std::vector<SourceSound> sounds = WriteFiveSounds(folder.Path());
    Bank first, second;
    std::string error;
    // 44100 Hz is a converted rate, so the check covers the float conversion as well as the
    // encoder.
    ASSERT_TRUE(BuildBank(sounds, 44100, first, error));
    ASSERT_TRUE(BuildBank(sounds, 44100, second, error));
    EXPECT_EQ(first.bytes, second.bytes);
}

TEST(SampleBankBuilder, ARebuildTouchesOnlyTheFilesThatChange)
{
    TemporaryFolder folder("rebuild");
    WriteFiveSounds(folder.Path());
    const fs::path out = folder.Path() / "out", index = folder.Path() / "index.cpp";
    std::string error;
    ASSERT_TRUE(BuildFiles(folder.Path(), out, index, error)) << error;
    std::vector<fs::path> files = {index};
    for (const std::int32_t rate : names::kBankRates)
        files.push_back(out / BankName(rate));
    // The files are made an hour old so that a rewrite shows whatever the file system's time
    // resolution is; two runs in quick succession could otherwise carry equal times.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& file : files)
        fs::last_write_time(file, old);

    ASSERT_TRUE(BuildFiles(folder.Path(), out, index, error)) << error;
    for (const fs::path& file : files)
        EXPECT_EQ(fs::last_write_time(file), old) << file.filename() << ": the same bytes are not written again";

    // Another click changes every bank and the index's offsets of it.
    const Bytes click = EncodeStream(Sound(90, 9), names::kSourceRate);
    // click_00 is the last slice, so its offset stays and the index changes through its length: 85
    // samples become 90 in the source-rate bank.
    WriteBytes(folder.Path() / "click_00.flac", click.data(), click.size());
    ASSERT_TRUE(BuildFiles(folder.Path(), out, index, error)) << error;
    for (const fs::path& file : files)
        EXPECT_GT(fs::last_write_time(file), old) << file.filename();
}

// Each bank's file list: a stored sound file list bound to its script,
// offered under the bank's resource name, its slices as one-channel files
// that are not streamed, in bank order.
TEST(SampleBankBuilder, TheFileListsNameEverySliceOfTheirBank)
{
    // The banks are written by hand with empty bytes, since the file list takes only the rate and
    // the slices' names and lengths. The totals expected are (160000 + 2400) * 4 = 649600 and
    // (320000 + 4800) * 4 = 1299200.
    const std::vector<Bank> banks = {{24000, {}, {{"pad_00", 4, 160000}, {"hit_01", 9000, 2400}}},
                                     {48000, {}, {{"pad_00", 4, 320000}, {"hit_01", 18000, 4800}}}};
    rapidjson::Document content;
    content.Parse(FileListContent(banks).c_str());
    ASSERT_FALSE(content.HasParseError());
    const rapidjson::Value& objects = content["objects"];
    ASSERT_EQ(objects.Size(), 2u);
    for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
    {
        const Bank& bank = banks[i];
        const rapidjson::Value& list = objects[i];
        const std::string name = "samples_" + std::to_string(bank.rate);
        SCOPED_TRACE(name);
        EXPECT_STREQ(list["name"].GetString(), name.c_str());
        EXPECT_STREQ(list["class"].GetString(), "QuarnBehaviour");
        EXPECT_EQ(std::string(list["resource"].GetString()), "Audio/" + name);
        const rapidjson::Value& fields = list["fields"];
        EXPECT_TRUE(fields["m_GameObject"].IsNull());
        EXPECT_STREQ(fields["m_Script"]["ref"].GetString(), kFileListScript);
        EXPECT_STREQ(fields["m_Script"]["file"].GetString(), "globalgamemanagers");
        EXPECT_EQ(fields["sampleRate"].GetInt(), bank.rate);
        const rapidjson::Value& files = fields["files"];
        ASSERT_EQ(files.Size(), bank.slices.size());
        std::int64_t size = 0;
        for (rapidjson::SizeType k = 0; k < files.Size(); ++k)
        {
            EXPECT_STREQ(files[k]["name"].GetString(), bank.slices[k].name.c_str());
            EXPECT_STREQ(files[k]["path"].GetString(), bank.slices[k].name.c_str());
            EXPECT_EQ(files[k]["channels"].GetInt(), 1);
            EXPECT_EQ(files[k]["frames"].GetInt(), bank.slices[k].length);
            EXPECT_EQ(files[k]["streaming"].GetInt(), 0);
            size += bank.slices[k].length * 4;
        }
        EXPECT_EQ(fields["totalSize"].GetInt(), size);
    }
}

TEST(SampleBankBuilder, SourcesAndManifestsItCannotUseAreRefused)
{
    struct Case
    {
        const char* name;
        std::string manifest;
        // A source written as pluck_00.flac: (channels, bits, rate).
        unsigned channels, bits, rate;
        // A part of the error line, enough to show that the intended rule refused the case and not
        // an earlier one.
        const char* reason;
    };
    // pluck_00.flac is the only source written, so a manifest that names pluck_01 stands for the
    // missing file. A case goes wrong in one way and is right otherwise, so that its reason is the
    // one reported.
    const Case cases[] = {
        {"a stereo source", Manifest({"pluck_00"}), 2, 16, 24000, "is not mono 16-bit 24000 Hz (2 channels"},
        {"a 24-bit source", Manifest({"pluck_00"}), 1, 24, 24000, "24 bits"},
        {"a source at 44100 Hz", Manifest({"pluck_00"}), 1, 16, 44100, "44100 Hz)"},
        {"a missing source", Manifest({"pluck_01"}), 1, 16, 24000, "pluck_01.flac: is not a readable FLAC file"},
        {"a manifest that is no JSON", "{\"slices\": [", 1, 16, 24000, "is not a JSON object"},
        {"a manifest at another rate", Manifest({"pluck_00"}, 48000), 1, 16, 24000, "\"sampleRate\" must be 24000"},
        {"an empty slice list", Manifest({}), 1, 16, 24000, "\"slices\" must be a list of slice names"},
        {"a name listed twice", Manifest({"pluck_00", "pluck_00"}), 1, 16, 24000, "\"pluck_00\" is listed twice"},
        {"a name of no family", Manifest({"song_00"}), 1, 16, 24000, "is not a slice name"},
        {"a name that would leave its string", "{\"sampleRate\": 24000, \"slices\": [\"pluck_0\\\"\"]}", 1, 16, 24000,
         "is not a slice name"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder("refused");
        WriteText(folder.Path() / names::kManifestFile, c.manifest);
        // 200 frames in each case: a stereo source needs 400 interleaved values.
        const Bytes source = EncodeFlac(std::vector<std::int32_t>(200 * c.channels, 100), c.channels, c.bits, c.rate);
        // Proves that libFLAC took the odd layout, so a refusal below comes from reading the
        // source or the manifest.
        ASSERT_FALSE(source.empty()) << c.name;
        WriteBytes(folder.Path() / "pluck_00.flac", source.data(), source.size());

        std::string error;
        EXPECT_FALSE(BuildFiles(folder.Path(), folder.Path() / "out", folder.Path() / "index.cpp", error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // BuildFiles reads the manifest and the sources before it makes the out folder, so even
        // the folder must be missing.
        EXPECT_FALSE(fs::exists(folder.Path() / "out")) << c.name << ": nothing is written";
        EXPECT_FALSE(fs::exists(folder.Path() / "index.cpp")) << c.name;
    }
}

TEST(SampleBankBuilder, TheProgramSaysWhatItRefused)
{
    TemporaryFolder folder("program");
    // The folder holds no manifest, which is what the program has to refuse. Standard error goes
    // to a file to be read below.
    const std::string command = std::string(OMBRA_SAMPLEBANK) + " --sounds '" + folder.Path().string() + "' --out '" +
                                folder.Path().string() + "/out' --index '" + folder.Path().string() +
                                "/index.cpp' 2>'" + folder.Path().string() + "/errors.txt'";
    const int status = std::system(command.c_str());
    // system returns a wait status, so the exit code may be taken only after WIFEXITED. A shell
    // that cannot find the program exits with 127, which the test for 1 tells from a refusal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const Bytes errors = ReadBytes(folder.Path() / "errors.txt");
    EXPECT_NE(std::string(errors.begin(), errors.end()).find("ombra-samplebank: "), std::string::npos);
}

// ---- The game's banks, as the build made them --------------------------------------

const fs::path kSounds = fs::path(OMBRA_ASSETS_FOLDER) / "Game" / "Sounds";

std::vector<std::string> GameSliceNames()
{
    std::vector<std::string> list;
    std::string error;
    EXPECT_TRUE(ReadManifest(kSounds / names::kManifestFile, list, error)) << error;
    return list;
}

TEST(GameSampleBanks, EverySliceOfTheSourceBankIsItsSoundFile)
{
    const std::vector<std::string> list = GameSliceNames();
    EXPECT_GE(list.size(), 60u);
    EXPECT_LE(list.size(), 200u);
    const Bytes bank = ReadBytes(fs::path(OMBRA_SAMPLE_BANKS) / BankName(names::kSourceRate));
    const std::vector<BankSlice> slices = WalkBank(bank, list);
    ASSERT_EQ(slices.size(), list.size());
    for (const BankSlice& walked : slices)
    {
        Samples source;
        std::string error;
        ASSERT_TRUE(ReadSource(kSounds / (walked.name + ".flac"), source, error)) << error;
        // The walk leaves length at 0, so it is filled from the sound file; the stream's own count
        // is then held against it before decoding.
        BankSlice slice = walked;
        slice.length = static_cast<std::int32_t>(source.size());
        // Sounds rendered again after the banks were built: the record holds
        // the earlier render.
        ASSERT_EQ(StreamSamples(NativePlugins::SliceRecord(bank, slice.offset)), slice.length)
            << slice.name << ": the built bank is older than its sound file; build the banks again";
        EXPECT_EQ(DecodeRecord(bank, slice, slice.length), source) << slice.name;
    }
}

// The index the game compiles in and the banks it reads come from one run
// of the builder: every row's record lies in its bank, its stream holds
// exactly the row's samples and decodes to them, and the rows name every
// record of every bank. A row of a bank another run wrote would find a
// stream of other samples at its offset.
TEST(GameSampleBanks, EveryRowOfTheIndexIsARecordOfItsLengthInItsBank)
{
    const Bytes indexBytes = ReadBytes(OMBRA_SAMPLE_BANK_INDEX);
    std::istringstream index(std::string(indexBytes.begin(), indexBytes.end()));
    std::vector<Bank> banks;
    // Reads back the rows IndexSource prints. An OpenBank line starts a new bank and the
    // RegisterSlice lines after it belong to it; other lines match neither text and are passed
    // over.
    for (std::string line; std::getline(index, line);)
    {
        const std::string open = "OpenBank(quarn::Str(\"samples\"), ";
        const std::string row = "RegisterSlice(quarn::Str(\"";
        if (const std::size_t at = line.find(open); at != std::string::npos)
            banks.push_back({std::atoi(line.c_str() + at + open.size()), {}, {}});
        else if (const std::size_t at = line.find(row); at != std::string::npos && !banks.empty())
        {
            BankSlice slice;
            // end is the closing quote of the name. In RegisterSlice(quarn::Str("pad_00"), 4,
            // 8000); the scan starts at that quote and reads 4 and 8000.
            const std::size_t end = line.find('"', at + row.size());
            ASSERT_NE(end, std::string::npos) << line;
            slice.name = line.substr(at + row.size(), end - at - row.size());
            ASSERT_EQ(std::sscanf(line.c_str() + end, "\"), %d, %d);", &slice.offset, &slice.length), 2) << line;
            banks.back().slices.push_back(slice);
        }
    }
    ASSERT_EQ(banks.size(), names::kBankRates.size());
    const std::vector<std::string> list = GameSliceNames();
    for (std::size_t b = 0; b < banks.size(); ++b)
    {
        const std::int32_t rate = names::kBankRates[b];
        ASSERT_EQ(banks[b].rate, rate);
        const Bytes file = ReadBytes(fs::path(OMBRA_SAMPLE_BANKS) / BankName(rate));
        const std::vector<BankSlice> walked = WalkBank(file, list);
        ASSERT_EQ(banks[b].slices.size(), walked.size()) << rate;
        for (std::size_t i = 0; i < walked.size(); ++i)
        {
            const BankSlice& slice = banks[b].slices[i];
            const std::string what = std::to_string(rate) + " Hz " + slice.name;
            EXPECT_EQ(slice.name, walked[i].name) << what;
            EXPECT_EQ(slice.offset, walked[i].offset) << what;
            EXPECT_EQ(StreamSamples(NativePlugins::SliceRecord(file, slice.offset)), slice.length) << what;
            Samples samples(std::size_t(slice.length), 0);
            EXPECT_TRUE(NativePlugins::DecodeFlacSlice(samples, slice.length, file, slice.offset)) << what;
        }
    }
}

// A line melody's note: its family is a stop shape's or "line".
bool IsMelodyNote(const std::string& name)
{
    // The part before the first underscore: circle_03 gives circle. Without an underscore find
    // returns npos and the whole name is the family.
    const std::string family = name.substr(0, name.find('_'));
    for (const char* melody :
         {"circle", "triangle", "square", "cross", "diamond", "leaf", "gem", "pentagon", "star", "drop", "line"})
        if (family == melody)
            return true;
    return false;
}

TEST(GameSampleBanks, TheSoundsSitOnTheStepGridAndStayUnderFourMegabytes)
{
    std::uintmax_t bytes = 0;
    for (const std::string& name : GameSliceNames())
    {
        Samples source;
        std::string error;
        ASSERT_TRUE(ReadSource(kSounds / (name + ".flac"), source, error)) << error;
        // The first match in the chain decides, so root_01 and root_02 are picked by their full
        // names, and a chord is two steps long only if its name ends in 1. Names that match
        // nothing are a step plus one sample. The fixed lengths are at 24000 Hz: 2400 samples are
        // 0.1 s, 6000 are 0.25 s and 48000 are 2 s.
        const auto length = static_cast<std::int32_t>(source.size());
        // The sound modules' loops, swoosh and taps, and the reference tone,
        // have lengths of their own.
        const std::int32_t expected =
            name.starts_with("pad_") ? 8 * names::kStepSamples
            : name == "root_01"      ? 4 * names::kStepSamples
            : name.starts_with("bell_") || name == "root_02" || (name.starts_with("chord_") && name.ends_with("1"))
                ? 2 * names::kStepSamples
            : name.starts_with("click_")     ? 2400
            : name.starts_with("swell_")     ? 24000
            : name.starts_with("drone_")     ? 48000
            : name.starts_with("swoosh_")    ? 12000
            : name.starts_with("button_")    ? 3600
            : name.starts_with("reference_") ? 12000
            : IsMelodyNote(name)             ? 6000
                                             : names::kStepSamples + 1;
        EXPECT_EQ(length, expected) << name;
        bytes += fs::file_size(kSounds / (name + ".flac"));
    }
    EXPECT_LT(bytes, 4u * 1024 * 1024);
}

TEST(GameSampleBanks, NamedSlicesDecodeToWavFilesSoxReads)
{
    OMBRA_REQUIRE_PROGRAMS("soxi", "sox");
    TemporaryFolder folder("probe");
    const std::vector<std::string> list = GameSliceNames();
    for (const std::int32_t rate : names::kBankRates)
    {
        const Bytes bank = ReadBytes(fs::path(OMBRA_SAMPLE_BANKS) / BankName(rate));
        const std::vector<BankSlice> slices = WalkBank(bank, list);
        for (const char* name : {"pad_00", "pluck_03", "noise_02"})
        {
            const auto it =
                std::find_if(slices.begin(), slices.end(), [&](const BankSlice& s) { return s.name == name; });
            ASSERT_NE(it, slices.end()) << name;
            BankSlice slice = *it;
            slice.length = StreamSamples(NativePlugins::SliceRecord(bank, slice.offset));
            ASSERT_GT(slice.length, 0) << name;
            const Samples samples = DecodeRecord(bank, slice, slice.length);
            const fs::path wav = folder.Path() / (std::string(name) + "_" + std::to_string(rate) + ".wav");
            {
                // The block around the stream closes the file before soxi opens it.
                std::ofstream out(wav, std::ios::binary);
                const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
                auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
                auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
                // A 44-byte WAV header. 36 is what follows the size field before the samples: 4
                // for WAVE, 24 for the fmt chunk and 8 for the head of the data chunk. The two
                // ones are PCM and one channel.
                out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
                // Bytes per second are rate * 2, 48000 for 24000 Hz, followed by 2 bytes per frame
                // and 16 bits per sample.
                u32(std::uint32_t(rate)), u32(std::uint32_t(rate) * 2), u16(2), u16(16), out.write("data", 4);
                u32(dataBytes);
                out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
            }
            const std::string info = folder.Path().string() + "/info.txt";
            // info.txt gets the rate on line one, the channel count on line two and the RMS line
            // last. sox prints its statistics to standard error, hence 2>&1, and grep's status
            // fails the command when the line is missing.
            const std::string command = "soxi -r '" + wav.string() + "' > '" + info + "' && soxi -c '" + wav.string() +
                                        "' >> '" + info + "' && sox '" + wav.string() +
                                        "' -n stat 2>&1 | grep 'RMS     amplitude' >> '" + info + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << name;
            const Bytes text = ReadBytes(info);
            const std::string lines(text.begin(), text.end());
            EXPECT_EQ(lines.substr(0, lines.find('\n')), std::to_string(rate)) << name;
            EXPECT_NE(lines.find("\n1\n"), std::string::npos) << name << ": mono";
            // The number follows the last colon of the text, and atof skips the spaces before it.
            // Silence would give 0.
            const double rms = std::atof(lines.substr(lines.rfind(':') + 1).c_str());
            EXPECT_GT(rms, 0.01) << name << " at " << rate << " is heard";
        }
    }
}

TEST(GameSampleBanks, TheRecipesRenderTheCommittedSoundsByteForByte)
{
    OMBRA_REQUIRE_PROGRAMS("sox");
    TemporaryFolder folder("synth");
    const fs::path script = fs::path(OMBRA_ASSETS_FOLDER).parent_path() / "Tools" / "SoundSynth" / "synth.sh";
    const std::string command = "bash '" + script.string() + "' '" + folder.Path().string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::size_t files = 0;
    // Goes over the folder itself and not the manifest's list, so the manifest file, which lies
    // there too, must be rendered as well.
    for (const fs::directory_entry& entry : fs::directory_iterator(kSounds))
    {
        const fs::path rendered = folder.Path() / entry.path().filename();
        ASSERT_TRUE(fs::exists(rendered)) << entry.path().filename();
        EXPECT_EQ(ReadBytes(rendered), ReadBytes(entry.path())) << entry.path().filename();
        ++files;
    }
    // The loop has found a rendered file for each committed one, so equal counts mean that there
    // are no extra ones.
    EXPECT_EQ(files, std::size_t(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator())))
        << "the recipes make no file that is not committed";
}

}  // namespace sample_bank_builder_tests
