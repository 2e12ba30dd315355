// The audio internal calls reached through the managed API: the settings
// read from the running kit (and the reports when audio is disabled or the
// kit fails), the clip's counts and data, the listener's volume and pause,
// and the source's calls with their null, destroyed and deprecated cases.

#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitTesting.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "ScriptingApi/Audio/AudioClip.h"
#include "ScriptingApi/Audio/AudioListener.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/Exceptions.h"

// The managed runtime runs in stress mode: a collection every 16 allocations.
QUARN_TEST_ENVIRONMENT(16);

QUARN_IMAGE("AudioTests.dll", "AudioTests");
QUARN_DEFINE(AudioTests::SineFilter);
QUARN_DEFINE(AudioTests::ProbeFilter);
QUARN_DEFINE(AudioTests::Silent);

namespace audio_binding_tests
{
using namespace audio_source_test;
using AudioKitTesting::KitCallRecorder;
namespace OE = OmbraEngine;

// "<class>: <message>" of the managed exception the body raises, or "none".
template <class Body>
std::string Raised(Body body)
{
    // Managed exceptions alone are turned into text; a C++ exception of another type passes
    // through and fails the test. An exception without a message gives the class name followed by
    // a colon and a space.
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        // Asks the exception object for its class, so a derived exception is reported under its
        // own name.
        quarn::Class* klass = quarn::ScriptingObjectGetClass(e.GetException().Get());
        return std::string(quarn::ScriptingClassGetName(klass)) + ": " + e.GetException()->get_Message()->ToUtf8();
    }
    return "none";
}

// Gives the managed wrapper of a native object as the type the test wants to call. The result is a
// Ref, which a test holds for as long as it uses the wrapper, since collections run often here.
template <class Managed>
quarn::Ref<Managed> TwinOf(Object& native)
{
    return quarn::Cast<Managed>(quarn::Ref<quarn::Object>(GetScriptingWrapper(&native)));
}

// Tests call the managed API and compare what it did with the native manager, clip or source
// underneath, with the captured reports, or with the exception raised. The kit is running when a
// body starts; a test that needs another state destroys the manager and installs its own.
class AudioBindings : public AudioSourceTest
{
};

TEST_F(AudioBindings, SettingsComeFromTheRunningKit)
{
    EXPECT_EQ(OE::AudioSettings::get_outputSampleRate(), kRate);
    // Started at -1, so that the checks fail if the call does not write its outputs.
    std::int32_t length = -1;
    std::int32_t count = -1;
    OE::AudioSettings::GetDSPBufferSize(length, count);
    EXPECT_EQ(length, std::int32_t(kBlock));
    EXPECT_GT(count, 0);
    EXPECT_EQ(OE::AudioSettings::get_speakerMode(), manager->m_SpeakerMode);
    // On the manual output the clock stands still until something is mixed. Three blocks of 1024
    // frames at 48000 Hz move it by 0.064 s, and as nothing mixes between the two reads below, the
    // times can be compared as equal.
    Mix(*manager, 3);
    EXPECT_DOUBLE_EQ(OE::AudioSettings::get_dspTime(), manager->GetDSPTime());
    EXPECT_GT(OE::AudioSettings::get_dspTime(), 0.0);
}

TEST_F(AudioBindings, AFailingBufferSizeQueryIsReportedInTheKitsWords)
{
    KitCallRecorder recorder;
    recorder.Inject("System::getDSPBufferSize", AudioKit::Result(200));
    ReportCapture capture;
    std::int32_t length = 7;
    std::int32_t count = 9;
    OE::AudioSettings::GetDSPBufferSize(length, count);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    // The expected text holds the path and line of the failing call and its source expression, so
    // an edit that moves or rewrites that call in the bindings changes this string too.
    EXPECT_EQ(capture.Messages()[0],
              "Runtime/Audio/Bindings/AudioBindings(146) : Error executing "
              "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers) (Unknown error.)");
    // Done while `recorder` still exists; TearDown would come after it has gone out of scope. The
    // later call in TearDown then finds no manager and does nothing.
    DestroyManager();
}

