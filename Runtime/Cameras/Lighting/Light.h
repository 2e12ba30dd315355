#pragma once
// Light: the component that lights the scene, and the process-wide list of
// the lights that take part in rendering.
//
// Contract:
// - A light is in the LightList exactly while it is enabled and its game
//   object is active in the hierarchy (the Behaviour manager membership), in
//   the order the lights joined.
// - The light keeps its settings in its SharedLightData record. Every setter
//   makes the record unique (a record held by this frame's visible-light
//   lists is copied, its holders keep the old values) and refreshes it. A
//   light whose transform moved is refreshed by RefreshMovedLights, which
//   light culling calls before it gathers the lights.
// - The class id is 108, a number the rest of the class table does not use.
// - Main thread only.
//
// Stored form, after the behaviour's: "m_Type" (int), "m_Color" (ColorRGBA),
// "m_Intensity", "m_Range", "m_SpotAngle" (float), "m_Shadows" ("m_Type" int,
// "m_Strength" float), "m_Cookie" (PPtr<Texture>), "m_DrawHalo" (bool,
// aligned), "m_RenderMode", "m_CullingMask" (a "BitField" with "m_Bits").

#include <cstdint>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Texture;

class Light final : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(Light, Behaviour)

    Light(MemoryLabel label, ObjectCreationMode mode);

    // --- Object and behaviour slots ----------------------------------------------------
    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- settings (each refreshes the record) ------------------------------------------
    int GetLightType() const { return m_Shared->type; }
    void SetLightType(int type);
    const ColorRGBAf& GetColor() const { return m_Shared->color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Shared->intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Shared->range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_Shared->spotAngle; }
    void SetSpotAngle(float angle);
    std::uint32_t GetCullingMask() const { return m_Shared->cullingMask; }
    void SetCullingMask(std::uint32_t mask);
    int GetShadowType() const { return m_Shared->shadows.type; }
    void SetShadowType(int type);
    float GetShadowStrength() const { return m_Shared->shadows.strength; }
    void SetShadowStrength(float strength);
    int GetRenderMode() const { return m_Shared->renderMode; }
    void SetRenderMode(int mode);
    std::int32_t GetCookieID() const { return m_Shared->cookie; }
    void SetCookieID(std::int32_t textureInstanceID);
    bool GetDrawHalo() const { return m_Shared->drawHalo; }
    void SetDrawHalo(bool draw);

    // --- the render-side record --------------------------------------------------------
    // The current record; holders take their own reference (AddRef).
    SharedLightData& GetSharedData() const { return *m_Shared; }
    // Record unique, cookie flag, derived values, halo, flare; in that order.
    void RefreshRenderData();
    // Copies the record when somebody else holds it.
    void MakeSharedDataUnique();
    // Adds, updates or removes the light's halo entry.
    void UpdateHalo();
    // Adds, updates or removes the light's lens-flare entry.
    void UpdateFlare();
    std::int32_t GetHaloHandle() const { return m_HaloHandle; }
    std::int32_t GetFlareHandle() const { return m_FlareHandle; }

    ListNode<Light>& GetListNode() { return m_ListNode; }

    // Create / free the light list, the halo list and the lens-flare manager,
    // and install the refresh of every light into the graphics settings.
    static void InitializeClass();
    static void CleanupClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(Light)

protected:
    ~Light() override;

private:
    // Makes the record unique before a setter writes into it.
    SharedLightData& Edit();
    bool IsLitInScene() const;

    SharedLightData* m_Shared;
    ListNode<Light> m_ListNode;
    std::int32_t m_Flare = 0;  // flare asset instance id; no flare asset class exists, so it never resolves
    std::int32_t m_HaloHandle = 0;
    std::int32_t m_FlareHandle = -1;
};

// --- The light list ---------------------------------------------------------

using LightList = List<Light>;

// The lights that take part in rendering; null before the Light class is
// initialised and after its clean-up.
LightList* GetLightList();

// The most important directional light of the list (only those active for
// every layer when asked), or null: the render settings' sun.
Light* FindMainDirectionalLight(bool requireActive);

// Refreshes every light in the list (the graphics settings' light switches
// changed).
void RefreshAllLightsInList();
// Refreshes the lights whose transform no longer matches their record.
void RefreshMovedLights();

// Needs Behaviour::Transfer and the PPtr transfer at instantiation.
template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SharedLightData& data = Edit();
    transfer.Transfer(data.type, "m_Type");
    transfer.Transfer(data.color, "m_Color");
    transfer.Transfer(data.intensity, "m_Intensity");
    transfer.Transfer(data.range, "m_Range");
    transfer.Transfer(data.spotAngle, "m_SpotAngle");
    transfer.Transfer(data.shadows, "m_Shadows");
    PPtr<Texture> cookie(data.cookie);
    transfer.Transfer(cookie, "m_Cookie");
    data.cookie = cookie.GetInstanceID();
    transfer.Transfer(data.drawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(data.renderMode, "m_RenderMode");
    BitField cullingMask;
    cullingMask.m_Bits = data.cullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    data.cullingMask = cullingMask.m_Bits;
}
