// The system: result texts, set-up values granted and refused, drivers, the
// DSP clock, memory routing, the lockstep output, close and init again.

#include <functional>
#include <map>
#include <mutex>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_system
{
using namespace audiokit_test;

TEST(AudioKitResults, OneTableOfTexts)
{
    const std::vector<std::pair<int, std::string>> fixed = {
        {0, "No errors."},       {10, "Error trying to allocate a channel."}, {19, "Error loading file."},
        {23, "File not found."}, {36, "An invalid object handle was used."},  {43, "Not enough memory or resources."},
    };
    // Comparing with a std::string compares the characters, not the pointers.
    for (const auto& [code, text] : fixed)
        EXPECT_EQ(ErrorString(code), text) << code;
    for (int code = 0; code < kResultCount; ++code)
        EXPECT_GT(std::string(ErrorString(code)).size(), 0u) << code;
    // Codes without an entry, above and below the table, share one fallback text.
    EXPECT_STREQ(ErrorString(96), "Unknown error.");
    EXPECT_STREQ(ErrorString(-1), "Unknown error.");
}

// One row: a call made on a created but not yet initialised system, and the result it must return.
// Where a row needs several steps, the result of the last one is what gets compared.
struct SetupCase
{
    const char* name;
    std::function<Result(System*)> call;
    Result expected;
};

class SetupValues : public testing::TestWithParam<SetupCase>
{
};

// Each row gets a system of its own, so settings do not carry over. Release must succeed too, even
// after a refused or failed init.
TEST_P(SetupValues, GrantedOrRefused)
{
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    EXPECT_EQ(GetParam().call(system), GetParam().expected);
    ASSERT_EQ(system->release(), OK);
}

// Fixes the resampler so that the rows vary just the rate, format and channel counts.
Result SoftwareFormat(System* system, int rate, SoundFormat format, int outputs, int inputs)
{
    return system->setSoftwareFormat(rate, format, outputs, inputs, RESAMPLER_LINEAR);
}

// The last argument turns each row's name into the test's name, so names must be unique and made
// of letters, digits and underscores. In the format rows 0 outputs is accepted, while a count that
// disagrees with the speaker mode is refused: 2 passes for stereo, 6 does not.
INSTANTIATE_TEST_SUITE_P(
    System, SetupValues,
    testing::ValuesIn(std::vector<SetupCase>{
        {"Mono", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_MONO); }, OK},
        {"Stereo", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_STEREO); }, OK},
        {"MatrixAsStereo", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_STEREO_MATRIX); }, OK},
        {"Raw", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_RAW); }, ERR_UNSUPPORTED},
        {"Quad", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_QUAD); }, ERR_UNSUPPORTED},
        {"FivePointOne", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_5POINT1); }, ERR_UNSUPPORTED},
        {"SevenPointOne", [](System* s) { return s->setSpeakerMode(SPEAKERMODE_7POINT1); }, ERR_UNSUPPORTED},
        {"Rate24000", [](System* s) { return SoftwareFormat(s, 24000, SOUND_FORMAT_PCM16, 0, 8); }, OK},
        {"Rate96000Float", [](System* s) { return SoftwareFormat(s, 96000, SOUND_FORMAT_PCMFLOAT, 2, 8); }, OK},
        {"RateTooLow", [](System* s) { return SoftwareFormat(s, 4000, SOUND_FORMAT_PCM16, 0, 8); }, ERR_INVALID_PARAM},
        {"RateTooHigh", [](System* s) { return SoftwareFormat(s, 400000, SOUND_FORMAT_PCM16, 0, 8); },
         ERR_INVALID_PARAM},
        {"NineInputChannels", [](System* s) { return SoftwareFormat(s, 48000, SOUND_FORMAT_PCM16, 0, 9); },
         ERR_INVALID_PARAM},
        {"OutputsNotTheSpeakerModes", [](System* s) { return SoftwareFormat(s, 48000, SOUND_FORMAT_PCM16, 6, 8); },
         ERR_INVALID_PARAM},
        {"Pcm8Output", [](System* s) { return SoftwareFormat(s, 48000, SOUND_FORMAT_PCM8, 0, 8); }, ERR_INVALID_PARAM},
        {"BufferLength512", [](System* s) { return s->setDSPBufferSize(512, 4); }, OK},
        {"BufferLength0", [](System* s) { return s->setDSPBufferSize(0, 4); }, ERR_INVALID_PARAM},
        {"BufferLengthHuge", [](System* s) { return s->setDSPBufferSize(1u << 20, 4); }, ERR_INVALID_PARAM},
        {"NoBuffers", [](System* s) { return s->setDSPBufferSize(512, 0); }, ERR_INVALID_PARAM},
        {"SoftwareChannelsNegative", [](System* s) { return s->setSoftwareChannels(-1); }, ERR_INVALID_PARAM},
        {"InitNoChannels", [](System* s) { return s->init(0, INIT_NORMAL, nullptr); }, ERR_INVALID_PARAM},
        {"InitTooManyChannels", [](System* s) { return s->init(5000, INIT_NORMAL, nullptr); }, ERR_INVALID_PARAM},
        {"LockstepWithoutClock",
         [](System* s) {
             // No clock is set here, and the row expects that to come out at init, not when the
             // output is chosen.
             s->setOutput(OUTPUTTYPE_LOCKSTEP);
             return s->init(8, INIT_NORMAL, nullptr);
         },
         ERR_OUTPUT_INIT},
        {"PlayBeforeInit",
         [](System* s) {
             Channel* channel = nullptr;
             // The generator is null as well, so the expected result also fixes the order of the
             // checks: not being initialised is reported ahead of a bad argument.
             return s->playDSP(CHANNEL_FREE, nullptr, false, &channel);
         },
         ERR_UNINITIALIZED},
        {"GroupBeforeInit",
         [](System* s) {
             ChannelGroup* group = nullptr;
             return s->createChannelGroup("early", &group);
         },
         ERR_UNINITIALIZED},
        {"SetupAfterInit",
         [](System* s) {
             // The manual output needs no device, so init can succeed anywhere; the buffer size is
             // then fixed and a change must be refused.
             s->setOutput(OUTPUTTYPE_MANUAL);
             s->init(8, INIT_NORMAL, nullptr);
             return s->setDSPBufferSize(256, 4);
         },
         ERR_INITIALIZED},
        {"InitTwice",
         [](System* s) {
             // The second init repeats the first one's arguments, so the refusal comes from the
             // state and not from the values.
             s->setOutput(OUTPUTTYPE_MANUAL);
             s->init(8, INIT_NORMAL, nullptr);
             return s->init(8, INIT_NORMAL, nullptr);
         },
         ERR_INITIALIZED},
        {"MixBlocksOnLockstep",
         [](System* s) {
             s->setOutput(OUTPUTTYPE_LOCKSTEP);
             // The clock has to be there before init, as the row without one shows. A lambda
             // without captures converts to the plain function pointer.
             s->setLockstepClock([](void*) { return 0.0; }, nullptr);
             s->init(8, INIT_NORMAL, nullptr);
             // Lockstep mixes from update() as its time source moves, so asking for blocks by hand
             // is refused.
             return AudioKitTesting::MixBlocks(s, 1, nullptr);
         },
         ERR_BAD_COMMAND},
        {"PoolOfItsOwn",
         [](System*) {
             // A system is alive in this row as in the next one, yet the expected results differ:
             // a caller's pool is turned down as unsupported before the live system is considered.
             // The array is static so that it would outlast the call if it were accepted.
             static char pool[64];
             return Memory_Initialize(pool, 64, nullptr, nullptr, nullptr, MEMORY_ALL);
         },
         ERR_UNSUPPORTED},
        {"MemoryWhileASystemLives",
         [](System*) { return Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL); }, ERR_INITIALIZED},
    }),
    [](const testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

// One description of raw sound data and the result createSound must give; bytes is passed on as
// the length.
struct SoundCase
{
    const char* name;
    Mode mode;
    int channels;
    int rate;
    SoundFormat format;
    unsigned int bytes;
    Result expected;
};

class SoundValues : public testing::TestWithParam<SoundCase>
{
};

TEST_P(SoundValues, GrantedOrRefused)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    const SoundCase& row = GetParam();
    // Zero-filled with one byte to spare, because the row without OPENMEMORY has this pointer read
    // as a file name, which must be terminated.
    std::vector<char> data(row.bytes + 1, 0);
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.length = row.bytes;
    info.numchannels = row.channels;
    info.defaultfrequency = row.rate;
    info.format = row.format;
    Sound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(data.data(), row.mode, &info, &sound), row.expected);
    // The pointer must be set exactly when the call succeeds; a refused sound leaves it null.
    EXPECT_EQ(sound != nullptr, row.expected == OK);
}

