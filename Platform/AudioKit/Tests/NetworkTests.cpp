// The DSP network and the group tree: the walk from the master group's head
// the engine makes at start-up, adding and removing units, groups moving and
// going away, cycles refused, and what the mixer's callbacks may not do.

#include <cstring>

#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"

namespace audiokit_network
{
using namespace audiokit_test;

// Writes no samples. It serves units whose links, handles and callbacks are under test.
Result PassThrough(DSPState*, float*, float*, unsigned int, int, int)
{
    return OK;
}

// The unit comes back unconnected; the caller links it to a group or to another unit.
DSP* Unit(Kit& kit, const char* name)
{
    DSPDescription description = ReadOnlyDescription(name, PassThrough);
    DSP* dsp = nullptr;
    EXPECT_EQ(kit.system->createDSP(&description, &dsp), OK);
    return dsp;
}

std::string NameOf(DSP* dsp)
{
    // getInfo is given no size, so the buffer has to be large enough for any name the kit writes.
    // The names used here are short.
    char name[32] = {};
    EXPECT_EQ(dsp->getInfo(name, nullptr, nullptr), OK);
    return name;
}

// The new group already hangs under the master group; addGroup later moves it below another one.
ChannelGroup* Group(Kit& kit, const char* name)
{
    ChannelGroup* group = nullptr;
    EXPECT_EQ(kit.system->createChannelGroup(name, &group), OK);
    return group;
}

TEST(DspNetwork, TheStartUpTreeAndTheWalkFromTheMasterHead)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ChannelGroup* master = kit.Master();
    ASSERT_EQ(master->addDSP(Unit(kit, "MasterDSP"), nullptr), OK);
    ChannelGroup* fxIgnore = Group(kit, "FX_IgnoreVol");
    ChannelGroup* fxUse = Group(kit, "FX_UseVol");
    ChannelGroup* noFxIgnore = Group(kit, "NoFX_IgnoreVol");
    ChannelGroup* noFxUse = Group(kit, "NoFX_UseVol");
    // Each pair is an outer group with an inner one. FX_IgnoreVol joins the master first, which
    // makes it input 0 in the walk below.
    ASSERT_EQ(master->addGroup(fxIgnore), OK);
    ASSERT_EQ(fxIgnore->addGroup(fxUse), OK);
    ASSERT_EQ(master->addGroup(noFxIgnore), OK);
    ASSERT_EQ(noFxIgnore->addGroup(noFxUse), OK);
    ASSERT_EQ(kit.system->update(), OK);

    DSP* head = nullptr;
    ASSERT_EQ(master->getDSPHead(&head), OK);
    // The head is the unit nearest the output. The unit added above has taken that place from the
    // group's own base unit.
    EXPECT_EQ(NameOf(head), "MasterDSP");
    DSP* output = nullptr;
    ASSERT_EQ(head->getOutput(0, &output, nullptr), OK);
    EXPECT_EQ(NameOf(output), "Output");
    DSP* below = nullptr;
    ASSERT_EQ(head->getInput(0, &below, nullptr), OK);
    EXPECT_EQ(NameOf(below), "master") << "the master group's base";
    DSP* twoBelow = nullptr;
    // A group without added units has its base as its head, so the step from the master's base
    // lands directly on the unit named after the first child group.
    ASSERT_EQ(below->getInput(0, &twoBelow, nullptr), OK);
    EXPECT_EQ(NameOf(twoBelow), "FX_IgnoreVol");
    int inputs = 0;
    ASSERT_EQ(output->getNumInputs(&inputs), OK);
    // Looks through all inputs of the output unit, not just the first, as a reverb unit could be
    // linked at any index.
    for (int i = 0; i < inputs; ++i)
    {
        DSP* input = nullptr;
        ASSERT_EQ(output->getInput(i, &input, nullptr), OK);
        EXPECT_NE(NameOf(input), "SFX Reverb");
    }
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(fxUse->getParentGroup(&parent), OK);
    EXPECT_EQ(parent, fxIgnore);
    ASSERT_EQ(master->getParentGroup(&parent), OK);
    // The variable still holds fxIgnore from the call before, so the null shows that the master's
    // answer was written: success with no parent, not an error.
    EXPECT_EQ(parent, nullptr);
    char name[8];
    // Eight bytes hold seven characters and the closing zero, and the call succeeds although the
    // name is longer.
    ASSERT_EQ(noFxUse->getName(name, sizeof name), OK);
    EXPECT_STREQ(name, "NoFX_Us") << "cut to the buffer";
    // An added unit may be released while it is still linked. The master group and its base belong
    // to the system and refuse with ERR_BAD_COMMAND.
    EXPECT_EQ(head->release(), OK);
    EXPECT_EQ(below->release(), ERR_BAD_COMMAND) << "a unit of the kit";
    EXPECT_EQ(master->release(), ERR_BAD_COMMAND);
}

