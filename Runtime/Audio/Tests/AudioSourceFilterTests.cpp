// Audio sources and script filters: the road the game's music takes (a
// source without a clip whose script writes the signal), a filter taken by a
// listener, the filter chain in the wet group (also for a script added
// later), the two groups below the manager's output groups, the
// spatializer warning, and a released filter stopping its source.

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"

using namespace audio_source_test;
using AudioTests::ProbeFilter;
using AudioTests::SineFilter;

namespace audio_source_filter_tests
{
// Plays audio sources fed by a clip or by a script's OnAudioFilterRead, and checks the mixed
// samples, the kit's units and groups, and the reports. The usual path is to build a game object,
// add the source and its scripts, call Play, which prepares a paused channel, then Frame, which
// lets it run, and Mix, which pulls blocks through the filters. A filter serves a source or a
// listener, and the link is checked from both ends. The order in which components are added
// matters, because it decides who holds the filter when Play looks for one.
class SourceFilters : public AudioSourceTest
{
protected:
    // The frames of interleaved stereo `samples` that differ from the sine.
    static int SineMismatches(const std::vector<float>& samples, int frames)
    {
        // Counts samples, not whole frames: a frame that is wrong on both channels adds 2. The
        // vector must hold at least frames × 2 values.
        int mismatches = 0;
        for (int f = 0; f < frames; ++f)
        {
            // The expected tone starts at frame 0, so the mix has to begin with the very first
            // frame the script wrote; a late start shows up as mismatches.
            const float expected = AudioTests::SineSample(f, kRate);
            // Left and right are interleaved: frame 3's right sample is at 3 × 2 + 1 = 7. The
            // tolerance leaves room for float rounding at full scale but not for an audible change
            // in gain.
            for (int c = 0; c < 2; ++c)
                mismatches += std::fabs(samples[std::size_t(f) * 2 + std::size_t(c)] - expected) > 1e-6f ? 1 : 0;
        }
        return mismatches;
    }

