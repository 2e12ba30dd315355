/*
 * Turns effect definitions into AudioKit DSP units and routes the kit's callbacks back to the
 * definition's function pointers. A wrapper copies a definition once and builds the kit's
 * description from it; Instantiate then gives each unit its own state, stored as the unit's user
 * data. Each kit callback fetches that state, refreshes it from the shared host record and
 * forwards the call. The state holds a reference on the wrapper from before the unit is created
 * until its release callback, or a failed creation, frees it. The master DSP is one such effect,
 * and its processing advances the tick the other units read.
 */
#include "Runtime/Audio/EffectDefinitions.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

using namespace AudioKit;

namespace
{
// Instantiate points each state at this record, so the master DSP's tick reaches the other units
// without any call between them.
AudioEffectHost s_Host;

// The spatializer data's first 32 floats: the listener's and the source's
// matrices, identity until the engine sets them.
constexpr std::size_t kSpatializerMatrixFloats = 32;

Result Forward(int result)
{
    return result == 0 ? OK : ERR_UNSUPPORTED;
}

// Null when the unit is missing, the query fails or the user data has been cleared by KitRelease.
// KitCreate depends on this too, so the user data must be in place while createDSP is still
// running; that is why Instantiate puts it in the description.
AudioEffectState* StateOf(DSPState* dspState)
{
    void* userData = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr || dspState->instance->getUserData(&userData) != OK)
        return nullptr;
    return static_cast<AudioEffectState*>(userData);
}

// The reference stays valid only as long as the state holds its wrapper, so it must not be used
// after FreeState.
const AudioEffectDefinition& DefinitionOf(const AudioEffectState& state)
{
    return state.wrapper->GetDefinition();
}

// Each field is read whole, but the four loads together are no snapshot: the main thread or the
// master DSP may write between them.
void CopyHostFields(AudioEffectState& state)
{
    const AudioEffectHost& host = *state.host;
    state.sampleRate = host.sampleRate.load(std::memory_order_relaxed);
    state.dspTick = host.dspTick.load(std::memory_order_relaxed);
    state.dspBufferLength = host.dspBufferLength.load(std::memory_order_relaxed);
    const std::uint32_t bits = host.stateBits.load(std::memory_order_relaxed);
    // Only the playing and paused bits are replaced, which keeps the side-chain bit set by
    // Instantiate. Flags 9 (side chain and playing) with host bits 2 (paused) become 10.
    state.flags = (state.flags & ~(kAudioEffectHostPlaying | kAudioEffectHostPaused)) |
                  (bits & (kAudioEffectHostPlaying | kAudioEffectHostPaused));
}

// The ones land at floats 0, 5, 10, 15 and 16, 21, 26, 31, the diagonals of two 4 x 4 matrices.
// The remaining 6 of the 38 floats stay zero.
float* NewSpatializerData()
{
    float* data = static_cast<float*>(OMBRA_MALLOC_NULL(kMemAudio, kSpatializerDataSize));
    if (data == nullptr)
        return nullptr;
    std::memset(data, 0, kSpatializerDataSize);
    for (std::size_t matrix = 0; matrix < 2; ++matrix)
        for (std::size_t diagonal = 0; diagonal < 4; ++diagonal)
            data[matrix * 16 + diagonal * 5] = 1.0f;
    static_assert(kSpatializerMatrixFloats * sizeof(float) <= kSpatializerDataSize);
    return data;
}

// The wrapper goes first because its pointer is read from the state. That may destroy the
// definition as well. The side-chain buffer and creator data belong to others and are left alone.
void FreeState(AudioEffectState* state)
{
    if (state->spatializerData != nullptr)
        OMBRA_FREE(kMemAudio, state->spatializerData);
    ReleaseEffectDefinition(state->wrapper);
    OMBRA_FREE(kMemAudio, state);
}

// --- the kit's callbacks of every unit ------------------------------------------------------------

Result KitCreate(DSPState* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    // The matrices are made before the effect's create runs, so it can already use them. On
    // failure the state is not freed here; Instantiate does that once createDSP reports an error.
    if ((definition.flags & kAudioEffectSpatializer) != 0 && state->spatializerData == nullptr)
    {
        state->spatializerData = NewSpatializerData();
        if (state->spatializerData == nullptr)
            return ERR_MEMORY;
    }
    dspState->plugindata = state;
    return definition.create != nullptr ? Forward(definition.create(state)) : OK;
}

Result KitRelease(DSPState* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    // Cleared before anything is freed, so a callback arriving afterwards finds no state and
    // answers ERR_INVALID_HANDLE instead of reading freed memory.
    dspState->instance->setUserData(nullptr);
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    // The result is kept until the state is gone: a failing release is reported, but the memory is
    // freed all the same.
    const Result result = definition.release != nullptr ? Forward(definition.release(state)) : OK;
    FreeState(state);
    return result;
}

