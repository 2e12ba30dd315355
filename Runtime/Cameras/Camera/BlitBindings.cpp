// "OmbraEngine.Graphics::Blit" and "Internal_BlitMaterial": the script
// API's full-screen copies through the engine's blitter. A null source
// copies the current picture, a null destination is the screen; a material
// blit needs a live material.

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

namespace
{
using ManagedObject = quarn::Object*;

void Graphics_Blit(ManagedObject source, ManagedObject destination)
{
    BlitTexture(GetShaderPassState(), ScriptingObjectParameter<Texture>(source),
                ScriptingObjectParameter<RenderTexture>(destination), 0);
}

void Graphics_Internal_BlitMaterial(ManagedObject source, ManagedObject destination, ManagedObject material,
                                    int32_t pass, ScriptingBool setRenderTarget)
{
    Material* nativeMaterial = ScriptingObjectParameter<Material>(material);
    if (nativeMaterial == nullptr)
        RaiseArgumentException("material is null");
    const uint32_t flags = ScriptingBoolToNative(setRenderTarget) ? kBlitSetRenderTarget : 0u;
    BlitWithMaterial(GetShaderPassState(), ScriptingObjectParameter<Texture>(source),
                     ScriptingObjectParameter<RenderTexture>(destination), 0, *nativeMaterial, pass, flags, -1,
                     kBlitScale, kBlitOffset);
}

void RegisterBlitBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Blit", &Graphics_Blit);
    quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterBlitBindings);
