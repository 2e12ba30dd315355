#pragma once
// The by-name colour tween properties: NamedColor32TweenProperty drives a
// public Color32 property of any target (the widget kit tweens disc and
// glyph colours with it), NamedColorTweenProperty a public Color property.
// They follow NamedTweenProperties.h's contract: the setter is bound by
// ValidateTarget, the current value read once by Prepare, one write per Tick.
//
// - The 32-bit property keeps its change as four ints (red, green, blue,
//   alpha; negative for a falling channel) and writes
//   TweenMath::LerpColor32(start, change, eased fraction): each channel cut
//   toward zero and kept to its low 8 bits, so an overshooting ease wraps.
// - NamedColor32TweenProperty::Init finds the target's material (the target
//   itself, or its renderer's material, through a game object or any of its
//   components) and keeps it in `material`; the writes go through the
//   setter, nothing reads the material. Asking a renderer for its material
//   gives that renderer a copy of its own. A game object or component
//   without a renderer leaves `material` null.

#include <cstdint>

#include "Game/UI/Tween/ColourTweenProperty.h"
#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace Game
{

class NamedColor32TweenProperty final : public TweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<OmbraEngine::Material> material;
    OmbraEngine::Color32 configuredEnd;
    OmbraEngine::Color32 start;
    OmbraEngine::Color32 end;
    quarn::Ref<quarn::Array<std::int32_t>> change;
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<OmbraEngine::Color32>> setter;

    NamedColor32TweenProperty(quarn::Ref<quarn::String> name, OmbraEngine::Color32 endColour, bool relative);

    quarn::Ref<quarn::String> GetPropertyName() override { return propertyName; }
    void SetPropertyName(quarn::Ref<quarn::String> name) { propertyName = name; }
    void Init(quarn::Ref<Tween> ownerTween) override;
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override;
    void Prepare() override;
    void Tick(float time) override;

    QUARN_CLASS("Game", NamedColor32TweenProperty, TweenProperty);

protected:
    // The copy gets a change array of its own: the two tweens prepare apart.
    quarn::Ref<TweenProperty> MemberwiseCopy() override;
};

class NamedColorTweenProperty final : public ColourTweenProperty, public INamedTweenProperty
{
public:
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<OmbraEngine::Color>> setter;

    NamedColorTweenProperty(quarn::Ref<quarn::String> name, bool relative, OmbraEngine::Color endColour);

    GAME_NAMED_TWEEN_PROPERTY_OPERATIONS();

    QUARN_CLASS("Game", NamedColorTweenProperty, ColourTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<NamedColorTweenProperty>(*this); }
};

}  // namespace Game
