// The audio source's settings: defaults and their repair, the stored form
// (its fields, a round trip, the mixer group that always reads as none), the
// conversions of versions 1 and 2, stored data it refuses, and the setters
// with what reaches the channels.

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"

using namespace audio_source_test;

namespace audio_source_tests
{
// Works on AudioSource objects in three ways: through their fields and CheckConsistency, through
// stored bytes read back into a source made for the purpose, and through the setters of a source
// that is playing. Stored-form tests build a type tree and bytes from the same value and read the
// two together; setter tests call Play first, then look at the channel instances to see what
// arrived there. The base SetUp has already started the manager, so a test can play without
// further preparation.
class SourceSettings : public AudioSourceTest
{
protected:
    // The ASSERT leaves this helper, not the calling test, so a wrong key count is reported and
    // the loop below never indexes past the end of `keys`. Slopes are not compared; a test that
    // cares about them checks them itself.
    static void ExpectKeys(const AnimationCurve& curve, const std::vector<std::pair<float, float>>& keys)
    {
        ASSERT_EQ(curve.GetKeyCount(), int(keys.size()));
        for (int i = 0; i < curve.GetKeyCount(); ++i)
        {
            EXPECT_FLOAT_EQ(curve.GetKey(i).time, keys[std::size_t(i)].first) << "key " << i;
            EXPECT_FLOAT_EQ(curve.GetKey(i).value, keys[std::size_t(i)].second) << "key " << i;
        }
    }
};

// --- defaults ------------------------------------------------------------------------------------

TEST_F(SourceSettings, ANewSourceIs3DAndAResetOne2D)
{
    AudioSource* fresh = Make<AudioSource>();
    fresh->CheckConsistency();
    ExpectKeys(fresh->rolloffCustomCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    // The pan level curve is what separates the two kinds of source: 1 is the 3-D value that a new
    // source starts with, 0 the 2-D value that Reset gives.
    ExpectKeys(fresh->panLevelCustomCurve, {{0.0f, 1.0f}});
    ExpectKeys(fresh->spreadCustomCurve, {{0.0f, 0.0f}});
    ExpectKeys(fresh->reverbZoneMixCustomCurve, {{0.0f, 1.0f}});
    EXPECT_EQ(fresh->m_Volume, 1.0f);
    EXPECT_EQ(fresh->m_Pitch, 1.0f);
    EXPECT_EQ(fresh->Priority, 128);
    EXPECT_EQ(fresh->MinDistance, 1.0f);
    EXPECT_EQ(fresh->MaxDistance, 500.0f);
    EXPECT_EQ(fresh->rolloffMode, kRolloffLogarithmic);
    EXPECT_TRUE(fresh->m_PlayOnAwake);
    // A source that has never played already carries the paused flag.
    EXPECT_TRUE(fresh->IsPausedFlagSet());

    // Reset runs on the same object, so the change of the pan level from 1 to 0 comes from Reset
    // itself, while the rolloff and reverb curves must come out as before.
    fresh->Reset();
    ExpectKeys(fresh->panLevelCustomCurve, {{0.0f, 0.0f}});
    ExpectKeys(fresh->rolloffCustomCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    ExpectKeys(fresh->reverbZoneMixCustomCurve, {{0.0f, 1.0f}});
}

TEST_F(SourceSettings, CheckConsistencyKeepsEverySettingInItsRange)
{
    // A row damages a fresh source with `set`, and `holds` looks at the damaged settings after the
    // repair. Both are plain function pointers, which a lambda converts to when it captures
    // nothing, so a row cannot depend on anything but the source it is given.
    struct Case
    {
        const char* name;
        void (*set)(AudioSource&);
        bool (*holds)(const AudioSource&);
    };
    // Values out of range go to the nearest bound: priority 300 to 256 and -4 to 0, pitch -5 to
    // -3, Doppler level 7 to 5. A NaN volume has no nearest bound and ends at 1. MaxDistance is
    // lifted just above MinDistance: near 10 neighbouring floats lie about 9.5e-7 apart, so 10 +
    // 1e-6 is the next float up, and the two distances stay different.
    const Case cases[] = {
        {"MaxDistance below MinDistance", [](AudioSource& s) { s.MinDistance = 10.0f, s.MaxDistance = 2.0f; },
         [](const AudioSource& s) { return s.MaxDistance == 10.0f + 1e-6f; }},
        {"Priority 300", [](AudioSource& s) { s.Priority = 300; },
         [](const AudioSource& s) { return s.Priority == 256; }},
        {"Priority -4", [](AudioSource& s) { s.Priority = -4; }, [](const AudioSource& s) { return s.Priority == 0; }},
        {"pitch -5", [](AudioSource& s) { s.m_Pitch = -5.0f; },
         [](const AudioSource& s) { return s.m_Pitch == -3.0f; }},
        {"volume 2", [](AudioSource& s) { s.m_Volume = 2.0f; },
         [](const AudioSource& s) { return s.m_Volume == 1.0f; }},
        {"volume NaN", [](AudioSource& s) { s.m_Volume = std::nanf(""); },
         [](const AudioSource& s) { return s.m_Volume == 1.0f; }},
        {"Doppler level 7", [](AudioSource& s) { s.DopplerLevel = 7.0f; },
         [](const AudioSource& s) { return s.DopplerLevel == 5.0f; }},
        {"MinDistance -1", [](AudioSource& s) { s.MinDistance = -1.0f; },
         [](const AudioSource& s) { return s.MinDistance == 0.0f; }},
        {"one-key curves",
         [](AudioSource& s) {
             // The single key of each curve is changed in place. The repair has to clamp the value
             // of that key and not replace the curve: 4 becomes 1 for the pan level, 4 becomes 1.1
             // for the reverb mix, whose upper bound is higher, and -1 becomes 0 for the spread.
             s.panLevelCustomCurve.GetKey(0).value = 4.0f;
             s.reverbZoneMixCustomCurve.GetKey(0).value = 4.0f;
             s.spreadCustomCurve.GetKey(0).value = -1.0f;
         },
         [](const AudioSource& s) {
             return s.panLevelCustomCurve.GetKey(0).value == 1.0f &&
                    s.reverbZoneMixCustomCurve.GetKey(0).value == 1.1f && s.spreadCustomCurve.GetKey(0).value == 0.0f;
         }},
        {"empty curves",
         [](AudioSource& s) {
             // Removes the one key a fresh source has in each of these curves, leaving them
             // without keys.
             s.panLevelCustomCurve.RemoveKeys(0, 1);
             s.reverbZoneMixCustomCurve.RemoveKeys(0, 1);
         },
         [](const AudioSource& s) {
             // The repair puts one key back. For the pan level its value is 0, the 2-D value, not
             // the 1 that a new source has. The count is tested first, so that && skips GetKey(0)
             // when the pan curve is still empty.
             return s.panLevelCustomCurve.GetKeyCount() == 1 && s.panLevelCustomCurve.GetKey(0).value == 0.0f &&
                    s.reverbZoneMixCustomCurve.GetKey(0).value == 1.0f;
         }},
    };
    for (const Case& row : cases)
    {
        // A source per row keeps the damage of one row from showing up in the next.
        AudioSource* source = Make<AudioSource>();
        row.set(*source);
        source->CheckConsistency();
        EXPECT_TRUE(row.holds(*source)) << row.name;
    }
}

// --- the stored form -----------------------------------------------------------------------------

TEST_F(SourceSettings, TheStoredFormHasItsFieldsInOrder)
{
    // The type tree is turned into text with one line per node, indented by its depth, so that the
    // layout can be compared as a string.
    AudioSource* source = Make<AudioSource>();
    source->CheckConsistency();
    const std::string shape = player_test::Shape(player_test::TreeOfObject(*source));
    // The curves' own nodes are those of every curve; the source's fields
    // and their alignment are what is checked here.
    std::string fields;
    // Goes through the text line by line. Each line, the last one too, has to end in a newline,
    // because `at` moves on from the position where one was found.
    for (std::size_t at = 0; at < shape.size();)
    {
        const std::size_t end = shape.find('\n', at);
        const std::string line = shape.substr(at, end - at);
        // rfind(prefix, 0) == 0 asks whether the line starts with the prefix. Two spaces but not
        // three mark a direct field, kept without its indent: "  bool Loop" becomes "bool Loop". A
        // line without two leading spaces is the root. Deeper lines, such as the nodes inside a
        // curve, match neither branch and are dropped.
        if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0)
            fields += line.substr(2) + "\n";
        else if (line.rfind("  ", 0) != 0)
            fields += line + "\n";
        at = end + 1;
    }
    // The order and the align marks decide where the bytes of a field lie, so a field that is
    // added, moved or realigned changes stored data as well as this text. The four bools from Loop
    // on share one alignment, placed after the last of them. On a failure the whole shape is
    // printed, curve nodes included.
    EXPECT_EQ(fields, "AudioSource Base v4\n"
                      "PPtr<GameObject> m_GameObject\n"
                      "UInt8 m_Enabled align\n"
                      "PPtr<AudioMixerGroup> OutputAudioMixerGroup\n"
                      "PPtr<AudioClip> m_audioClip\n"
                      "bool m_PlayOnAwake align\n"
                      "float m_Volume\n"
                      "float m_Pitch\n"
                      "bool Loop\n"
                      "bool Mute\n"
                      "bool Spatialize\n"
                      "bool SpatializePostEffects align\n"
                      "int Priority\n"
                      "float DopplerLevel\n"
                      "float MinDistance\n"
                      "float MaxDistance\n"
                      "float Pan2D\n"
                      "int rolloffMode\n"
                      "bool BypassEffects\n"
                      "bool BypassListenerEffects\n"
                      "bool BypassReverbZones align\n"
                      "AnimationCurve rolloffCustomCurve v2\n"
                      "AnimationCurve panLevelCustomCurve v2\n"
                      "AnimationCurve spreadCustomCurve v2\n"
                      "AnimationCurve reverbZoneMixCustomCurve v2\n")
        << shape;
}

// Volume, pitch, priority, both distances, the rolloff mode and play on awake are set away from
// the defaults of a new source. If the transfer dropped one of them, the second source would still
// hold its default and the comparison would fail.
TEST_F(SourceSettings, ARoundTripKeepsEveryFieldAndNoMixerGroup)
{
    AudioClip* clip = WavClip("stored.wav", 480);
    AudioSource* source = Make<AudioSource>();
    source->CheckConsistency();
    source->m_audioClip = PPtr<AudioClip>(clip);
    source->m_PlayOnAwake = false;
    source->m_Volume = 0.25f;
    source->m_Pitch = -1.5f;
    source->Loop = source->Mute = source->Spatialize = source->SpatializePostEffects = true;
    source->Priority = 7;
    source->DopplerLevel = 2.5f;
    source->MinDistance = 3.0f;
    source->MaxDistance = 30.0f;
    source->Pan2D = -0.5f;
    source->rolloffMode = kRolloffLinear;
    source->BypassEffects = source->BypassListenerEffects = source->BypassReverbZones = true;
    // Added to the key at time 0 that the curve already has, hence the two keys expected after
    // reading.
    source->spreadCustomCurve.AddKey(Keyframe(0.5f, 0.75f));
    const dynamic_array<uint8_t> bytes = player_test::WriteObject(*source, 0);
    // After the Behaviour part (16 bytes) the mixer group is stored as none.
    ASSERT_GT(bytes.size(), 28u);
    // Bytes 16 to 27 are the 12 bytes of the OutputAudioMixerGroup reference, the field right
    // after m_Enabled. The part before it is 16 bytes long: 12 for the game object reference and
    // one for m_Enabled, padded to four. The size check above keeps the index inside the array.
    for (std::size_t i = 16; i < 28; ++i)
        EXPECT_EQ(bytes[i], 0u) << "byte " << i;

    AudioSource* read = Make<AudioSource>();
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    // The reference resolves to the clip object itself, which is still alive, so the pointers can
    // be compared.
    EXPECT_EQ(read->GetAudioClip(), clip);
    EXPECT_FALSE(read->m_PlayOnAwake);
    EXPECT_EQ(read->m_Volume, 0.25f);
    EXPECT_EQ(read->m_Pitch, -1.5f);
    EXPECT_TRUE(read->Loop && read->Mute && read->Spatialize && read->SpatializePostEffects);
    EXPECT_EQ(read->Priority, 7);
    EXPECT_EQ(read->DopplerLevel, 2.5f);
    EXPECT_EQ(read->MinDistance, 3.0f);
    EXPECT_EQ(read->MaxDistance, 30.0f);
    EXPECT_EQ(read->Pan2D, -0.5f);
    EXPECT_EQ(read->rolloffMode, kRolloffLinear);
    EXPECT_TRUE(read->BypassEffects && read->BypassListenerEffects && read->BypassReverbZones);
    ExpectKeys(read->spreadCustomCurve, {{0.0f, 0.0f}, {0.5f, 0.75f}});
    // The bytes were written in the current version, so reading them must not count as an upgrade.
    EXPECT_FALSE(read->WasUpgraded());
}

// Stored forms of older writers (the checked reader sees their versions).
struct StoredVersion1
{
    // The writer poses as an AudioSource, so the root of its type tree carries the type name that
    // the source has.
    static const char* GetTypeString() { return "AudioSource"; }
    // m_PlayOnAwake, m_Volume, m_Pitch and Loop carry the names they have in the current form and
    // end up in those fields. m_MinVolume, m_MaxVolume and m_RolloffFactor have no field there;
    // they can matter only to the conversion into a rolloff curve.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        // Pads the single bool so that the float after it starts on a four-byte boundary, as the
        // tree says it does.
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
    bool playOnAwake = false;
    float volume = 1.0f;
    // Differs from the default pitch of 1, as `playOnAwake` above differs from its default, so the
    // test can tell that the stored value was taken.
    float pitch = 0.5f;
    // With limits of 0 and 1 and a rolloff factor of 1 the converted curve is plain 1/d, cut off
    // at 1, which keeps the expected values easy to work out.
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
    bool loop = true;
};

// Carries a handful of fields; those it leaves out are not in the tree and keep what the source
// had before the read. The version is a member, so the same struct can be written as version 2, 3
// or 9.
struct StoredLaterVersion
{
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Taken from the member at the time of writing, so a test sets `version` before it asks
        // for the tree and the bytes.
        transfer.SetVersion(version);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(reverbMix, "reverbZoneMixCustomCurve");
    }
    int version = 2;
    float volume = 0.5f;
    float maxDistance = 100.0f;
    AnimationCurve rolloff;
    AnimationCurve panLevel;
    AnimationCurve reverbMix;
};

TEST_F(SourceSettings, Version1BuildsACustomRolloffFromItsLegacyValues)
{
    StoredVersion1 stored;
    AudioSource* source = Make<AudioSource>();
    // Tree and bytes come from the same object. The reader finds its way through the bytes by the
    // tree, so the two must not be made from different values.
    player_test::CheckedReadObject(*source, player_test::TreeOfValue(stored), player_test::WriteValue(stored));
    EXPECT_TRUE(source->WasUpgraded());
    EXPECT_EQ(source->rolloffMode, kRolloffCustom);
    EXPECT_FALSE(source->m_PlayOnAwake);
    EXPECT_EQ(source->m_Pitch, 0.5f);
    EXPECT_TRUE(source->Loop);
    EXPECT_EQ(source->MaxDistance, 500.0f) << "not in the old layout: kept";
    // Keys at 0, 0.1, 0.2, 0.4, ..., 409.6 and 500: 1/d within [0, 1].
    const AnimationCurve& curve = source->rolloffCustomCurve;
    // One key at 0, thirteen that double from 0.1 to 0.1 * 4096 = 409.6, and one at 500. The next
    // doubling, 819.2, would lie beyond MaxDistance, so the curve closes at MaxDistance itself.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);
    float time = 0.1f;
    // Doubling a float is exact, so `time` gathers no error over the loop. Up to 0.8 the quotient
    // 1/d is above 1 and is cut to 1; from 1.6 on it falls, beginning with 0.625.
    for (int i = 1; i < 14; ++i, time *= 2.0f)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).time, time);
        EXPECT_FLOAT_EQ(curve.GetKey(i).value, std::min(1.0f, 1.0f / time));
    }
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 1.0f / 500.0f);
    // The last key arrives flat, although 1/d still falls there. The key before it takes its slope
    // over a tenth of its distance: (0.0024414 - 0.0027127) / 40.96, about -6.6e-6, so the
    // tolerance of 1e-7 is narrow enough to tell it from 0.
    EXPECT_EQ(curve.GetKey(14).inSlope, 0.0f);
    // The slopes of a key beyond 1: the difference quotients of 1/d.
    EXPECT_NEAR(curve.GetKey(13).inSlope, (1.0f / 409.6f - 1.0f / (409.6f - 40.96f)) / 40.96f, 1e-7f);
}

