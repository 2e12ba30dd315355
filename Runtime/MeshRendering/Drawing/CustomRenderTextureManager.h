#pragma once
// CustomRenderTextureManager: runs the initialisations and updates of the
// custom render textures (Runtime/Textures/RenderTextures/CustomRenderTexture.h)
// once per frame, from the player loop's drawing-utilities step.
//
// Contract:
// - One process-wide manager, made by the start-up registry and destroyed by
//   its clean-up; it is the registry the custom render textures register
//   with (g_CustomRenderTextureRegistry) while it lives, and it prepares
//   every texture again after each scene load (PrepareAll).
// - Main thread, on the process-wide device. Every pass leaves the render
//   target it found active (at mip 0, no face, slice 0).
// - Update does its work once per time-manager frame unless forced; its first
//   run makes the blit material ("Hidden/BlitCopy", hide flags 61) and the
//   depth state of the updates (no depth writes, compare always).
// - Lists: initialisation requests and update requests are emptied by every
//   run; a texture whose render texture cannot be made yet waits in the
//   second initialisation list until it can; periodic textures stay in the
//   kept update list from their registration on; textures listed for a
//   double-buffer release lose their second buffer at the start of the next
//   run. A texture that unregisters leaves every list.
// - Double-buffered textures are drawn into themselves: the copy of their
//   previous content (the second buffer, refreshed before the update and
//   before each batch marked to swap) is what the material reads as its own
//   texture ("_SelfTexture2D", "_SelfTexture3D", "_SelfTextureCube").
// - Zones: a texture without zone batches is updated as one zone covering
//   it; batches draw six vertices per zone, never past the zone arrays'
//   entries, with the depth state set after their pass (so that it holds);
//   3-D zones update the slices their boxes cover, clamped to the texture's
//   depth. Cube faces outside the face mask are neither initialised nor
//   updated.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Textures/RenderTextures/CustomRenderTexture.h"

class Material;
struct DeviceDepthState;

class CustomRenderTextureManager final : public CustomRenderTextureRegistry
{
public:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager() override;
    CustomRenderTextureManager(const CustomRenderTextureManager&) = delete;
    CustomRenderTextureManager& operator=(const CustomRenderTextureManager&) = delete;

    // --- registration (the textures call these) ---------------------------------------------------
    void Register(CustomRenderTexture& texture) override;
    void Unregister(CustomRenderTexture& texture) override;

    // --- requests ----------------------------------------------------------------------------------
    void RequestInitialization(CustomRenderTexture& texture);
    void RequestUpdate(CustomRenderTexture& texture);
    // The texture's second buffer goes at the start of the next run.
    void RequestDoubleBufferRelease(CustomRenderTexture& texture);

    // --- per frame ---------------------------------------------------------------------------------
    // The player loop's step: the time manager's frame count and delta time.
    void Update(bool force);
    // The same for a given frame (the time manager's values).
    void Update(bool force, int32_t frame, float deltaTime);
    // After loading: every registered texture's update material gets the
    // three zone arrays at kMaxCustomRenderTextureZones zeroed entries, and
    // the texture is queued for initialisation and, unless periodic, an update.
    void PrepareAll();

    // --- state (tests and diagnostics) -----------------------------------------------------------------
    const dynamic_array<CustomRenderTexture*>& GetTextures() const { return m_Textures; }
    const dynamic_array<CustomRenderTexture*>& GetInitializationRequests() const { return m_InitializationRequests; }
    const dynamic_array<CustomRenderTexture*>& GetPendingInitializations() const { return m_PendingInitializations; }
    const dynamic_array<CustomRenderTexture*>& GetKeptUpdates() const { return m_KeptUpdates; }
    const dynamic_array<CustomRenderTexture*>& GetUpdateRequests() const { return m_UpdateRequests; }
    Material* GetBlitMaterial() const;
    bool IsSetUp() const { return m_SetUp; }
    int32_t GetLastFrame() const { return m_LastFrame; }

private:
    void SetUp();
    void InitializeList(dynamic_array<CustomRenderTexture*>& textures, bool pendingList);
    bool InitializeTexture(CustomRenderTexture& texture);
    void InitializeSlice(CustomRenderTexture& texture, int slice);
    void UpdateList(dynamic_array<CustomRenderTexture*>& textures, bool sort);
    void UpdateTexture(CustomRenderTexture& texture);
    void UpdateSlice(CustomRenderTexture& texture, int slice);
    void DrawZoneBatches(CustomRenderTexture& texture, Material& material);
    void SortForUpdate(dynamic_array<CustomRenderTexture*>& textures) const;

    dynamic_array<CustomRenderTexture*> m_Textures;
    dynamic_array<CustomRenderTexture*> m_InitializationRequests;
    dynamic_array<CustomRenderTexture*> m_PendingInitializations;
    dynamic_array<CustomRenderTexture*> m_KeptUpdates;
    dynamic_array<CustomRenderTexture*> m_UpdateRequests;
    dynamic_array<CustomRenderTexture*> m_DoubleBufferReleases;
    PPtr<Material> m_BlitMaterial;
    DeviceDepthState* m_DepthState = nullptr;
    uint32_t m_DepthStateDevice = 0;  // the serial of the device the depth state belongs to
    bool m_SetUp = false;
    bool m_SortKeptUpdates = false;
    int32_t m_LastFrame = -1;
    CustomRenderTextureRegistry* m_PreviousRegistry = nullptr;
};

// The process-wide manager; null outside the start-up registry's span.
CustomRenderTextureManager* GetCustomRenderTextureManager();
// The start-up registry's routines (tests call them to get a manager).
void CreateCustomRenderTextureManager(void* = nullptr);
void DestroyCustomRenderTextureManager(void* = nullptr);

// The slices an update of the texture draws: [first, end) depth slices of a
// 3-D texture (its zone boxes' range, clamped to its depth, or all of them
// without zones), the six faces of a cube, the one slice of a 2-D texture.
struct CustomRenderTextureSliceRange
{
    int first = 0;
    int end = 0;
};
CustomRenderTextureSliceRange GetCustomRenderTextureUpdateSlices(const CustomRenderTexture& texture);