// The sizes follow from the frame size. Eight channels of 16 bits take 16 bytes a frame, so 64
// bytes are 4 frames. The NoFrames row has 3 bytes where one stereo frame needs 4, so it holds no
// whole frame. NineChannels has 72 bytes, exactly 4 frames, so its channel count is the one thing
// wrong with it.
INSTANTIATE_TEST_SUITE_P(
    System, SoundValues,
    testing::ValuesIn(std::vector<SoundCase>{
        {"EightChannels", OPENMEMORY | OPENRAW, 8, 48000, SOUND_FORMAT_PCM16, 64, OK},
        {"NineChannels", OPENMEMORY | OPENRAW, 9, 48000, SOUND_FORMAT_PCM16, 72, ERR_INVALID_PARAM},
        {"NoChannels", OPENMEMORY | OPENRAW, 0, 48000, SOUND_FORMAT_PCM16, 8, ERR_INVALID_PARAM},
        {"NoFrames", OPENMEMORY | OPENRAW, 2, 48000, SOUND_FORMAT_PCM16, 3, ERR_INVALID_PARAM},
        {"NoRate", OPENMEMORY | OPENRAW, 1, 0, SOUND_FORMAT_PCM16, 8, ERR_INVALID_PARAM},
        {"NoFormat", OPENMEMORY | OPENRAW, 1, 48000, SOUND_FORMAT_NONE, 8, ERR_INVALID_PARAM},
        {"AnEmptyName", MODE_DEFAULT, 1, 48000, SOUND_FORMAT_PCM16, 8, ERR_FILE_NOTFOUND},
        {"AStream", OPENMEMORY | OPENRAW | CREATESTREAM, 1, 48000, SOUND_FORMAT_PCM16, 8, OK},
        {"FramesOfTheCaller", OPENUSER | OPENRAW, 1, 48000, SOUND_FORMAT_PCM16, 8, ERR_UNSUPPORTED},
    }),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST(SystemSound, FormatDefaultsAndLoopPoints)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    // 120 values in two channels are 60 frames, the length expected below; in bytes it is 240.
    const std::vector<std::int16_t> samples(60 * 2, 0);
    Sound* sound = kit.RawSound(samples.data(), samples.size() * 2, SOUND_FORMAT_PCM16, 2, LOOP_NORMAL, 22050);
    // Every output starts at a value other than the expected one, so a getter that leaves it
    // untouched fails the check.
    SoundType type = SOUND_TYPE_UNKNOWN;
    SoundFormat format = SOUND_FORMAT_NONE;
    int channels = 0;
    int bits = 0;
    ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), OK);
    EXPECT_EQ(type, SOUND_TYPE_RAW);
    EXPECT_EQ(format, SOUND_FORMAT_PCM16);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    unsigned int length = 0;
    ASSERT_EQ(sound->getLength(&length, TIMEUNIT_PCM), OK);
    EXPECT_EQ(length, 60u);
    float frequency = 0.0f;
    int priority = 0;
    ASSERT_EQ(sound->getDefaults(&frequency, nullptr, nullptr, &priority), OK);
    EXPECT_EQ(frequency, 22050.0f);
    EXPECT_EQ(priority, 128);
    unsigned int start = 1;
    unsigned int end = 0;
    ASSERT_EQ(sound->getLoopPoints(&start, TIMEUNIT_PCM, &end, TIMEUNIT_PCM), OK);
    EXPECT_EQ(start, 0u);
    // The loop end is inclusive: 59 is the last of 60 frames.
    EXPECT_EQ(end, 59u);
    // Frame 60 is one past the last, and the next call's loop has its start equal to its end; both
    // are refused, so a loop needs start < end <= 59 here.
    EXPECT_EQ(sound->setLoopPoints(10, TIMEUNIT_PCM, 60, TIMEUNIT_PCM), ERR_INVALID_PARAM);
    EXPECT_EQ(sound->setLoopPoints(10, TIMEUNIT_PCM, 10, TIMEUNIT_PCM), ERR_INVALID_PARAM);
    ASSERT_EQ(sound->setLoopPoints(10, TIMEUNIT_PCM, 20, TIMEUNIT_PCM), OK);
    OpenState state = OPENSTATE_ERROR;
    ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr), OK);
    EXPECT_EQ(state, OPENSTATE_READY);
    // Starts at -1 so that the expected 0 must have been written by the call.
    int subsounds = -1;
    ASSERT_EQ(sound->getNumSubSounds(&subsounds), OK);
    EXPECT_EQ(subsounds, 0);
    Channel* channel = kit.Play(sound, true);
    ASSERT_EQ(channel->getFrequency(&frequency), OK);
    EXPECT_EQ(frequency, 22050.0f) << "a channel starts at its sound's rate";
}

