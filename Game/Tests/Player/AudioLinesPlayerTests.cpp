// The waveform and spectrum lines in the running player: each taps channel
// of the default voice player's output, mixed block by block on the audio
// kit's manual output, and draws the block with a line renderer on its game
// object; the points are read back from the engine's line renderer. A
// constant level draws a level line, silence the flat line once, a sine
// through the analyser a peak at its bin.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Audio/Toolkit/WaveformLine.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"

namespace audio_lines_player_tests
{
using GameTests::AudioToolkitInPlayer;
using quarn::Ref;
namespace OE = OmbraEngine;

// The points of the engine's line renderer behind a managed one.
std::vector<Vector3f> PointsOf(const Ref<OE::LineRenderer>& line)
{
    const auto* native = static_cast<const ::LineRenderer*>(line->m_NativeObjectAddress);
    std::vector<Vector3f> points;
    for (int i = 0; i < native->GetPositionCount(); ++i)
        points.push_back(native->GetPosition(i));
    return points;
}

bool UsesWorldSpace(const Ref<OE::LineRenderer>& line)
{
    return static_cast<const ::LineRenderer*>(line->m_NativeObjectAddress)->GetUseWorldSpace();
}

// A tap of type T on a game object of its own, listening to the default
// player's channel; `prepare` runs before the object becomes active.
template <class T, class Prepare>
Ref<T> MakeTap(std::int32_t channel, Prepare prepare)
{
    auto holder = quarn::New<OE::GameObject>(quarn::Str("Line"));
    holder->SetActive(false);
    Ref<T> tap = holder->template AddComponent<T>();
    tap->source = Game::AudioToolkitManager::get_DefaultPlayer();
    tap->sourceIsPlayer = true;
    tap->channel = channel;
    prepare(holder, tap);
    holder->SetActive(true);
    return tap;
}

// A voice of `frames` frames of value at full gain on the left, silence on
// the right.
void PlayLevel(float value, std::int32_t frames)
{
    auto samples = quarn::Array<float>::New(frames);
    for (float& sample : *samples)
        sample = value;
    auto pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 0.0f}));
    Game::AudioToolkitManager::get_DefaultPlayer()->PlayData(quarn::New<Game::SampleBuffer>(samples), pan, nullptr,
                                                             1.0f);
}

TEST_F(AudioToolkitInPlayer, AWaveformLineDrawsTheBlockAndTheFlatLineOnce)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    ASSERT_GT(block, 0);
    MixChannel0(2);

    Ref<Game::WaveformLine> left = MakeTap<Game::WaveformLine>(0, [](auto&, auto& tap) { tap->flatAtStart = true; });
    Ref<Game::WaveformLine> right = MakeTap<Game::WaveformLine>(1, [](auto&, auto&) {});
    RunFrames(1);
    ASSERT_TRUE(left->GetLine());
    EXPECT_FALSE(UsesWorldSpace(left->GetLine())) << "points in the game object's space";
    std::vector<Vector3f> points = PointsOf(left->GetLine());
    ASSERT_EQ(points.size(), std::size_t(block)) << "one point per sample of a DSP buffer";
    EXPECT_EQ(points[0].y, 0.0f) << "flat at start";
    EXPECT_FLOAT_EQ(points.back().x, float(block - 1) * 0.01f);

    PlayLevel(0.2f, 2 * block);
    MixChannel0(1);
    RunFrames(1);
    points = PointsOf(left->GetLine());
    ASSERT_EQ(points.size(), std::size_t(block));
    for (std::int32_t i : {0, block / 2, block - 1})
    {
        EXPECT_FLOAT_EQ(points[std::size_t(i)].x, float(i) * 0.01f) << i;
        EXPECT_FLOAT_EQ(points[std::size_t(i)].y, 1.0f) << "0.2 x the scale of 5, at " << i;
        EXPECT_EQ(points[std::size_t(i)].z, 0.0f);
    }
    EXPECT_EQ(PointsOf(right->GetLine())[std::size_t(block / 2)].y, 0.0f) << "the right channel is silent";

    // The rest of the voice, then silence (the player marks a buffer empty
    // once no voice is left in it): the flat line, drawn once; a point moved
    // by hand stays where it is over the next empty block.
    for (int b = 0; b < 4 && !left->silent; ++b)
    {
        MixChannel0(1);
        RunFrames(1);
    }
    ASSERT_TRUE(left->silent);
    EXPECT_EQ(PointsOf(left->GetLine())[std::size_t(block / 2)].y, 0.0f);
    left->GetLine()->SetPosition(0, OE::Vector3(0.0f, 9.0f, 0.0f));
    MixChannel0(1);
    RunFrames(1);
    EXPECT_EQ(PointsOf(left->GetLine())[0].y, 9.0f) << "a second empty block draws nothing";
    left->yScale = 10.0f;
    PlayLevel(0.2f, block);
    MixChannel0(1);
    RunFrames(1);
    EXPECT_FLOAT_EQ(PointsOf(left->GetLine())[0].y, 2.0f);
}

