#pragma once
// Effect definitions: the engine's plain record of an audio effect (a name,
// flags, parameters and callbacks on an effect state), the wrapper that turns
// one into kit DSP units, the process-wide host record every unit's state
// follows, and the master DSP built on them.
//
// Contract:
// - AudioEffectDefinition (136 bytes) and AudioEffectParameterDefinition
//   (64 bytes) are the interface between the engine and an effect: their
//   layout is fixed (every offset is checked below). A callback result of 0
//   is success and any other becomes the kit's 80 (ERR_UNSUPPORTED); an
//   absent callback counts as success.
// - EffectDefinitionWrapper::Create copies the definition and its parameters
//   into a counted wrapper (count 1, label "Audio"). Every unit made by
//   Instantiate holds one more reference, dropped by the unit's release; the
//   owner drops its own with ReleaseEffectDefinition.
// - Each kit callback of a unit finds its effect state in the unit's user
//   data and answers 36 (ERR_INVALID_HANDLE) when there is none. Before every
//   callback the state takes the host record's tick, rate, buffer length and
//   state bits.
// - The host record is written by the main thread (start-up: tick, rate,
//   length; every audio manager update: rate and state bits) and by the
//   master DSP on the mixer thread (the tick); its fields are atomic, so any
//   thread reads whole values.
// - Wrapper creation and instantiation run on the main thread; the read
//   callback on the kit's mixer thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"

struct AudioEffectState;

using AudioEffectCallback = int (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(AudioEffectState* state, float* input, float* output, unsigned int length,
                                           int inputChannels, int outputChannels);
using AudioEffectSetPositionCallback = int (*)(AudioEffectState* state, unsigned int position);
using AudioEffectSetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float* value, char* valueText);

// Flags of a definition.
enum : std::uint64_t
{
    kAudioEffectSideChainTarget = 1u << 0,
    kAudioEffectSpatializer = 1u << 1,
};

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
    std::uint8_t unused[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64);
static_assert(offsetof(AudioEffectParameterDefinition, name) == 0);
static_assert(offsetof(AudioEffectParameterDefinition, unit) == 16);
static_assert(offsetof(AudioEffectParameterDefinition, description) == 32);
static_assert(offsetof(AudioEffectParameterDefinition, minimum) == 40);
static_assert(offsetof(AudioEffectParameterDefinition, maximum) == 44);
static_assert(offsetof(AudioEffectParameterDefinition, defaultValue) == 48);
static_assert(offsetof(AudioEffectParameterDefinition, unused) == 52);

struct AudioEffectDefinition
{
    std::uint32_t structSize;           // 136
    std::uint32_t parameterStructSize;  // 64
    std::uint8_t unused0[12];
    std::uint32_t parameterCount;
    std::uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    std::uint8_t unused1[8];
};
inline constexpr std::uint32_t kAudioEffectDefinitionSize = 136;
inline constexpr std::uint32_t kAudioEffectParameterDefinitionSize = 64;
static_assert(sizeof(AudioEffectDefinition) == kAudioEffectDefinitionSize);
static_assert(offsetof(AudioEffectDefinition, structSize) == 0);
static_assert(offsetof(AudioEffectDefinition, parameterStructSize) == 4);
static_assert(offsetof(AudioEffectDefinition, unused0) == 8);
static_assert(offsetof(AudioEffectDefinition, parameterCount) == 20);
static_assert(offsetof(AudioEffectDefinition, flags) == 24);
static_assert(offsetof(AudioEffectDefinition, name) == 32);
static_assert(offsetof(AudioEffectDefinition, create) == 64);
static_assert(offsetof(AudioEffectDefinition, release) == 72);
static_assert(offsetof(AudioEffectDefinition, reset) == 80);
static_assert(offsetof(AudioEffectDefinition, process) == 88);
static_assert(offsetof(AudioEffectDefinition, setPosition) == 96);
static_assert(offsetof(AudioEffectDefinition, parameters) == 104);
static_assert(offsetof(AudioEffectDefinition, setFloatParameter) == 112);
static_assert(offsetof(AudioEffectDefinition, getFloatParameter) == 120);
static_assert(offsetof(AudioEffectDefinition, unused1) == 128);

