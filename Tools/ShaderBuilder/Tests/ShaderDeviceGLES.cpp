/*
 * Gives tests a headless OpenGL ES device on which shaders built from source become live Shader
 * objects. One StartupScope serves the whole suite, while each test installs the device and its
 * registries and takes them down in reverse order. CompileShader copies a build's parsed form and
 * OpenGL ES blob into a new Shader and notes its instance ID, by which TearDown destroys it while
 * the device is still current.
 */
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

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
        // Shaders are looked up by ID, so one that a test has already destroyed is passed over.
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
    std::vector<std::string> errors;
    auto& built = m_Built.emplace_back(std::make_unique<BuiltShader>());
    // An empty text means that assetPath names a file in the assets folder; otherwise it just
    // labels errors.
    const bool compiled = text.empty()
                              ? CompileShaderFile(OMBRA_ASSETS_FOLDER, assetPath, ShaderBuildOptions(), *built, errors)
                              : CompileShaderSource(assetPath, text, ShaderBuildOptions(), *built, errors);
    EXPECT_TRUE(compiled) << (errors.empty() ? "" : errors[0]);
    auto* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    *shader->GetParsedForm() = built->parsedForm;
    shader->GetProgramBlob().assign(built->glesBlob.begin(), built->glesBlob.end());
    // Parsing has to wait until both the parsed form and the blob are in place.
    shader->ResetToUnparsed();
    shader->EnsureParsed();
    m_Shaders.push_back(shader->GetInstanceID());
    return shader;
}
}  // namespace headless_gles