TEST_F(SourceSettings, Version2TurnsDistanceKeysIntoFractionsOfMaxDistance)
{
    StoredLaterVersion stored;
    // The slopes are those of a straight line from 1 at distance 0 to 0.5 at distance 50, a drop
    // of 0.01 per unit. With MaxDistance 100 the second key moves to 0.5, and the same drop over
    // half the range is a slope of -1.
    stored.rolloff.AddKey(Keyframe(0.0f, 1.0f, 0.0f, -0.01f));
    stored.rolloff.AddKey(Keyframe(50.0f, 0.5f, -0.01f, -0.01f));
    stored.panLevel.AddKey(Keyframe(0.0f, 1.0f));
    stored.panLevel.AddKey(Keyframe(100.0f, 0.0f));
    // Put at 20 to make a conversion visible: divided by 100 it would read 0.2.
    stored.reverbMix.AddKey(Keyframe(20.0f, 1.0f));
    AudioSource* source = Make<AudioSource>();
    player_test::CheckedReadObject(*source, player_test::TreeOfValue(stored), player_test::WriteValue(stored));
    EXPECT_TRUE(source->WasUpgraded());
    EXPECT_EQ(source->m_Volume, 0.5f);
    ASSERT_EQ(source->rolloffCustomCurve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->rolloffCustomCurve.GetKey(1).time, 0.5f);
    // Slopes per fraction: times 100.
    EXPECT_FLOAT_EQ(source->rolloffCustomCurve.GetKey(1).inSlope, -1.0f);
    EXPECT_FLOAT_EQ(source->panLevelCustomCurve.GetKey(1).time, 1.0f);
    EXPECT_FLOAT_EQ(source->reverbZoneMixCustomCurve.GetKey(0).time, 20.0f) << "the reverb mix is not converted";
}

