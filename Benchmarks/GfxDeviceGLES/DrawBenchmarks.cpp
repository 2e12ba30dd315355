// OpenGL ES device draw figures, for a typical scene: 64 objects per frame,
// each with its own world matrix, two programs and four textures shared among
// them (objects sorted by program, then texture, as a renderer submits them),
// one indexed range of 36 indices from shared vertex and index buffers.
// Counters: time_per_draw (seconds per draw).
// - Draw/fake: the device on the fake GL table (every GL call is a recording
//   function): the device's own CPU cost. Counters: GL calls per draw, and the
//   texture-bind cache hit rate (binds the cache absorbed / binds asked for).
// - Draw/llvmpipe: the same scene on Mesa through surfaceless EGL, finished
//   each frame (glFinish): what a software GPU adds.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/GpuProgramGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Times frames of one fixed scene on the GLES device, first over a recording GL table and then
// over a real context. Both benchmarks build a Scene, call DrawFrame once per iteration and turn
// the returned draw counts into counters, so the two differ in the shell, the GL functions and the
// closing glFinish. Shell hooks and graphics caps are process-wide state: each benchmark sets up
// its shell, resets the caps and then creates the device. The shell is declared before the Scene,
// so reverse destruction takes the device down while the shell still exists.
constexpr int kObjects = 64;
constexpr int kPrograms = 2;
constexpr int kTextures = 4;

// One text serves both stages, with the VERTEX and FRAGMENT macros selecting the half to compile.
// The literal starts with #version on its first line because GLSL accepts nothing but blanks and
// comments before it. Each matrix is an array of four vec4 columns, and the uniform names have to
// agree with the table in DrawFake and with the "_Tint" lookup in MakeParameters.
constexpr char kProgramText[] = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] *
                 in_POSITION0.y + hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z +
                 hlslcc_mtx4x4ombra_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3];
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Tint;
in vec2 uv;
out vec4 color;
void main() { color = texture(_MainTex, uv) * _Tint; }
#endif
)";

// Owns the device and what is made on it. Call DrawFrame only after Build has returned true; the
// destructor also handles a Scene whose device was never created.
struct Scene
{
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<GpuProgram> programs[kPrograms];
    GpuProgramCreateInfo infos[kPrograms];
    // One ready-made parameter block per program and texture pair, filled in Build so that a frame
    // passes pointers and serialises nothing itself.
    std::vector<std::uint8_t> parameters[kPrograms][kTextures];
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    // Each program overwrites this in Build, and the last value serves every draw. That holds
    // because both programs come from the same text and so read the same vertex inputs.
    std::uint32_t channelMask = 0;

    // Takes ownership of the device at once, so the caller has nothing to free when this returns
    // false.
    bool Build(GfxDeviceGLES* created)
    {
        device.reset(created);
        if (device == nullptr)
            return false;
        std::vector<std::uint8_t> texels(16 * 16 * 4, 200);
        // Ids 700 to 703 are used again in the parameter blocks and in the destructor; the three
        // loops must keep the same base and count.
        for (int t = 0; t < kTextures; ++t)
            device->UploadTexture2D(TextureID(700 + t), 2, texels.data(), int(texels.size()), 16, 16, kTexFormatRGBA32,
                                    1, 1, 0, 0);
        for (int p = 0; p < kPrograms; ++p)
        {
            // The size includes the literal's terminating zero, since sizeof counts it.
            programs[p].reset(device->CreateGlslProgram(
                kGlslProgramKind, reinterpret_cast<const std::uint8_t*>(kProgramText), sizeof(kProgramText), infos[p]));
            // The parameter layout is checked here because MakeParameters dereferences it just
            // below and DrawFrame passes it on for every object.
            if (!programs[p]->IsSupported() || infos[p].createdParameters == nullptr)
                return false;
            channelMask = static_cast<GlslGpuProgramGLES*>(programs[p].get())->GetChannelMask();
            for (int t = 0; t < kTextures; ++t)
                parameters[p][t] = MakeParameters(*infos[p].createdParameters, TextureID(700 + t));
        }
        // A cube: 24 vertices of position and uv, 36 indices.
        std::vector<float> vertexData(24 * 5, 0.5f);
        // The indices run 0 to 23 and then 0 to 11, so none points past the 24 vertices. At two
        // bytes each they fill 72 bytes.
        std::vector<std::uint16_t> indexData(36);
        for (int i = 0; i < 36; ++i)
            indexData[std::size_t(i)] = std::uint16_t(i % 24);
        GfxBufferDesc desc;
        desc.size = vertexData.size() * sizeof(float);
        vertices = device->CreateBuffer(desc, vertexData.data(), 0);
        // The descriptor is reused, so both target and size must change before the index buffer is
        // created.
        desc.target = kGfxBufferTargetIndex;
        desc.size = indexData.size() * 2;
        indices = device->CreateBuffer(desc, indexData.data(), 0);
        VertexChannelsLayout layout;
        // Position takes three floats from byte 0 and uv two floats from byte 12, which makes 20
        // bytes per vertex. DrawFrame's stream stride has to match.
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
        declaration = device->GetVertexDeclaration(layout);
        return true;
    }
    // Everything is given back through the device before the device itself goes. release() hands
    // each program to DestroyGpuProgram, so the unique_ptr does not delete it a second time.
    ~Scene()
    {
        if (device == nullptr)
            return;
        device->DeleteBuffer(vertices, 0);
        device->DeleteBuffer(indices, 0);
        for (auto& program : programs)
            device->DestroyGpuProgram(program.release());
        for (int t = 0; t < kTextures; ++t)
            device->DeleteTexture(TextureID(700 + t));
        device.reset();
    }

