// The sample player's play functions on a bare voice player, the director's
// library holding one small bank of our own (a click and a steady tone): the
// levels clamped, a voice found or not (sound off, no library, no slice, an
// error while looking it up), onsets at the scheduled frame, pan gains and a
// pan source measured from the mixed output, a refused start, and looped
// plays with and without a fade-in.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Game/Audio/SampleBank.h"
#include "Game/Audio/SamplePlayer.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Tools/SampleBankBuilder/SampleBankBuilder.h"

namespace sample_player_tests
{
namespace fs = std::filesystem;
using namespace GameTests::toolkit;
using Game::SamplePlayer;
using Game::SoundDirector;
using Game::VoiceHandle;
using quarn::Str;

// Bank and output share this rate, so samples are neither doubled nor skipped at normal pitch and
// an index into a slice is also a count of output frames.
constexpr std::int32_t kRate = 24000;
// Frames per buffer, about 10.7 ms at this rate; the mixed output moves on in steps of this size.
constexpr std::int32_t kBlock = 256;
// The click's one loud sample, at this index of its slice.
constexpr std::int32_t kClickAt = 100;
// A single loud sample makes an onset exact to the frame, where a longer sound would leave its
// start to be guessed from an envelope.
constexpr std::int16_t kClickValue = 16384;
constexpr std::int16_t kToneValue = 8192;

// Installed as the game's sound query to make it answer that sound is off.
bool SoundOff()
{
    return false;
}

// A stereo output at the bank's rate, a bare voice player as the toolkit's
// default, and the director's library replaced by one whose only loaded bank
// is ours ("click" and "tone"), put back afterwards.
class SamplePlayerTest : public ::testing::Test
{
protected:
    SamplePlayerTest() : m_Session(2, kBlock, kRate) {}

    void SetUp() override
    {
        // Set before the bank is constructed, which takes its upsampling factor from the output
        // rate; at equal rates that is 1.
        AudioSettingsDouble::s_SampleRate = kRate;
        m_Folder = fs::temp_directory_path() / ("ombra-sample-player-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Raw" / "Audio");
        fs::create_directories(m_Folder / "Persistent");
        // Both paths are shared by the whole test program, so they are kept here before being
        // overwritten and put back in TearDown.
        m_StreamingAssets = GameTests::EngineDouble::s_StreamingAssetsPath;
        m_PersistentData = GameTests::EngineDouble::s_PersistentDataPath;
        GameTests::EngineDouble::s_StreamingAssetsPath = (m_Folder / "Raw").string();
        GameTests::EngineDouble::s_PersistentDataPath = (m_Folder / "Persistent").string();

        sample_bank_builder::Samples click(400, 0);
        click[kClickAt] = kClickValue;
        // 2400 samples are 0.1 s. The level is constant, so the output at a given moment shows
        // gain and fade directly, whatever the position in the loop.
        sample_bank_builder::Samples tone(2400, kToneValue);
        sample_bank_builder::Bank built;
        std::string error;
        ASSERT_TRUE(sample_bank_builder::BuildBank({{"click", click}, {"tone", tone}}, kRate, built, error)) << error;
        std::ofstream(m_Folder / "Raw" / "Audio" / "voices_24000.bank", std::ios::binary)
            .write(reinterpret_cast<const char*>(built.bytes.data()), std::streamsize(built.bytes.size()));
        Ref<Game::SampleBank> bank = New<Game::SampleBank>(Str("voices"), kRate);
        for (const auto& slice : built.slices)
            bank->RegisterSlice(Str(slice.name), slice.offset, slice.length);
        ASSERT_TRUE(bank->Load());
        Ref<Game::SoundLibrary> library = New<Game::SoundLibrary>(Game::SoundLibrary::BanksOnly{});
        // The bank goes straight into the loaded list, which is the one the library searches; it
        // need not be known to the generated index.
        library->loadedBanks->Add(bank);

        m_Player = MakePlayer();
        // The play functions that take no player use this default, so what they start is heard
        // through the player the tests listen to.
        Game::AudioToolkitManager::set_DefaultPlayer(m_Player.Get());
        Ref<SoundDirector> director = SoundDirector::GetInstance();
        // The director is a single shared object. Its own library must be saved before the next
        // line replaces it.
        m_Library = director->library;
        director->library = library;
        m_SoundOn = Game::g_SoundOnQuery;
        // Without a query the sound counts as on, so the tests do not depend on a setting of the
        // game.
        Game::g_SoundOnQuery = nullptr;
    }

