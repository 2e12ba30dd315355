// libFuzzer target: a Shader read from hostile bytes through the plain,
// byte-swapped and checked readers on a device of renderer kind 4, 8, 11 or
// 16 (the platform blob chosen and decompressed, the pass name tables
// restored), then used as loading uses it: every variant's blob entry looked
// up and read, and the shader written back.
// Input layout: byte 0 chooses the reader and the renderer (FuzzShaderSupport.h);
// the rest is the stored form. Seeds: FuzzShaderSeeds.
// Any crash, leak, hang or sanitizer report is a fault.

#include <cstdint>

#include "Fuzz/ShadersMaterials/FuzzShaderSupport.h"

namespace fuzz_shader_read
{
using namespace fuzz_shader;

struct Setup
{
    Setup()
    {
        StartEngine();
        shader = MakeShader();
        tree = new TypeTree(kMemTest);
        GenerateTypeTree(*shader, *tree, 0);
        for (int i = 0; i < 4; ++i)
            devices[i] = new NullGfxDevice(GfxDeviceRenderer(kRenderers[i]));
    }
    Shader* shader = nullptr;
    TypeTree* tree = nullptr;
    NullGfxDevice* devices[4] = {};
};

void UseVariants(Shader& shader)
{
    const SerializedShader* form = shader.GetParsedForm();
    if (form == nullptr)
        return;
    for (const SerializedSubShader& subShader : form->m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
            for (int slot = 0; slot < kProgramSlotCount; ++slot)
            {
                if (!pass.HasProgram(slot))
                    continue;
                for (const SerializedSubProgram& program : pass.m_Programs[slot].m_SubPrograms)
                {
                    const uint8_t* first = nullptr;
                    const uint8_t* end = nullptr;
                    if (GetProgramBlobEntry(shader.GetProgramBlob(), program.m_BlobIndex, first, end))
                        UseEntry(first, end);
                }
            }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    SetRealGfxDevice(setup.devices[RendererIndexOfHead(data[0])]);
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    Shader& shader = *setup.shader;
    shader.GetProgramBlob().clear();
    ReadObject(shader, *setup.tree, ReaderOfHead(data[0]), 0, bytes);
    UseVariants(shader);
    (void)WriteObject(shader);
    SetRealGfxDevice(nullptr);
    return 0;
}

}  // namespace fuzz_shader_read
