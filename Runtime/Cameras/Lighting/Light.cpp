/*
 * Connects a light component to its render-side record, a reference-counted SharedLightData.
 * Setters go through Edit, which gives the light a record of its own, and then RefreshRenderData,
 * which rebuilds matrices, cookie data and derived values and updates the halo. AddToManager and
 * RemoveFromManager keep the light in a process-wide list that the main-light search and the bulk
 * refreshes walk. InitializeClass creates that list, the halo list and the flare manager, so it
 * has to run first.
 */
#include "Runtime/Cameras/Lighting/Light.h"

#include <algorithm>

#include "Runtime/Cameras/Lighting/Halos.h"
#include "Runtime/Cameras/Lighting/LensFlares.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Texture.h"

OMBRA_BIND_OBJECT_CLASS(Light, &Light::InitializeClass, nullptr, &Light::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(Light);

namespace
{
LightList* s_LightList = nullptr;
}  // namespace

// --- Life cycle ---------------------------------------------------------------------------

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Shared(OMBRA_NEW(SharedLightData, label)(label)), m_ListNode(this)
{
}

// Handles already cleared by RemoveFromManager are skipped, so nothing is removed twice. The
// managers are tested for null because CleanupClass may have deleted them earlier. Other holders
// of the record keep it alive past the release.
Light::~Light()
{
    m_ListNode.RemoveFromList();
    if (m_HaloHandle != 0 && GetHaloList() != nullptr)
        GetHaloList()->Remove(m_HaloHandle);
    if (m_FlareHandle != -1 && GetLensFlareManager() != nullptr)
        GetLensFlareManager()->RemoveFlare(m_FlareHandle);
    ReleaseSharedObject(m_Shared, m_Shared->label);
}

void Light::Reset()
{
    Super::Reset();
    SharedLightData& data = Edit();
    // Only the settings part is overwritten below. The label is put back because the record is
    // later released with it, and it must match the allocation.
    const MemoryLabel label = data.label;
    static_cast<LightRecordFields&>(data) = LightRecordFields();
    data.label = label;
    m_Flare = 0;
}

void Light::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RefreshRenderData();
}

void Light::AddToManager()
{
    if (s_LightList != nullptr)
        s_LightList->push_back(m_ListNode);
    RefreshRenderData();
}

void Light::RemoveFromManager()
{
    m_ListNode.RemoveFromList();
    if (m_HaloHandle != 0 && GetHaloList() != nullptr)
        GetHaloList()->Remove(m_HaloHandle);
    // Cleared so that a later refresh adds a new record instead of updating a removed one, whose
    // handle another light may have been given.
    m_HaloHandle = 0;
    if (m_FlareHandle != -1 && GetLensFlareManager() != nullptr)
        GetLensFlareManager()->RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::InitializeClass()
{
    if (s_LightList == nullptr)
        s_LightList = OMBRA_NEW(LightList, kMemRenderer)();
    HaloList::Create();
    LensFlareManager::Create();
    // Registered last, when the lists a refresh uses exist; CleanupClass unregisters first for the
    // same reason.
    SetRefreshAllLightsFunction(&RefreshAllLightsInList);
}

void Light::CleanupClass()
{
    SetRefreshAllLightsFunction(nullptr);
    LensFlareManager::Destroy();
    HaloList::Destroy();
    OMBRA_DELETE(s_LightList, kMemRenderer);
    s_LightList = nullptr;
}

// --- Settings -----------------------------------------------------------------------------

SharedLightData& Light::Edit()
{
    // Detaching first keeps the write out of a record that someone else still holds. References
    // taken from GetSharedData before this call may point to the old record afterwards.
    MakeSharedDataUnique();
    return *m_Shared;
}

void Light::SetLightType(int type)
{
    Edit().type = type;
    RefreshRenderData();
}

void Light::SetColor(const ColorRGBAf& color)
{
    Edit().color = color;
    RefreshRenderData();
}

void Light::SetIntensity(float intensity)
{
    Edit().intensity = intensity;
    RefreshRenderData();
}

void Light::SetRange(float range)
{
    Edit().range = range;
    RefreshRenderData();
}

void Light::SetSpotAngle(float angle)
{
    Edit().spotAngle = angle;
    RefreshRenderData();
}

void Light::SetCullingMask(std::uint32_t mask)
{
    Edit().cullingMask = mask;
    RefreshRenderData();
}

void Light::SetShadowType(int type)
{
    Edit().shadows.type = type;
    RefreshRenderData();
}

void Light::SetShadowStrength(float strength)
{
    Edit().shadows.strength = strength;
    RefreshRenderData();
}

void Light::SetRenderMode(int mode)
{
    Edit().renderMode = mode;
    RefreshRenderData();
}

void Light::SetCookieID(std::int32_t textureInstanceID)
{
    Edit().cookie = textureInstanceID;
    RefreshRenderData();
}

void Light::SetDrawHalo(bool draw)
{
    Edit().drawHalo = draw;
    RefreshRenderData();
}

// --- The render-side record ---------------------------------------------------------------

void Light::MakeSharedDataUnique()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    SharedLightData* copy = OMBRA_NEW(SharedLightData, m_Shared->label)(*m_Shared);
    // Released only after the copy: if the other holders have let go meanwhile, this drops the
    // last reference and frees the old record.
    ReleaseSharedObject(m_Shared, m_Shared->label);
    m_Shared = copy;
}

