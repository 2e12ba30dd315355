// The stored form of a font (version 5) and of its glyph records (version 2),
// with the conversions of older versions and the checks every read ends with.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/Textures/Texture.h"

OMBRA_INSTANTIATE_TRANSFER(TextRendering::Font);

namespace TextRendering
{
namespace
{
constexpr TransferMetaFlags kFontMetaField = kHideInEditorMask;
constexpr int32_t kMaxStoredSpacing = 64;
constexpr int64_t kMaxGridCells = 65536;

// Old grid fonts: a kerning value per character as (character, advance).
struct GridKerning
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("pair")
    int32_t first = 0;
    float second = 0.0f;
};

template <class TransferFunction>
void GridKerning::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// Clamps a stored spacing into 0..64, reporting a value outside.
void ClampStoredSpacing(int32_t& value, const char* field, const char* fontName)
{
    if (value >= 0 && value <= kMaxStoredSpacing)
        return;
    ErrorStringFormat("Font '%s': %s %d is outside 0..%d and was clamped", fontName, field, value, kMaxStoredSpacing);
    value = std::clamp(value, 0, kMaxStoredSpacing);
}
}  // namespace

template <class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if (transfer.IsReading() && !transfer.IsStoredVersionCurrent())
        advance = vert.width;
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    FontImpl& impl = *m_Impl;
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kFontMetaField);
        transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", kFontMetaField);
        return;
    }

    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Held as an integer, stored as a float; a read truncates.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kFontMetaField);
    if (transfer.IsReading())
        m_FontSize = int32_t(std::clamp(fontSize, -2147483648.0f, 2147483520.0f));
    transfer.Transfer(m_Texture, "m_Texture", kFontMetaField);
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");
    if (!transfer.IsReading() && impl.IsDynamic())
    {
        // Rendered glyphs live only as long as the texture they are in.
        dynamic_array<CharacterInfo> none(kMemTempAlloc);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects");
    }
    StoredMap<KerningPair> kerning;
    if (!transfer.IsReading())
        kerning.entries = impl.m_KerningValues;
    transfer.Transfer(kerning, "m_KerningValues", kFontMetaField);
    if (transfer.IsReading())
        impl.m_KerningValues = std::move(kerning.entries);
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", kFontMetaField);
    transfer.Align();
    transfer.Transfer(impl.m_FontData, "m_FontData", kFontMetaField);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", kFontMetaField);
    transfer.Transfer(impl.m_Descent, "m_Descent", kFontMetaField);
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", kFontMetaField);
    transfer.Transfer(impl.m_FontNames, "m_FontNames", kFontMetaField);
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", kFontMetaField);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");

    if (!transfer.IsReading())
        return;
    if (transfer.IsStoredVersionAtMost(3))
        TransferGridFont(transfer);
    if (transfer.IsStoredVersionAtMost(4))
        impl.m_Descent = impl.m_Ascent - m_LineSpacing;
    if (transfer.IsStoredVersion(1))
        m_LineSpacing += 1.0f;
    ClampStoredSpacing(impl.m_CharacterSpacing, "m_CharacterSpacing", GetName());
    ClampStoredSpacing(impl.m_CharacterPadding, "m_CharacterPadding", GetName());
}

template <class TransferFunction>
void Font::TransferGridFont(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    std::vector<GridKerning> kerning;
    transfer.Transfer(kerning, "m_PerCharacterKerning");
    if (countX < 1 || countY < 1 || int64_t(countX) * countY > kMaxGridCells)
    {
        ErrorStringFormat("Font '%s': a grid of %d by %d characters is not readable; read as a plain font", GetName(),
                          countX, countY);
        return;
    }
    FontImpl& impl = *m_Impl;
    impl.m_PixelScale = -float(countX);
    const int32_t cells = countX * countY;
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo record;
        record.index = uint32_t(i);
        const float column = float(i % countX), row = float(i / countX);
        record.uv = Rectf(column / float(countX), 1.0f - row / float(countY) - 1.0f / float(countY),
                          1.0f / float(countX), 1.0f / float(countY));
        record.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        record.advance = 1.0f;
        for (const GridKerning& entry : kerning)
            if (entry.first - impl.m_AsciiStartOffset == i)
                record.advance = entry.second;
        record.size = 0;
        impl.m_CharacterRects.push_back(record);
    }
}
}  // namespace TextRendering