    // Serialises one block as 32-bit words: value records, an end mark, one more end mark per
    // constant buffer, the texture count, three words per texture and the closing mark. With one
    // _Tint, no constant buffers and one texture that is 5 + 1 + 0 + 1 + 3 + 1 = 11 words, or 44
    // bytes.
    static std::vector<std::uint8_t> MakeParameters(const GpuProgramParameters& layout, TextureID texture)
    {
        std::vector<std::uint32_t> words;
        const float tint[4] = {1.0f, 0.9f, 0.8f, 1.0f};
        for (std::size_t i = 0; i < layout.m_Values.size(); ++i)
            if (layout.m_Values[i].m_NameID == ShaderPropertyId("_Tint"))
            {
                // The header word holds the value's index in its low half and 1 in its high half:
                // index 2 gives 0x00010002. Four words of float data follow it.
                words.push_back((1u << 16) | std::uint32_t(i));
                for (float f : tint)
                {
                    std::uint32_t bits;
                    // Copies the float's bit pattern, as a cast would convert 0.9f to 0. 1.0f is
                    // stored as 0x3F800000.
                    std::memcpy(&bits, &f, 4);
                    words.push_back(bits);
                }
            }
        words.push_back(kParameterBlockEnd);
        for (std::size_t i = 0; i < layout.m_ConstantBuffers.size(); ++i)
            words.push_back(kParameterBlockEnd);
        words.push_back(std::uint32_t(layout.m_Textures.size()));
        // Every texture slot of the layout receives the same texture id.
        for (const auto& parameter : layout.m_Textures)
        {
            words.push_back(std::uint32_t(parameter.m_Index));
            words.push_back(std::uint32_t(-1));
            words.push_back(texture);
        }
        words.push_back(kParameterBufferEnd);
        std::vector<std::uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }

    // One frame of the scene; answers the draws made.
    int DrawFrame()
    {
        device->BeginFrame();
        Matrix4x4f view;
        view.SetIdentity();
        device->SetViewMatrix(view);
        DrawBuffersRange range;
        range.indexCount = 36;
        range.vertexCount = 24;
        const VertexStreamSource stream{vertices, 20, 0};
        int object = 0;
        // 64 / (2 * 4) gives 8 objects per program and texture pair. The division truncates, so
        // kObjects must stay a multiple of 8, or fewer objects are drawn than DrawFake counts as
        // bind requests.
        for (int p = 0; p < kPrograms; ++p)
            for (int t = 0; t < kTextures; ++t)
                for (int i = 0; i < kObjects / (kPrograms * kTextures); ++i, ++object)
                {
                    // Only the first slot is given; aggregate initialisation leaves the other
                    // stages null in all three arrays.
                    GpuProgram* bound[kShaderStageCount] = {programs[p].get()};
                    const GpuProgramParameters* layouts[kShaderStageCount] = {infos[p].createdParameters};
                    const std::uint8_t* blocks[kShaderStageCount] = {parameters[p][t].data()};
                    // Set again for every object even when nothing changed, so the device's
                    // handling of repeated state is part of the figure.
                    device->SetShadersThreadable(bound, layouts, blocks);
                    Matrix4x4f world;
                    // Places the objects on a grid of eight columns: object 19 lands in column 3,
                    // row 2, at (0.3, 0.2, 0).
                    world.SetTranslate(Vector3f(float(object % 8) * 0.1f, float(object / 8) * 0.1f, 0.0f));
                    device->SetWorldMatrix(world);
                    device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, int(channelMask));
                }
        device->EndFrame();
        return object;
    }
};