bool Light::IsLitInScene() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && GetEnabled();
}

void Light::RefreshRenderData()
{
    MakeSharedDataUnique();
    SharedLightData& data = *m_Shared;
    data.ownerInstanceID = GetInstanceID();
    if (const GameObject* gameObject = GetGameObjectPtr())
    {
        if (const Transform* transform = gameObject->QueryComponent<Transform>())
        {
            data.localToWorld = transform->GetLocalToWorldMatrixNoScale();
            data.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        }
    }
    Texture* cookie = PPtr<Texture>(data.cookie).Resolve();
    data.hasCookie = cookie != nullptr;
    FillLightTextureInfo(cookie, data.cookieInfo);
    // Runs after the matrices and cookie fields are set, and before UpdateHalo, which reads the
    // record's shaderRecord and position.
    PrecalculateLightDerivedValues(data);
    UpdateHalo();
    UpdateFlare();
}

// Adds a halo record on the first refresh that needs one, updates it after that, and removes it
// once the light is unlit, its halo is off or the settings are gone. A handle of 0 means no
// record.
void Light::UpdateHalo()
{
    HaloList* halos = GetHaloList();
    const RenderSettings* settings = GetRenderSettingsPtr();
    const SharedLightData& data = *m_Shared;
    // Halos take their strength from the scene's render settings: without
    // them there is none to draw.
    if (data.drawHalo && IsLitInScene() && halos != nullptr && settings != nullptr)
    {
        const float strength = settings->GetHaloStrength();
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->Add();
        if (m_HaloHandle == 0)
            return;
        ColorRGBAf color = data.shaderRecord.color;
        // GetHaloDrawColor converts back to linear when drawing, so the list has to hold gamma
        // values.
        if (GetActiveColorSpace() == kLinearColorSpace)
            color = LinearToGammaSpace(color);
        color *= LinearToGammaSpace(strength);
        // A range of 10 at strength 0.5 gives size 5: the halo is full from a view depth of 10 on
        // and gone at 5. A 2 by 3 area light counts as 3.
        const float extent = data.type == kLightArea ? std::max(data.areaSize.x, data.areaSize.y) : data.range;
        halos->Update(m_HaloHandle, data.GetPosition(), ColorRGBA32(color), GetGameObject().GetLayerMask(),
                      strength * extent);
    }
    else if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->Remove(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    // The engine has no flare asset class: a light's flare never resolves,
    // so an entry left from before only goes.
    if (m_FlareHandle == -1)
        return;
    if (LensFlareManager* flares = GetLensFlareManager())
        flares->RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

// --- The light list -----------------------------------------------------------------------

LightList* GetLightList()
{
    return s_LightList;
}

// Lights and records are collected in the same order, so the index FindMostImportantLight picks
// from the records also names the light; a negative index means none. With requireActive false,
// lights that fail the active test still count.
Light* FindMainDirectionalLight(bool requireActive)
{
    if (s_LightList == nullptr)
        return nullptr;
    dynamic_array<Light*> lights(kMemTempAlloc);
    dynamic_array<const SharedLightData*> records(kMemTempAlloc);
    lights.reserve(8);
    records.reserve(8);
    s_LightList->ForEach([&](Light* light) {
        const SharedLightData& data = light->GetSharedData();
        if (data.type != kLightDirectional || (requireActive && !IsLightActiveForMask(data, 0xFFFFFFFFu)))
            return;
        lights.push_back(light);
        records.push_back(&data);
    });
    const int index = FindMostImportantLight(records.data(), int(records.size()));
    return index >= 0 ? lights[index] : nullptr;
}

void RefreshAllLightsInList()
{
    if (s_LightList != nullptr)
        s_LightList->ForEach([](Light* light) { light->RefreshRenderData(); });
}

void RefreshMovedLights()
{
    if (s_LightList == nullptr)
        return;
    s_LightList->ForEach([](Light* light) {
        const GameObject* gameObject = light->GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr)
            return;
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        const Matrix4x4f& stored = light->GetSharedData().localToWorld;
        // Compared exactly, so a light that has not moved skips the record copy and the halo
        // update. The refresh may replace the record that stored refers to, so stored must not be
        // read after it.
        if (!std::equal(localToWorld.GetPtr(), localToWorld.GetPtr() + 16, stored.GetPtr()))
            light->RefreshRenderData();
    });
}
