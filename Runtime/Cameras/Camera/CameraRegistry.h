#pragma once
// CameraRegistry: the process-wide registry of the cameras that are active
// and enabled. It fixes the order in which cameras render each frame (the
// off-screen cameras first, then display by display the on-screen ones, each
// list in ascending depth, equal depths in the order they were added), which
// are skipped, and what is done around each; it owns the current camera and
// the list of behaviours that receive "OnRenderObject".
//
// Contract:
// - Main thread only; no locks.
// - Lists hold instance ids, resolved on every use; an id whose object is
//   gone resolves to null and is skipped without a report.
// - While a render pass runs (inside render) additions and removals are
//   recorded as pending and applied, removals first, when the pass ends, so
//   script callbacks may enable and disable cameras freely.
// - The registry lives from the graphics settings' class initialisation to
//   its clean-up (CreateCameraRegistry / DestroyCameraRegistry); with it
//   the cameras install the render textures' camera services.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"

class Behaviour;
class Camera;
class CameraStackState;

class CameraRegistry
{
public:
    using CameraIDs = dynamic_array<std::int32_t>;
    // Called after each camera a display pass rendered.
    using AfterCameraFunction = void (*)(Camera& camera, void* userData);

    CameraRegistry();
    // Unlinks the render-object behaviours (the behaviours stay as they are).
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    // --- membership ----------------------------------------------------------------------
    // A null camera counts as instance id 0.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // Pending removals, then pending additions, each in order.
    void ApplyPendingChanges();
    bool IsInsideRender() const { return m_InsideRender; }

    const CameraIDs& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraIDs& GetOffscreenCameras() const { return m_OffscreenCameras; }

    // --- the current camera --------------------------------------------------------------
    Camera* GetCurrentCamera() const;
    CameraStackState* GetCurrentCameraStack() const { return m_CurrentCameraStack; }
    void SetCurrentCamera(Camera* camera, CameraStackState* stack = nullptr);

    // --- render passes ---------------------------------------------------------------------
    // Every active off-screen camera, stack by stack: culled, then rendered.
    void RenderOffscreenCameras();
    // Every active on-screen camera of an active display, stack by stack;
    // `afterCamera` (may be null) after each camera.
    void RenderCameras(int displayIndex, AfterCameraFunction afterCamera = nullptr, void* userData = nullptr);

    // --- per-frame work ------------------------------------------------------------------
    // Every on-screen camera whose aspect is implicit recomputes it.
    void ResetImplicitAspects();
    // True at the first active and enabled camera that asks for motion vectors.
    bool AnyCameraWantsMotionVectors() const;
    void UpdatePreviousViewProjections();

    // --- enumeration for scripts -----------------------------------------------------------
    // On-screen plus off-screen cameras (pending additions not counted).
    int GetCameraCount() const;
    // The on-screen cameras, then the off-screen ones, resolved (null where
    // an id no longer resolves); entries of a longer output behind them are
    // set to null. False (and nothing written) when the output is too short.
    bool GetAllCameras(Camera** output, int outputSize) const;

    // --- render-object behaviours ------------------------------------------------------------
    void AddRenderObjectBehaviour(BehaviourListNode& node) { m_RenderObjectBehaviours.push_back(node); }
    // Every listed behaviour receives "OnRenderObject"; a behaviour that
    // leaves the list during its call (or removes others) does not disturb
    // the walk, one that joins is called on the next pass.
    void InvokeRenderObjectBehaviours();

private:
    static void RemoveAll(CameraIDs& ids, std::int32_t id);
    // Groups the list's active cameras into stacks and renders them; a
    // camera is skipped unless `accept` (may be null) takes it.
    void RenderCameraList(const CameraIDs& ids, bool (*accept)(const Camera&, int), int displayIndex,
                          AfterCameraFunction afterCamera, void* userData);
    void RenderOneCamera(Camera& camera, CameraStackState& stack);

    std::int32_t m_CurrentCamera = 0;
    CameraStackState* m_CurrentCameraStack = nullptr;
    CameraIDs m_OnscreenCameras;
    CameraIDs m_OffscreenCameras;
    CameraIDs m_PendingAdditions;
    CameraIDs m_PendingRemovals;
    bool m_InsideRender = false;
    BehaviourList m_RenderObjectBehaviours;
};

// The registry, or null before its creation and after its destruction.
CameraRegistry* GetCameraRegistry();
void CreateCameraRegistry();
void DestroyCameraRegistry();

// How a behaviour receives "OnRenderObject": the script behaviours' method
// by default; tests install their own.
using RenderObjectInvoker = void (*)(Behaviour& behaviour);
RenderObjectInvoker SetRenderObjectInvoker(RenderObjectInvoker invoker);
