/*
 * Packs the parameters of each shader stage into one caller-owned byte buffer and reports each
 * stage's program, layout and block. It runs in two passes: the first appends the blocks and notes
 * their offsets, the second turns the offsets into pointers.
 */
#include "Runtime/GfxDevice/Programs/GraphicsHelper.h"

#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

void GraphicsHelper::PrepareSetShaders(dynamic_array<std::uint8_t>& buffer, PreparedShaders& out,
                                       const GfxProgramBinding* stages, const ShaderPropertySheet* local,
                                       const ShaderPropertySheet* global, const BuiltinShaderParamValues* builtins)
{
    // Clears earlier results, so skipped stages keep nulls; the second pass relies on that to tell
    // which stages were packed.
    out = PreparedShaders();
    std::size_t offsets[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages == nullptr || stages[stage].program == nullptr || stages[stage].parameters == nullptr)
            continue;
        out.programs[stage] = stages[stage].program;
        out.layouts[stage] = stages[stage].parameters;
        offsets[stage] = buffer.size();
        WriteParameterBuffer(*stages[stage].parameters, local, global, builtins, buffer);
    }
    // Pointers only once every block is in: appending may move the buffer.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (out.programs[stage] != nullptr)
            out.blocks[stage] = buffer.data() + offsets[stage];
}