// What a generator's read callback was handed.
struct ReadCall
{
    unsigned int length = 0;
    int in = 0;
    int out = 0;
    std::uint64_t clock = 0;
    int calls = 0;
};

// The callback is handed just the unit's state, so it reaches its ReadCall through the user data
// given in the description. Each call overwrites the values of the one before, while calls adds
// up. It also asks for the clock from inside the mix, so getDSPClock has to work while a block is
// being made.
Result RecordRead(DSPState* state, float*, float*, unsigned int length, int inchannels, int outchannels)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    ReadCall& call = *static_cast<ReadCall*>(user);
    call.length = length;
    call.in = inchannels;
    call.out = outchannels;
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    unsigned int hi = 0;
    unsigned int lo = 0;
    system->getDSPClock(&hi, &lo);
    // The clock comes in two 32-bit halves. The high one is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined: hi 1 and lo 5 give 4294967301.
    call.clock = (std::uint64_t(hi) << 32) | lo;
    ++call.calls;
    return OK;
}

// A speaker mode and the channel count a generator must then be given.
struct GeneratorCase
{
    SpeakerMode mode;
    int channels;
};

class GeneratorFormat : public testing::TestWithParam<GeneratorCase>
{
};

TEST_P(GeneratorFormat, GetsTheBufferLengthAndTheSpeakerModesChannels)
{
    KitSetup setup;
    setup.speakerMode = GetParam().mode;
    // Not the 8 frames a default Kit mixes per block, so a length of 24 must come from this
    // setting.
    setup.blockLength = 24;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    ReadCall call;
    DSPDescription description = ReadOnlyDescription("Probe", RecordRead, &call);
    DSP* generator = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &generator), OK);
    Channel* channel = nullptr;
    ASSERT_EQ(kit.system->playDSP(CHANNEL_FREE, generator, false, &channel), OK);
    // Read before the mix: the callback must see this value and not start + 24, which the clock
    // reaches once the block is done.
    const std::uint64_t start = kit.Clock();
    kit.Mix(1);
    EXPECT_EQ(call.length, 24u);
    EXPECT_EQ(call.in, GetParam().channels);
    EXPECT_EQ(call.out, GetParam().channels);
    EXPECT_EQ(call.clock, start) << "inside a block the clock reads the block's first frame";
}

