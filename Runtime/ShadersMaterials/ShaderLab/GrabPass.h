#pragma once
// Grab passes: a pass of kind kPassKindGrab draws nothing; it copies what has
// been rendered so far into a temporary render texture ("GrabPass Temp" from
// the pool) and publishes it as a global texture property, the pass's
// m_GrabTextureName or "_GrabTexture". "_GrabTexture" is copied again at
// every application, so each object sees what was drawn before it; a named
// texture is copied once per camera, at its first application, and shared by
// every later use of the name.
//
// Contract:
// - Main thread (the thread that renders the cameras); nothing is locked.
// - A forward render loop owns one GrabTextureMap for its life: it calls
//   GrabPass::PrepareForRenderLoop for every grab pass it meets before
//   drawing, then passes the map to Pass::ApplyPass, which grabs through
//   GrabPass::ApplyInRenderLoop. Without a map a grab pass is applied
//   immediately (material set-pass, blits) against the current camera.
// - Grab textures live until ReleaseGrabTextures, which the camera's render
//   clean-up runs after each camera: every texture goes back to the pool and
//   the next camera grabs anew. ForgetGrabTextures drops them without
//   releasing (the pool was emptied and destroyed them).
// - While any GrabTextureMap lives, a replaced "_GrabTexture" texture is not
//   given back at once but at ReleaseGrabTextures: a loop's record may still
//   copy into and draw from it, and the pool could hand it out meanwhile.
// - The cameras are reached through GrabPassCameraServices; while none is
//   installed there is no current camera and an immediate grab does nothing.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Camera;
class RenderTexture;
class ShaderPropertySheet;
struct ShaderPassState;
namespace ShaderLab
{
class Pass;
}

// What a grab needs of a camera.
struct GrabCameraInfo
{
    RectInt screenPixelRect;  // the camera's screen viewport rectangle, rounded to pixels
    RectInt renderPixelRect;  // the camera's render rectangle, rounded to pixels
    int temporaryFormat = 0;  // the colour format of the camera's temporaries (its HDR setting)
    bool singlePassStereo = false;
    int stereoTargetWidth = 0;  // single-pass stereo: the stereo target's size, 0 without one
    int stereoTargetHeight = 0;
};

class GrabPassCameraServices
{
public:
    virtual ~GrabPassCameraServices() = default;
    // The camera being rendered, or null.
    virtual Camera* GetCurrentCamera() = 0;
    virtual void GetGrabCameraInfo(Camera& camera, GrabCameraInfo& info) = 0;
};
extern InstalledSlot<GrabPassCameraServices> g_GrabPassCameraServices;

// Bits of GrabRecord::flags.
enum GrabRecordFlags : std::uint8_t
{
    kGrabRecordDefaultName = 1 << 0,  // the record is "_GrabTexture"'s
    kGrabRecordGrabbed = 1 << 1,      // the texture already holds this camera's grab
};

// One grab texture of a render loop: the sheet holding the texture under its
// name, the surface to copy into and the rectangle to copy.
struct GrabRecord
{
    ShaderPropertySheet* properties = nullptr;  // owned, under the map's label
    RenderSurfaceHandle surface;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t flags = 0;
};

// The grab records of one render loop, by texture name id; owns them.
class GrabTextureMap
{
public:
    explicit GrabTextureMap(MemoryLabel label);
    ~GrabTextureMap();
    GrabTextureMap(const GrabTextureMap&) = delete;
    GrabTextureMap& operator=(const GrabTextureMap&) = delete;

    GrabRecord* Find(std::int32_t nameID) const;
    // A new record with an empty sheet under the name (which must be absent).
    GrabRecord& Add(std::int32_t nameID);
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    std::size_t GetCount() const { return m_Records.size(); }

private:
    using Allocator = stl_allocator<std::pair<const std::int32_t, GrabRecord*>, kMemDynamicArray, 16>;
    MemoryLabel m_Label;
    std::map<std::int32_t, GrabRecord*, std::less<std::int32_t>, Allocator> m_Records;
};

namespace GrabPass
{
// Makes the loop's record for the pass's texture (once per name) and
// publishes the texture in the process-wide global sheet. False when the
// pool gave no texture or it has no colour surface: no record is made and
// the pass then grabs nothing in this loop.
bool PrepareForRenderLoop(GrabTextureMap& map, const ShaderLab::Pass& pass, Camera& camera);
// The grab of a pass applied inside a render loop (name -1: "_GrabTexture").
void ApplyInRenderLoop(std::int32_t nameID, ShaderPassState& context, GrabTextureMap& map);
// The grab of a pass applied without a render loop; nothing without a
// current camera.
void ApplyImmediately(std::int32_t nameID, ShaderPassState& context);
}  // namespace GrabPass

// After each camera: every grab texture back to the pool, the list emptied.
void ReleaseGrabTextures();
// After the pool was emptied: forgets the grab textures without releasing.
void ForgetGrabTextures();

// The textures grab passes hold now (tests and statistics).
RenderTexture* GetDefaultGrabTexture();
int GetNamedGrabTextureCount();