Result KitReset(DSPState* dspState)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.reset != nullptr ? Forward(definition.reset(state)) : OK;
}

Result KitRead(DSPState* dspState, float* input, float* output, unsigned int length, int inputChannels,
               int outputChannels)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    // A side-chain buffer is fresh only when its writer ran for exactly the
    // previous block; otherwise it holds stale samples and reads as silence.
    const bool sideChain = state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateSideChainTarget) != 0;
    // The previous tick is stored at the end of this unit's own read. With blocks of 1024 and a
    // previous tick of 4096, only 5120 counts as fresh; a skipped block gives 6144 and the buffer
    // is silenced.
    const bool fresh = sideChain && state->dspTick == state->previousDSPTick + length;
    // The std::max keeps a negative channel count from turning into a huge size. For 1024 frames
    // of stereo this clears 8192 bytes.
    if (sideChain && !fresh)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * length * std::size_t(std::max(inputChannels, 0)));
    const Result result = definition.process != nullptr
                              ? Forward(definition.process(state, input, output, length, inputChannels, outputChannels))
                              : OK;
    // Stored whether or not the effect succeeded, so one failed block does not make the next one
    // look stale.
    state->previousDSPTick = state->dspTick;
    // Wiped after use so that the same samples cannot be heard twice; a stale buffer was already
    // cleared before processing.
    if (fresh)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * length * std::size_t(std::max(inputChannels, 0)));
    return result;
}

Result KitSetPosition(DSPState* dspState, unsigned int position)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.setPosition != nullptr ? Forward(definition.setPosition(state, position)) : OK;
}

// The index matches the definition's parameter array, because the constructor lists the kit's
// parameters in the same order.
Result KitSetParameter(DSPState* dspState, int index, float value)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.setFloatParameter != nullptr ? Forward(definition.setFloatParameter(state, index, value)) : OK;
}

// A definition without a getter still answers OK, and neither the value nor the text is written.
Result KitGetParameter(DSPState* dspState, int index, float* value, char* valueText)
{
    AudioEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return ERR_INVALID_HANDLE;
    CopyHostFields(*state);
    const AudioEffectDefinition& definition = DefinitionOf(*state);
    return definition.getFloatParameter != nullptr
               ? Forward(definition.getFloatParameter(state, index, value, valueText))
               : OK;
}

// --- the master DSP ----------------------------------------------------------------------------------

int MasterDSPProcess(AudioEffectState* state, float* input, float* output, unsigned int length, int inputChannels,
                     int /*outputChannels*/)
{
    // Counts frames, not samples: a block of 1024 adds 1024 for mono and stereo alike. KitRead
    // copied the tick into this unit's state before the addition, so the master's own state stays
    // one block behind the host record.
    state->host->dspTick.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(output, input, sizeof(float) * length * std::size_t(std::max(inputChannels, 0)));
    return 0;
}

// Copies at most N - 1 characters and zeroes the rest, so the result is always terminated. In a
// 32-byte field "MasterDSP" takes 9 bytes and 23 zeros follow. The source must not be null.
template <std::size_t N>
void CopyName(char (&target)[N], const char* source)
{
    const std::size_t length = strnlen(source, N - 1);
    std::memcpy(target, source, length);
    std::memset(target + length, 0, N - length);
}
}  // namespace

AudioEffectHost& GetAudioEffectHost()
{
    return s_Host;
}

