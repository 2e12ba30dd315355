/*
 * Finds or builds the record of the context being made current, so that each framebuffer cache and
 * default vertex array stays with the context that owns it. SetCurrent updates the API object
 * before it builds a record, because new records and GL objects take their context from there. The
 * getters then answer from the current record and return an empty object when there is none.
 */
#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

ContextManagerGLES::~ContextManagerGLES() = default;

void ContextManagerGLES::SetCurrent(void* handle, GraphicsApiGLES& api)
{
    void* key = handle;
    if (handle == kMasterContextKeyGLES)
    {
        api.SetCurrentContext(GetCurrentNativeContextGLES());
        // Once a master record exists the master key selects it directly. Before that the code
        // falls through and files the first record under that key.
        if (!m_Records.empty() && m_Master != nullptr)
        {
            m_Current = m_Master;
            m_CurrentKey = m_MasterKey;
            return;
        }
    }
    else
    {
        api.SetCurrentContext(handle);
    }
    if (key == m_CurrentKey && m_Current != nullptr)
        return;
    auto found = m_Records.find(key);
    if (found == m_Records.end())
    {
        auto record = std::make_unique<ContextRecordGLES>();
        record->nativeContext = api.GetCurrentContext();
        record->api = &api;
        record->framebuffer = std::make_unique<FramebufferGLES>(api, m_Device);
        if (GetGraphicsCaps().gles.hasVertexArrayObject)
            record->defaultVertexArray = api.CreateVertexArray();
        const bool first = m_Records.empty();
        found = m_Records.emplace(key, std::move(record)).first;
        if (first)
        {
            m_Master = found->second.get();
            m_MasterKey = key;
        }
    }
    m_Current = found->second.get();
    m_CurrentKey = key;
}

ContextObjectGLES ContextManagerGLES::GetDefaultFramebuffer() const
{
    return m_Current != nullptr ? m_Current->framebuffer->GetDefaultFramebuffer() : ContextObjectGLES{};
}

ContextObjectGLES ContextManagerGLES::GetDefaultVertexArray(GraphicsApiGLES* api)
{
    if (m_Current == nullptr)
        return ContextObjectGLES{};
    if (GetGraphicsCaps().gles.hasVertexArrayObject && api != nullptr &&
        !api->IsVertexArray(m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = api->CreateVertexArray();
    return m_Current->defaultVertexArray;
}

void ContextManagerGLES::DeleteVertexArrays(GraphicsApiGLES& api)
{
    for (auto& [key, record] : m_Records)
    {
        (void)key;
        record->framebuffer->ForgetCache();
        // glDeleteVertexArrays acts on the current context only. Without this test, the name of
        // another context's array could delete a same-numbered array here.
        if (record->defaultVertexArray.name != 0 && record->defaultVertexArray.context == api.GetCurrentContext())
        {
            GLuint name = record->defaultVertexArray.name;
            api.gl.glDeleteVertexArrays(1, &name);
        }
    }
    m_Current = nullptr;
    m_CurrentKey = nullptr;
}

void ContextManagerGLES::ForgetSurface(RenderSurfaceGLES* surface)
{
    for (auto& [key, record] : m_Records)
    {
        (void)key;
        if (record.get() != m_Current)
            record->framebuffer->ForgetSurface(surface);
    }
}