    // Rounds up, so that the mix covers the full second that SineMismatches reads. With 48000
    // frames and blocks of 1024, for example, it gives 47 blocks or 48128 frames, where plain
    // division would give 46 blocks and stop at 47104.
    static int BlocksForOneSecond() { return int((kRate + kBlock - 1) / kBlock); }
};

// --- the game's road -----------------------------------------------------------------------------

TEST_F(SourceFilters, AScriptWithoutAClipPlaysItsSineThroughTheSource)
{
    struct Case
    {
        const char* name;
        bool reset;     // a 2-D source (AddComponent's Reset) or a new 3-D one
        bool listener;  // a listener at the source's place
        Vector3f position;
    };
    // Without a listener the kit hears from the origin: a 3-D source there
    // is centred, as one at its listener is.
    const Case cases[] = {
        {"2-D source, no listener", true, false, Vector3f(3.0f, 0.0f, -2.0f)},
        {"3-D source at the origin, no listener", false, false, Vector3f::zero},
        {"3-D source at the listener", false, true, Vector3f(3.0f, 0.0f, -2.0f)},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& gameObject = MakeGameObject(row.name, row.position);
        // The listener sits on a game object of its own. On the source's object it would take the
        // script's filter, and Play would have no signal left.
        if (row.listener)
            AddListener(MakeGameObject("Ears", row.position));
        AudioSource& source = AddSource(gameObject, false, row.reset);
        QuarnBehaviour& script = AddScript<SineFilter>(gameObject);

        source.Play(0.0);
        EXPECT_TRUE(source.IsPlaying());
        ASSERT_NE(source.GetPlayingDSP(), nullptr);
        // With no clip set, the script's own filter unit is what the channel plays, and the filter
        // in turn records the source that uses it.
        EXPECT_EQ(source.GetPlayingDSP(), script.GetAudioFilterDSP());
        EXPECT_EQ(FilterOf(script).GetSource(), &source);
        // Paused until the update, which starts it with no delay.
        ASSERT_NE(MainInstance(source), nullptr);
        EXPECT_TRUE(MainInstance(source)->m_Paused);
        Frame();
        ASSERT_NE(MainInstance(source), nullptr);
        EXPECT_FALSE(MainInstance(source)->m_Paused);
        // The sample comparison depends on this: with no start delay the first mixed frame is
        // frame 0 of the sine.
        EXPECT_EQ(StartClock(source), 0u);
        EXPECT_FALSE(source.HasScheduledStart());

        const std::vector<float> mix = Mix(*manager, BlocksForOneSecond());
        // Zero mismatches also means a gain of 1 on both channels, so neither the position nor the
        // panning has coloured the signal.
        EXPECT_EQ(SineMismatches(mix, kRate), 0);

        source.Stop(true);
        // Stop undoes the link from both ends, the source's playing unit and the filter's source,
        // which leaves the filter free for another play.
        EXPECT_EQ(source.GetPlayingDSP(), nullptr);
        EXPECT_EQ(FilterOf(script).GetSource(), nullptr);
        EXPECT_FALSE(source.IsPlaying());
        // Destroys the row's source and any listener, so that they cannot be heard in the next
        // row's mix. The vector must be cleared afterwards, because TearDown destroys whatever it
        // still holds.
        for (GameObject* made : m_GameObjects)
            DestroyGameObject(*made);
        m_GameObjects.clear();
    }
}

TEST_F(SourceFilters, WithoutAClipOrAFilterPlayDoesNothingAndSaysNothing)
{
    GameObject& gameObject = MakeGameObject("Quiet");
    AudioSource& source = AddSource(gameObject);
    // Silent has only an Update method, so it offers no filter and the source has nothing to play.
    AddScript<AudioTests::Silent>(gameObject);
    ReportCapture capture;
    source.Play(0.0);
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_FALSE(source.IsPlaying());
    Frame();
    EXPECT_FALSE(source.IsInActiveList());
}

// A play on awake that found no filter yet is retried at the next update,
// but not over a play a script made meanwhile: that would restart the
// sound. Left alone, the retry starts the filter's signal.
TEST_F(SourceFilters, ThePlayOnAwakeRetryLeavesASourceAScriptStartedPlaying)
{
    for (const bool startedByScript : {true, false})
    {
        SCOPED_TRACE(startedByScript ? "started by its script" : "left to the retry");
        GameObject& gameObject = MakeGameObject("Late filter");
        // The source awakes before its script exists, so its play on awake finds neither a clip
        // nor a filter and leaves no channel.
        AudioSource& source = AddSource(gameObject, true, true);
        EXPECT_FALSE(source.GetMainChannel().IsValid()) << "no signal yet";
        AddScript<SineFilter>(gameObject);
        if (startedByScript)
        {
            source.Play(0.0);
            Frame();
            ASSERT_NE(MainInstance(source), nullptr);
            EXPECT_FALSE(MainInstance(source)->m_Paused);
        }
        // Compared only in the row where the script started the sound. A retry over that play
        // would make a new channel, and the pointer would differ.
        SoundChannelInstance* started = MainInstance(source);
        Frame();
        Frame();
        ASSERT_NE(MainInstance(source), nullptr);
        if (startedByScript)
        {
            EXPECT_EQ(MainInstance(source), started) << "the same channel plays on";
        }
        EXPECT_FALSE(MainInstance(source)->m_Paused);
        // The expected sine begins at frame 0 here too, so the frames run above must not have
        // advanced the script.
        const std::vector<float> mix = Mix(*manager, BlocksForOneSecond());
        EXPECT_EQ(SineMismatches(mix, kRate), 0);
        for (GameObject* made : m_GameObjects)
            DestroyGameObject(*made);
        m_GameObjects.clear();
    }
}

TEST_F(SourceFilters, AFilterTheListenerTookStaysWithItAndPlayWarns)
{
    GameObject& gameObject = MakeGameObject("Both");
    AudioListener& listener = AddListener(gameObject);
    AudioSource& source = AddSource(gameObject);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject);
    // Precondition for the warning: the listener already holds the filter, and its unit heads the
    // effect group, before the source tries to play.
    ASSERT_EQ(FilterOf(script).GetListener(), &listener);
    ASSERT_EQ(EffectGroupHead(*manager), script.GetAudioFilterDSP());

    // Capturing starts after the setup, so the single expected report can only come from Play.
    ReportCapture capture;
    source.Play(0.0);
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, AudioMessages::kFilterTakenByListener);
    EXPECT_EQ(reports[0].mode, kModeWarning);
    EXPECT_EQ(reports[0].instanceID, source.GetInstanceID());
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_EQ(FilterOf(script).GetSource(), nullptr);
    // Still the listener's: the head of its group.
    EXPECT_EQ(EffectGroupHead(*manager), script.GetAudioFilterDSP());
}