TEST(DspNetwork, AddDspStacksUnitsInOrderAndRemoveTakesThemOut)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ChannelGroup* group = Group(kit, "chain");
    DSP* first = Unit(kit, "first");
    DSP* second = Unit(kit, "second");
    ASSERT_EQ(group->addDSP(first, nullptr), OK);
    ASSERT_EQ(group->addDSP(second, nullptr), OK);
    DSP* head = nullptr;
    ASSERT_EQ(group->getDSPHead(&head), OK);
    // Each new unit goes on top of the chain: the sound runs from the group's base through first,
    // then second, and on to the parent.
    EXPECT_EQ(head, second);
    DSP* input = nullptr;
    ASSERT_EQ(second->getInput(0, &input, nullptr), OK);
    EXPECT_EQ(input, first);
    ASSERT_EQ(second->remove(), OK);
    ASSERT_EQ(group->getDSPHead(&head), OK);
    EXPECT_EQ(head, first) << "the unit below takes the head's place";
    DSP* output = nullptr;
    ASSERT_EQ(first->getOutput(0, &output, nullptr), OK);
    // Removing the top unit must also link the one below to the parent's base; otherwise the group
    // would fall silent.
    EXPECT_EQ(NameOf(output), "master");
    // Starts at a value the call cannot give, so the 0 below must have been written by it.
    int outputs = -1;
    ASSERT_EQ(second->getNumOutputs(&outputs), OK);
    EXPECT_EQ(outputs, 0);
    // Adding a unit somewhere else takes it from where it was.
    ChannelGroup* other = Group(kit, "other");
    ASSERT_EQ(other->addDSP(first, nullptr), OK);
    ASSERT_EQ(group->getDSPHead(&head), OK);
    // With its only unit gone, the group's head is its base again, which carries the group's name.
    EXPECT_EQ(NameOf(head), "chain");
    ASSERT_EQ(other->getDSPHead(&head), OK);
    EXPECT_EQ(head, first);
}

TEST(DspNetwork, CyclesAndDuplicatesAreRefused)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    DSP* a = Unit(kit, "a");
    DSP* b = Unit(kit, "b");
    // b now feeds a. Linking the pair again would be a duplicate, linking a into b would close a
    // loop, and a unit cannot feed itself; all three give the same error.
    ASSERT_EQ(a->addInput(b, nullptr), OK);
    EXPECT_EQ(a->addInput(b, nullptr), ERR_DSP_CONNECTION);
    EXPECT_EQ(b->addInput(a, nullptr), ERR_DSP_CONNECTION);
    EXPECT_EQ(a->addInput(a, nullptr), ERR_DSP_CONNECTION);
    // a has one input, so index 1 is just past the end. The index is refused even though no result
    // was asked for.
    EXPECT_EQ(a->getInput(1, nullptr, nullptr), ERR_INVALID_PARAM);
    ChannelGroup* parent = Group(kit, "parent");
    ChannelGroup* child = Group(kit, "child");
    ASSERT_EQ(parent->addGroup(child), OK);
    // Cycles of groups are refused with another code than cycles of units. The master is above
    // every group, so adding it anywhere would close a loop too.
    EXPECT_EQ(child->addGroup(parent), ERR_INVALID_PARAM);
    EXPECT_EQ(child->addGroup(child), ERR_INVALID_PARAM);
    EXPECT_EQ(child->addGroup(kit.Master()), ERR_INVALID_PARAM);
    // The first flag is for inputs and the second for outputs, so this cuts b away from a.
    ASSERT_EQ(a->disconnectAll(true, false), OK);
    int inputs = -1;
    ASSERT_EQ(a->getNumInputs(&inputs), OK);
    EXPECT_EQ(inputs, 0);
}

