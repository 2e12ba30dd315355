#pragma once
// Camera image filters: script components with "OnRenderImage" on a camera's
// game object. After the camera rendered, each filter draws a source render
// texture into a destination; filters run as a chain, those marked
// "ImageEffectOpaque" right after the opaque geometry, the others at the end
// of the camera's rendering.
//
// Contract:
// - Main thread only (the callbacks run managed code).
// - A filter is held by its component's instance id, never by pointer: a
//   chain copies the list first and finds every filter again before its
//   turn, so a filter may add, remove or destroy filters (or the camera)
//   while the chain runs. A filter that is gone is skipped; a camera that is
//   gone ends the chain.
// - Each list keeps component order; registering a filter again moves it to
//   its place and keeps one entry.
// - Temporaries of a chain come from the TempRenderTexturePool and go back to
//   it before the chain returns; a failed temporary is handed to the filter
//   as null and the chain goes on.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class CameraStackState;
class Object;
class RenderTexture;
struct RenderTextureDesc;
struct ShaderPassState;

// Draws `source` into `destination` (render textures; either may be null:
// the back buffer) on behalf of the filter component. The scripting bridge,
// which links below the textures, supplies it.
using ImageFilterCallback = void (*)(Object& behaviour, Object* source, Object* destination);

struct ImageFilter
{
    std::int32_t behaviourID = 0;  // the script component
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;  // "ImageEffectTransformsToLDR"
    bool afterOpaque = false;      // "ImageEffectOpaque"

    // A filter is the pair (component, callback).
    bool SameFilter(const ImageFilter& other) const
    {
        return behaviourID == other.behaviourID && callback == other.callback;
    }
};

using ImageFilterList = dynamic_array<ImageFilter>;

class CameraImageFilters
{
public:
    CameraImageFilters();

    // Removes the filter from both lists, then inserts it in component order
    // into the list its afterOpaque flag chooses.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the filter from both lists.
    void RemoveImageFilter(const ImageFilter& filter);
    void Clear();

    const ImageFilterList& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const ImageFilterList& GetFinalFilters() const { return m_Final; }
    bool IsEmpty() const { return m_AfterOpaque.empty() && m_Final.empty(); }

private:
    ImageFilterList m_AfterOpaque;
    ImageFilterList m_Final;
};

// Script components become filters of the camera on their game object
// through the scripting bridge's hooks (installed with the camera services).
void InstallScriptImageFilterHooks();
void RemoveScriptImageFilterHooks();

// The index of an object among its game object's components (-1 when it is
// no component or has no game object).
int GetComponentIndexOfObject(std::int32_t instanceID);

// Runs a list from `source` into `destination` (null: the back buffer).
// `cameraID` (0: none) ends the chain when that camera is destroyed by a
// filter.
void RunImageFilterChain(ShaderPassState& state, RenderTexture* source, RenderTexture* destination,
                         const ImageFilter* filters, std::size_t count, std::int32_t cameraID = 0);

// The after-opaque chain over the stack's current target; answers the
// stack's intermediate target, which becomes the camera's current target.
RenderTexture* RenderOpaqueImageFilters(CameraStackState& stack, const ImageFilterList& filters);
// The final chain from the stack's filter source into its filter
// destination; answers the final target for the stack's last camera, else
// the intermediate target.
RenderTexture* RenderFinalImageFilters(CameraStackState& stack, const ImageFilterList& filters);

// The colour format of filter temporaries and stack intermediates: a
// renderable HDR format when the graphics tier allows HDR and `hdr` asks for
// it (never on OpenGL ES 2 with `excludeOnGLES2`); else RGB10A2 when flags
// bit 0 is clear and it is renderable; else the default format.
int ChooseTemporaryTargetFormat(bool hdr, bool excludeOnGLES2, std::uint32_t flags);
// A filter temporary shaped like `model` (no depth, one sample), named
// "ImageEffects Temp"; null when the pool fails.
RenderTexture* GetImageEffectTemp(const RenderTextureDesc& model, bool hdr);
// The same, screen-sized.
RenderTexture* GetScreenImageEffectTemp(bool hdr);
