// Sounds from files and encoded memory: decoded round trips (WAV and FLAC
// exact, Vorbis within its loss), the 60-frame WAV's queries and locks,
// compressed samples and streams playing what the decoded sample plays, our
// container, the file callbacks, hostile files, memory types and rate
// conversion against libsamplerate's own output.

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/SoundFixtures.h"

namespace audiokit_files
{
using namespace audiokit_test;
using namespace audiokit_fixtures;

// A failed open must leave *sound null, so it is cleared here and some tests check it afterwards.
// The length has to travel in info, because a raw pointer carries none. Some callers pass a
// temporary that is gone once the statement ends and play the sound later, so they rely on the kit
// not reading the caller's bytes after createSound returns.
Result OpenBytes(System* system, const Bytes& bytes, Mode mode, Sound** sound, SoundType suggested = SOUND_TYPE_UNKNOWN)
{
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(bytes.size());
    info.suggestedsoundtype = suggested;
    *sound = nullptr;
    return system->createSound(reinterpret_cast<const char*>(bytes.data()), OPENMEMORY | mode, &info, sound);
}

// The name goes to whichever file reading the system has, so the same helper serves real paths and
// the names in MemoryFiles. With offset and length left at 0 the tests expect the whole file. A
// sound packed inside a bigger file needs both, as in the window test with offset 1000 and the
// length of the WAV.
Result OpenFile(System* system, const std::string& path, Mode mode, Sound** sound,
                SoundType suggested = SOUND_TYPE_UNKNOWN, unsigned int offset = 0, unsigned int length = 0)
{
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.fileoffset = offset;
    info.length = length;
    info.suggestedsoundtype = suggested;
    *sound = nullptr;
    return system->createSound(path.c_str(), mode, &info, sound);
}

// The sound's whole data through lock.
Bytes Locked(Sound* sound)
{
    unsigned int bytes = 0;
    EXPECT_EQ(sound->getLength(&bytes, TIMEUNIT_PCMBYTES), OK);
    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstBytes = 0;
    unsigned int secondBytes = 0;
    // Locking from byte 0 for exactly the sound's length never wraps, so all data lies in the
    // first part and the second pointer must be null. Any other range could come back in two
    // pieces, which this helper would not join.
    EXPECT_EQ(sound->lock(0, bytes, &first, &second, &firstBytes, &secondBytes), OK);
    // The bytes are copied out before unlock, since the pointers are only good while the lock is
    // held.
    Bytes data(static_cast<unsigned char*>(first), static_cast<unsigned char*>(first) + firstBytes);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(sound->unlock(first, second, firstBytes, secondBytes), OK);
    return data;
}

struct Format
{
    // The starting values match no real sound, so a query that fails without writing its results
    // cannot pass the comparisons in the tests.
    SoundType type = SOUND_TYPE_UNKNOWN;
    SoundFormat format = SOUND_FORMAT_NONE;
    int channels = 0;
    int bits = 0;
};

Format FormatOf(Sound* sound)
{
    Format format;
    EXPECT_EQ(sound->getFormat(&format.type, &format.format, &format.channels, &format.bits), OK);
    return format;
}

unsigned int Frames(Sound* sound)
{
    unsigned int frames = 0;
    EXPECT_EQ(sound->getLength(&frames, TIMEUNIT_PCM), OK);
    return frames;
}

// The sample bytes the kit keeps for values of `bits` bits: 8-bit signed,
// other depths moved up to 16 or 24 bits, little-endian.
Bytes Kept(const std::vector<std::int32_t>& values, int bits)
{
    // Depths between the stored sizes round up to the next one: 12 bits are kept in 16, while 8,
    // 16, 24 and 32 stay as they are and are shifted by 0.
    const int stored = bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
    Bytes bytes;
    for (std::int32_t value : values)
    {
        // The shift is done unsigned so that negative values keep their two's complement bits. The
        // 12-bit value -1 becomes 0xFFFFFFF0 after a shift by 4, and its two low bytes are F0 FF,
        // which is -16 in 16 bits. Only the bytes of the stored size are written, so the sign bits
        // above them fall away.
        const std::uint32_t moved = std::uint32_t(value) << (stored - bits);
        for (int b = 0; b < stored / 8; ++b)
            bytes.push_back(static_cast<unsigned char>(moved >> (8 * b)));
    }
    return bytes;
}

// --- decoded round trips ---

struct RoundTrip
{
    const char* name;
    Bytes file;
    Bytes kept;  // the sample data the kit must hold
    SoundType type;
    SoundFormat format;
    int channels;
    int bits;
    unsigned int frames;
};

// Each row holds an encoded file next to the bytes and the format the kit must report for it. File
// and expected bytes come from the same values, so the check never depends on a second decoder.
std::vector<RoundTrip> RoundTrips()
{
    std::vector<RoundTrip> rows;
    // The depth is used twice, for the file and for the expected getFormat answer, because PCM of
    // 8, 16, 24 and 32 bits is kept at its own depth.
    const auto wav = [&](const char* name, int bits, int channels, SoundFormat format) {
        const std::vector<std::int32_t> values = Ramp(300, channels, bits);
        rows.push_back({name, WavFile(1, bits, channels, 22050, PcmData(values, bits), true), Kept(values, bits),
                        SOUND_TYPE_WAV, format, channels, bits, 300});
    };
    wav("Wav8Mono", 8, 1, SOUND_FORMAT_PCM8);
    wav("Wav16Stereo", 16, 2, SOUND_FORMAT_PCM16);
    wav("Wav24Stereo", 24, 2, SOUND_FORMAT_PCM24);
    wav("Wav32Mono", 32, 1, SOUND_FORMAT_PCM32);
    const std::vector<float> floats = Sine(1000.0, 0.75, 22050, 300, 2);
    // Float data needs no conversion at all, so the bytes put into the file are also the bytes
    // expected back from lock.
    rows.push_back({"WavFloatStereo", WavFile(3, 32, 2, 22050, FloatData(floats)), FloatData(floats), SOUND_TYPE_WAV,
                    SOUND_FORMAT_PCMFLOAT, 2, 32, 300});
    // The file's depth and the kept depth are separate here because they can differ: the 12-bit
    // row expects 16 bits and values moved up by 4. With known set to false the row still expects
    // all 5000 frames, so the length has to be right even when the encoder did not state it.
    const auto flac = [&](const char* name, int bits, int channels, SoundFormat format, int keptBits, bool known) {
        const std::vector<std::int32_t> values = Ramp(5000, channels, bits);
        rows.push_back({name, FlacFile(values, channels, 44100, bits, known), Kept(values, bits), SOUND_TYPE_FLAC,
                        format, channels, keptBits, 5000});
    };
    flac("Flac16Stereo", 16, 2, SOUND_FORMAT_PCM16, 16, true);
    flac("Flac24Mono", 24, 1, SOUND_FORMAT_PCM24, 24, true);
    flac("Flac8Mono", 8, 1, SOUND_FORMAT_PCM8, 8, true);
    flac("Flac12BitsAsSixteen", 12, 1, SOUND_FORMAT_PCM16, 16, true);
    flac("FlacOfUnknownLength", 16, 2, SOUND_FORMAT_PCM16, 16, false);
    return rows;
}

class DecodedRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(DecodedRoundTrip, FromMemoryAndFromAFileKeepsEverySample)
{
    const RoundTrip& row = GetParam();
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    TempDir folder;
    const std::string path = folder.Write("sound", row.file);
    // One system opens the same bytes both ways. Each sound is released at the end of its turn, so
    // the second open starts without the first.
    for (bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        Sound* sound = nullptr;
        ASSERT_EQ(fromFile ? OpenFile(kit.system, path, CREATESAMPLE, &sound)
                           : OpenBytes(kit.system, row.file, CREATESAMPLE, &sound),
                  OK);
        const Format format = FormatOf(sound);
        EXPECT_EQ(format.type, row.type);
        EXPECT_EQ(format.format, row.format);
        EXPECT_EQ(format.channels, row.channels);
        EXPECT_EQ(format.bits, row.bits);
        EXPECT_EQ(Frames(sound), row.frames);
        EXPECT_TRUE(Locked(sound) == row.kept) << "every sample as it was written";
        ASSERT_EQ(sound->release(), OK);
    }
}

// gtest builds the test name from the row's name, so names must be unique within the suite and
// hold only letters, digits and underscores. The same holds for the other suites below.
INSTANTIATE_TEST_SUITE_P(Files, DecodedRoundTrip, testing::ValuesIn(RoundTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(SoundFiles, VorbisDecodesWithinItsLoss)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    const std::vector<float> values = Sine(440.0, 0.5, 44100, 44100, 2);
    Sound* sound = nullptr;
    ASSERT_EQ(OpenBytes(kit.system, VorbisFile(values, 2, 44100), CREATESAMPLE, &sound), OK);
    const Format format = FormatOf(sound);
    EXPECT_EQ(format.type, SOUND_TYPE_OGGVORBIS);
    EXPECT_EQ(format.format, SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(format.channels, 2);
    // This has to be an ASSERT: the loop below indexes the decoded data by the size of the input,
    // 44100 frames of 2 channels or 88200 floats, and a shorter sound would be read past its end.
    ASSERT_EQ(Frames(sound), 44100u) << "granule positions give the exact length";
    const Bytes data = Locked(sound);
    std::vector<float> decoded(data.size() / 4);
    // The locked data is plain bytes, so it is copied into floats instead of being read through a
    // cast pointer.
    std::memcpy(decoded.data(), data.data(), data.size());
    double signal = 0.0;
    double noise = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        signal += double(values[i]) * values[i];
        noise += (double(decoded[i]) - values[i]) * (double(decoded[i]) - values[i]);
    }
    // 30 dB means that the signal carries more than 1000 times the energy of the error. A sine of
    // amplitude 0.5 has a mean power of 0.125, so the mean squared error must stay below 0.000125,
    // about 0.011 RMS. A shift of the decoded sound by even a few frames would also count as
    // error, so this checks the alignment too.
    EXPECT_GT(10.0 * std::log10(signal / noise), 30.0) << "signal to noise in dB";
}

// --- the 60-frame WAV ---

TEST(SoundFiles, SixtyFrameStereoWavReportsItselfAndLocksInPieces)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    // 60 frames of 2 channels and 2 bytes make 240 bytes, the number that all the lock offsets
    // below are built on.
    const std::vector<std::int32_t> values = Ramp(60, 2, 16);
    Sound* sound = nullptr;
    ASSERT_EQ(OpenBytes(kit.system, WavFile(1, 16, 2, 44100, PcmData(values, 16)), MODE_DEFAULT, &sound), OK);
    EXPECT_EQ(Frames(sound), 60u);
    const Format format = FormatOf(sound);
    EXPECT_EQ(format.format, SOUND_FORMAT_PCM16);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bits, 16);

    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstBytes = 0;
    unsigned int secondBytes = 0;
    // Byte 239 is the last one, so an offset of 240 is already outside. Both refused locks must
    // leave the sound unlocked, or the valid lock that follows would fail.
    EXPECT_EQ(sound->lock(240, 4, &first, &second, &firstBytes, &secondBytes), ERR_INVALID_PARAM) << "at the end";
    EXPECT_EQ(sound->lock(0, 241, &first, &second, &firstBytes, &secondBytes), ERR_INVALID_PARAM)
        << "longer than the data";
    // 40 bytes from byte 220: 20 at the end, the other 20 from the start.
    ASSERT_EQ(sound->lock(220, 40, &first, &second, &firstBytes, &secondBytes), OK);
    EXPECT_EQ(firstBytes, 20u);
    EXPECT_EQ(secondBytes, 20u);
    EXPECT_EQ(firstBytes + secondBytes, 40u);
    const Bytes kept = Kept(values, 16);
    // The first part holds bytes 220 to 239 and the second bytes 0 to 19, so the two together
    // prove that the wrap goes back to the very start of the data.
    EXPECT_EQ(std::memcmp(first, kept.data() + 220, 20), 0);
    EXPECT_EQ(std::memcmp(second, kept.data(), 20), 0);
    // This refused lock gets the same four variables that the held lock filled in. The unlock
    // after it passes them on, so the test relies on a refusal leaving them untouched.
    EXPECT_EQ(sound->lock(0, 4, &first, &second, &firstBytes, &secondBytes), ERR_ALREADY_LOCKED);
    EXPECT_EQ(sound->unlock(first, second, firstBytes, secondBytes), OK);
    EXPECT_EQ(sound->unlock(first, second, firstBytes, secondBytes), ERR_INVALID_PARAM) << "not locked";
}

