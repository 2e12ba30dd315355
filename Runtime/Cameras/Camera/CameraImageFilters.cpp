/*
 * Keeps each camera's image filters in component order and runs them as a chain of draws from one
 * render texture into the next. Script components arrive through a hook object, which finds the
 * camera on the same game object and edits its two lists. RunImageFilterChain copies a list, gives
 * each filter but the last a pooled temporary to draw into, and has the last one produce the
 * destination. The two functions at the end pick source and destination from the camera stack's
 * state and answer which target is used next. Filter components and the camera are looked up by
 * instance id before each callback, because an earlier callback may have destroyed them.
 */
#include "Runtime/Cameras/Camera/CameraImageFilters.h"

#include <algorithm>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/Components/ScriptImageFilterHooks.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

// --- the lists ---------------------------------------------------------------------------------

CameraImageFilters::CameraImageFilters() : m_AfterOpaque(kMemRenderer), m_Final(kMemRenderer) {}

namespace
{
// Entries match on component and callback only; the flags are ignored and the remaining entries
// keep their order.
void RemoveFrom(ImageFilterList& list, const ImageFilter& filter)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const ImageFilter& entry) { return entry.SameFilter(filter); }),
        list.end());
}
}  // namespace

int GetComponentIndexOfObject(std::int32_t instanceID)
{
    // The id may name an object of any type, or one that is gone, so the type is tested before the
    // cast.
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr || !object->Is<Ombra::Component>())
        return -1;
    const Ombra::Component& component = static_cast<const Ombra::Component&>(*object);
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponentIndex(&component) : -1;
}

void CameraImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Both lists are searched, so a filter registered again with a different afterOpaque flag
    // leaves its old list.
    RemoveImageFilter(filter);
    ImageFilterList& list = filter.afterOpaque ? m_AfterOpaque : m_Final;
    // After the last entry whose component comes no later than the new one:
    // component order, and registration order among equal indices.
    const int index = GetComponentIndexOfObject(filter.behaviourID);
    std::size_t insertAt = 0;
    // With component indices 1, 3, 3, 5 in the list and a new filter at index 3, the backward scan
    // stops at the second 3 and inserts at position 3, just before the 5. If no entry qualifies,
    // insertAt stays 0 and the filter goes first.
    for (std::size_t i = list.size(); i > 0; --i)
    {
        if (GetComponentIndexOfObject(list[i - 1].behaviourID) <= index)
        {
            insertAt = i;
            break;
        }
    }
    list.insert(list.begin() + insertAt, filter);
}

void CameraImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    RemoveFrom(m_AfterOpaque, filter);
    RemoveFrom(m_Final, filter);
}

void CameraImageFilters::Clear()
{
    m_AfterOpaque.clear_dealloc();
    m_Final.clear_dealloc();
}

namespace
{
class CameraScriptImageFilters final : public ScriptImageFilterHooks
{
public:
    void AddImageFilter(Behaviour& component, ScriptRenderImageCall call, bool transformsToLDR,
                        bool afterOpaque) override
    {
        // A component whose game object has no camera is ignored.
        if (Camera* camera = CameraOf(component))
            camera->GetImageFilters().AddImageFilter(
                ImageFilter{component.GetInstanceID(), call, transformsToLDR, afterOpaque});
    }
    void RemoveImageFilter(Behaviour& component, ScriptRenderImageCall call) override
    {
        // The two false flags do not matter, since SameFilter does not compare them; an
        // after-opaque filter is found as well.
        if (Camera* camera = CameraOf(component))
            camera->GetImageFilters().RemoveImageFilter(ImageFilter{component.GetInstanceID(), call, false, false});
    }

private:
    static Camera* CameraOf(const Behaviour& component)
    {
        const GameObject* gameObject = component.GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    }
};

CameraScriptImageFilters s_ScriptImageFilters;
}  // namespace

void InstallScriptImageFilterHooks()
{
    // An implementation that is already installed stays in place.
    if (!g_ScriptImageFilterHooks.IsInstalled())
        g_ScriptImageFilterHooks.Set(&s_ScriptImageFilters);
}

void RemoveScriptImageFilterHooks()
{
    // Clears the slot only when it holds this file's own object, so hooks set by others survive.
    if (g_ScriptImageFilterHooks.GetInstalled() == &s_ScriptImageFilters)
        g_ScriptImageFilterHooks.Set(nullptr);
}

// --- temporaries ----------------------------------------------------------------------------------

