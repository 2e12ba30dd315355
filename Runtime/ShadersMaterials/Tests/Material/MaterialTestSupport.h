#pragma once
// What the material tests share: the shader asset fixture (recording device,
// pass state, name map) plus a "Unlit/Color"-like shader whose culling reads
// the property "_Cull" (so "_Cull" changes the render-state key) and which
// declares a colour, a float and a texture, and an error shader.

#include <initializer_list>

#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Tests/Shader/ShaderAssetTestSupport.h"

namespace material_test
{
using namespace shader_asset_test;

inline SerializedProperty DeclaredProperty(const char* name, int type, std::initializer_list<float> value)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = type;
    int i = 0;
    for (float component : value)
        property.m_DefValue[i++] = component;
    if (type == kSerializedPropertyTexture)
        property.m_DefTexture.m_TexDim = 2;
    return property;
}

class MaterialTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        error = InstallErrorShader();
        color = MakeShader(ColorShader("Unlit/Color"));
    }

    // One pass, culling from "_Cull"; declares "_Color" (1, 1, 1, 1),
    // "_Glossiness" 0.5, "_Cull" 2 and the 2-D texture "_MainTex"; queue
    // "Transparent" when asked.
    static SerializedShader ColorShader(const char* name, bool transparent = false)
    {
        SerializedPass pass = NormalPass("", name);
        pass.m_State.culling.name = FastPropertyName("_Cull");
        SerializedSubShader subShader = SubShaderOf({pass});
        if (transparent)
            subShader.m_Tags.tags.Set(ShaderTag::GetID("Queue"), ShaderTag::GetID("Transparent"));
        SerializedShader parsed = Named(name, {subShader});
        parsed.m_PropInfo.m_Props = {
            DeclaredProperty("_Color", kSerializedPropertyColor, {1.0f, 1.0f, 1.0f, 1.0f}),
            DeclaredProperty("_Glossiness", kSerializedPropertyFloat, {0.5f}),
            DeclaredProperty("_Cull", kSerializedPropertyFloat, {2.0f}),
            DeclaredProperty("_MainTex", kSerializedPropertyTexture, {}),
        };
        return parsed;
    }

    static std::int32_t Id(const char* name) { return ShaderPropertyId(name); }

    Shader* error = nullptr;
    Shader* color = nullptr;
};
}  // namespace material_test