// --- compressed samples and streams play what the sample plays ---

struct Encoded
{
    const char* name;
    Bytes file;
    SoundFormat compressedFormat;  // what getFormat says of the compressed sample
};

// All rows have 3000 frames at 48000, long enough for PlayAlone to loop the full range from 100 to
// 2100. They cover an exact codec, a lossy one and plain PCM.
std::vector<Encoded> EncodedFiles()
{
    const std::vector<float> tone = Sine(220.0, 0.6, 48000, 3000, 2);
    return {
        {"Flac", FlacFile(Ramp(3000, 2, 16), 2, 48000, 16), SOUND_FORMAT_FLAC},
        {"Vorbis", VorbisFile(tone, 2, 48000), SOUND_FORMAT_VORBIS},
        // PCM needs no decoding: kept "compressed" it is a sample.
        {"Wav", WavFile(1, 24, 2, 48000, PcmData(Ramp(3000, 2, 24), 24)), SOUND_FORMAT_PCM24},
    };
}

class EncodedPlay : public testing::TestWithParam<Encoded>
{
};

// Left side of `blocks` blocks of the sound alone, looping from frame 100 to
// 2100 (or to 100 frames before its end), at `frequency` (0: its own rate).
std::vector<float> PlayAlone(Kit& kit, Sound* sound, float frequency, int blocks)
{
    // With 3000 frames the end is min(2100, 2900), so 2100; with the container's 800 frames it is
    // 700. The subtraction is unsigned, so the sound must have well over 200 frames: under 100 it
    // would wrap to a huge number and the end would be 2100, beyond the data.
    const unsigned int end = std::min(2100u, Frames(sound) - 100);
    EXPECT_EQ(sound->setLoopPoints(100, TIMEUNIT_PCM, end, TIMEUNIT_PCM), OK);
    // The channel starts paused so that loop mode, pan and frequency are all in place before the
    // first frame is mixed. Otherwise the start of the output could depend on when each call took
    // effect.
    Channel* channel = kit.Play(sound, true);
    EXPECT_EQ(channel->setMode(LOOP_NORMAL), OK);
    // Panned fully left, the whole signal ends up in side 0, the only one that is returned for
    // comparison.
    EXPECT_EQ(channel->setPan(-1.0f), OK);
    if (frequency != 0.0f)
    {
        EXPECT_EQ(channel->setFrequency(frequency), OK);
    }
    EXPECT_EQ(channel->setPaused(false), OK);
    const std::vector<float> left = Side(kit.Mix(blocks), 0);
    // Stopping the channel keeps it out of the next mix. The callers compare one play against
    // another, so two sounds must never overlap in the output.
    EXPECT_EQ(channel->stop(), OK);
    return left;
}

