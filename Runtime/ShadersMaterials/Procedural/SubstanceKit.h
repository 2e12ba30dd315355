#pragma once
// SubstanceKit: the procedural-texture kit as the engine calls it -- a linker
// that packs the graphs of several materials into one linked binary, and a
// renderer that computes the outputs of a linked binary.
//
// The kit is not available on this platform: nothing in the engine
// implements this interface and nothing creates a SubstanceSystem, so no
// procedural material is ever linked or generated in the player. The
// interface is what the system's linking and generation are written against
// (and what the tests drive with a fake kit).
//
// Contract:
// - Every operation returns a kit error code, 0 for success.
// - Handles are the kit's; the engine never looks inside them.
// - Called on the generation thread, except a handle release the system
//   makes on the main thread while the generation thread is idle.
// - Callbacks: the linker reports identifier collisions (kind 0 outputs, kind
//   1 inputs) while it links; a computation reports each output it finished,
//   on the thread that runs the computation, with pixels allocated through
//   the context's allocation function (the system frees them).

#include <cstddef>
#include <cstdint>

#include "Runtime/ShadersMaterials/Procedural/ProceduralOutput.h"

struct SubstanceKitContext;
struct SubstanceKitLinkerContext;
struct SubstanceKitLinkerHandle;
struct SubstanceKitHandle;
class ImageReference;

inline constexpr uint32_t kSubstanceLinkerApiVersion = 65537;
inline constexpr uint32_t kSubstanceLinkerContextFlags = 27;
inline constexpr int kSubstanceLinkerCollisionCallback = 4;
// Output selection modes.
inline constexpr int kSubstanceSelectClear = 2;
inline constexpr int kSubstanceSelectOne = 1;
// Input and output push flags.
inline constexpr uint32_t kSubstanceInputValue = 0;
inline constexpr uint32_t kSubstanceInputHint = 2048;
inline constexpr uint32_t kSubstanceOutputsValue = 2;
inline constexpr uint32_t kSubstanceOutputsHint = 2050;
// The shuffle mode given with every channel shuffle.
inline constexpr int32_t kSubstanceShuffleMode = 2;

// One destination channel of a channel shuffle: a channel of a source output,
// optionally remapped through a level pair ((0, 1) keeps it, (1, 0) inverts).
struct SubstanceShuffleChannel
{
    uint32_t sourceOutput = 0;
    uint32_t sourceChannel = 0;
    uint8_t levelLow = 0;
    uint8_t levelHigh = 1;
    bool useLevels = false;
};

// The channel shuffle and format of one output; channels are in destination
// order (red, green, blue, alpha; alpha first for texture format 5).
struct SubstanceOutputShuffle
{
    uint32_t output = 0;  // the output's linked identifier
    uint32_t kitFormat = 0;
    int32_t mipmaps = 0;
    int32_t mode = kSubstanceShuffleMode;
    SubstanceShuffleChannel channels[4];
};

// Processor slots (9 may be used, 1 not) and a memory budget in bytes.
struct SubstanceHardwareResources
{
    uint8_t processorSlots[16] = {};
    uint64_t memoryBudget = 0;
};

class SubstanceKitCallbacks
{
public:
    virtual ~SubstanceKitCallbacks() = default;
    // kind 0 outputs, kind 1 inputs.
    virtual void OnIdentifierCollision(int kind, uint32_t oldIdentifier, uint32_t newIdentifier) = 0;
    virtual void OnOutputCompleted(SubstanceKitHandle* handle, uint32_t outputIdentifier,
                                   const ProceduralOutputImage& image) = 0;
};

class SubstanceKit
{
public:
    using AllocateFunction = void* (*)(size_t size, size_t alignment);

    virtual ~SubstanceKit() = default;

    // --- context ---------------------------------------------------------------------
    virtual uint32_t CreateContext(SubstanceKitCallbacks& callbacks, AllocateFunction allocate,
                                   SubstanceKitContext*& context) = 0;
    virtual void ReleaseContext(SubstanceKitContext* context) = 0;

    // --- linking ---------------------------------------------------------------------
    virtual uint32_t CreateLinkerContext(uint32_t apiVersion, uint32_t flags, SubstanceKitLinkerContext*& context) = 0;
    virtual void ReleaseLinkerContext(SubstanceKitLinkerContext* context) = 0;
    virtual uint32_t SetLinkerCallback(SubstanceKitLinkerContext* context, int kind,
                                       SubstanceKitCallbacks& callbacks) = 0;
    virtual uint32_t CreateLinkerHandle(SubstanceKitLinkerContext* context, SubstanceKitLinkerHandle*& handle) = 0;
    virtual void ReleaseLinkerHandle(SubstanceKitLinkerHandle* handle) = 0;
    virtual uint32_t PushAssemblyMemory(SubstanceKitLinkerHandle* handle, const void* bytes, size_t size) = 0;
    // The shuffled output's identifier comes back in `shuffled`.
    virtual uint32_t ShuffleOutput(SubstanceKitLinkerHandle* handle, const SubstanceOutputShuffle& shuffle,
                                   uint32_t& shuffled) = 0;
    virtual uint32_t SetConstantInput(SubstanceKitLinkerHandle* handle, uint32_t input, const int32_t values[4]) = 0;
    virtual uint32_t SelectOutputs(SubstanceKitLinkerHandle* handle, int mode, uint32_t output) = 0;
    // The linked bytes stay the linker handle's until it is released.
    virtual uint32_t Link(SubstanceKitLinkerHandle* handle, const void*& bytes, size_t& size) = 0;

    // --- rendering -------------------------------------------------------------------
    virtual uint32_t InitHandle(SubstanceKitContext* context, const void* bytes, size_t size,
                                SubstanceKitHandle*& handle) = 0;
    virtual void ReleaseHandle(SubstanceKitHandle* handle) = 0;
    // The identifier of the input at the index; an error past the last input.
    virtual uint32_t GetInputIdentifier(SubstanceKitHandle* handle, uint32_t index, uint32_t& identifier) = 0;
    // Numeric inputs: four floats or four integers by the kit type; images:
    // an ImageReference of 32-bit RGBA pixels.
    virtual uint32_t SetInput(SubstanceKitHandle* handle, uint32_t flags, uint32_t index, int32_t kitType,
                              const void* value) = 0;
    virtual uint32_t PushOutputs(SubstanceKitHandle* handle, uint32_t flags, const uint32_t* outputs, size_t count) = 0;
    virtual uint32_t StartComputation(SubstanceKitHandle* handle) = 0;
    virtual uint32_t Flush(SubstanceKitHandle* handle) = 0;
    virtual uint32_t SwitchHardware(SubstanceKitHandle* handle, const SubstanceHardwareResources& resources) = 0;
};
