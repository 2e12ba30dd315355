#pragma once
// TweenConfig: the builder game code fills before TweenManager::To: the tween
// properties to drive and the tween's settings. Every setter returns the
// config itself, so calls chain:
//
//   auto config = quarn::New<TweenConfig>();
//   config->SetDelay(0.2f)->SetEaseType(EaseType::QuadInOut)->AddTweenProperty(property);
//   TweenManager::To(node, 0.45f, config);
//
// Contract:
// - A new config: iterations 1, time scale 1, loop mode, ease type and update
//   pass from the manager's defaults (TweenManager), everything else zero,
//   false or none.
// - The Tween constructor reads the config once. Its property objects go to
//   the first tween; later tweens built from the same config get clones, so
//   one config can start several tweens.
// - Properties are not checked here: the tween checks them against its
//   target when it is built.
// - The Add... operations each append one new property of their class, made
//   with the arguments in the order given; `relative` makes the value a
//   change added to the start value instead of an end value. The transform
//   adders' properties take engine transforms only (TransformTweenProperties.h,
//   ShakeProperty.h).
// - easeFunction, when set (TweenDefaults::ApplyEase sets it), goes to the
//   tween with the ease type and takes the ease type's place: the tween's
//   properties ease with it.

#include <cstdint>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TweenPath;

class TweenConfig final : public quarn::Object
{
public:
    quarn::Ref<TweenPropertyList> properties;
    std::int32_t id = 0;
    float delay = 0.0f;
    std::int32_t iterations = 1;
    std::int32_t timeScale = 1;
    std::int32_t loopMode = 0;
    std::int32_t easeType = 0;
    quarn::Ref<EaseFunction> easeFunction;
    bool startPaused = false;
    std::int32_t updatePass = 0;
    bool isFrom = false;
    quarn::Ref<TweenCallback> onComplete;
    quarn::Ref<TweenCallback> onBegin;

    TweenConfig();

    quarn::Ref<TweenConfig> SetDelay(float seconds);
    quarn::Ref<TweenConfig> SetIterations(std::int32_t count);
    quarn::Ref<TweenConfig> SetIterations(std::int32_t count, std::int32_t mode);
    // Whole numbers only: the tween's timeScale is its float value.
    quarn::Ref<TweenConfig> SetTimeScale(std::int32_t scale);
    quarn::Ref<TweenConfig> SetEaseType(std::int32_t type);
    quarn::Ref<TweenConfig> StartPaused();
    quarn::Ref<TweenConfig> SetUpdatePass(std::int32_t pass);
    quarn::Ref<TweenConfig> SetIsFrom();
    quarn::Ref<TweenConfig> SetOnComplete(quarn::Ref<TweenCallback> callback);
    quarn::Ref<TweenConfig> SetOnBegin(quarn::Ref<TweenCallback> callback);
    quarn::Ref<TweenConfig> SetId(std::int32_t value);
    quarn::Ref<TweenConfig> AddTweenProperty(quarn::Ref<TweenProperty> property);
    quarn::Ref<TweenConfig> ClearProperties();

    // A public float property of the target, found by name (FloatPropertyTween).
    quarn::Ref<TweenConfig> AddFloatProperty(quarn::Ref<quarn::String> name, bool relative, float value);
    // A public int property found by name; node alphas 0-255 are driven so.
    quarn::Ref<TweenConfig> AddIntProperty(quarn::Ref<quarn::String> name, std::int32_t value, bool relative);
    quarn::Ref<TweenConfig> AddColor32Property(quarn::Ref<quarn::String> name, OmbraEngine::Color32 value,
                                               bool relative);
    quarn::Ref<TweenConfig> AddColorProperty(quarn::Ref<quarn::String> name, bool relative, OmbraEngine::Color value);
    // A colour the target's material exposes under a shader property name
    // (MaterialNamedColourProperty).
    quarn::Ref<TweenConfig> AddMaterialColor(quarn::Ref<quarn::String> name, bool relative, OmbraEngine::Color value);
    // The local scale of a transform target.
    quarn::Ref<TweenConfig> AddScale(bool relative, OmbraEngine::Vector3 scale);
    // The same with the scale (s, s, s).
    quarn::Ref<TweenConfig> AddScale(bool relative, float scale);
    quarn::Ref<TweenConfig> AddScalePath(quarn::Ref<TweenPath> path, bool relative);
    // World (AddPosition) or local position of a transform target.
    quarn::Ref<TweenConfig> AddPosition(bool relative, OmbraEngine::Vector3 position);
    quarn::Ref<TweenConfig> AddLocalPosition(bool relative, OmbraEngine::Vector3 position);
    // The world position along the path, turned by the look mode (0 none,
    // 1 along the path, 2 towards lookTarget).
    quarn::Ref<TweenConfig> AddPositionPath(quarn::Ref<TweenPath> path, bool relative, std::int32_t lookMode,
                                            quarn::Ref<OmbraEngine::Transform> lookTarget);
    // World Euler angles, interpolated as plain numbers (EulerAnglesTweenProperty).
    quarn::Ref<TweenConfig> AddEulerAngles(bool relative, OmbraEngine::Vector3 angles);
    // World or local rotation from Euler angles, turning the shortest way
    // (EulerRotationTweenProperty).
    quarn::Ref<TweenConfig> AddRotationEuler(bool relative, OmbraEngine::Vector3 angles);
    quarn::Ref<TweenConfig> AddLocalRotationEuler(bool relative, OmbraEngine::Vector3 angles);
    // World or local rotation by spherical interpolation (RotationTweenProperty).
    quarn::Ref<TweenConfig> AddRotationQuaternion(bool relative, OmbraEngine::Quaternion rotation);
    quarn::Ref<TweenConfig> AddLocalRotationQuaternion(bool relative, OmbraEngine::Quaternion rotation);
    // A shake of the channels (ShakeProperty::kPosition, kScale, kRotation)
    // by up to `amount` on each axis; always relative.
    quarn::Ref<TweenConfig> AddShake(std::int32_t channels, std::int32_t frameInterval, bool local,
                                     OmbraEngine::Vector3 amount);
    quarn::Ref<TweenConfig> AddNamedVector2(quarn::Ref<quarn::String> name, OmbraEngine::Vector2 value, bool relative);
    quarn::Ref<TweenConfig> AddNamedVector3(quarn::Ref<quarn::String> name, OmbraEngine::Vector3 value, bool relative);
    quarn::Ref<TweenConfig> AddNamedVector4(quarn::Ref<quarn::String> name, OmbraEngine::Vector4 value, bool relative);
    quarn::Ref<TweenConfig> AddNamedVector3Path(quarn::Ref<quarn::String> name, quarn::Ref<TweenPath> path,
                                                bool relative);
    // One component of a public Vector3 property found by name.
    quarn::Ref<TweenConfig> AddNamedVector3X(quarn::Ref<quarn::String> name, float value, bool relative);
    quarn::Ref<TweenConfig> AddNamedVector3Y(quarn::Ref<quarn::String> name, float value, bool relative);
    quarn::Ref<TweenConfig> AddNamedVector3Z(quarn::Ref<quarn::String> name, float value, bool relative);
    quarn::Ref<TweenPropertyList> GetProperties() { return properties; }

    QUARN_CLASS("Game", TweenConfig, quarn::Object);
};

}  // namespace Game
