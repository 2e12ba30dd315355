// The real outputs: SDL's device path captured by SDL's disk driver (what
// the device callback hands SDL, measured with sox), SDL's dummy driver,
// SDL's device list as drivers (ids, changes, reopening while running), and
// the WAV writers (lockstep byte for byte, real time, the header kept valid,
// the size limit). SDL's drivers are chosen here, never a sound card.

#include <samplerate.h>
#include <xxhash.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/SoundFixtures.h"

namespace audiokit_outputs
{
using namespace audiokit_test;
using namespace audiokit_fixtures;
using Clock = std::chrono::steady_clock;

constexpr auto kWatchdog = std::chrono::seconds(20);
constexpr int kRate = 48000;
constexpr unsigned int kBlock = 512;

// Sets an environment variable for the scope.
class ScopedEnvironment
{
public:
    // getenv may return a pointer into storage that setenv changes, so the old value is copied
    // first. An unset variable is remembered apart from an empty one. SDL reads its driver
    // variables when it starts audio, so the object must exist before the kit that opens it.
    ScopedEnvironment(const char* name, const std::string& value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_Had = old != nullptr;
        if (old)
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_Had)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Old;
};

// What `sox ... -n stat` says: its rough frequency and RMS amplitude.
struct SoxStat
{
    bool ran = false;
    double frequency = 0.0;
    double rms = 0.0;
    std::string output;
};

SoxStat Sox(const std::string& arguments)
{
    SoxStat stat;
    std::FILE* pipe = popen(("sox " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return stat;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
    {
        stat.output += line;
        // Each line is tried against both patterns; sscanf leaves the value alone when the text
        // before the number differs, so the fields keep 0.0 unless their line turns up.
        std::sscanf(line, "Rough   frequency: %lf", &stat.frequency);
        std::sscanf(line, "RMS     amplitude: %lf", &stat.rms);
    }
    stat.ran = pclose(pipe) == 0;
    return stat;
}

// sox is installed by Tools/install-deps.sh; under CI a missing one fails.
bool HaveSox()
{
    return std::system("sox --version >/dev/null 2>&1") == 0;
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in.
// It belongs in the body of a test, where that return ends the test.
#define REQUIRE_SOX()                                               \
    do                                                              \
    {                                                               \
        if (!HaveSox())                                             \
        {                                                           \
            const char* ci = std::getenv("CI");                     \
            if (ci && std::string(ci) == "true")                    \
                FAIL() << "sox is missing (Tools/install-deps.sh)"; \
            GTEST_SKIP() << "sox is not installed";                 \
        }                                                           \
    } while (false)

std::uint64_t ClockOf(System* system)
{
    unsigned int hi = 0;
    unsigned int lo = 0;
    EXPECT_EQ(system->getDSPClock(&hi, &lo), OK);
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. With hi = 1 and lo
    // = 5 the result is 4294967301.
    return (std::uint64_t(hi) << 32) | lo;
}

AudioKitTesting::OutputStats StatsOf(System* system)
{
    AudioKitTesting::OutputStats stats;
    EXPECT_EQ(AudioKitTesting::GetOutputStats(system, &stats), OK);
    return stats;
}

// Polls every 0.1 ms: the disk capture stops well within a block of its end.
template <class F>
bool WaitFor(F&& done)
{
    const Clock::time_point deadline = Clock::now() + kWatchdog;
    while (!done())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// A system of `output` at 48000 Hz in blocks of 512 (or `block`), with a
// 440 Hz sine of amplitude 0.5 looping at the centre (a second of it: a
// whole number of periods, so the loop is seamless).
struct ToneKit
{
    // Only configures the system; init is a separate call, so a test can first set thread hooks, a
    // file path, a clock or a callback. The checks are EXPECT because ASSERT does not compile in a
    // constructor.
    ToneKit(OutputType output, SoundFormat format, SpeakerMode mode = SPEAKERMODE_STEREO, unsigned int block = kBlock)
    {
        EXPECT_EQ(System_Create(&system), OK);
        EXPECT_EQ(system->setOutput(output), OK);
        EXPECT_EQ(system->setSpeakerMode(mode), OK);
        EXPECT_EQ(system->setSoftwareFormat(kRate, format, 0, 8, RESAMPLER_LINEAR), OK);
        EXPECT_EQ(system->setDSPBufferSize(block, 4), OK);
    }
    ~ToneKit()
    {
        // Reached also when an ASSERT has left the test early or after an explicit close, so
        // release is called on running, closed and never initialised systems alike.
        if (system)
        {
            EXPECT_EQ(system->release(), OK);
        }
    }
    Result Init() { return system->init(32, INIT_NORMAL, nullptr); }
    void PlayTone()
    {
        const std::vector<float> tone = Sine(440.0, 0.5, kRate, kRate);
        CreateSoundExInfo info = {};
        info.cbsize = sizeof info;
        // Raw data has no header, so the size, channel count, rate and format given here are all
        // there is to describe it: 48000 floats make 192000 bytes.
        info.length = unsigned(tone.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        info.format = SOUND_FORMAT_PCMFLOAT;
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(tone.data()), OPENMEMORY | OPENRAW | LOOP_NORMAL,
                                      &info, &sound),
                  OK);
        EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, false, nullptr), OK);
    }
    System* system = nullptr;
};

// The mixer's own level of the tone: the RMS of one side of 2 s of it.
double MixerRms()
{
    // The manual output mixes on request, without a device to wait for, so the reference level
    // does not depend on timing.
    ToneKit kit(OUTPUTTYPE_MANUAL, SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(kit.Init(), OK);
    kit.PlayTone();
    // Whole blocks only: 96000 / 512 is 187.5, which gives 187 blocks or 95744 frames, a little
    // under 2 s.
    const int blocks = 2 * kRate / int(kBlock);
    std::vector<float> out(std::size_t(blocks) * kBlock * 2);
    EXPECT_EQ(AudioKitTesting::MixBlocks(kit.system, blocks, out.data()), OK);
    double sum = 0.0;
    // The samples are interleaved, so steps of two stay on the first channel, the one that sox
    // picks with `remix 1`.
    for (std::size_t i = 0; i < out.size(); i += 2)
        sum += double(out[i]) * out[i];
    return std::sqrt(sum / double(out.size() / 2));
}

// `soxEncoding` and `bytes` must describe the same samples as `format`: a raw capture carries no
// header from which sox could tell a mismatch.
struct DiskCase
{
    const char* name;
    SoundFormat format;
    const char* soxEncoding;
    int bytes;
};

class SdlDiskOutput : public testing::TestWithParam<DiskCase>
{
};

TEST_P(SdlDiskOutput, CapturesTwoSecondsOfTheToneAtItsFrequencyAndLevel)
{
    REQUIRE_SOX();
    const DiskCase& row = GetParam();
    TempDir folder;
    const std::string capture = folder.Path() + "/capture.raw";
    // Blocks of 480 frames: 2 s is 200 of them. SDL's driver thread goes on
    // writing blocks between the moment the wait sees 2 s delivered and the
    // close, so on a loaded machine the capture can run a few blocks over:
    // it must hold 2 s and stop within a quarter of a second after them.
    constexpr unsigned int block = 480;
    constexpr std::int64_t slackBlocks = 25;
    std::uint64_t lead = 0;
    {
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", capture);
        ToneKit kit(OUTPUTTYPE_SDL, row.format, SPEAKERMODE_STEREO, block);
        ASSERT_EQ(kit.Init(), OK) << "SDL's disk driver opens";
        // What init mixed ahead (silence) comes first; then the tone.
        lead = ClockOf(kit.system);
        kit.PlayTone();
        const std::uint64_t frames = lead + 2 * std::uint64_t(kRate);
        // Waits on frames handed to SDL rather than on the mixer's clock, which is ahead of them
        // by what has been mixed but not yet played.
        ASSERT_TRUE(WaitFor([&] { return StatsOf(kit.system).framesDelivered >= frames; }));
        ASSERT_EQ(kit.system->close(), OK);
    }
    const Bytes bytes = TempDir::Read(capture);
    // Bytes of the lead and the 2 s in stereo. The 2 s alone are 96000 * 2 * 4 = 768000 for float
    // and 384000 for 16 bit.
    const std::int64_t expected = (2 * kRate + std::int64_t(lead)) * 2 * row.bytes;
    const std::int64_t blockBytes = std::int64_t(block) * 2 * row.bytes;
    EXPECT_GE(std::int64_t(bytes.size()), expected - blockBytes) << "2 s captured";
    EXPECT_LE(std::int64_t(bytes.size()), expected + slackBlocks * blockBytes) << "the close stops the capture";
    // The `s` suffix makes trim count samples: the silent lead is cut off so that it does not pull
    // down the RMS, and one side is measured, as in MixerRms.
    const SoxStat stat =
        Sox("-t raw -r 48000 -e " + std::string(row.soxEncoding) + " -b " + std::to_string(8 * row.bytes) + " -c 2 " +
            capture + " -n trim " + std::to_string(lead) + "s remix 1 stat");
    ASSERT_TRUE(stat.ran) << stat.output;
    EXPECT_GT(stat.rms, 0.1) << "not silent";
    EXPECT_NEAR(stat.frequency, 440.0, 4.4) << stat.output;
    // 0.5 dB is about 6 % of amplitude. Comparing with a measured level, not with 0.5 / sqrt(2),
    // keeps any gain the mixer applies at the centre out of the result.
    EXPECT_NEAR(20.0 * std::log10(stat.rms / MixerRms()), 0.0, 0.5) << "dB against the mixer's own level";
}

INSTANTIATE_TEST_SUITE_P(Outputs, SdlDiskOutput,
                         testing::Values(DiskCase{"Float", SOUND_FORMAT_PCMFLOAT, "floating-point", 4},
                                         DiskCase{"Pcm16", SOUND_FORMAT_PCM16, "signed-integer", 2}),
                         [](const testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

TEST(SdlOutput, TheDummyDriverOpensPullsAndDiscards)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    ToneKit kit(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
    ASSERT_EQ(kit.Init(), OK);
    kit.PlayTone();
    const std::uint64_t start = ClockOf(kit.system);
    // 4 blocks of 512 are 2048 frames. Frames delivered past this starting clock cannot come from
    // init, so the wait below needs the mixer thread.
    EXPECT_GE(start, 4u * kBlock) << "init fills the ring first";
    // Past what init mixed ahead, the mixer thread's blocks.
    ASSERT_TRUE(WaitFor([&] { return StatsOf(kit.system).framesDelivered >= start + kRate / 4; }));
    EXPECT_GT(ClockOf(kit.system), start) << "the mixer thread keeps ahead of SDL";
    ASSERT_EQ(kit.system->close(), OK);
}

// A mixer thread whose start takes a fifth of a second, as the engine's
// attaching it to its runtime may while the engine loads.
void SlowMixerStart(const char* name, void*)
{
    if (std::string(name) == "OmbraAudioMixer")
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(SdlOutput, TheStartUpCushionCoversASlowMixerThreadStart)
{
    // A ring of the buffer count alone (4 blocks, about 43 ms here) would
    // run dry while the thread starts.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    ToneKit kit(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
    ASSERT_EQ(kit.system->setThreadCallbacks(&SlowMixerStart, nullptr, nullptr), OK);
    ASSERT_EQ(kit.Init(), OK);
    // 0.35 s is 16800 frames, more than the 9600 that the device plays in the 200 ms the thread
    // sleeps; the 4 blocks alone are 2048.
    EXPECT_GE(ClockOf(kit.system), std::uint64_t(0.35 * kRate)) << "init mixes the cushion ahead";
    kit.PlayTone();
    // Half a second of delivery spans the delayed start, so an underrun during it would already be
    // counted.
    ASSERT_TRUE(WaitFor([&] { return StatsOf(kit.system).framesDelivered >= kRate / 2; }));
    EXPECT_EQ(StatsOf(kit.system).underruns, 0u) << "the device played the cushion meanwhile";
    ASSERT_EQ(kit.system->close(), OK);
}

int g_ListChanges = 0;

Result CountListChanges(System*, SystemCallbackType type, void*, void*)
{
    if (type == SYSTEMCALLBACKTYPE_DEVICELISTCHANGED)
        ++g_ListChanges;
    return OK;
}

std::vector<unsigned char> IdOf(const std::string& name)
{
    // The canonical form fixes the byte order of the hash, so the 16 bytes are the same on little
    // and big endian machines. The raw struct's bytes would not be.
    const XXH128_hash_t hash = XXH3_128bits(name.data(), name.size());
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return std::vector<unsigned char>(canonical.digest, canonical.digest + 16);
}

TEST(SdlDevices, DriversAreSdlDevicesWhoseChangesCallBackAndReopenWhileRunning)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    std::string real;
    {
        // A system can list its drivers before init. The probe fetches a name that SDL really
        // knows, since the list set below replaces SDL's and its first entry has to open.
        ToneKit probe(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
        int count = 0;
        ASSERT_EQ(probe.system->getNumDrivers(&count), OK);
        ASSERT_GE(count, 1) << "SDL's dummy driver has its one device";
        char name[64];
        ASSERT_EQ(probe.system->getDriverInfo(0, name, sizeof name, nullptr), OK);
        real = name;
    }
    const std::string longName = "A device whose name goes on for longer than sixty-four characters in all";
    const std::vector<std::string> two = {real, longName};
    AudioKitTesting::SetDeviceList(&two);
    g_ListChanges = 0;
    {
        ToneKit kit(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
        ASSERT_EQ(kit.system->setCallback(CountListChanges), OK);
        int count = 0;
        ASSERT_EQ(kit.system->getNumDrivers(&count), OK);
        ASSERT_EQ(count, 2);
        char name[64];
        unsigned char id[16];
        // The name has 72 characters and the buffer 64, so 63 arrive with the terminating null.
        // The id is made from the full name, so long names with the same first 63 characters stay
        // apart.
        ASSERT_EQ(kit.system->getDriverInfo(1, name, sizeof name, id), OK);
        EXPECT_EQ(std::string(name), longName.substr(0, 63));
        EXPECT_EQ(std::vector<unsigned char>(id, id + 16), IdOf(longName)) << "the XXH128 of the whole name";
        ASSERT_EQ(kit.system->getDriverInfo(0, name, sizeof name, id), OK);
        EXPECT_EQ(std::vector<unsigned char>(id, id + 16), IdOf(real));

        ASSERT_EQ(kit.Init(), OK);
        kit.PlayTone();
        std::uint64_t before = ClockOf(kit.system);
        ASSERT_EQ(kit.system->setDriver(0), OK) << "reopened while running";
        EXPECT_GE(ClockOf(kit.system), before) << "the clock goes on";
        before = ClockOf(kit.system);
        ASSERT_TRUE(WaitFor([&] { return ClockOf(kit.system) > before + 4 * kBlock; }));
        // Entry 1 is in the replaced list only, so SDL cannot open it. The failure must leave the
        // system playing on driver 0, which the selected index and the moving clock then check.
        EXPECT_EQ(kit.system->setDriver(1), ERR_OUTPUT_INIT) << "no such device in SDL";
        int selected = -1;
        ASSERT_EQ(kit.system->getDriver(&selected), OK);
        EXPECT_EQ(selected, 0) << "the previous one plays again";
        before = ClockOf(kit.system);
        ASSERT_TRUE(WaitFor([&] { return ClockOf(kit.system) > before + 4 * kBlock; }));

        // The list in force since before the system was made is no change. Removing entry 1 is
        // reported by the next update, once; the update after that stays silent.
        ASSERT_EQ(kit.system->update(), OK);
        EXPECT_EQ(g_ListChanges, 0);
        const std::vector<std::string> one = {real};
        AudioKitTesting::SetDeviceList(&one);
        ASSERT_EQ(kit.system->update(), OK);
        EXPECT_EQ(g_ListChanges, 1) << "one callback for the removal";
        ASSERT_EQ(kit.system->update(), OK);
        EXPECT_EQ(g_ListChanges, 1);
        ASSERT_EQ(kit.system->getNumDrivers(&count), OK);
        EXPECT_EQ(count, 1);
        ASSERT_EQ(kit.system->close(), OK);
    }
    // Two systems, one list: the same ids.
    {
        ToneKit again(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
        unsigned char id[16];
        ASSERT_EQ(again.system->getDriverInfo(0, nullptr, 0, id), OK);
        EXPECT_EQ(std::vector<unsigned char>(id, id + 16), IdOf(real));
    }
    // The list override is global, so it is lifted for the tests that follow.
    AudioKitTesting::SetDeviceList(nullptr);
}

TEST(SdlDevices, WithoutSdlAudioThereAreNoDrivers)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    ToneKit kit(OUTPUTTYPE_AUTODETECT, SOUND_FORMAT_PCMFLOAT);
    int count = -1;
    ASSERT_EQ(kit.system->getNumDrivers(&count), OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(kit.Init(), OK) << "autodetect falls back to no sound";
    ASSERT_EQ(kit.system->close(), OK);
    // Naming SDL explicitly allows no fallback: the same condition that autodetect survives is an
    // error here.
    ToneKit strict(OUTPUTTYPE_SDL, SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(strict.Init(), ERR_OUTPUT_INIT);
}

// --- the WAV writers ---

struct WavHeader
{
    std::uint32_t riffSize = 0;
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint32_t dataSize = 0;
};

WavHeader HeaderOf(const Bytes& file)
{
    WavHeader header;
    // Shorter than the fixed header of 12 + 24 + 8 bytes: nothing is read past the end, and the
    // zeros returned make the callers' comparisons fail.
    if (file.size() < 44)
        return header;
    // WAV numbers are little endian. The bytes 80 BB 00 00 give 128 + 187 * 256 = 48000. Each byte
    // is widened to unsigned before its shift, so a top byte of 128 or more does not overflow an
    // int.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 | std::uint32_t(file[at + 2]) << 16 |
               std::uint32_t(file[at + 3]) << 24;
    };
    const auto u16 = [&](std::size_t at) { return std::uint16_t(file[at] | file[at + 1] << 8); };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // The offsets are fixed, so this holds for a 16-byte fmt chunk followed directly by the data;
    // a chunk between them would fail here.
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    header.riffSize = u32(4);
    header.tag = u16(20);
    header.channels = u16(22);
    header.rate = u32(24);
    header.bits = u16(34);
    header.dataSize = u32(40);
    return header;
}

// The time the lockstep output sees. It moves only when WriteTone sets it, so the frames written
// do not depend on the machine's speed.
double g_Seconds = 0.0;

double VirtualClock(void*)
{
    return g_Seconds;
}

struct WavCase
{
    const char* name;
    SoundFormat format;
    // The format tag of the fmt chunk: 1 for integer PCM, 3 for IEEE float.
    int tag;
    int bits;
};

class WavOutput : public testing::TestWithParam<WavCase>
{
};

// 1.5 s of the tone into `path` in steps of a tenth of a second; the file
// as it is after the first second, and the clock at the end.
std::uint64_t WriteTone(const WavCase& row, const std::string& path, Bytes* midway)
{
    // Back to zero before the kit exists: a time left over from an earlier run could make the
    // second file differ from the first.
    g_Seconds = 0.0;
    ToneKit kit(OUTPUTTYPE_WAVWRITER_LOCKSTEP, row.format);
    EXPECT_EQ(kit.system->setWavWriterPath(path.c_str()), OK);
    EXPECT_EQ(kit.system->setLockstepClock(VirtualClock, nullptr), OK);
    EXPECT_EQ(kit.Init(), OK);
    kit.PlayTone();
    for (int step = 1; step <= 15; ++step)
    {
        g_Seconds = 0.1 * step;
        EXPECT_EQ(kit.system->update(), OK);
        // 1.2 s in, with the file still open, which leaves 0.2 s of room above the full second of
        // data that the caller requires in the header.
        if (step == 12 && midway)
            *midway = TempDir::Read(path);
    }
    const std::uint64_t clock = ClockOf(kit.system);
    EXPECT_EQ(kit.system->close(), OK);
    return clock;
}

TEST_P(WavOutput, LockstepWritesTheClocksFramesByteForByteWithAValidHeader)
{
    REQUIRE_SOX();
    const WavCase& row = GetParam();
    TempDir folder;
    const std::string first = folder.Path() + "/first.wav";
    const std::string second = folder.Path() + "/second.wav";
    Bytes midway;
    const std::uint64_t frames = WriteTone(row, first, &midway);
    WriteTone(row, second, nullptr);
    const Bytes file = TempDir::Read(first);
    EXPECT_TRUE(file == TempDir::Read(second)) << "two runs, the same bytes";
    const int frameBytes = 2 * row.bits / 8;
    const WavHeader header = HeaderOf(file);
    EXPECT_EQ(header.tag, row.tag);
    EXPECT_EQ(header.channels, 2);
    EXPECT_EQ(header.rate, unsigned(kRate));
    EXPECT_EQ(header.bits, row.bits);
    // 44 is the header up to the data; the RIFF size leaves out the file's first 8 bytes, its own
    // field included.
    EXPECT_EQ(header.dataSize, file.size() - 44);
    EXPECT_EQ(header.riffSize, file.size() - 8);
    EXPECT_EQ(header.dataSize, frames * std::uint64_t(frameBytes)) << "every block from init's first on";
    // While it was written: the sizes of a whole second or more of it.
    const WavHeader during = HeaderOf(midway);
    EXPECT_GE(during.dataSize, std::uint32_t(kRate * frameBytes));
    // While the file is being written its header may lag behind the data, but it must not promise
    // more than the file holds.
    EXPECT_LE(during.dataSize, midway.size() - 44);
    EXPECT_EQ(during.riffSize, during.dataSize + 36);
    const SoxStat stat = Sox(first + " -n remix 1 stat");
    ASSERT_TRUE(stat.ran) << stat.output;
    EXPECT_NEAR(stat.frequency, 440.0, 4.4) << stat.output;
}

INSTANTIATE_TEST_SUITE_P(Outputs, WavOutput,
                         testing::Values(WavCase{"Pcm16", SOUND_FORMAT_PCM16, 1, 16},
                                         WavCase{"Float", SOUND_FORMAT_PCMFLOAT, 3, 32}),
                         [](const testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

TEST(WavOutputLimit, StopsAtTheLimitWithAReportAndAValidFile)
{
    TempDir folder;
    const std::string path = folder.Path() + "/full.wav";
    // 10000 bytes take the place of the 4 GiB limit, so the run stays short. The setting is global
    // and goes back to 0 right after the run, before the checks.
    AudioKitTesting::SetWavDataLimit(10000);
    testing::internal::CaptureStderr();
    const WavCase row{"Pcm16", SOUND_FORMAT_PCM16, 1, 16};
    const std::uint64_t frames = WriteTone(row, path, nullptr);
    const std::string report = testing::internal::GetCapturedStderr();
    AudioKitTesting::SetWavDataLimit(0);
    const Bytes file = TempDir::Read(path);
    const WavHeader header = HeaderOf(file);
    // A stereo 16-bit frame has 4 bytes, so 2500 frames fit, about 52 ms of the 1.5 s.
    EXPECT_EQ(header.dataSize, 10000u / 4 * 4) << "whole frames up to the limit";
    EXPECT_EQ(file.size(), 44 + header.dataSize);
    EXPECT_GT(frames * 4, 10000u) << "the mixer went on";
    EXPECT_NE(report.find("reached the 4 GiB limit of the WAV format"), std::string::npos) << report;
    EXPECT_NE(report.find(path), std::string::npos);
}

TEST(WavOutputRealTime, TheMixerThreadWritesAtThePaceOfRealTime)
{
    TempDir folder;
    const std::string path = folder.Path() + "/live.wav";
    ToneKit kit(OUTPUTTYPE_WAVWRITER, SOUND_FORMAT_PCM16, SPEAKERMODE_MONO);
    ASSERT_EQ(kit.system->setWavWriterPath(path.c_str()), OK);
    ASSERT_EQ(kit.Init(), OK);
    kit.PlayTone();
    const Clock::time_point start = Clock::now();
    // 12000 frames last 0.25 s. The bound below is 0.2 s, which leaves 50 ms, or 2400 frames, for
    // what was mixed or delivered before the timer started.
    ASSERT_TRUE(WaitFor([&] { return StatsOf(kit.system).framesDelivered >= kRate / 4; }));
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.2) << "not faster than real time";
    ASSERT_EQ(kit.system->close(), OK);
    const Bytes file = TempDir::Read(path);
    const WavHeader header = HeaderOf(file);
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.dataSize, file.size() - 44);
    // The statistics are still readable after close. A mono 16-bit frame has 2 bytes.
    EXPECT_EQ(header.dataSize, StatsOf(kit.system).framesDelivered * 2);

    ToneKit missing(OUTPUTTYPE_WAVWRITER, SOUND_FORMAT_PCM16);
    EXPECT_EQ(missing.Init(), ERR_OUTPUT_INIT) << "no file to write";
}
}  // namespace audiokit_outputs
