/*
 * Turns animation curve paths into compact 32-bit attributes and uses those attributes to read and
 * write renderer state. GenerateBinding parses a path once; the value methods then work from the
 * packed number in the BoundCurve and parse no text. Material property reads look in the
 * renderer's property sheet before its materials, while writes go to the sheet alone, so materials
 * are not changed by a float curve. The binding objects are file-wide singletons, created by the
 * Register functions and freed by the matching Unregister functions, which must be given the same
 * interface.
 */
#include "Runtime/MeshRendering/Renderer/RendererAnimationBindings.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
// The prefix ends with the opening bracket, so a path that matches it has its slot number starting
// right after.
constexpr std::string_view kMaterialSlotPrefix = "m_Materials.Array.data[";
constexpr std::string_view kMaterialPropertyPrefix = "material.";
// A receive-shadows value this close to 0 turns receiving off.
constexpr float kReceiveShadowsThreshold = 0.001f;

// The emission colour is interned with the renderer module's names.
const FastPropertyName s_EmissionColorName("_EmissionColor");

// Non-null only between registration and unregistration. This pointer also stands for the two
// below it: the Register and Unregister functions test it alone, so the three must be created and
// cleared together.
RendererAnimationBinding* s_MaterialReferenceBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialPropertyBinding = nullptr;
GenericPropertyBinding* s_RendererFloatBinding = nullptr;
// Has its own lifetime, apart from the three above, because line renderers register and unregister
// separately.
GenericPropertyBinding* s_LineRendererFloatBinding = nullptr;

// The cast is unchecked. It relies on these bindings being registered under the Renderer type, so
// that a bound target is a Renderer.
Renderer& AsRenderer(const BoundCurve& bound)
{
    return *static_cast<Renderer*>(bound.target);
}

// The component of a suffix letter: colours (r g b a) and vectors (x y z w).
bool ParseComponent(char letter, int& component, bool& color)
{
    // The position in the string is the component number, so 'b' gives 2 and 'w' gives 3. The two
    // sets share no letter, which lets one letter decide both the component and whether it is a
    // colour. Upper-case letters match neither.
    constexpr std::string_view kColor = "rgba";
    constexpr std::string_view kVector = "xyzw";
    if (const size_t at = kColor.find(letter); at != std::string_view::npos)
    {
        component = int(at);
        color = true;
        return true;
    }
    if (const size_t at = kVector.find(letter); at != std::string_view::npos)
    {
        component = int(at);
        color = false;
        return true;
    }
    return false;
}

// The float or the component the renderer shows: its sheet first, then its
// first material that has the property; `found` says whether either had it.
float ReadMaterialProperty(const Renderer& renderer, uint32_t attribute, bool& found)
{
    // Unpacks the layout made by RendererMaterialAnimationBinding::GenerateBinding. For 0xA0000005
    // the id is 5, the component field is 2 and the float bit is set, in which case the component
    // is ignored.
    const int32_t id = int32_t(attribute & kMaterialBindingPropertyMask);
    const int component = int((attribute >> kMaterialBindingComponentShift) & 3);
    const bool plainFloat = (attribute & kMaterialBindingFloatBit) != 0;
    found = true;
    // The sheet has to come first: it holds what earlier curve writes stored, and the materials
    // still carry their own values.
    if (const ShaderPropertySheet* sheet = renderer.GetPropertySheet())
    {
        const int entry = sheet->FindPropertyIndex(id, plainFloat ? kShaderPropertyFloat : kShaderPropertyVector);
        if (entry >= 0)
            return plainFloat ? sheet->GetFloatAtIndex(entry) : sheet->GetVectorAtIndex(entry)[component];
    }
    // Empty slots and materials without the property are skipped. The lowest slot that has it
    // wins, even if later materials hold a different value.
    for (int index = 0; index < renderer.GetMaterialCount(); ++index)
    {
        Material* material = renderer.GetMaterial(index);
        if (material == nullptr || !material->HasProperty(id))
            continue;
        return plainFloat ? material->GetFloat(id) : material->GetColor(id)[component];
    }
    // The 0 returned here looks the same as a real value of 0; only `found` tells them apart.
    found = false;
    return 0.0f;
}

// Float curves carry the flag as 1 or 0, and both values survive a round trip through
// SetReceiveShadows.
float GetReceiveShadows(Object& target)
{
    return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object& target, float value)
{
    // The test is symmetric around 0, so -1 turns receiving on just as 1 does, while 0.0005 and
    // the threshold itself turn it off.
    static_cast<Renderer&>(target).SetReceiveShadows(value < -kReceiveShadowsThreshold ||
                                                     value > kReceiveShadowsThreshold);
}

float GetWidthMultiplier(Object& target)
{
    return static_cast<LineRenderer&>(target).GetParameters().widthMultiplier;
}

