#pragma once
// Fixture of the tests that draw with real shaders on llvmpipe: the headless
// OpenGL ES device of the device tests, installed as the current device, with
// the shader run time started (keywords, tags, the pass state), and shaders
// compiled from their sources as the data builder compiles them.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

class GfxDevice;
class Shader;

namespace headless_gles
{
class ShaderDeviceTest : public HeadlessDeviceTest
{
protected:
    ShaderDeviceTest(int width, int height) : HeadlessDeviceTest(width, height) {}

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Derived fixtures return from their SetUp when `device` is null (no
    // surfaceless EGL here) and do their own clean-up before this TearDown.
    void SetUp() override;
    void TearDown() override;

    // The shader of a source under the assets folder (or of `text`, named by
    // `assetPath`), compiled, parsed on the device and registered as an
    // object. Shaders still alive at TearDown are destroyed there.
    Shader* CompileShader(const std::string& assetPath, const std::string& text = "");

private:
    static inline StartupScope* s_Startup = nullptr;
    std::vector<std::unique_ptr<BuiltShader>> m_Built;
    std::vector<int> m_Shaders;
    GfxDevice* m_Previous = nullptr;
};
}  // namespace headless_gles
