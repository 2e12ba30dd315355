// The internal calls of OmbraEngine.RenderTexture: textures made from a
// managed constructor, temporary textures from the pool, the descriptor's
// setters, release, and the active render target.
//
// A render texture a script makes is created on demand (descriptor flag
// 0x20): its surfaces are made when it is first drawn into, so the size and
// formats set after construction still apply.

#include <cstdint>

#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
using ManagedObject = quarn::Object*;

// Builds the native texture behind a managed object that already exists. The on-demand flag and
// the link to the managed object are both in place before AwakeFromLoad runs, so that step already
// sees a finished setup.
void RenderTexture_Internal_CreateRenderTexture(ManagedObject self)
{
    auto* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // When no texture could be produced, the managed object simply stays unlinked and no exception
    // is raised here.
    if (texture == nullptr)
        return;
    texture->Reset();
    texture->SetDescFlag(kRTFlagCreatedOnDemand, true);
    LinkScriptingObject(self, texture);
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
}

// Null (no exception) when the pool refuses the request or does not exist.
ScriptingManagedObject RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                  int32_t readWrite, int32_t antiAliasing)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // Scripts give depth as a number of bits while the pool expects a depth format, so the value
    // is converted first. The color format is passed on as it came.
    const int depthFormat = static_cast<int>(DepthBufferFormatFromBits(depthBuffer));
    // Temporary textures are requested as created on demand too, like those from the constructor.
    // The flag sits between format and readWrite, so the pool's argument order is not that of the
    // managed call.
    return ScriptingReturnObject(
        pool->GetTempBuffer(width, height, depthFormat, format, kTempRequestCreateOnDemand, readWrite, antiAliasing));
}

// Does nothing when there is no pool, which matches GetTemporary returning null in that case.
void RenderTexture_ReleaseTemporary(ManagedObject texture)
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(ScriptingObjectParameter<RenderTexture>(texture));
}

// Reads the data width, the counterpart of the height getter below. Like the other instance calls
// here, it reaches the texture through ScriptingReceiver, which yields a reference rather than a
// pointer.
int32_t RenderTexture_Internal_GetWidth(ManagedObject texture)
{
    return ScriptingReceiver<RenderTexture>(texture).GetDataWidth();
}

int32_t RenderTexture_Internal_GetHeight(ManagedObject texture)
{
    return ScriptingReceiver<RenderTexture>(texture).GetDataHeight();
}

void RenderTexture_Internal_SetWidth(ManagedObject texture, int32_t width)
{
    ScriptingReceiver<RenderTexture>(texture).SetWidth(width);
}

void RenderTexture_Internal_SetHeight(ManagedObject texture, int32_t height)
{
    ScriptingReceiver<RenderTexture>(texture).SetHeight(height);
}

void RenderTexture_Internal_SetSRGBReadWrite(ManagedObject texture, ScriptingBool sRGB)
{
    ScriptingReceiver<RenderTexture>(texture).SetSRGBReadWrite(ScriptingBoolToNative(sRGB));
}

// Uses the same conversion from bits as GetTemporary, so equal depth values give equal depth
// formats on both paths.
void RenderTexture_set_depth(ManagedObject self, int32_t bits)
{
    ScriptingReceiver<RenderTexture>(self).SetDepthFormat(static_cast<int>(DepthBufferFormatFromBits(bits)));
}

void RenderTexture_set_format(ManagedObject self, int32_t format)
{
    ScriptingReceiver<RenderTexture>(self).SetColorFormat(format);
}

// Only the native texture's Release is called. The managed object and its link are not touched
// here.
void RenderTexture_INTERNAL_CALL_Release(ManagedObject self)
{
    ScriptingReceiver<RenderTexture>(self).Release();
}

ScriptingManagedObject RenderTexture_get_active()
{
    return ScriptingReturnObject(RenderTexture::GetActive(0));
}

// The texture is an argument and not the object the call is made on, so it is taken as a pointer
// through ScriptingObjectParameter.
void RenderTexture_set_active(ManagedObject texture)
{
    RenderTexture::SetActive(ScriptingObjectParameter<RenderTexture>(texture), 0, -1, 0, 0);
}

// Each string joins the managed type and method name and carries no parameter list. A changed
// parameter in one of the functions above therefore has to be matched by hand in the managed
// declaration, and a new call needs its own entry here.
void RegisterRenderTextureBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_CreateRenderTexture",
                                    &RenderTexture_Internal_CreateRenderTexture);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_GetWidth", &RenderTexture_Internal_GetWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_GetHeight", &RenderTexture_Internal_GetHeight);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_SetWidth", &RenderTexture_Internal_SetWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_SetHeight", &RenderTexture_Internal_SetHeight);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::Internal_SetSRGBReadWrite",
                                    &RenderTexture_Internal_SetSRGBReadWrite);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::set_depth", &RenderTexture_set_depth);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::set_format", &RenderTexture_set_format);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::INTERNAL_CALL_Release",
                                    &RenderTexture_INTERNAL_CALL_Release);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::get_active", &RenderTexture_get_active);
    quarn::ScriptingAddInternalCall("OmbraEngine.RenderTexture::set_active", &RenderTexture_set_active);
}
}  // namespace

// The functions above have internal linkage, so handing over this address is what makes them
// reachable from outside.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterRenderTextureBindings);