// State bits of the host record (and bits 0-1 of an effect state's flags).
enum : std::uint32_t
{
    kAudioEffectHostPlaying = 1u << 0,
    kAudioEffectHostPaused = 1u << 1,
};
// Bit 3 of an effect state's flags: its definition is a side-chain target.
inline constexpr std::uint32_t kAudioEffectStateSideChainTarget = 1u << 3;
inline constexpr std::uint32_t kAudioEffectHostAPIVersion = 0x10300;

struct AudioEffectHost
{
    std::atomic<std::uint64_t> dspTick{0};
    std::atomic<std::uint32_t> stateBits{0};
    std::atomic<std::uint32_t> sampleRate{0};
    std::atomic<std::uint32_t> dspBufferLength{0};
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(offsetof(AudioEffectHost, dspTick) == 0 && offsetof(AudioEffectHost, stateBits) == 8 &&
              offsetof(AudioEffectHost, sampleRate) == 12 && offsetof(AudioEffectHost, dspBufferLength) == 16);

// The one host record of the process.
AudioEffectHost& GetAudioEffectHost();

class EffectDefinitionWrapper;

// One per kit unit, zeroed at creation (label "Audio"); an effect sees the
// first 80 bytes.
struct AudioEffectState
{
    std::uint32_t structSize;  // 80
    std::uint32_t sampleRate;
    std::uint64_t dspTick;
    std::uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* creatorData;
    std::uint32_t flags;
    AudioEffectHost* host;
    // Spatializer definitions: 152 bytes, two 4 x 4 identity matrices first.
    float* spatializerData;
    std::uint32_t dspBufferLength;
    std::uint32_t hostAPIVersion;
    EffectDefinitionWrapper* wrapper;
    AudioKit::DSP* dsp;
};
inline constexpr std::uint32_t kAudioEffectStateSize = 80;
inline constexpr std::size_t kSpatializerDataSize = 152;
static_assert(offsetof(AudioEffectState, structSize) == 0);
static_assert(offsetof(AudioEffectState, sampleRate) == 4);
static_assert(offsetof(AudioEffectState, dspTick) == 8);
static_assert(offsetof(AudioEffectState, previousDSPTick) == 16);
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24);
static_assert(offsetof(AudioEffectState, creatorData) == 32);
static_assert(offsetof(AudioEffectState, flags) == 40);
static_assert(offsetof(AudioEffectState, host) == 48);
static_assert(offsetof(AudioEffectState, spatializerData) == 56);
static_assert(offsetof(AudioEffectState, dspBufferLength) == 64);
static_assert(offsetof(AudioEffectState, hostAPIVersion) == 68);
static_assert(offsetof(AudioEffectState, wrapper) == 72);
static_assert(offsetof(AudioEffectState, dsp) == kAudioEffectStateSize);

class EffectDefinitionWrapper : public ThreadSharedObject
{
public:
    static EffectDefinitionWrapper* Create(const AudioEffectDefinition& definition);
    // A kit unit of the definition on `system`, or null (nothing is left
    // behind). `creatorData` and `sideChainBuffer` go into the unit's state;
    // `stateOut`, when given, receives the state.
    static AudioKit::DSP* Instantiate(EffectDefinitionWrapper* wrapper, AudioKit::System* system, void* creatorData,
                                      float* sideChainBuffer, AudioEffectState** stateOut = nullptr);

    const AudioEffectDefinition& GetDefinition() const { return m_Definition; }
    const char* GetName() const { return m_Definition.name; }
    bool IsSpatializer() const { return (m_Definition.flags & kAudioEffectSpatializer) != 0; }

    explicit EffectDefinitionWrapper(const AudioEffectDefinition& definition);

    // The manager's bookkeeping of its definition list.
    bool m_Present = true;

private:
    AudioKit::DSPDescription m_Description;
    AudioEffectDefinition m_Definition;
    dynamic_array<AudioEffectParameterDefinition> m_Parameters;
    dynamic_array<AudioKit::DSPParameterDesc> m_KitParameters;
    dynamic_array<char> m_DescriptionTexts;
};

// Drops a reference; the last one frees the wrapper.
void ReleaseEffectDefinition(EffectDefinitionWrapper* wrapper);

// The master DSP: a pass-through unit that counts the frames mixed into the
// host record's tick. Null when the kit refuses it.
AudioKit::DSP* CreateMasterDSP(AudioKit::System* system);
