#pragma once
// ComputeShader: kernels (device compute programs) per graphics API and
// level, the constant buffers they read, their run-time bindings, and
// dispatch through the device's compute operations.
//
// Contract:
// - Built in code: no asset class exists for compute shaders. The maker
//   fills platform variants (GetVariant, then the variant's kernels and
//   constant buffers, as the stored data describes them) and calls
//   CreateKernels, which puts the running device's variant on the device.
//   The destructor (or DestroyKernels) takes it off again.
// - A kernel's description holds its program (for OpenGL ES the GLSL ES 3.10
//   source) and the bindings it declares; a kernel that declares none gets
//   them from the device's reflection of the program (OpenGL ES).
// - The setters and dispatches work on the variant CreateKernels chose
//   (none before it: every dispatch then finds no kernel).
// - Failures report through ReportMessage as errors naming GetInstanceID and
//   answer 0, so a command buffer goes on with its next command.
// - Values set with SetValue live in one block of constant-buffer memory;
//   a buffer is uploaded before the next dispatch of a kernel that reads it
//   and only when a value in it changed since (one dirty bit per buffer).
// - Offsets and sizes come from data: a value is copied only inside its
//   constant buffer's block; each binding kind holds at most
//   kMaxComputeResources entries and at most that many constant buffers
//   count (extra ones are reported once and left out).
// - Main thread, like the command buffers that use it; the device may be the
//   threaded client.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GfxDevice/ComputeShaderResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// The renderer id that means "the running device" in GetVariant.
inline constexpr int kComputeRendererRunningDevice = 23;
// The random-write bind point bit that marks a texture (clear: a buffer).
inline constexpr std::uint32_t kComputeRandomWriteTextureFlag = 0x80000000u;

// One kernel of a platform variant, as the data describes it.
struct ComputeShaderKernel
{
    core::string name;
    // The device program description: GLSL ES source on OpenGL ES, Metal
    // source with its thread-group size on Metal.
    std::vector<std::uint8_t> program;
    // Declared bindings: constant buffers, textures, samplers, random-write
    // targets (`images`) and buffers. Empty: the device reflects them.
    ComputeShaderKernelResources resources;
    // Values outside every constant buffer, set one by one on the program.
    ComputeShaderUniforms uniforms;
};

// What one graphics API at one level runs.
struct ComputeShaderPlatformVariant
{
    std::int32_t rendererID = 0;
    std::int32_t level = 0;
    std::vector<ComputeShaderKernel> kernels;
    // Each value parameter's `location` is its byte offset in its buffer.
    ComputeShaderConstantBuffers constantBuffers;
};

class ComputeShader
{
public:
    // The instance id names the object in reports (the command buffer's
    // reference to it).
    explicit ComputeShader(std::int32_t instanceID = 0);
    ~ComputeShader();
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    std::int32_t GetInstanceID() const { return m_InstanceID; }
    // The live compute shader of an instance id (0 and unknown ids: null):
    // how a command buffer's commands, which store ids, find it. Every
    // shader made with a non-zero id is listed from its construction to its
    // destruction (main thread).
    static ComputeShader* FindByInstanceID(std::int32_t instanceID);

    // The variant of a renderer and level; kComputeRendererRunningDevice asks
    // for the running device's, with level fallback. Appended empty when
    // nothing matches. The reference is valid until the next GetVariant.
    ComputeShaderPlatformVariant& GetVariant(int rendererID, int level);
    const std::vector<ComputeShaderPlatformVariant>& GetVariants() const { return m_Variants; }

    // Makes the running device's variant current and creates its kernels'
    // programs, bindings and constant buffers on the device (after
    // DestroyKernels of what an earlier call made).
    void CreateKernels();
    void DestroyKernels();

    int GetKernelCount() const { return int(m_Kernels.size()); }
    // The kernel's index in the current variant, or -1.
    int FindKernel(const char* name) const;

    int SetValue(std::int32_t nameID, const void* data, std::size_t byteCount);
    int SetTexture(int kernelIndex, std::int32_t nameID, TextureID texture, int dimension);
    int SetBuffer(int kernelIndex, std::int32_t nameID, ComputeBufferID buffer);
    int Dispatch(int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ);
    int DispatchIndirect(int kernelIndex, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset);

    // The constant-buffer block as the next upload sees it (tests).
    const std::vector<std::uint8_t>& GetConstantBufferBlock() const { return m_ConstantBlock; }
    std::uint32_t GetDirtyMask() const { return m_DirtyMask; }

private:
    // The run-time bindings of one kernel of the current variant. Each list
    // runs parallel to the description's list of its kind.
    struct KernelBindings
    {
        ComputeProgramHandle program = nullptr;
        ComputeShaderKernelResources resources;  // after the device's reflection
        ComputeShaderUniforms uniforms;
        // Per constant buffer of the variant: its bind point, negative when
        // the kernel does not read it.
        int constantBufferBindPoints[kMaxComputeResources];
        std::vector<ComputeTextureBinding> textures;
        std::vector<std::int32_t> textureDimensions;
        std::vector<std::int32_t> samplers;
        std::vector<ComputeBufferBinding> buffers;
        std::vector<ComputeImageBinding> randomWrites;
        std::vector<std::int32_t> randomWriteDimensions;
    };

    bool IsKernelIndexValid(int kernelIndex) const;
    void CreateKernel(GfxDevice& device, const ComputeShaderKernel& source, KernelBindings& kernel,
                      ComputeShaderConstantBuffers& buffers);
    void BuildBindings(KernelBindings& kernel, const ComputeShaderConstantBuffers& buffers);
    void LayOutConstantBuffers(const ComputeShaderConstantBuffers& buffers);
    // Reports once per object and list that data declared more entries than
    // a binding kind holds.
    std::size_t CapToLimit(std::size_t count, const char* what);
    bool PrepareDispatch(int kernelIndex);
    void ClearDirtyBitsOf(const KernelBindings& kernel);

    std::int32_t m_InstanceID;
    std::vector<ComputeShaderPlatformVariant> m_Variants;
    int m_CurrentVariant = -1;
    std::vector<KernelBindings> m_Kernels;

    // Constant-buffer memory of the current variant: one block, the offset
    // and size of each buffer in it, one dirty bit per buffer.
    std::vector<std::uint8_t> m_ConstantBlock;
    std::uint32_t m_ConstantBufferCount = 0;
    std::uint32_t m_ConstantOffsets[kMaxComputeResources] = {};
    std::uint32_t m_ConstantSizes[kMaxComputeResources] = {};
    ConstantBufferHandle m_ConstantBuffers[kMaxComputeResources] = {};
    std::uint32_t m_DirtyMask = 0;
};