void SetWidthMultiplier(Object& target, float value)
{
    static_cast<LineRenderer&>(target).GetWritableParameters().widthMultiplier = value;
}
}  // namespace

// --- material references -------------------------------------------------------------------------

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool referenceCurve,
                                               uint32_t& boundAttribute) const
{
    // Accepts reference curves only. "m_Materials.Array.data[2]" becomes attribute 2; whether that
    // slot exists is checked later, when a value is read or written, since the count belongs to
    // the renderer and not to the path.
    const std::string_view path(attribute.c_str());
    if (!referenceCurve || path.substr(0, kMaterialSlotPrefix.size()) != kMaterialSlotPrefix)
        return false;
    const size_t open = path.find('[');
    const size_t close = path.find(']', open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return false;
    int slot = -1;
    const std::string_view number = path.substr(open + 1, close - open - 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), slot);
    // The whole text between the brackets must be a number. "[]" and an overflowing number fail
    // through the error code, "[2x]" because parsing stops early, and "[-1]" through the sign
    // test.
    if (error != std::errc() || end != number.data() + number.size() || slot < 0)
        return false;
    boundAttribute = uint32_t(slot);
    return true;
}

AnimationValueType RendererAnimationBinding::GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const
{
    attribute = boundAttribute;
    return kAnimationValueReference;
}

void RendererAnimationBinding::SetReferenceValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer& renderer = AsRenderer(bound);
    // A slot past the current material count is ignored, so a curve made for more slots neither
    // fails nor adds one.
    if (bound.attribute < uint32_t(renderer.GetMaterialCount()))
        renderer.SetMaterialAt(int(bound.attribute), instanceID);
}

int32_t RendererAnimationBinding::GetReferenceValue(const BoundCurve& bound) const
{
    const Renderer& renderer = AsRenderer(bound);
    // Answers instance id 0 for a slot the renderer does not have.
    return bound.attribute < uint32_t(renderer.GetMaterialCount()) ? renderer.GetMaterialID(int(bound.attribute)) : 0;
}

// --- material properties -------------------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool referenceCurve,
                                                       uint32_t& boundAttribute) const
{
    const std::string_view path(attribute.c_str());
    if (referenceCurve || path.substr(0, kMaterialPropertyPrefix.size()) != kMaterialPropertyPrefix)
        return false;
    // What remains is "<property>" or "<property>.<component>". The float bit is the starting
    // assumption and is replaced when a component suffix is found.
    std::string_view name = path.substr(kMaterialPropertyPrefix.size());
    uint32_t bits = kMaterialBindingFloatBit;
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
    {
        int component = 0;
        bool color = false;
        // Exactly one character may follow the last dot. In "_Color.r" the dot is at 6 and the
        // size is 8, so the difference is 2 and the suffix is accepted; "_Color.rgb" is refused.
        if (name.size() - dot != 2 || !ParseComponent(name[dot + 1], component, color))
            return false;
        // "_Color.g" gives component 1 with the colour bit, 0x50000000, and "_Offset.z" gives
        // component 2 without it, 0x20000000. The float bit stays clear in both.
        bits = (uint32_t(component) << kMaterialBindingComponentShift) | (color ? kMaterialBindingColorBit : 0u);
        name = name.substr(0, dot);
    }
    if (name.empty())
        return false;
    // The view may end in the middle of the path, at the dot, so it is copied into a string to get
    // the terminating zero that c_str() needs.
    const int32_t id = ShaderPropertyId(core::string(name.data(), name.size()).c_str());
    // Ids of built-in values (top bits set) name no material property.
    if (id < 0 || uint32_t(id) > kMaterialBindingPropertyMask)
        return false;
    // The range check above keeps the id within the low 28 bits, so joining it with the component
    // and type bits cannot disturb them.
    boundAttribute = uint32_t(id) | bits;
    return true;
}

AnimationValueType RendererMaterialAnimationBinding::GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const
{
    attribute = (boundAttribute & kMaterialBindingPropertyMask) | (boundAttribute & ~kMaterialBindingPropertyMask);
    return kAnimationValueFloat;
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    bool found = false;
    // `found` is dropped here, so a property that neither the sheet nor a material has reads as 0.
    return ReadMaterialProperty(AsRenderer(bound), bound.attribute, found);
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer& renderer = AsRenderer(bound);
    const uint32_t attribute = bound.attribute;
    const int32_t id = int32_t(attribute & kMaterialBindingPropertyMask);
    if ((attribute & kMaterialBindingFloatBit) != 0)
    {
        // A plain float has no neighbours to preserve and goes straight into the sheet.
        renderer.GetWritablePropertySheet().SetFloat(id, value);
        return;
    }
    // The other components keep what the renderer shows now.
    const bool color = (attribute & kMaterialBindingColorBit) != 0;
    const int component = int((attribute >> kMaterialBindingComponentShift) & 3);
    Vector4f vector(0.0f, 0.0f, 0.0f, 0.0f);
    // The sheet stores whole vectors, so all four components are gathered before one is replaced.
    // With a material colour of (0.2, 0.4, 0.6, 1), a green curve writing 0.9 stores (0.2, 0.9,
    // 0.6, 1). A blue curve applied next reads that sheet entry and so keeps the 0.9. Components
    // found nowhere become 0.
    for (int c = 0; c < 4; ++c)
    {
        bool found = false;
        const uint32_t other =
            (attribute & ~(3u << kMaterialBindingComponentShift)) | (uint32_t(c) << kMaterialBindingComponentShift);
        vector[c] = ReadMaterialProperty(renderer, other, found);
    }
    vector[component] = value;
    renderer.GetWritablePropertySheet().SetVector(id, vector, color ? kShaderPropertyFlagColor : 0u);
}

