// Script audio filters: the first sound (a script's sine through the
// listener, sample for sample from the mix and measured in a recorded WAV),
// the blocks the script is handed and the arrays they reuse, bypass and
// disabled behaviours, a throwing script, a restart of the sound system, and
// what happens without audio.

#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

// The audio tests that run scripts do so with the collector in stress mode:
// it runs every 16 managed allocations.
QUARN_TEST_ENVIRONMENT(16);

QUARN_IMAGE("AudioTests.dll", "AudioTests");
QUARN_DEFINE(AudioTests::SineFilter);
QUARN_DEFINE(AudioTests::ProbeFilter);
QUARN_DEFINE(AudioTests::Silent);

using namespace audio_test;
using AudioTests::ProbeFilter;
using AudioTests::SineFilter;

namespace script_filter_tests
{
constexpr int kRate = 48000;
// Frames, not samples: a stereo block is 2 * 1024 = 2048 floats, which is the array length the
// probe tests expect.
constexpr unsigned int kBlock = 1024;

// The frames of `samples` (interleaved stereo) that differ from the sine
// by more than a rounding step, counted from frame 0.
int SineMismatches(const std::vector<float>& samples, int frames)
{
    // Counts samples, so a frame that is off in both channels adds two. The caller must pass at
    // least frames * 2 floats, since nothing here checks the vector's size.
    int mismatches = 0;
    for (int f = 0; f < frames; ++f)
    {
        const float expected = AudioTests::SineSample(f, kRate);
        for (int c = 0; c < 2; ++c)
            mismatches += std::fabs(samples[std::size_t(f) * 2 + std::size_t(c)] - expected) > 1e-7f ? 1 : 0;
    }
    return mismatches;
}

// The frequency of the first channel (interleaved, `channels` wide) over
// `frames` frames from `firstFrame`: the upward zero crossings, placed
// between their two frames, counted over the time from the first to the last.
double MeasuredFrequency(const std::vector<float>& samples, int channels, std::size_t firstFrame, std::size_t frames,
                         int rate)
{
    int crossings = 0;
    double first = 0.0;
    double last = 0.0;
    // Starts one frame in because each step reads the frame before it; the window's first frame
    // serves only as a "before" value.
    for (std::size_t f = firstFrame + 1; f < firstFrame + frames; ++f)
    {
        const float before = samples[(f - 1) * std::size_t(channels)];
        const float after = samples[f * std::size_t(channels)];
        // Strict on one side and loose on the other, so a sample of exactly zero is counted once:
        // in -0.1, 0.0, 0.1 the first pair is a crossing and the second is not. It also keeps
        // before - after below zero, so the division that follows cannot be by zero.
        if (!(before < 0.0f && after >= 0.0f))
            continue;
        // Linear interpolation between the two frames. With before = -0.25 and after = 0.75 this
        // gives -0.25 / -1.0 = 0.25, a quarter of a frame past f - 1. Whole frame positions would
        // be too coarse for the 0.01 Hz tolerance the callers use.
        const double at = double(f - 1) + double(before) / double(before - after);
        if (crossings++ == 0)
            first = at;
        last = at;
    }
    // N crossings enclose N - 1 periods: crossings at frames 100, 200 and 300 at 48000 Hz give 2 *
    // 48000 / 200 = 480 Hz. With fewer than two there is no span to divide by, and the result is
    // 0, which fails the callers' comparison with 440.
    return crossings > 1 ? double(crossings - 1) * double(rate) / (last - first) : 0.0;
}

// Starts the manager in SetUp, so a test that needs other start settings cannot use this fixture
// and has one of its own further down.
class ScriptFilters : public AudioScriptTest
{
protected:
    void SetUp() override
    {
        AudioScriptTest::SetUp();
        // A static of the script class, shared by its instances. It has to equal the manager's
        // rate, because SineMismatches computes the expected samples with kRate.
        SineFilter::sampleRate = kRate;
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = kRate;
            m.m_DSPBufferSize = int(kBlock);
        });
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    // A listener with a ProbeFilter script on one game object, after one update.
    QuarnBehaviour& ListenerWithProbe(bool enabled = true)
    {
        GameObject& gameObject = MakeGameObject("Ears");
        AddListener(gameObject);
        QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject, enabled);
        manager->Update();
        return script;
    }

    AudioManager* manager = nullptr;
};

