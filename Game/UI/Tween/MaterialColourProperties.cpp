/*
 * Animates a colour of a material, either its main colour or one reached through a shader property
 * id. Init resolves the tween's target to a material, Prepare turns the configured colour and the
 * present one into a start and a difference, and Tick writes the eased result back. The calls must
 * come in that order, because Prepare reads the material that Init stored and Tick reads the start
 * and difference left by Prepare. FindMaterial is static, so that other tween properties can
 * resolve their targets by the same rules.
 */
#include "Game/UI/Tween/MaterialColourProperties.h"

#include "Game/Foundation/TweenMath.h"
#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/Tween.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace Game
{

using OmbraEngine::Color;
using quarn::Ref;

// ---- MaterialColourProperty ----

void MaterialColourProperty::QuarnDescribe(quarn::ClassBuilder<MaterialColourProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(material);
    QUARN_METHOD(IsMaterialTarget);
    QUARN_METHOD(FindMaterial);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

// Narrower than FindMaterial, which also accepts other kinds of component. Both colour properties
// here use this test to decide whether to take a target.
bool MaterialColourProperty::IsMaterialTarget(Ref<quarn::Object> target)
{
    return quarn::Is<OmbraEngine::Material>(target) || quarn::Is<OmbraEngine::GameObject>(target) ||
           quarn::Is<OmbraEngine::Transform>(target) || quarn::Is<OmbraEngine::Renderer>(target);
}

Ref<OmbraEngine::Material> MaterialColourProperty::FindMaterial(Ref<quarn::Object> target)
{
    if (auto material = quarn::As<OmbraEngine::Material>(target))
        return material;
    Ref<OmbraEngine::Renderer> renderer;
    // A renderer is tested before the general component case, so the one given is used directly
    // instead of being looked up with GetComponent.
    if (auto gameObject = quarn::As<OmbraEngine::GameObject>(target))
        renderer = gameObject->GetComponent<OmbraEngine::Renderer>();
    else if (auto own = quarn::As<OmbraEngine::Renderer>(target))
        renderer = own;
    else if (auto component = quarn::As<OmbraEngine::Component>(target))
        renderer = component->GetComponent<OmbraEngine::Renderer>();
    // Null covers two cases: no renderer was found, or the target was of no kind handled above.
    return renderer ? renderer->get_material() : nullptr;
}

void MaterialColourProperty::Init(Ref<Tween> ownerTween)
{
    material = FindMaterial(ownerTween->get_Target());
    TweenProperty::Init(ownerTween);
}

void MaterialColourProperty::Prepare()
{
    // The configured colour stays untouched in givenEnd. With 0.8 configured and 0.2 current in
    // one channel, a to-tween gets start 0.2 and end 0.8, a from-tween the reverse. ComputeChange
    // must follow, since Tick works from the difference and not from end.
    named_value::TakeStartAndEnd(owner->isFrom, givenEnd, material->get_color(), start, end);
    ComputeChange();
}

void MaterialColourProperty::Tick(float time)
{
    // Easing from 0 over a range of 1 yields one fraction for the whole colour. A channel with
    // start 0.2 and difference 0.6 is written as 0.5 at fraction 0.5.
    material->set_color(TweenMath::LerpColor(start, diff, Ease(time, 0.0f, 1.0f)));
}

// ---- MaterialNamedColourProperty ----

void MaterialNamedColourProperty::QuarnDescribe(quarn::ClassBuilder<MaterialNamedColourProperty>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(material);
    QUARN_FIELD(propertyName);
    QUARN_FIELD(propertyId);
    QUARN_METHOD(ValidateTarget, MethodFlags::Virtual);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Prepare, MethodFlags::Virtual);
    QUARN_METHOD(Tick, MethodFlags::Virtual);
}

MaterialNamedColourProperty::MaterialNamedColourProperty(Ref<quarn::String> name, bool relative, float r, float g,
                                                         float b, float a)
    : ColourTweenProperty(Color(r, g, b, a), relative), propertyName(name)
{
}

void MaterialNamedColourProperty::Init(Ref<Tween> ownerTween)
{
    material = MaterialColourProperty::FindMaterial(ownerTween->get_Target());
    // The name is resolved once, so Prepare and Tick pass an integer. Changing propertyName after
    // this point does not change the colour being driven.
    propertyId = OmbraEngine::Shader::PropertyToID(propertyName);
    TweenProperty::Init(ownerTween);
}

void MaterialNamedColourProperty::Prepare()
{
    named_value::TakeStartAndEnd(owner->isFrom, givenEnd, material->GetColor(propertyId), start, end);
    ComputeChange();
}

void MaterialNamedColourProperty::Tick(float time)
{
    material->SetColor(propertyId, TweenMath::LerpColor(start, diff, Ease(time, 0.0f, 1.0f)));
}

bool MaterialNamedColourProperty::Equals(quarn::Object* other)
{
    // The base test is true only for another property of this class: the
    // cast cannot fail.
    if (!TweenProperty::Equals(other))
        return false;
    Ref<MaterialNamedColourProperty> named = quarn::Cast<MaterialNamedColourProperty>(Ref<quarn::Object>(other));
    // Compares the names and not the ids, which are still 0 before Init. The end colour and
    // material play no part, so two properties with one name and different end colours are equal.
    return quarn::String::Equals(propertyName.Get(), named->propertyName.Get());
}

}  // namespace Game

QUARN_DEFINE(Game::MaterialColourProperty);
QUARN_DEFINE(Game::MaterialNamedColourProperty);
