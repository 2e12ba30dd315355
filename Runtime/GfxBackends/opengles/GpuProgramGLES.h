#pragma once
// GlslGpuProgramGLES: a shader program variant of the OpenGL ES device,
// compiled and linked from one combined GLSL text.
//
// Contract:
// - The text holds each stage in a "#ifdef VERTEX" / "FRAGMENT" / "GEOMETRY"
//   / "HULL" / "DOMAIN" block; everything outside the blocks is common text
//   put in front of every stage. Programs are always built from text; no
//   program binary is stored or read.
// - Construction compiles, links, binds the vertex attributes to dense
//   locations in channel order (the channel mask goes into the creation
//   record's `result` and GetChannelMask) and reflects the uniforms into the
//   record's fresh parameter layout. A program that failed stays in
//   existence, not supported, so that another variant can be chosen.
// - ApplyGpuProgram binds the program and uploads a parameter buffer written
//   from its layout (GpuProgramParameterBuffer.h): values (scalars and
//   vectors only when they changed), constant-buffer values, textures.
//   Indices read from the buffer are checked against the layout.
// - Render thread only; the GL context of the device must be current.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include <string>
#include <vector>

class GfxDeviceGLES;

constexpr int kGlslProgramKind = 6;

class GlslGpuProgramGLES final : public GpuProgram
{
public:
    // Stage slots (slot 0 unused).
    enum Stage
    {
        kStageVertex = 1,
        kStageFragment = 2,
        kStageGeometry = 3,
        kStageHull = 4,
        kStageDomain = 5,
        kStageSlotCount = 6
    };

    GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, std::size_t sourceSize,
                       GpuProgramCreateInfo& createInfo);
    ~GlslGpuProgramGLES() override;

    // Splits the stages out of the combined text and compiles and links them.
    bool CompileProgram(const std::string& source, std::uint32_t& channelMask);
    // texts: vertex, fragment, geometry, hull, domain.
    bool CompileAndLink(const std::string (&texts)[5], std::uint32_t& channelMask);
    void FillParams(GpuProgramParameters& layout, UsedPropertyIds* usedIds);
    void ApplyGpuProgram(const GpuProgramParameters& layout, const std::uint8_t* buffer);
    // Binds the GL program through the device state.
    void Bind();

    std::uint32_t GetGLProgram() const { return m_Program; }
    std::uint32_t GetChannelMask() const { return m_ChannelMask; }
    bool HasStage(int slot) const { return slot > 0 && slot < kStageSlotCount && m_StagePresent[slot]; }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int GetPatchSize() const { return m_PatchSize; }
    std::uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }

    // Reflects a linked GL program (of any kind, compute included) into a
    // parameter layout: uniform blocks bound at their index, atomic-counter
    // buffers, loose uniforms, samplers on units in uniform order, images,
    // and storage blocks in binding order with their hidden counters. The
    // program must be bound (samplers get their unit with glUniform1i).
    static void ReflectProgram(std::uint32_t program, GpuProgramParameters& layout, UsedPropertyIds* usedIds);

private:
    void ReflectUniforms(GpuProgramParameters& layout, UsedPropertyIds* usedIds)
    {
        ReflectProgram(m_Program, layout, usedIds);
    }
    // The steps of CompileAndLink: the stages' shaders, the program with its
    // attribute locations, what the linked program says of its stages.
    void CompileStages(const std::string (&texts)[5]);
    bool LinkStages(const std::string& vertex, std::uint32_t& channelMask);
    bool ReadLinkedStages();

    // Where a value block goes: a constant buffer (and its index in the
    // device's buffers) or, with none, the loose uniforms.
    struct ValueBlockTarget
    {
        const GpuProgramParameters::ConstantBufferParameter* cb = nullptr;
        int cbIndex = -1;
    };
    // Walks one value block; constantBuffer -1 for the global uniforms. Each
    // value's elements are copied to the front of m_Scratch, then uploaded.
    const std::uint8_t* ApplyValueBlock(const std::uint8_t* position, const std::uint8_t* end,
                                        const GpuProgramParameters& layout, int constantBuffer);
    void UploadMatrices(const ValueBlockTarget& target, const GpuProgramParameters::ValueParameter& value,
                        std::uint32_t elements);
    void UploadScalarsOrVectors(const ValueBlockTarget& target, std::uint32_t index,
                                const GpuProgramParameters::ValueParameter& value, int kind, std::uint32_t elements);

    GfxDeviceGLES& m_Device;
    dynamic_array<std::int32_t> m_ValueOffsets = dynamic_array<std::int32_t>(kMemGfxDevice);
    dynamic_array<float> m_ValueCache = dynamic_array<float>(kMemGfxDevice);
    std::uint32_t m_Shaders[kStageSlotCount] = {};
    bool m_StagePresent[kStageSlotCount] = {};
    std::uint32_t m_Program = 0;
    int m_GeometryInputTopology = 0;
    int m_PatchSize = 0;
    std::uint32_t m_ClipDistanceMask = 0;
    std::uint32_t m_ChannelMask = 0;
    std::size_t m_BufferBytes = 0;  // the layout's parameter-buffer bound
    std::vector<std::uint32_t> m_Scratch;
};

// Text patches of the fragment stage and the Adreno define (exposed for tests).
// The head is the leading white space and "#version" / "#extension" lines.
void SplitDirectiveHead(const std::string& text, std::string& head, std::string& body);
std::string InsertAdrenoDefine(const std::string& text);
// Binds the attribute names the vertex text uses to dense locations in
// channel order; false (after a report) when they exceed the attribute limit.
bool BindAttributeLocations(const std::string& vertexText, std::uint32_t program, std::uint32_t& channelMask);