TEST(DspNetwork, ReleasingAGroupMovesItsChannelsAndChildrenToTheMaster)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    ChannelGroup* group = Group(kit, "going");
    ChannelGroup* child = Group(kit, "staying");
    ASSERT_EQ(group->addGroup(child), OK);
    // A silent group makes the move audible: the channel gives zeros while it is in this group and
    // ones once it is under the master.
    ASSERT_EQ(group->setVolume(0.0f), OK);
    DSP* unit = Unit(kit, "carried");
    ASSERT_EQ(group->addDSP(unit, nullptr), OK);
    // 64 frames outlast the two blocks mixed here, so silence cannot come from the sound's end.
    Channel* channel = kit.Play(kit.FloatSound(std::vector<float>(64, 1.0f)));
    ASSERT_EQ(channel->setChannelGroup(group), OK);
    ASSERT_EQ(channel->setPan(-1.0f), OK);
    // Side with index 0 takes the left samples, where a channel at pan -1 has its full level.
    EXPECT_EQ(Side(kit.Mix(1), 0), std::vector<float>(8, 0.0f));
    int count = 0;
    ASSERT_EQ(group->getNumChannels(&count), OK);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(group->release(), OK);
    ChannelGroup* now = nullptr;
    ASSERT_EQ(channel->getChannelGroup(&now), OK);
    EXPECT_EQ(now, kit.Master());
    ASSERT_EQ(child->getParentGroup(&now), OK);
    EXPECT_EQ(now, kit.Master());
    // The released group's volume of 0 no longer counts, and the channel keeps its own pan and
    // place in the sound across the move.
    EXPECT_EQ(Side(kit.Mix(1), 0), std::vector<float>(8, 1.0f));
    int outputs = -1;
    // The unit outlives the group it was added to; its handle stays valid, and it can be linked
    // elsewhere or released.
    ASSERT_EQ(unit->getNumOutputs(&outputs), OK) << "its units stay, disconnected";
    EXPECT_EQ(outputs, 0);
}

int g_GeneratorEnds = 0;

Result CountEnd(Channel*, ChannelCallbackType type, void*, void*)
{
    // The comparison adds 1 for an end and 0 for any other type of callback, so other events do
    // not disturb the count.
    g_GeneratorEnds += type == CHANNELCALLBACKTYPE_END;
    return OK;
}

Result ReleaseCounting(DSPState* state)
{
    void* user = nullptr;
    EXPECT_EQ(state->instance->getUserData(&user), OK) << "the unit is alive in its release callback";
    // The counter is reached through the unit's own user data, which therefore has to be readable
    // until this callback returns.
    ++*static_cast<int*>(user);
    EXPECT_EQ(state->instance->setUserData(nullptr), OK);
    return OK;
}

Result CreateKeepingState(DSPState* state)
{
    void* user = nullptr;
    EXPECT_EQ(state->instance->getUserData(&user), OK);
    EXPECT_NE(user, nullptr) << "the description's user data is there in the create callback";
    // Runs inside createDSP, before the caller has the unit's pointer. plugindata is the place for
    // a unit's own state; here it just repeats the user data.
    state->plugindata = user;
    return OK;
}

TEST(DspNetwork, ReleasingAPlayedUnitEndsItsChannelThenRunsItsReleaseCallback)
{
    // The counter is global, so it is reset here; a repeated run in the same process would
    // otherwise start from the old count.
    g_GeneratorEnds = 0;
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    int released = 0;
    DSPDescription description = ReadOnlyDescription("Played", PassThrough, &released);
    description.create = CreateKeepingState;
    description.release = ReleaseCounting;
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
    Channel* channel = nullptr;
    ASSERT_EQ(kit.system->playDSP(CHANNEL_FREE, unit, false, &channel), OK);
    ASSERT_EQ(channel->setCallback(CountEnd), OK);
    kit.Mix(1);
    // The unit is released while its channel still plays. The release ends the channel, whose
    // callback counts one end, and then runs the unit's release callback once. Both handles are
    // invalid afterwards.
    ASSERT_EQ(unit->release(), OK);
    EXPECT_EQ(g_GeneratorEnds, 1);
    EXPECT_EQ(released, 1);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), ERR_INVALID_HANDLE);
    EXPECT_EQ(unit->setBypass(true), ERR_INVALID_HANDLE);
    // One more block after the release shows that the mixer no longer reaches for the unit or its
    // channel.
    kit.Mix(1);
}

// --- what the mixer's callbacks may do ---

struct Inside
{
    // The objects the callback will try to change. The test fills them in before the unit is
    // linked, and the callback gets the whole struct through its user data.
    System* system = nullptr;
    ChannelGroup* group = nullptr;
    Channel* channel = nullptr;
    Sound* sound = nullptr;
    DSP* other = nullptr;
    // One result for each attempt, in the order they are made; the test compares the whole list.
    std::vector<Result> results;
    // Limits the attempts to the first run, so later blocks do not overwrite the results.
    bool done = false;
};

