// The depth pass on llvmpipe: three cubes drawn with their shadow-caster
// pass into a depth texture, which a blit then shows as grey levels (near
// dark, far light); compared with a golden picture.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace depth_pass_gles_tests
{
// The fixture's device, both render textures, the projection's aspect (48 / 32 = 1.5) and the
// read-back share this size. Changing either number changes the picture, which then no longer
// matches the golden one.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

// A pass that places the vertices and writes one colour.
std::string ObjectPass(const char* header, const char* color)
{
    return std::string(header) + R"(
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 color;
void main()
{
    color = vec4()" +
           color + R"();
}
#endif
)";
}

// A forward pass that draws nothing of interest and the caster pass that
// writes depth only.
std::string CasterShader()
{
    // Both passes use the same vertex code, so they cover the same pixels. `ColorMask 0` stops the
    // caster's colour output, which leaves depth as its only result.
    return "#pragma shader \"Test/Caster\"\n#pragma subshader\n#pragma tags RenderType=Opaque\n" +
           ObjectPass("#pragma pass \"FORWARD\"\n#pragma tags LightMode=ForwardBase", "1.0") +
           ObjectPass("#pragma pass \"CASTER\"\n#pragma tags LightMode=ShadowCaster\n#pragma state ColorMask 0", "0.0");
}

// The depth texture's values as grey levels.
const char* const kShowDepthShader = R"(#pragma shader "Test/ShowDepth"
#pragma property _MainTex 2D "Depth" white
#pragma subshader
#pragma pass
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in vec2 uv;
out vec4 color;
void main()
{
    color = vec4(vec3(texture(_MainTex, uv).r), 1.0);
}
#endif
)";

// Keeps a scene scope alive for the test body, strictly inside the lifetime of the device that the
// base fixture sets up.
class DepthPassGLES : public camera_gles::CameraDeviceTest
{
protected:
    DepthPassGLES() : CameraDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        CameraDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        // The optional delays construction to this point. A plain member would be built with the
        // fixture, before the base SetUp has run.
        m_SceneScope.emplace();
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp, while the base fixture is still up. Resetting an empty
        // optional does nothing, so this also holds when SetUp returned early.
        m_SceneScope.reset();
        CameraDeviceTest::TearDown();
    }

    // Size and formats are set before Create, which builds the surfaces from them.
    RenderTexture* MakeTarget(RenderTextureFormat format, DepthBufferFormat depth)
    {
        RenderTexture* texture = Make<RenderTexture>();
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(kWidth);
        texture->SetHeight(kHeight);
        texture->SetColorFormat(int(format));
        texture->SetDepthFormat(int(depth));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed creation is
        // recorded and the texture is still returned.
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    std::optional<forward_scene::SceneScope> m_SceneScope;
};

TEST_F(DepthPassGLES, CubesIntoADepthTexture)
{
    // SetUp may have returned without a device and without a skip, in which case the body still
    // runs.
    if (device == nullptr)
        return;
    Shader* caster = CompileShader("Shaders/TestCaster.shader", CasterShader());
    Shader* show = CompileShader("Shaders/TestShowDepth.shader", kShowDepthShader);
    auto* mesh = Make<Mesh>();
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    forward_scene::FillCubeMesh(*mesh);
    // The cubes refer to the material by instance ID, and all three share this one and the mesh.
    const int material = Material::CreateMaterial(caster, 0)->GetInstanceID();
    forward_scene::ForwardRender render(Vector3f(0, 2.0f, -5.0f), Vector3f(0, 0, 0.5f));
    render.AddRenderer(forward_scene::MakeCube(*mesh, material, Vector3f(-1.4f, 0, -0.5f), 20.0f));
    render.AddRenderer(forward_scene::MakeCube(*mesh, material, Vector3f(0, 0, 1.0f), 45.0f));
    render.AddRenderer(forward_scene::MakeCube(*mesh, material, Vector3f(1.6f, 0, 2.5f), -30.0f));

    RenderTexture* depth = MakeTarget(RenderTextureFormat::Depth, DepthBufferFormat::Depth24);
    RenderTexture* shown = MakeTarget(RenderTextureFormat::RGBA8, DepthBufferFormat::None);
    RenderTexture::SetActive(depth);
    // Clears the target made active just above. Depth 1.0 is the farthest value, so pixels no cube
    // covers end up white.
    device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    Matrix4x4f projection;
    // Depth is not linear: with planes at 3 and 10, a point 5 units away stores 10/7 * (1 - 3/5) =
    // 0.57 and one 8 units away 0.89. A much closer near plane would push the cubes' greys
    // together near white.
    projection.SetPerspective(45.0f, float(kWidth) / float(kHeight), 3.0f, 10.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(render.GetWorldToCamera());
    // Taken after the last AddRenderer, as an earlier count would leave out cubes added later.
    const VisibleRendererSpan visible{nullptr, render.GetNodes(), render.GetNodeCount()};
    RenderDepthPassForAll(visible, ReplacementRecord{}, 0, GetShaderPassState());

    // The depth texture is still the active target, so the blit is told to bind `shown` itself;
    // otherwise it would sample the texture it draws into.
    BlitWithMaterial(GetShaderPassState(), depth, shown, 0, *Material::CreateMaterial(show, 0), 0,
                     kBlitSetMainTexture | kBlitSetRenderTarget, -1);
    Image drawn(1, 1, kTexFormatRGBA32);
    ReadBack(shown, kWidth, kHeight, drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/DepthPassCubes.png");
}
}  // namespace depth_pass_gles_tests