TEST_P(EncodedPlay, CompressedAndStreamedPlayExactlyTheDecodedSample)
{
    const Encoded& row = GetParam();
    KitSetup setup;
    // 30 blocks of 256 frames are 7680 frames of output. At the output's own rate that is the
    // first 2100 frames and then 5580 more, which cross the loop's end several times.
    setup.blockLength = 256;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    TempDir folder;
    const std::string path = folder.Write("sound", row.file);
    Sound* sample = nullptr;
    Sound* compressed = nullptr;
    Sound* stream = nullptr;
    ASSERT_EQ(OpenBytes(kit.system, row.file, CREATESAMPLE, &sample), OK);
    ASSERT_EQ(OpenBytes(kit.system, row.file, CREATECOMPRESSEDSAMPLE, &compressed), OK);
    ASSERT_EQ(OpenFile(kit.system, path, CREATESTREAM, &stream), OK);
    EXPECT_EQ(FormatOf(compressed).format, row.compressedFormat);
    EXPECT_EQ(Frames(compressed), Frames(sample));
    EXPECT_EQ(Frames(stream), Frames(sample));

    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstBytes = 0;
    unsigned int secondBytes = 0;
    EXPECT_EQ(stream->lock(0, 4, &first, &second, &firstBytes, &secondBytes), ERR_BAD_COMMAND)
        << "a stream has no data to lock";

    // Three times through the loop, at the output's rate and converted.
    for (float frequency : {0.0f, 36000.0f})
    {
        SCOPED_TRACE(frequency);
        // The fully decoded sample sets the standard. The other two must match it float for float,
        // so decoding during play has to give the same values as decoding at open, also right
        // after each jump back to frame 100.
        const std::vector<float> expected = PlayAlone(kit, sample, frequency, 30);
        EXPECT_TRUE(PlayAlone(kit, compressed, frequency, 30) == expected) << "compressed";
        EXPECT_TRUE(PlayAlone(kit, stream, frequency, 30) == expected) << "streamed";
        // Three silent outputs would be equal as well, so this makes sure that the comparison had
        // something to compare.
        EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 0.1f) << "not silent";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EncodedPlay, testing::ValuesIn(EncodedFiles()),
                         [](const testing::TestParamInfo<Encoded>& info) { return std::string(info.param.name); });

// Shared by the tests that use RecordEnd. Each must clear it before starting a play whose end it
// wants to check, or entries of earlier plays would still be in it.
std::vector<std::string> g_Ends;

// The name recorded is the channel's user data read as a C string. A channel must therefore have
// its user data set before it can end with this callback, because building a string from null is
// undefined. Both tests set the user data first and the callback second.
Result RecordEnd(Channel* channel, ChannelCallbackType type, void*, void*)
{
    void* user = nullptr;
    channel->getUserData(&user);
    if (type == CHANNELCALLBACKTYPE_END)
        g_Ends.push_back(static_cast<const char*>(user));
    return OK;
}

