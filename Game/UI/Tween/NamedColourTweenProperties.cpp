/*
 * Animates a colour property found by name on the target, writing through a setter delegate
 * instead of touching a material. ValidateTarget binds that setter, Prepare reads the current
 * colour and works out the change, and Tick invokes the setter, so a successful ValidateTarget
 * must come before the first Tick. The 32-bit form does its own channel arithmetic in integers,
 * while the Color form relies on the float fields and ComputeChange of its base.
 */
#include "Game/UI/Tween/NamedColourTweenProperties.h"

#include "Game/Foundation/TweenMath.h"
#include "Game/UI/Tween/MaterialColourProperties.h"
#include "Game/UI/Tween/Tween.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

// Sizes both the change array and the channel table, so the two must keep the same red, green,
// blue, alpha order.
constexpr std::int32_t kChannels = 4;

// Widens a channel to a signed integer, so that a difference can be negative: 50 - 200 gives -150.
// The index is not checked and must be 0 to 3.
std::int32_t Channel(const Color32& colour, std::int32_t index)
{
    const std::uint8_t channels[kChannels] = {colour.r, colour.g, colour.b, colour.a};
    return channels[index];
}

}  // namespace

// ---- NamedColor32TweenProperty ----

void NamedColor32TweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedColor32TweenProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(INamedTweenProperty);
    QUARN_FIELD(material);
    QUARN_FIELD(configuredEnd);
    QUARN_FIELD(start);
    QUARN_FIELD(end);
    QUARN_FIELD(change);
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    QUARN_METHOD(GetPropertyName);
    QUARN_METHOD(SetPropertyName);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// The change array is allocated here because Prepare fills it in place and never creates it.
NamedColor32TweenProperty::NamedColor32TweenProperty(Ref<quarn::String> name, Color32 endColour, bool relative)
    : TweenProperty(relative), configuredEnd(endColour), change(quarn::Array<std::int32_t>::New(kChannels)),
      propertyName(name)
{
}

Ref<TweenProperty> NamedColor32TweenProperty::MemberwiseCopy()
{
    Ref<NamedColor32TweenProperty> copy = quarn::New<NamedColor32TweenProperty>(*this);
    // Copying the object copies just the reference to the array. Without a new one, preparing
    // either property would overwrite the other's change.
    copy->change = quarn::Array<std::int32_t>::New(kChannels);
    return copy;
}

void NamedColor32TweenProperty::Init(Ref<Tween> ownerTween)
{
    material = MaterialColourProperty::FindMaterial(ownerTween->get_Target());
    TweenProperty::Init(ownerTween);
}

bool NamedColor32TweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    // Binding is a side effect of the check: the setter is replaced on every call, and becomes
    // null when the check fails.
    return named_value::BindSetter(setter, target, propertyName);
}

void NamedColor32TweenProperty::Prepare()
{
    const Color32 current = named_value::ReadCurrent<Color32>(owner, propertyName);
    const bool isFrom = owner->isFrom;
    named_value::TakeStartAndEnd(isFrom, configuredEnd, current, start, end);
    quarn::Array<std::int32_t>& channels = *change;
    // With red configured at 30 and currently 100, a plain to-tween gets start 100 and change -70.
    // A relative one gets change 30 and so heads for 130. A from-tween starts at 30 with change
    // 70, relative or not.
    for (std::int32_t i = 0; i < kChannels; ++i)
        channels[i] = named_value::ChangeOf(isRelative, isFrom, Channel(start, i), Channel(end, i));
}

void NamedColor32TweenProperty::Tick(float time)
{
    // With start 100 and change -70, fraction 0.5 writes 65.
    setter->Invoke(TweenMath::LerpColor32(start, change, Ease(time, 0.0f, 1.0f)));
}

// ---- NamedColorTweenProperty ----

void NamedColorTweenProperty::QuarnDescribe(quarn::ClassBuilder<NamedColorTweenProperty>& quarnBuilder)
{
    QUARN_FIELD(propertyName);
    QUARN_FIELD(setter);
    GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
}

NamedColorTweenProperty::NamedColorTweenProperty(Ref<quarn::String> name, bool relative, Color endColour)
    : ColourTweenProperty(endColour, relative), propertyName(name)
{
}

bool NamedColorTweenProperty::ValidateTarget(Ref<quarn::Object> target)
{
    // The value type is deduced from the setter field, so this looks for a property of type Color,
    // not Color32.
    return named_value::BindSetter(setter, target, propertyName);
}

void NamedColorTweenProperty::Prepare()
{
    const Color current = named_value::ReadCurrent<Color>(owner, propertyName);
    named_value::TakeStartAndEnd(owner->isFrom, givenEnd, current, start, end);
    // Needs the start and end taken just above, and must run before Tick uses the difference.
    ComputeChange();
}

void NamedColorTweenProperty::Tick(float time)
{
    setter->Invoke(TweenMath::LerpColor(start, diff, Ease(time, 0.0f, 1.0f)));
}

}  // namespace Game

QUARN_DEFINE(Game::NamedColor32TweenProperty);
QUARN_DEFINE(Game::NamedColorTweenProperty);
