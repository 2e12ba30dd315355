// Channels: their callbacks as event traces (natural ends, stops, virtual
// changes), handles that die with them, the channel limits, positions and
// frequencies (converted, backwards, held), delays refused when too large.

#include <cmath>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_channels
{
using namespace audiokit_test;

// The events of every channel callback, as "<name> end" or "<name> virtual
// 1|0", the name coming from the channel's user data.
std::vector<std::string> g_Events;

// Any type other than END is written as a virtual change, and data1 serves only as a flag:
// non-null becomes "1", null becomes "0". A channel without user data shows up as "?". Events
// collect in the global g_Events in the order of delivery, so a test has to empty it before
// comparing whole traces.
Result RecordEvent(Channel* channel, ChannelCallbackType type, void* data1, void*)
{
    void* user = nullptr;
    EXPECT_EQ(channel->getUserData(&user), OK) << "the handle stays valid inside its callback";
    const std::string name = user ? static_cast<const char*>(user) : "?";
    if (type == CHANNELCALLBACKTYPE_END)
        g_Events.push_back(name + " end");
    else
        g_Events.push_back(name + " virtual " + (data1 ? "1" : "0"));
    return OK;
}

// The name is attached before the callback, so no event can be recorded without it. RecordEvent
// later reads the string through the same pointer, so the text must outlive the channel; string
// literals do. Returning the channel lets the call wrap kit.Play in one expression.
Channel* Named(Channel* channel, const char* name)
{
    EXPECT_EQ(channel->setUserData(const_cast<char*>(name)), OK);
    EXPECT_EQ(channel->setCallback(RecordEvent), OK);
    return channel;
}

// googletest builds a fresh fixture for each test, so each one gets its own Kit, whose destructor
// releases the system after the body. Only g_Events outlives a test, which is why SetUp clears it.
// Tests that need other limits or block lengths use plain TEST with their own KitSetup.
class ChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Events.clear();
        ASSERT_EQ(kit.Init(), OK);
    }
    Kit kit;
};

TEST_F(ChannelTest, NaturalEndArrivesInTheNextUpdateThenTheHandleIsDead)
{
    // Three frames are fewer than the 8-frame block, so a single Mix runs past the end of the
    // sound.
    Channel* channel = Named(kit.Play(kit.FloatSound(std::vector<float>(3, 0.5f))), "a");
    kit.Mix(1);
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), OK) << "valid until its end callback";
    EXPECT_FALSE(playing);
    EXPECT_TRUE(g_Events.empty()) << "callbacks wait for System::update";
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events, std::vector<std::string>{"a end"});
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setVolume(0.5f), ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->stop(), ERR_INVALID_HANDLE);
    // A second update must not deliver the same end again.
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events.size(), 1u);
}

TEST_F(ChannelTest, StopDeliversTheEndBeforeItReturnsAndOnlyOnce)
{
    // After one 8-frame block the 64-frame sound is still running while the 2-frame one has
    // already finished. That gives stop both cases: a live channel, and one whose end is queued
    // but not yet delivered.
    Channel* stopped = Named(kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f))), "stopped");
    Channel* ended = Named(kit.Play(kit.FloatSound(std::vector<float>(2, 0.5f))), "ended");
    kit.Mix(1);
    ASSERT_EQ(stopped->stop(), OK);
    EXPECT_EQ(g_Events, std::vector<std::string>{"stopped end"});
    // An end the mixer queued is delivered by stop too, and not again later.
    ASSERT_EQ(ended->stop(), OK);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"stopped end", "ended end"}));
    // Had stop left the queued end in place, this update would deliver it and the count would
    // become 3.
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(stopped->setPaused(true), ERR_INVALID_HANDLE);
}

// The nested stop must still see a valid handle and return OK, yet must not call the callback
// again. A second call would add another "end" to the trace, or recurse without end.
Result StopItselfAgain(Channel* channel, ChannelCallbackType type, void*, void*)
{
    g_Events.push_back(type == CHANNELCALLBACKTYPE_END ? "end" : "other");
    EXPECT_EQ(channel->stop(), OK) << "a stop inside its own end callback does nothing more";
    return OK;
}

TEST_F(ChannelTest, StopInsideItsOwnEndCallback)
{
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f)));
    ASSERT_EQ(channel->setCallback(StopItselfAgain), OK);
    ASSERT_EQ(channel->stop(), OK);
    EXPECT_EQ(g_Events, std::vector<std::string>{"end"});
}