TEST_F(AudioBindings, WithoutAKitSystemTheSettingsReadZeroAndSayWhyOnlyWhenAudioIsDisabled)
{
    struct Case
    {
        const char* name;
        bool disabled;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"disabled",
         true,
         {"Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio "
          "project settings.",
          "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio "
          "project settings."}},
        {"enabled, no system", false, {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // SetUp has started a kit, so its manager has to go first. NewManager applies the Reset
        // values without loading the settings, which leaves the new one without a kit system. From
        // here on the fixture's `manager` names a destroyed object; the row uses `idle`.
        DestroyManager();
        AudioManager* idle = NewManager();
        idle->m_DisableAudio = row.disabled;
        ASSERT_EQ(idle->GetAudioKitSystem(), nullptr);
        ReportCapture capture;
        EXPECT_EQ(OE::AudioSettings::get_outputSampleRate(), 0);
        // Values that a query would hardly give, so that outputs left untouched can be told from
        // outputs set to zero.
        std::int32_t length = 7;
        std::int32_t count = 9;
        OE::AudioSettings::GetDSPBufferSize(length, count);
        EXPECT_EQ(length, 7) << "outputs left as they were";
        EXPECT_EQ(count, 9);
        // Compared as a whole list: the disabled row expects one message per call in call order,
        // the other row expects silence.
        EXPECT_EQ(capture.Messages(), row.reports);
        for (const ReportCapture::Report& report : capture.Reports())
            EXPECT_EQ(report.mode, kModeError);
    }
}

TEST_F(AudioBindings, TheListenerCarriesTheManagersVolumeAndPause)
{
    // The test creates no listener: these calls are static and act on the manager.
    OE::AudioListener::set_volume(0.25f);
    EXPECT_FLOAT_EQ(manager->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(OE::AudioListener::get_volume(), 0.25f);
    OE::AudioListener::set_pause(true);
    EXPECT_TRUE(manager->GetPause());
    EXPECT_TRUE(OE::AudioListener::get_pause());
    OE::AudioListener::set_pause(false);
    EXPECT_FALSE(OE::AudioListener::get_pause());
}

TEST_F(AudioBindings, AClipGivesItsCountsAndDataAndAClipWithoutChannelsSaysSo)
{
    AudioClip* clip = WavClip("Ramp.wav", 4800, 2);
    // Loads the sound directly, as nothing plays the clip here.
    ASSERT_TRUE(clip->ReloadSound());
    quarn::Ref<OE::AudioClip> twin = TwinOf<OE::AudioClip>(*clip);
    EXPECT_EQ(twin->get_channels(), 2);
    // Counts frames, not single values: 4800 although the file holds 9600 samples in its two
    // channels.
    EXPECT_EQ(twin->get_samples(), 4800);
    // Room for 100 frames of two channels. The offset passed to GetData counts frames as well: the
    // ramp rises by 100 per frame, so frame 10 holds 1000, which is 1000 / 32768 as a float.
    quarn::Ref<quarn::Array<float>> data = quarn::Array<float>::New(200);
    EXPECT_TRUE(twin->GetData(data, 10));
    EXPECT_FLOAT_EQ((*data)[0], 1000.0f / 32768.0f) << "frame 10 of the ramp";

    // Has no file behind it and so no channels. GetData has to return false and name the clip in
    // its report.
    AudioClip* empty = Make<AudioClip>();
    empty->SetName("Hollow");
    quarn::Ref<OE::AudioClip> hollow = TwinOf<OE::AudioClip>(*empty);
    ReportCapture capture;
    EXPECT_FALSE(hollow->GetData(data, 0));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "AudioClip.GetData failed; AudioClip Hollow contains no data");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(capture.Reports()[0].instanceID, empty->GetInstanceID());
}

TEST_F(AudioBindings, PlayStartsAtOnceOrAfterTheDeprecatedDelay)
{
    GameObject& gameObject = MakeGameObject("Speaker");
    AudioSource& source = AddSource(gameObject);
    source.SetAudioClip(WavClip("Ramp.wav", 48000));
    quarn::Ref<OE::AudioSource> twin = TwinOf<OE::AudioSource>(source);
    {
        ReportCapture capture;
        twin->Play();
        EXPECT_TRUE(capture.Reports().empty());
        Frame();
        EXPECT_EQ(StartClock(source), 0u) << "no delay";
        EXPECT_TRUE(twin->get_isPlaying());
        twin->Stop();
        EXPECT_FALSE(twin->get_isPlaying());
    }
    ReportCapture capture;
    // The argument counts samples at 44100 Hz whatever the output rate, so 44100 means one second,
    // or 48000 ticks of the clock at kRate.
    twin->Play(44100);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Messages()[0],
              "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    EXPECT_EQ(capture.Reports()[0].instanceID, source.GetInstanceID());
    // Read before the frame, because the start is worked out from the clock during the update.
    // Nothing is mixed in between, so the clock still shows this value then.
    const std::uint64_t now = manager->GetDSPClock();
    Frame();
    EXPECT_EQ(StartClock(source), now + std::uint64_t(kRate)) << "one second after the update's clock";
}

TEST_F(AudioBindings, TheSourcesSettersClipAndOneShots)
{
    GameObject& gameObject = MakeGameObject("Speaker");
    AudioSource& source = AddSource(gameObject);
    AudioClip* clip = WavClip("Ramp.wav", 4800);
    quarn::Ref<OE::AudioSource> twin = TwinOf<OE::AudioSource>(source);
    twin->set_volume(0.5f);
    EXPECT_FLOAT_EQ(source.m_Volume, 0.5f);
    twin->set_loop(true);
    EXPECT_TRUE(source.Loop);
    twin->set_playOnAwake(false);
    EXPECT_FALSE(source.m_PlayOnAwake);
    EXPECT_FALSE(twin->get_clip());
    twin->set_clip(TwinOf<OE::AudioClip>(*clip));
    EXPECT_EQ(source.GetAudioClip(), clip);
    // The wrapper handed back stands for the same native clip, not for a copy.
    EXPECT_EQ(twin->get_clip()->m_NativeObjectAddress, clip);
    twin->set_clip(nullptr);
    EXPECT_EQ(source.GetAudioClip(), nullptr);

    twin->PlayOneShot(nullptr, 1.0f);
    EXPECT_TRUE(source.GetOneShots().empty()) << "a null clip plays nothing";
    quarn::Ref<OE::AudioClip> clipTwin = TwinOf<OE::AudioClip>(*clip);
    twin->PlayOneShot(clipTwin, 0.5f);
    EXPECT_EQ(source.GetOneShots().size(), 1u);
    // Stop ends the one-shots along with the main channel.
    twin->Stop();
    EXPECT_TRUE(source.GetOneShots().empty());
    // The wrapper outlives the native clip. Passed as an argument, a wrapper without its object
    // counts as null and is ignored, whereas calling a method on such a wrapper raises.
    DestroySingleObject(clip);
    twin->PlayOneShot(clipTwin, 1.0f);
    EXPECT_TRUE(source.GetOneShots().empty()) << "a destroyed clip plays nothing";
}

TEST_F(AudioBindings, ANullOrDestroyedSourceRaisesBeforeTheEngineIsTouched)
{
    GameObject& gameObject = MakeGameObject("Speaker");
    AudioSource& source = AddSource(gameObject);
    quarn::Ref<OE::AudioSource> twin = TwinOf<OE::AudioSource>(source);
    DestroyComponent(source);
    // Destroying the component clears the address in its wrapper, and that is what the calls below
    // run into.
    ASSERT_EQ(twin->m_NativeObjectAddress, nullptr);
    EXPECT_EQ(Raised([&] { twin->Play(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { twin->set_volume(1.0f); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { (void)twin->get_isPlaying(); }), "NullReferenceException: ");
    // Here the reference itself is null, so there is no wrapper at all. The test looks for the
    // class name alone and leaves the message open.
    quarn::Ref<OE::AudioSource> none;
    EXPECT_NE(Raised([&] { none->Stop(); }).find("NullReferenceException"), std::string::npos);
}

// The manager's configuration notification reaches the scripts' handler;
// one that throws is logged and the engine goes on.
TEST_F(AudioBindings, TheConfigurationNotificationCallsTheScriptsHandlerAndLogsItsException)
{
    auto heard = quarn::New<quarn::List<bool>>();
    OE::AudioSettings::OnAudioConfigurationChanged =
        OE::AudioSettings::AudioConfigurationChangedCallback::FromCallable([heard](bool changed) {
            // Added before the throw, so the count reaches 2 even in the call that fails.
            heard->Add(changed);
            if (heard->get_Count() == 2)
                quarn::Throw<quarn::InvalidOperationException>("the handler failed");
        });
    manager->ResetSoundSystem();
    // An ASSERT, since the next line reads the first entry.
    ASSERT_EQ(heard->get_Count(), 1);
    EXPECT_FALSE((*heard)[0]) << "the device did not change";
    ReportCapture capture;
    manager->ResetSoundSystem();
    // The handler is static and would otherwise be called by notifications of later tests.
    OE::AudioSettings::OnAudioConfigurationChanged = nullptr;
    EXPECT_EQ(heard->get_Count(), 2);
    // Searches all messages, as the second reset may log others beside the exception.
    bool logged = false;
    for (const std::string& message : capture.Messages())
        logged = logged || message.find("the handler failed") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_NE(manager->GetAudioKitSystem(), nullptr) << "the kit runs on";
}

}  // namespace audio_binding_tests
