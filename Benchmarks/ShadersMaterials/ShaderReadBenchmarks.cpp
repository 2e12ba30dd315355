// Reading a shader of 50 variants as loading does -- the stored form
// through the binary reader (the running platform's blob chosen and
// decompressed, the pass name table restored), then every variant's program
// entry read -- next to the floor of that work in the same run: a memcpy of
// the stored bytes plus LZ4's decoding of the same compressed blob.
//
//   build-bench/Benchmarks/ShadersMaterials/ShaderReadBenchmarks --benchmark_repetitions=8
//       --benchmark_enable_random_interleaving=true --benchmark_format=json > shaders.json
//   Benchmarks/ratios.py shaders.json

#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstring>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace
{
// Times loading a 50-variant shader from memory against the bare copying and decompression in that
// work. The fixture builds a shader and a blob table for three platforms, writes both into one
// byte array through the binary writer, and keeps the table for the floor benchmark. The two read
// benchmarks share one routine that transfers those bytes into a shader and then decodes each
// variant's blob entry; they differ in whether the shader object is reused or made anew. All three
// report the same byte count per iteration, so their throughputs compare directly.
constexpr int kVariants = 50;

// A GLSL-like program text of about 2 KiB that differs per variant.
std::string ProgramText(std::uint32_t platform, int variant)
{
    // Platform and variant go into the header so that no two programs are identical, while the
    // repeated line pattern below still leaves plenty for LZ4 to compress.
    std::string text = "#version 300 es\n// platform " + std::to_string(platform) + " variant " +
                       std::to_string(variant) + "\nprecision highp float;\n";
    // The size is tested before each whole line pair is added, so the text ends just past 2048
    // bytes and never in the middle of a statement.
    for (int line = 0; text.size() < 2048; ++line)
        text += "uniform vec4 _Param" + std::to_string(line * 7 + variant) + ";\nvec4 f" + std::to_string(line) +
                "(vec4 v) { return v * _Param" + std::to_string(line) + " + vec4(" + std::to_string(variant) +
                ".0); }\n";
    return text;
}

// Serves both halves of the stored form. ProgramBlob passes kNoBlobIndex and then adds the code,
// giving a blob entry; the fixture passes a real index and adds no code, giving a record that only
// points at its entry. The keyword registry must be initialized first, because keyword indices are
// looked up here.
SerializedSubProgram MakeVariant(int variant, std::uint32_t blobIndex)
{
    SerializedSubProgram program;
    program.m_BlobIndex = blobIndex;
    program.m_GpuProgramType = 4;
    for (const char* name : {"_Color", "_MainTex_ST", "_Tint", "_Glow"})
        program.AddVectorParam(name, 0, 0, 0, 4);
    program.AddMatrixParam("ombra_MatrixVP", 0, 0, 0, 4);
    program.AddMatrixParam("ombra_ObjectToWorld", 0, 0, 0, 4);
    program.AddTextureParam("_MainTex", 0, 0, 2);
    program.AddTextureParam("_BumpMap", 1, 1, 2);
    program.AddConstantBuffer("PerDraw", 128);
    // A 4x4 float matrix takes 64 bytes, so the two at offsets 0 and 64 exactly fill the 128 bytes
    // declared for PerDraw.
    program.AddMatrixParam("ombra_WorldToObject", 0, 0, 0, 4);
    program.AddMatrixParam("ombra_MatrixMV", 64, 0, 0, 4);
    program.AddConstantBufferBinding("PerDraw", 0);
    program.AddChannelBinding(0, 12, true, nullptr);
    program.AddChannelBinding(3, 13, true, nullptr);
    program.m_KeywordSet.Enable(GetOrCreateKeywordIndex(variant % 2 == 0 ? "FOG_LINEAR" : "FOG_EXP"));
    return program;
}

// Entries are added in variant order, so entry i holds variant i. The fixture relies on this when
// it uses the variant number as the blob index; changing the order here would pair records with
// the wrong programs.
dynamic_array<std::uint8_t> ProgramBlob(std::uint32_t platform)
{
    ProgramBlobBuilder builder;
    for (int variant = 0; variant < kVariants; ++variant)
    {
        SerializedSubProgram program = MakeVariant(variant, kNoBlobIndex);
        const std::string code = ProgramText(platform, variant);
        program.m_Code.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                              reinterpret_cast<const std::uint8_t*>(code.data() + code.size()));
        dynamic_array<std::uint8_t> entry;
        WriteBlobEntry(program, entry);
        builder.AddEntry(entry);
    }
    dynamic_array<std::uint8_t> blob;
    builder.Build(blob);
    return blob;
}

