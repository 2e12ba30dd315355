// The audio listener: what it hands the kit as listener 0 (position,
// velocity, orientation), the order of several listeners, and the script
// filters of its game object (attached to "FX_IgnoreVol", also when added
// later, left with a source that took them first, released at shutdown).

#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

using namespace audio_test;
using AudioTests::ProbeFilter;

namespace audio_listener_tests
{
// Starts out as zeros, so a failed read gives defined values to compare.
struct KitListener
{
    AudioKit::Vector position{};
    AudioKit::Vector velocity{};
    AudioKit::Vector forward{};
    AudioKit::Vector up{};
};

void ExpectVector(const AudioKit::Vector& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

class Listeners : public AudioScriptTest
{
protected:
    // Starts the manager with a DSP buffer of 256 for each test. A fatal failure here makes the
    // test framework skip the test body, so the tests can use the kit system without checking it
    // again.
    void SetUp() override
    {
        AudioScriptTest::SetUp();
        manager = StartManager([](AudioManager& m) { m.m_DSPBufferSize = 256; });
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    // Reads back what the kit itself holds for listener 0, so the tests see what was sent and not
    // only what the listener remembers.
    KitListener ReadKitListener() const
    {
        KitListener kit;
        EXPECT_EQ(manager->GetAudioKitSystem()->get3DListenerAttributes(0, &kit.position, &kit.velocity, &kit.forward,
                                                                        &kit.up),
                  OK);
        return kit;
    }

    AudioManager* manager = nullptr;
};

// No update runs here, so adding the listener must already send its values. Its last position has
// to start at the transform's position: measured from the origin, the first step would look like a
// jump of 1000 units along x, or 50000 units a second at 50 steps a second.
TEST_F(Listeners, AListenerFarFromTheOriginStartsAtRest)
{
    GameObject& gameObject = MakeGameObject("Far", Vector3f(1000.0f, -5000.0f, 30.0f));
    AudioListener& listener = AddListener(gameObject);
    EXPECT_EQ(manager->GetFirstListener(), static_cast<AudioListenerEntry*>(&listener));
    const KitListener kit = ReadKitListener();
    ExpectVector(kit.position, 1000.0f, -5000.0f, 30.0f);
    ExpectVector(kit.velocity, 0.0f, 0.0f, 0.0f);
    ExpectVector(kit.forward, 0.0f, 0.0f, 1.0f);
    ExpectVector(kit.up, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(listener.GetVelocity(), Vector3f::zero);
}

TEST_F(Listeners, OneUnitAlongXInAStepOfTwentyMillisecondsIsFiftyUnitsASecond)
{
    GameObject& gameObject = MakeGameObject("Moving", Vector3f(2.0f, 3.0f, 4.0f));
    AudioListener& listener = AddListener(gameObject);
    // The velocities expected below depend on this step rate, so it is checked first.
    ASSERT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    // From x = 2 to x = 3 is 1 unit in one step, and 1 × 50 is 50 units a second.
    gameObject.QueryTransform()->SetPosition(Vector3f(3.0f, 3.0f, 4.0f));
    manager->Update();
    ExpectVector(ReadKitListener().velocity, 50.0f, 0.0f, 0.0f);
    EXPECT_EQ(listener.GetLastPosition(), Vector3f(3.0f, 3.0f, 4.0f));
    // Standing still again.
    manager->Update();
    // The update before stored the new position as the last one, so the difference is now zero.
    ExpectVector(ReadKitListener().velocity, 0.0f, 0.0f, 0.0f);
}

TEST_F(Listeners, TheOrientationFollowsTheTransformAndTheMatrixItsInverse)
{
    GameObject& gameObject = MakeGameObject("Turned", Vector3f(0.0f, 0.0f, 5.0f));
    // A quarter turn about y: forward becomes +x, up stays +y.
    gameObject.QueryTransform()->SetLocalRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    AudioListener& listener = AddListener(gameObject);
    const KitListener kit = ReadKitListener();
    EXPECT_NEAR(kit.forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(kit.forward.z, 0.0f, 1e-6f);
    EXPECT_NEAR(kit.up.y, 1.0f, 1e-6f);
    // The matrix goes from world space to the listener's space, so the listener's own world
    // position must come out at the origin.
    const Vector3f origin = listener.GetListenerMatrix().MultiplyPoint3(Vector3f(0.0f, 0.0f, 5.0f));
    EXPECT_NEAR(Magnitude(origin), 0.0f, 1e-6f);
}

// The function is static and needs no manager, hence no fixture. A length of 0.00001 or less gives
// the zero vector, which avoids dividing by almost nothing; 0.00002 is just above that and is
// scaled to length 1.
TEST(ListenerDirections, AreUnitLengthOrZero)
{
    struct Case
    {
        const char* name;
        Vector3f in;
        Vector3f out;
    };
    const Case cases[] = {
        {"zero-length forward", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {"at the threshold", Vector3f(0.00001f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {"scaled", Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, 1.0f)},
        {"small but above", Vector3f(0.0f, 0.00002f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Vector3f direction = AudioListener::NormalizeDirection(row.in);
        EXPECT_FLOAT_EQ(direction.x, row.out.x);
        EXPECT_FLOAT_EQ(direction.y, row.out.y);
        EXPECT_FLOAT_EQ(direction.z, row.out.z);
    }
}

TEST_F(Listeners, TheKitKeepsTheEarliestListenerWhileSourcesMeasureAgainstTheLatest)
{
    AudioListener& first = AddListener(MakeGameObject("First", Vector3f(1.0f, 0.0f, 0.0f)));
    AudioListener& second = AddListener(MakeGameObject("Second", Vector3f(2.0f, 0.0f, 0.0f)));
    // The newest listener stands first in the manager's list, while the kit below gets the
    // position of the older one.
    EXPECT_EQ(manager->GetFirstListener(), static_cast<AudioListenerEntry*>(&second));
    manager->Update();
    ExpectVector(ReadKitListener().position, 1.0f, 0.0f, 0.0f);

    second.SetEnabled(false);
    EXPECT_EQ(manager->GetFirstListener(), static_cast<AudioListenerEntry*>(&first));
    // Enabling puts the listener back at the front, so it comes before the one that stayed
    // enabled.
    second.SetEnabled(true);
    EXPECT_EQ(manager->GetFirstListener(), static_cast<AudioListenerEntry*>(&second));
    // With the older listener out of the list, the next update gives the kit the position of the
    // remaining one.
    first.SetEnabled(false);
    manager->Update();
    ExpectVector(ReadKitListener().position, 2.0f, 0.0f, 0.0f);
}

TEST_F(Listeners, WithoutARunningKitTheUpdateStillKeepsPositionAndVelocity)
{
    DestroyManager();
    GameObject& gameObject = MakeGameObject("Alone", Vector3f(1.0f, 1.0f, 1.0f));
    AudioListener& listener = AddListener(gameObject);
    gameObject.QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 1.0f));
    // Called directly, as there is no manager left to do it. One unit along y at 50 steps a second
    // gives 50, worked out without the kit.
    listener.DoUpdate();
    EXPECT_EQ(listener.GetVelocity(), Vector3f(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(listener.GetLastPosition(), Vector3f(1.0f, 2.0f, 1.0f));
}

// --- script filters ---------------------------------------------------------------------------------

TEST_F(Listeners, TheScriptFiltersOfItsObjectProcessTheEffectMix)
{
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    QuarnBehaviour& first = AddScript<ProbeFilter>(gameObject);
    QuarnBehaviour& second = AddScript<ProbeFilter>(gameObject);
    // Attached when the listener joined, or by the next walk for scripts
    // added after it.
    listener.ApplyFilters();
    ASSERT_NE(first.GetAudioFilterDSP(), nullptr);
    ASSERT_NE(second.GetAudioFilterDSP(), nullptr);
    EXPECT_EQ(FilterOf(first).GetListener(), &listener);
    EXPECT_EQ(FilterOf(second).GetListener(), &listener);
    // In component order: the last one is on top.
    EXPECT_EQ(EffectGroupHead(*manager), second.GetAudioFilterDSP());
    DSP* below = nullptr;
    // The first filter is the input of the second, so the mix passes through them in the order of
    // the components before it leaves at the head.
    ASSERT_EQ(second.GetAudioFilterDSP()->getInput(0, &below, nullptr), OK);
    EXPECT_EQ(below, first.GetAudioFilterDSP());

    Mix(*manager, 3);
    // Three blocks through two filters make six callbacks.
    EXPECT_EQ(ProbeFilter::calls.load(), 6);
}

TEST_F(Listeners, AScriptAddedAtRunTimeIsAttachedAtOnce)
{
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    // This takes the run-time way of adding a component, and the test makes no ApplyFilters call,
    // so the script has to find the listener and attach itself.
    Ombra::Component* added =
        AddComponent(gameObject, TypeOf<QuarnBehaviour>(), quarn::ClassOf<AudioTests::ProbeFilter>());
    ASSERT_NE(added, nullptr);
    auto& script = static_cast<QuarnBehaviour&>(*added);
    ASSERT_NE(script.GetAudioFilterDSP(), nullptr);
    EXPECT_EQ(FilterOf(script).GetListener(), &listener);
    EXPECT_EQ(EffectGroupHead(*manager), script.GetAudioFilterDSP());
    EXPECT_FALSE(IsBypassed(script.GetAudioFilterDSP()));
    Mix(*manager, 1);
    EXPECT_EQ(ProbeFilter::calls.load(), 1);
}

TEST_F(Listeners, AFilterASourceTookStaysWithTheSourceAndTheListenerWarnsOnce)
{
    GameObject& gameObject = MakeGameObject("Shared");
    auto* source = Make<AudioSource>();
    source->CheckConsistency();
    // Turned off so that the source takes the filter only through the explicit Play below, once
    // the script is there.
    source->SetPlayOnAwake(false);
    gameObject.AddComponentInternal(source);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject);
    // Without a clip the source plays the filter as its signal.
    source->Play(0.0);
    ASSERT_EQ(FilterOf(script).GetSource(), source);
    // Remembered to show later that the listener put nothing on the effect group.
    DSP* headBefore = EffectGroupHead(*manager);

    // Opened just before the listener is added, so its single warning is the only report expected.
    ReportCapture capture;
    AudioListener& listener = AddListener(gameObject);
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message,
              Format(AudioMessages::kFilterUsedBySource, script.GetScriptFullName().c_str()).c_str());
    EXPECT_EQ(reports[0].mode, kModeWarning);
    EXPECT_EQ(reports[0].instanceID, listener.GetInstanceID());
    // The refused filter gets no listener and remains the DSP the source is playing.
    EXPECT_EQ(FilterOf(script).GetListener(), nullptr);
    EXPECT_EQ(EffectGroupHead(*manager), headBefore);
    EXPECT_EQ(source->GetPlayingDSP(), script.GetAudioFilterDSP());
}

TEST_F(Listeners, ADisabledListenerLeavesTheListButItsFiltersKeepRunning)
{
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject);
    listener.ApplyFilters();
    listener.SetEnabled(false);
    EXPECT_EQ(manager->GetFirstListener(), nullptr);
    // Disabling only takes the listener out of the manager's list. The filter stays at the head of
    // the effect group, so two mixed blocks still reach the script twice.
    EXPECT_EQ(EffectGroupHead(*manager), script.GetAudioFilterDSP());
    Mix(*manager, 2);
    EXPECT_EQ(ProbeFilter::calls.load(), 2);
}

TEST_F(Listeners, ClosingTheKitReleasesTheListenersFiltersAndSavesTheirBypass)
{
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    QuarnBehaviour& script = AddScript<ProbeFilter>(gameObject, false);
    listener.ApplyFilters();
    // The raw pointer is kept because the script gives up its own when the kit closes, and the old
    // handle is tested afterwards.
    DSP* dsp = script.GetAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    // Set to the opposite of what is expected, so the true found below must have been written by
    // closing the kit.
    FilterOf(script).m_SavedBypassState = false;
    manager->CloseAudioKit();
    EXPECT_EQ(script.GetAudioFilterDSP(), nullptr);
    EXPECT_TRUE(FilterOf(script).m_SavedBypassState);
    bool bypass = false;
    // The kit answers a released DSP with this error, which shows that the filter was really
    // released and not just forgotten by the script.
    EXPECT_EQ(dsp->getBypass(&bypass), ERR_INVALID_HANDLE);
    // Closing must leave the manager able to start the kit again.
    EXPECT_TRUE(manager->InitAudioKit());
}
}  // namespace audio_listener_tests
