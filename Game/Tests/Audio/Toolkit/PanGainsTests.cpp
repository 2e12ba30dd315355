// Channel gains and pan gains: the ramp rule, first gains, unset and
// ignored channels, mixing a voice through them (its position, start frame,
// processed samples and voice gain), hooking to the player's mix events, and
// gains set while the audio thread mixes.

#include <atomic>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::ChannelGain;
using Game::DynamicPanGains;
using Game::FixedPanGains;
using Game::SampleBuffer;
using Values = std::vector<float>;

Values ValuesOf(const Ref<Floats>& array)
{
    return Values(array->begin(), array->end());
}

TEST(ChannelGain, SmallChangesApplyAtOnceLargerOnesRamp)
{
    OutputFormat format(2, 1024);
    struct Row
    {
        float from;
        float to;
        bool ramps;
    };
    const Row rows[] = {{0.5f, 0.503f, false}, {0.5f, 0.51f, true}, {0.5f, 0.4f, true}, {0.5f, 0.5f, false}};
    for (const Row& row : rows)
    {
        Ref<ChannelGain> gain = New<ChannelGain>(1, row.from);
        EXPECT_EQ(gain->get_PreviousGain(), 0.0f);
        EXPECT_EQ(gain->get_Channel(), 1);
        gain->SetTarget(row.to);
        EXPECT_EQ(gain->get_Gain(), row.from);  // until the next buffer
        gain->Update();
        EXPECT_EQ(gain->get_Gain(), row.to);
        EXPECT_EQ(gain->get_PreviousGain(), row.from);
        EXPECT_EQ(gain->get_Ramping(), row.ramps) << row.from << " to " << row.to;
        if (row.ramps)
        {
            EXPECT_EQ(gain->get_Step(), (row.to - row.from) / 1024.0f);
        }
        // Nothing pending: the next update changes nothing.
        gain->ClearRamping();
        gain->Update();
        EXPECT_FALSE(gain->get_Ramping());
        EXPECT_EQ(gain->get_PreviousGain(), row.from);
    }
}

// Two channels, four-frame buffers; a voice of four samples 1, 2, 3, 4.
struct PanFixture
{
    PanFixture() : format(2, 4)
    {
        player = New<PlayerDouble>();
        voice = New<VoiceDouble>();
        voice->buffer = New<SampleBuffer>(FloatsOf({1, 2, 3, 4}));
        output = Floats::New(8);
        pan = New<DynamicPanGains>(player, true);
    }
    // One output buffer: the before-mix update, the mix, the ramp reset.
    Values Buffer(float voiceGain = 1.0f)
    {
        for (float& v : *output)
            v = 0.0f;
        Ref<DynamicPanGains> gains = pan;
        Ref<VoiceDouble> v = voice;
        Ref<Floats> out = output;
        player->RunBuffer([&] { gains->Mix(v, 4, out, voiceGain); });
        return ValuesOf(output);
    }
    OutputFormat format;
    Ref<PlayerDouble> player;
    Ref<VoiceDouble> voice;
    Ref<Floats> output;
    Ref<DynamicPanGains> pan;
};

TEST(DynamicPanGains, FirstGainsApplyAtOnceAndUnsetChannelsStaySilent)
{
    PanFixture f;
    EXPECT_EQ(f.pan->GetGain(0), -1.0f);
    EXPECT_EQ(f.pan->GetGain(1), -1.0f);
    EXPECT_EQ(f.Buffer(), (Values{0, 0, 0, 0, 0, 0, 0, 0}));
    f.pan->SetGain(0, 0.5f);
    EXPECT_EQ(f.pan->GetGain(0), 0.5f);  // before any buffer
    EXPECT_EQ(f.pan->GetGain(1), -1.0f);
    EXPECT_EQ(f.Buffer(), (Values{0.5f, 0, 1, 0, 1.5f, 0, 2, 0}));
    // Channels at or above the channel count are ignored.
    f.pan->SetGain(2, 1.0f);
    EXPECT_EQ(f.pan->GetGain(2), -1.0f);
    EXPECT_EQ(f.pan->GetGain(-1), -1.0f);
}

TEST(DynamicPanGains, ChangesWaitForTheNextBufferAndRampAcrossIt)
{
    PanFixture f;
    f.pan->SetGains(FloatsOf({1.0f, 0.5f}));
    EXPECT_EQ(f.Buffer(), (Values{1, 0.5f, 2, 1, 3, 1.5f, 4, 2}));

    // 0.5 -> 1: ramps from 0.5 by 0.125 a sample; channel 0 stays.
    f.pan->SetGain(1, 1.0f);
    EXPECT_EQ(f.pan->GetGain(1), 0.5f);
    EXPECT_EQ(f.Buffer(), (Values{1, 0.5f, 2, 1.25f, 3, 2.25f, 4, 3.5f}));
    EXPECT_EQ(f.pan->GetGain(1), 1.0f);
    // The ramp was cleared after the buffer.
    EXPECT_EQ(f.Buffer(), (Values{1, 1, 2, 2, 3, 3, 4, 4}));

    // 1 -> 1.004: at once.
    f.pan->SetGain(0, 1.004f);
    Values once = f.Buffer();
    EXPECT_EQ(once[0], 1.004f);
    EXPECT_EQ(once[6], 4 * 1.004f);

    // A gain of 0 is skipped (nothing is written, not even zeros).
    f.pan->SetGain(0, 0.0f);
    f.Buffer();
    for (float& v : *f.output)
        v = 9.0f;
    f.player->RunBuffer([&] { f.pan->Mix(f.voice, 4, f.output, 1.0f); });
    EXPECT_EQ(ValuesOf(f.output), (Values{9, 10, 9, 11, 9, 12, 9, 13}));
}

