#pragma once
// The parameter buffer: every input of a GPU program, gathered at bind time
// into one flat byte stream in the order of its layout, and read back by the
// back ends in the same order.
//
// Format (32-bit words, native order):
//   value block of the layout's values
//   per constant buffer: its value block, or only 0xFFFF when skipped
//   texture section: count word, then (unit, sampler index, texture id) each
//   buffer section: (index in the layout's buffers, buffer handle) each
//   end word 0xFFFFFFFF
// A value block holds per value a header word (element count << 16 | low 16
// bits of its position in its array) and the elements (4, 16 or 64 bytes),
// then 0xFFFF.
//
// Writers never write past the capacity they are given: a layout's
// m_BufferSizeEstimate bounds what WriteParameterBuffer writes.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"

constexpr std::uint32_t kParameterBlockEnd = 0xFFFF;
constexpr std::uint32_t kParameterBufferEnd = 0xFFFFFFFF;

// One place in a recorded buffer whose value did not come from the first
// sheet and must be refreshed when a display list is replayed.
struct ParameterPatch
{
    std::uint64_t m_Offset = 0;  // base offset + position of the element data
    std::int32_t m_NameID = -1;  // built-in textures: index with bits 30 and 31 set
    std::int32_t m_SourceIndex = 0;
    std::int32_t m_ParamIndex = 0;  // textures: the unit
    std::uint16_t m_SamplerIndex = 0;
    std::uint16_t m_FoundCount = 1;
    std::uint16_t m_DeclaredCount = 1;
};

enum ParameterPatchKind : int
{
    kPatchScalars = 0,
    kPatchVectors = 1,
    kPatchMatrices = 2,
    kPatchTextures = 3,
    kPatchBuffers = 4,
    kPatchKindCount = 5,
};

struct ParameterPatchSet
{
    dynamic_array<ParameterPatch> lists[kPatchKindCount] = {
        dynamic_array<ParameterPatch>(kMemDynamicArray), dynamic_array<ParameterPatch>(kMemDynamicArray),
        dynamic_array<ParameterPatch>(kMemDynamicArray), dynamic_array<ParameterPatch>(kMemDynamicArray),
        dynamic_array<ParameterPatch>(kMemDynamicArray)};
    std::uint64_t totals[kPatchKindCount] = {};

    void Clear();
    bool IsEmpty() const;
};

// Writes the buffer from the first sheet, then the second, then defaults
// (built-in ids from `builtins`) into `out` (at most `capacity` bytes);
// answers the bytes written. With a patch set, every value, texture and
// buffer that did not come from the first sheet gets a patch at
// `baseOffset` + its position; a texture found nowhere sets
// `missingTexture`.
std::size_t WriteParameterBuffer(const GpuProgramParameters& layout, const ShaderPropertySheet* first,
                                 const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                                 std::uint8_t* out, std::size_t capacity, std::uint64_t baseOffset,
                                 ParameterPatchSet* patches, bool* missingTexture);
// Appends the buffer to the array.
void WriteParameterBuffer(const GpuProgramParameters& layout, const ShaderPropertySheet* first,
                          const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                          dynamic_array<std::uint8_t>& out);
// The real devices' form: only what the sheet holds (no defaults, no zero
// fill); per-instance constant buffers are written, engine-filled ones skipped.
void WriteParameterBufferFromSheet(const GpuProgramParameters& layout, const ShaderPropertySheet& sheet,
                                   dynamic_array<std::uint8_t>& out);
// Reads the texture section at `position` and binds it on the device's stage;
// answers the position after it.
const std::uint8_t* ApplyTextureSection(const std::uint8_t* position, GfxDevice& device, ShaderStage stage);
// The binding of a texture value: its id, or the default texture of its
// dimension when it has none.
GfxTextureBinding MakeTextureBinding(std::int32_t textureID, std::int32_t dimension, int unit, int samplerIndex);