// --- the first sound -----------------------------------------------------------------------------

TEST_F(ScriptFilters, TheFirstSoundIsTheScriptsSineThroughTheListener)
{
    struct Case
    {
        const char* name;
        bool listenerFirst;
    };
    // The components are added in both orders, because the unit has to end up at the head of the
    // effect group whichever of the two came first.
    const Case cases[] = {{"listener, then script", true}, {"script, then listener", false}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& gameObject = MakeGameObject(row.name);
        QuarnBehaviour* script = nullptr;
        if (row.listenerFirst)
            AddListener(gameObject);
        script = &AddScript<SineFilter>(gameObject);
        if (!row.listenerFirst)
            AddListener(gameObject);
        manager->Update();
        DSP* dsp = script->GetAudioFilterDSP();
        ASSERT_NE(dsp, nullptr);
        EXPECT_FALSE(IsBypassed(dsp));
        EXPECT_EQ(EffectGroupHead(*manager), dsp);

        // One second and a little more: whole blocks.
        const int blocks = int((kRate + kBlock - 1) / kBlock);
        // The division rounds up: 49023 / 1024 gives 47 blocks, or 48128 frames, enough for the
        // 48000 that are compared. Frame 0 of the mix is held against sample 0 of the sine, so the
        // script must not have run before this call.
        const std::vector<float> mix = Mix(*manager, blocks);
        // The "FX_IgnoreVol" path at volume 1 is linear: the script's samples
        // are the output, sample for sample.
        EXPECT_EQ(SineMismatches(mix, kRate), 0);
        EXPECT_NEAR(MeasuredFrequency(mix, 2, 0, kRate, kRate), 440.0, 0.01);
        // The object goes before the next row, so that its listener and script are not still
        // present when the other order is tried. Its entry is then taken off the fixture's list;
        // pop_back is right only while a row makes a single object.
        DestroyGameObject(gameObject);
        m_GameObjects.pop_back();
    }
}

// The same sine as the WAV output writes it, read back from the file and
// measured: frequency and level.
double s_WavClock = 0.0;
// Time in seconds that moves only when the test adds to s_WavClock, so the length of the recording
// does not depend on how fast the test runs.
double WavClock(void*)
{
    return s_WavClock;
}

struct WavData
{
    int format = 0;  // 1 PCM, 3 float
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples;  // interleaved, in [-1, 1]
};

// Walks the RIFF chunks from byte 12 and returns at the first "data" chunk, so "fmt " has to come
// before it. A chunk that runs past the end, an unsupported sample format or a missing "data"
// chunk gives false, and then wav may be partly filled.
bool ReadWav(const std::string& path, WavData& wav)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    // The bytes go through uint8_t because char may be signed, and a byte such as 0xBB would
    // otherwise extend its sign over the result. The order is little-endian: 0x80, 0xBB reads as
    // 0xBB80 = 48000.
    auto u16 = [&](std::size_t at) { return int(std::uint8_t(bytes[at])) | int(std::uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        // Once past this test, reads inside the chunk's body stay within the buffer, which is why
        // the sample loops check only against size.
        if (body + size > bytes.size())
            return false;
        // The last field read is the two bytes at offset 14, hence the minimum of 16. Longer "fmt
        // " chunks are accepted and their extra bytes ignored.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            wav.format = u16(body);
            wav.channels = u16(body + 2);
            wav.rate = int(u32(body + 4));
            wav.bits = u16(body + 14);
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            if (wav.format == 1 && wav.bits == 16)
                for (std::size_t i = 0; i + 2 <= size; i += 2)
                    wav.samples.push_back(float(std::int16_t(u16(body + i))) / 32768.0f);
            else if (wav.format == 3 && wav.bits == 32)
                for (std::size_t i = 0; i + 4 <= size; i += 4)
                {
                    float value = 0.0f;
                    // Copied rather than read through a float pointer, as the bytes are a char
                    // buffer with no float alignment.
                    std::memcpy(&value, &bytes[body + i], 4);
                    wav.samples.push_back(value);
                }
            else
                return false;
            return true;
        }
        // RIFF chunks start at even offsets, and the pad byte is not part of the size. A chunk at
        // 12 with size 5 has its body at 20 and the next chunk at 26.
        at = body + size + (size & 1u);
    }
    return false;
}