TEST_F(SourceFilters, TheKitsChannelErrorsEndThePlayWithTheirMessages)
{
    struct Case
    {
        const char* name;
        Result result;
        int mode;
        // Owns its text, because the second row's message is formatted into a temporary that is
        // gone once the array is built.
        std::string message;
    };
    const Case cases[] = {
        {"no channel left", ERR_CHANNEL_ALLOC, kModeWarning, AudioMessages::kOutOfVirtualChannels},
        {"any other error", ERR_MEMORY, kModeError,
         Format(AudioMessages::kSoundNotPlayed, AudioKitErrorText(int(ERR_MEMORY))).c_str()},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& gameObject = MakeGameObject(row.name);
        AudioSource& source = AddSource(gameObject);
        QuarnBehaviour& script = AddScript<SineFilter>(gameObject);
        // The filter's unit is made before the error is injected, so the play gets as far as
        // System::playDSP and fails there, not while creating the unit.
        ASSERT_NE(script.GetOrCreateAudioFilterDSP(), nullptr);
        ReportCapture capture;
        {
            // The inner scope limits the recorder and its injected result to this one play.
            AudioKitTesting::KitCallRecorder recorder;
            recorder.Inject("System::playDSP", row.result);
            source.Play(0.0);
        }
        const std::vector<ReportCapture::Report> reports = capture.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, row.message);
        EXPECT_EQ(reports[0].mode, row.mode);
        EXPECT_EQ(reports[0].instanceID, source.GetInstanceID());
        // A failed play leaves nothing half set up: no channel, no playing unit, and the source
        // does not count as playing.
        EXPECT_FALSE(source.GetMainChannel().IsValid());
        EXPECT_EQ(source.GetPlayingDSP(), nullptr);
        EXPECT_FALSE(source.IsPlaying());
    }
}

// --- routing -------------------------------------------------------------------------------------

TEST_F(SourceFilters, TheGroupsHangBelowTheOutputGroupTheFlagsChoose)
{
    struct Case
    {
        const char* name;
        bool bypassEffects;
        bool bypassListenerEffects;
        const char* wetParent;
        const char* dryParent;
    };
    // The listener flag alone chooses the wet group's parent, FX_UseVol or NoFX_UseVol. The
    // effects flag decides whether the dry group hangs below the wet group, and so passes the
    // source's filters, or goes straight to the output group the wet one uses.
    const Case cases[] = {
        {"through the filters", false, false, "FX_UseVol", "ASrcWetGroup"},
        {"effects bypassed", true, false, "FX_UseVol", "FX_UseVol"},
        {"listener effects bypassed", false, true, "NoFX_UseVol", "ASrcWetGroup"},
        {"both bypassed", true, true, "NoFX_UseVol", "NoFX_UseVol"},
    };
    GameObject& gameObject = MakeGameObject("Routed");
    AudioSource& source = AddSource(gameObject);
    AudioClip* clip = WavClip("tone.wav", 4800);
    source.SetAudioClip(clip);
    source.Play(0.0);
    ASSERT_NE(source.GetDryGroup(), nullptr);
    ASSERT_NE(source.GetWetGroup(), nullptr);
    EXPECT_EQ(NameOf(source.GetDryGroup()), "ASrcDryGroup");
    EXPECT_EQ(NameOf(source.GetWetGroup()), "ASrcWetGroup");
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        source.BypassEffects = row.bypassEffects;
        source.BypassListenerEffects = row.bypassListenerEffects;
        // Moves the existing groups without a new play. One source goes through all the rows, so
        // each starts from the routing of the one before: from the second to the third both flags
        // flip, and both groups change parent.
        source.ApplyParameters();
        EXPECT_EQ(NameOf(ParentOf(source.GetWetGroup())), row.wetParent);
        EXPECT_EQ(NameOf(ParentOf(source.GetDryGroup())), row.dryParent);
    }
}

TEST_F(SourceFilters, FiltersChainInTheWetGroupAlsoWhenAddedLater)
{
    GameObject& gameObject = MakeGameObject("Chained");
    AudioSource& source = AddSource(gameObject);
    QuarnBehaviour& first = AddScript<ProbeFilter>(gameObject);
    source.SetAudioClip(WavClip("tone.wav", 48000));
    source.Play(0.0);
    DSP* head = nullptr;
    ASSERT_EQ(source.GetWetGroup()->getDSPHead(&head), OK);
    // With a single filter, its unit is the head of the wet group.
    EXPECT_EQ(head, first.GetAudioFilterDSP());
    EXPECT_EQ(FilterOf(first).GetSource(), &source);

    // "OnDidAddComponent" puts the new script above the first.
    QuarnBehaviour& second = AddScript<ProbeFilter>(gameObject);
    ASSERT_NE(second.GetAudioFilterDSP(), nullptr);
    // The head is read again because adding a script during the play changes the chain. The signal
    // runs from the head's input 0 upwards, so the first script filters before the second.
    ASSERT_EQ(source.GetWetGroup()->getDSPHead(&head), OK);
    EXPECT_EQ(head, second.GetAudioFilterDSP());
    DSP* below = nullptr;
    ASSERT_EQ(head->getInput(0, &below, nullptr), OK);
    EXPECT_EQ(below, first.GetAudioFilterDSP());

    Frame();
    // The call counter is a static shared by both scripts and set to zero in SetUp, so 2 scripts ×
    // 3 blocks give 6.
    Mix(*manager, 3);
    // Both run once per block.
    EXPECT_EQ(ProbeFilter::calls.load(), 6);
}