    void TearDown() override
    {
        SoundDirector::GetInstance()->library = m_Library.Get();
        Game::g_SoundOnQuery = m_SoundOn;
        GameTests::EngineDouble::s_StreamingAssetsPath = m_StreamingAssets;
        GameTests::EngineDouble::s_PersistentDataPath = m_PersistentData;
        fs::remove_all(m_Folder);
    }

    Ref<Game::VoicePlayer> Player() { return m_Player.Get(); }

    // `buffers` buffers from the clock's time on, channel by channel.
    struct Heard
    {
        std::vector<float> left;
        std::vector<float> right;
    };
    // Splits the interleaved output into two channels, buffers x 256 frames each. The clock moves
    // on with each buffer, so a second call continues where the first stopped.
    static Heard Listen(BufferClock& clock, int buffers)
    {
        Heard heard;
        for (int b = 0; b < buffers; ++b)
        {
            const std::vector<float> out = clock.Next();
            for (std::size_t i = 0; i < out.size(); i += 2)
            {
                heard.left.push_back(out[i]);
                heard.right.push_back(out[i + 1]);
            }
        }
        return heard;
    }
    // The test against zero is exact: with nothing sounding the mix must be true silence, and even
    // a faint leftover counts as loud.
    static std::vector<std::size_t> Loud(const std::vector<float>& samples)
    {
        std::vector<std::size_t> frames;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                frames.push_back(i);
        return frames;
    }

    // The frame a voice scheduled at `start` starts on, counted from a clock
    // at `from` that moves by whole buffers as BufferClock's does: (start -
    // clock) x rate, truncated, in the first buffer that reaches it.
    static std::size_t ScheduledFrame(double from, double start)
    {
        const double buffer = double(kBlock) / kRate;
        double clock = from;
        std::size_t frames = 0;
        // A start that falls exactly on the end of a buffer belongs to the next one. From 3.0 to
        // 3.1 s the loop passes nine buffers, 2304 frames or 0.096 s, and the remaining 0.004 s
        // adds about 96 frames.
        while (start >= clock + buffer)
        {
            // The time is added up buffer by buffer and not multiplied out, so that it gathers the
            // same rounding as the clock; the truncation below could otherwise land one frame off.
            clock += buffer;
            frames += kBlock;
        }
        return frames + std::size_t((start - clock) * kRate);
    }

    // The divisor is 32767, so a click of 16384 is a shade over 0.5; the expected levels are built
    // from this and not from round figures.
    static constexpr float Click() { return float(kClickValue) / 32767.0f; }
    static constexpr float Tone() { return float(kToneValue) / 32767.0f; }

private:
    ToolkitSession m_Session;
    fs::path m_Folder;
    std::string m_StreamingAssets;
    std::string m_PersistentData;
    quarn::Handle<Game::VoicePlayer> m_Player;
    // The director's library from before the test, held by a handle for the length of the test and
    // put back in TearDown.
    quarn::Handle<Game::SoundLibrary> m_Library;
    Game::SoundOnQuery m_SoundOn = nullptr;
};

TEST(SamplePlayerLevels, AreClampedToZeroAndOneButNaNPasses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        double x;
        double expected;
    };
    const Row rows[] = {{1.5, 1.0}, {-0.2, 0.0}, {0.3, 0.3}, {1.0, 1.0}, {0.0, 0.0}, {-1e300, 0.0}};
    for (const Row& row : rows)
        EXPECT_EQ(SamplePlayer::ClampLevel(row.x), row.expected) << row.x;
    // Tested apart from the rows because NaN equals nothing, itself included, so EXPECT_EQ could
    // not accept it.
    EXPECT_TRUE(std::isnan(SamplePlayer::ClampLevel(nan)));
}