// Separate from ScriptFilters because the output override has to be set before the manager starts,
// and that fixture's SetUp already starts one.
class ScriptFilterWav : public AudioScriptTest
{
};

TEST_F(ScriptFilterWav, TheRecordedSineMeasures440HzAtFullScale)
{
    const std::string path = m_Root + "/sine.wav";
    AudioOutputChoice wav;
    wav.type = OUTPUTTYPE_WAVWRITER_LOCKSTEP;
    wav.clock = &WavClock;
    wav.wavPath = core::string(path.c_str());
    // Set ahead of StartManager, so the manager's sound system opens on the WAV writer.
    SetAudioOutputOverride(&wav);
    s_WavClock = 0.0;
    SineFilter::sampleRate = kRate;
    AudioManager* manager = StartManager([](AudioManager& m) {
        m.m_SampleRate = kRate;
        m.m_DSPBufferSize = 512;
    });
    ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    GameObject& gameObject = MakeGameObject("Ears");
    AddListener(gameObject);
    AddScript<SineFilter>(gameObject);
    // 1.2 s of frames at 50 updates a second.
    for (int frame = 0; frame < 60; ++frame)
    {
        // The clock moves before the update, so each update finds 0.02 s, or 960 frames, newly
        // due. That is not a whole number of 512-frame blocks, so the number of blocks mixed
        // differs between updates.
        s_WavClock += 0.02;
        manager->Update();
    }
    DestroyGameObject(gameObject);
    // The list still holds the object destroyed just above, the only one this test made.
    m_GameObjects.clear();
    DestroyManager();  // closes the file

    WavData data;
    ASSERT_TRUE(ReadWav(path, data));
    ASSERT_EQ(data.rate, kRate);
    ASSERT_EQ(data.channels, 2);
    // 96000 + 19200 samples are 57600 frames, the full 1.2 s. That is 112.5 blocks of 512, so 112
    // whole blocks (57344 frames) would not be enough. It also covers the measured window, which
    // ends at frame 52800.
    ASSERT_GE(data.samples.size(), std::size_t(kRate) * 2 + std::size_t(kRate / 5) * 2);
    // One second from 0.1 s on (the first blocks were mixed before the
    // script was attached).
    const std::size_t first = kRate / 10;
    EXPECT_NEAR(MeasuredFrequency(data.samples, 2, first, kRate, kRate), 440.0, 0.01);
    double peak = 0.0;
    double squares = 0.0;
    for (std::size_t f = first; f < first + kRate; ++f)
        for (int c = 0; c < 2; ++c)
        {
            const double value = data.samples[f * 2 + std::size_t(c)];
            peak = std::max(peak, std::fabs(value));
            squares += value * value;
        }
    EXPECT_NEAR(peak, 1.0, 0.001);
    // The level of a full-scale sine is the square root of one half, about 0.707. One second holds
    // 440 whole periods, so the figure does not depend on the phase at which the window starts.
    EXPECT_NEAR(std::sqrt(squares / (2.0 * kRate)), std::sqrt(0.5), 0.001);
    // Both channels carry the same tone.
    for (std::size_t f = first; f < first + 1000; ++f)
        ASSERT_EQ(data.samples[f * 2], data.samples[f * 2 + 1]) << f;
}

// --- the blocks the script is handed ---------------------------------------------------------------

TEST_F(ScriptFilters, AStereoBlockIsOneArrayOfItsSamplesReusedWithoutAllocating)
{
    ListenerWithProbe();
    Mix(*manager, 2);
    // Exactly one call per block; it also shows that the update inside ListenerWithProbe did not
    // run the script.
    EXPECT_EQ(ProbeFilter::calls.load(), 2);
    EXPECT_EQ(ProbeFilter::lastLength.load(), int(kBlock) * 2);
    EXPECT_EQ(ProbeFilter::lastChannels.load(), 2);
    EXPECT_EQ(manager->GetScriptBufferCache()->GetFilterArrayLength(), int(kBlock) * 2);
    const std::uintptr_t array = ProbeFilter::lastArray.load();

    // Taken after two blocks have run, so whatever the first calls allocate is left out and only
    // repeated blocks are measured.
    const std::uint64_t allocations = quarn::ManagedAllocationCount();
    Mix(*manager, 8);
    EXPECT_EQ(quarn::ManagedAllocationCount(), allocations) << "managed allocations in the steady state";
    EXPECT_EQ(ProbeFilter::lastArray.load(), array);
    EXPECT_EQ(ProbeFilter::calls.load(), 10);
}