struct Fixture
{
    Fixture() : device(kGfxRendererOpenGLES3x)
    {
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
        if (!StartupInstallThrough(StartupStep::GraphicsDevice))
            FatalError("the engine did not start");
        // The registry and tags come before any variant is made, and the device is set before any
        // read, since the renderer decides which platform's blob the reader picks.
        InitKeywordRegistry();
        InitializeShaderTags();
        SetRealGfxDevice(&device);

        shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SerializedPass pass;
        pass.m_State.m_Name = "FORWARD";
        pass.m_ProgramMask = 0x6;
        for (int variant = 0; variant < kVariants; ++variant)
        {
            // Variants 0 to 24 go to the vertex stage and 25 to 49 to the fragment stage. The blob
            // index keeps counting across both, so each stage points at its own half of the blob.
            const int slot = variant < kVariants / 2 ? kProgramSlotVertex : kProgramSlotFragment;
            pass.m_Programs[slot].m_SubPrograms.push_back(MakeVariant(variant, std::uint32_t(variant)));
        }
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(pass);
        shader->GetParsedForm()->m_Name = "Bench/Lit";
        shader->GetParsedForm()->m_SubShaders.push_back(subShader);

        // The order of this list fixes the table indices: GLES3x is at 1, the index
        // BM_MemcpyAndLz4 decodes. Reordering the platforms means changing that index too.
        if (!BuildShaderBlobTable({{kShaderPlatformGLES20, ProgramBlob(kShaderPlatformGLES20)},
                                   {kShaderPlatformGLES3x, ProgramBlob(kShaderPlatformGLES3x)},
                                   {kShaderPlatformMetal, ProgramBlob(kShaderPlatformMetal)}},
                                  table))
            FatalError("the blob table could not be built");
        // The shader only borrows the table for the write below. The pointer is cleared
        // afterwards, before the shader is used as a read target.
        shader->SetBlobTableToWrite(&table);
        MemoryCacheWriter cacher(stored);
        BinaryWriteTransfer transfer;
        transfer.SetCacheWriter(cacher);
        shader->VirtualTransfer(transfer);
        transfer.FinishWriting();
        shader->SetBlobTableToWrite(nullptr);
    }

    NullGfxDevice device;
    Shader* shader = nullptr;
    ShaderBlobTable table;
    dynamic_array<std::uint8_t> stored;
    // Reused for every variant's entry, so each read overwrites the previous one and nothing may
    // rely on its contents between reads.
    SerializedSubProgram scratch;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The stored form read into `shader`, then every variant's entry read into
// one scratch record, as the shader builds its run-time programs.
int ReadShaderAndEntries(Fixture& fixture, Shader& shader)
{
    MemoryCacheReader cacher(fixture.stored);
    BinaryReadTransfer transfer(0, kMemShader);
    transfer.SetCacheReader(cacher, 0, fixture.stored.size());
    shader.VirtualTransfer(transfer);
    transfer.GetCacheReader().End();
    int read = 0;
    // Only the first subshader is walked because the fixture stores just one. Stages without
    // variants add nothing.
    for (const SerializedPass& pass : shader.GetParsedForm()->m_SubShaders[0].m_Passes)
        for (const SerializedProgram& stage : pass.m_Programs)
            for (const SerializedSubProgram& variant : stage.m_SubPrograms)
            {
                const std::uint8_t* first = nullptr;
                const std::uint8_t* end = nullptr;
                // On success, first and end delimit the variant's entry inside the shader's own
                // blob, so they are of use only while that blob stays in place. An entry that is
                // not found is left out of the count, and the callers compare the total with 50 to
                // notice it.
                if (GetProgramBlobEntry(shader.GetProgramBlob(), variant.m_BlobIndex, first, end))
                    read += ReadSubProgramFromBlobEntry(first, end, fixture.scratch);
            }
    return read;
}

// Read again and again into one shader (its storage reused).
void BM_ReadShader(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        const int read = ReadShaderAndEntries(fixture, *fixture.shader);
        if (read != kVariants)
            state.SkipWithError("a variant's entry did not read");
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fixture.stored.size()));
}
BENCHMARK(BM_ReadShader);

// Read into a new shader each time, as loading does (made and destroyed).
void BM_ReadShaderIntoNewObject(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        // Creation and destruction are inside the timed loop on purpose: the gap to BM_ReadShader
        // shows what fresh storage costs. The count is a plain int, so it can still be checked
        // after the shader is gone.
        Object* shader = Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register);
        const int read = ReadShaderAndEntries(fixture, *static_cast<Shader*>(shader));
        DestroySingleObject(shader);
        if (read != kVariants)
            state.SkipWithError("a variant's entry did not read");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fixture.stored.size()));
}
BENCHMARK(BM_ReadShaderIntoNewObject);

// The floor: the stored bytes copied, the platform's block decoded.
void BM_MemcpyAndLz4(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const ShaderBlobTable& table = fixture.table;
    const std::uint32_t index = 1;  // platform 9, as the reader chooses on renderer 11
    // Both buffers are allocated once, outside the loop, so the floor holds no allocation cost.
    std::vector<std::uint8_t> copy(fixture.stored.size());
    std::vector<char> decoded(table.decompressedLengths[index]);
    for (auto _ : state)
    {
        // Copies the whole stored form, with the compressed blobs of all three platforms, although
        // only one of them is decoded next.
        std::memcpy(copy.data(), fixture.stored.data(), fixture.stored.size());
        // LZ4 returns the number of bytes decoded, or a negative value for malformed input or too
        // small a destination. The offset and compressed length select one platform's block in the
        // shared byte array.
        const int produced =
            LZ4_decompress_safe(reinterpret_cast<const char*>(table.compressedBlob.bytes.data() + table.offsets[index]),
                                decoded.data(), int(table.compressedLengths[index]), int(decoded.size()));
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fixture.stored.size()));
}
BENCHMARK(BM_MemcpyAndLz4);
}  // namespace

BENCHMARK_MAIN();