TEST(SoundFiles, AStreamPlaysOnOneChannelAtATime)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    g_Ends.clear();
    Sound* stream = nullptr;
    ASSERT_EQ(OpenBytes(kit.system, FlacFile(Ramp(2000, 1, 16), 1, 48000, 16), CREATESTREAM, &stream), OK);
    Channel* first = kit.Play(stream);
    ASSERT_EQ(first->setUserData(const_cast<char*>("first")), OK);
    ASSERT_EQ(first->setCallback(RecordEnd), OK);
    // The first play gets some blocks so that the stream has moved on from frame 0. Otherwise the
    // position check at the end would prove nothing about starting again.
    kit.Mix(4);
    // Playing the stream again takes it away from the first channel, whose handle then becomes
    // invalid. The end callback is checked only after update, so the test accepts it from either
    // the play or the update.
    Channel* second = kit.Play(stream);
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Ends, std::vector<std::string>{"first"});
    bool playing = false;
    EXPECT_EQ(first->isPlaying(&playing), ERR_INVALID_HANDLE);
    ASSERT_EQ(second->isPlaying(&playing), OK);
    EXPECT_TRUE(playing);
    // Starts at 1 so that a getPosition that wrote nothing would not look like the expected 0.
    unsigned int position = 1;
    ASSERT_EQ(second->getPosition(&position, TIMEUNIT_PCM), OK);
    EXPECT_EQ(position, 0u) << "the new play starts from the beginning";
}

// --- our container ---

struct Bank
{
    Bytes file;
    Bytes flac;  // the third part on its own
};

// Each part lists codec, rate, channels and frames ahead of its bytes; codec 1 is WAV, 2 Vorbis
// and 3 FLAC. These numbers must agree with the encoded bytes, since a table that lies is refused,
// as the hostile rows show. The FLAC bytes are also kept apart so that the part can be compared
// with the same file opened alone.
Bank MakeBank()
{
    Bank bank;
    bank.flac = FlacFile(Ramp(800, 2, 16), 2, 24000, 16);
    bank.file = ContainerFile({
        {1, 24000, 1, 500, WavFile(1, 16, 1, 24000, PcmData(Ramp(500, 1, 16), 16))},
        {2, 24000, 1, 1000, VorbisFile(Sine(300.0, 0.5, 24000, 1000), 1, 24000)},
        {3, 24000, 2, 800, bank.flac},
    });
    return bank;
}

TEST(SoundContainer, SubSoundsInEveryModeFromMemoryAndFile)
{
    KitSetup setup;
    setup.blockLength = 128;
    // The output runs at the parts' own rate of 24000, so nothing is converted. 10 blocks of 128
    // frames are 1280: 700 up to the loop's end and 580 of the second round.
    setup.rate = 24000;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    const Bank bank = MakeBank();
    TempDir folder;
    const std::string path = folder.Write("bank.osc", bank.file);
    Sound* alone = nullptr;
    ASSERT_EQ(OpenBytes(kit.system, bank.flac, CREATESAMPLE, &alone), OK);
    const std::vector<float> expected = PlayAlone(kit, alone, 0.0f, 10);
    for (Mode mode : {CREATESAMPLE, CREATECOMPRESSEDSAMPLE, CREATESTREAM})
        for (bool fromFile : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (fromFile ? " file" : " memory"));
            Sound* bankSound = nullptr;
            ASSERT_EQ(fromFile ? OpenFile(kit.system, path, mode, &bankSound, SOUND_TYPE_CONTAINER)
                               : OpenBytes(kit.system, bank.file, mode, &bankSound, SOUND_TYPE_CONTAINER),
                      OK);
            EXPECT_EQ(FormatOf(bankSound).type, SOUND_TYPE_CONTAINER);
            int count = 0;
            ASSERT_EQ(bankSound->getNumSubSounds(&count), OK);
            ASSERT_EQ(count, 3);
            const SoundType types[] = {SOUND_TYPE_WAV, SOUND_TYPE_OGGVORBIS, SOUND_TYPE_FLAC};
            const unsigned int lengths[] = {500, 1000, 800};
            const int channels[] = {1, 1, 2};
            Sound* subs[3] = {};
            for (int i = 0; i < 3; ++i)
            {
                ASSERT_EQ(bankSound->getSubSound(i, &subs[i]), OK);
                const Format format = FormatOf(subs[i]);
                EXPECT_EQ(format.type, types[i]);
                EXPECT_EQ(format.channels, channels[i]);
                EXPECT_EQ(Frames(subs[i]), lengths[i]);
            }
            Sound* none = nullptr;
            // Three parts have indexes 0 to 2, so 3 is the first one outside.
            EXPECT_EQ(bankSound->getSubSound(3, &none), ERR_INVALID_PARAM);
            EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, bankSound, false, nullptr), ERR_BAD_COMMAND);
            // The refusal must leave the part alive, because its handle is checked again after the
            // container's release.
            EXPECT_EQ(subs[1]->release(), ERR_INVALID_PARAM) << "a sub-sound goes with its container";
            EXPECT_TRUE(PlayAlone(kit, subs[2], 0.0f, 10) == expected) << "the FLAC part plays as the file alone";

            // The list still holds the end recorded in the previous mode, so it is cleared before
            // every round.
            g_Ends.clear();
            Channel* playing = kit.Play(subs[0]);
            ASSERT_EQ(playing->setUserData(const_cast<char*>("wav part")), OK);
            ASSERT_EQ(playing->setCallback(RecordEnd), OK);
            // No update is called between the release and the check, so the end callback has to
            // come from within release itself. Afterwards the parts' handles are still used, and
            // must answer with an error rather than reach freed sounds.
            ASSERT_EQ(bankSound->release(), OK);
            EXPECT_EQ(g_Ends, std::vector<std::string>{"wav part"}) << "its channel ends before release returns";
            for (Sound* sub : subs)
                EXPECT_EQ(sub->getNumSubSounds(&count), ERR_INVALID_HANDLE);
        }
}