TEST_F(SamplePlayerTest, NoVoiceWithoutSoundALibraryOrTheSlice)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    Ref<Game::SoundLibrary> ours = director->library;
    struct Row
    {
        const char* name;
        const char* sample;
        void (*arrange)(const Ref<SoundDirector>&);
    };
    // Each row spoils one condition and leaves the others in order, so a missing voice can be put
    // down to that one.
    const Row rows[] = {
        {"sound off", "click", [](const Ref<SoundDirector>&) { Game::g_SoundOnQuery = &SoundOff; }},
        {"no library", "click", [](const Ref<SoundDirector>& d) { d->library = nullptr; }},
        {"no such slice", "clack", [](const Ref<SoundDirector>&) {}},
        {"a lookup that raises", "click",
         [](const Ref<SoundDirector>& d) {
             auto broken = New<Game::SoundLibrary>(Game::SoundLibrary::BanksOnly{});
             // A null entry among the loaded banks makes the search raise. The play functions must
             // turn that into a null result and not let it through to the caller.
             broken->loadedBanks->Add(nullptr);
             d->library = broken;
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.arrange(director);
        // Counted after the row's arrangement and compared after five attempts: a handle taken and
        // not given back on a failed path would raise the count.
        const std::int32_t active = director->GetActiveVoices()->Count();
        EXPECT_FALSE(SamplePlayer::FindVoice(Str(row.sample)));
        EXPECT_FALSE(SamplePlayer::PlayNamed(Str(row.sample), 0.5, -1.0, 1.0, 1.0f, 0.0));
        EXPECT_FALSE(SamplePlayer::PlayLoopedNamedWithSource(Str(row.sample), nullptr, -1.0, 0.0, 1.0, 1.0f));
        EXPECT_FALSE(SamplePlayer::PlayNamed(nullptr, Str(row.sample), 0.5, -1.0, 1.0, 1.0f, 1.0));
        EXPECT_FALSE(SamplePlayer::PlayNamedTo(Str(row.sample), nullptr, -1.0, 1.0, 1.0f, -1.0));
        EXPECT_EQ(director->GetActiveVoices()->Count(), active) << "no handle lent";
        // Undone before the next row, since the query and the director's library are shared and a
        // leftover would make that row pass for the wrong reason.
        Game::g_SoundOnQuery = nullptr;
        director->library = ours;
    }
    // Playing by slice is stricter than playing by name: a null slice raises, where an unknown
    // name gives null.
    EXPECT_THROW(SamplePlayer::PlayLooped(nullptr, -1.0, 0.0, 1.0, 1.0f), quarn::ManagedException);

    // The counterpart to the rows: with everything restored the same name does give a voice, so
    // the nulls above came from the arrangements.
    Ref<VoiceHandle> found = SamplePlayer::FindVoice(Str("click"));
    ASSERT_TRUE(found);
    // A lent handle is added at the end of the active list.
    EXPECT_EQ((*director->GetActiveVoices())[director->GetActiveVoices()->Count() - 1], found);
    EXPECT_EQ(found->GetStartTime(), director->GetDspTime());
    EXPECT_EQ(found->GetPlayback()->get_Sample(), ours->FindSlice(Str("click"))->get_Source());
}

TEST_F(SamplePlayerTest, AScheduledClickSoundsAtItsFramePannedAndClamped)
{
    struct Row
    {
        const char* name;
        double pan;
        double gain;
        double ahead;  // seconds after the clock; negative: now
        float left;
        float right;
    };
    // The pan runs from 0 for left to 1 for right, and the gains are (1 - pan) x level and pan x
    // level: 0.25 at half level gives 0.75 x 0.5 = 0.375 and 0.25 x 0.5 = 0.125. Pans of -3 and 7
    // are clamped to the two ends.
    const Row rows[] = {{"a quarter, half gain, in 0.1 s", 0.25, 0.5, 0.1, 0.375f, 0.125f},
                        {"centred, now", 0.5, 1.0, -1.0, 0.5f, 0.5f},
                        {"pan and gain clamped", -3.0, 1.5, 0.05, 1.0f, 0.0f},
                        {"a loud right", 7.0, 2.0, 0.2, 0.0f, 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BufferClock clock(Player(), 3.0);
        // The DSP time is brought in line with the row's new clock, so that "now" is the same
        // moment for the player and for the code that starts the voice.
        AudioSettingsDouble::s_DspTime = clock.Now();
        const double start = row.ahead < 0.0 ? -1.0 : clock.Now() + row.ahead;
        const double now = clock.Now();
        Ref<VoiceHandle> handle = SamplePlayer::PlayNamed(Str("click"), row.pan, start, row.gain, 1.0f, 0.0);
        ASSERT_TRUE(handle);
        EXPECT_EQ(quarn::Cast<quarn::String>(handle->GetName())->ToUtf8(), "click");
        EXPECT_FALSE(handle->GetLoop());
        EXPECT_FALSE(handle->GetFadeIn());
        // 24 buffers are 6144 frames. The latest row starts near frame 4800 and its slice is 400
        // long, so each row's click is over before the listening ends, as the idle check below
        // needs.
        const Heard heard = Listen(clock, 24);
        const std::size_t onset = (row.ahead < 0.0 ? 0 : ScheduledFrame(now, start)) + kClickAt;
        // The whole list of loud frames is compared, so a second click or a stray sample fails as
        // well as a wrong onset. A side with no gain must have none at all.
        EXPECT_EQ(Loud(heard.left), row.left == 0.0f ? std::vector<std::size_t>{} : std::vector<std::size_t>{onset});
        EXPECT_EQ(Loud(heard.right), row.right == 0.0f ? std::vector<std::size_t>{} : std::vector<std::size_t>{onset});
        EXPECT_FLOAT_EQ(heard.left[onset], Click() * row.left);
        EXPECT_FLOAT_EQ(heard.right[onset], Click() * row.right);
        EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kIdle) << "played to its end";
    }
}

TEST_F(SamplePlayerTest, TheModulesPlayNamedClampsAndLoopsForItsLoopLength)
{
    struct Row
    {
        const char* name;
        double pan;
        double level;
        double loopLength;
        float left;
        float right;
        double heardUntil;  // seconds; the tone is 0.1 s long
    };
    // Level 1.5 is clamped to 1 and -0.5 to 0, so the last row is silent throughout and its
    // heardUntil is 0 although it loops for 0.3 s. A loop length of 0 means playing once, which
    // ends after the tone's own 0.1 s.
    const Row rows[] = {{"once, a quarter, clamped up", 0.25, 1.5, 0.0, 0.75f, 0.25f, 0.1},
                        {"looping for half a second", 1.5, 0.5, 0.5, 0.0f, 0.5f, 0.5},
                        {"looping for 0.3 s, clamped left", -1.0, -0.5, 0.3, 0.0f, 0.0f, 0.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BufferClock clock(Player(), 7.0);
        AudioSettingsDouble::s_DspTime = clock.Now();
        // The director's simulated time is set to the same moment as the DSP time, so the two
        // agree when the voice starts; it goes back to 0 after the rows.
        SoundDirector::GetInstance()->simulatedTime = clock.Now();
        Ref<VoiceHandle> handle =
            SamplePlayer::PlayNamed(Player(), Str("tone"), row.pan, -1.0, row.level, 1.0f, row.loopLength);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->GetLoop(), row.loopLength > 0.0);
        EXPECT_EQ(handle->GetLoopLength(), row.loopLength);
        // The division is in integers: 93 buffers, 23808 frames or 0.992 s, which still covers the
        // last reading at 0.7 s, frame 16800.
        const Heard heard = Listen(clock, kRate / kBlock);
        // The moments separate the rows: at 0.25 s the single play has ended and the half-second
        // loop goes on, at 0.45 s that loop is still heard, and by 0.7 s everything must be over.
        for (const double at : {0.05, 0.25, 0.45, 0.7})
        {
            const bool sounding = at < row.heardUntil;
            EXPECT_FLOAT_EQ(heard.left[std::size_t(at * kRate)], sounding ? Tone() * row.left : 0.0f) << at;
            EXPECT_FLOAT_EQ(heard.right[std::size_t(at * kRate)], sounding ? Tone() * row.right : 0.0f) << at;
        }
        EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kIdle) << "ended by its length";
    }
    SoundDirector::GetInstance()->simulatedTime = 0.0;
}

