/*
 * Gathers what a tween is to animate and how it is to play, as one object filled by chained calls.
 * The setters overwrite plain fields without checking the values, while the Add methods each build
 * a property object and pass it to AddTweenProperty, which appends it to the shared list. Much of
 * the work lies in matching arguments: the property constructors disagree on whether the value or
 * the relative flag comes first, and some take a vector as separate components.
 */
#include "Game/UI/Tween/TweenConfig.h"

#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/MaterialColourProperties.h"
#include "Game/UI/Tween/NamedColourTweenProperties.h"
#include "Game/UI/Tween/NamedTweenProperties.h"
#include "Game/UI/Tween/ScaleTweenProperties.h"
#include "Game/UI/Tween/ShakeProperty.h"
#include "Game/UI/Tween/TransformTweenProperties.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Quaternion;
using OmbraEngine::Transform;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;
using quarn::New;
using quarn::Ref;
using quarn::String;

void TweenConfig::QuarnDescribe(quarn::ClassBuilder<TweenConfig>& quarnBuilder)
{
    QUARN_FIELD(properties);
    QUARN_FIELD(id);
    QUARN_FIELD(delay);
    QUARN_FIELD(iterations);
    QUARN_FIELD(timeScale);
    QUARN_FIELD(loopMode);
    QUARN_FIELD(easeType);
    QUARN_FIELD(easeFunction);
    QUARN_FIELD(startPaused);
    QUARN_FIELD(updatePass);
    QUARN_FIELD(isFrom);
    QUARN_FIELD(onComplete);
    QUARN_FIELD(onBegin);
    QUARN_METHOD(SetDelay);
    // The casts choose between overloads, here and for AddScale below, because the bare member
    // address would be ambiguous. A changed signature has to be changed in its cast as well.
    QUARN_METHOD_AS("SetIterations",
                    static_cast<Ref<TweenConfig> (TweenConfig::*)(std::int32_t)>(&TweenConfig::SetIterations));
    QUARN_METHOD_AS("SetIterations", static_cast<Ref<TweenConfig> (TweenConfig::*)(std::int32_t, std::int32_t)>(
                                         &TweenConfig::SetIterations));
    QUARN_METHOD(SetTimeScale);
    QUARN_METHOD(SetEaseType);
    QUARN_METHOD(StartPaused);
    QUARN_METHOD(SetUpdatePass);
    QUARN_METHOD(SetIsFrom);
    QUARN_METHOD(SetOnComplete);
    QUARN_METHOD(SetOnBegin);
    QUARN_METHOD(SetId);
    QUARN_METHOD(AddTweenProperty);
    QUARN_METHOD(ClearProperties);
    QUARN_METHOD(GetProperties);
    QUARN_METHOD(AddFloatProperty);
    QUARN_METHOD(AddIntProperty);
    QUARN_METHOD(AddColor32Property);
    QUARN_METHOD(AddColorProperty);
    QUARN_METHOD(AddMaterialColor);
    QUARN_METHOD_AS("AddScale", static_cast<Ref<TweenConfig> (TweenConfig::*)(bool, Vector3)>(&TweenConfig::AddScale));
    QUARN_METHOD_AS("AddScale", static_cast<Ref<TweenConfig> (TweenConfig::*)(bool, float)>(&TweenConfig::AddScale));
    QUARN_METHOD(AddScalePath);
    QUARN_METHOD(AddPosition);
    QUARN_METHOD(AddLocalPosition);
    QUARN_METHOD(AddPositionPath);
    QUARN_METHOD(AddEulerAngles);
    QUARN_METHOD(AddRotationEuler);
    QUARN_METHOD(AddLocalRotationEuler);
    QUARN_METHOD(AddRotationQuaternion);
    QUARN_METHOD(AddLocalRotationQuaternion);
    QUARN_METHOD(AddShake);
    QUARN_METHOD(AddNamedVector2);
    QUARN_METHOD(AddNamedVector3);
    QUARN_METHOD(AddNamedVector4);
    QUARN_METHOD(AddNamedVector3Path);
    QUARN_METHOD(AddNamedVector3X);
    QUARN_METHOD(AddNamedVector3Y);
    QUARN_METHOD(AddNamedVector3Z);
}

// The list is created here so that the Add methods can append without testing for null. Loop mode,
// ease type and pass are copied from the manager's defaults now, so later changes to those
// defaults leave this config alone.
TweenConfig::TweenConfig()
    : properties(quarn::New<TweenPropertyList>()), loopMode(TweenManager::defaultLoopMode),
      easeType(TweenManager::defaultEaseType), updatePass(TweenManager::defaultUpdatePass)
{
}