// The matrix mode counts as plain stereo here, with two channels.
INSTANTIATE_TEST_SUITE_P(System, GeneratorFormat,
                         testing::Values(GeneratorCase{SPEAKERMODE_MONO, 1}, GeneratorCase{SPEAKERMODE_STEREO, 2},
                                         GeneratorCase{SPEAKERMODE_STEREO_MATRIX, 2}));

// Follows the clock through a whole life with blocks of 8 frames: 0 before init, 8 after it, 48
// after five more blocks, still 48 after close, and 56 after the second init mixes its own block.
TEST(DSPClock, GrowsByTheBlockLengthRunsSilentAndSurvivesCloseAndInit)
{
    Kit kit;
    EXPECT_EQ(kit.Clock(), 0u);
    ASSERT_EQ(kit.Init(), OK);
    EXPECT_EQ(kit.Clock(), 8u) << "init mixes one block";
    ReadCall call;
    DSPDescription description = ReadOnlyDescription("Counter", RecordRead, &call);
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
    // Attached to the master group with no channel playing, so the calls it counts come from the
    // tree running by itself.
    ASSERT_EQ(kit.Master()->addDSP(unit, nullptr), OK);
    for (int block = 0; block < 5; ++block)
    {
        const std::uint64_t before = kit.Clock();
        kit.Mix(1);
        EXPECT_EQ(kit.Clock(), before + 8);
    }
    EXPECT_EQ(call.calls, 5) << "a unit of the tree runs every block with nothing playing";
    ASSERT_EQ(kit.system->close(), OK);
    EXPECT_EQ(kit.Clock(), 48u);
    ASSERT_EQ(kit.Init(), OK);
    EXPECT_EQ(kit.Clock(), 56u) << "never reset";
}