TEST_F(ScriptFilters, ADSPBufferChangeRemakesTheCachedArrayForTheNewBlocks)
{
    ListenerWithProbe();
    Mix(*manager, 1);
    // Setting the field alone changes nothing in the running kit; the reload that follows applies
    // it.
    manager->m_DSPBufferSize = 512;
    manager->AwakeFromLoad(kAwakeFromStoredFile);  // restarts the kit, then notifies
    ASSERT_EQ(BlockLength(*manager), 512u);
    // Checked before anything is mixed: the restart itself has to resize the cache. 1024 here is
    // 512 frames of two channels, not kBlock.
    EXPECT_EQ(manager->GetScriptBufferCache()->GetFilterArrayLength(), 1024);

    Mix(*manager, 1);
    EXPECT_EQ(ProbeFilter::lastLength.load(), 1024);
    const std::uintptr_t array = ProbeFilter::lastArray.load();
    const std::uint64_t allocations = quarn::ManagedAllocationCount();
    Mix(*manager, 4);
    EXPECT_EQ(quarn::ManagedAllocationCount(), allocations);
    EXPECT_EQ(ProbeFilter::lastArray.load(), array);
}

TEST_F(ScriptFilters, AnotherLengthGetsAFreshArrayThatIsKeptAsTheSecondLength)
{
    ScriptSampleBuffers& buffers = *manager->GetScriptBufferCache();
    // Held over all the requests below, so that no other holder of the mutex can ask for a length
    // in between and replace the second array.
    Mutex::AutoLock lock(buffers.GetMutex());
    ScriptingArrayPtr cached = buffers.GetFilterArray(int(kBlock) * 2);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(quarn::ScriptingArrayLength(cached), kBlock * 2);
    EXPECT_EQ(buffers.GetFilterArray(int(kBlock) * 2), cached);

    ScriptingArrayPtr mono = buffers.GetFilterArray(int(kBlock));
    ASSERT_NE(mono, nullptr);
    EXPECT_NE(mono, cached);
    EXPECT_EQ(quarn::ScriptingArrayLength(mono), kBlock);
    EXPECT_EQ(buffers.GetFilterArray(int(kBlock)), mono);

    // A third length takes the place of the mono array. From here on mono is only compared as a
    // pointer, since the cache need not keep that array any longer.
    ScriptingArrayPtr third = buffers.GetFilterArray(100);
    EXPECT_NE(third, mono);
    EXPECT_EQ(quarn::ScriptingArrayLength(third), 100u);
    // The configured array is never the one replaced.
    EXPECT_EQ(buffers.GetFilterArray(int(kBlock) * 2), cached);
    // A length of zero gives null and not an empty array, so callers have to handle null.
    EXPECT_EQ(buffers.GetFilterArray(0), nullptr);
}

// --- enabled, disabled, bypass ---------------------------------------------------------------------

// One block handed to the filter's read callback directly, as the kit hands
// it: the output a copy of the input.
struct Block
{
    std::vector<float> in;
    std::vector<float> out;
};

// Calls the callback on the test's own thread, past the kit and its bypass flag, so what comes
// back depends on the filter alone. The output starts as a copy of the input, so a callback that
// writes nothing shows up as out equal to in.
Block CallReadCallback(DSP* dsp, unsigned int frames, int channels)
{
    Block block;
    for (unsigned int i = 0; i < frames * unsigned(channels); ++i)
        block.in.push_back(float(i % 97) / 100.0f);
    block.out = block.in;
    DSPState state{dsp, nullptr, 0};
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, block.in.data(), block.out.data(), frames, channels, channels),
              OK);
    return block;
}

