// The deferred shading path on the engine's Metal device over the Metal
// stand-in: the 3-D scene of DeferredSceneSupport.h rendered by its camera,
// with the engine's shaders (their Metal entries given a small program of
// the stand-in each), and the frame's command buffer read back. A Metal GPU
// removes hidden surfaces itself and samples the G-buffer's depth directly:
// the G-buffer is one pass of four colour targets over the camera's depth,
// nothing copies that depth, and the lights draw against it.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/RenderLoops/Tests/DeferredSceneSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace deferred_metal_tests
{
using namespace metal_device_test_support;
using deferred_scene::kHeight;
using deferred_scene::kWidth;

// The stand-in compiles any source that declares its entry points.
constexpr char kStandInSource[] = "#include <metal_stdlib>\nusing namespace metal;\n"
                                  "vertex float4 vs_main(uint id [[vertex_id]]) { return float4(0); }\n"
                                  "fragment half4 fs_main() { return half4(1); }\n";

// The builder's Metal entries carry the reflection of each program and no
// code: each gets the stand-in program of its stage (the device's program
// blob: source offset, entry name, source).
dynamic_array<std::uint8_t> WithStandInPrograms(const dynamic_array<std::uint8_t>& metalBlob)
{
    ProgramBlobBuilder builder;
    for (std::uint32_t i = 0; i < GetProgramBlobEntryCount(metalBlob); ++i)
    {
        const std::uint8_t* first = nullptr;
        const std::uint8_t* end = nullptr;
        SerializedSubProgram program;
        if (!GetProgramBlobEntry(metalBlob, i, first, end) || !ReadSubProgramFromBlobEntry(first, end, program))
        {
            ADD_FAILURE() << "Metal entry " << i;
            builder.AddEntry(dynamic_array<std::uint8_t>(kMemDynamicArray));
            continue;
        }
        const char* entry = program.m_GpuProgramType == 23 ? "vs_main" : "fs_main";
        const std::size_t nameLength = std::strlen(entry) + 1;
        const std::uint32_t offset = std::uint32_t(4 + nameLength);
        std::vector<std::uint8_t> code(offset + std::strlen(kStandInSource));
        std::memcpy(code.data(), &offset, 4);
        std::memcpy(code.data() + 4, entry, nameLength);
        std::memcpy(code.data() + offset, kStandInSource, std::strlen(kStandInSource));
        program.m_Code.assign(code.data(), code.data() + code.size());
        dynamic_array<std::uint8_t> bytes(kMemDynamicArray);
        WriteBlobEntry(program, bytes);
        builder.AddEntry(bytes);
    }
    dynamic_array<std::uint8_t> blob(kMemDynamicArray);
    builder.Build(blob);
    return blob;
}

class DeferredMetal : public MetalDeviceTest
{
protected:
    DeferredMetal() : MetalDeviceTest({}, kWidth, kHeight) {}

    static void SetUpTestSuite() { s_Startup = new StartupScope(StartupStep::GraphicsDevice); }
    static void TearDownTestSuite()
    {
        delete s_Startup;
        s_Startup = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Startup->Succeeded());
        m_SavedCaps = GetGraphicsCaps();  // the device writes its own
        InitKeywordRegistry();
        InitializeShaderTags();
        InstallGfxDeviceMetal();
        CreateTextureIdMap();
        CreateDevice();
        m_Previous = SetGfxDevice(&Device());
        CreateShaderPassState();
        InstallTextureObjects();
    }
    void TearDown() override
    {
        RemoveTextureObjects();
        UnloadErrorShaderRuntime();
        DestroyShaderPassState();
        SetGfxDevice(m_Previous);
        Device().EndMetalRenderPass();
        DestroyDevice();
        DestroyTextureIdMap();
        RemoveGfxDeviceMetal();
        CleanupShaderTags();
        CleanupKeywordRegistry();
        GetGraphicsCaps() = m_SavedCaps;
    }

    static deferred_scene::CompileShader Compiler()
    {
        return [](const std::string& path) -> Shader* {
            BuiltShader built;
            std::vector<std::string> errors;
            const bool compiled = CompileShaderFile(OMBRA_ASSETS_FOLDER, path, ShaderBuildOptions(), built, errors);
            EXPECT_TRUE(compiled) << (errors.empty() ? path : errors[0]);
            if (!compiled)
                return nullptr;
            auto* shader = static_cast<Shader*>(
                Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
            *shader->GetParsedForm() = built.parsedForm;
            const dynamic_array<std::uint8_t> programs = WithStandInPrograms(built.metalBlob);
            shader->GetProgramBlob().assign(programs.begin(), programs.end());
            shader->ResetToUnparsed();
            shader->EnsureParsed();
            return shader;
        };
    }

    // The render passes of the one frame the scene was rendered in.
    std::vector<RenderPassRecord> RenderOneFrame(deferred_scene::DeferredSceneScope& scope)
    {
        Shell().frames.clear();
        scope.Render();
        Device().PresentFrame();
        Mtl().WaitUntilIdle();
        std::vector<RenderPassRecord> passes;
        EXPECT_EQ(Shell().frames.size(), 1u);
        for (const auto& frame : Shell().frames)
            for (const PassRecord& pass : frame->GetPasses())
            {
                if (const auto* render = std::get_if<RenderPassRecord>(&pass))
                    passes.push_back(*render);
                if (std::holds_alternative<BlitPassRecord>(pass))
                    ++m_BlitPasses;
            }
        return passes;
    }

    static int ColorTargetCount(const RenderPassRecord& pass)
    {
        int count = 0;
        for (const AttachmentRecord& attachment : pass.colorAttachments)
            count += attachment.texture ? 1 : 0;
        return count;
    }

    int m_BlitPasses = 0;

private:
    static inline StartupScope* s_Startup = nullptr;
    GfxDevice* m_Previous = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(DeferredMetal, TheGBufferIsOnePassOfFourTargetsWhoseDepthTheLightsReadUncopied)
{
    deferred_scene::DeferredSceneScope scope(Compiler(), deferred_scene::SceneOptions());
    ASSERT_NE(scope.lit, nullptr);
    const std::vector<RenderPassRecord> passes = RenderOneFrame(scope);
    EXPECT_TRUE(Mtl().GetValidationErrors().empty()) << Mtl().GetValidationErrors().front();

    // One pass draws into four colour targets: the G-buffer, its four
    // opaque objects, over cleared targets and a cleared depth and stencil.
    std::vector<const RenderPassRecord*> gbuffer;
    for (const RenderPassRecord& pass : passes)
        if (ColorTargetCount(pass) == 4)
            gbuffer.push_back(&pass);
    ASSERT_EQ(gbuffer.size(), 1u);
    const RenderPassRecord& first = *gbuffer[0];
    EXPECT_EQ(first.draws.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(testing::Message() << "target " << i);
        EXPECT_NE(first.colorAttachments[i].loadAction, MTLLoadAction::Load) << "nothing of the last frame is read";
        EXPECT_EQ(first.colorAttachments[i].storeAction, MTLStoreAction::Store);
    }
    ASSERT_TRUE(first.depthAttachment.texture);
    EXPECT_EQ(first.depthAttachment.loadAction, MTLLoadAction::Clear);
    EXPECT_EQ(first.stencilAttachment.loadAction, MTLLoadAction::Clear);
    EXPECT_EQ(first.depthAttachment.storeAction, MTLStoreAction::Store) << "the lights test and read it";

    // Nothing copies the depth; every later pass that draws tests the same
    // depth and stencil, kept from the G-buffer pass.
    EXPECT_EQ(m_BlitPasses, 0);
    int drawnAfter = 0;
    int readsDepth = 0;
    bool after = false;
    for (const RenderPassRecord& pass : passes)
    {
        if (&pass == gbuffer[0])
        {
            after = true;
            continue;
        }
        if (!after || pass.draws.empty())
            continue;
        SCOPED_TRACE(pass.label);
        EXPECT_EQ(pass.depthAttachment.texture.Get(), first.depthAttachment.texture.Get());
        EXPECT_EQ(pass.depthAttachment.loadAction, MTLLoadAction::Load);
        EXPECT_EQ(pass.stencilAttachment.loadAction, MTLLoadAction::Load);
        drawnAfter += int(pass.draws.size());
        for (const DrawRecord& draw : pass.draws)
            for (const Ref<MTLTexture>& texture : draw.state.fragmentTextures)
                readsDepth += texture.Get() == first.depthAttachment.texture.Get() ? 1 : 0;
    }
    EXPECT_GT(readsDepth, 0) << "the lights sample the depth they test against";
    // The default reflection and the probe, the copy into the lighting
    // target, the three lights (and their volume marks) and the final pass.
    EXPECT_GE(drawnAfter, 7);
}
}  // namespace deferred_metal_tests