TEST(SystemDrivers, OutputsWithoutDevicesHaveOneDriverWithAStableId)
{
    const std::vector<std::string> none;
    // Replaces the machine's device list with an empty one, so the result does not depend on the
    // hardware. The list is a local vector, so it is set back to null at the end, after the system
    // is released.
    AudioKitTesting::SetDeviceList(&none);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    int drivers = -1;
    ASSERT_EQ(system->getNumDrivers(&drivers), OK);
    EXPECT_EQ(drivers, 0) << "no device here";
    int driver = 0;
    ASSERT_EQ(system->getDriver(&driver), OK);
    EXPECT_EQ(driver, -1);
    // The driver count follows the output chosen: the silent output offers one driver although the
    // device list is empty.
    ASSERT_EQ(system->setOutput(OUTPUTTYPE_NOSOUND), OK);
    ASSERT_EQ(system->getNumDrivers(&drivers), OK);
    EXPECT_EQ(drivers, 1);
    char name[64];
    unsigned char first[16];
    unsigned char again[16];
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof name, first), OK);
    // Asks for the id alone, without a name buffer; it must match the first answer byte for byte.
    ASSERT_EQ(system->getDriverInfo(0, nullptr, 0, again), OK);
    EXPECT_STREQ(name, "No sound output");
    EXPECT_EQ(std::memcmp(first, again, 16), 0);
    EXPECT_NE(std::vector<unsigned char>(first, first + 16), std::vector<unsigned char>(16, 0));
    Caps caps = 1;
    // Starts at a mode the call should not report, so stereo has to come from the driver.
    SpeakerMode mode = SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, &caps, nullptr, &mode), OK);
    EXPECT_EQ(mode, SPEAKERMODE_STEREO);
    // One driver means index 0 is the last valid one.
    EXPECT_EQ(system->getDriverCaps(1, &caps, nullptr, &mode), ERR_INVALID_PARAM);
    EXPECT_EQ(system->setOutput(OutputType(7)), ERR_UNSUPPORTED);
    ASSERT_EQ(system->release(), OK);
    AudioKitTesting::SetDeviceList(nullptr);
}

