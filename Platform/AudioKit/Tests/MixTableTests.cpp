// Scenes mixed on the manual output, each compared sample for sample with the
// buffer it must give: DC, impulses, volumes, the pan law, formats, delays,
// loops, DSP units (bypass, remove, generators), 3-D panning and rolloff.
// Blocks are 8 frames at 48000 Hz; init has mixed one block already.

#include <cmath>
#include <functional>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_mix_table
{
using namespace audiokit_test;

// The cosine and sine of a quarter of pi are equal, so a mono sound at pan 0 reaches both sides
// with this gain, and the squares of the two gains add up to 1.
constexpr float kC = 0.70710678118654752440f;  // the centre of the pan law
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// n stereo frames of (left, right).
Buffer Frames(int n, float left, float right)
{
    // Samples are interleaved: Frames(2, a, b) gives a, b, a, b. The size is therefore twice n,
    // and n = 0 gives an empty buffer.
    Buffer out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(left);
        out.push_back(right);
    }
    return out;
}

// Joins buffers end to end, so an expected result can be written as runs of equal frames.
Buffer Cat(std::initializer_list<Buffer> parts)
{
    Buffer out;
    for (const Buffer& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Buffer Dc(int frames, float value)
{
    // Round brackets matter: they choose the constructor of a count and a value, where braces
    // would ask for a list of two floats. The result holds one sample per frame, which makes it a
    // mono sound or a mono output.
    return Buffer(std::size_t(frames), value);
}

Buffer Impulse(int frames)
{
    Buffer out(std::size_t(frames), 0.0f);
    // Needs at least one frame, since the first sample is written without a check.
    out[0] = 1.0f;
    return out;
}

// A read callback that scales by the float its unit's user data points to.
Result Scale(DSPState* state, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    void* user = nullptr;
    EXPECT_EQ(state->instance->getUserData(&user), OK);
    // The unit keeps only the address, so the float must outlive every block in which the unit
    // runs, and it must not be null.
    const float factor = *static_cast<const float*>(user);
    // Length counts frames, so the loop covers length times channels samples. The same index reads
    // the input, which holds only while input and output have the same number of channels.
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = in[i] * factor;
    return OK;
}

// A generator: a constant a quarter high.
Result Quarter(DSPState*, float*, float* out, unsigned int length, int, int outchannels)
{
    // The input is ignored, and every channel of every frame is written.
    for (unsigned int i = 0; i < length * unsigned(outchannels); ++i)
        out[i] = 0.25f;
    return OK;
}

// Makes a unit that is connected to nothing yet; the scene adds it to a group. The factor is
// handed on as user data and read again in each block.
DSP* ScaleUnit(Kit& kit, float* factor)
{
    DSPDescription description = ReadOnlyDescription("Scale", Scale, factor);
    DSP* dsp = nullptr;
    EXPECT_EQ(kit.system->createDSP(&description, &dsp), OK);
    return dsp;
}

float HalfRolloff(Channel*, float)
{
    // The distance is ignored, so a changed level proves that the callback was asked, whatever the
    // kit's own curve would give.
    return 0.5f;
}

void Delay(Channel* channel, DelayType type, std::uint64_t at)
{
    // The clock is 64 bits wide but the call takes two 32-bit halves, the high one first. A clock
    // of 0x100000005 is passed as 1 and 5; the second cast keeps the low bits.
    EXPECT_EQ(channel->setDelay(type, unsigned(at >> 32), unsigned(at)), OK);
}

// One row of the table: play builds the scene in a kit made from setup, mixes it and returns what
// came out, to be compared with expected.
struct Scene
{
    // Also becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    KitSetup setup;
    std::function<Buffer(Kit&)> play;
    // Interleaved left and right samples for stereo output, but one sample per frame when the
    // speaker mode is mono.
    Buffer expected;
};

KitSetup Mono()
{
    KitSetup setup;
    setup.speakerMode = SPEAKERMODE_MONO;
    return setup;
}

KitSetup Matrix()
{
    KitSetup setup;
    setup.speakerMode = SPEAKERMODE_STEREO_MATRIX;
    return setup;
}

// A channel of sound at pan -1: its samples appear on the left unchanged.
Buffer PlayLeft(Kit& kit, Sound* sound, int blocks = 1)
{
    Channel* channel = kit.Play(sound);
    // At full left the gains are exactly 1 and 0, so scenes about formats and loops can state
    // their samples without the factor of the pan law.
    EXPECT_EQ(channel->setPan(-1.0f), OK);
    return kit.Mix(blocks);
}

const std::vector<Scene>& Scenes()
{
    // These are static because ScaleUnit stores their address and the units read them while
    // mixing, long after this function has returned. It also lets the lambdas name them without a
    // capture.
    static float half = 0.5f;
    static float quarter = 0.25f;
    // Built on the first call and kept, so the reference that is returned stays valid. Every
    // lambda gets a fresh kit and may leave channels, groups and volumes changed.
    static const std::vector<Scene> scenes = {
        {"NothingPlaysSilence", {}, [](Kit& kit) { return kit.Mix(2); }, Frames(16, 0.0f, 0.0f)},
        {"MonoDcAtTheCentre", {},
         [](Kit& kit) {
             kit.Play(kit.FloatSound(Dc(16, 0.5f)));
             return kit.Mix(1);
         },
         Frames(8, 0.5f * kC, 0.5f * kC)},
        {"ImpulseOnTheFirstFrame", {},
         [](Kit& kit) {
             kit.Play(kit.FloatSound(Impulse(16)));
             return kit.Mix(1);
         },
         Cat({Frames(1, kC, kC), Frames(7, 0.0f, 0.0f)})},
        {"PanLeftAndRight", {},
         [](Kit& kit) {
             // Each channel reaches one side only, at full level, so a swap of the sides would
             // show as 0.25 and 0.5 exchanged.
             Channel* left = kit.Play(kit.FloatSound(Dc(8, 0.5f)));
             Channel* right = kit.Play(kit.FloatSound(Dc(8, 0.25f)));
             EXPECT_EQ(left->setPan(-1.0f), OK);
             EXPECT_EQ(right->setPan(1.0f), OK);
             return kit.Mix(1);
         },
         Frames(8, 0.5f, 0.25f)},
        {"PanHalfRightKeepsConstantPower", {},
         [](Kit& kit) {
             // Pan runs from -1 to 1 over a quarter circle: (0.5 + 1) * pi / 4 = 0.375 pi. The
             // gains are about 0.383 on the left and 0.924 on the right, and their squares add up
             // to 1.
             EXPECT_EQ(kit.Play(kit.FloatSound(Dc(8, 1.0f)))->setPan(0.5f), OK);
             return kit.Mix(1);
         },
         Frames(8, float(std::cos(0.375 * kPi)), float(std::sin(0.375 * kPi)))},
        {"VolumesMultiplyDownTheTree", {},
         [](Kit& kit) {
             ChannelGroup* group = nullptr;
             EXPECT_EQ(kit.system->createChannelGroup("child", &group), OK);
             EXPECT_EQ(group->setVolume(0.5f), OK);
             // Three halves lie on the path: channel, group and master give 0.5 * 0.5 * 0.5 =
             // 0.125. The group is never added to a parent, yet the master's volume reaches it,
             // since a new group hangs under the master.
             EXPECT_EQ(kit.Master()->setVolume(0.5f), OK);
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 1.0f)));
             EXPECT_EQ(channel->setChannelGroup(group), OK);
             EXPECT_EQ(channel->setVolume(0.5f), OK);
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             return kit.Mix(1);
         },
         Frames(8, 0.125f, 0.0f)},
        {"ChannelsAddUp", {},
         [](Kit& kit) {
             kit.Play(kit.FloatSound(Dc(8, 0.25f)))->setPan(-1.0f);
             kit.Play(kit.FloatSound(Dc(8, 0.5f)))->setPan(-1.0f);
             return kit.Mix(1);
         },
         Frames(8, 0.75f, 0.0f)},
        {"StereoSoundKeepsItsSides", {},
         [](Kit& kit) {
             // The 16 samples are 8 frames of 2 channels. At the default pan a stereo sound keeps
             // its level on each side; the factor kC applies to mono sounds.
             kit.Play(kit.FloatSound(Cat({Frames(8, 0.25f, -0.5f)}), 2));
             return kit.Mix(1);
         },
         Frames(8, 0.25f, -0.5f)},
        {"Pcm16", {},
         [](Kit& kit) {
             // Full scale is 32768, so 16384 gives 0.5. The length passed is in bytes: 8 samples
             // of 2 bytes.
             const std::vector<std::int16_t> samples(8, 16384);
             return PlayLeft(kit, kit.RawSound(samples.data(), 16, SOUND_FORMAT_PCM16, 1, LOOP_OFF, 48000));
         },
         Frames(8, 0.5f, 0.0f)},
        {"Pcm8", {},
         [](Kit& kit) {
             // Samples are signed, with 128 as full scale: -64 / 128 = -0.5.
             const std::vector<std::int8_t> samples(8, -64);
             return PlayLeft(kit, kit.RawSound(samples.data(), 8, SOUND_FORMAT_PCM8, 1, LOOP_OFF, 48000));
         },
         Frames(8, -0.5f, 0.0f)},
        {"Pcm24", {},
         [](Kit& kit) {
             std::vector<unsigned char> samples;
             for (int i = 0; i < 8; ++i)
                 samples.insert(samples.end(), {0x00, 0x00, 0xC0});  // -0x400000
             // The low byte comes first, so the three bytes read 0xC00000, which is negative in 24
             // bits. Divided by the full scale of 0x800000 it gives -0.5. Eight samples take 24
             // bytes.
             return PlayLeft(kit, kit.RawSound(samples.data(), 24, SOUND_FORMAT_PCM24, 1, LOOP_OFF, 48000));
         },
         Frames(8, -0.5f, 0.0f)},
        {"Pcm32", {},
         [](Kit& kit) {
             // Full scale is 2 to the power 31, so 0x40000000 gives 0.5; the 8 samples take 32
             // bytes.
             const std::vector<std::int32_t> samples(8, 0x40000000);
             return PlayLeft(kit, kit.RawSound(samples.data(), 32, SOUND_FORMAT_PCM32, 1, LOOP_OFF, 48000));
         },
         Frames(8, 0.5f, 0.0f)},
        {"SoundShorterThanTheBlockEnds", {},
         [](Kit& kit) { return PlayLeft(kit, kit.FloatSound(Dc(3, 0.5f))); },
         Cat({Frames(3, 0.5f, 0.0f), Frames(5, 0.0f, 0.0f)})},
        {"LoopRepeatsTheSound", {},
         [](Kit& kit) { return PlayLeft(kit, kit.FloatSound({0.25f, 0.5f, 0.75f}, 1, LOOP_NORMAL)); },
         Cat({Frames(1, 0.25f, 0), Frames(1, 0.5f, 0), Frames(1, 0.75f, 0), Frames(1, 0.25f, 0),
              Frames(1, 0.5f, 0), Frames(1, 0.75f, 0), Frames(1, 0.25f, 0), Frames(1, 0.5f, 0)})},
        {"LoopPoints", {},
         [](Kit& kit) {
             Sound* sound = kit.FloatSound({0.125f, 0.25f, 0.5f, 1.0f}, 1, LOOP_NORMAL);
             // Both loop points are part of the loop. Sample 0 is played once on the way in, then
             // samples 1 and 2 repeat, and the 1.0 at index 3 is never reached.
             EXPECT_EQ(sound->setLoopPoints(1, TIMEUNIT_PCM, 2, TIMEUNIT_PCM), OK);
             return PlayLeft(kit, sound);
         },
         Cat({Frames(1, 0.125f, 0), Frames(1, 0.25f, 0), Frames(1, 0.5f, 0), Frames(1, 0.25f, 0),
              Frames(1, 0.5f, 0), Frames(1, 0.25f, 0), Frames(1, 0.5f, 0), Frames(1, 0.25f, 0)})},
        {"LoopTurnedOffOnTheChannel", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound({0.25f, 0.5f}, 1, LOOP_NORMAL));
             // The channel's mode wins over the LOOP_NORMAL its sound was made with: the two
             // samples play once and the other six frames are silent.
             EXPECT_EQ(channel->setMode(LOOP_OFF), OK);
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             return kit.Mix(1);
         },
         Cat({Frames(1, 0.25f, 0), Frames(1, 0.5f, 0), Frames(6, 0, 0)})},
        {"StartDelayMidBlock", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Impulse(8)));
             // Delays are absolute times on the mixer's clock, which has moved on since init, so
             // they are given relative to kit.Clock(). Three frames of silence come first and the
             // impulse lands on frame 3.
             Delay(channel, DELAYTYPE_DSPCLOCK_START, kit.Clock() + 3);
             return kit.Mix(1);
         },
         Cat({Frames(3, 0, 0), Frames(1, kC, kC), Frames(4, 0, 0)})},
        {"StartDelayInTheNextBlock", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Impulse(8)));
             // The start lies 13 frames ahead, past the first block of 8, so it has to be kept
             // until the second block, where it falls on frame 5.
             Delay(channel, DELAYTYPE_DSPCLOCK_START, kit.Clock() + 8 + 5);
             return kit.Mix(2);
         },
         Cat({Frames(13, 0, 0), Frames(1, kC, kC), Frames(2, 0, 0)})},
        {"StartAlreadyPastPlaysAtTheBlockStart", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Impulse(8)));
             // A late start does not skip into the sound. If the four missed frames were cut off,
             // the impulse on the first sample would be lost and the block would be silent. The
             // subtraction is unsigned and needs a clock of at least 4, which the block mixed by
             // init provides.
             Delay(channel, DELAYTYPE_DSPCLOCK_START, kit.Clock() - 4);
             return kit.Mix(1);
         },
         Cat({Frames(1, kC, kC), Frames(7, 0, 0)})},
        {"StartPassedWhilePausedBeginsWhenUnpaused", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Impulse(8)), true);
             // The start time passes in the middle of the first block while the channel is paused.
             // The sound does not advance meanwhile, so its impulse comes on the first frame after
             // the pause ends.
             Delay(channel, DELAYTYPE_DSPCLOCK_START, kit.Clock() + 3);
             Buffer first = kit.Mix(1);
             EXPECT_EQ(channel->setPaused(false), OK);
             return Cat({first, kit.Mix(1)});
         },
         Cat({Frames(8, 0, 0), Frames(1, kC, kC), Frames(7, 0, 0)})},
        {"EndDelayStopsMidBlock", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(4, 0.5f), 1, LOOP_NORMAL));
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             // A loop of 4 frames would go on for ever, so the silence from frame 5 can only come
             // from the end delay. It cuts the loop one frame into its second round.
             Delay(channel, DELAYTYPE_DSPCLOCK_END, kit.Clock() + 5);
             Buffer out = kit.Mix(2);
             bool playing = true;
             // Asked after the mix, since the end is reached inside it. The handle still answers
             // here, with false.
             EXPECT_EQ(channel->isPlaying(&playing), OK);
             EXPECT_FALSE(playing);
             return out;
         },
         Cat({Frames(5, 0.5f, 0), Frames(11, 0, 0)})},
        {"PauseDelayPausesThere", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(16, 0.5f)));
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             Delay(channel, DELAYTYPE_DSPCLOCK_PAUSE, kit.Clock() + 2);
             Buffer out = kit.Mix(1);
             bool paused = false;
             EXPECT_EQ(channel->getPaused(&paused), OK);
             EXPECT_TRUE(paused);
             // The pause is spent once it has happened: the second block plays all 8 frames
             // without stopping again. Only 2 frames of the sound were used before, so 14 of its
             // 16 are left.
             EXPECT_EQ(channel->setPaused(false), OK);
             return Cat({out, kit.Mix(1)});
         },
         Cat({Frames(2, 0.5f, 0), Frames(6, 0, 0), Frames(8, 0.5f, 0)})},
        {"DelayOfType0IsIgnored", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 0.5f)));
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             // The call returns OK, as Delay checks, but has no effect: all 8 frames are heard
             // even though the time given is 1.
             Delay(channel, DELAYTYPE_END_MS, 1);
             return kit.Mix(1);
         },
         Frames(8, 0.5f, 0)},
        {"MutedAndPausedAreSilent", {},
         [](Kit& kit) {
             // Two ways to be silent at once: a channel muted after it started, and one that is
             // started paused and never resumed.
             EXPECT_EQ(kit.Play(kit.FloatSound(Dc(8, 0.5f)))->setMute(true), OK);
             kit.Play(kit.FloatSound(Dc(8, 0.5f)), true);
             return kit.Mix(1);
         },
         Frames(8, 0, 0)},
        {"ParametersApplyFromTheNextBlock", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(16, 1.0f)));
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             Buffer first = kit.Mix(1);
             // Set between two blocks, the volume takes hold from the first frame of the next one
             // as a clean step; a ramp would give values between 1.0 and 0.5.
             EXPECT_EQ(channel->setVolume(0.5f), OK);
             return Cat({first, kit.Mix(1)});
         },
         Cat({Frames(8, 1.0f, 0), Frames(8, 0.5f, 0)})},
        {"UnitOnTheMasterScales", {},
         [](Kit& kit) {
             // The unit works on the finished mix of the master group, so a sound started
             // afterwards on the default group passes through it.
             EXPECT_EQ(kit.Master()->addDSP(ScaleUnit(kit, &half), nullptr), OK);
             return PlayLeft(kit, kit.FloatSound(Dc(8, 1.0f)));
         },
         Frames(8, 0.5f, 0)},
        {"BypassedUnitPassesThrough", {},
         [](Kit& kit) {
             DSP* unit = ScaleUnit(kit, &half);
             EXPECT_EQ(kit.Master()->addDSP(unit, nullptr), OK);
             // Bypass leaves the unit in the chain but not its effect; a bypass that dropped the
             // signal would give silence instead of 1.0.
             EXPECT_EQ(unit->setBypass(true), OK);
             return PlayLeft(kit, kit.FloatSound(Dc(8, 1.0f)));
         },
         Frames(8, 1.0f, 0)},
        {"UnitOnAGroupScalesOnlyThatGroup", {},
         [](Kit& kit) {
             ChannelGroup* group = nullptr;
             EXPECT_EQ(kit.system->createChannelGroup("scaled", &group), OK);
             EXPECT_EQ(group->addDSP(ScaleUnit(kit, &quarter), nullptr), OK);
             Channel* scaled = kit.Play(kit.FloatSound(Dc(8, 1.0f)));
             EXPECT_EQ(scaled->setChannelGroup(group), OK);
             EXPECT_EQ(scaled->setPan(-1.0f), OK);
             // This channel stays in the master group, beside the scaled one. Its 0.5 on the right
             // must come through whole, while the left shows 1.0 * 0.25.
             EXPECT_EQ(kit.Play(kit.FloatSound(Dc(8, 0.5f)))->setPan(1.0f), OK);
             return kit.Mix(1);
         },
         Frames(8, 0.25f, 0.5f)},
        {"RemoveJoinsTheNeighbours", {},
         [](Kit& kit) {
             DSP* first = ScaleUnit(kit, &half);
             DSP* second = ScaleUnit(kit, &quarter);
             EXPECT_EQ(kit.Master()->addDSP(first, nullptr), OK);
             EXPECT_EQ(kit.Master()->addDSP(second, nullptr), OK);
             Buffer both = PlayLeft(kit, kit.FloatSound(Dc(16, 1.0f)), 1);
             // The second unit was added last and sits above the first, so the first stands
             // between the group's sound and the second. Both give 0.5 * 0.25 = 0.125. After the
             // removal the sound must still reach the second unit, giving 0.25; a chain left open
             // would be silent.
             EXPECT_EQ(first->remove(), OK);
             return Cat({both, kit.Mix(1)});
         },
         Cat({Frames(8, 0.125f, 0), Frames(8, 0.25f, 0)})},
        {"GeneratorPlayedOnAChannel", {},
         [](Kit& kit) {
             DSPDescription description = ReadOnlyDescription("Quarter", Quarter);
             DSP* generator = nullptr;
             EXPECT_EQ(kit.system->createDSP(&description, &generator), OK);
             Channel* channel = nullptr;
             // A unit takes the place of a sound here. It fills both output channels itself, so
             // 0.25 arrives on each side without the factor of the pan law, and it never ends by
             // itself.
             EXPECT_EQ(kit.system->playDSP(CHANNEL_FREE, generator, false, &channel), OK);
             return kit.Mix(2);
         },
         Frames(16, 0.25f, 0.25f)},
        {"SpatialChannelAtTheListenerIsCentred", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 1.0f), 1, LOOP_OFF | MODE_3D));
             // Source and listener share a point away from the origin, so the offset between them
             // is zero and has no direction. The result is the centre of the pan law, and not a
             // division by zero.
             const Vector here = {3.0f, 4.0f, 5.0f};
             EXPECT_EQ(kit.system->set3DListenerAttributes(0, &here, nullptr, nullptr, nullptr), OK);
             EXPECT_EQ(channel->set3DAttributes(&here, nullptr), OK);
             return kit.Mix(1);
         },
         Frames(8, kC, kC)},
        {"SpatialChannelOnTheRight", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 1.0f), 1, LOOP_OFF | MODE_3D));
             const Vector right = {10.0f, 0.0f, 0.0f};
             // The listener keeps its default place, so a source on the positive x axis is fully
             // to the right.
             EXPECT_EQ(channel->set3DAttributes(&right, nullptr), OK);
             return kit.Mix(1);
         },
         Frames(8, 0.0f, 1.0f)},
        {"PanLevelZeroKeepsThe2DPan", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 1.0f), 1, LOOP_OFF | MODE_3D));
             const Vector right = {10.0f, 0.0f, 0.0f};
             EXPECT_EQ(channel->set3DAttributes(&right, nullptr), OK);
             // At level 0 the position has no say in the pan: the source stands on the right, yet
             // the sound comes from the left as setPan asks.
             EXPECT_EQ(channel->set3DPanLevel(0.0f), OK);
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             return kit.Mix(1);
         },
         Frames(8, 1.0f, 0.0f)},
        {"PanLevelHalfBlendsThePans", {},
         [](Kit& kit) {
             Channel* channel = kit.Play(kit.FloatSound(Dc(8, 1.0f), 1, LOOP_OFF | MODE_3D));
             const Vector right = {10.0f, 0.0f, 0.0f};
             EXPECT_EQ(channel->set3DAttributes(&right, nullptr), OK);
             // The gains themselves are blended in equal parts: (0, 1) from the position and (1,
             // 0) from setPan give (0.5, 0.5). A blend of angles would have given kC on both
             // sides.
             EXPECT_EQ(channel->set3DPanLevel(0.5f), OK);
             EXPECT_EQ(channel->setPan(-1.0f), OK);
             return kit.Mix(1);
         },
         Frames(8, 0.5f, 0.5f)},
        {"RolloffAttenuatesAfterUpdate", {},
         [](Kit& kit) {
             EXPECT_EQ(kit.system->set3DRolloffCallback(HalfRolloff), OK);
             Channel* channel = kit.Play(kit.FloatSound(Dc(16, 1.0f), 1, LOOP_OFF | MODE_3D));
             const Vector right = {10.0f, 0.0f, 0.0f};
             EXPECT_EQ(channel->set3DAttributes(&right, nullptr), OK);
             Buffer before = kit.Mix(1);
             // The rolloff is worked out in update, not in the mixer, so the first block still
             // plays at full level and only the second is halved. Without this call both blocks
             // would be alike.
             EXPECT_EQ(kit.system->update(), OK);
             return Cat({before, kit.Mix(1)});
         },
         Cat({Frames(8, 0.0f, 1.0f), Frames(8, 0.0f, 0.5f)})},
        {"MonoOutputAveragesTheSides", Mono(),
         [](Kit& kit) {
             kit.Play(kit.FloatSound(Dc(8, 0.5f)));
             // A mono sound goes to the single output at its own level, 0.5, without the pan law.
             // The stereo sound gives half of each side, 0.25 + 0.125 = 0.375, and together they
             // make 0.875.
             kit.Play(kit.FloatSound(Cat({Frames(8, 0.5f, 0.25f)}), 2));
             return kit.Mix(1);
         },
         Dc(8, 0.5f + (0.5f * 0.5f + 0.25f * 0.5f))},
        {"MatrixModeMixesAsStereo", Matrix(), [](Kit& kit) { return PlayLeft(kit, kit.FloatSound(Dc(8, 0.5f))); },
         Frames(8, 0.5f, 0.0f)},
    };
    return scenes;
}

// Carries one scene as the parameter of a test and needs no state of its own.
class MixTable : public testing::TestWithParam<Scene>
{
};

TEST_P(MixTable, GivesTheExpectedBuffer)
{
    const Scene& scene = GetParam();
    // A new kit for every scene keeps clocks, groups and volumes of one from reaching the next.
    Kit kit(scene.setup);
    ASSERT_EQ(kit.Init(), OK);
    const Buffer out = scene.play(kit);
    // Has to stop the test on a mismatch, since the loop below indexes both buffers with the same
    // i.
    ASSERT_EQ(out.size(), scene.expected.size());
    // The comparison is exact, with no tolerance, so a change in the order of the mixer's
    // arithmetic can fail a scene by its last bit. Dividing the index by the number of channels
    // gives the frame to look at.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], scene.expected[i])
            << "sample " << i << " (frame " << i / std::size_t(kit.OutputChannels()) << ")";
}

// The table is built while the tests are registered, before any kit exists; that is why a scene
// holds a function to run later and not a finished result.
INSTANTIATE_TEST_SUITE_P(Scenes, MixTable, testing::ValuesIn(Scenes()),
                         [](const testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });
}  // namespace audiokit_mix_table
