#pragma once
// RendererKindTable: the ten renderer kinds, each with the transform-change
// system through which its renderers' bounds are kept current, and the
// per-kind callback lists a camera invokes after culling.
//
// Contract:
// - One process-wide table (GetRendererKindTable), empty from static
//   initialisation on and emptied again by the Renderer class clean-up.
//   Kinds register at class set-up (RegisterKind), on the main thread.
// - Bounds are not recomputed on every change: a change sets the kind's bit in
//   the transform (the transform-change dispatch), and UpdateAllTransforms
//   runs each kind's update routine once over all changed transforms, on jobs
//   while the main thread waits. An update routine writes only the renderers
//   of its share and the scene's bounds at their handles.
// - Kinds with the same update, create and destroy routines share one system
//   (the first registered owns it).
// - The frame counters: the player loop calls AdvanceFrame before it renders
//   the cameras of a frame (only when there is a camera); UpdateAllTransforms
//   stamps updated renderers with the current frame and, once per frame,
//   lets renderers that did not move copy their world matrix into the
//   previous one.

#include <cstdint>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"

class Renderer;

// What a kind's update routine works with: the scene's bounds array (indexed
// by scene handle; a scratch box when the renderer is not in the scene, null
// without a scene) and the frame to stamp.
struct RendererTransformJobData
{
    AABB* sceneBounds = nullptr;
    int32_t frame = 0;
    bool singleRenderer = false;  // sceneBounds is a scratch box for one renderer
};

using RendererTransformUpdate = void (*)(RendererTransformJobData& data, const TransformEntryRef* refs, int count);
using RendererJobDataCreate = RendererTransformJobData* (*)(MemoryLabel label);
using RendererJobDataCreateForOne = RendererTransformJobData* (*)(Renderer& renderer, MemoryLabel label);
using RendererJobDataDestroy = void (*)(RendererTransformJobData* data, MemoryLabel label);
using RendererFrameHook = void (*)(int32_t frame);

// The job data routines every renderer kind of this engine uses.
RendererTransformJobData* CreateRendererTransformJobData(MemoryLabel label);
RendererTransformJobData* CreateRendererTransformJobDataForOne(Renderer& renderer, MemoryLabel label);
void DestroyRendererTransformJobData(RendererTransformJobData* data, MemoryLabel label);

// The stamp rule every update routine follows: when the frame differs from
// the renderer's last update, the previous world matrix becomes the old one
// (the new one for a renderer never updated) and the stamp the frame; then
// the world matrix is replaced. World bounds go to the renderer and, with a
// scene, to its handle's slot.
void StoreRendererTransform(Renderer& renderer, RendererTransformJobData& data, const Matrix4x4f& world,
                            const AABB& worldBounds, int32_t transformType);

class RendererKindTable
{
public:
    struct Entry
    {
        RendererFrameHook frameHook = nullptr;
        int32_t system = -1;
        RendererJobDataCreate create = nullptr;
        RendererJobDataCreateForOne createForOne = nullptr;
        RendererJobDataDestroy destroy = nullptr;
        RendererTransformUpdate update = nullptr;
        bool owner = false;
    };

    void RegisterKind(int kind, RendererTransformUpdate update, RendererJobDataCreate create,
                      RendererJobDataCreateForOne createForOne, RendererJobDataDestroy destroy);
    void SetFrameHook(int kind, RendererFrameHook hook) { m_Entries[kind].frameHook = hook; }
    const Entry& GetEntry(int kind) const { return m_Entries[kind]; }

    void UpdateAllTransforms();
    void InvokeFrameHooks(int32_t frame);
    // The renderer's transform gets the pending change of every kind system,
    // so its bounds are computed at the next update.
    void MarkTransformChanged(Renderer& renderer);
    // Algorithms of the immediate update of one renderer.
    void UpdateTransformInfo(Renderer& renderer);

    uint32_t GetChangeMask() const { return m_ChangeMask; }
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    int32_t GetLastProcessedFrame() const { return m_LastProcessedFrame; }
    void AdvanceFrame() { ++m_CurrentFrame; }

    // Every entry empty, masks and frames 0.
    void Reset() { *this = RendererKindTable(); }

private:
    Entry m_Entries[kRendererKindCount];
    uint32_t m_ChangeMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_CurrentFrame = 0;
};

RendererKindTable& GetRendererKindTable();

// The per-kind lists of GlobalCallbacks that cameras invoke after culling.
bool RegisterRendererKindCallback(int kind, RendererTypeCallbackArray::Callback callback,
                                  RendererTypeCallbackArray::CallbackWithUserData callbackWithUserData = nullptr,
                                  void* userData = nullptr);
void UnregisterRendererKindCallback(int kind, RendererTypeCallbackArray::Callback callback, void* userData = nullptr);
void UnregisterRendererKindCallback(int kind, RendererTypeCallbackArray::CallbackWithUserData callback, void* userData);