Ref<TweenConfig> TweenConfig::SetDelay(float seconds)
{
    delay = seconds;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIterations(std::int32_t count)
{
    // Leaves loopMode alone, so a mode chosen earlier still holds; the two-argument version
    // replaces both.
    iterations = count;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIterations(std::int32_t count, std::int32_t mode)
{
    iterations = count;
    loopMode = mode;
    return this;
}

Ref<TweenConfig> TweenConfig::SetTimeScale(std::int32_t scale)
{
    // The parameter is a whole number: a fraction such as 0.5 is cut to 0 on its way in, before
    // anything is stored.
    timeScale = scale;
    return this;
}

Ref<TweenConfig> TweenConfig::SetEaseType(std::int32_t type)
{
    // Only the type is stored; easeFunction keeps whatever it holds.
    easeType = type;
    return this;
}

Ref<TweenConfig> TweenConfig::StartPaused()
{
    // Takes no argument and can only switch the flag on, as SetIsFrom does with isFrom.
    startPaused = true;
    return this;
}

Ref<TweenConfig> TweenConfig::SetUpdatePass(std::int32_t pass)
{
    updatePass = pass;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIsFrom()
{
    isFrom = true;
    return this;
}

Ref<TweenConfig> TweenConfig::SetOnComplete(Ref<TweenCallback> callback)
{
    // Holds a single callback: a second call replaces the first one rather than adding to it.
    onComplete = callback;
    return this;
}

Ref<TweenConfig> TweenConfig::SetOnBegin(Ref<TweenCallback> callback)
{
    onBegin = callback;
    return this;
}

Ref<TweenConfig> TweenConfig::SetId(std::int32_t value)
{
    id = value;
    return this;
}

Ref<TweenConfig> TweenConfig::AddTweenProperty(Ref<TweenProperty> property)
{
    // The Add methods below all end here, so list order is call order. Neither null nor duplicates
    // are filtered: adding a position twice leaves two entries. The list holds a reference, so the
    // property object is shared with the caller.
    properties->Add(property);
    return this;
}

Ref<TweenConfig> TweenConfig::ClearProperties()
{
    // Empties the existing list instead of creating a new one, so anyone holding a reference to it
    // sees it become empty too. The delay, iterations, callbacks and other settings stay, which
    // lets the config be filled again.
    properties->Clear();
    return this;
}

Ref<TweenConfig> TweenConfig::AddFloatProperty(Ref<String> name, bool relative, float value)
{
    // The order changes here: this method takes relative before value, the constructor value
    // before relative. bool and float convert into each other, so a swapped pair can go unnoticed.
    return AddTweenProperty(New<FloatPropertyTween>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddIntProperty(Ref<String> name, std::int32_t value, bool relative)
{
    // Here both sides put the value first. An int and a bool convert into each other as well, so
    // the order needs the same care.
    return AddTweenProperty(New<NamedIntTweenProperty>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddColor32Property(Ref<String> name, Color32 value, bool relative)
{
    return AddTweenProperty(New<NamedColor32TweenProperty>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddColorProperty(Ref<String> name, bool relative, Color value)
{
    // This constructor takes relative before the colour, while the Color32 one above takes it
    // last.
    return AddTweenProperty(New<NamedColorTweenProperty>(name, relative, value));
}

Ref<TweenConfig> TweenConfig::AddMaterialColor(Ref<String> name, bool relative, Color value)
{
    // The constructor wants the four channels one by one, in the order r, g, b, a.
    return AddTweenProperty(New<MaterialNamedColourProperty>(name, relative, value.r, value.g, value.b, value.a));
}

Ref<TweenConfig> TweenConfig::AddScale(bool relative, Vector3 scale)
{
    return AddTweenProperty(New<ScaleTweenProperty>(relative, scale));
}

Ref<TweenConfig> TweenConfig::AddScale(bool relative, float scale)
{
    // A uniform scale is the vector case with equal components, so 2 becomes (2, 2, 2) and both
    // overloads produce the same kind of property.
    return AddScale(relative, Vector3(scale, scale, scale));
}

Ref<TweenConfig> TweenConfig::AddScalePath(Ref<TweenPath> path, bool relative)
{
    return AddTweenProperty(New<ScalePathTweenProperty>(path, relative));
}

Ref<TweenConfig> TweenConfig::AddPosition(bool relative, Vector3 position)
{
    // The second argument is all that separates this from AddLocalPosition, which passes true.
    // Both build the same class, so a search by property type, such as
    // ContainsTweenPropertyOfType, cannot tell them apart.
    return AddTweenProperty(New<PositionTweenProperty>(relative, false, position));
}

Ref<TweenConfig> TweenConfig::AddLocalPosition(bool relative, Vector3 position)
{
    return AddTweenProperty(New<PositionTweenProperty>(relative, true, position));
}

Ref<TweenConfig> TweenConfig::AddPositionPath(Ref<TweenPath> path, bool relative, std::int32_t lookMode,
                                              Ref<Transform> lookTarget)
{
    // The fixed false sits between relative and lookMode, two values that convert to and from
    // bool, so a misplaced argument may still compile. lookMode is passed on as a plain integer,
    // unchecked.
    return AddTweenProperty(New<PathTweenProperty>(path, relative, false, lookMode, lookTarget));
}

Ref<TweenConfig> TweenConfig::AddEulerAngles(bool relative, Vector3 angles)
{
    // Builds a different class from AddRotationEuler, although both take Euler angles: a search
    // for one property type does not find the other. The angles go in as x, y, z rather than as a
    // vector.
    return AddTweenProperty(New<EulerAnglesTweenProperty>(relative, false, angles.x, angles.y, angles.z));
}

Ref<TweenConfig> TweenConfig::AddRotationEuler(bool relative, Vector3 angles)
{
    // The false here and the true in AddLocalRotationEuler are the only difference between the two
    // calls.
    return AddTweenProperty(New<EulerRotationTweenProperty>(relative, false, angles));
}

Ref<TweenConfig> TweenConfig::AddLocalRotationEuler(bool relative, Vector3 angles)
{
    return AddTweenProperty(New<EulerRotationTweenProperty>(relative, true, angles));
}

Ref<TweenConfig> TweenConfig::AddRotationQuaternion(bool relative, Quaternion rotation)
{
    // Takes the quaternion as it is, with no conversion to or from angles; the flag after relative
    // again marks the local version.
    return AddTweenProperty(New<RotationTweenProperty>(relative, false, rotation));
}

Ref<TweenConfig> TweenConfig::AddLocalRotationQuaternion(bool relative, Quaternion rotation)
{
    return AddTweenProperty(New<RotationTweenProperty>(relative, true, rotation));
}

Ref<TweenConfig> TweenConfig::AddShake(std::int32_t channels, std::int32_t frameInterval, bool local, Vector3 amount)
{
    // channels and frameInterval are neighbouring integers, so swapping them would still compile.
    // The amount is split into its components.
    return AddTweenProperty(New<ShakeProperty>(channels, frameInterval, local, amount.x, amount.y, amount.z));
}

Ref<TweenConfig> TweenConfig::AddNamedVector2(Ref<String> name, Vector2 value, bool relative)
{
    // The vector versions for two, three and four components share this order: name, value,
    // relative.
    return AddTweenProperty(New<NamedVector2TweenProperty>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddNamedVector3(Ref<String> name, Vector3 value, bool relative)
{
    return AddTweenProperty(New<NamedVector3TweenProperty>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddNamedVector4(Ref<String> name, Vector4 value, bool relative)
{
    return AddTweenProperty(New<NamedVector4TweenProperty>(name, value, relative));
}

Ref<TweenConfig> TweenConfig::AddNamedVector3Path(Ref<String> name, Ref<TweenPath> path, bool relative)
{
    // The path stands where the other named properties have their value, right after the name.
    return AddTweenProperty(New<NamedVector3PathTweenProperty>(name, path, relative));
}

Ref<TweenConfig> TweenConfig::AddNamedVector3X(Ref<String> name, float value, bool relative)
{
    // For the single-component versions the constructor takes relative before the value, the
    // reverse of this method's own parameters; Y and Z below do the same. Each axis has its own
    // class, so animating two axes this way adds two separate entries to the list.
    return AddTweenProperty(New<NamedVector3XTweenProperty>(name, relative, value));
}

Ref<TweenConfig> TweenConfig::AddNamedVector3Y(Ref<String> name, float value, bool relative)
{
    return AddTweenProperty(New<NamedVector3YTweenProperty>(name, relative, value));
}

Ref<TweenConfig> TweenConfig::AddNamedVector3Z(Ref<String> name, float value, bool relative)
{
    return AddTweenProperty(New<NamedVector3ZTweenProperty>(name, relative, value));
}

}  // namespace Game

QUARN_DEFINE(Game::TweenConfig);