// Records the numeric result of release as text, so the test can compare what each callback got.
// The system is reached through the channel, since the callback has no access to the fixture's
// kit.
Result ReleaseTheSystem(Channel* channel, ChannelCallbackType, void*, void*)
{
    System* system = nullptr;
    EXPECT_EQ(channel->getSystemObject(&system), OK);
    g_Events.push_back(std::to_string(int(system->release())));
    return OK;
}

// Covers both routes into a callback: directly from stop, and from update for an end that the
// mixer queued. The calls after the first callback still return OK, which shows that the system
// survived the attempt.
TEST_F(ChannelTest, TheSystemIsNotReleasedFromInsideAChannelCallback)
{
    Channel* stopped = kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f)));
    Channel* ended = kit.Play(kit.FloatSound(std::vector<float>(2, 0.5f)));
    ASSERT_EQ(stopped->setCallback(ReleaseTheSystem), OK);
    ASSERT_EQ(ended->setCallback(ReleaseTheSystem), OK);
    ASSERT_EQ(stopped->stop(), OK);
    // The 2-frame sound ends within this block, but its callback waits for the update below.
    kit.Mix(1);
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"17", "17"}));
}

TEST_F(ChannelTest, ReleasingASoundEndsItsChannelsWithCallbacks)
{
    Sound* sound = kit.FloatSound(std::vector<float>(64, 0.5f));
    Named(kit.Play(sound), "one");
    Named(kit.Play(sound), "two");
    // Both ends are delivered before release returns, in the order the channels were started; no
    // update is needed.
    ASSERT_EQ(sound->release(), OK);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"one end", "two end"}));
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int playing = -1;
    ASSERT_EQ(kit.system->getChannelsPlaying(&playing), OK);
    EXPECT_EQ(playing, 0);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, TIMEUNIT_PCM), ERR_INVALID_HANDLE);
}

// With two software channels and four channels at most, a third looping sound already forces one
// to go virtual. No fixture is used, so g_Events is cleared by hand.
TEST(ChannelLimits, AudibleByPriorityThenLatestStartTheRestVirtual)
{
    g_Events.clear();
    KitSetup setup;
    setup.softwareChannels = 2;
    setup.maxChannels = 4;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    // Looping keeps each channel alive for the whole test, so no "end" event can slip into the
    // traces.
    Sound* sound = kit.FloatSound(std::vector<float>(4096, 0.5f), 1, LOOP_NORMAL);
    Channel* a = Named(kit.Play(sound), "a");
    Channel* b = Named(kit.Play(sound), "b");
    Channel* c = Named(kit.Play(sound), "c");
    kit.Mix(1);
    ASSERT_EQ(kit.system->update(), OK);
    // Equal priorities: the latest started (b, c) are heard.
    EXPECT_EQ(g_Events, std::vector<std::string>{"a virtual 1"});
    bool isVirtual = false;
    EXPECT_EQ(a->isVirtual(&isVirtual), OK);
    EXPECT_TRUE(isVirtual);

    g_Events.clear();
    // Priority 0 outranks the priority the others were started with, so a takes one of the two
    // audible places. b and c compete for the other, and c wins as the later start, which makes b
    // virtual.
    ASSERT_EQ(a->setPriority(0), OK);
    kit.Mix(1);
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"a virtual 0", "b virtual 1"}));

    // A virtual channel keeps time.
    unsigned int before = 0;
    unsigned int after = 0;
    ASSERT_EQ(b->getPosition(&before, TIMEUNIT_PCM), OK);
    kit.Mix(1);
    ASSERT_EQ(b->getPosition(&after, TIMEUNIT_PCM), OK);
    // The sound and the output both run at 48000 Hz, so one block moves the position by exactly 8
    // frames.
    EXPECT_EQ(after - before, kit.BlockLength());

    // A paused channel is not a candidate: the one behind it is heard again.
    g_Events.clear();
    ASSERT_EQ(c->setPaused(true), OK);
    kit.Mix(1);
    ASSERT_EQ(kit.system->update(), OK);
    EXPECT_EQ(g_Events, std::vector<std::string>{"b virtual 0"});

    // Beyond the maximum channel count a play is refused.
    Named(kit.Play(sound), "d");
    // a, b, c and d fill all four places: the paused c and any virtual channel still count towards
    // the maximum.
    Channel* refused = nullptr;
    EXPECT_EQ(kit.system->playSound(CHANNEL_FREE, sound, false, &refused), ERR_CHANNEL_ALLOC);
    EXPECT_EQ(refused, nullptr);
    // All channels are still taken here, yet the result is ERR_INVALID_PARAM, so the channel index
    // is checked before a free channel is looked for.
    EXPECT_EQ(kit.system->playSound(0, sound, false, &refused), ERR_INVALID_PARAM) << "only CHANNEL_FREE";
}