TEST_F(SourceSettings, StoredDataItCannotTakeIsReportedAndLeavesTheResetValues)
{
    struct Case
    {
        const char* name;
        int version;
        float maxDistance;
        float keyTime;
        int mode;
        // A std::string, because Format returns a temporary: the text has to be copied before that
        // temporary goes.
        std::string message;
        // Whether the refusal puts the source back to its Reset values or leaves the curve as it
        // was stored.
        bool reset;
    };
    const Case cases[] = {
        {"version 2 with MaxDistance 0", 2, 0.0f, 5.0f, kModeWarning,
         Format(AudioMessages::kSourceCurvesNotConverted, 0.0).c_str(), false},
        {"an unknown version", 9, 100.0f, 0.5f, kModeError, Format(AudioMessages::kSourceUnknownVersion, 9).c_str(),
         true},
        {"a key at an infinite time", 3, 100.0f, std::numeric_limits<float>::infinity(), kModeError,
         AudioMessages::kSourceNonFiniteCurve, true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        StoredLaterVersion stored;
        stored.version = row.version;
        stored.maxDistance = row.maxDistance;
        stored.rolloff.AddKey(Keyframe(0.0f, 1.0f));
        stored.rolloff.AddKey(Keyframe(row.keyTime, 0.25f));
        AudioSource* source = Make<AudioSource>();
        // Different from the stored 0.5 and from the Reset value 1, so a volume of 1 afterwards
        // shows that the Reset values were put in place, not that the volume was merely left alone
        // or read.
        source->m_Volume = 0.75f;
        // Started after the source is made, so that the single report expected below belongs to
        // the read.
        ReportCapture capture;
        player_test::CheckedReadObject(*source, player_test::TreeOfValue(stored), player_test::WriteValue(stored));
        const std::vector<ReportCapture::Report> reports = capture.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, row.message);
        EXPECT_EQ(reports[0].mode, row.mode);
        EXPECT_EQ(reports[0].instanceID, source->GetInstanceID());
        // The version 2 row keeps its keys at 0 and 5: with a MaxDistance of 0 there is no
        // fraction to turn them into. In the other rows nothing of the stored data remains, and
        // the pan level of 0 shows Reset values, not those of a new source.
        if (row.reset)
        {
            EXPECT_EQ(source->m_Volume, 1.0f);
            ExpectKeys(source->rolloffCustomCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
            ExpectKeys(source->panLevelCustomCurve, {{0.0f, 0.0f}});
        }
        else
            ExpectKeys(source->rolloffCustomCurve, {{0.0f, 1.0f}, {row.keyTime, 0.25f}});
    }
}

TEST_F(SourceSettings, UpgradedDataWithA2DClipBecomesA2DSourceWithoutReverbSend)
{
    for (const bool legacy3D : {false, true})
    {
        SCOPED_TRACE(legacy3D ? "3-D clip" : "2-D clip");
        AudioClip* clip = WavClip(legacy3D ? "three.wav" : "two.wav", 480);
        // The stored bytes are the same in both rounds, so the different outcome comes from this
        // flag alone.
        clip->m_Legacy3D = legacy3D;
        StoredVersion1 stored;
        AudioSource* source = Make<AudioSource>();
        // Set before the read. The version 1 layout has no clip field, so the reference survives
        // the read and the clip's flag can be consulted.
        source->m_audioClip = PPtr<AudioClip>(clip);
        player_test::CheckedReadObject(*source, player_test::TreeOfValue(stored), player_test::WriteValue(stored));
        source->CheckConsistency();
        EXPECT_EQ(source->panLevelCustomCurve.GetKey(0).value, legacy3D ? 1.0f : 0.0f);
        EXPECT_EQ(source->reverbZoneMixCustomCurve.GetKey(0).value, legacy3D ? 1.0f : 0.0f);
    }
}

// --- setters -------------------------------------------------------------------------------------

TEST_F(SourceSettings, SetPitchRefusesWhatTheChannelCannotPlay)
{
    struct Case
    {
        const char* name;
        float pitch;
        std::int32_t compression;
        std::int32_t loadType;
        const char* warning;  // null: accepted
    };
    const float infinity = std::numeric_limits<float>::infinity();
    // A pitch of -1 is refused in the row where the clip is both compressed and kept compressed;
    // changing the load type or using PCM makes it acceptable. A pitch of 7 passes the setter, so
    // the setter does not apply the limits of the stored form.
    const Case cases[] = {
        {"NaN", std::nanf(""), kAudioCompressionPCM, kDecompressOnLoad, AudioMessages::kPitchNaN},
        {"infinity", infinity, kAudioCompressionPCM, kDecompressOnLoad, AudioMessages::kPitchInfinite},
        {"minus infinity", -infinity, kAudioCompressionPCM, kDecompressOnLoad, AudioMessages::kPitchInfinite},
        {"negative, compressed and kept so", -1.0f, kAudioCompressionVorbis, kKeepCompressed,
         AudioMessages::kPitchNegative},
        {"negative, compressed but decoded on load", -1.0f, kAudioCompressionVorbis, kDecompressOnLoad, nullptr},
        {"negative, PCM", -1.0f, kAudioCompressionPCM, kStreamFromDisk, nullptr},
        {"beyond the stored range", 7.0f, kAudioCompressionPCM, kDecompressOnLoad, nullptr},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& gameObject = MakeGameObject(row.name);
        AudioSource& source = AddSource(gameObject);
        AudioClip* clip = WavClip("pitch.wav", 4800);
        // The file stays a plain WAV. Only the fields of the clip claim another format, and the
        // check of a negative pitch goes by them.
        clip->m_CompressionFormat = row.compression;
        clip->m_LoadType = row.loadType;
        source.SetAudioClip(clip);
        // Play comes before the capture, so that reports from starting the sound are not counted
        // and a channel exists for the pitch to reach.
        source.Play(0.0);
        ReportCapture capture;
        source.SetPitch(row.pitch);
        const std::vector<ReportCapture::Report> reports = capture.Reports();
        if (row.warning == nullptr)
        {
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(source.m_Pitch, row.pitch);
            ASSERT_NE(MainInstance(source), nullptr);
            // No frame has run since SetPitch: the setter itself hands the value to the channel.
            EXPECT_EQ(MainInstance(source)->m_Pitch, row.pitch);
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, row.warning);
        EXPECT_EQ(reports[0].mode, kModeWarning);
        EXPECT_EQ(reports[0].instanceID, source.GetInstanceID());
        // A refused pitch leaves the stored value at the default of 1.
        EXPECT_EQ(source.m_Pitch, 1.0f);
    }
}

TEST_F(SourceSettings, TheSettersReachTheMainChannelAndTheOneShots)
{
    GameObject& gameObject = MakeGameObject("Pushed");
    AudioSource& source = AddSource(gameObject);
    AudioClip* clip = WavClip("pushed.wav", 48000);
    source.SetAudioClip(clip);
    source.Play(0.0);
    source.PlayOneShot(*clip, 0.5f);
    Frame();
    // Index 0 is the main channel and index 1 the one-shot; the checks at the end rely on this
    // order.
    std::vector<SoundChannelInstance*> channels{MainInstance(source)};
    channels.push_back(source.GetOneShots().first()->GetData()->channel.GetInstance());
    ASSERT_NE(channels[0], nullptr);
    ASSERT_NE(channels[1], nullptr);

    source.SetVolume(0.4f);
    source.SetPriority(300);
    source.SetDopplerLevel(2.0f);
    // The order matters: with MinDistance already at 4, the 2 given next is raised to 4. The
    // setter stops exactly at MinDistance, while CheckConsistency goes a little above it.
    source.SetMinDistance(4.0f);
    source.SetMaxDistance(2.0f);
    source.SetMute(true);
    source.SetLoop(true);
    EXPECT_EQ(source.Priority, 256);
    EXPECT_EQ(source.MaxDistance, 4.0f) << "at least MinDistance";
    // Read straight after the setters, without another Frame, so the values must have been pushed
    // by the calls themselves.
    for (SoundChannelInstance* channel : channels)
    {
        EXPECT_EQ(channel->m_Volume, 0.4f);
        EXPECT_EQ(channel->m_Buffer.priority, 256);
        EXPECT_EQ(channel->m_Buffer.dopplerlevel, 2.0f);
        EXPECT_EQ(channel->m_Buffer.minDist, 4.0f);
        EXPECT_EQ(channel->m_Buffer.maxDist, 4.0f);
        EXPECT_TRUE(channel->m_Buffer.mute);
    }
    // Only the main channel loops; a one-shot keeps its volume scale.
    EXPECT_TRUE(channels[0]->m_Buffer.loop);
    EXPECT_FALSE(channels[1]->m_Buffer.loop);
    EXPECT_EQ(channels[1]->m_OneShotVolumeScale, 0.5f);
    float volume = 0.0f;
    ASSERT_EQ(channels[1]->m_KitChannel->getVolume(&volume), OK);
    // The source volume times the scale of the one-shot: 0.4 * 0.5 = 0.2. Muting is kept apart
    // from the volume, so the kit still reports 0.2 here.
    EXPECT_FLOAT_EQ(volume, 0.2f);
}

TEST_F(SourceSettings, SettingTheSameClipGoesOnAndAnotherStopsEverything)
{
    GameObject& gameObject = MakeGameObject("Clips");
    AudioSource& source = AddSource(gameObject);
    AudioClip* clip = WavClip("first.wav", 48000);
    source.SetAudioClip(clip);
    source.Play(0.0);
    source.PlayOneShot(*clip, 1.0f);
    Frame();
    // A copy of the handle, so it goes on naming the first channel after the source has let go of
    // it, and IsValid can tell whether that channel was stopped.
    const SoundChannel main = source.GetMainChannel();
    source.SetAudioClip(clip);
    EXPECT_TRUE(main.IsValid());
    EXPECT_EQ(source.GetOneShots().size(), 1u);

    source.SetAudioClip(WavClip("second.wav", 4800));
    EXPECT_FALSE(main.IsValid());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_FALSE(source.IsPlaying());
    // Null is accepted and simply leaves the source without a clip.
    source.SetAudioClip(nullptr);
    EXPECT_EQ(source.GetAudioClip(), nullptr);
}
}  // namespace audio_source_tests
