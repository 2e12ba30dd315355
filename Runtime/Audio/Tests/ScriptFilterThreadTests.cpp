// Script filters on the kit's own mixer thread (the no-sound output mixes in
// real time): the thread is attached to the managed runtime by the kit's
// thread hook, and filters are released, made again, enabled and disabled
// on the main thread while the mixer calls their scripts (also run under the
// thread sanitizer). A watchdog turns a deadlock into a failure.

#include <chrono>
#include <thread>

#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

using namespace audio_test;
using AudioTests::ProbeFilter;

namespace script_filter_thread_tests
{
class ScriptFiltersOnTheMixerThread : public AudioScriptTest
{
protected:
    void SetUp() override
    {
        AudioScriptTest::SetUp();
        AudioOutputChoice noSound;
        noSound.type = OUTPUTTYPE_NOSOUND;
        SetAudioOutputOverride(&noSound);
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = 48000;
            m.m_DSPBufferSize = 256;
        });
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    // Waits (watched) until the mixer called the scripts `more` more times.
    static bool WaitForCalls(int more)
    {
        const int target = ProbeFilter::calls.load() + more;
        return testsupport::WaitUntil([&] { return ProbeFilter::calls.load() >= target; }, std::chrono::seconds(20));
    }

    AudioManager* manager = nullptr;
};

TEST_F(ScriptFiltersOnTheMixerThread, FiltersComeAndGoWhileTheMixerCallsThem)
{
    testsupport::DeadlockGuard guard("script filters on the mixer thread", std::chrono::seconds(120));
    GameObject& gameObject = MakeGameObject("Ears");
    AudioListener& listener = AddListener(gameObject);
    QuarnBehaviour* script = &AddScript<ProbeFilter>(gameObject);
    ASSERT_NE(script->GetAudioFilterDSP(), nullptr);
    ASSERT_TRUE(WaitForCalls(2)) << "the mixer thread never called the script";

    for (int round = 0; round < 30; ++round)
    {
        switch (round % 3)
        {
        case 0:  // the listener lets go of its filters and takes them again
            listener.ReleaseFilters();
            EXPECT_EQ(script->GetAudioFilterDSP(), nullptr);
            listener.ApplyFilters();
            break;
        case 1:  // disabled (bypassed, the callback passes) and enabled again
            script->SetEnabled(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            script->SetEnabled(true);
            break;
        default:  // the script goes, with its filter, and a new one comes
            DestroyComponent(*script);
            script = &AddScript<ProbeFilter>(gameObject);
            break;
        }
        ASSERT_NE(script->GetAudioFilterDSP(), nullptr) << round;
        ASSERT_TRUE(WaitForCalls(2)) << "round " << round;
        // The main thread goes on with its frames meanwhile.
        manager->Update();
    }
    EXPECT_TRUE(ProbeFilter::calledOffTheMainThread.load());
}
}  // namespace script_filter_thread_tests