int ChooseTemporaryTargetFormat(bool hdr, bool excludeOnGLES2, std::uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto renderable = [&](RenderTextureFormat format) { return caps.supportsRenderTextureFormat[int(format)]; };
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const TierGraphicsSettings* tier = settings != nullptr ? &settings->GetTierSettings(caps.graphicsTier) : nullptr;
    // The device may not exist yet; it then counts as not being OpenGL ES 2.
    const GfxDevice* device = GetUncheckedGfxDevice();
    const bool gles2 = device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20;
    if (tier != nullptr && tier->useHDR && hdr && !(gles2 && excludeOnGLES2))
    {
        // Modes 1 and 2 name a preferred format, and RGBAHalf is the fallback for both. Mode 2 on
        // a device that can render only to RGBAHalf still gets HDR; when that is not renderable
        // either, the choice falls through to the formats below.
        if (tier->hdrMode == 1 && renderable(RenderTextureFormat::RGBAHalf))
            return int(RenderTextureFormat::RGBAHalf);
        if (tier->hdrMode == 2 && renderable(RenderTextureFormat::RG11B10Float))
            return int(RenderTextureFormat::RG11B10Float);
        if (renderable(RenderTextureFormat::RGBAHalf))
            return int(RenderTextureFormat::RGBAHalf);
    }
    // RGB10A2 has only two bits of alpha. Callers that set bit 0, as TakeImageEffectTemp does,
    // never receive it.
    if ((flags & 1) == 0 && renderable(RenderTextureFormat::RGB10A2))
        return int(RenderTextureFormat::RGB10A2);
    return int(RenderTextureFormat::Default);
}

namespace
{
constexpr const char kImageEffectsTempName[] = "ImageEffects Temp";

RenderTexture* TakeImageEffectTemp(RenderTextureDesc desc, bool hdr)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    desc.antiAliasing = 1;
    desc.depthFormat = int(DepthBufferFormat::None);
    desc.colorFormat = ChooseTemporaryTargetFormat(hdr, false, 1);
    // The flag is only added, never removed: a model that already carries it keeps it in the other
    // colour space too.
    if (GetActiveColorSpace() == 1)
        desc.flags |= kRTFlagSRGB;
    RenderTexture* texture = pool->GetTempBuffer(desc);
    if (texture == nullptr)
        return nullptr;
    // Pooled textures are reused, so the flip state and the name are set anew each time.
    texture->SetFlipped(false);
    texture->SetName(kImageEffectsTempName);
    return texture;
}
}  // namespace

RenderTexture* GetImageEffectTemp(const RenderTextureDesc& model, bool hdr)
{
    // Only the shape and the flags come from the model. Its colour format, depth and sample count
    // are not inherited, as TakeImageEffectTemp sets all three.
    RenderTextureDesc desc;
    desc.width = model.width;
    desc.height = model.height;
    desc.volumeDepth = model.volumeDepth;
    desc.dimension = model.dimension;
    desc.flags = model.flags;
    return TakeImageEffectTemp(desc, hdr);
}

RenderTexture* GetScreenImageEffectTemp(bool hdr)
{
    RenderTextureDesc desc;
    desc.width = -1;
    desc.height = -1;
    desc.dimension = kTexDim2D;
    desc.flags = 0;
    return TakeImageEffectTemp(desc, hdr);
}

// --- the chain ---------------------------------------------------------------------------------------