TEST(DynamicPanGains, MixReadsTheVoice)
{
    PanFixture f;
    f.pan->SetGains(FloatsOf({1.0f, 0.0f}));
    // The voice gain multiplies in.
    EXPECT_EQ(f.Buffer(2.0f), (Values{2, 0, 4, 0, 6, 0, 8, 0}));
    // From the play position, written from the start frame.
    f.voice->position = 1;
    f.voice->startOffset = 2;
    EXPECT_EQ(f.Buffer(), (Values{0, 0, 0, 0, 2, 0, 3, 0}));
    // The processed samples: the scratch buffer from 0.
    f.voice->scratch = New<SampleBuffer>(FloatsOf({5, 6}));
    for (float& v : *f.output)
        v = 0.0f;
    f.pan->MixProcessed(f.voice, 2, f.output, 1.0f);
    EXPECT_EQ(ValuesOf(f.output), (Values{0, 0, 0, 0, 5, 0, 6, 0}));
    // A voice without a buffer.
    f.voice->buffer = nullptr;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { f.pan->Mix(f.voice, 4, f.output, 1.0f); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { f.pan->Mix(nullptr, 4, f.output, 1.0f); }));
}

TEST(DynamicPanGains, HooksToThePlayersMixEvents)
{
    PanFixture f;
    EXPECT_TRUE(f.pan->get_Hooked());
    EXPECT_TRUE(f.player->beforeMix);
    EXPECT_TRUE(f.player->afterMix);
    f.pan->set_Hooked(true);  // no second subscription: one removal empties the events
    f.pan->Dispose();
    EXPECT_FALSE(f.pan->get_Hooked());
    EXPECT_FALSE(f.player->beforeMix);
    EXPECT_FALSE(f.player->afterMix);

    // Not hooked when not asked, and without a player only the flag changes.
    Ref<DynamicPanGains> quiet = New<DynamicPanGains>(f.player, false);
    EXPECT_FALSE(quiet->get_Hooked());
    EXPECT_FALSE(f.player->beforeMix);
    Ref<DynamicPanGains> alone = New<DynamicPanGains>(nullptr, true);
    EXPECT_TRUE(alone->get_Hooked());
    alone->Dispose();
    EXPECT_FALSE(alone->get_Hooked());
}

TEST(DynamicPanGains, GainsSetWhileTheAudioThreadMixes)
{
    PanFixture f;
    f.pan->SetGains(FloatsOf({0.0f, 0.0f}));
    quarn::Handle<DynamicPanGains> pan(f.pan);
    quarn::Handle<PlayerDouble> player(f.player);
    quarn::Handle<VoiceDouble> voice(f.voice);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        quarn::ThreadAttachment attached;
        Ref<Floats> out = Floats::New(8);
        Ref<DynamicPanGains> gains = pan.Get();
        Ref<VoiceDouble> v = voice.Get();
        while (!done.load())
            player.Get()->RunBuffer([&] { gains->Mix(v, 4, out, 1.0f); });
    });
    for (int i = 1; i <= 2000; ++i)
        f.pan->SetGain(i % 2, static_cast<float>(i % 7) / 7.0f);
    done = true;
    audio.join();
    f.Buffer();
    EXPECT_EQ(f.pan->GetGain(0), static_cast<float>(2000 % 7) / 7.0f);
    EXPECT_EQ(f.pan->GetGain(1), static_cast<float>(1999 % 7) / 7.0f);
}

TEST(FixedPanGains, OneEntryPerSoundingChannel)
{
    OutputFormat format(2, 4);
    Ref<FixedPanGains> left = New<FixedPanGains>(FloatsOf({1.0f, 0.0f}));
    ASSERT_EQ(left->get_EntryCount(), 1);
    EXPECT_EQ(left->GetEntry(0)->get_Channel(), 0);

    Ref<VoiceDouble> voice = New<VoiceDouble>();
    voice->buffer = New<SampleBuffer>(FloatsOf({1, 2}));
    voice->startOffset = 1;
    Ref<Floats> output = Floats::New(6);
    Ref<FixedPanGains> both = New<FixedPanGains>(FloatsOf({0.5f, 1.0f}));
    both->Mix(voice, 2, output, 1.0f);
    EXPECT_EQ(ValuesOf(output), (Values{0, 0, 0.5f, 1, 1, 2}));
    both->Mix(voice, 2, output, 2.0f);
    EXPECT_EQ(ValuesOf(output), (Values{0, 0, 1.5f, 3, 3, 6}));
    voice->scratch = New<SampleBuffer>(FloatsOf({4}));
    left->MixProcessed(voice, 1, output, 1.0f);
    EXPECT_EQ(ValuesOf(output), (Values{0, 0, 5.5f, 3, 3, 6}));
}

TEST(FixedPanGains, RefusesWrongLengthsAndASecondInitialisation)
{
    OutputFormat format(2, 4);
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { New<FixedPanGains>(FloatsOf({1.0f})); }));
    EXPECT_TRUE(Raises<Game::ToolkitException>([] { New<FixedPanGains>(FloatsOf({1.0f, 1.0f, 1.0f})); }));
    Ref<FixedPanGains> later = New<FixedPanGains>();
    EXPECT_EQ(later->get_EntryCount(), 0);
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { later->Initialise(FloatsOf({1.0f})); }));
    later->Initialise(FloatsOf({0.0f, 1.0f}));
    EXPECT_EQ(later->get_EntryCount(), 1);
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { later->Initialise(FloatsOf({1.0f, 1.0f})); }));
}

}  // namespace
}  // namespace GameTests::toolkit
