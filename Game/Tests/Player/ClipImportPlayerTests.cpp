// Clips the data builder made, imported into toolkit buffers in the running
// player: a stereo clip as one buffer (its first interleaved values) and as
// one buffer per channel, in the managed and the pooled modes; a mono clip.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/ClipSampleImporter.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Loading/Resources.h"

namespace clip_import_player_tests
{
using namespace GameTests;
namespace OE = OmbraEngine;

// A 16-bit WAV file of interleaved samples.
std::string Wav(int channels, int rate, const std::vector<std::int16_t>& samples)
{
    std::string bytes;
    // Appends the low `size` bytes of the value, lowest first, as WAV fields are little-endian:
    // 24000 (0x5DC0) in four bytes becomes C0 5D 00 00.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t data = std::uint32_t(samples.size()) * 2;
    bytes += "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's header, then the samples. For 4000 stereo values that is 36 + 8000 =
    // 8036.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(std::uint32_t(channels), 2);
    put(std::uint32_t(rate), 4);
    put(std::uint32_t(rate * channels * 2), 4);
    put(std::uint32_t(channels * 2), 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    // The cast to unsigned keeps the two's complement bits of a negative sample: -10 is written as
    // F6 FF.
    for (std::int16_t s : samples)
        put(std::uint16_t(s), 2);
    return bytes;
}

// Left k * 10, right -k * 10 for 2000 frames; a mono ramp of 1000.
std::vector<std::int16_t> StereoSamples()
{
    std::vector<std::int16_t> samples;
    // The last frame holds 19990 and -19990, which still fit in 16 bits. Opposite signs make
    // swapped channels show in every frame but the first, where both are 0.
    for (int k = 0; k < 2000; ++k)
    {
        samples.push_back(std::int16_t(k * 10));
        samples.push_back(std::int16_t(-k * 10));
    }
    return samples;
}

// The "sound" entries must match the asset paths, and the "resource" entries are the names the
// test loads by.
player_test_data::ExtraContent ClipContent()
{
    std::vector<std::int16_t> mono;
    for (int k = 0; k < 1000; ++k)
        mono.push_back(std::int16_t(k * 20 - 10000));
    player_test_data::ExtraContent content;
    content.assets = {{"Sounds/Duet.wav", Wav(2, 24000, StereoSamples())}, {"Sounds/Solo.wav", Wav(1, 24000, mono)}};
    content.sharedAssets = R"({"objects": [
        {"name": "Duet", "class": "AudioClip", "sound": "Sounds/Duet.wav", "resource": "Sounds/Duet"},
        {"name": "Solo", "class": "AudioClip", "sound": "Sounds/Solo.wav", "resource": "Sounds/Solo"}]})";
    return content;
}

class ClipImportInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(ClipContent()); }

protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        // The pool is sized in seconds of the output rate.
        m_Rate = Game::AudioOutputInfo::get_OutputSampleRate();
        // Set before the allocator is built below, so that its one second of duration means 24000
        // samples whatever rate the player started with.
        Game::AudioOutputInfo::set_OutputSampleRate(24000);
        auto settings = quarn::New<Game::SampleAllocatorSettings>();
        settings->duration = 1.0f;
        settings->binWidth = 1024;
        settings->binCount = 8;
        settings->spareChunkObjects = 4;
        // Kept before the replacement so that TearDown can put the same allocator back for later
        // tests.
        m_Previous = Game::AudioToolkitManager::get_Allocator();
        Game::AudioToolkitManager::set_Allocator(quarn::New<Game::SampleAllocator>(settings));
    }
    void TearDown() override
    {
        // The test's own allocator is disposed while it is still the current one; after the next
        // line the manager would return the previous one instead.
        Game::AudioToolkitManager::get_Allocator()->Dispose();
        Game::AudioToolkitManager::set_Allocator(m_Previous.Get());
        Game::AudioOutputInfo::set_OutputSampleRate(m_Rate);
        GamePlayerTest::TearDown();
    }

    quarn::Handle<Game::SampleAllocator> m_Previous;
    std::int32_t m_Rate = 0;
};