TEST(SoundContainer, SuggestedTypeAcceptsOnlyTheContainer)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    const Bytes wav = WavFile(1, 16, 1, 48000, PcmData(Ramp(100, 1, 16), 16));
    Sound* sound = nullptr;
    // The suggestion narrows what is tried: a good WAV is refused when only the container is
    // allowed. Without a suggestion both the WAV and the container are recognised from their
    // contents.
    EXPECT_EQ(OpenBytes(kit.system, wav, CREATESAMPLE, &sound, SOUND_TYPE_CONTAINER), ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(OpenBytes(kit.system, wav, CREATESAMPLE, &sound, SOUND_TYPE_WAV), ERR_FORMAT)
        << "suggestions other than the container are not ours";
    EXPECT_EQ(OpenBytes(kit.system, wav, CREATESAMPLE, &sound, SOUND_TYPE_UNKNOWN), OK) << "found by its magic";
    EXPECT_EQ(OpenBytes(kit.system, MakeBank().file, CREATESAMPLE, &sound, SOUND_TYPE_UNKNOWN), OK);
    int count = 0;
    ASSERT_EQ(sound->getNumSubSounds(&count), OK);
    EXPECT_EQ(count, 3);
}

// --- the file callbacks ---

class FileCallbacks : public testing::Test
{
protected:
    void SetUp() override
    {
        // gtest builds a new fixture, and so a new kit, for each test, but MemoryFiles is static
        // and would carry files and counts over from the test before.
        MemoryFiles::Reset();
        ASSERT_EQ(kit.Init(), OK);
    }
    void TearDown() override { MemoryFiles::Reset(); }
    Kit kit;
};

TEST_F(FileCallbacks, EveryByteComesThroughThemAtTheAlignment)
{
    const Bytes flac = FlacFile(Ramp(20000, 2, 16), 2, 48000, 16);
    MemoryFiles::Files()["sounds/ramp.flac"] = flac;
    ASSERT_EQ(MemoryFiles::Install(kit.system, 512), OK);
    for (Mode mode : {CREATESAMPLE, CREATECOMPRESSEDSAMPLE, CREATESTREAM})
    {
        SCOPED_TRACE(mode);
        // The counts start from zero for each mode, so that one open and one close can be expected
        // for each sound.
        MemoryFiles::Counts() = MemoryFiles::Stats();
        Sound* sound = nullptr;
        ASSERT_EQ(OpenFile(kit.system, "sounds/ramp.flac", mode, &sound), OK);
        EXPECT_EQ(Frames(sound), 20000u);
        // A stream reads the file while it plays: to its end and round again.
        Channel* channel = kit.Play(sound);
        ASSERT_EQ(channel->setMode(LOOP_NORMAL), OK);
        // 2600 blocks reach 20800 frames if a block holds only 8, and more with longer blocks. At
        // equal rates that is past the 20000 frames of the file, so the stream has to go back to
        // its beginning.
        kit.Mix(20000 / 8 + 100);
        // The counts are read only after the release, because a stream keeps its file open while
        // it exists and its close would be missing before.
        ASSERT_EQ(sound->release(), OK);
        const MemoryFiles::Stats counts = MemoryFiles::Counts();
        EXPECT_EQ(counts.opens, 1);
        EXPECT_EQ(counts.closes, 1);
        // At least the size of the file, not exactly: aligned blocks and a second round may read
        // bytes more than once.
        EXPECT_GE(counts.bytesRead, flac.size());
        EXPECT_EQ(counts.misalignedReads, 0);
        EXPECT_EQ(counts.faults, 0);
    }
    // -1 keeps the alignment set before.
    ASSERT_EQ(MemoryFiles::Install(kit.system, -1), OK);
    // Install was given no real alignment, so the one that reads are checked against is set by
    // hand. If -1 had changed the kit's alignment, reads that are not multiples of 512 would show
    // up as misaligned.
    MemoryFiles::Alignment() = 512;
    Sound* sound = nullptr;
    ASSERT_EQ(OpenFile(kit.system, "sounds/ramp.flac", CREATESAMPLE, &sound), OK);
    EXPECT_EQ(MemoryFiles::Counts().misalignedReads, 0);
}

TEST_F(FileCallbacks, DefaultAlignmentIs2048)
{
    MemoryFiles::Files()["a.wav"] = WavFile(1, 16, 1, 48000, PcmData(Ramp(5000, 1, 16), 16));
    // Installed with -1: the kit's default alignment stays.
    ASSERT_EQ(MemoryFiles::Install(kit.system, -1), OK);
    MemoryFiles::Alignment() = kDefaultFileBlockAlign;
    Sound* sound = nullptr;
    ASSERT_EQ(OpenFile(kit.system, "a.wav", CREATESTREAM, &sound), OK);
    kit.Play(sound);
    kit.Mix(700);
    // The file has 10000 bytes of samples. More than one read is required because a single read
    // from offset 0 could hide a wrong alignment.
    EXPECT_GT(MemoryFiles::Counts().reads, 1);
    EXPECT_EQ(MemoryFiles::Counts().misalignedReads, 0);
    // Back to the kit's own reading.
    ASSERT_EQ(kit.system->setFileSystem(nullptr, nullptr, nullptr, nullptr, 0), OK);
    EXPECT_EQ(kit.system->setFileSystem(nullptr, nullptr, nullptr, nullptr, -2), ERR_INVALID_PARAM);
}

