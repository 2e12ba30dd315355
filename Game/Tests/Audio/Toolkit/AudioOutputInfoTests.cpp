// The output format record: speaker modes to channels, the set-up from the
// engine's audio settings, a second set-up, the content-rate warning and the
// start time.

#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::AudioOutputInfo;

// Modes 1 to 6 have their own counts, which are not the mode numbers: 3 gives 4 channels and 6
// gives 8. Every other value tried, including 0 and negatives, falls back to stereo.
TEST(AudioOutputInfo, SpeakerModesGiveTheirChannelCounts)
{
    struct Row
    {
        std::int32_t mode;
        std::int32_t channels;
    };
    const Row rows[] = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {0, 2}, {7, 2}, {-1, 2}, {99, 2}};
    for (const Row& row : rows)
        EXPECT_EQ(AudioOutputInfo::ChannelsForSpeakerMode(row.mode), row.channels) << "mode " << row.mode;
}

// The engine doubles must be filled before Initialise, which copies them. Mode 4 gives 5 channels,
// and the buffer's duration is its length over the rate: 1024 / 48000, about 21.3 ms.
TEST(AudioOutputInfo, InitialiseReadsTheEngineOnce)
{
    OutputFormat format;
    AudioSettingsDouble::s_SpeakerMode = 4;
    AudioSettingsDouble::s_BufferLength = 1024;
    AudioSettingsDouble::s_SampleRate = 48000;
    AudioOutputInfo::set_GainChangeThreshold(0.5f);
    LogCapture log;
    AudioOutputInfo::Initialise();
    ASSERT_TRUE(AudioOutputInfo::get_Instance());
    EXPECT_EQ(AudioOutputInfo::get_ChannelCount(), 5);
    EXPECT_EQ(AudioOutputInfo::get_DspBufferSize(), 1024);
    EXPECT_DOUBLE_EQ(AudioOutputInfo::get_DspBufferDuration(), 1024.0 / 48000.0);
    EXPECT_NEAR(AudioOutputInfo::get_DspBufferDuration(), 0.0213333, 1e-7);
    EXPECT_EQ(AudioOutputInfo::get_OutputSampleRate(), 48000);
    // The threshold is set in percent and read back as a fraction: 0.5 becomes 0.005.
    EXPECT_FLOAT_EQ(AudioOutputInfo::get_GainChangeThreshold(), 0.005f);
    // The first set-up logs nothing, so the single line counted further down can only come from
    // the second.
    EXPECT_TRUE(log.Lines().empty());

    // A second set-up keeps the first values and warns once.
    Ref<AudioOutputInfo> first = AudioOutputInfo::get_Instance();
    // Both values differ from the first set-up, so reading the engine again would show up as 8
    // channels or a buffer of 256.
    AudioSettingsDouble::s_SpeakerMode = 6;
    AudioSettingsDouble::s_BufferLength = 256;
    AudioOutputInfo::Initialise();
    EXPECT_EQ(AudioOutputInfo::get_Instance(), first);
    EXPECT_EQ(AudioOutputInfo::get_ChannelCount(), 5);
    EXPECT_EQ(AudioOutputInfo::get_DspBufferSize(), 1024);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
    EXPECT_EQ(log.Lines()[0].text, Game::ToolkitTexts::kAlreadyInitialised);
}

// A required rate of 0 means that the content makes no demand, so no output rate warns. Otherwise
// any warning comes from Initialise itself, which is why the required rate is set before it.
TEST(AudioOutputInfo, WarnsOnlyWhenTheContentRateDiffers)
{
    struct Row
    {
        std::int32_t required;
        std::int32_t output;
        bool warns;
    };
    const Row rows[] = {{0, 48000, false}, {0, 22050, false}, {48000, 48000, false}, {44100, 48000, true}};
    for (const Row& row : rows)
    {
        // Made anew for each row, since a set-up left from the row before would make Initialise
        // log its repeat warning instead of comparing rates.
        OutputFormat format;
        AudioSettingsDouble::s_SampleRate = row.output;
        AudioOutputInfo::set_RequiredSampleRate(row.required);
        LogCapture log;
        AudioOutputInfo::Initialise();
        std::vector<std::string> expected;
        if (row.warns)
            expected.push_back(std::string(Game::ToolkitTexts::kRequiredRatePrefix) + std::to_string(row.required) +
                               Game::ToolkitTexts::kRequiredRateSuffix);
        // Comparing the whole list also catches extra lines, not just a missing warning.
        EXPECT_EQ(log.Texts(), expected) << row.required << " at " << row.output;
    }
}

// The reset copies the current audio clock into the instance's start time. Before the set-up it
// raises, while the getter still answers 0 and does not raise.
TEST(AudioOutputInfo, ResetStartDspTimeNeedsTheInstance)
{
    OutputFormat format;
    AudioSettingsDouble::s_DspTime = 12.5;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { AudioOutputInfo::ResetStartDspTime(); }));
    EXPECT_EQ(AudioOutputInfo::get_StartDspTime(), 0.0);
    AudioOutputInfo::Initialise();
    AudioOutputInfo::ResetStartDspTime();
    EXPECT_EQ(AudioOutputInfo::get_StartDspTime(), 12.5);
}

}  // namespace
}  // namespace GameTests::toolkit