TEST_F(SamplePlayerTest, APanSourceReplacesTheStagesUntilAPanIsSet)
{
    BufferClock clock(Player(), 1.0);
    // The gains do not add up to 1, so no pan position could produce them, and hearing them shows
    // that the source was used.
    auto source = New<Game::FixedPanGains>(FloatsOf({0.2f, 0.9f}));
    Ref<VoiceHandle> handle = SamplePlayer::PlayNamedWithSource(Str("click"), source, -1.0, 1.0, 1.0f, 0.0);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetPanSource(), Ref<quarn::Object>(source));
    Heard heard = Listen(clock, 2);
    EXPECT_FLOAT_EQ(heard.left[kClickAt], Click() * 0.2f);
    EXPECT_FLOAT_EQ(heard.right[kClickAt], Click() * 0.9f);

    // Back in the pool and lent again, the handle keeps the source...
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    // Returns a handle to the pool by hand: it is released, leaves the active list and joins the
    // free one, from which the next lookup can lend it again.
    auto giveBack = [&](const Ref<VoiceHandle>& lent) {
        lent->Release();
        director->GetActiveVoices()->Remove(lent);
        director->GetFreeVoices()->Add(lent);
    };
    giveBack(handle);
    Ref<VoiceHandle> again = SamplePlayer::FindVoice(Str("click"));
    // The rest of the test is about one and the same handle, so it stops here if the pool lent
    // another.
    ASSERT_EQ(again, handle);
    EXPECT_EQ(again->GetPanSource(), Ref<quarn::Object>(source));
    // ...until a play function sets a pan.
    giveBack(again);
    ASSERT_EQ(SamplePlayer::PlayNamed(Str("click"), 0.25, -1.0, 1.0, 1.0f, 0.0), handle);
    EXPECT_FALSE(handle->GetPanSource());
    // The clock has moved on, but this play starts at once too, so the click is again at index 100
    // of what is heard from here.
    heard = Listen(clock, 2);
    EXPECT_FLOAT_EQ(heard.left[kClickAt], Click() * 0.75f);
    EXPECT_FLOAT_EQ(heard.right[kClickAt], Click() * 0.25f);
}