// The shell stand-in of the fake GL: a context that always exists.
class FakeShell final : public GLESShellHooks
{
public:
    // Installs itself and keeps the hooks it replaced for the destructor to restore, so nested
    // shells must end in reverse order.
    FakeShell() : m_Previous(g_GLESShellHooks.Set(this)) {}
    ~FakeShell() override { g_GLESShellHooks.Set(m_Previous); }
    bool CreateContext(int) override { return true; }
    void MakeMainContextCurrent() override {}
    void ClearCurrentContext() override {}
    void ReleaseContext() override {}
    GLESBackBufferInfo GetBackBuffer() override { return {7, 256, 256, true, true}; }
    void PresentFrame() override {}
    void* GetCurrentNativeContext() override { return reinterpret_cast<void*>(std::uintptr_t(0x1000)); }

private:
    GLESShellHooks* m_Previous;
};

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the process-wide setup runs behind a flag.
void PrepareProcess()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    InitializeFastPropertyNames();
    if (!HasTextureIdMap())
        CreateTextureIdMap();
}

void DrawFake(benchmark::State& state)
{
    PrepareProcess();
    fake_gles::Reset();
    // Must be in place before Build creates the programs. The last number is the location: each
    // four-element array takes four, so the matrices hold 0 to 3 and 4 to 7, and the next uniforms
    // follow at 8 and 9.
    fake_gles::Get().uniforms = {
        {"hlslcc_mtx4x4ombra_ObjectToWorld[0]", 4, GL_FLOAT_VEC4, 0},
        {"hlslcc_mtx4x4ombra_MatrixVP[0]", 4, GL_FLOAT_VEC4, 4},
        {"_MainTex", 1, GL_SAMPLER_2D, 8},
        {"_Tint", 1, GL_FLOAT_VEC4, 9},
    };
    FakeShell shell;
    ResetGraphicsCaps();
    Scene scene;
    if (!scene.Build(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &fake_gles::Resolve))))
    {
        state.SkipWithError("the device or its programs could not be made on the fake GL");
        return;
    }
    std::int64_t draws = 0, calls = 0, bindRequests = 0, binds = 0;
    for (auto _ : state)
    {
        // Empties the log so that the counts below cover this frame alone, without the calls Build
        // made.
        fake_gles::ClearCalls();
        draws += scene.DrawFrame();
        calls += std::int64_t(fake_gles::Get().calls.size());
        binds += std::int64_t(fake_gles::CallsStartingWith("glBindTexture").size());
        // One texture per object is asked for. If binds happened only when the texture changes, a
        // frame would make 8 of them and the hit rate would be 1 - 8/64 = 0.875.
        bindRequests += kObjects;
    }
    // The rate flag divides draws by elapsed seconds and the invert flag turns that into seconds
    // per draw: 640 draws in 0.0032 s give 0.000005.
    state.counters["time_per_draw"] =
        benchmark::Counter(double(draws), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gl_calls_per_draw"] = double(calls) / double(std::max<std::int64_t>(draws, 1));
    state.counters["texture_bind_hit_rate"] = 1.0 - double(binds) / double(std::max<std::int64_t>(bindRequests, 1));
    ResetGraphicsCaps();
}
BENCHMARK(DrawFake)->Name("Draw/fake")->Unit(benchmark::kMicrosecond);

void DrawLlvmpipe(benchmark::State& state)
{
    PrepareProcess();
    // The final 0 keeps a value already present in the environment. This has to come before the
    // shell, which brings EGL up.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    headless_gles::HeadlessShell shell(256, 256);
    if (!shell.IsAvailable())
    {
        state.SkipWithError("no surfaceless EGL on this machine");
        return;
    }
    ResetGraphicsCaps();
    Scene scene;
    if (!scene.Build(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x))))
    {
        state.SkipWithError("the device or its programs could not be made on llvmpipe");
        return;
    }
    std::int64_t draws = 0;
    for (auto _ : state)
    {
        draws += scene.DrawFrame();
        // Waits until the frame is fully rendered. Without it an iteration could end with work
        // still queued, and the time would cover little more than submission.
        scene.device->GetApi().gl.glFinish();
    }
    state.counters["time_per_draw"] =
        benchmark::Counter(double(draws), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ResetGraphicsCaps();
}
BENCHMARK(DrawLlvmpipe)->Name("Draw/llvmpipe")->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
