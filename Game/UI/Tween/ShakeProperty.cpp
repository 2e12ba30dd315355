/*
 * Shakes a transform by adding fresh random offsets to the values Prepare stored. Tick works from
 * those stored values and not from the current ones, so offsets never accumulate and the transform
 * returns to its start as the eased progress reaches 1. The channel bits decide which values are
 * read in Prepare and written in Tick, so they must not gain a bit between the two.
 */
#include "Game/UI/Tween/ShakeProperty.h"

#include "Game/UI/Tween/TransformSpace.h"
#include "Game/UI/Tween/Tween.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

using OmbraEngine::Quaternion;
using OmbraEngine::Transform;
using OmbraEngine::Vector3;
using quarn::Ref;

void ShakeProperty::QuarnDescribe(quarn::ClassBuilder<ShakeProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(amplitude);
    QUARN_FIELD(startPosition);
    QUARN_FIELD(startScale);
    QUARN_FIELD(startEuler);
    QUARN_FIELD(channels);
    QUARN_FIELD(frameCounter);
    QUARN_FIELD(frameInterval);
    QUARN_FIELD(local);
    QUARN_FIELD(target);
    QUARN_METHOD(IsValidTarget);
    QUARN_METHOD(IsLocal);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

bool ShakeProperty::IsValidTarget(Ref<quarn::Object> candidate)
{
    return quarn::Is<Transform>(candidate);
}

void ShakeProperty::Prepare()
{
    target = quarn::As<Transform>(owner->target);
    frameCounter = 0;
    if (Shakes(kPosition))
        startPosition = transform_space::Position(target, local);
    if (Shakes(kRotation))
        startEuler = transform_space::EulerAngles(target, local);
    if (Shakes(kScale))
        startScale = target->get_localScale();
}

void ShakeProperty::Tick(float time)
{
    if (frameInterval > 1)
    {
        // With an interval of 3, ticks 3, 6 and 9 move the transform; those between leave the last
        // offset standing. The test above also keeps an interval of 0 out of the modulo.
        ++frameCounter;
        // The tween's last tick always writes: its offsets are 0, so the
        // shake never leaves the transform away from where it began.
        if (frameCounter % frameInterval != 0 && owner->state != TweenState::Complete)
            return;
    }
    // At progress 0.75 an amplitude of 0.2 allows offsets up to 0.05.
    const float remaining = 1.0f - Ease(time, 0.0f, 1.0f);
    if (Shakes(kPosition))
        transform_space::SetPosition(target, local, startPosition + RandomOffset(remaining));
    if (Shakes(kRotation))
    {
        const Vector3 angles = startEuler + RandomOffset(remaining);
        if (local)
            target->set_localEulerAngles(angles);
        else
            target->set_rotation(Quaternion::Euler(angles.x, angles.y, angles.z));
    }
    // Each channel makes its own draw, so position, rotation and scale do not move in step.
    if (Shakes(kScale))
        target->set_localScale(startScale + RandomOffset(remaining));
}

// Amplitude, interval and space are not compared, so shakes that differ only in those are equal.
bool ShakeProperty::Equals(quarn::Object* other)
{
    if (!TweenProperty::Equals(other))
        return false;
    auto* shake = dynamic_cast<ShakeProperty*>(other);
    return shake != nullptr && shake->channels == channels;
}

Vector3 ShakeProperty::RandomOffset(float scale) const
{
    using OmbraEngine::Random;
    // Separate statements fix the order of the draws as x, y, z; C++ leaves the evaluation order
    // of constructor arguments in parentheses open.
    const float x = Random::Range(-amplitude.x, amplitude.x);
    const float y = Random::Range(-amplitude.y, amplitude.y);
    const float z = Random::Range(-amplitude.z, amplitude.z);
    return Vector3(x, y, z) * scale;
}

}  // namespace Game

QUARN_DEFINE(Game::ShakeProperty);
