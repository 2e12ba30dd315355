#pragma once
// What the shader fuzz targets and their seed writer share: the engine as far
// as the graphics row (classes, persistent manager, property names) with the
// keyword and tag registries, quietly; a stand-in device per renderer kind;
// and the readers chosen by an input's first byte.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace fuzz_shader
{
using namespace fuzz_object;

// The renderer kinds a shader is read for: none, OpenGL ES 2 and 3, Metal.
inline constexpr int kRenderers[4] = {4, 8, 11, 16};

// Byte 0 of a shader input: bits 0-1 the reader, bits 2-3 the renderer.
inline Reader ReaderOfHead(uint8_t head)
{
    return Reader(head & 3);
}
// The index into kRenderers.
inline int RendererIndexOfHead(uint8_t head)
{
    return (head >> 2) & 3;
}
inline uint8_t HeadOf(Reader reader, int rendererIndex)
{
    return uint8_t(int(reader) | (rendererIndex << 2));
}

inline void StartEngine()
{
    StartEngineQuietly(StartupStep::GraphicsDevice);
    InitKeywordRegistry();
    InitializeShaderTags();
}

inline Shader* MakeShader()
{
    return static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

// An entry read as a variant's program is, and what the reader made of it
// written again and read back.
inline void UseEntry(const uint8_t* first, const uint8_t* end)
{
    (void)PeekBlobEntryProgramType(first, end);
    std::unique_ptr<SerializedSubProgram> program = ReadSubProgramFromBlobEntry(first, end);
    if (program == nullptr)
        return;
    dynamic_array<uint8_t> written(kMemTest);
    WriteBlobEntry(*program, written);
    if (ReadSubProgramFromBlobEntry(written.data(), written.data() + written.size()) == nullptr)
        __builtin_trap();
}
}  // namespace fuzz_shader
