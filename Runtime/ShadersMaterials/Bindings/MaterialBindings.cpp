// The internal calls of OmbraEngine.Material: creation for a shader from a
// managed constructor, the shader, float, colour, vector, texture and
// vector-array values, the render queue, and copying from another material.
//
// Colours and vectors cross by address as the managed value types and are
// written as vectors (no colour-space tag). A vector array is read as 16-byte
// elements, never past what the managed array holds.

#include <algorithm>
#include <cstdint>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// The size of one vector element, four 4-byte floats. It is both the divisor for the element count
// and the stride handed to the array access, so the two must stay equal.
constexpr std::uint32_t kVectorBytes = 16;

// The 16-byte elements the array holds (0 for null or an empty array).
std::int32_t VectorCountInArray(ManagedArray array)
{
    if (array == nullptr)
        return 0;
    quarn::Class* element = quarn::ScriptingClassGetElementClass(quarn::ScriptingObjectGetClass(array));
    // A class without an element class gives size 0, which makes the byte total and the count 0 as
    // well.
    const std::uint64_t size =
        element != nullptr ? std::uint64_t(quarn::ScriptingClassGetArrayElementSize(element)) : 0;
    // The count comes from bytes and not from the array length, so it holds whatever the element
    // type is: 10 floats are 40 bytes and give 2 vectors, with the last 8 bytes left out. The
    // product is taken in 64 bits and clamped before it is narrowed to a signed 32-bit count.
    const std::uint64_t bytes = std::uint64_t(ScriptingArrayCount(array)) * size;
    return std::int32_t(std::min<std::uint64_t>(bytes / kVectorBytes, std::uint64_t(INT32_MAX)));
}

// The receiver helper turns the managed object into its native material, and the return helper
// wraps the native result for the managed side. Material_GetTextureImpl follows the same path.
ScriptingManagedObject Material_get_shader(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<Material>(self).GetShader());
}

void Material_SetFloatImpl(ManagedObject self, std::int32_t nameID, float value)
{
    ScriptingReceiver<Material>(self).SetFloat(nameID, value);
}

void Material_INTERNAL_CALL_SetColorImpl(ManagedObject self, std::int32_t nameID, OmbraEngine::Color* value)
{
    ScriptingReceiver<Material>(self).SetColor(nameID, ColorRGBAf(value->r, value->g, value->b, value->a));
}

// Goes through the same SetColor as the colour call, x to r, y to g, z to b and w to a. A vector
// and a colour set under one id therefore replace each other.
void Material_INTERNAL_CALL_SetVectorImpl(ManagedObject self, std::int32_t nameID, OmbraEngine::Vector4* value)
{
    ScriptingReceiver<Material>(self).SetColor(nameID, ColorRGBAf(value->x, value->y, value->z, value->w));
}

void Material_SetTextureImpl(ManagedObject self, std::int32_t nameID, ManagedObject texture)
{
    // Resolved in a statement of its own, so that a bad receiver raises before the texture
    // argument is looked at.
    Material& material = ScriptingReceiver<Material>(self);
    // The texture is an ordinary parameter, not a receiver: the helper gives a pointer, which may
    // be null, and that goes on to the material as it is.
    material.SetTexture(nameID, ScriptingObjectParameter<Texture>(texture));
}

// The result goes back through the caller's address instead of as a return value, so nothing is
// written when the receiver raises.
void Material_INTERNAL_CALL_GetColorImpl(ManagedObject self, std::int32_t nameID, OmbraEngine::Color* value)
{
    const ColorRGBAf color = ScriptingReceiver<Material>(self).GetColor(nameID);
    *value = OmbraEngine::Color(color.r, color.g, color.b, color.a);
}

void Material_SetVectorArrayImpl(ManagedObject self, std::int32_t nameID, ManagedArray values)
{
    Material& material = ScriptingReceiver<Material>(self);
    const std::int32_t count = VectorCountInArray(values);
    // Element 0 is addressed only when at least one whole vector exists. A null, empty or too
    // short array passes a null pointer with count 0 on to the material.
    const auto* elements =
        count > 0 ? static_cast<const Vector4f*>(ScriptingArrayElementAt(values, 0, kVectorBytes)) : nullptr;
    material.SetVectorArray(nameID, elements, count);
}

ScriptingManagedObject Material_GetTextureImpl(ManagedObject self, std::int32_t nameID)
{
    return ScriptingReturnObject(ScriptingReceiver<Material>(self).GetTexture(nameID));
}

// Reads the actual queue, while the setter below stores a custom one. The two are different
// members of the material, so do not take the value read for the last value set.
std::int32_t Material_get_renderQueue(ManagedObject self)
{
    return ScriptingReceiver<Material>(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ManagedObject self, std::int32_t queue)
{
    ScriptingReceiver<Material>(self).SetCustomRenderQueue(queue);
}

// The shader is required: null or destroyed raises as a receiver does.
void Material_Internal_CreateWithShader(ManagedObject self, ManagedObject shader)
{
    // The shader is resolved before CreateMaterial runs, so a raise for a bad shader leaves no
    // native material behind.
    Material* material = Material::CreateMaterial(&ScriptingReceiver<Shader>(shader), 0);
    // The link ties the new native material to the managed object under construction. When
    // creation gives null, the managed object stays unlinked.
    if (material != nullptr)
        LinkScriptingObject(self, material);
}

void Material_CopyPropertiesFromMaterial(ManagedObject self, ManagedObject other)
{
    Material& material = ScriptingReceiver<Material>(self);
    Material* source = ScriptingObjectParameter<Material>(other);
    // A null source is logged against the receiving material and leaves its properties as they
    // were. It does not raise, unlike a null receiver.
    if (source == nullptr)
    {
        ErrorStringObject("Trying to copy properties from null material.", material.GetInstanceID());
        return;
    }
    material.CopyPropertiesFromMaterial(*source);
}

// Each string pairs a managed type and method with its function here, so a rename or a changed
// parameter list has to be made on both sides.
void RegisterMaterialBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::get_shader", &Material_get_shader);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::SetFloatImpl", &Material_SetFloatImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::INTERNAL_CALL_SetColorImpl",
                                    &Material_INTERNAL_CALL_SetColorImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::INTERNAL_CALL_SetVectorImpl",
                                    &Material_INTERNAL_CALL_SetVectorImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::SetTextureImpl", &Material_SetTextureImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::INTERNAL_CALL_GetColorImpl",
                                    &Material_INTERNAL_CALL_GetColorImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::SetVectorArrayImpl", &Material_SetVectorArrayImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::GetTextureImpl", &Material_GetTextureImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::get_renderQueue", &Material_get_renderQueue);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::set_renderQueue", &Material_set_renderQueue);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::Internal_CreateWithShader",
                                    &Material_Internal_CreateWithShader);
    quarn::ScriptingAddInternalCall("OmbraEngine.Material::CopyPropertiesFromMaterial",
                                    &Material_CopyPropertiesFromMaterial);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterMaterialBindings);