TEST_F(ChannelTest, PositionsInEveryUnit)
{
    // 4800 frames of a 16-bit stereo sound: 100 ms.
    const std::vector<std::int16_t> samples(4800 * 2, 1000);
    // 4800 frames of 2 channels at 2 bytes a sample make 19200 bytes, so one frame is 4 bytes.
    Sound* sound = kit.RawSound(samples.data(), samples.size() * 2, SOUND_FORMAT_PCM16, 2, LOOP_OFF, 48000);
    Channel* channel = kit.Play(sound, true);
    // 50 ms at 48000 Hz is 50 * 48000 / 1000 = 2400 frames, or 9600 bytes.
    ASSERT_EQ(channel->setPosition(50, TIMEUNIT_MS), OK);
    unsigned int position = 0;
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    EXPECT_EQ(position, 2400u);
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCMBYTES), OK);
    EXPECT_EQ(position, 2400u * 4);
    ASSERT_EQ(channel->setPaused(false), OK);
    kit.Mix(2);
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    // Two blocks of 8 frames were mixed from frame 2400, giving 2416.
    EXPECT_EQ(position, 2400u + 16);
    // The last valid frame is 4799; a position equal to the length is refused rather than clamped.
    EXPECT_EQ(channel->setPosition(4800, TIMEUNIT_PCM), ERR_INVALID_POSITION);
    // Raw bytes are refused as a unit for a position, though getLength below accepts them.
    EXPECT_EQ(channel->setPosition(1, TIMEUNIT_RAWBYTES), ERR_INVALID_PARAM);
    unsigned int length = 0;
    ASSERT_EQ(sound->getLength(&length, TIMEUNIT_MS), OK);
    EXPECT_EQ(length, 100u);
    ASSERT_EQ(sound->getLength(&length, TIMEUNIT_RAWBYTES), OK);
    EXPECT_EQ(length, 4800u * 4);
}

TEST(ChannelFrequency, HalfTheOutputRatePlaysAtHalfSpeed)
{
    KitSetup setup;
    setup.blockLength = 64;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    // 64 frames at 48000 Hz, played at 24000 Hz: about 128 output frames.
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f)));
    // Panned fully left, the mono sound reaches the left side at full level, so samples can be
    // compared with 0.5 directly.
    ASSERT_EQ(channel->setPan(-1.0f), OK);
    ASSERT_EQ(channel->setFrequency(24000.0f), OK);
    // Three blocks of 64 give 192 output frames, more than the 128 or so needed, so the silent
    // tail bounds the count.
    const std::vector<float> left = Side(kit.Mix(3), 0);
    std::size_t heard = 0;
    for (float value : left)
        heard += value != 0.0f;
    EXPECT_NEAR(double(heard), 128.0, 3.0);
    // The first frames and those near the end are left out, so only the steady middle must match
    // exactly.
    for (std::size_t i = 8; i < 120; ++i)
        EXPECT_NEAR(left[i], 0.5f, 1e-6f) << "frame " << i;
}

TEST(ChannelFrequency, NegativePlaysBackwardsAndZeroHolds)
{
    KitSetup setup;
    setup.blockLength = 16;
    Kit kit(setup);
    ASSERT_EQ(kit.Init(), OK);
    std::vector<float> ramp;
    for (int i = 0; i < 64; ++i)
        ramp.push_back(float(i) / 64.0f);
    // Started paused so that position, pan and frequency are all set before anything is mixed.
    Channel* channel = kit.Play(kit.FloatSound(ramp), true);
    ASSERT_EQ(channel->setPosition(40, TIMEUNIT_PCM), OK);
    ASSERT_EQ(channel->setPan(-1.0f), OK);
    ASSERT_EQ(channel->setFrequency(-48000.0f), OK);
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float> left = Side(kit.Mix(1), 0);
    // Each output frame steps one source frame back, so values fall by about 1/64. The first four
    // frames are not compared.
    for (std::size_t i = 4; i + 1 < left.size(); ++i)
        EXPECT_LT(left[i + 1], left[i]) << "falling at frame " << i;
    unsigned int position = 0;
    ASSERT_EQ(channel->getPosition(&position, TIMEUNIT_PCM), OK);
    // One block of 16 frames backwards from 40 ends near 24.
    EXPECT_NEAR(double(position), 24.0, 2.0);

    ASSERT_EQ(channel->setFrequency(0.0f), OK);
    const std::vector<float> held = kit.Mix(1);
    unsigned int still = 0;
    ASSERT_EQ(channel->getPosition(&still, TIMEUNIT_PCM), OK);
    EXPECT_EQ(still, position);
    // At frequency 0 the position stays put and the output is silence, not a repeat of the current
    // sample.
    EXPECT_EQ(held, std::vector<float>(held.size(), 0.0f));
}

