// Effect definitions turned into kit units: the state every callback gets,
// results passed to the kit, spatializer data, the master DSP's counting and
// pass-through, and the definition list kept in step with native plug-ins.

#include <cstring>

#include "Runtime/Audio/EffectDefinitions.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Player/Plugins/PluginCallbacks.h"

using namespace audio_test;

namespace audio_effect_tests
{
AudioEffectDefinition Definition(const char* name, std::uint64_t flags = 0)
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, name, sizeof definition.name - 1);
    definition.flags = flags;
    return definition;
}

// What the effects' callbacks saw.
struct Seen
{
    int creates = 0;
    int releases = 0;
    AudioEffectState state = {};
};
Seen g_Seen;

int RecordCreate(AudioEffectState* state)
{
    ++g_Seen.creates;
    g_Seen.state = *state;
    return 0;
}

int RecordRelease(AudioEffectState*)
{
    ++g_Seen.releases;
    return 0;
}

int FailWithFive(AudioEffectState*)
{
    return 5;
}

class EffectDefinitions : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        g_Seen = Seen();
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = 24000;
            m.m_DSPBufferSize = 64;
        });
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    // A unit of the definition on the manager's kit, with its state.
    DSP* Instantiate(const AudioEffectDefinition& definition, AudioEffectState** state = nullptr)
    {
        EffectDefinitionWrapper* wrapper = EffectDefinitionWrapper::Create(definition);
        DSP* dsp = EffectDefinitionWrapper::Instantiate(wrapper, manager->GetAudioKitSystem(), nullptr, nullptr, state);
        ReleaseEffectDefinition(wrapper);
        return dsp;
    }

    AudioManager* manager = nullptr;
};

TEST_F(EffectDefinitions, AUnitsStateFollowsTheHostAndEndsWithTheUnit)
{
    AudioEffectDefinition definition = Definition("Probe");
    definition.create = &RecordCreate;
    definition.release = &RecordRelease;
    AudioEffectState* state = nullptr;
    DSP* dsp = Instantiate(definition, &state);
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(g_Seen.creates, 1);
    EXPECT_EQ(g_Seen.state.structSize, 80u);
    EXPECT_EQ(g_Seen.state.hostAPIVersion, 0x10300u);
    EXPECT_EQ(g_Seen.state.sampleRate, 24000u);
    EXPECT_EQ(g_Seen.state.dspBufferLength, 64u);
    EXPECT_EQ(g_Seen.state.dspTick, GetAudioEffectHost().dspTick.load());
    EXPECT_EQ(g_Seen.state.host, &GetAudioEffectHost());
    EXPECT_EQ(g_Seen.state.spatializerData, nullptr);
    EXPECT_EQ(state->dsp, dsp);
    void* userData = nullptr;
    ASSERT_EQ(dsp->getUserData(&userData), OK);
    EXPECT_EQ(userData, state);

    // The unit's reference keeps the wrapper after its creator let go.
    EXPECT_STREQ(state->wrapper->GetName(), "Probe");
    EXPECT_EQ(state->wrapper->GetRefCount(), 1);
    EXPECT_EQ(dsp->release(), OK);
    EXPECT_EQ(g_Seen.releases, 1);
}

