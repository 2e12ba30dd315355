/*
 * Converts a material's values between the saved maps and the built sheet, in both directions.
 * Towards the sheet, a value is written only after a lookup finds its id under the matching kind,
 * so applying overwrites entries and never adds one. Towards the saved maps, only missing ids are
 * inserted, so the author's values win over the shader's defaults. Textures enter the sheet as a
 * binding record filled from the texture at that moment, so a later change to the texture needs
 * another apply.
 */
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"

TextureBindingSource MakeTextureBindingSource(const Texture& texture)
{
    TextureBindingSource source;
    source.textureID = static_cast<std::int32_t>(texture.GetTextureID());
    source.deviceTextureID = source.textureID;
    source.textureDimension = texture.GetDimension();
    texture.GetTexelSize(source.texelWidth, source.texelHeight);
    source.dataWidth = texture.GetDataWidth();
    source.dataHeight = texture.GetDataHeight();
    source.deviceWidth = texture.GetGPUWidth();
    source.deviceHeight = texture.GetGPUHeight();
    // GetActiveTextureColorSpace is the texture's sRGB sampling, 0 in gamma space.
    const TextureDecodeValues decode =
        GetTextureDecodeValues(texture.GetLightmapFormat(), texture.GetActiveTextureColorSpace());
    source.decodeValues = Vector4f(decode.x, decode.y, decode.z, decode.w);
    return source;
}

void ApplySavedPropertiesToSheet(const OmbraPropertySheet& saved, ShaderPropertySheet& sheet)
{
    for (const auto& [id, value] : saved.m_Floats)
        if (sheet.FindPropertyIndex(id, kShaderPropertyFloat) >= 0)
            sheet.SetFloat(id, value);
    for (const auto& [id, color] : saved.m_Colors)
        if (sheet.FindPropertyIndex(id, kShaderPropertyVector) >= 0)
            sheet.SetVector(id, Vector4f(color.r, color.g, color.b, color.a));
    for (const auto& [id, env] : saved.m_TexEnvs)
    {
        // The lookup is by kind as well as id: an id saved as a texture but declared as a float is
        // skipped.
        if (sheet.FindPropertyIndex(id, kShaderPropertyTexture) < 0)
            continue;
        // A reference that resolves to nothing still writes its scale and offset, with a null
        // source in place of the texture.
        const Texture* texture = env.m_Texture.Resolve();
        if (texture != nullptr)
        {
            const TextureBindingSource source = MakeTextureBindingSource(*texture);
            sheet.SetTextureWithScaleOffset(id, &source, env.m_Scale, env.m_Offset);
        }
        else
            sheet.SetTextureWithScaleOffset(id, nullptr, env.m_Scale, env.m_Offset);
    }
}

bool AddSheetPropertiesToSaved(OmbraPropertySheet& saved, const ShaderPropertySheet& sheet)
{
    bool added = false;
    // emplace leaves an existing entry alone and reports whether it inserted; |= does not
    // short-circuit, so the insertion still runs once added is true.
    for (int i = sheet.GetKindBegin(kShaderPropertyFloat); i < sheet.GetKindEnd(kShaderPropertyFloat); ++i)
        added |= saved.m_Floats.emplace(sheet.GetNameID(i), sheet.GetFloatAtIndex(i)).second;
    for (int i = sheet.GetKindBegin(kShaderPropertyVector); i < sheet.GetKindEnd(kShaderPropertyVector); ++i)
    {
        // Companions belong to a texture entry and are saved through it below; taken here, they
        // would also become colours.
        if ((sheet.GetDescriptor(i) & kShaderPropertyCompanionBit) != 0)
            continue;
        const Vector4f v = sheet.GetVectorAtIndex(i);
        added |= saved.m_Colors.emplace(sheet.GetNameID(i), ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (int i = sheet.GetKindBegin(kShaderPropertyTexture); i < sheet.GetKindEnd(kShaderPropertyTexture); ++i)
    {
        if (saved.m_TexEnvs.count(sheet.GetNameID(i)) != 0)
            continue;
        OmbraTexEnv env;
        const int scaleOffset = sheet.GetTextureCompanionIndex(i, kTextureCompanionScaleOffset);
        if (scaleOffset >= 0)
        {
            // The companion packs scale in xy and offset in zw: (2, 3, 0.5, 0) gives scale (2, 3)
            // and offset (0.5, 0). Without one, the defaults of scale 1 and offset 0 stay.
            const Vector4f st = sheet.GetVectorAtIndex(scaleOffset);
            env.m_Scale = Vector2f(st.x, st.y);
            env.m_Offset = Vector2f(st.z, st.w);
        }
        saved.m_TexEnvs.emplace(sheet.GetNameID(i), env);
        added = true;
    }
    return added;
}