namespace
{
void ReleaseTemp(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

// A null model is the back buffer, which has no description to copy, so the temporary takes the
// screen's size.
RenderTexture* TempShapedLike(RenderTexture* model, bool hdr)
{
    return model != nullptr ? GetImageEffectTemp(model->GetRenderTextureDesc(), hdr) : GetScreenImageEffectTemp(hdr);
}

// Empties a target for a filter to draw into.
void PrepareFilterTarget(RenderTexture* target)
{
    // The back buffer (null) is discarded too, but there is nothing to create for it.
    DiscardRenderTargetContents(target);
    if (target != nullptr)
        target->Create();
}

bool IsHDRTexture(const RenderTexture* texture)
{
    if (texture == nullptr)
        return false;
    // The helper groups depth formats with the HDR ones, so they are taken out again; a depth
    // source must not turn the temporaries HDR.
    const auto format = RenderTextureFormat(texture->GetColorFormat());
    return IsHDROrDepthRenderTextureFormat(format) && !IsDepthRenderTextureFormat(format);
}

// What a chain keeps between filters: the picture so far and whether the
// later temporaries are HDR.
struct ChainState
{
    // Belongs to the caller and is never released by the chain.
    RenderTexture* source;
    // Either the source or a temporary that the chain still has to give back.
    RenderTexture* current;
    // Starts from the source's format and can only change from true to false.
    bool hdr;

    // The picture so far goes back to the pool unless it is the chain's own
    // source.
    void ReleaseCurrent()
    {
        if (current != source)
            ReleaseTemp(current);
    }
};

// Runs one filter when its component still exists; false when the
// camera the chain belongs to is gone.
bool InvokeFilter(const ImageFilter& filter, RenderTexture* from, RenderTexture* to, std::int32_t cameraID)
{
    // A cameraID of 0 means there is no camera to watch, so the chain cannot end early.
    if (cameraID != 0 && InstanceIDToObject(cameraID) == nullptr)
        return false;
    if (Object* behaviour = InstanceIDToObject(filter.behaviourID))
        filter.callback(*behaviour, from, to);
    return true;
}
}  // namespace

void RunImageFilterChain(ShaderPassState& state, RenderTexture* source, RenderTexture* destination,
                         const ImageFilter* filters, std::size_t count, std::int32_t cameraID)
{
    // Without support for targets of arbitrary size nothing is drawn at all, not even the plain
    // copy for an empty list.
    if (GetGraphicsCaps().npotRenderTextureSupport == 0)
        return;
    if (count == 0)
    {
        // With equal source and destination the picture is already in place.
        if (source != destination)
        {
            SetTargetStoreMode(destination, true);
            DiscardRenderTargetContents(destination);
            BlitTexture(state, source, destination, 0);
        }
        return;
    }
    // The chain's own copy: filters may change the camera's lists meanwhile.
    ImageFilterList chain(kMemTempAlloc);
    chain.assign(filters, filters + count);

    ChainState run{source, source, IsHDRTexture(source)};
    // With filters A, B and C, A draws the source into T1, then B draws T1 into T2 and T1 goes
    // back, which leaves C to draw T2 into the destination after the loop. A single filter skips
    // the loop. The chain never holds more than two temporaries.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
    {
        // Cleared before the temporary is taken, so the converting filter itself already writes
        // into an LDR target.
        if (chain[i].transformsToLDR)
            run.hdr = false;
        RenderTexture* temporary = TempShapedLike(run.current, run.hdr);
        PrepareFilterTarget(temporary);
        if (!InvokeFilter(chain[i], run.current, temporary, cameraID))
        {
            // The camera is gone: both pictures go back to the pool and the destination is not
            // written.
            run.ReleaseCurrent();
            ReleaseTemp(temporary);
            return;
        }
        // The input can go back only now that the filter has read it.
        run.ReleaseCurrent();
        run.current = temporary;
    }

    // The last filter writes the destination, through a temporary when that
    // is the picture it reads.
    const bool substitute = destination == run.current;
    // The usual case is a single filter whose source is also its destination, since a filter
    // cannot read the texture it draws into. After two or more filters the current picture is
    // normally a temporary, and the destination is written directly.
    RenderTexture* target = substitute ? TempShapedLike(destination, run.hdr) : destination;
    SetTargetStoreMode(target, true);
    PrepareFilterTarget(target);
    const bool cameraAlive = InvokeFilter(chain.back(), run.current, target, cameraID);
    run.ReleaseCurrent();
    if (!substitute)
        return;
    // When the camera died in the last filter the result is not copied, but the temporary still
    // goes back.
    if (cameraAlive)
    {
        DiscardRenderTargetContents(destination);
        BlitTexture(state, target, destination, 0);
    }
    ReleaseTemp(target);
}

namespace
{
// Answers 0 when the stack has no current camera, which turns off the chain's check for a
// destroyed camera.
std::int32_t CurrentCameraID(const CameraStackState& stack)
{
    const Camera* camera = stack.GetCurrentCamera();
    return camera != nullptr ? camera->GetInstanceID() : 0;
}
}  // namespace

RenderTexture* RenderOpaqueImageFilters(CameraStackState& stack, const ImageFilterList& filters)
{
    // Source and destination are the same target, so the filtered picture ends up where the rest
    // of the camera's rendering continues.
    RenderTexture* target = stack.GetFilterTarget(true);
    RunImageFilterChain(GetShaderPassState(), target, target, filters.data(), filters.size(), CurrentCameraID(stack));
    return stack.GetIntermediateTarget();
}

RenderTexture* RenderFinalImageFilters(CameraStackState& stack, const ImageFilterList& filters)
{
    RunImageFilterChain(GetShaderPassState(), stack.GetFilterTarget(true), stack.GetFilterTarget(false), filters.data(),
                        filters.size(), CurrentCameraID(stack));
    // Only the stack's last camera finishes the picture; the others leave theirs in the
    // intermediate target for the next one.
    if (stack.GetCurrentCamera() == stack.GetLastCamera())
        return stack.GetFinalTarget();
    return stack.GetIntermediateTarget();
}
