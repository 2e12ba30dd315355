/*
 * Copies the picture rendered so far into pooled textures and publishes them as shader texture
 * properties. In a render loop PrepareForRenderLoop first makes a record without copying, and
 * ApplyInRenderLoop later copies and publishes from it; ApplyImmediately does both at once. Both
 * routes take their texture from GetGrabTexture and share the static state below: the current
 * default texture, the named ones, the postponed releases and the count of living maps.
 * ReleaseGrabTextures or ForgetGrabTextures ends the life of that state.
 */
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"

#include <algorithm>
#include <utility>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
// While the cameras are not installed: no current camera.
class NoGrabCameras final : public GrabPassCameraServices
{
public:
    Camera* GetCurrentCamera() override { return nullptr; }
    void GetGrabCameraInfo(Camera&, GrabCameraInfo&) override {}
};
NoGrabCameras s_NoGrabCameras;
}  // namespace

InstalledSlot<GrabPassCameraServices> g_GrabPassCameraServices{&s_NoGrabCameras};

namespace
{
constexpr const char* kGrabTextureName = "GrabPass Temp";
constexpr int kFilterBilinear = 1;

struct NamedGrabTexture
{
    // A resolved id: callers pass names through ResolveName first, so the -1 of an unnamed pass is
    // not stored.
    std::int32_t nameID;
    // Null when the pool gave no texture; the lookup passes over such an entry and ReleaseToPool
    // ignores it.
    RenderTexture* texture;
};

// The process-wide grab state.
FastPropertyName s_GrabTextureProperty("_GrabTexture");
RenderTexture* s_DefaultGrabTexture = nullptr;
dynamic_array<NamedGrabTexture> s_NamedGrabTextures(kMemDynamicArray);
// Replaced "_GrabTexture" textures whose release waits for the loops.
dynamic_array<RenderTexture*> s_DeferredReleases(kMemDynamicArray);
// A count and not a flag, because maps may overlap: when one of two is destroyed, releases are
// still postponed for the other.
int s_LiveGrabTextureMaps = 0;

std::int32_t ResolveName(std::int32_t nameID)
{
    // Maps and sheets are keyed by the real property id. Callers test for -1 on the unresolved id,
    // since afterwards the default can no longer be told apart.
    return nameID == -1 ? s_GrabTextureProperty.index : nameID;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// The rectangle a grab covers: the whole active render texture, else the
// camera's pixel rectangle.
RectInt GrabRect(const GrabCameraInfo& camera)
{
    // An active render texture wins over the camera's rectangle and is grabbed whole, from its
    // origin.
    if (RenderTexture* active = RenderTexture::GetActive(0))
        return RectInt{0, 0, active->GetDataWidth(), active->GetDataHeight()};
    return camera.screenPixelRect;
}

RenderTexture* TakeGrabTexture(const RectInt& rect, int format)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(rect.width, rect.height, 0, format, 0, kRTReadWriteDefault, 1);
    if (texture != nullptr)
        texture->SetName(kGrabTextureName);
    return texture;
}

// The texture for a grab of `nameID`; `reused` tells that a named texture of
// this camera was found and already holds its grab.
RenderTexture* GetGrabTexture(Camera& camera, std::int32_t nameID, bool isDefault, bool grabNow, bool& reused)
{
    GrabCameraInfo info;
    g_GrabPassCameraServices->GetGrabCameraInfo(camera, info);
    const RectInt rect = GrabRect(info);
    reused = false;

    RenderTexture* texture = nullptr;
    if (isDefault)
    {
        if (s_DefaultGrabTexture != nullptr)
        {
            // With no map alive the old texture goes back before the new one is taken, so the pool
            // may hand the same one out again. With a map alive it must stay out of the pool, as a
            // record may still point at its surface.
            if (s_LiveGrabTextureMaps > 0)
                s_DeferredReleases.push_back(s_DefaultGrabTexture);
            else
                ReleaseToPool(s_DefaultGrabTexture);
        }
        texture = TakeGrabTexture(rect, info.temporaryFormat);
        // Stored even when null: the old pointer has been given up above, and keeping it would
        // release that texture a second time.
        s_DefaultGrabTexture = texture;
    }
    else
    {
        for (const NamedGrabTexture& entry : s_NamedGrabTextures)
            if (entry.nameID == nameID && entry.texture != nullptr)
            {
                // Returns before the set-up below, so a named texture keeps the size and content
                // of its first grab even if the rectangle has changed since.
                reused = true;
                return entry.texture;
            }
        // A name whose earlier request got no texture gets a second entry;
        // the new texture is made and grabbed like any new one.
        texture = TakeGrabTexture(rect, info.temporaryFormat);
        s_NamedGrabTextures.push_back(NamedGrabTexture{nameID, texture});
    }

    if (texture != nullptr)
    {
        // The texture must exist before pixels are copied into it, and PrepareForRenderLoop reads
        // its surfaces right after this call. Without grabNow the copy is left to
        // ApplyInRenderLoop.
        texture->Create();
        texture->SetFlipped(true);
        if (grabNow)
            texture->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        texture->SetFilterMode(kFilterBilinear);
    }
    return texture;
}

// The rectangle a loop's record copies: clipped to the texture, so that the
// copy neither reads outside the source nor writes past the destination
// (both are the texture's size).
void ClipToTexture(GrabRecord& record, const RenderTexture& texture)
{
    // For a texture 80 wide, x = -10 and width 100 become x = 0 and width 90, then 80. A start of
    // 90 with width 20 gives min(20, -10), which the lower bound turns into 0. The origin is
    // corrected first because the upper limit depends on it.
    if (record.x < 0)
    {
        record.width += record.x;
        record.x = 0;
    }
    if (record.y < 0)
    {
        record.height += record.y;
        record.y = 0;
    }
    record.width = std::max(0, std::min(record.width, texture.GetDataWidth() - record.x));
    record.height = std::max(0, std::min(record.height, texture.GetDataHeight() - record.y));
}

void SetGrabTexture(ShaderPropertySheet& sheet, std::int32_t nameID, const RenderTexture& texture)
{
    const TextureBindingSource binding = MakeTextureBindingSource(texture);
    sheet.SetTextureWithScaleOffset(nameID, &binding, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
}  // namespace

// --- GrabTextureMap -----------------------------------------------------------------------------

GrabTextureMap::GrabTextureMap(MemoryLabel label) : m_Label(label)
{
    ++s_LiveGrabTextureMaps;
}

GrabTextureMap::~GrabTextureMap()
{
    for (auto& [name, record] : m_Records)
    {
        // The sheet goes before the record that points to it, and both are freed under the label
        // Add allocated them with.
        if (record->properties != nullptr)
            ReleaseSharedObject(record->properties, m_Label);
        OMBRA_DELETE(record, m_Label);
    }
    // Textures postponed while the map lived are not released here; they wait for
    // ReleaseGrabTextures.
    --s_LiveGrabTextureMaps;
}

GrabRecord* GrabTextureMap::Find(std::int32_t nameID) const
{
    auto found = m_Records.find(nameID);
    return found != m_Records.end() ? found->second : nullptr;
}

GrabRecord& GrabTextureMap::Add(std::int32_t nameID)
{
    GrabRecord* record = OMBRA_NEW(GrabRecord, m_Label)();
    record->properties = OMBRA_NEW(ShaderPropertySheet, m_Label)(m_Label);
    // emplace does not replace an existing entry: for a name already present the new record would
    // stay outside the map, and the destructor would not free it.
    m_Records.emplace(nameID, record);
    return *record;
}

// --- applying grab passes -------------------------------------------------------------------------

bool GrabPass::PrepareForRenderLoop(GrabTextureMap& map, const ShaderLab::Pass& pass, Camera& camera)
{
    const bool isDefault = pass.m_GrabTextureName == -1;
    const std::int32_t name = ResolveName(pass.m_GrabTextureName);
    // Passes with the same name share one record, so even the default name uses a single texture
    // per loop, copied into again at each application.
    if (map.Find(name) != nullptr)
        return true;

    bool reused = false;
    RenderTexture* texture = GetGrabTexture(camera, name, isDefault, false, reused);
    if (texture == nullptr)
        return false;
    // A multisampled texture is filled through its resolve surface, the one with a single sample
    // per pixel.
    RenderSurfaceBase* surface =
        texture->GetAntiAliasing() > 1 ? texture->GetResolveSurface() : texture->GetColorSurface();
    if (surface == nullptr)
        return false;

    GrabCameraInfo info;
    g_GrabPassCameraServices->GetGrabCameraInfo(camera, info);
    GrabRecord& record = map.Add(name);
    record.surface = RenderSurfaceHandle(surface);
    // This rectangle can differ from the one GetGrabTexture sized the texture by, which is why it
    // is clipped below.
    const RectInt rect =
        info.singlePassStereo ? RectInt{0, 0, info.stereoTargetWidth, info.stereoTargetHeight} : info.renderPixelRect;
    record.x = rect.x;
    record.y = rect.y;
    record.width = rect.width;
    record.height = rect.height;
    ClipToTexture(record, *texture);
    SetGrabTexture(*record.properties, name, *texture);
    // A new default record starts at 1, a new named one at 0 and a reused named one at 2; reused
    // stays false for the default.
    record.flags = std::uint8_t((isDefault ? kGrabRecordDefaultName : 0) | (reused ? kGrabRecordGrabbed : 0));

    GetShaderPassState().properties.CopyTextureProperty(*record.properties, name);
    return true;
}

void GrabPass::ApplyInRenderLoop(std::int32_t nameID, ShaderPassState& context, GrabTextureMap& map)
{
    const std::int32_t name = ResolveName(nameID);
    GrabRecord* record = map.Find(name);
    // No record exists when preparation failed; the property then keeps whatever texture the
    // context already had.
    if (record == nullptr || record->properties == nullptr)
        return;
    const bool named = (record->flags & kGrabRecordDefaultName) == 0;
    // A named record at 0 is copied once, becomes 2 and is skipped from then on. A default record
    // goes from 1 to 3 and is still copied each time, because named is false.
    if (!(named && (record->flags & kGrabRecordGrabbed) != 0))
    {
        RenderTexture::GrabIntoSurface(record->surface, RenderSurfaceHandle(), record->x, record->y, record->width,
                                       record->height);
        record->flags |= kGrabRecordGrabbed;
    }
    // Published even when the copy was skipped, as this context may not hold the texture yet.
    context.properties.CopyTextureProperty(*record->properties, name);
}

void GrabPass::ApplyImmediately(std::int32_t nameID, ShaderPassState& context)
{
    Camera* camera = g_GrabPassCameraServices->GetCurrentCamera();
    if (camera == nullptr)
        return;
    const std::int32_t name = ResolveName(nameID);
    bool reused = false;
    // A named texture found again is not copied anew, but its property is set again. A null
    // texture leaves the sheet unchanged.
    if (RenderTexture* texture = GetGrabTexture(*camera, name, nameID == -1, true, reused))
        SetGrabTexture(context.properties, name, *texture);
}

// --- releasing ------------------------------------------------------------------------------------

void ReleaseGrabTextures()
{
    // The records of a render loop still refer to these textures, so this belongs after the loop's
    // last draw. Clearing the pointer and both lists keeps a second call from releasing anything
    // twice.
    ReleaseToPool(s_DefaultGrabTexture);
    s_DefaultGrabTexture = nullptr;
    for (RenderTexture* texture : s_DeferredReleases)
        ReleaseToPool(texture);
    s_DeferredReleases.clear();
    for (const NamedGrabTexture& entry : s_NamedGrabTextures)
        ReleaseToPool(entry.texture);
    s_NamedGrabTextures.clear();
}

void ForgetGrabTextures()
{
    // The pointers are dropped unread because their textures are already destroyed; left in place,
    // the next release would hand them to the pool.
    s_DefaultGrabTexture = nullptr;
    s_DeferredReleases.clear();
    s_NamedGrabTextures.clear();
}

RenderTexture* GetDefaultGrabTexture()
{
    return s_DefaultGrabTexture;
}

int GetNamedGrabTextureCount()
{
    // Counts entries, including those whose texture is null.
    return static_cast<int>(s_NamedGrabTextures.size());
}