// --- registration --------------------------------------------------------------------------------

void RegisterRendererAnimationBindings(AnimationInterface* animation)
{
    // A repeated call does nothing, which keeps the existing bindings from being overwritten and
    // leaked.
    if (animation == nullptr || s_MaterialReferenceBinding != nullptr)
        return;
    s_MaterialReferenceBinding = OMBRA_NEW(RendererAnimationBinding, kMemAnimation)();
    s_MaterialPropertyBinding = OMBRA_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    s_RendererFloatBinding = OMBRA_NEW(GenericPropertyBinding, kMemAnimation)();
    s_RendererFloatBinding->Register("m_ReceiveShadows", &GetReceiveShadows, &SetReceiveShadows);
    const TypeRecord& renderer = *TypeOf<Renderer>();
    animation->RegisterIAnimationBinding(renderer, kRendererMaterialReferenceBindingKind, s_MaterialReferenceBinding);
    animation->RegisterIAnimationBinding(renderer, kRendererMaterialPropertyBindingKind, s_MaterialPropertyBinding);
    animation->RegisterIAnimationBinding(renderer, kRendererFloatBindingKind, s_RendererFloatBinding);
}

void UnregisterRendererAnimationBindings(AnimationInterface* animation)
{
    // Makes the call harmless when nothing was registered or when it is repeated.
    if (s_MaterialReferenceBinding == nullptr)
        return;
    // Without an interface there is nothing to remove the bindings from, but they are still freed
    // below.
    if (animation != nullptr)
    {
        const TypeRecord& renderer = *TypeOf<Renderer>();
        animation->UnregisterIAnimationBinding(renderer, kRendererMaterialReferenceBindingKind,
                                               s_MaterialReferenceBinding);
        animation->UnregisterIAnimationBinding(renderer, kRendererMaterialPropertyBindingKind,
                                               s_MaterialPropertyBinding);
        animation->UnregisterIAnimationBinding(renderer, kRendererFloatBindingKind, s_RendererFloatBinding);
    }
    // Freed only after removal, because the interface was handed these raw pointers.
    OMBRA_DELETE(s_MaterialReferenceBinding, kMemAnimation);
    OMBRA_DELETE(s_MaterialPropertyBinding, kMemAnimation);
    OMBRA_DELETE(s_RendererFloatBinding, kMemAnimation);
    // Clearing the pointers lets a later RegisterRendererAnimationBindings start afresh.
    s_MaterialReferenceBinding = nullptr;
    s_MaterialPropertyBinding = nullptr;
    s_RendererFloatBinding = nullptr;
}

void RegisterLineRendererAnimationBindings(AnimationInterface* animation)
{
    if (animation == nullptr || s_LineRendererFloatBinding != nullptr)
        return;
    s_LineRendererFloatBinding = OMBRA_NEW(GenericPropertyBinding, kMemAnimation)();
    // The getter and setter cast their target to LineRenderer, so this binding belongs under that
    // type and not under plain Renderer.
    s_LineRendererFloatBinding->Register("m_Parameters.widthMultiplier", &GetWidthMultiplier, &SetWidthMultiplier);
    animation->RegisterIAnimationBinding(*TypeOf<LineRenderer>(), kLineRendererFloatBindingKind,
                                         s_LineRendererFloatBinding);
}

void UnregisterLineRendererAnimationBindings(AnimationInterface* animation)
{
    if (s_LineRendererFloatBinding == nullptr)
        return;
    if (animation != nullptr)
        animation->UnregisterIAnimationBinding(*TypeOf<LineRenderer>(), kLineRendererFloatBindingKind,
                                               s_LineRendererFloatBinding);
    // Same order as for the renderer bindings: remove, free, then clear so that registering again
    // works.
    OMBRA_DELETE(s_LineRendererFloatBinding, kMemAnimation);
    s_LineRendererFloatBinding = nullptr;
}
