#pragma once
// GraphicsHelper::PrepareSetShaders: the shader set-up of a device that takes
// it threadable (GfxDevice::IsThreadable): each stage's GPU program, its
// parameter layout and its values packed from the sheets, ready for
// GfxThreadableDevice::SetShadersThreadable.
//
// Contract:
// - The packed blocks are appended to the caller's buffer, one after the
//   other; the block pointers point into it and stay valid until the buffer
//   changes. Stages without a program or a layout get nulls.
// - Values come from the local sheet, then the global one, then the built-in
//   values (the order of WriteParameterBuffer).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct BuiltinShaderParamValues;

namespace GraphicsHelper
{
struct PreparedShaders
{
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* layouts[kShaderStageCount] = {};
    const std::uint8_t* blocks[kShaderStageCount] = {};
};

void PrepareSetShaders(dynamic_array<std::uint8_t>& buffer, PreparedShaders& out, const GfxProgramBinding* stages,
                       const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                       const BuiltinShaderParamValues* builtins);
}  // namespace GraphicsHelper