TEST_F(SourceFilters, DisablingTheSourceReleasesItsGroupsAndFilters)
{
    GameObject& gameObject = MakeGameObject("Released");
    AudioSource& source = AddSource(gameObject);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject);
    source.SetAudioClip(WavClip("tone.wav", 48000));
    source.Play(0.0);
    Frame();
    // The pointer is kept past the release on purpose, for the handle check below.
    ChannelGroup* dry = source.GetDryGroup();
    ASSERT_NE(dry, nullptr);
    source.SetEnabled(false);
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_EQ(source.GetWetGroup(), nullptr);
    // Only the kit unit is gone. The script keeps its AudioCustomFilter, which FilterOf still
    // finds on the next line, now without a source.
    EXPECT_EQ(script.GetAudioFilterDSP(), nullptr);
    EXPECT_EQ(FilterOf(script).GetSource(), nullptr);
    EXPECT_FALSE(source.IsInActiveList());
    char name[16];
    // The kit itself rejects the old handle, which shows that the group was released and not
    // merely forgotten by the source.
    EXPECT_EQ(dry->getName(name, int(sizeof name)), ERR_INVALID_HANDLE);

    // Enabled again, it plays with new groups and a new filter unit.
    source.SetEnabled(true);
    source.Play(0.0);
    EXPECT_NE(source.GetDryGroup(), nullptr);
    // The same filter object builds a new unit for the new play, since the earlier one was
    // released when the source was disabled.
    EXPECT_NE(script.GetAudioFilterDSP(), nullptr);
}

TEST_F(SourceFilters, ReleasingAFilterStopsTheSourceThatUsesIt)
{
    GameObject& gameObject = MakeGameObject("Stopped");
    AudioSource& source = AddSource(gameObject);
    QuarnBehaviour& script = AddScript<SineFilter>(gameObject);
    AudioClip* clip = WavClip("tone.wav", 48000);
    // The source has no clip of its own, so this plays the script's filter. The clip is used only
    // for the one-shot on the next line.
    source.Play(0.0);
    source.PlayOneShot(*clip, 1.0f);
    Frame();
    ASSERT_TRUE(source.IsPlaying());
    ASSERT_EQ(source.GetOneShots().size(), 1u);
    // Release reaches the source through the link the play made and stops all of it: the one-shot
    // ends too, although its sound comes from the clip and not from the filter.
    FilterOf(script).Release();
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_EQ(source.GetPlayingDSP(), nullptr);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SourceFilters, TheSpatializerWarningComesWithEveryPlayOnlyWhenOneIsNamed)
{
    for (const char* plugin : {"", "Missing Spatializer"})
    {
        SCOPED_TRACE(plugin);
        manager->m_SpatializerPlugin = plugin;
        GameObject& gameObject = MakeGameObject(plugin);
        AudioSource& source = AddSource(gameObject);
        source.SetAudioClip(WavClip("tone.wav", 4800));
        source.Spatialize = true;
        // Counted for each play, so that a warning given only the first time would show as a
        // difference between the two numbers.
        int warnings[2] = {0, 0};
        for (int play = 0; play < 2; ++play)
        {
            // A new capture for each play keeps the first play's reports out of the second count.
            ReportCapture capture;
            source.Play(0.0);
            for (const ReportCapture::Report& report : capture.Reports())
            {
                EXPECT_EQ(report.message, AudioMessages::kSpatializerFailed);
                EXPECT_EQ(report.instanceID, source.GetInstanceID());
                ++warnings[play];
            }
        }
        if (*plugin == '\0')
            EXPECT_EQ(warnings[0] + warnings[1], 0);
        else
        {
            // The number of warnings in one play is left open; what matters is that there is at
            // least one and that the second play repeats the same number.
            EXPECT_GE(warnings[0], 1);
            EXPECT_EQ(warnings[1], warnings[0]);
        }
    }
    manager->m_SpatializerPlugin.clear();
}
}  // namespace audio_source_filter_tests