EffectDefinitionWrapper::EffectDefinitionWrapper(const AudioEffectDefinition& definition)
    : m_Description{}, m_Definition(definition), m_Parameters(kMemAudio), m_KitParameters(kMemAudio),
      m_DescriptionTexts(kMemAudio)
{
    // A null parameter array means no parameters, whatever count the definition claims; the stored
    // count is corrected to match.
    const std::uint32_t count = definition.parameters != nullptr ? definition.parameterCount : 0;
    m_Parameters.assign(definition.parameters, definition.parameters + count);
    m_Definition.parameterCount = count;
    // Redirects the copied definition from the caller's array to the wrapper's own.
    m_Definition.parameters = m_Parameters.data();
    m_Definition.name[sizeof m_Definition.name - 1] = '\0';
    // Sized once, before the loop, because the kit description later keeps a pointer to this
    // array.
    m_KitParameters.resize_initialized(count);
    dynamic_array<std::size_t> textOffsets(kMemAudio);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = m_Parameters[i];
        DSPParameterDesc& kit = m_KitParameters[i];
        kit.min = parameter.minimum;
        kit.max = parameter.maximum;
        kit.defaultval = parameter.defaultValue;
        std::memcpy(kit.name, parameter.name, sizeof kit.name);
        // A name that fills the field without a terminator loses its last character here; the unit
        // label is treated the same way.
        kit.name[sizeof kit.name - 1] = '\0';
        std::memcpy(kit.label, parameter.unit, sizeof kit.label);
        kit.label[sizeof kit.label - 1] = '\0';
        // The kit keeps the description pointers: the wrapper holds its own
        // copies of the texts, one after another.
        const char* text = parameter.description != nullptr ? parameter.description : "";
        const std::size_t at = m_DescriptionTexts.size();
        const std::size_t bytes = std::strlen(text) + 1;
        // Offsets are kept instead of pointers because growing the text buffer may move it. For
        // the texts "Gain" and "" they are 0 and 5, with 6 bytes in all.
        textOffsets.push_back(at);
        m_DescriptionTexts.resize_uninitialized(at + bytes);
        std::memcpy(m_DescriptionTexts.data() + at, text, bytes);
    }
    // The texts move no more once every one is in place.
    for (std::uint32_t i = 0; i < count; ++i)
        m_KitParameters[i].description = m_DescriptionTexts.data() + textOffsets[i];
    CopyName(m_Description.name, m_Definition.name);
    m_Description.channels = 0;
    m_Description.numparameters = int(count);
    m_Description.paramdesc = count > 0 ? m_KitParameters.data() : nullptr;
    // The kit gets the full set of callbacks even where the definition lacks one; each forwards
    // only if its function pointer is set.
    m_Description.create = &KitCreate;
    m_Description.release = &KitRelease;
    m_Description.reset = &KitReset;
    m_Description.read = &KitRead;
    m_Description.setposition = &KitSetPosition;
    m_Description.setparameter = &KitSetParameter;
    m_Description.getparameter = &KitGetParameter;
}

EffectDefinitionWrapper* EffectDefinitionWrapper::Create(const AudioEffectDefinition& definition)
{
    return OMBRA_NEW(EffectDefinitionWrapper, kMemAudio)(definition);
}

void ReleaseEffectDefinition(EffectDefinitionWrapper* wrapper)
{
    if (wrapper != nullptr)
        ReleaseSharedObject(wrapper, kMemAudio);
}

DSP* EffectDefinitionWrapper::Instantiate(EffectDefinitionWrapper* wrapper, System* system, void* creatorData,
                                          float* sideChainBuffer, AudioEffectState** stateOut)
{
    if (wrapper == nullptr || system == nullptr)
        return nullptr;
    void* memory = OMBRA_MALLOC_NULL(kMemAudio, sizeof(AudioEffectState));
    if (memory == nullptr)
        return nullptr;
    // Later code counts on these zeros: KitCreate allocates matrices only while their pointer is
    // null, and FreeState skips a null one.
    std::memset(memory, 0, sizeof(AudioEffectState));
    AudioEffectState* state = static_cast<AudioEffectState*>(memory);
    state->structSize = kAudioEffectStateSize;
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    state->host = &GetAudioEffectHost();
    state->creatorData = creatorData;
    state->sideChainBuffer = sideChainBuffer;
    if ((wrapper->m_Definition.flags & kAudioEffectSideChainTarget) != 0)
        state->flags |= kAudioEffectStateSideChainTarget;
    // Taken before createDSP, since KitCreate already reads the definition through the state, and
    // so that FreeState has a reference to drop if the kit refuses the unit.
    wrapper->AddRef();
    state->wrapper = wrapper;

    // Works on a copy, so one unit's user data never ends up in the description shared by the
    // wrapper's units.
    DSPDescription description = wrapper->m_Description;
    description.userdata = state;
    DSP* dsp = nullptr;
    if (system->createDSP(&description, &dsp) != OK || dsp == nullptr)
    {
        // The kit does not run the release callback of a unit it refused.
        FreeState(state);
        return nullptr;
    }
    // Known only once createDSP has returned, so an effect's create callback that runs during it
    // still finds null here.
    state->dsp = dsp;
    if (stateOut != nullptr)
        *stateOut = state;
    return dsp;
}

// The zeroed definition leaves process as the only callback, with no parameters and no flags. Once
// the local reference is dropped, the unit's state is the wrapper's sole owner; if no unit was
// made, that same release frees the wrapper.
DSP* CreateMasterDSP(System* system)
{
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    CopyName(definition.name, "MasterDSP");
    definition.process = &MasterDSPProcess;
    EffectDefinitionWrapper* wrapper = EffectDefinitionWrapper::Create(definition);
    DSP* dsp = EffectDefinitionWrapper::Instantiate(wrapper, system, &GetAudioEffectHost(), nullptr);
    // The unit's state keeps the wrapper alive.
    ReleaseEffectDefinition(wrapper);
    return dsp;
}