TEST_F(ScriptFilters, ADisabledBehavioursUnitIsBypassedAndItsBlocksPassUntouched)
{
    ProbeFilter::gain = 0.5f;
    QuarnBehaviour& script = ListenerWithProbe(false);
    DSP* dsp = script.GetAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_TRUE(IsBypassed(dsp));
    // The bypassed unit is called all the same, to show that the filter itself leaves the script
    // out while the behaviour is disabled.
    Block block = CallReadCallback(dsp, 64, 2);
    EXPECT_EQ(block.out, block.in);
    EXPECT_EQ(ProbeFilter::calls.load(), 0);

    script.SetEnabled(true);
    // The flag follows SetEnabled at once, with no manager update in between.
    EXPECT_FALSE(IsBypassed(dsp));
    block = CallReadCallback(dsp, 64, 2);
    EXPECT_EQ(ProbeFilter::calls.load(), 1);
    EXPECT_EQ(ProbeFilter::lastLength.load(), 128);
    // Halving a float of this size is exact, so equality can be tested without a tolerance.
    for (std::size_t i = 0; i < block.in.size(); ++i)
        ASSERT_EQ(block.out[i], block.in[i] * 0.5f) << i;

    script.SetEnabled(false);
    EXPECT_TRUE(IsBypassed(dsp));
}

TEST_F(ScriptFilters, AThrowingScriptIsLoggedAndItsBlockPassesWhileTheNextCallsItAgain)
{
    // Calls are counted from 1, so of the two blocks mixed below the first throws and the second
    // goes through.
    ProbeFilter::throwOnOddCalls = true;
    ProbeFilter::gain = 0.25f;
    QuarnBehaviour& script = ListenerWithProbe();
    ReportCapture capture;
    const std::vector<float> mix = Mix(*manager, 2);
    EXPECT_EQ(ProbeFilter::calls.load(), 2);
    // Block 1 threw after writing its array: the silence the kit handed it
    // stays. Block 2 was the script's.
    const std::size_t samples = std::size_t(kBlock) * 2;
    // All 2048 samples must still be zero: what the script wrote to its array before throwing is
    // not copied to the output.
    EXPECT_EQ(std::count(mix.begin(), mix.begin() + std::ptrdiff_t(samples), 0.0f), std::ptrdiff_t(samples));
    EXPECT_EQ(std::count(mix.begin() + std::ptrdiff_t(samples), mix.end(), 0.25f), std::ptrdiff_t(samples));
    const ReportCapture::Report* logged = capture.Find("the filter failed");
    ASSERT_NE(logged, nullptr);
    // The report carries the behaviour's instance ID, which ties the message to the script that
    // threw.
    EXPECT_EQ(logged->instanceID, script.GetInstanceID());
    // The in-callback mark has to be cleared on the throwing path as well, or the filter would
    // seem to be inside a call for good.
    EXPECT_FALSE(FilterOf(script).IsInCallback());
}

TEST_F(ScriptFilters, ARestartGivesTheFiltersNewUnitsWithTheirBypassKept)
{
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    QuarnBehaviour& enabled = AddScript<ProbeFilter>(gameObject);
    QuarnBehaviour& disabled = AddScript<ProbeFilter>(gameObject, false);
    manager->Update();
    DSP* before = enabled.GetAudioFilterDSP();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(disabled.GetAudioFilterDSP(), nullptr);
    EXPECT_EQ(FilterOf(enabled).GetListener(), &listener);
    EXPECT_TRUE(IsBypassed(disabled.GetAudioFilterDSP()));

    manager->m_DSPBufferSize = 256;
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    DSP* after = enabled.GetAudioFilterDSP();
    ASSERT_NE(after, nullptr);
    bool bypass = false;
    // The old pointer serves only as a handle here: the kit answers a released unit with an error,
    // which tells a new unit from one that was merely reconfigured.
    EXPECT_EQ(before->getBypass(&bypass), ERR_INVALID_HANDLE) << "the old unit was released";
    EXPECT_FALSE(IsBypassed(after));
    EXPECT_TRUE(IsBypassed(disabled.GetAudioFilterDSP()));
    // Both units run on the listener's group again: the enabled one is heard.
    ProbeFilter::calls = 0;
    Mix(*manager, 1);
    // Both scripts count into the same static, so one call for one block means the enabled one ran
    // and the disabled one did not.
    EXPECT_EQ(ProbeFilter::calls.load(), 1);
}

TEST_F(ScriptFilters, DestroyingTheScriptReleasesItsUnit)
{
    QuarnBehaviour& script = ListenerWithProbe();
    DSP* dsp = script.GetAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    DestroyComponent(script);
    bool bypass = false;
    EXPECT_EQ(dsp->getBypass(&bypass), ERR_INVALID_HANDLE);
    // The unit must also have left the effect group, or the group's head would still be a released
    // handle.
    EXPECT_NE(EffectGroupHead(*manager), dsp);
    ProbeFilter::calls = 0;
    Mix(*manager, 2);
    EXPECT_EQ(ProbeFilter::calls.load(), 0);
}

