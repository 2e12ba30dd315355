// Writes the seed corpora of the shader fuzz targets: a shader of one pass
// whose vertex and fragment variants take their programs from a blob table
// of the platforms 5, 9 and 14, for every reader and renderer of the input
// layout (FuzzShaderSupport.h), and the program entries of its blobs.
//
//   FuzzShaderSeeds <shader-read folder> <blob-entry folder>

#include <cstdio>
#include <string>

#include "Fuzz/ShadersMaterials/FuzzShaderSupport.h"

namespace
{
using namespace fuzz_shader;

// An entry seed is the entry alone (the entry target reads no head byte).
void WriteEntryFile(const std::string& path, const dynamic_array<uint8_t>& entry)
{
    // fopen makes no folders, so the entry folder must exist beforehand. A file that cannot be
    // opened is skipped and the run goes on.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fclose(file);
}

// Builds both the variants stored in the shader's form, which point at a blob entry by index, and
// the programs that become those entries, which pass kNoBlobIndex. A null keyword leaves the
// keyword set as constructed; any other needs the keyword registry that StartEngine sets up.
SerializedSubProgram MakeVariant(std::uint32_t blobIndex, const char* keyword)
{
    SerializedSubProgram program;
    program.m_BlobIndex = blobIndex;
    program.m_GpuProgramType = 4;
    program.AddVectorParam("_Color", 0, 0, 0, 4);
    program.AddTextureParam("_MainTex", 0, 0, 2);
    program.AddConstantBuffer("PerDraw", 64);
    program.AddMatrixParam("ombra_ObjectToWorld", 0, 0, 0, 4);
    program.AddConstantBufferBinding("PerDraw", 0);
    program.AddChannelBinding(0, 12, true, nullptr);
    if (keyword != nullptr)
        program.m_KeywordSet.Enable(GetOrCreateKeywordIndex(keyword));
    return program;
}

// Entries are added in the order 0, 1, 2, which main's variants rely on: index 1 has FOG_LINEAR on
// both sides, and index 2 is the fragment program. Each entry is also written to its own file on
// the way, so a call leaves three files in entryFolder.
dynamic_array<uint8_t> ProgramBlob(std::uint32_t platform, const std::string& entryFolder)
{
    ProgramBlobBuilder builder;
    for (int i = 0; i < 3; ++i)
    {
        SerializedSubProgram program = MakeVariant(kNoBlobIndex, i == 1 ? "FOG_LINEAR" : nullptr);
        // On Metal the types are 23, 23 and 24, the last for the fragment entry; the other
        // platforms use 4 for all three.
        program.m_GpuProgramType = platform == kShaderPlatformMetal ? 23 + (i == 2) : 4;
        const std::string code = "void main() { /* " + std::to_string(platform) + " " + std::to_string(i) + " */ }";
        program.m_Code.assign(reinterpret_cast<const uint8_t*>(code.data()),
                              reinterpret_cast<const uint8_t*>(code.data() + code.size()));
        dynamic_array<uint8_t> entry(kMemTest);
        WriteBlobEntry(program, entry);
        WriteEntryFile(entryFolder + "/platform" + std::to_string(platform) + "-entry" + std::to_string(i), entry);
        builder.AddEntry(entry);
    }
    dynamic_array<uint8_t> blob(kMemTest);
    builder.Build(blob);
    return blob;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <shader-read folder> <blob-entry folder>\n", argv[0]);
        return 2;
    }
    StartEngine();
    Shader* shader = MakeShader();
    // A reference into the shader, so the edits below change the object that WriteObject stores.
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Seed/Lit";
    form.m_FallbackName = "Diffuse";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_DefValue[0] = 1;
    form.m_PropInfo.m_Props.push_back(color);
    SerializedPass pass;
    pass.m_State.m_Name = "FORWARD";
    pass.m_State.m_Tags.tags.Set(GetPredefinedShaderTagID(kTagLightMode), ShaderTag::GetID("FORWARDBASE"));
    pass.m_ProgramMask = 0x6;
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.push_back(MakeVariant(0, nullptr));
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.push_back(MakeVariant(1, "FOG_LINEAR"));
    pass.m_Programs[kProgramSlotFragment].m_SubPrograms.push_back(MakeVariant(2, nullptr));
    SerializedSubShader subShader;
    // push_back copies, so the pass is finished before it joins the subshader, and the subshader
    // before it joins the form.
    subShader.m_Passes.push_back(pass);
    form.m_SubShaders.push_back(subShader);

    ShaderBlobTable table;
    if (!BuildShaderBlobTable({{kShaderPlatformGLES20, ProgramBlob(kShaderPlatformGLES20, argv[2])},
                               {kShaderPlatformGLES3x, ProgramBlob(kShaderPlatformGLES3x, argv[2])},
                               {kShaderPlatformMetal, ProgramBlob(kShaderPlatformMetal, argv[2])}},
                              table))
        return 1;
    // The shader is handed the table's address, so the table has to stay alive through the
    // WriteObject calls below.
    shader->SetBlobTableToWrite(&table);
    for (int reader = 0; reader < kReaderCount; ++reader)
    {
        // The stored bytes depend only on whether the reader swaps, so one write serves all four
        // renderers, whose files differ just in the head byte.
        const dynamic_array<uint8_t> bytes =
            WriteObject(*shader, IsSwappedReader(Reader(reader)) ? uint32_t(kSwapEndianess) : 0u);
        // The head holds the renderer's index while the file name shows its kind: reader 1 with
        // index 2 gives head 1 | (2 << 2) = 9 and the name reader1-renderer11.
        for (int renderer = 0; renderer < 4; ++renderer)
            WriteSeedFile(std::string(argv[1]) + "/reader" + std::to_string(reader) + "-renderer" +
                              std::to_string(kRenderers[renderer]),
                          HeadOf(Reader(reader), renderer), bytes);
    }
    return 0;
}