TEST(SystemSettings, ThreeDSettingsListenerAndUserDataComeBack)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    // The values have exact float representations, so the comparisons below can be exact.
    ASSERT_EQ(kit.system->set3DSettings(0.0f, 1.0f, 2.5f), OK);
    float doppler = 1.0f;
    float distance = 0.0f;
    float rolloff = 0.0f;
    ASSERT_EQ(kit.system->get3DSettings(&doppler, &distance, &rolloff), OK);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 2.5f);
    const Vector pos = {1, 2, 3};
    const Vector up = {0, 0, 1};
    // Velocity and forward are null. Forward was never set, so the 1 read back on its z axis is
    // the starting direction.
    ASSERT_EQ(kit.system->set3DListenerAttributes(0, &pos, nullptr, nullptr, &up), OK);
    Vector gotPos = {};
    Vector gotForward = {};
    Vector gotUp = {};
    ASSERT_EQ(kit.system->get3DListenerAttributes(0, &gotPos, nullptr, &gotForward, &gotUp), OK);
    EXPECT_EQ(gotPos.y, 2.0f);
    EXPECT_EQ(gotForward.z, 1.0f) << "a null vector leaves the attribute";
    EXPECT_EQ(gotUp.z, 1.0f);
    // There is one listener, so index 1 is out of range.
    EXPECT_EQ(kit.system->set3DListenerAttributes(1, &pos, nullptr, nullptr, nullptr), ERR_INVALID_PARAM);
    unsigned int size = 0;
    TimeUnit unit = 0;
    ASSERT_EQ(kit.system->setStreamBufferSize(64000, TIMEUNIT_RAWBYTES), OK);
    ASSERT_EQ(kit.system->getStreamBufferSize(&size, &unit), OK);
    EXPECT_EQ(size, 64000u);
    EXPECT_EQ(unit, TIMEUNIT_RAWBYTES);
    unsigned int level = 0;
    // A free function, not a member of the system; the bits must come back unchanged.
    ASSERT_EQ(Debug_SetLevel(0x09000000), OK);
    ASSERT_EQ(Debug_GetLevel(&level), OK);
    EXPECT_EQ(level, 0x09000000u);
    int rate = 0;
    SoundFormat format = SOUND_FORMAT_NONE;
    int outputs = 0;
    int bits = 0;
    // Outputs passed as null are skipped. The rest describes what Kit sets up by default: 48000
    // Hz, stereo, 32-bit float.
    ASSERT_EQ(kit.system->getSoftwareFormat(&rate, &format, &outputs, nullptr, nullptr, &bits), OK);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(format, SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(bits, 32);
}

// --- memory ---

struct MemoryLedger
{
    // Held inside each callback. LedgerRealloc takes it after LedgerAlloc has returned, because
    // std::mutex cannot be locked twice by one thread.
    std::mutex lock;
    // Address to the size asked for and the type; an empty map means everything was given back.
    std::map<void*, std::pair<unsigned int, MemoryType>> live;
    // Counts every allocation by type, including those made for a reallocation, and does not go
    // down on a free.
    std::map<MemoryType, int> allocations;
    int failAfter = -1;  // refuse the allocation after this many more (-1: never)
};
// Global because the memory callbacks receive no context pointer.
MemoryLedger g_Ledger;

void* LedgerAlloc(unsigned int size, MemoryType type)
{
    std::lock_guard<std::mutex> guard(g_Ledger.lock);
    // Stays at 0 once reached: with failAfter 2, two allocations pass and all later ones are
    // refused until a test sets it back.
    if (g_Ledger.failAfter == 0)
        return nullptr;
    if (g_Ledger.failAfter > 0)
        --g_Ledger.failAfter;
    // aligned_alloc wants a size that is a multiple of the alignment: 20 is rounded up to 32. The
    // ledger keeps the 20.
    void* memory = std::aligned_alloc(16, (size + 15) / 16 * 16);
    g_Ledger.live[memory] = {size, type};
    ++g_Ledger.allocations[type];
    return memory;
}

// Always moves to a new block, so a caller that keeps using the old address will not get by on
// luck. When the new block is refused the old one stays valid and listed, as with the C library's
// realloc.
void* LedgerRealloc(void* ptr, unsigned int size, MemoryType type)
{
    void* grown = LedgerAlloc(size, type);
    if (!grown)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_Ledger.lock);
    auto old = g_Ledger.live.find(ptr);
    EXPECT_NE(old, g_Ledger.live.end());
    EXPECT_EQ(old->second.second, type) << "reallocated with the type it was allocated with";
    // The smaller of the two sizes: shrinking from 64 to 32 copies 32 bytes, and growing does not
    // read past the old block.
    std::memcpy(grown, ptr, std::min(size, old->second.first));
    std::free(ptr);
    g_Ledger.live.erase(old);
    return grown;
}

