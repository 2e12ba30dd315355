#pragma once
// What a device learns about a compiled compute program, in the form the
// compute-shader side keeps per kernel and fills through
// GfxDevice::ResolveComputeProgramResources, and the value parameter that
// GfxDevice::SetComputeUniform sets.
//
// Contract:
// - Names are property name ids of the shader property registry.
// - Lists hold what the program reflects; a device fills them on the render
//   thread while the caller waits (the threaded client acknowledges the
//   command), so no locking is needed.
// - ComputeShaderKernelResources::bufferBindings runs parallel to `buffers`:
//   entry i is the run-time binding (buffer id, binding point, counter) of
//   buffer parameter i.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A value parameter: a loose uniform of a kernel, or a member of one of its
// constant buffers.
struct ComputeShaderParam
{
    enum BaseType : std::int32_t
    {
        kFloat = 0,
        kInt = 1,
        kUInt = 2,
    };
    std::int32_t nameIndex = -1;
    std::int32_t type = kFloat;  // 0 float, 1 int, anything else unsigned
    std::int32_t location = -1;  // uniform location; byte offset inside a constant buffer
    std::int32_t arraySize = 0;  // 0: a single value
    // A matrix: rows (2 or more) and columns. A vector of n components:
    // 1 row of n columns, as program reflection gives it (devices also take
    // n rows of 1 column).
    std::int32_t rowCount = 1;
    std::int32_t columnCount = 1;
};

// A constant buffer of a compute shader with its member values.
struct ComputeShaderCB
{
    std::int32_t nameIndex = -1;
    std::int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

// A named binding of a kernel: constant buffer, texture, sampler, image or
// buffer.
struct ComputeShaderResource
{
    std::int32_t nameIndex = -1;
    std::int32_t bindPoint = -1;
    std::int32_t samplerBindPoint = -1;  // textures: the unit of its sampler, -1 none
};

struct ComputeShaderKernelResources
{
    std::vector<ComputeShaderResource> cbBindings;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderResource> samplers;
    std::vector<ComputeShaderResource> images;
    std::vector<ComputeShaderResource> buffers;
    std::vector<ComputeBufferBinding> bufferBindings;
    std::uint32_t threadGroupSize[3] = {1, 1, 1};
};

// The constant buffers of a compute shader (shared by its kernels).
struct ComputeShaderConstantBuffers
{
    std::vector<ComputeShaderCB> buffers;
};

// The loose uniforms of a kernel (values outside any constant buffer).
struct ComputeShaderUniforms
{
    std::vector<ComputeShaderParam> params;
};