TEST_F(ClipImportInPlayer, StereoAndMonoClipsBecomeBuffers)
{
    quarn::Ref<OE::AudioClip> duet = OE::Resources::Load<OE::AudioClip>(quarn::Str("Sounds/Duet"));
    ASSERT_TRUE(duet);
    ASSERT_EQ(duet->get_channels(), 2);
    ASSERT_EQ(duet->get_samples(), 2000);
    const float scale = 1.0f / 32768.0f;
    // The engine's clips scale 16-bit samples by 1/32768; what matters here
    // is which values land where, so they are compared against the clip's
    // own interleaved data.
    auto interleaved = quarn::Array<float>::New(4000);
    ASSERT_TRUE(duet->GetData(interleaved, 0));
    // Values 2 and 3 are the left and right of frame 1, the first frame whose channels differ. The
    // tolerance of 1e-4 is below the 3.05e-4 between neighbouring frames, so a shift by one frame
    // fails.
    EXPECT_NEAR((*interleaved)[2], 10.0f * scale, 1e-4f);
    EXPECT_NEAR((*interleaved)[3], -10.0f * scale, 1e-4f);

    // The count equals the clip's frames, not its 4000 values, so the buffer covers only frames 0
    // to 999 of both channels: its item 1999 is the right value of frame 999.
    quarn::Ref<Game::SampleBuffer> first = Game::ClipSampleImporter::ImportClip(duet, 0);
    ASSERT_EQ(first->get_Count(), 2000);
    bool same = true;
    // Stops at the first difference, giving one failure instead of up to 2000. Exact equality is
    // meant, as both sides come from the same clip data.
    for (std::int32_t i = 0; i < 2000 && same; ++i)
        same = first->get_Item(i) == (*interleaved)[i];
    EXPECT_TRUE(same) << "one buffer of a stereo clip is its first interleaved values";

    // Mode 1 must give pooled buffers and mode 0 must not, with the same samples in both.
    for (std::int32_t mode : {0, 1})
    {
        auto channels = Game::ClipSampleImporter::ImportClipChannels(duet, mode);
        ASSERT_EQ(channels->Length(), 2) << mode;
        quarn::Ref<Game::SampleBuffer> left = (*channels)[0];
        quarn::Ref<Game::SampleBuffer> right = (*channels)[1];
        ASSERT_EQ(left->get_Count(), 2000) << mode;
        bool split = true;
        // Frame k sits at 2k and 2k + 1, so k = 1999 reads 3998 and 3999, the end of the array.
        for (std::int32_t k = 0; k < 2000 && split; ++k)
            split = left->get_Item(k) == (*interleaved)[2 * k] && right->get_Item(k) == (*interleaved)[2 * k + 1];
        EXPECT_TRUE(split) << mode;
        EXPECT_EQ(quarn::Is<Game::PooledSampleBuffer>(left), mode == 1) << mode;
        EXPECT_NEAR(right->get_Item(1999), -19990.0f * scale, 1e-4f) << mode;
    }

    quarn::Ref<OE::AudioClip> solo = OE::Resources::Load<OE::AudioClip>(quarn::Str("Sounds/Solo"));
    ASSERT_TRUE(solo);
    // With one channel the frames and values agree, so the whole ramp arrives: 0 * 20 - 10000 =
    // -10000 up to 999 * 20 - 10000 = 9980.
    quarn::Ref<Game::SampleBuffer> mono = Game::ClipSampleImporter::ImportClip(solo, 1);
    ASSERT_EQ(mono->get_Count(), 1000);
    EXPECT_NEAR(mono->get_Item(0), -10000.0f * scale, 1e-4f);
    EXPECT_NEAR(mono->get_Item(999), 9980.0f * scale, 1e-4f);
}

}  // namespace clip_import_player_tests