TEST_F(SamplePlayerTest, AStartTooCloseToTheClockIsRefusedButTheHandleReturned)
{
    BufferClock clock(Player(), 2.0);
    AudioSettingsDouble::s_DspTime = clock.Now();
    // Half a buffer ahead, 128 frames or about 5.3 ms, which is nearer than the next buffer's end.
    const double tooClose = clock.Now() + 0.5 * kBlock / double(kRate);
    Ref<VoiceHandle> handle = SamplePlayer::PlayNamed(Str("click"), 0.5, tooClose, 1.0, 1.0f, 0.0);
    // Callers cannot take a handle as proof that something will sound; the idle state of its
    // playback is what shows the refusal.
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kIdle);
    // Four buffers are 1024 frames. Had the start been accepted, the click would be at about frame
    // 128 + 100 = 228, well inside them.
    const Heard heard = Listen(clock, 4);
    EXPECT_TRUE(Loud(heard.left).empty());
}

TEST_F(SamplePlayerTest, ALoopedPlaySoundsOnAtItsRateFadingInWhenAsked)
{
    struct Row
    {
        const char* name;
        double fadeIn;
        float pitch;
    };
    const Row rows[] = {{"no fade-in", 0.0, 1.0f}, {"half a second", 0.5, 1.0f}, {"double rate", 0.5, 2.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BufferClock clock(Player(), 5.0);
        AudioSettingsDouble::s_DspTime = clock.Now();
        // The level is 0.8 at hard left, so the left channel should settle at 0.8 of the tone and
        // the right stay empty.
        Ref<VoiceHandle> handle = SamplePlayer::PlayLoopedNamed(Str("tone"), 0.0, -1.0, row.fadeIn, 0.8, row.pitch);
        ASSERT_TRUE(handle);
        EXPECT_TRUE(handle->GetLoop());
        EXPECT_EQ(handle->GetFadeIn(), row.fadeIn > 0.0);
        EXPECT_EQ(handle->GetRate(), row.pitch);
        // One second: ten times the tone's length, so it has looped.
        const Heard heard = Listen(clock, kRate / kBlock);
        EXPECT_TRUE(Loud(heard.right).empty()) << "hard left";
        const float full = Tone() * 0.8f;
        // With a half-second fade the first three moments lie on the ramp, where 0.25 s is half
        // the full level, and the last two lie after it.
        for (const double at : {0.05, 0.25, 0.45, 0.6, 0.9})
        {
            // The fade goes by elapsed time and not by position in the sound, so the row at double
            // rate has the same ramp as the one at normal rate.
            const float expected = row.fadeIn > 0.0 && at < row.fadeIn ? full * float(at / row.fadeIn) : full;
            // One per cent of the full level is allowed, so the ramp need not match the ideal line
            // at the exact frame.
            EXPECT_NEAR(heard.left[std::size_t(at * kRate)], expected, 0.01f * full) << "at " << at << " s";
        }
        EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kPlaying) << "a loop plays on";
        // A loop does not end by itself and the rows share one player, so the voice has to be
        // finished before the next row listens. The four buffers that follow, about 43 ms, are
        // enough for it to fall idle.
        handle->SetValue(0.01);
        Listen(clock, 4);
        EXPECT_EQ(handle->GetPlayback()->get_State(), Game::PlaybackHandle::kIdle) << "faded out";
    }
}

}  // namespace sample_player_tests