TEST_F(EffectDefinitions, ResultsReachTheKitAsItsOwn)
{
    AudioEffectDefinition failing = Definition("Failing");
    failing.reset = &FailWithFive;
    DSP* refusing = Instantiate(failing);
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(refusing->reset(), ERR_UNSUPPORTED);  // any non-zero result is 80
    EXPECT_EQ(refusing->release(), OK);

    // Without callbacks every operation succeeds, and without a state none
    // can run.
    DSP* plain = Instantiate(Definition("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->reset(), OK);
    EXPECT_EQ(plain->setParameter(0, 1.0f), ERR_INVALID_PARAM);  // no parameters: the kit refuses first
    void* state = nullptr;
    ASSERT_EQ(plain->getUserData(&state), OK);
    ASSERT_EQ(plain->setUserData(nullptr), OK);
    EXPECT_EQ(plain->reset(), ERR_INVALID_HANDLE);
    ASSERT_EQ(plain->setUserData(state), OK);
    EXPECT_EQ(plain->release(), OK);

    // A create that fails makes no unit and leaves nothing behind.
    AudioEffectDefinition unborn = Definition("Unborn");
    unborn.create = &FailWithFive;
    EXPECT_EQ(Instantiate(unborn), nullptr);
}

TEST_F(EffectDefinitions, ASpatializersStateHasIdentityMatrices)
{
    AudioEffectState* state = nullptr;
    DSP* dsp = Instantiate(Definition("Spatial", kAudioEffectSpatializer), &state);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(state->spatializerData, nullptr);
    const float* data = state->spatializerData;
    for (std::size_t i = 0; i < kSpatializerDataSize / sizeof(float); ++i)
    {
        const bool diagonal = i < 32 && (i % 16) % 5 == 0;
        EXPECT_EQ(data[i], diagonal ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(dsp->release(), OK);
}

TEST_F(EffectDefinitions, ParametersAreCopiedIntoTheKitsDescription)
{
    AudioEffectParameterDefinition parameters[2] = {};
    std::strcpy(parameters[0].name, "Gain");
    std::strcpy(parameters[0].unit, "dB");
    parameters[0].description = "How loud";
    parameters[0].minimum = -80.0f;
    parameters[0].maximum = 20.0f;
    parameters[0].defaultValue = 0.0f;
    std::strcpy(parameters[1].name, "Mix");
    AudioEffectDefinition definition = Definition("Params");
    definition.parameterCount = 2;
    definition.parameters = parameters;
    DSP* dsp = Instantiate(definition);
    ASSERT_NE(dsp, nullptr);
    // The caller's records may go: the wrapper has its own copies.
    std::memset(parameters, 0, sizeof parameters);
    int count = 0;
    ASSERT_EQ(dsp->getNumParameters(&count), OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dsp->setParameter(1, 0.5f), OK);
    EXPECT_EQ(dsp->release(), OK);
}

// A source of known samples into the master group: the master DSP hands the
// mix on unchanged and counts every frame into the host tick.
TEST_F(EffectDefinitions, TheMasterDSPPassesTheMixThroughAndCountsItsFrames)
{
    System* system = manager->GetAudioKitSystem();
    std::vector<float> samples(64 * 2 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 37) - 18) / 32.0f;
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.length = unsigned(samples.size() * sizeof(float));
    info.numchannels = 2;
    info.defaultfrequency = 24000;
    info.format = SOUND_FORMAT_PCMFLOAT;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()), OPENMEMORY | OPENRAW | LOOP_OFF, &info,
                                  &sound),
              OK);
    Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(CHANNEL_FREE, sound, false, &channel), OK);

    const std::uint64_t before = GetAudioEffectHost().dspTick.load();
    const std::vector<float> out = Mix(*manager, 3);
    EXPECT_EQ(GetAudioEffectHost().dspTick.load(), before + 3 * 64);
    EXPECT_EQ(out, samples);

    // Bypassed, the tick stands still and the mix is the same.
    ASSERT_EQ(manager->GetMasterDSP()->setBypass(true), OK);
    Mix(*manager, 2);
    EXPECT_EQ(GetAudioEffectHost().dspTick.load(), before + 3 * 64);
    EXPECT_EQ(sound->release(), OK);
}

// --- the definition list ---------------------------------------------------------------------------------

AudioEffectDefinition g_PluginDefinitions[2];
AudioEffectDefinition* g_PluginList[2] = {&g_PluginDefinitions[0], &g_PluginDefinitions[1]};

int PluginDefinitions(void** definitions)
{
    *definitions = g_PluginList;
    return 2;
}

TEST_F(EffectDefinitions, TheListFollowsThePluginsAndFindsTheNamedSpatializer)
{
    ClearPlugins();
    g_PluginDefinitions[0] = Definition("Reverb");
    g_PluginDefinitions[1] = Definition("Spatial", kAudioEffectSpatializer);
    NativePluginRecord plugin;
    plugin.name = "effects";
    plugin.audioEffectDefinitions = &PluginDefinitions;
    RegisterPlugin(&plugin);

    manager->RefreshEffectDefinitions();
    ASSERT_EQ(manager->GetEffectDefinitions().size(), 2u);
    manager->RefreshEffectDefinitions();  // the same names: no new entries
    EXPECT_EQ(manager->GetEffectDefinitions().size(), 2u);

    EXPECT_FALSE(manager->HasSpatializer());
    EXPECT_EQ(manager->FindSpatializer(), nullptr);
    manager->m_SpatializerPlugin = "spatial";  // compared byte for byte
    EXPECT_EQ(manager->FindSpatializer(), nullptr);
    manager->m_SpatializerPlugin = "Reverb";  // not a spatializer
    EXPECT_EQ(manager->FindSpatializer(), nullptr);
    manager->m_SpatializerPlugin = "Spatial";
    EffectDefinitionWrapper* found = manager->FindSpatializer();
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetName(), "Spatial");
    EXPECT_TRUE(found->IsSpatializer());

    // Without plug-ins every entry that came from a definition goes.
    ClearPlugins();
    manager->RefreshEffectDefinitions();
    EXPECT_EQ(manager->GetEffectDefinitions().size(), 0u);
    EXPECT_EQ(manager->FindSpatializer(), nullptr);
}
}  // namespace audio_effect_tests