// --- who gets a filter ---------------------------------------------------------------------------

TEST_F(ScriptFilters, OnlyAScriptWithTheMethodOnAnActiveObjectWithTheModuleGetsAFilter)
{
    GameObject& gameObject = MakeGameObject("Plain");
    QuarnBehaviour& silent = AddScript<AudioTests::Silent>(gameObject);
    EXPECT_EQ(silent.GetOrCreateAudioFilterDSP(), nullptr);
    // A script without the method does not even get the filter object, so there is nothing that
    // could make a unit later.
    EXPECT_EQ(silent.GetAudioCustomFilter(), nullptr);

    QuarnBehaviour& probe = AddScript<ProbeFilter>(gameObject);
    // The probe has the method, so the inactive object is the sole reason for the null results
    // that follow.
    gameObject.Deactivate(kDeactivateNormal);
    EXPECT_EQ(probe.GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(probe.GetAudioCustomFilter(), nullptr);

    gameObject.Activate();
    // With the module gone the same script on an active object gets nothing. The module is brought
    // back below, and the remaining checks depend on it.
    CleanupAudioModule();
    EXPECT_EQ(probe.GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(probe.GetAudioFilterDSP(), nullptr);
    InitializeAudioModule();
    DSP* dsp = probe.GetOrCreateAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(probe.GetAudioFilterDSP(), dsp);
    // Asking again returns the existing unit and does not make a second one.
    EXPECT_EQ(probe.GetOrCreateAudioFilterDSP(), dsp);
    // Made for a component that is in its managers: heard at once.
    EXPECT_FALSE(IsBypassed(dsp));
    void* userData = nullptr;
    ASSERT_EQ(dsp->getUserData(&userData), OK);
    // The unit's user data is the filter object, set through the description's userdata field.
    EXPECT_EQ(userData, probe.GetAudioCustomFilter());
}

TEST_F(ScriptFilters, TheKitGetsTheFiltersDescription)
{
    QuarnBehaviour& script = ListenerWithProbe();
    AudioCustomFilter* filter = &FilterOf(script);
    const DSPDescription description = AudioCustomFilter::MakeDescription(filter);
    EXPECT_STREQ(description.name, "");
    // No fixed channel count is named; the read callback is told the count with each block.
    EXPECT_EQ(description.channels, 0);
    EXPECT_EQ(description.read, &AudioCustomFilter::ReadCallback);
    EXPECT_EQ(description.create, nullptr);
    EXPECT_EQ(description.release, nullptr);
    EXPECT_EQ(description.reset, nullptr);
    EXPECT_EQ(description.setposition, nullptr);
    EXPECT_EQ(description.setparameter, nullptr);
    EXPECT_EQ(description.getparameter, nullptr);
    EXPECT_EQ(description.numparameters, 0);
    EXPECT_EQ(description.userdata, filter);
    // The buffer and the count start with values the checks would reject, so passing shows that
    // getInfo wrote both.
    char name[32] = {'x'};
    int channels = -1;
    ASSERT_EQ(filter->GetDSP()->getInfo(name, nullptr, &channels), OK);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(channels, 0);
}

class ScriptFiltersWithoutAudio : public AudioScriptTest
{
};

TEST_F(ScriptFiltersWithoutAudio, NoUnitIsMadeAndTheCacheStaysEmpty)
{
    AudioManager* manager = StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    GameObject& gameObject = MakeGameObject("Deaf");
    AddListener(gameObject);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject);
    EXPECT_EQ(script.GetOrCreateAudioFilterDSP(), nullptr);
    // The filter object does exist here, unlike for the script without the method; what is missing
    // is a kit to make its unit on.
    EXPECT_EQ(FilterOf(script).GetOrCreateDSP(), nullptr);
    EXPECT_EQ(FilterOf(script).GetDSP(), nullptr);
    ScriptSampleBuffers& buffers = *manager->GetScriptBufferCache();
    // An explicit resize without a kit must leave the length at 0 and not fall back to some
    // default block size.
    buffers.Resize();
    EXPECT_EQ(buffers.GetFilterArrayLength(), 0);
}
}  // namespace script_filter_tests
