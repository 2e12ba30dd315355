#pragma once
// CustomRenderTexture: a render texture whose content materials draw. It is
// first initialised (from a colour, a texture or an initialisation material),
// then updated by its update material over the whole texture or over lists
// of update zones, once, on request or periodically, optionally
// double-buffered so that the material reads the previous content. The
// custom render texture manager (Runtime/MeshRendering/Drawing) runs the
// initialisations and updates once per frame; this record keeps the
// settings, the zone data and the request bookkeeping it reads.
//
// Contract:
// - Main thread only.
// - The record holds its render texture (a RenderTexture object it is given
//   and never destroys) and owns the second buffer of the double buffer,
//   which it makes on demand with the texture's descriptor and destroys in
//   ReleaseDoubleBuffer or with the record.
// - Materials and textures are held as instance ids (this library lies below
//   the materials); the manager resolves them.
// - A record registers with the registry installed in
//   g_CustomRenderTextureRegistry (the manager) when it is made and
//   unregisters when it goes, so no list keeps a dead record.
// - Zones: the three parameter arrays hold at most kMaxCustomRenderTextureZones
//   entries; a batch draws `zoneCount` entries from a running offset into
//   them, never past their end. Zone boxes are in zone space: 0 normalised
//   (0..1 of the texture), 1 pixels.

#include <cstdint>
#include <functional>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class RenderTexture;

inline constexpr int kMaxCustomRenderTextureZones = 16;

enum CustomRenderTextureInitializationMode : int32_t
{
    kCustomRenderTextureInitializeFromSettings = 0,  // the colour, or the initialisation texture
    kCustomRenderTextureInitializeWithMaterial = 1,
};

enum CustomRenderTextureUpdateMode : int32_t
{
    kCustomRenderTextureUpdateOnLoad = 0,
    kCustomRenderTextureUpdatePeriodic = 1,  // kept in the manager's update list, every update period
    kCustomRenderTextureUpdateOnDemand = 2,
};

enum CustomRenderTextureZoneSpace : int32_t
{
    kCustomRenderTextureZoneSpaceNormalized = 0,
    kCustomRenderTextureZoneSpacePixel = 1,
};

// A run of zones drawn with one pass.
struct CustomRenderTextureZoneBatch
{
    int32_t passIndex = -1;  // -1: the texture's own shader pass
    int32_t zoneCount = 0;
    bool swapFirst = false;  // double-buffered: copy into the second buffer before this batch
};

// One zone's box, in zone space.
struct CustomRenderTextureZoneBox
{
    Vector3f center;
    Vector3f size;
};

// What one per-frame advance asks of the manager.
struct CustomRenderTextureRequests
{
    bool initialize = false;
    bool update = false;
};

class CustomRenderTexture
{
public:
    // Registers with the installed registry.
    explicit CustomRenderTexture(RenderTexture& texture);
    // Unregisters; destroys the second buffer.
    ~CustomRenderTexture();
    CustomRenderTexture(const CustomRenderTexture&) = delete;
    CustomRenderTexture& operator=(const CustomRenderTexture&) = delete;

    RenderTexture& GetTexture() const { return m_Texture; }
    int GetWidth() const;
    int GetHeight() const;
    // The volume depth of a 3-D texture, else 1.
    int GetDepth() const;
    // 2 2-D, 3 3-D, 4 cube (the texture's dimension).
    int GetDimension() const;

    // --- per frame -------------------------------------------------------------------------------
    // Adds the frame's time; when the update material's content hash differs
    // from the one seen last (the manager computes it), asks for an
    // initialisation and, unless the texture updates periodically, an update.
    CustomRenderTextureRequests AdvanceFrame(float deltaTime, uint32_t updateMaterialHash);
    // Periodic textures: whether the accumulated time has reached the period.
    bool IsUpdateDue() const { return m_UpdatePeriod <= m_AccumulatedTime; }
    void ResetAccumulatedTime() { m_AccumulatedTime = 0.0f; }
    float GetAccumulatedTime() const { return m_AccumulatedTime; }

    // --- the double buffer -----------------------------------------------------------------------
    // The second buffer while one exists.
    RenderTexture* GetSecondBuffer() const { return m_SecondBuffer; }
    // The second buffer, made with the texture's descriptor when missing
    // (null when it cannot be made).
    RenderTexture* EnsureSecondBuffer();
    // Copies the texture into the second buffer, made with the texture's
    // descriptor when missing; false when the copy could not be made.
    bool CopyToSecondBuffer();
    // Destroys the second buffer (a texture that stopped being double
    // buffered); nothing without one.
    void ReleaseDoubleBuffer();

    // --- settings (public: the stored form and the tests fill them) -------------------------------
    int32_t m_UpdateMaterial = 0;  // PPtr<Material>
    int32_t m_InitializationMode = kCustomRenderTextureInitializeFromSettings;
    int32_t m_InitializationMaterial = 0;  // PPtr<Material>
    ColorRGBAf m_InitializationColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_InitializationTexture = 0;  // PPtr<Texture>
    int32_t m_UpdateMode = kCustomRenderTextureUpdateOnLoad;
    float m_UpdatePeriod = 0.0f;  // seconds, periodic textures
    int32_t m_UpdateZoneSpace = kCustomRenderTextureZoneSpaceNormalized;
    int32_t m_ShaderPass = 0;
    bool m_DoubleBuffered = false;
    uint32_t m_CubemapFaceMask = 0x3F;  // bit i: face i
    dynamic_array<CustomRenderTextureZoneBatch> m_ZoneBatches;
    dynamic_array<Vector4f> m_ZoneCenters;            // shader array "CustomRenderTextureCenters"
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;  // "CustomRenderTextureSizesAndRotations"
    dynamic_array<float> m_ZonePrimitiveIDs;          // "CustomRenderTexturePrimitiveIDs"
    dynamic_array<CustomRenderTextureZoneBox> m_ZoneBoxes;

private:
    RenderTexture& m_Texture;
    RenderTexture* m_SecondBuffer = nullptr;
    float m_AccumulatedTime = 0.0f;
    uint32_t m_UpdateMaterialHash = 0;
    bool m_HashSeen = false;
};

// Orders textures for their updates: a texture comes after every texture it
// reads (`reads(reader, source)`), otherwise the list keeps its order; a
// texture in a cycle of reads keeps its place after the others of the cycle
// that come before it.
void SortCustomRenderTexturesForUpdate(
    dynamic_array<CustomRenderTexture*>& textures,
    const std::function<bool(const CustomRenderTexture& reader, const CustomRenderTexture& source)>& reads);

// Where custom render textures register (the manager installs it).
class CustomRenderTextureRegistry
{
public:
    virtual ~CustomRenderTextureRegistry() = default;
    virtual void Register(CustomRenderTexture& texture) = 0;
    virtual void Unregister(CustomRenderTexture& texture) = 0;
};
extern InstalledSlot<CustomRenderTextureRegistry> g_CustomRenderTextureRegistry;