Result TryEverything(DSPState* state, float*, float*, unsigned int, int, int)
{
    void* user = nullptr;
    if (state->instance->getUserData(&user) != OK)
        return OK;
    Inside& inside = *static_cast<Inside*>(user);
    if (inside.done)
        return OK;
    // Set before the attempts, because one of them asks for another block: if that were let
    // through, this callback would be entered again without end.
    inside.done = true;
    Channel* played = nullptr;
    DSP* made = nullptr;
    ChannelGroup* group = nullptr;
    DSPDescription description = ReadOnlyDescription("Made", PassThrough);
    // The elements of a braced list are evaluated from left to right, so the results line up with
    // the expected list. The first 13 would change links or lifetimes, or start the mixer again.
    inside.results = {
        state->instance->release(),
        state->instance->remove(),
        inside.other->disconnectAll(true, true),
        inside.group->release(),
        inside.group->addDSP(inside.other, nullptr),
        inside.channel->stop(),
        inside.sound->release(),
        inside.system->playSound(CHANNEL_FREE, inside.sound, false, &played),
        inside.system->createDSP(&description, &made),
        inside.system->createChannelGroup("late", &group),
        inside.system->update(),
        inside.system->close(),
        AudioKitTesting::MixBlocks(inside.system, 1, nullptr),
        // Parameters may change: they apply from the next block.
        inside.channel->setVolume(0.5f),
        state->instance->setBypass(false),
    };
    return OK;
}

TEST(DspNetwork, InsideTheMixerConnectionsAndLivesStayAsTheyAre)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    Inside inside;
    inside.system = kit.system;
    inside.group = Group(kit, "group");
    // Longer than the block of 8 frames, so the channel is still playing afterwards unless the
    // attempt to stop it got through.
    inside.sound = kit.FloatSound(std::vector<float>(64, 0.5f));
    inside.channel = kit.Play(inside.sound);
    inside.other = Unit(kit, "other");
    DSPDescription description = ReadOnlyDescription("Tries", TryEverything, &inside);
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
    ASSERT_EQ(kit.Master()->addDSP(unit, nullptr), OK);
    // The callback runs within this call, so the results are complete when it returns.
    kit.Mix(1);
    const Result refused = ERR_DSP_RUNNING;
    EXPECT_EQ(inside.results, (std::vector<Result>{refused, refused, refused, refused, refused, refused, refused,
                                                   refused, refused, refused, refused, refused, refused, OK, OK}));
    bool playing = false;
    ASSERT_EQ(inside.channel->isPlaying(&playing), OK);
    // Refused means without effect: the channel plays on after the stop, while the volume set in
    // the same callback has been taken over.
    EXPECT_TRUE(playing);
    float volume = 0.0f;
    ASSERT_EQ(inside.channel->getVolume(&volume), OK);
    EXPECT_EQ(volume, 0.5f);
}

// --- parameters ---

float g_Parameter = 0.0f;

Result SetParameter(DSPState*, int index, float value)
{
    // The index is added so that the value read back also tells which parameter the kit passed on.
    g_Parameter = value + float(index);
    return OK;
}

Result GetParameter(DSPState*, int, float* value, char* text)
{
    *value = g_Parameter;
    std::strcpy(text, "set");
    return OK;
}

TEST(DspNetwork, ParametersAreClampedToTheirRangeAndComeBack)
{
    Kit kit;
    ASSERT_EQ(kit.Init(), OK);
    DSPParameterDesc parameters[2] = {};
    // Each entry begins with the lowest and highest value. The second one's range, -10 to 10, is
    // the one put to the test.
    parameters[0] = {0.0f, 1.0f, 0.5f, "mix", "", nullptr};
    parameters[1] = {-10.0f, 10.0f, 0.0f, "gain", "dB", nullptr};
    DSPDescription description = ReadOnlyDescription("Params", PassThrough);
    description.numparameters = 2;
    // The array must be as long as numparameters says; the kit cannot tell its length from the
    // pointer.
    description.paramdesc = parameters;
    description.setparameter = SetParameter;
    description.getparameter = GetParameter;
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), OK);
    int count = 0;
    ASSERT_EQ(unit->getNumParameters(&count), OK);
    EXPECT_EQ(count, 2);
    // The limit is applied before the callback sees the value: 25 arrives as 10. The 11 read back
    // lies above the range, so values from the unit are not clamped on their way out.
    ASSERT_EQ(unit->setParameter(1, 25.0f), OK);
    float value = 0.0f;
    char text[16] = {};
    ASSERT_EQ(unit->getParameter(1, &value, text, sizeof text), OK);
    EXPECT_EQ(value, 11.0f) << "10 (clamped) + the index";
    EXPECT_STREQ(text, "set");
    // Two parameters make 0 and 1 the valid indices.
    EXPECT_EQ(unit->setParameter(2, 0.0f), ERR_INVALID_PARAM);
    // NaN is neither below nor above a limit, so clamping could not catch it; it is refused with
    // an error of its own.
    EXPECT_EQ(unit->setParameter(0, std::nanf("")), ERR_INVALID_FLOAT);
}
}  // namespace audiokit_network