TEST_F(FileCallbacks, MissingFilesWindowsAndOffsets)
{
    const Bytes wav = WavFile(1, 16, 1, 48000, PcmData(Ramp(400, 1, 16), 16));
    // The sound sits between 1000 bytes of 0x5A and 500 of 0xA5. An open that ignored the offset
    // would find no known magic, and one that ignored the length would run into the trailing
    // bytes.
    Bytes pack(1000, 0x5A);
    pack.insert(pack.end(), wav.begin(), wav.end());
    pack.insert(pack.end(), 500, 0xA5);
    MemoryFiles::Files()["pack.bin"] = pack;
    ASSERT_EQ(MemoryFiles::Install(kit.system, 256), OK);
    Sound* sound = nullptr;
    EXPECT_EQ(OpenFile(kit.system, "missing.wav", CREATESAMPLE, &sound), ERR_FILE_NOTFOUND);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(MemoryFiles::Counts().opens, 1);
    EXPECT_EQ(MemoryFiles::Counts().closes, 0) << "nothing was opened, so nothing is left open";
    for (Mode mode : {CREATESAMPLE, CREATESTREAM})
    {
        ASSERT_EQ(OpenFile(kit.system, "pack.bin", mode, &sound, SOUND_TYPE_UNKNOWN, 1000, unsigned(wav.size())), OK);
        EXPECT_EQ(Frames(sound), 400u);
        ASSERT_EQ(sound->release(), OK);
    }
    // The window starts at 1000 but is as long as the whole pack, so it ends 1000 bytes past the
    // file. It must be refused, not shortened to fit.
    EXPECT_EQ(OpenFile(kit.system, "pack.bin", CREATESAMPLE, &sound, SOUND_TYPE_UNKNOWN, 1000, unsigned(pack.size())),
              ERR_FILE_BAD)
        << "a window past the end";
    // The one open without a close is the missing file. The refused window counts as opened and
    // closed again, so a failure after opening must not leave the file open.
    EXPECT_EQ(MemoryFiles::Counts().opens, MemoryFiles::Counts().closes + 1);
    EXPECT_EQ(MemoryFiles::Counts().faults, 0);
}

// --- hostile files ---

struct Hostile
{
    const char* name;
    Bytes file;
    Result expected;
};

// Two errors are told apart. ERR_FORMAT is expected for contents that are not recognised or are of
// a kind the kit does not play, such as 12-bit PCM or no frames at all. ERR_FILE_BAD is for files
// that are cut short or contradict themselves, and also for the empty file. A new row must state
// which of the two it is.
std::vector<Hostile> HostileFiles()
{
    const Bytes data = PcmData(Ramp(100, 1, 16), 16);
    const Bytes wav = WavFile(1, 16, 1, 48000, data);
    std::vector<Hostile> rows;
    rows.push_back({"Empty", {}, ERR_FILE_BAD});
    rows.push_back({"ShortRiff", Bytes(wav.begin(), wav.begin() + 8), ERR_FORMAT});
    rows.push_back({"UnknownMagic", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1}, ERR_FORMAT});
    Bytes dataPastEnd = wav;
    // Byte 40 is the size of the data chunk in the plain 44-byte header. It now claims 100000
    // bytes where 200 follow.
    PutU32(dataPastEnd, 40, 100000);
    rows.push_back({"WavDataPastItsEnd", dataPastEnd, ERR_FILE_BAD});
    Bytes chunkPastEnd = WavFile(1, 16, 1, 48000, data, true);
    // Byte 16 is the size of the first chunk after the 12-byte RIFF header. 0x7FFFFFF0 is chosen
    // near the limit: adding the chunk's start at 20 goes over the largest signed 32-bit number,
    // so a careless bounds check would let it through.
    PutU32(chunkPastEnd, 16, 0x7FFFFFF0);
    rows.push_back({"WavChunkPastItsEnd", chunkPastEnd, ERR_FILE_BAD});
    Bytes noFormat = wav;
    // Renaming the format chunk makes it one more unknown chunk to skip, so the samples arrive
    // with nothing to describe them.
    std::memcpy(noFormat.data() + 12, "junk", 4);
    rows.push_back({"WavWithoutFormat", noFormat, ERR_FILE_BAD});
    rows.push_back({"Wav12Bits", WavFile(1, 12, 1, 48000, data), ERR_FORMAT});
    rows.push_back({"WavNineChannels", WavFile(1, 16, 9, 48000, Bytes(18 * 10)), ERR_FORMAT});
    Bytes alignLies = wav;
    // Byte 32 is the block align, which for one channel of 16 bits has to be 2.
    alignLies[32] = 7;
    rows.push_back({"WavBlockAlignLies", alignLies, ERR_FILE_BAD});
    rows.push_back({"WavWithoutFrames", WavFile(1, 16, 1, 48000, {}), ERR_FORMAT});
    rows.push_back({"WavAdpcm", WavFile(2, 4, 1, 48000, data), ERR_FORMAT});

    const Bytes flac = FlacFile(Ramp(6000, 1, 16), 1, 48000, 16);
    // The start of the file is intact and only the last two fifths are gone. The error is still
    // expected from the open in every mode, so a stream may not wait until play reaches the cut.
    rows.push_back(
        {"FlacCutShort", Bytes(flac.begin(), flac.begin() + std::ptrdiff_t(flac.size() * 3 / 5)), ERR_FILE_BAD});
    // The right magic followed by noise: the file is taken for FLAC and then fails as a bad one,
    // hence not ERR_FORMAT. The noise comes from a formula, so a failure repeats with the same
    // bytes.
    Bytes flacGarbage = {'f', 'L', 'a', 'C'};
    for (int i = 0; i < 300; ++i)
        flacGarbage.push_back(static_cast<unsigned char>(i * 37 + 11));
    rows.push_back({"FlacGarbage", flacGarbage, ERR_FILE_BAD});
    const Bytes vorbis = VorbisFile(Sine(440.0, 0.5, 48000, 4000), 1, 48000);
    // The first Ogg page of a Vorbis stream is 58 bytes long, so 100 bytes hold the identification
    // header but end within the headers that follow.
    rows.push_back({"OggCutInItsHeaders", Bytes(vorbis.begin(), vorbis.begin() + 100), ERR_FILE_BAD});
    Bytes oggGarbage = {'O', 'g', 'g', 'S'};
    for (int i = 0; i < 300; ++i)
        oggGarbage.push_back(static_cast<unsigned char>(i * 53 + 7));
    rows.push_back({"OggGarbage", oggGarbage, ERR_FILE_BAD});

    const auto container = [&](std::vector<ContainerPart> parts) { return ContainerFile(parts); };
    const ContainerPart part{1, 48000, 1, 100, wav};
    Bytes countPastBytes = container({part});
    // Byte 4 is the number of entries. The table for 1000 of them would be far longer than the
    // file.
    PutU32(countPastBytes, 4, 1000);
    rows.push_back({"ContainerCountPastItsBytes", countPastBytes, ERR_FILE_BAD});
    Bytes hugeCount = container({part});
    // With the largest count, multiplying by the size of an entry overflows 32 bits and could look
    // small enough to fit.
    PutU32(hugeCount, 4, 0xFFFFFFFF);
    rows.push_back({"ContainerHugeCount", hugeCount, ERR_FILE_BAD});
    Bytes entryPastEnd = container({part});
    // The second word of the first entry, set just below the 32-bit limit: added to an offset of
    // 16 or more it wraps to a small number, so the check has to be done without that overflow.
    PutU32(entryPastEnd, 12, 0xFFFFFFF0);
    rows.push_back({"ContainerEntryPastItsEnd", entryPastEnd, ERR_FILE_BAD});
    Bytes overTable = container({part});
    // The first word of the entry is where its part begins. 8 is the start of the table, so the
    // part would lie over the entry that describes it.
    PutU32(overTable, 8, 8);
    rows.push_back({"ContainerEntryOverItsTable", overTable, ERR_FILE_BAD});
    rows.push_back({"ContainerUnknownCodec", container({{9, 48000, 1, 100, wav}}), ERR_FORMAT});
    // The bytes are a good WAV, but the table says two channels where the file has one. In the
    // next row the table says FLAC for the same WAV bytes.
    rows.push_back({"ContainerTableLies", container({{1, 48000, 2, 100, wav}}), ERR_FILE_BAD});
    rows.push_back({"ContainerPartNotItsCodec", container({{3, 48000, 1, 100, wav}}), ERR_FILE_BAD});
    rows.push_back({"ContainerEmpty", container({}), ERR_FORMAT});
    // The magic is complete, but only two of the four bytes of the count are there.
    rows.push_back({"ContainerHeaderOnly", Bytes{'O', 'S', 'C', '1', 1, 0}, ERR_FILE_BAD});
    return rows;
}