TEST_F(ChannelTest, DelaysAreStoredAndTooLargeOnesRefused)
{
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(8, 0.5f)), true);
    // The limit is the top bit of the high word: 0x80000000 is refused, while 0x7FFFFFFF is
    // accepted below.
    EXPECT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_START, 0x80000000u, 0), ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_END, 0xFFFFFFFFu, 0xFFFFFFFFu), ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setDelay(DelayType(4), 0, 1), ERR_INVALID_PARAM);
    ASSERT_EQ(channel->setDelay(DELAYTYPE_DSPCLOCK_START, 0x7FFFFFFFu, 12), OK);
    unsigned int hi = 0;
    unsigned int lo = 0;
    ASSERT_EQ(channel->getDelay(DELAYTYPE_DSPCLOCK_START, &hi, &lo), OK);
    EXPECT_EQ(hi, 0x7FFFFFFFu);
    EXPECT_EQ(lo, 12u);
    // A start with its high word set lies far ahead: nothing plays.
    ASSERT_EQ(channel->setPaused(false), OK);
    const std::vector<float> out = kit.Mix(2);
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), OK);
    EXPECT_TRUE(playing) << "a channel waiting for its start plays";
}

// Finite volume and pan values beyond the range are clamped: 3 becomes 1 and -4 becomes -1. The
// other setters refuse bad values, with separate errors for non-finite floats, vectors and
// parameters.
TEST_F(ChannelTest, ParametersAreClampedOrRefused)
{
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(8, 0.5f)), true);
    float value = 0.0f;
    ASSERT_EQ(channel->setVolume(3.0f), OK);
    ASSERT_EQ(channel->getVolume(&value), OK);
    EXPECT_EQ(value, 1.0f);
    ASSERT_EQ(channel->setPan(-4.0f), OK);
    ASSERT_EQ(channel->getPan(&value), OK);
    EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(channel->setVolume(std::nanf("")), ERR_INVALID_FLOAT);
    EXPECT_EQ(channel->setFrequency(INFINITY), ERR_INVALID_FLOAT);
    EXPECT_EQ(channel->setPriority(257), ERR_INVALID_PARAM);
    // The minimum distance, 5, exceeds the maximum, 1.
    EXPECT_EQ(channel->set3DMinMaxDistance(5.0f, 1.0f), ERR_INVALID_PARAM);
    EXPECT_EQ(channel->set3DPanLevel(1.5f), ERR_INVALID_PARAM);
    EXPECT_EQ(channel->set3DSpread(400.0f), ERR_INVALID_PARAM);
    const Vector bad = {0.0f, std::nanf(""), 0.0f};
    EXPECT_EQ(channel->set3DAttributes(&bad, nullptr), ERR_INVALID_VECTOR);
    EXPECT_EQ(channel->setMode(LOOP_OFF | LOOP_NORMAL), ERR_INVALID_PARAM);
}

