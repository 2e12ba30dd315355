#pragma once
// ContextManagerGLES: one record per GL context the device has rendered with,
// because framebuffer objects and vertex-array objects are not shared between
// contexts.
//
// Contract:
// - kMasterContextKeyGLES names the master context (the one current when the
//   device starts); the first SetCurrent files its record under that key.
// - SetCurrent tells the API object which native context is current, creates
//   the record on first sight (a framebuffer cache and, with vertex-array
//   objects, a default vertex array) and makes it current.
// - GetDefaultVertexArray replaces the record's default vertex array when GL
//   no longer knows the stored name.
// - Render-thread only; no locks.

#include <map>
#include <memory>

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/FramebufferGLES.h"

inline void* const kMasterContextKeyGLES = reinterpret_cast<void*>(std::uintptr_t(1));

struct ContextRecordGLES
{
    void* nativeContext = nullptr;
    GraphicsApiGLES* api = nullptr;
    std::unique_ptr<FramebufferGLES> framebuffer;
    ContextObjectGLES defaultVertexArray;
};

class ContextManagerGLES
{
public:
    explicit ContextManagerGLES(GfxDeviceGLES* device = nullptr) : m_Device(device) {}
    ~ContextManagerGLES();

    void SetCurrent(void* handle, GraphicsApiGLES& api);
    ContextRecordGLES* GetCurrentRecord() const { return m_Current; }
    ContextRecordGLES* GetMasterRecord() const { return m_Master; }
    std::size_t GetRecordCount() const { return m_Records.size(); }

    FramebufferGLES* GetCurrentFramebuffer() const
    {
        return m_Current != nullptr ? m_Current->framebuffer.get() : nullptr;
    }
    ContextObjectGLES GetDefaultFramebuffer() const;
    ContextObjectGLES GetDefaultVertexArray(GraphicsApiGLES* api);
    // Deletes every record's default vertex array (the names stay, replaced
    // later) and leaves no context current.
    void DeleteVertexArrays(GraphicsApiGLES& api);
    // Every context but the current one queues the surface's framebuffers for
    // deletion when it is next current.
    void ForgetSurface(RenderSurfaceGLES* surface);

private:
    GfxDeviceGLES* m_Device;
    std::map<void*, std::unique_ptr<ContextRecordGLES>> m_Records;
    void* m_CurrentKey = kNoContextGLES;
    ContextRecordGLES* m_Current = nullptr;
    void* m_MasterKey = kNoContextGLES;
    ContextRecordGLES* m_Master = nullptr;
};