class HostileFile : public testing::TestWithParam<Hostile>
{
};

TEST_P(HostileFile, OpensAsAnErrorInEveryModeAndNeverReadsPastItsEnd)
{
    const Hostile& row = GetParam();
    MemoryFiles::Reset();
    MemoryFiles::Files()["hostile"] = row.file;
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ASSERT_EQ(MemoryFiles::Install(kit.system, 64), OK);
    for (Mode mode : {CREATESAMPLE, CREATECOMPRESSEDSAMPLE, CREATESTREAM})
    {
        SCOPED_TRACE(mode);
        Sound* sound = nullptr;
        EXPECT_EQ(OpenFile(kit.system, "hostile", mode, &sound), row.expected);
        EXPECT_EQ(sound, nullptr);
        // Without blocking: the sound is there, and its open ends in error.
        ASSERT_EQ(OpenFile(kit.system, "hostile", mode | NONBLOCKING, &sound), OK);
        ASSERT_EQ(kit.system->update(), OK);
        // Starts as ready so that a state that was never written cannot pass for the expected
        // error.
        OpenState state = OPENSTATE_READY;
        ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr), OK);
        EXPECT_EQ(state, OPENSTATE_ERROR);
        unsigned int length = 0;
        EXPECT_EQ(sound->getLength(&length, TIMEUNIT_PCM), row.expected);
        EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, sound, false, nullptr), row.expected);
        ASSERT_EQ(sound->release(), OK);
    }
    EXPECT_EQ(MemoryFiles::Counts().faults, 0);
    // Checked after all modes, blocking and not: each open that found the file must have closed it
    // again, although none of them gave a usable sound.
    EXPECT_EQ(MemoryFiles::Counts().opens, MemoryFiles::Counts().closes);
    MemoryFiles::Reset();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(HostileFiles()),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// --- memory types ---

std::map<MemoryType, int> g_Allocations;

// aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20 bytes
// become 35 / 16 * 16 = 32.
void* CountedAlloc(unsigned int size, MemoryType type)
{
    ++g_Allocations[type];
    return std::aligned_alloc(16, (size + 15) / 16 * 16);
}

// Growing a block counts as an allocation of its type too. Memory from aligned_alloc may be passed
// to realloc and free, so one free function serves both.
void* CountedRealloc(void* ptr, unsigned int size, MemoryType type)
{
    ++g_Allocations[type];
    return std::realloc(ptr, size);
}

void CountedFree(void* ptr, MemoryType)
{
    std::free(ptr);
}

TEST(SoundMemory, StreamsSamplesAndCompressedSamplesUseTheirTypes)
{
    // The allocators are set before the kit is made and put back only after the inner scope has
    // destroyed it. Blocks must be freed by the same set of functions that allocated them.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, CountedAlloc, CountedRealloc, CountedFree, MEMORY_ALL), OK);
    {
        Kit kit;
        ASSERT_EQ(kit.Init(), OK);
        TempDir folder;
        const std::string path = folder.Write("s.flac", FlacFile(Ramp(3000, 1, 16), 1, 48000, 16));
        const auto typesFor = [&](Mode mode) {
            // Cleared right before the open, so that what the kit allocated while starting up does
            // not count for this mode. A type has an entry only if something was allocated with it
            // since.
            g_Allocations.clear();
            Sound* sound = nullptr;
            EXPECT_EQ(OpenFile(kit.system, path, mode, &sound), OK);
            kit.Play(sound);
            kit.Mix(50);
            EXPECT_EQ(sound->release(), OK);
            std::set<MemoryType> types;
            for (const auto& [type, count] : g_Allocations)
                types.insert(type);
            return types;
        };
        const std::set<MemoryType> stream = typesFor(CREATESTREAM);
        EXPECT_TRUE(stream.count(MEMORY_STREAM_FILE)) << "file buffers";
        EXPECT_TRUE(stream.count(MEMORY_STREAM_DECODE)) << "decode buffers";
        EXPECT_FALSE(stream.count(MEMORY_SAMPLEDATA));
        const std::set<MemoryType> sample = typesFor(CREATESAMPLE);
        EXPECT_TRUE(sample.count(MEMORY_SAMPLEDATA)) << "decoded data";
        const std::set<MemoryType> compressed = typesFor(CREATECOMPRESSEDSAMPLE);
        EXPECT_TRUE(compressed.count(MEMORY_SAMPLEDATA)) << "the encoded bytes";
        EXPECT_TRUE(compressed.count(MEMORY_STREAM_DECODE)) << "a channel's decoding";
    }
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL), OK);
}