void LedgerFree(void* ptr, MemoryType type)
{
    std::lock_guard<std::mutex> guard(g_Ledger.lock);
    auto found = g_Ledger.live.find(ptr);
    // ASSERT returns from the function, so an address missing from the ledger does not reach
    // std::free.
    ASSERT_NE(found, g_Ledger.live.end()) << "freed memory the callbacks did not allocate";
    EXPECT_EQ(found->second.second, type) << "freed with the type it was allocated with";
    std::free(ptr);
    g_Ledger.live.erase(found);
}

class KitMemory : public testing::Test
{
protected:
    // Clears the ledger before the callbacks go in. Memory_Initialize is refused while a system is
    // alive, so each test creates its Kit after this.
    void SetUp() override
    {
        g_Ledger.live.clear();
        g_Ledger.allocations.clear();
        g_Ledger.failAfter = -1;
        ASSERT_EQ(Memory_Initialize(nullptr, 0, LedgerAlloc, LedgerRealloc, LedgerFree, MEMORY_ALL), OK);
    }
    // Puts the default memory functions back for later tests. It too is refused while a system
    // lives, so the OK also shows that the test left none behind.
    void TearDown() override { EXPECT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), OK); }
};

Result PassThrough(DSPState*, float*, float*, unsigned int, int, int)
{
    return OK;
}

// Uses a group, a unit, a sound and a playing channel so that different parts of the system
// allocate, then checks that the ledger is empty once they are gone.
TEST_F(KitMemory, EveryAllocationIsTypedAndFreedByRelease)
{
    {
        // The inner scope destroys the Kit, and with it the system, before the ledger is checked.
        Kit kit;
        ASSERT_EQ(kit.Init(), OK);
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("group", &group), OK);
        DSPDescription description = ReadOnlyDescription("Pass", PassThrough);
        DSP* unit = nullptr;
        ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
        ASSERT_EQ(group->addDSP(unit, nullptr), OK);
        Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f)));
        ASSERT_EQ(channel->setChannelGroup(group), OK);
        // Differs from the mixer's 48000, so the channel has to resample.
        ASSERT_EQ(channel->setFrequency(30000.0f), OK);
        kit.Mix(4);
        ASSERT_EQ(kit.system->update(), OK);
        // Shows that the callbacks were really in use; without it the check for an empty ledger
        // could pass with nothing ever recorded.
        EXPECT_FALSE(g_Ledger.live.empty());
    }
    EXPECT_TRUE(g_Ledger.live.empty()) << g_Ledger.live.size() << " blocks left after release";
    EXPECT_GT(g_Ledger.allocations[MEMORY_NORMAL], 0);
    EXPECT_GT(g_Ledger.allocations[MEMORY_SAMPLEDATA], 0);
    EXPECT_GT(g_Ledger.allocations[MEMORY_DSP_BUFFER], 0);
    for (const auto& [type, count] : g_Ledger.allocations)
        EXPECT_TRUE(type == MEMORY_NORMAL || type == MEMORY_SAMPLEDATA || type == MEMORY_DSP_BUFFER) << type;
}

