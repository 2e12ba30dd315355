/*
 * Checks how a material for a built-in shader is handed out, once through a direct request with a
 * shader, a slot and a pass count, and once through an entry of the graphics settings. The slot
 * carries the material from one request to the next, so the tests compare the returned pointer
 * with the slot. Refusals are read from a report capture that has to exist before the request is
 * made.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"

namespace builtin_shader_materials_tests
{
using namespace camera_test;

using BuiltinShaderMaterials = CameraTest;

TEST_F(BuiltinShaderMaterials, ASecondRequestReturnsTheSameMaterialRetargetedToANewShader)
{
    Shader* first = MakeShader(PassesShader("Custom/Deferred", 2));
    Shader* second = MakeShader(PassesShader("Custom/Deferred2", 3));
    Material* slot = nullptr;
    Material* material = GetBuiltinShaderMaterial(PPtr<Shader>(first), slot, 2);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, slot);
    EXPECT_EQ(first, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());
    EXPECT_EQ(material, GetBuiltinShaderMaterial(PPtr<Shader>(first), slot, 2));
    // The second shader has 3 passes where 2 are asked for, so the count is a minimum. The pointer
    // stays the same while the shader underneath it changes.
    EXPECT_EQ(material, GetBuiltinShaderMaterial(PPtr<Shader>(second), slot, 2));
    EXPECT_EQ(second, material->GetShader());
}

TEST_F(BuiltinShaderMaterials, TooFewPassesOrNoShaderYieldNullAndLeaveTheSlot)
{
    Shader* onePass = MakeShader(PassesShader("Custom/OnePass", 1));
    Material* slot = nullptr;
    ReportCapture capture;
    EXPECT_EQ(nullptr, GetBuiltinShaderMaterial(PPtr<Shader>(onePass), slot, 2));
    EXPECT_EQ(nullptr, GetBuiltinShaderMaterial(PPtr<Shader>(), slot, 1));
    EXPECT_EQ(nullptr, slot);
    // Two requests were refused but one report arrived: too few passes is reported, an absent
    // shader is refused silently.
    ASSERT_EQ(1u, capture.Reports().size());
    EXPECT_EQ("This custom render path shader needs to have at least 2 passes.", capture.Reports()[0].message);
    EXPECT_EQ(kModeError, capture.Reports()[0].mode);
    EXPECT_EQ(onePass->GetInstanceID(), capture.Reports()[0].instanceID);
}

TEST_F(BuiltinShaderMaterials, SettingsMaterialsAskForThePassesTheirPassNeeds)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    SetGameManager(ManagerIndex::GraphicsSettings, settings);
    Shader* onePass = MakeShader(PassesShader("Custom/OnePass", 1));
    // Both entries point at the same one-pass shader, so a difference between the two results can
    // only come from the pass count each entry asks for.
    settings->m_Deferred.m_Shader.instanceID = onePass->GetInstanceID();
    settings->m_ScreenSpaceShadows.m_Shader.instanceID = onePass->GetInstanceID();
    ReportCapture capture;
    EXPECT_EQ(nullptr, GetBuiltinShaderSettingsMaterial(kBuiltinShaderDeferred));
    Material* shadows = GetBuiltinShaderSettingsMaterial(kBuiltinShaderScreenSpaceShadows);
    // Undone before the assertions, because a failing ASSERT leaves the test at once and would
    // pass the installed settings on to later tests.
    SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
    ResetBuiltinShaderSettingsMaterials();
    ASSERT_NE(nullptr, shadows);
    EXPECT_EQ(onePass, shadows->GetShader());
    EXPECT_EQ(1u, capture.Reports().size());
}
}  // namespace builtin_shader_materials_tests