// --- rate conversion ---

// libsamplerate's output for the whole input in one call.
std::vector<float> Reference(int converter, const std::vector<float>& input, double ratio, std::size_t frames)
{
    int error = 0;
    SRC_STATE* state = src_new(converter, 1, &error);
    std::vector<float> out(frames);
    // The zeroed struct leaves end_of_input at 0, so the converter does not flush and may hold
    // back its last frames. The input must therefore be longer than the output needs: 6000 frames
    // at ratio 2 use about 3000 of the 4000 given, and the rest feeds the sinc filters'
    // look-ahead.
    SRC_DATA data = {};
    data.data_in = input.data();
    data.data_out = out.data();
    data.input_frames = long(input.size());
    data.output_frames = long(frames);
    data.src_ratio = ratio;
    EXPECT_EQ(src_process(state, &data), 0);
    // If fewer frames came out, the rest of the vector would still be zeros and the comparison
    // would be made against silence.
    EXPECT_EQ(std::size_t(data.output_frames_gen), frames);
    src_delete(state);
    return out;
}

// Pairs a kit resampler with the libsamplerate converter whose output it must reproduce.
struct Conversion
{
    const char* name;
    Resampler resampler;
    int converter;
};

class RateConversion : public testing::TestWithParam<Conversion>
{
};

TEST_P(RateConversion, ARampAtRatioTwoIsLibsamplerateOwnOutput)
{
    const Conversion& row = GetParam();
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    ASSERT_EQ(system->setOutput(OUTPUTTYPE_MANUAL), OK);
    // The resampler belongs to the system, not to a sound, and like the block length it is set
    // before init. So each row makes a system of its own, which the test has to release itself.
    ASSERT_EQ(system->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 8, row.resampler), OK);
    ASSERT_EQ(system->setDSPBufferSize(100, 4), OK);
    ASSERT_EQ(system->init(8, INIT_NORMAL, nullptr), OK);
    std::vector<float> ramp(4000);
    // A ramp from -0.5 to 0.499 that falls back every 1000 frames. The jumps make differences
    // between the converters show, and four rounds put several of them into the input.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i % 1000) / 1000.0f - 0.5f;
    // The same ramp as PCM in memory and as a FLAC decoded while it plays.
    std::vector<std::int32_t> ints;
    for (float value : ramp)
        ints.push_back(std::int32_t(std::lround(double(value) * 32768.0)));
    std::vector<float> quantised;
    // The FLAC holds 16-bit values, so its reference is made from the rounded ramp: 0.499 becomes
    // 16351 and comes back as about 0.49899. The factor is a power of two, so the scaling itself
    // is exact.
    for (std::int32_t value : ints)
        quantised.push_back(float(value) * (1.0f / 32768.0f));
    const std::size_t frames = 6000;
    const std::vector<float> expected = Reference(row.converter, ramp, 2.0, frames);
    const std::vector<float> expectedFlac = Reference(row.converter, quantised, 2.0, frames);
    for (bool flac : {false, true})
    {
        SCOPED_TRACE(flac ? "FLAC" : "PCM");
        Sound* sound = nullptr;
        if (flac)
        {
            const Bytes file = FlacFile(ints, 1, 24000, 16);
            ASSERT_EQ(OpenBytes(system, file, CREATECOMPRESSEDSAMPLE, &sound), OK);
        }
        else
        {
            CreateSoundExInfo info = {};
            info.cbsize = sizeof info;
            // Raw samples have no header, so size, channels, rate and format must all be given:
            // 4000 floats are 16000 bytes.
            info.length = unsigned(ramp.size() * 4);
            info.numchannels = 1;
            info.defaultfrequency = 24000;
            info.format = SOUND_FORMAT_PCMFLOAT;
            ASSERT_EQ(
                system->createSound(reinterpret_cast<const char*>(ramp.data()), OPENMEMORY | OPENRAW, &info, &sound),
                OK);
        }
        Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, true, &channel), OK);
        ASSERT_EQ(channel->setPan(-1.0f), OK);
        ASSERT_EQ(channel->setPaused(false), OK);
        std::vector<float> out(frames * 2);
        // 6000 frames in blocks of 100 are 60 blocks, so the converter has to carry its state over
        // 59 block borders without a trace.
        ASSERT_EQ(AudioKitTesting::MixBlocks(system, int(frames / 100), out.data()), OK);
        const std::vector<float>& reference = flac ? expectedFlac : expected;
        // Block by block, from one staged piece of input after another, the
        // same floats as one call over the whole input.
        std::size_t differing = 0;
        // The output is interleaved stereo and the sound is panned left, so frame i is at 2 * i.
        // The comparison is exact, so the full left pan must not scale the samples either.
        // Counting the differences gives one failure with a number instead of thousands of lines.
        for (std::size_t i = 0; i < frames; ++i)
            differing += out[2 * i] != reference[i];
        EXPECT_EQ(differing, 0u);
        ASSERT_EQ(sound->release(), OK);
    }
    ASSERT_EQ(system->release(), OK);
}

// The kit's names do not describe the method used: the cubic and spline settings are held to
// libsamplerate's fastest and medium sinc converters. Changing that mapping in the kit means
// changing it here.
INSTANTIATE_TEST_SUITE_P(Files, RateConversion,
                         testing::Values(Conversion{"Linear", RESAMPLER_LINEAR, SRC_LINEAR},
                                         Conversion{"ZeroOrderHold", RESAMPLER_NOINTERP, SRC_ZERO_ORDER_HOLD},
                                         Conversion{"FastestSinc", RESAMPLER_CUBIC, SRC_SINC_FASTEST},
                                         Conversion{"MediumSinc", RESAMPLER_SPLINE, SRC_SINC_MEDIUM_QUALITY}),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });
}  // namespace audiokit_files
