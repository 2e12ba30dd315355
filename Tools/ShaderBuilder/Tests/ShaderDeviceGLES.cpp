#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

#include <map>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace headless_gles
{
void ShaderDeviceTest::SetUpTestSuite()
{
    s_Startup = new StartupScope(StartupStep::GraphicsDevice);
}

void ShaderDeviceTest::TearDownTestSuite()
{
    delete s_Startup;
    s_Startup = nullptr;
}

void ShaderDeviceTest::SetUp()
{
    ASSERT_TRUE(s_Startup->Succeeded());
    HeadlessDeviceTest::SetUp();
    if (IsSkipped() || device == nullptr)
        return;
    InitKeywordRegistry();
    InitializeShaderTags();
    InstallGfxDeviceGLES();
    m_Previous = SetGfxDevice(device.get());
    CreateShaderPassState();
}

void ShaderDeviceTest::TearDown()
{
    if (device != nullptr)
    {
        for (int id : m_Shaders)
            if (Object* shader = InstanceIDToObject(id))
                DestroySingleObject(shader);
        m_Shaders.clear();
        UnloadErrorShaderRuntime();
        DestroyShaderPassState();
        SetGfxDevice(m_Previous);
        RemoveGfxDeviceGLES();
        CleanupShaderTags();
        CleanupKeywordRegistry();
    }
    HeadlessDeviceTest::TearDown();
}

Shader* ShaderDeviceTest::CompileShader(const std::string& assetPath, const std::string& text)
{
    // A source under the assets folder is compiled once per process: the
    // build does not depend on the device, only parsing it does.
    static std::map<std::string, BuiltShader> s_BuiltFiles;
    const BuiltShader* built = nullptr;
    std::vector<std::string> errors;
    if (!text.empty())
    {
        built = m_Built.emplace_back(std::make_unique<BuiltShader>()).get();
        EXPECT_TRUE(CompileShaderSource(assetPath, text, ShaderBuildOptions(), *m_Built.back(), errors))
            << (errors.empty() ? "" : errors[0]);
    }
    else if (auto found = s_BuiltFiles.find(assetPath); found != s_BuiltFiles.end())
        built = &found->second;
    else
    {
        BuiltShader compiled;
        const bool compiledFile = CompileShaderFile(OMBRA_ASSETS_FOLDER, assetPath, ShaderBuildOptions(), compiled, errors);
        EXPECT_TRUE(compiledFile) << (errors.empty() ? "" : errors[0]);
        if (compiledFile)
            built = &s_BuiltFiles.emplace(assetPath, std::move(compiled)).first->second;
        else
            built = m_Built.emplace_back(std::make_unique<BuiltShader>(std::move(compiled))).get();
    }
    auto* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    *shader->GetParsedForm() = built->parsedForm;
    shader->GetProgramBlob().assign(built->glesBlob.begin(), built->glesBlob.end());
    shader->ResetToUnparsed();
    shader->EnsureParsed();
    m_Shaders.push_back(shader->GetInstanceID());
    return shader;
}
}  // namespace headless_gles
