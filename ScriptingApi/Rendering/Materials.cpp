// Shader's and Material's managed faces over their internal calls.

#include "ScriptingApi/Rendering/Materials.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;
}  // namespace

// --- Shader ------------------------------------------------------------------------------------

quarn::Ref<Shader> Shader::Find(quarn::Ref<quarn::String> name)
{
    OMBRA_INTERNAL_CALL(ManagedObject(quarn::String*), "OmbraEngine.Shader::Find(System.String)");
    // The native function returns an untyped object pointer, so it is wrapped in a Ref and then
    // cast back to Shader.
    return quarn::Cast<Shader>(quarn::Ref<quarn::Object>(call(name.Get())));
}

bool Shader::get_isSupported()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.Shader::get_isSupported()");
    return call(this) != 0;
}

// Nothing is cached here, so a property used by name costs one more native call each time.
// Material's get_color, for example, makes two: this one for the id and then
// INTERNAL_CALL_GetColorImpl for the value.
std::int32_t Shader::PropertyToID(quarn::Ref<quarn::String> name)
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::String*), "OmbraEngine.Shader::PropertyToID(System.String)");
    return call(name.Get());
}

// Both SetGlobalFloat overloads end here. The signature has no object pointer, because the value
// belongs to no single shader or material.
void Shader::SetGlobalFloatImpl(std::int32_t nameID, float value)
{
    OMBRA_INTERNAL_CALL(void(std::int32_t, float),
                        "OmbraEngine.Shader::SetGlobalFloatImpl(System.Int32,System.Single)");
    call(nameID, value);
}

// --- Material ----------------------------------------------------------------------------------

void Material::SetVectorArray(std::int32_t nameID, quarn::Ref<quarn::Array<Vector4>> values)
{
    // The null test has to come first, because the length test below reads through the reference.
    // The overload taking a name has already asked for the id by now, so a rejected array does not
    // stop the name from being looked up.
    if (!values)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: values");
    if (values->Length() == 0)
        quarn::Throw<quarn::ArgumentException>("Zero-sized array is not allowed.");
    // SetVectorArrayImpl repeats neither check, so a direct call to it skips both exceptions.
    SetVectorArrayImpl(nameID, values);
}

quarn::Ref<Shader> Material::get_shader()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Material::get_shader()");
    return quarn::Cast<Shader>(quarn::Ref<quarn::Object>(call(this)));
}

std::int32_t Material::get_renderQueue()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Material::get_renderQueue()");
    return call(this);
}

void Material::set_renderQueue(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t), "OmbraEngine.Material::set_renderQueue(System.Int32)");
    // The queue number goes through as given, with no range check here.
    call(this, value);
}

void Material::CopyPropertiesFromMaterial(quarn::Ref<Material> other)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.Material::CopyPropertiesFromMaterial(OmbraEngine.Material)");
    // A null source is passed on as a null pointer, which leaves the reporting to the engine.
    call(this, other.Get());
}

void Material::SetFloatImpl(std::int32_t nameID, float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, float),
                        "OmbraEngine.Material::SetFloatImpl(System.Int32,System.Single)");
    call(this, nameID, value);
}

// The native signature lists the material as an ordinary parameter, so this is a static method and
// the caller passes itself as self.
void Material::INTERNAL_CALL_SetColorImpl(quarn::Ref<Material> self, std::int32_t nameID, Color value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, Color*),
                        "OmbraEngine.Material::INTERNAL_CALL_SetColorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Color&)");
    // The pointer refers to this call's own copy of the colour, so the caller's value cannot be
    // changed through it.
    call(self.Get(), nameID, &value);
}

void Material::INTERNAL_CALL_SetVectorImpl(quarn::Ref<Material> self, std::int32_t nameID, Vector4 value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, Vector4*),
                        "OmbraEngine.Material::INTERNAL_CALL_SetVectorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Vector4&)");
    // As with the colour, the address of the local copy is passed, here with a Vector4 as its
    // type.
    call(self.Get(), nameID, &value);
}

void Material::SetTextureImpl(std::int32_t nameID, quarn::Ref<Texture> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, ManagedObject),
                        "OmbraEngine.Material::SetTextureImpl(System.Int32,OmbraEngine.Texture)");
    // A null texture becomes a null pointer here, and this is how a property is cleared.
    call(this, nameID, value.Get());
}

void Material::SetVectorArrayImpl(std::int32_t nameID, quarn::Ref<quarn::Array<Vector4>> values)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, ManagedArray),
                        "OmbraEngine.Material::SetVectorArrayImpl(System.Int32,OmbraEngine.Vector4[])");
    // Just the array object is passed, without a count, so the array's own length has to be the
    // number of vectors meant. Mesh's array calls differ in that they send a count beside the
    // array.
    call(this, nameID, values.Get());
}

Color Material::INTERNAL_CALL_GetColorImpl(quarn::Ref<Material> self, std::int32_t nameID)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, Color*),
                        "OmbraEngine.Material::INTERNAL_CALL_GetColorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Color&)");
    // The native function returns nothing and writes the colour through its last parameter.
    // GetValueByReference supplies that parameter and hands the result back as a normal return
    // value.
    return GetValueByReference<Color>(call, self.Get(), nameID);
}

quarn::Ref<Texture> Material::GetTextureImpl(std::int32_t nameID)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, std::int32_t),
                        "OmbraEngine.Material::GetTextureImpl(System.Int32)");
    return quarn::Cast<Texture>(quarn::Ref<quarn::Object>(call(this, nameID)));
}

// Called by the constructor that takes a shader, with the new object as self. The default
// constructor does not make this call.
void Material::Internal_CreateWithShader(quarn::Ref<Material> self, quarn::Ref<Shader> shader)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.Material::Internal_CreateWithShader(OmbraEngine.Material,OmbraEngine.Shader)");
    call(self.Get(), shader.Get());
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Shader);
QUARN_DEFINE(OmbraEngine::Material);
