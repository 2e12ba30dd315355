#pragma once
// The scriptable render pipeline's entry: when the graphics settings name a
// custom render pipeline, cameras are handed to its managed
// "DoRenderLoop_Internal" instead of the built-in render loops, together
// with a ScriptableRenderContext, a short-lived native object that holds the
// allocations of one such call.
//
// Contract:
// - Main thread, during camera rendering; a context lives for one call.
// - Managed code receives the context only as an opaque pointer: nothing in
//   the engine fills its lists yet. What is added to them is released when
//   the context goes: owned culling objects destroyed, temporaries returned
//   to the pool, pages freed.
// - A managed exception of the pipeline is logged by the invocation and does
//   not stop the call.

#include <cstdint>
#include <span>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"

class Object;

class ScriptableRenderContext
{
public:
    // An object the context owns, destroyed (and freed) by its own routine.
    struct OwnedObject
    {
        void* object = nullptr;
        void (*destroy)(void* object) = nullptr;
    };
    // One entry of the command list: two 64-bit words.
    struct CommandEntry
    {
        std::uint64_t words[2] = {};
    };
    static constexpr std::size_t kReservedCommands = 128;

    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    PageAllocator& GetPageAllocator() { return m_Pages; }
    PageBlock& GetLinearAllocator() { return m_Linear; }
    dynamic_array<CommandEntry>& GetCommands() { return m_Commands; }
    TempRTList& GetTempRTs() { return m_TempRTs; }
    dynamic_array<OwnedObject>& GetOwnedObjects() { return m_OwnedObjects; }

private:
    PageAllocator m_Pages;
    PageBlock m_Linear;
    dynamic_array<CommandEntry> m_Commands;
    std::uint64_t m_Values[3] = {};
    TempRTList m_TempRTs;
    dynamic_array<OwnedObject> m_OwnedObjects;
};

// True when the scripting runtime runs and the graphics settings' custom
// render pipeline resolves to a live object (loaded when needed).
bool IsScriptableRenderPipelineActive();
// Calls the pipeline's "DoRenderLoop_Internal" with the pipeline asset's
// managed object (null when it no longer resolves), a managed array of the
// cameras (class Camera) and the address of a fresh context. Nothing without
// the scripting runtime.
void RenderCamerasWithScriptablePipeline(std::span<Object* const> cameras);
