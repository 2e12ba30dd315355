#pragma once
// What the shader asset tests share: the engine up to the graphics row with a
// recording device (OpenGL ES 3 renderer, program type 4 accepted) published
// as the process-wide one, a pass state, a name map installed as global
// manager 4, and small builders of parsed forms whose variants carry their
// code directly ("vertex:<name>", "fragment:<name>").

#include <string>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace shader_asset_test
{
using namespace stored_form_test;

// A variant whose code names it; type 4 (OpenGL ES 3), every tier.
inline SerializedSubProgram CodeVariant(const std::string& code)
{
    SerializedSubProgram variant;
    variant.m_GpuProgramType = 4;
    variant.m_Code.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                          reinterpret_cast<const std::uint8_t*>(code.data() + code.size()));
    return variant;
}

// A normal pass with one vertex and one fragment variant and the stored
// form's usual state (depth tested less-or-equal and written, back faces
// culled).
inline SerializedPass NormalPass(const char* name, const std::string& code = "pass")
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(1.0f);
    pass.m_State.culling = SerializedShaderFloatValue(2.0f);
    pass.m_ProgramMask = (1u << kProgramSlotVertex) | (1u << kProgramSlotFragment);
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.push_back(CodeVariant("vertex:" + code));
    pass.m_Programs[kProgramSlotFragment].m_SubPrograms.push_back(CodeVariant("fragment:" + code));
    return pass;
}

inline SerializedPass UsePass(const char* useName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = useName;
    return pass;
}

inline SerializedSubShader SubShaderOf(std::vector<SerializedPass> passes)
{
    SerializedSubShader subShader;
    subShader.m_Passes = std::move(passes);
    return subShader;
}

class ShaderAssetTest : public StoredFormTest
{
protected:
    void SetUp() override
    {
        StoredFormTest::SetUp();
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;
        caps.gles.supportedProgramTypeCount = 1;
        m_PreviousDevice = SetGfxDevice(&device);
        CreateShaderPassState();
        mapper = Make<ScriptMapper>();
        SetGameManager(ManagerIndex::ScriptMapper, mapper);
        ClearReportErrorOnceMessages();
    }
    void TearDown() override
    {
        UnloadErrorShaderRuntime();
        ClearPendingShaderReloads();
        SetGameManager(ManagerIndex::ScriptMapper, nullptr);
        object_test_support::DestroyEveryLiveObject();
        DestroyShaderPassState();
        SetGfxDevice(m_PreviousDevice);
        ResetGraphicsCaps();
        StoredFormTest::TearDown();
    }

    // A shader with the parsed form, registered in the name map under its
    // name, and parsed.
    Shader* MakeShader(const SerializedShader& parsed, bool registerName = true)
    {
        Shader* shader = Make<Shader>();
        *shader->GetParsedForm() = parsed;
        if (registerName)
            mapper->GetShaders().Add(PPtr<Shader>(shader), parsed.m_Name);
        Parse(*shader);
        return shader;
    }
    static void Parse(Shader& shader)
    {
        shader.ResetToUnparsed();
        shader.EnsureParsed();
    }
    static SerializedShader Named(const char* name, std::vector<SerializedSubShader> subShaders = {},
                                  const char* fallback = "")
    {
        SerializedShader parsed;
        parsed.m_Name = name;
        parsed.m_SubShaders = std::move(subShaders);
        parsed.m_FallbackName = fallback;
        return parsed;
    }
    // Installs a one-pass error shader.
    Shader* InstallErrorShader()
    {
        Shader* error =
            MakeShader(Named("Hidden/InternalErrorShader", {SubShaderOf({NormalPass("", "error")})}), false);
        SetErrorShader(error);
        return error;
    }

    // The GPU programs the device was asked to make, by code, in order.
    std::vector<std::string> CreatedPrograms() const
    {
        std::vector<std::string> created;
        for (const std::string& call : CanonicalizeGfxTrace(device.GetLog()))
            if (call.rfind("CreateGpuProgram(", 0) == 0)
                created.push_back(call);
        return created;
    }

    shaderlab_test::ProgramRecordingDevice device{kGfxRendererOpenGLES3x};
    ScriptMapper* mapper = nullptr;

private:
    GfxDevice* m_PreviousDevice = nullptr;
};
}  // namespace shader_asset_test