TEST_F(AudioToolkitInPlayer, ASpectrumLineDrawsItsBinRangeFromTheAnalyser)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    const std::int32_t block = Game::AudioOutputInfo::get_DspBufferSize();
    ASSERT_GE(block, 128);
    MixChannel0(2);

    Ref<Game::SpectrumAnalyzer> analyzer;
    Ref<Game::SpectrumLine> line = MakeTap<Game::SpectrumLine>(0, [&](auto& holder, auto& tap) {
        analyzer = holder->template AddComponent<Game::SpectrumAnalyzer>();
        tap->analyzer = analyzer;
    });
    analyzer->set_MinBin(10);
    analyzer->set_MaxBin(74);
    RunFrames(1);
    EXPECT_EQ(line->binCount, 64);
    ASSERT_EQ(PointsOf(line->GetLine()).size(), 64u) << "one point per bin of the range";

    // A sine at the centre of bin 30, for a few blocks.
    const std::int32_t frames = 4 * block;
    auto sine = quarn::Array<float>::New(frames);
    for (std::int32_t i = 0; i < frames; ++i)
        (*sine)[i] = 0.5f * float(std::sin(2.0 * M_PI * 30.0 * i / block));
    auto pan = quarn::New<Game::FixedPanGains>(quarn::Array<float>::From({1.0f, 0.0f}));
    Game::AudioToolkitManager::get_DefaultPlayer()->PlayData(quarn::New<Game::SampleBuffer>(sine), pan, nullptr, 1.0f);
    MixChannel0(1);
    RunFrames(1);
    std::vector<Vector3f> points = PointsOf(line->GetLine());
    ASSERT_EQ(points.size(), 64u);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].y > points[peak].y)
            peak = i;
    EXPECT_EQ(peak, 20u) << "bin 30 is point 20 of a range from bin 10";
    EXPECT_FLOAT_EQ(points[5].x, 0.05f);
    EXPECT_GT(points[peak].y, 10.0f * points[0].y);
    for (float sample : *line->samples)
        ASSERT_EQ(sample, 0.0f) << "the block is cleared after drawing";

    // A range that runs past the block: drawing stops at the first bin
    // outside it and raises; the points from there on are left alone.
    line->firstBin = block - 4;
    const std::vector<Vector3f> before = PointsOf(line->GetLine());
    EXPECT_TRUE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { line->DrawData(); }));
    const std::vector<Vector3f> after = PointsOf(line->GetLine());
    EXPECT_EQ(after[3].x, 0.03f);
    EXPECT_EQ(after[4].y, before[4].y);
    EXPECT_EQ(after[63].y, before[63].y);

    // A destroyed analyser skips the drawing.
    OE::Object::DestroyImmediate(analyzer);
    EXPECT_FALSE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { line->DrawData(); }));
}

}  // namespace audio_lines_player_tests
