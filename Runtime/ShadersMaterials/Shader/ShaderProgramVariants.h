#pragma once
// Turning the stored variants of one program stage into the run-time
// program's variants: the tier filter, the compiled code from the shader's
// program blob, the device's verdict on the program type, the channel
// bindings, value, constant-buffer, texture, buffer and random-write
// parameters and the device's texture and random-write limits.
//
// Contract:
// - Every failure drops only the variant concerned (null), with the reports
//   below; BuildProgram never fails: a program that keeps no variant marks
//   its pass unsupported (PassState::AddProgram).
// - `shader` may be null (tools, tests): messages then name "<unknown
//   shader>" with instance id 0 and no program blob is consulted.
// - `pass` (may be null) receives the property ids GPU program creation
//   reports.
// - Main thread or the loading thread, one shader at a time; the GPU program
//   of a program's first kept variant is made at once on the device.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"

class Shader;
namespace ShaderLab
{
class Pass;
class Program;
class SubProgram;
}  // namespace ShaderLab

using ShaderDependencies = dynamic_array<PPtr<Shader>>;

// Whether the device runs programs of the type; a type of an older stored
// format is refused with a warning naming the shader.
bool CheckProgramTypeSupported(int programType, const Shader* shader);

// The variant for the running device, or null when it is not for it (or
// broken).
ShaderLab::SubProgram* LoadSubProgram(const SerializedSubProgram& stored, const ShaderDependencies* dependencies,
                                      const Shader* shader, ShaderLab::Pass* pass = nullptr);

// A program of the stage holding every variant that loads, in stored order;
// the caller owns the one reference it returns.
ShaderLab::Program* BuildProgram(const SerializedProgram& stored, int slot, int gpuProgramID,
                                 const ShaderDependencies* dependencies, const Shader* shader,
                                 ShaderLab::Pass* pass = nullptr);
