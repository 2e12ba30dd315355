// The internal calls of OmbraEngine.Renderer and OmbraEngine.MeshFilter.

#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"

namespace
{
using ManagedObject = quarn::Object*;

// Like the other functions here, this only translates between script and native types:
// ScriptingReceiver turns the managed object into the native renderer, and booleans are converted
// explicitly in both directions.
ScriptingBool Renderer_get_enabled(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<Renderer>(self).GetEnabled());
}

void Renderer_set_enabled(ManagedObject self, ScriptingBool enabled)
{
    ScriptingReceiver<Renderer>(self).SetEnabled(ScriptingBoolToNative(enabled));
}

// The mode crosses as a plain integer and is passed on unchanged.
void Renderer_set_shadowCastingMode(ManagedObject self, int32_t mode)
{
    ScriptingReceiver<Renderer>(self).SetShadowCastingMode(mode);
}

void Renderer_set_receiveShadows(ManagedObject self, ScriptingBool receive)
{
    ScriptingReceiver<Renderer>(self).SetReceiveShadows(ScriptingBoolToNative(receive));
}

// Uses slot 0 through GetInstancedMaterial, whereas the sharedMaterial getter uses GetMaterial for
// the same slot. Swapping them would change which material a script gets to edit.
ManagedObject Renderer_get_material(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<Renderer>(self).GetInstancedMaterial(0, false));
}

// Passes an instance id instead of a material pointer. It serves both the material and the
// sharedMaterial setter.
void Renderer_set_material(ManagedObject self, ManagedObject material)
{
    ScriptingReceiver<Renderer>(self).SetSharedMaterial(ScriptingInstanceIDParameter(material));
}

ManagedObject Renderer_get_sharedMaterial(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<Renderer>(self).GetMaterial(0));
}

// Asks for the instantiated mesh, while the setter below assigns the shared one.
ManagedObject MeshFilter_get_mesh(ManagedObject self)
{
    return ScriptingReturnObject(ScriptingReceiver<MeshFilter>(self).GetInstantiatedMesh());
}

void MeshFilter_set_sharedMesh(ManagedObject self, ManagedObject mesh)
{
    ScriptingReceiver<MeshFilter>(self).SetSharedMesh(ScriptingInstanceIDParameter(mesh));
}

// Each string must match the class and method name on the managed side exactly, and each
// function's parameters must match that method's, as the compiler cannot check either.
void RegisterRendererBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::get_enabled", &Renderer_get_enabled);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::set_enabled", &Renderer_set_enabled);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::set_shadowCastingMode", &Renderer_set_shadowCastingMode);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::set_receiveShadows", &Renderer_set_receiveShadows);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::get_material", &Renderer_get_material);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::set_material", &Renderer_set_material);
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::get_sharedMaterial", &Renderer_get_sharedMaterial);
    // Deliberately the same function as for set_material.
    quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::set_sharedMaterial", &Renderer_set_material);
    quarn::ScriptingAddInternalCall("OmbraEngine.MeshFilter::get_mesh", &MeshFilter_get_mesh);
    quarn::ScriptingAddInternalCall("OmbraEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh);
}
}  // namespace

// RegisterRendererBindings has internal linkage, so this line is what makes it reachable from
// outside.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterRendererBindings);