TEST_F(ChannelTest, SpatialAttributesAreKeptAndReported)
{
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(8, 0.5f), 1, MODE_3D), true);
    const Vector pos = {1.0f, 2.0f, 3.0f};
    const Vector vel = {-1.0f, 0.5f, 0.0f};
    const Vector cone = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(channel->set3DAttributes(&pos, &vel), OK);
    // Null pointers leave the stored vectors alone; the position and velocity read back below are
    // still those of the previous call.
    ASSERT_EQ(channel->set3DAttributes(nullptr, nullptr), OK);
    ASSERT_EQ(channel->set3DMinMaxDistance(2.0f, 40.0f), OK);
    ASSERT_EQ(channel->set3DConeOrientation(&cone), OK);
    ASSERT_EQ(channel->set3DDopplerLevel(2.5f), OK);
    ASSERT_EQ(channel->set3DPanLevel(0.25f), OK);
    ASSERT_EQ(channel->set3DSpread(90.0f), OK);
    const ReverbChannelProperties reverb = {0, -602, 0, 0};
    ASSERT_EQ(channel->setReverbProperties(&reverb), OK);

    Vector gotPos = {};
    Vector gotVel = {};
    Vector gotCone = {};
    float minimum = 0.0f;
    float maximum = 0.0f;
    float doppler = 0.0f;
    float level = 0.0f;
    float spread = 0.0f;
    ReverbChannelProperties gotReverb = {};
    ASSERT_EQ(channel->get3DAttributes(&gotPos, &gotVel), OK);
    ASSERT_EQ(channel->get3DMinMaxDistance(&minimum, &maximum), OK);
    ASSERT_EQ(channel->get3DConeOrientation(&gotCone), OK);
    ASSERT_EQ(channel->get3DDopplerLevel(&doppler), OK);
    ASSERT_EQ(channel->get3DPanLevel(&level), OK);
    ASSERT_EQ(channel->get3DSpread(&spread), OK);
    ASSERT_EQ(channel->getReverbProperties(&gotReverb), OK);
    EXPECT_EQ(gotPos.z, 3.0f);
    EXPECT_EQ(gotVel.x, -1.0f);
    EXPECT_EQ(gotCone.y, 1.0f);
    EXPECT_EQ(minimum, 2.0f);
    EXPECT_EQ(maximum, 40.0f);
    EXPECT_EQ(doppler, 2.5f);
    EXPECT_EQ(level, 0.25f);
    EXPECT_EQ(spread, 90.0f);
    EXPECT_EQ(gotReverb.Room, -602);
}

// The rolloff callback's calls, as (channel, distance).
std::vector<std::pair<Channel*, float>> g_Rolloffs;

// The fixed return value does not matter here; the test looks only at when the callback runs and
// with which distance.
float RecordRolloff(Channel* channel, float distance)
{
    g_Rolloffs.emplace_back(channel, distance);
    return 0.25f;
}

TEST_F(ChannelTest, RolloffRunsInUpdateAndWhenASpatialChannelIsFirstUnpaused)
{
    g_Rolloffs.clear();
    ASSERT_EQ(kit.system->set3DRolloffCallback(RecordRolloff), OK);
    // Started paused so that its position is in place before the first unpause asks for the
    // rolloff.
    Channel* spatial = kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f), 1, MODE_3D), true);
    kit.Play(kit.FloatSound(std::vector<float>(64, 0.5f)), false);  // 2-D: never asked
    const Vector pos = {0.0f, 3.0f, 4.0f};
    ASSERT_EQ(spatial->set3DAttributes(&pos, nullptr), OK);
    ASSERT_EQ(spatial->setPaused(false), OK);
    ASSERT_EQ(g_Rolloffs.size(), 1u);
    EXPECT_EQ(g_Rolloffs[0].first, spatial);
    // The distance is sqrt(0 + 9 + 16) = 5, measured from the origin, as the test never moves the
    // listener.
    EXPECT_FLOAT_EQ(g_Rolloffs[0].second, 5.0f);
    ASSERT_EQ(kit.system->update(), OK);
    ASSERT_EQ(g_Rolloffs.size(), 2u);
    ASSERT_EQ(spatial->setPaused(true), OK);
    ASSERT_EQ(spatial->setPaused(false), OK);
    EXPECT_EQ(g_Rolloffs.size(), 2u) << "once known, only update asks again";
}

// Handles are checked for three things: belonging to the same system, naming something that
// exists, and being of the right kind.
TEST(ChannelHandles, ForeignAndMadeUpHandlesAreRefused)
{
    Kit one;
    Kit two;
    ASSERT_EQ(one.Init(), OK);
    ASSERT_EQ(two.Init(), OK);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(one.system->createChannelGroup("one's", &group), OK);
    Channel* channel = two.Play(two.FloatSound(std::vector<float>(8, 0.5f)), true);
    EXPECT_EQ(channel->setChannelGroup(group), ERR_INVALID_HANDLE) << "a group of another system";
    // These values are integers cast to pointers with no object behind them, so the methods must
    // validate the handle itself before using it.
    EXPECT_EQ(reinterpret_cast<Channel*>(std::uintptr_t(0x1234))->stop(), ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<DSP*>(std::uintptr_t(0x5000000000000007))->remove(), ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<System*>(channel)->update(), ERR_INVALID_HANDLE) << "a channel is not a system";
    // A released group's handle is dead for every later call tried here, a second release
    // included.
    ASSERT_EQ(group->release(), OK);
    EXPECT_EQ(group->setVolume(0.5f), ERR_INVALID_HANDLE);
    EXPECT_EQ(group->release(), ERR_INVALID_HANDLE);
}
}  // namespace audiokit_channels