// Refuses memory at successive points of a creation, then routes a single type through the
// callbacks. Whatever was allocated before a refusal must be given back, which the empty ledger
// shows after the Kit is gone.
TEST_F(KitMemory, RefusedMemoryIsReportedAndNothingLeaks)
{
    {
        Kit kit;
        ASSERT_EQ(kit.Init(), OK);
        const std::vector<float> samples(64, 0.5f);
        CreateSoundExInfo info = {};
        info.cbsize = sizeof info;
        // 64 floats of 4 bytes each.
        info.length = 256;
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = SOUND_FORMAT_PCMFLOAT;
        // Fails the first, second and third allocation in turn. Each pass expects ERR_MEMORY, so
        // creating this sound must take at least three allocations; one that needed two would
        // succeed on the last pass.
        for (int fail = 0; fail < 3; ++fail)
        {
            g_Ledger.failAfter = fail;
            Sound* sound = nullptr;
            EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(samples.data()), OPENMEMORY | OPENRAW,
                                              &info, &sound),
                      ERR_MEMORY)
                << "failing allocation " << fail;
            EXPECT_EQ(sound, nullptr);
        }
        g_Ledger.failAfter = -1;
        ChannelGroup* group = nullptr;
        g_Ledger.failAfter = 0;
        EXPECT_EQ(kit.system->createChannelGroup("refused", &group), ERR_MEMORY);
        // Turned off before the Kit is destroyed, so that shutting down is not refused memory.
        g_Ledger.failAfter = -1;
    }
    EXPECT_TRUE(g_Ledger.live.empty());
    // Only the unrouted types go to the C library.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, LedgerAlloc, LedgerRealloc, LedgerFree, MEMORY_NORMAL), OK);
    // Forgets the first system's counts, so the checks below see just the second one.
    g_Ledger.allocations.clear();
    {
        Kit kit;
        ASSERT_EQ(kit.Init(), OK);
        kit.FloatSound(std::vector<float>(8, 0.5f));
    }
    EXPECT_GT(g_Ledger.allocations[MEMORY_NORMAL], 0);
    // Sample data was left out of the type mask, so the callbacks must not have seen it. count()
    // is used because operator[] would insert the missing key.
    EXPECT_EQ(g_Ledger.allocations.count(MEMORY_SAMPLEDATA), 0u);
    EXPECT_TRUE(g_Ledger.live.empty());
}

// --- lockstep ---

double g_Seconds = 0.0;

// Hands the test's own variable to the lockstep output, so time moves when the test says so.
double FakeSeconds(void*)
{
    return g_Seconds;
}

// Each update mixes whole blocks until the clock is at least the elapsed time plus two blocks. No
// software format is set, so the frame counts rely on the default rate of 48000, and blocks are 64
// frames.
TEST(LockstepOutput, UpdateMixesUntilTwoBlocksPastTheTimeSource)
{
    g_Seconds = 100.0;  // the time source's zero is where init finds it
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    ASSERT_EQ(system->setOutput(OUTPUTTYPE_LOCKSTEP), OK);
    ASSERT_EQ(system->setDSPBufferSize(64, 4), OK);
    ASSERT_EQ(system->setLockstepClock(FakeSeconds, nullptr), OK);
    ASSERT_EQ(system->init(8, INIT_NORMAL, nullptr), OK);
    auto clock = [&] {
        unsigned int hi = 0;
        unsigned int lo = 0;
        system->getDSPClock(&hi, &lo);
        return (std::uint64_t(hi) << 32) | lo;
    };
    // The one block that init mixes; the first update adds the second.
    EXPECT_EQ(clock(), 64u);
    ASSERT_EQ(system->update(), OK);
    EXPECT_EQ(clock(), 128u) << "two blocks ahead of time 0";
    g_Seconds = 100.01;  // 480 frames later: 480 + 128 = 608, in whole blocks 640
    ASSERT_EQ(system->update(), OK);
    EXPECT_EQ(clock(), 640u);
    // The clock already covers 608 frames, so a second update at the same time adds nothing.
    ASSERT_EQ(system->update(), OK);
    EXPECT_EQ(clock(), 640u) << "time stood still";
    // Even earlier than the time found at init, so the elapsed time is negative; the clock must
    // neither go back nor advance.
    g_Seconds = 50.0;  // backwards: nothing
    ASSERT_EQ(system->update(), OK);
    EXPECT_EQ(clock(), 640u);
    g_Seconds = 100.0 + 3600.0;  // a jump: at most ten seconds per update
    ASSERT_EQ(system->update(), OK);
    // An hour would be 172800000 frames, while ten seconds are 480000. The upper bound allows the
    // cap on top of the 640 already mixed plus one block of rounding; the lower one makes sure
    // that the jump is still followed by a full ten seconds of mixing, counted from the start.
    EXPECT_LE(clock(), 640u + 480000u + 64u);
    EXPECT_GE(clock(), 480000u);
    ASSERT_EQ(system->release(), OK);
}
}  // namespace audiokit_system
