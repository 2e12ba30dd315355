#pragma once
// ScriptingGCHandle: the holder, inside every engine object, of a runtime
// handle on the object's managed twin.
//
// Contract:
// - A holder is none (handle all ones, kind 0, no pointer) or holds one handle
//   of kind 1 (weak: nothing cached, the target may be collected) or kind 2
//   (strong and pinned: the twin's pointer is cached and stays valid while the
//   handle is held). The engine itself only takes kind 2.
// - The handles themselves belong to the managed runtime, which installs its
//   handle functions with SetScriptingGCHandleFunctions when it starts. Before
//   that (and in programs without a managed runtime) nothing collects, so the
//   default functions make the object's address its handle and a weak target
//   never goes away.
// - A managed engine object keeps the address of its native object in its
//   first field, right after the managed object header; the object model
//   clears it when the native object is destroyed (ScriptingObjectSetNativeAddress).
// - A holder is not thread-safe; the registry lock guards the holders of
//   objects that are being destroyed.

#include <cstddef>
#include <cstdint>

using ScriptingObjectPtr = void*;

enum ScriptingGCHandleKind : int32_t
{
    kGCHandleNone = 0,
    kGCHandleWeak = 1,
    kGCHandleStrong = 2,
};

// The managed runtime's handle operations.
struct ScriptingGCHandleFunctions
{
    uint64_t (*newStrong)(ScriptingObjectPtr object);  // pinned
    uint64_t (*newWeak)(ScriptingObjectPtr object);    // no resurrection tracking
    ScriptingObjectPtr (*getTarget)(uint64_t handle);  // null once collected
    void (*free)(uint64_t handle);
};

// Installs the runtime's functions; null puts the defaults back. Call while no
// handle is held (at runtime start and shutdown).
void SetScriptingGCHandleFunctions(const ScriptingGCHandleFunctions* functions);

class ScriptingGCHandle
{
public:
    static constexpr uint64_t kNoHandle = ~uint64_t(0);

    ScriptingGCHandle() = default;
    ~ScriptingGCHandle() { ReleaseAndClear(); }
    ScriptingGCHandle(const ScriptingGCHandle&) = delete;
    ScriptingGCHandle& operator=(const ScriptingGCHandle&) = delete;

    // Releases any handle held, then takes one of `kind` on `object`: a null
    // object leaves the holder without handle.
    void Acquire(ScriptingObjectPtr object, ScriptingGCHandleKind kind);
    void ReleaseAndClear();

    // The twin: the cached pointer for kind 2, null without handle, else the
    // handle's target.
    ScriptingObjectPtr Resolve() const;
    static ScriptingObjectPtr ResolveTarget(uint64_t handle);

    bool HasHandle() const { return m_Handle != kNoHandle; }
    uint64_t GetHandle() const { return m_Handle; }
    ScriptingGCHandleKind GetKind() const { return m_Kind; }
    ScriptingObjectPtr GetCachedObject() const { return m_Object; }

private:
    uint64_t m_Handle = kNoHandle;
    ScriptingGCHandleKind m_Kind = kGCHandleNone;
    ScriptingObjectPtr m_Object = nullptr;
};

static_assert(sizeof(ScriptingGCHandle) == 24, "handle, kind and cached pointer");

// Managed object layout: a 16-byte header, then the fields; an engine object's
// first field is the address of its native object.
inline constexpr size_t kScriptingObjectHeaderSize = 16;

inline void* ScriptingObjectGetNativeAddress(ScriptingObjectPtr object)
{
    return *reinterpret_cast<void**>(static_cast<char*>(object) + kScriptingObjectHeaderSize);
}

inline void ScriptingObjectSetNativeAddress(ScriptingObjectPtr object, void* native)
{
    *reinterpret_cast<void**>(static_cast<char*>(object) + kScriptingObjectHeaderSize) = native;
}
