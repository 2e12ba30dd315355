// The font object: construction, destruction, reset, awakening and the
// texture it draws from.

#include "Runtime/MeshRendering/Text/Font.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/Text/FontFaces.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"

namespace TextRendering
{
OMBRA_BIND_OBJECT_CLASS(Font, &Font::InitializeClass, nullptr, &Font::CleanupClass);

FontImpl::FontImpl(Font& owner, MemoryLabel label)
    : m_CharacterRects(label), m_FontData(label), m_Owner(owner), m_FaceCache(OMBRA_NEW(FontFaceCache, kMemFont)())
{
    // A default-constructed set iterator may not be compared or advanced, so the search starts at
    // end(). That iterator stays valid while candidates are inserted or erased.
    m_SearchPosition = m_Candidates.end();
}

FontImpl::~FontImpl()
{
    // The faces read m_FontData in place: they close first.
    OMBRA_DELETE(m_FaceCache, kMemFont);
}

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Impl(OMBRA_NEW(FontImpl, label)(*this, label))
{
}

Font::~Font()
{
    OMBRA_DELETE(m_Impl, GetMemoryLabel());
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    // Zero is not kDynamicFont (-2), so IsDynamic() is false and a reset font counts as static.
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

void Font::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_Impl->AwakeFromLoad(awakeMode);
}

int32_t Font::GetTextureInstanceID() const
{
    if (Texture* texture = m_Texture.Resolve())
        return texture->GetInstanceID();
    if (Material* material = m_DefaultMaterial.Resolve())
    {
        const FastPropertyName mainTex("_MainTex");
        Texture* texture = material->GetTexture(mainTex.index);
        // A material that resolves ends the search, even when it has no main texture.
        return texture != nullptr ? texture->GetInstanceID() : 0;
    }
    return 0;
}

void FontImpl::AwakeFromLoad(int awakeMode)
{
    // A negative scale holds minus the column count. With 16 columns and a 256 pixel texture, -16
    // becomes 16 / 256 = 0.0625, each quad becomes 16 by -16 pixels, and advances and line spacing
    // are multiplied by 16. The result is positive, so a later awake does not convert again.
    // Without a usable texture the scale is 1.
    if (m_PixelScale < 0.0f)
    {
        // A converted grid font: its cells span the texture width divided by
        // the column count.
        Object* object = InstanceIDToObject(m_Owner.GetTextureInstanceID());
        auto* texture = object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
        const int dataWidth = texture != nullptr ? texture->GetDataWidth() : 0;
        m_PixelScale = texture != nullptr && dataWidth > 0 ? -m_PixelScale / float(dataWidth) : 1.0f;
        for (CharacterInfo& record : m_CharacterRects)
        {
            record.vert = Rectf(0.0f, 0.0f, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
            record.advance /= m_PixelScale;
        }
        m_Owner.SetLineSpacing(m_Owner.GetLineSpacing() / m_PixelScale);
    }
    RebuildCharacterCache();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            // Face lookup walks this list, so it gets one entry. LoadFontFaces may still put the
            // family of the font data in front of it.
            m_FontNames.emplace_back("Arial");
        }
        LoadFontFaces();
        ResetCachedTexture();
        // Mode 0 notifies scripts here and also rebuilds the text meshes below. Mode 1 only
        // notifies, and mode 2 only rebuilds.
        if (awakeMode == 0 || (awakeMode & 1) != 0)
            InvokeTextureRebuilt();
    }
    if ((awakeMode & 1) == 0)
        RebuildAllTextMeshes();
}
}  // namespace TextRendering
