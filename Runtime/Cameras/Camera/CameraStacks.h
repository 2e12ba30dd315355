#pragma once
// Camera stacks: the cameras of a frame that render one after another into
// the same target share one decision about where they draw: straight into the
// final target (a render texture, the camera's own colour buffers or the back
// buffer), or into an intermediate render texture that image filters, HDR or
// deferred shading need and that the last camera's final filters resolve.
//
// Contract:
// - Main thread only.
// - BuildCameraStacks groups neighbouring cameras of one registry list whose
//   targets are equal; it is rebuilt every frame.
// - The registry resets one CameraStackState per stack, begins it, makes each
//   camera current in turn, then ends the stack and releases its temporaries.
//   A camera rendered on its own (a script's render call, render to cubemap)
//   runs inside a SingleCameraStackScope, nested in whatever state was current.
// - The state owns its built-in temporaries and its intermediate target until
//   ReleaseTemporaries (also run by its destructor): callers never release
//   what GetTemporaryBuiltinTexture or GetIntermediateTarget hand out.
//
// Sections: targets and stacks; the stack state; camera targets and released
// textures.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

class Camera;
class RenderTexture;

// --- Targets and stacks --------------------------------------------------------------------

// Where a stack's cameras draw.
enum CameraStackTargetType : int
{
    kStackTargetIntermediate = 0,  // an intermediate render texture of the stack
    kStackTargetTexture = 1,       // the stack's target texture, or the cameras' own colour buffers
    kStackTargetBackBuffer = 2,    // straight to the back buffer
};

// Built-in temporaries of a stack, by the index the render loops ask for.
enum BuiltinTemporaryType : int
{
    kBuiltinActiveRenderTexture = 1,  // the active render texture, never created by the stack
    kBuiltinDepthNormals = 4,
    kBuiltinDeferredDepth = 5,
    kBuiltinDeferredBaseDepth = 6,
    kBuiltinDeferredNormalsSpecular = 7,
    kBuiltinLightBuffer = 8,
    kBuiltinGBuffer0 = 10,
    kBuiltinGBuffer1 = 11,
    kBuiltinGBuffer2 = 12,
    kBuiltinGBuffer3 = 13,
    kBuiltinDeferredReflections = 14,
    kBuiltinMotionVectors = 15,
    kBuiltinGBuffer4 = 16,
    kBuiltinTemporaryCount = 20
};

// What decides whether two cameras belong to one stack.
struct CameraTargetInfo
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorBuffers[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depthBuffer = nullptr;
    int targetDisplay = 0;
    // Colour buffers set and different from the back buffer's (not compared).
    int customColorBufferCount = 0;

    // Display, viewport, texture, the eight colour buffers and the depth buffer.
    bool operator==(const CameraTargetInfo& other) const;
    bool operator!=(const CameraTargetInfo& other) const { return !(*this == other); }
};

// The target record of a camera as it stands.
CameraTargetInfo GetCameraTargetInfo(const Camera& camera);

struct CameraStackFlags
{
    bool needsFilters = false;  // some camera has image filters or forces an intermediate target
    bool hdr = false;           // some camera wants HDR and the graphics tier allows it
    bool deferred = false;      // some camera renders a deferred path
    bool msaa = false;          // some camera allows MSAA, not deferred, quality anti-aliasing above 1
};

// One stack: a run of the list's camera ids.
struct CameraStack
{
    std::uint32_t firstCamera = 0;  // index into CameraStackList::cameraIDs
    std::uint32_t cameraCount = 0;
    CameraTargetInfo targetInfo;  // of the stack's last camera
    CameraStackFlags flags;
};

struct CameraStackList
{
    CameraStackList() : stacks(kMemTempAlloc), cameraIDs(kMemTempAlloc) {}

    dynamic_array<CameraStack> stacks;
    dynamic_array<std::int32_t> cameraIDs;  // every stack's cameras, stack after stack, in list order
};

// Groups the cameras of a registry list (instance ids in list order) that
// resolve to active and enabled cameras; neighbours with equal targets share
// a stack.
void BuildCameraStacks(const std::int32_t* cameraIDs, std::size_t count, CameraStackList& output);

// 1 without multisampling support, else the current quality level's
// anti-aliasing clamped to 1..8.
int GetQualityAntiAliasing();

