// The audio manager's stored settings: their layout and bytes, Reset, and the
// clamps applied to whatever is read.

#include <cmath>
#include <limits>

#include "Runtime/Audio/Tests/AudioTestSupport.h"

using namespace audio_test;
using namespace player_test;

namespace audio_settings_tests
{
// Pins down what an AudioManager writes to storage and what it accepts back. One test fixes the
// type tree and the exact bytes, one checks that Reset restores the defaults, and a table of bad
// values is written by one manager and read back into two others, each through a different reader.
// Managers come from Make, and Reset gives the ones that are altered or written a known state
// first, so an expectation depends only on the fields its test touches.
class AudioManagerSettings : public AudioTest
{
};

TEST_F(AudioManagerSettings, StoredLayoutIsElevenSettingsAlignedAfterTheStringAndTheBools)
{
    // Reset comes first because the expected bytes further down are the defaults, apart from the
    // plugin string.
    AudioManager* manager = Make<AudioManager>();
    manager->Reset();
    EXPECT_TRUE(IsTransferInstantiated<AudioManager>());
    // The tree is compared as text, so a field that is renamed, moved or retyped fails here.
    // Stored names are not always member names: m_RolloffScale is stored as "Rolloff Scale" and
    // m_SpeakerMode as "Default Speaker Mode".
    EXPECT_EQ(Shape(TreeOfObject(*manager)), "AudioManager Base\n"
                                             "  float m_Volume\n"
                                             "  float Rolloff Scale\n"
                                             "  float Doppler Factor\n"
                                             "  int Default Speaker Mode\n"
                                             "  int m_SampleRate\n"
                                             "  int m_DSPBufferSize\n"
                                             "  int m_VirtualVoiceCount\n"
                                             "  int m_RealVoiceCount\n"
                                             "  string m_SpatializerPlugin align\n"
                                             "    Array Array align\n"
                                             "      int size\n"
                                             "      char data\n"
                                             "  bool m_DisableAudio\n"
                                             "  bool m_VirtualizeEffects align\n");

    // Two characters make the padding visible: four bytes of length, two of text, then two zero
    // bytes. A string of four characters would need none.
    manager->m_SpatializerPlugin = "ab";
    const dynamic_array<uint8_t> bytes = WriteObject(*manager);
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x80, 0x3F,  // m_Volume 1
        0x00, 0x00, 0x80, 0x3F,  // Rolloff Scale 1
        0x00, 0x00, 0x80, 0x3F,  // Doppler Factor 1
        0x02, 0x00, 0x00, 0x00,  // Default Speaker Mode 2 (stereo)
        0x00, 0x00, 0x00, 0x00,  // m_SampleRate 0 (the kit's)
        0x00, 0x00, 0x00, 0x00,  // m_DSPBufferSize 0 (the kit's)
        0x00, 0x02, 0x00, 0x00,  // m_VirtualVoiceCount 512
        0x20, 0x00, 0x00, 0x00,  // m_RealVoiceCount 32
        0x02, 0x00, 0x00, 0x00,  // m_SpatializerPlugin: 2 characters
        'a',  'b',  0x00, 0x00,  //   "ab", padded to 4
        0x00,                    // m_DisableAudio false
        0x01,                    // m_VirtualizeEffects true
        0x00, 0x00,              //   padded to 4
    };
    // The whole vector is compared, so surplus bytes at the end fail as well: 32 bytes of numbers,
    // 8 for the string and 4 for the two bools with their padding, 44 in all.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(AudioManagerSettings, ResetGivesTheDefaultsAndForgetsTheDevice)
{
    AudioManager* manager = Make<AudioManager>();
    // Four fields and the device are changed first, so a Reset that skipped one of them is
    // noticed. The remaining fields are only checked for their value afterwards.
    manager->m_Volume = 0.25f;
    manager->m_SpatializerPlugin = "Spatial";
    manager->m_DisableAudio = true;
    manager->m_VirtualizeEffects = false;
    AudioDeviceID device;
    device.words[2] = 7;
    manager->SetPreferredOutputDevice(&device);
    manager->Reset();
    EXPECT_EQ(manager->m_Volume, 1.0f);
    EXPECT_EQ(manager->m_RolloffScale, 1.0f);
    EXPECT_EQ(manager->m_DopplerFactor, 1.0f);
    EXPECT_EQ(manager->m_SpeakerMode, 2);
    EXPECT_EQ(manager->m_SampleRate, 0);
    EXPECT_EQ(manager->m_DSPBufferSize, 0);
    EXPECT_EQ(manager->m_VirtualVoiceCount, 512);
    EXPECT_EQ(manager->m_RealVoiceCount, 32);
    EXPECT_EQ(manager->m_SpatializerPlugin, "");
    EXPECT_FALSE(manager->m_DisableAudio);
    EXPECT_TRUE(manager->m_VirtualizeEffects);
    // The preferred device is not one of the stored settings, yet Reset has to clear it too.
    EXPECT_TRUE(manager->GetActiveOutputDevice().IsDefault());
}

// What a stored file holds is clamped into the ranges the kit can start with,
// through every reader.
TEST_F(AudioManagerSettings, ReadSettingsAreClamped)
{
    // NaN compares false with everything, so a clamp built only from less-than and greater-than
    // tests would let it through. The rows that use it expect 1, the default.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // `store` writes straight into a manager's field, past any setter, and `expect` checks the
        // manager that read the bytes.
        const char* name;
        std::function<void(AudioManager&)> store;
        std::function<void(const AudioManager&)> expect;
    };
    // Together the rows fix these ranges: speaker mode 1 to 7, sample rate 0 to 96000, DSP buffer
    // size 0 to 8192, virtual voices 1 to 4095, real voices 1 to 255 and volume 0 to 1.
    const Case cases[] = {
        {"speaker mode 0", [](AudioManager& m) { m.m_SpeakerMode = 0; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_SpeakerMode, 1); }},
        {"speaker mode 9", [](AudioManager& m) { m.m_SpeakerMode = 9; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_SpeakerMode, 7); }},
        {"sample rate 200000", [](AudioManager& m) { m.m_SampleRate = 200000; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_SampleRate, 96000); }},
        {"negative sample rate", [](AudioManager& m) { m.m_SampleRate = -1; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_SampleRate, 0); }},
        {"DSP buffer size -5", [](AudioManager& m) { m.m_DSPBufferSize = -5; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_DSPBufferSize, 0); }},
        {"DSP buffer size 10000", [](AudioManager& m) { m.m_DSPBufferSize = 10000; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_DSPBufferSize, 8192); }},
        {"4096 virtual voices", [](AudioManager& m) { m.m_VirtualVoiceCount = 4096; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_VirtualVoiceCount, 4095); }},
        {"no virtual voices", [](AudioManager& m) { m.m_VirtualVoiceCount = 0; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_VirtualVoiceCount, 1); }},
        {"256 real voices", [](AudioManager& m) { m.m_RealVoiceCount = 256; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_RealVoiceCount, 255); }},
        {"negative real voices", [](AudioManager& m) { m.m_RealVoiceCount = -3; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_RealVoiceCount, 1); }},
        {"volume 1.5", [](AudioManager& m) { m.m_Volume = 1.5f; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_Volume, 1.0f); }},
        {"negative volume", [](AudioManager& m) { m.m_Volume = -0.5f; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_Volume, 0.0f); }},
        {"NaN volume", [nan](AudioManager& m) { m.m_Volume = nan; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_Volume, 1.0f); }},
        {"rolloff scale 11 and Doppler factor -1",
         [](AudioManager& m) {
             // Two fields leave their ranges at opposite ends in one row: 11 comes back as the
             // upper bound 10, and -1 as the lower bound 0.
             m.m_RolloffScale = 11.0f;
             m.m_DopplerFactor = -1.0f;
         },
         [](const AudioManager& m) {
             EXPECT_EQ(m.m_RolloffScale, 10.0f);
             EXPECT_EQ(m.m_DopplerFactor, 0.0f);
         }},
        {"NaN Doppler factor", [nan](AudioManager& m) { m.m_DopplerFactor = nan; },
         [](const AudioManager& m) { EXPECT_EQ(m.m_DopplerFactor, 1.0f); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new writer for each row keeps one row's bad value out of the next.
        AudioManager* writer = Make<AudioManager>();
        writer->Reset();
        row.store(*writer);
        const dynamic_array<uint8_t> bytes = WriteObject(*writer);
        // The tree describes the layout of these bytes; only the second reader is given it.
        const TypeTree tree = TreeOfObject(*writer);

        AudioManager* plain = Make<AudioManager>();
        // A failed read ends the test, since the values checked next would not have come from the
        // bytes.
        ASSERT_TRUE(ReadObject<BinaryReadTransfer>(*plain, bytes));
        row.expect(*plain);

        // A separate object, so that the second reader cannot pass on values the first one left
        // behind.
        AudioManager* checked = Make<AudioManager>();
        CheckedReadObject(*checked, tree, bytes);
        row.expect(*checked);
    }
}
}  // namespace audio_settings_tests
