#pragma once
// What the lighting tests share: the camera fixture (recording device, pass
// state, texture objects) with the engine's built-in textures made, and
// readers of the device's built-in values and of keyword sets by name.

#include <string>
#include <vector>

#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace lighting_test
{
class LightingTest : public camera_test::CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ASSERT_TRUE(InitializeBuiltinTextures());
    }
    void TearDown() override
    {
        ForgetBuiltinTextures();
        CameraTest::TearDown();
    }

    static Vector4f BuiltinVector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVector(index);
    }
    static BuiltinTextureValue& BuiltinTexture(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTexture(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().textures[index];
    }
    static int32_t WhiteID() { return int32_t(GetBuiltinTextures().white->GetTextureID()); }

    // The names of the keywords of `set` among `names`, in that order.
    static std::vector<std::string> Enabled(const ShaderKeywordSet& set, std::vector<const char*> names)
    {
        std::vector<std::string> enabled;
        for (const char* name : names)
            if (set.IsEnabled(GetOrCreateKeywordIndex(name)))
                enabled.push_back(name);
        return enabled;
    }
};
}  // namespace lighting_test
