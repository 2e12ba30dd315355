#pragma once
// The colour properties of a material: MaterialColourProperty drives the
// material's main colour, MaterialNamedColourProperty a colour the shader
// exposes under a name (a tint of a full-screen effect, say).
//
// Contract:
// - The target is a material, a game object, a transform or a renderer
//   (ValidateTarget refuses anything else). Init finds the material it
//   stands for (FindMaterial): the material itself, else the material of the
//   renderer of the game object (a transform's, or the one given); asking a
//   renderer for its material gives the renderer a copy of its own. A game
//   object without a renderer leaves `material` null, and the tween's first
//   update then raises NullReferenceException.
// - Prepare reads the current colour once: a to-tween runs from it to the
//   configured colour, a from-tween from the configured colour to it; the
//   change follows ColourTweenProperty::ComputeChange. Tick writes
//   start + change x eased fraction, channels unclamped.
// - The named property keeps its name's shader property id from Init on.
//   Two named properties are equal when their names are equal texts; a
//   named and a main-colour property never are (different classes). A tween
//   therefore drives each named colour once, and the main colour once.

#include <cstdint>

#include "Game/UI/Tween/ColourTweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace Game
{

class MaterialColourProperty final : public ColourTweenProperty
{
public:
    quarn::Ref<OmbraEngine::Material> material;

    MaterialColourProperty(OmbraEngine::Color endColour, bool relative) : ColourTweenProperty(endColour, relative) {}

    // A material, a game object, a transform or a renderer.
    static bool IsMaterialTarget(quarn::Ref<quarn::Object> target);
    // The material a colour tween of `target` drives, or null.
    static quarn::Ref<OmbraEngine::Material> FindMaterial(quarn::Ref<quarn::Object> target);

    bool ValidateTarget(quarn::Ref<quarn::Object> target) override { return IsMaterialTarget(target); }
    void Init(quarn::Ref<Tween> ownerTween) override;
    void Prepare() override;
    void Tick(float time) override;

    QUARN_CLASS("Game", MaterialColourProperty, ColourTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<MaterialColourProperty>(*this); }
};

class MaterialNamedColourProperty final : public ColourTweenProperty
{
public:
    quarn::Ref<OmbraEngine::Material> material;
    quarn::Ref<quarn::String> propertyName;
    std::int32_t propertyId = 0;

    MaterialNamedColourProperty(quarn::Ref<quarn::String> name, bool relative, float r, float g, float b, float a);

    bool ValidateTarget(quarn::Ref<quarn::Object> target) override
    {
        return MaterialColourProperty::IsMaterialTarget(target);
    }
    void Init(quarn::Ref<Tween> ownerTween) override;
    void Prepare() override;
    void Tick(float time) override;
    bool Equals(quarn::Object* other) override;

    QUARN_CLASS("Game", MaterialNamedColourProperty, ColourTweenProperty);

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<MaterialNamedColourProperty>(*this); }
};

}  // namespace Game