// The target rule of a stack with these flags and this target.
int ChooseStackTargetType(const CameraStackFlags& flags, const CameraTargetInfo& target);

// --- The stack state -----------------------------------------------------------------------

class CameraStackState
{
public:
    CameraStackState() = default;
    ~CameraStackState() { ReleaseTemporaries(); }
    CameraStackState(const CameraStackState&) = delete;
    CameraStackState& operator=(const CameraStackState&) = delete;

    // Empties the state (the temporaries must have been released).
    void Reset();
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    // Copies the stack's flags and target, chooses the target type and
    // resolves the first and last camera from `cameraIDs` (the list the stack
    // indexes).
    void BeginStack(const CameraStack& stack, const std::int32_t* cameraIDs, bool firstStack);
    // The same for one camera; the camera's current target texture becomes
    // the intermediate target.
    void BeginSingleCamera(Camera& camera);
    void EndStack();

    // Type 0: the intermediate (allocated on first use, screen-sized);
    // type 1: the stack's target texture; type 2: null (the back buffer).
    RenderTexture* GetIntermediateTarget();
    // Where an image filter chain reads (`source`) or writes.
    RenderTexture* GetFilterTarget(bool source) const;
    // The current camera's target texture (null for the back buffer).
    RenderTexture* GetFinalTarget() const;
    // Returns the built-in temporaries and the intermediate to the pool.
    void ReleaseTemporaries();
    // The stack's target texture: forgotten when it is destroyed, replaced
    // when the current camera's target changes during the stack.
    void ClearTargetTexture() { m_TargetInfo.targetTexture = nullptr; }
    void SetTargetTexture(RenderTexture* texture) { m_TargetInfo.targetTexture = texture; }

    // The built-in temporary of a type held now, or null.
    RenderTexture* GetBuiltinTemporary(int type) const;
    int GetTargetType() const { return m_TargetType; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    Camera* GetFirstCamera() const { return m_FirstCamera; }
    Camera* GetLastCamera() const { return m_LastCamera; }
    const CameraStackFlags& GetFlags() const { return m_Flags; }
    const CameraTargetInfo& GetTargetInfo() const { return m_TargetInfo; }
    bool IsFirstStack() const { return m_FirstStack; }
    // Whether the intermediate holds a texture.
    bool HasIntermediate() const { return !m_Intermediate.IsEmpty(); }

private:
    friend RenderTexture* GetTemporaryBuiltinTexture(CameraStackState&, int, int, int, int, int, std::uint32_t, int,
                                                     int);

    RenderTexture* m_Temporaries[kBuiltinTemporaryCount] = {};
    StereoRenderTexture m_Intermediate;
    int m_TargetType = kStackTargetIntermediate;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    CameraTargetInfo m_TargetInfo;
    CameraStackFlags m_Flags;
    bool m_FirstStack = false;
};

// The stack's temporary of a built-in type: type 1 is the active render
// texture; otherwise the first request takes one from the pool (-1 sizes:
// the current camera's) and later requests get the same texture whatever
// they ask. A failed request warns and answers null.
RenderTexture* GetTemporaryBuiltinTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
                                          int colorFormat, std::uint32_t creationFlags, int readWrite,
                                          int antiAliasing);

// Renders one camera outside the registry's loop: makes the camera current
// with a fresh one-camera stack state, and puts the previous current camera
// and state back (after releasing this state's textures) when it closes.
class SingleCameraStackScope
{
public:
    explicit SingleCameraStackScope(Camera& camera);
    ~SingleCameraStackScope();
    SingleCameraStackScope(const SingleCameraStackScope&) = delete;
    SingleCameraStackScope& operator=(const SingleCameraStackScope&) = delete;

    CameraStackState& GetState() { return m_State; }

private:
    CameraStackState m_State;
    std::int32_t m_PreviousCameraID = 0;
    CameraStackState* m_PreviousState = nullptr;
};

// --- Released textures ------------------------------------------------------------------------

// A render texture's surface is being destroyed: cameras that draw into it go
// back to the back buffer (reported for active cameras that set it through
// their target buffers).
void CheckReleasedTargetBuffer(RenderSurfaceBase* surface, RenderTexture* texture);
// A render texture is being destroyed: cameras that target it forget it
// (reported once per active camera).
void CheckReleasedTargetTexture(RenderTexture* texture);
