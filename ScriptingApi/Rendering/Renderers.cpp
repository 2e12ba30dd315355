// Renderer's and MeshFilter's managed faces over their internal calls.

#include "ScriptingApi/Rendering/Renderers.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

namespace
{
using ManagedObject = quarn::Object*;
}  // namespace

// Like the wrappers below, this hands `this` to the engine as a raw managed pointer, through a
// `call` typed by the macro's first argument and named by its full managed signature. The answer
// comes back as a ScriptingBool, so it is compared with zero: every non-zero value reads as true.
bool Renderer::get_enabled()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.Renderer::get_enabled()");
    return call(this) != 0;
}

void Renderer::set_enabled(bool value)
{
    // The function type and the parameter list in the text describe the same call and have to
    // change together.
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Renderer::set_enabled(System.Boolean)");
    // Passed as exactly 1 or 0, in the ScriptingBool the signature names, not as a C++ bool.
    call(this, value ? 1 : 0);
}

void Renderer::set_shadowCastingMode(Rendering::ShadowCastingMode value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.Renderer::set_shadowCastingMode(OmbraEngine.Rendering.ShadowCastingMode)");
    // The enum crosses as its underlying 32-bit integer, so ShadowsOnly arrives as 3.
    call(this, static_cast<std::int32_t>(value));
}

void Renderer::set_receiveShadows(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Renderer::set_receiveShadows(System.Boolean)");
    call(this, value ? 1 : 0);
}

quarn::Ref<Material> Renderer::get_material()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Renderer::get_material()");
    // The raw pointer goes into a Ref at once, then the cast narrows it from the base object to
    // Material.
    return quarn::Cast<Material>(quarn::Ref<quarn::Object>(call(this)));
}

void Renderer::set_material(quarn::Ref<Material> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject), "OmbraEngine.Renderer::set_material(OmbraEngine.Material)");
    call(this, value.Get());
}

quarn::Ref<Material> Renderer::get_sharedMaterial()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Renderer::get_sharedMaterial()");
    return quarn::Cast<Material>(quarn::Ref<quarn::Object>(call(this)));
}

void Renderer::set_sharedMaterial(quarn::Ref<Material> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.Renderer::set_sharedMaterial(OmbraEngine.Material)");
    call(this, value.Get());
}

quarn::Ref<Mesh> MeshFilter::get_mesh()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.MeshFilter::get_mesh()");
    return quarn::Cast<Mesh>(quarn::Ref<quarn::Object>(call(this)));
}

void MeshFilter::set_sharedMesh(quarn::Ref<Mesh> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject), "OmbraEngine.MeshFilter::set_sharedMesh(OmbraEngine.Mesh)");
    call(this, value.Get());
}

}  // namespace OmbraEngine

// One definition for each class the header declares, at global scope with qualified names;
// MeshRenderer needs its own although it adds no methods.
QUARN_DEFINE(OmbraEngine::Renderer);
QUARN_DEFINE(OmbraEngine::MeshRenderer);
QUARN_DEFINE(OmbraEngine::MeshFilter);
