#pragma once
// ShaderPassState: the state in effect when a shader pass is applied: the
// enabled keywords and the global shader properties that every pass reads
// besides a material's own, plus two switches of pass application.
//
// Contract:
// - One process-wide instance: CreateShaderPassState makes it at graphics
//   start-up (the shader system's start-up row registers it among the
//   after-engine-graphics callbacks, ahead of anything that loads shaders or
//   makes materials); DestroyShaderPassState ends it at graphics shutdown
//   (the row's removal). GetShaderPassState asserts that it exists.
// - Callers make copies of their own (a render job's snapshot, a command
//   buffer's saved state) with CopyShaderPassState, which copies all five
//   fields; the type itself does not copy, so a copy is always explicit.
// - Materials OR their keyword set into `keywords` while one of their passes
//   is applied and restore it afterwards.
// - Main thread, like everything that applies passes; a copy handed to a job
//   is read there and never written.
// - The process-wide instance's parallel-rendering switch is the one the
//   device's GetMaxParallelRenderJobs reads (SetGfxParallelRenderingEnabled):
//   CreateShaderPassState tells the device its value (off).

#include <cstdint>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

struct ShaderPassState
{
    ShaderPassState();
    ShaderPassState(const ShaderPassState&) = delete;
    ShaderPassState& operator=(const ShaderPassState&) = delete;

    // Carried and copied with the state; nothing in the engine gives it a
    // meaning of its own.
    std::int32_t reserved = 0;
    ShaderKeywordSet keywords;
    // The global shader properties (memory label "Shader"); colours are not
    // converted by the internal call that sets floats here.
    ShaderPropertySheet properties;
    // Pass application sets the stencil state; command buffers hold it on
    // while they run.
    bool setStencilState = true;
    // Render jobs may apply passes in parallel.
    bool parallelRendering = false;
};

// The process-wide state; asserts when it does not exist.
ShaderPassState& GetShaderPassState();
// The process-wide state, or null outside graphics start-up and shutdown.
ShaderPassState* GetShaderPassStatePtr();

void CreateShaderPassState();
void DestroyShaderPassState();
// Copies the integer, the keywords, the property sheet and both switches.
void CopyShaderPassState(ShaderPassState& destination, const ShaderPassState& source);
