#pragma once
// What the light tests share: the object unit with the light classes set up
// (light list, halo list, flare manager), the recording device, lights made
// on game objects at a place and facing a direction, and a stand-in player
// whose colour space a test chooses.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace light_test
{
// Answers the colour space a test sets (gamma unless told otherwise).
class ColorSpacePlayer : public PlayerServices, public PlayerSettingsInterface
{
public:
    explicit ColorSpacePlayer(int colorSpace = kGammaColorSpace) : colorSpace(colorSpace)
    {
        m_Previous = SetPlayerServices(this);
    }
    ~ColorSpacePlayer() override { SetPlayerServices(m_Previous); }

    int32_t GetColorSpace() const override { return colorSpace; }
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    PlayerSettingsInterface* GetPlayerSettings() override { return this; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }

    int colorSpace;

private:
    PlayerServices* m_Previous = nullptr;
};

// One light of the rig: type, place, direction it faces, and its settings.
struct LightSpec
{
    int type = kLightPoint;
    Vector3f position;
    Vector3f forward{0.0f, 0.0f, 1.0f};
    float range = 10.0f;
    float intensity = 1.0f;
    float spotAngle = 30.0f;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    int shadowType = 0;
    int renderMode = kLightRenderModeAuto;
};

// A light on a game object of its own, at the described position and facing
// the described direction.
inline Light& MakeLight(const LightSpec& spec, const char* name = "Light")
{
    static const char* const kTransform[] = {"Transform", nullptr};
    GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, kTransform);
    Transform& transform = gameObject->GetTransform();
    transform.SetPosition(spec.position);
    Quaternionf rotation;
    if (LookRotationToQuaternion(spec.forward, Vector3f(0.0f, 1.0f, 0.0f), rotation) ||
        LookRotationToQuaternion(spec.forward, Vector3f(1.0f, 0.0f, 0.0f), rotation))
        transform.SetRotation(rotation);
    Light& light = *static_cast<Light*>(AddComponent(*gameObject, TypeOf<Light>()));
    light.SetLightType(spec.type);
    light.SetRange(spec.range);
    light.SetIntensity(spec.intensity);
    light.SetSpotAngle(spec.spotAngle);
    light.SetColor(spec.color);
    light.SetShadowType(spec.shadowType);
    light.SetRenderMode(spec.renderMode);
    return light;
}

class LightFixture : public mesh_test_support::MeshFixtureBase
{
protected:
    LightFixture() : MeshFixtureBase(StartupStep::TypeRegistry) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        GetMessageHandler().ResolveCallbacks();
        ASSERT_NE(GetLightList(), nullptr) << "the Light class sets up the light list";
        renderSettings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        renderSettings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, renderSettings);
    }
    void TearDown() override
    {
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
        MeshFixtureBase::TearDown();
    }

    static Light& MakeLight(const LightSpec& spec, const char* name = "Light")
    {
        return light_test::MakeLight(spec, name);
    }

    RenderSettings* renderSettings = nullptr;
};
}  // namespace light_test
