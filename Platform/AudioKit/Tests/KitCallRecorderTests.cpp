// The recorder of kit calls: the trace of calls with their arguments and
// results, and results injected into chosen calls.

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_recorder
{
using namespace audiokit_test;
using AudioKitTesting::KitCallRecorder;

TEST(KitCallRecorder, TracesCallsArgumentsAndResults)
{
    // The recorder is made before the system so that System_Create is itself the first line. It is
    // an object on the stack, and it sees calls made straight on the kit's own classes.
    KitCallRecorder recorder;
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    ASSERT_EQ(system->setOutput(OUTPUTTYPE_MANUAL), OK);
    // A refused call is traced like a successful one, with its result as a number:
    // ERR_INVALID_PARAM shows as 37 in the expected lines.
    EXPECT_EQ(system->setDSPBufferSize(0, 4), ERR_INVALID_PARAM);
    ASSERT_EQ(system->setStreamBufferSize(64000, TIMEUNIT_RAWBYTES), OK);
    ASSERT_EQ(system->init(16, INIT_NORMAL, nullptr), OK);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("FX_UseVol", &group), OK);
    ASSERT_EQ(group->setVolume(0.5f), OK);
    ASSERT_EQ(group->release(), OK);
    // The pointer is used as a handle here: after the first release it is stale, and the kit
    // answers with an error. The trace still names it group#1, with result 36.
    EXPECT_EQ(group->release(), ERR_INVALID_HANDLE);
    ASSERT_EQ(system->release(), OK);
    const std::vector<std::string> lines = recorder.Lines();
    const std::vector<std::string> expected = {
        "System_Create() -> 0",
        "System::setOutput(system#0, 4) -> 0",
        "System::setDSPBufferSize(system#0, 0, 4) -> 37",
        "System::setStreamBufferSize(system#0, 64000, 8) -> 0",
        "System::init(system#0, 16, 0) -> 0",
        "System::createChannelGroup(system#0, \"FX_UseVol\") -> 0",
        "ChannelGroup::setVolume(group#1, 0.5) -> 0",
        "ChannelGroup::release(group#1) -> 0",
        "ChannelGroup::release(group#1) -> 36",
        "System::release(system#0) -> 0",
        "System::close(system#0) -> 0",  // made by release, so after it
    };
    // The system's slot is the first free one; the master group is group#0.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        // The slot number can vary, so its digits are rewritten to 0 before comparing. "system#"
        // has 7 characters: in "System::init(system#12, 16, 0)" slot + 7 is the 1, the next
        // non-digit is the comma two further on, and "12" becomes "0". Lines without a system,
        // such as System_Create, stay as they are.
        const std::size_t slot = line.find("system#");
        if (slot != std::string::npos)
            line.replace(slot + 7, line.find_first_not_of("0123456789", slot + 7) - slot - 7, "0");
        EXPECT_EQ(line, expected[i]) << i;
    }
    // Count includes the failed release. Lines takes a prefix, so "ChannelGroup::" gives setVolume
    // and two releases, while createChannelGroup belongs to "System::".
    EXPECT_EQ(recorder.Count("ChannelGroup::release"), 2);
    EXPECT_EQ(recorder.Lines("ChannelGroup::").size(), 3u);
}

TEST(KitCallRecorder, InjectedResultsReplaceChosenCalls)
{
    KitCallRecorder recorder;
    recorder.Inject("System::setSoftwareFormat", ERR_INVALID_PARAM);
    // The last argument picks which call gets the result: here the second. Without it, as in the
    // line above, the first call is chosen.
    recorder.Inject("System::getNumDrivers", ERR_OUTPUT_INIT, 2);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    EXPECT_EQ(system->setSoftwareFormat(24000, SOUND_FORMAT_PCM16, 0, 8, RESAMPLER_LINEAR), ERR_INVALID_PARAM);
    int rate = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), OK);
    EXPECT_EQ(rate, kDefaultSampleRate) << "an injected call does nothing";
    EXPECT_EQ(system->setSoftwareFormat(24000, SOUND_FORMAT_PCM16, 0, 8, RESAMPLER_LINEAR), OK);
    int drivers = 0;
    EXPECT_EQ(system->getNumDrivers(&drivers), OK);
    EXPECT_EQ(system->getNumDrivers(&drivers), ERR_OUTPUT_INIT);
    EXPECT_EQ(system->getNumDrivers(&drivers), OK);
    recorder.InjectAlways("System::update", ERR_MEMORY);
    EXPECT_EQ(system->update(), ERR_MEMORY);
    EXPECT_EQ(system->update(), ERR_MEMORY);
    recorder.ClearInjections();
    // With injections gone the real update answers, and this system was never initialised.
    EXPECT_EQ(system->update(), ERR_UNINITIALIZED);
    ASSERT_EQ(system->release(), OK);
    const std::vector<std::string> lines = recorder.Lines("System::setSoftwareFormat");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("-> 37 (injected)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].find("injected"), std::string::npos) << lines[1];
}

Result CallBack(Channel* channel, ChannelCallbackType, void*, void*)
{
    void* user = nullptr;
    // The result is of no interest; the call is there to leave a line in the trace.
    channel->getUserData(&user);
    return OK;
}

TEST(KitCallRecorder, CallsFromCallbacksFollowTheCallThatMadeThem)
{
    KitCallRecorder recorder;
    {
        Kit kit;
        ASSERT_EQ(kit.Init(), OK);
        Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(8, 0.5f)));
        ASSERT_EQ(channel->setCallback(CallBack), OK);
        // Drops the set-up calls, so that the first Channel line is the stop. The recorder sits
        // outside the inner block and outlives the kit, whose tear-down may add lines; hence at
        // least two lines are asked for, not exactly two.
        recorder.Clear();
        ASSERT_EQ(channel->stop(), OK);
    }
    const std::vector<std::string> lines = recorder.Lines("Channel::");
    ASSERT_GE(lines.size(), 2u);
    // The outer call comes first although the call inside its callback returns earlier. 14 and 21
    // are the lengths of the two prefixes.
    EXPECT_EQ(lines[0].substr(0, 14), "Channel::stop(");
    EXPECT_EQ(lines[1].substr(0, 21), "Channel::getUserData(");
}
}  // namespace audiokit_recorder
