/*
 * Owns what a recorded command buffer refers to and resolves the textures its commands name.
 * Recording fills the stream and the per-draw sheet list; execution adds temporaries and material
 * data, which stay until ReleaseFrameResources. The two groups are released apart: Clear drops the
 * recording, and the frame clean-up drops what execution gathered. GetTextureFromRef is the lookup
 * for commands and falls through to FindTempRT for named temporaries.
 */
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"

#include <cstdio>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

void ReleaseTempRenderTextures(TempRTList& list)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Without a pool, or for an entry without a texture, nothing is given back, but the list is
    // emptied all the same.
    for (const TempRTEntry& entry : list)
        if (pool != nullptr && entry.texture != nullptr)
            pool->ReleaseTempBuffer(entry.texture);
    list.clear_dealloc();
}

RenderingCommandBuffer::RenderingCommandBuffer() = default;

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : m_Stream(other.m_Stream), m_RenderNodeCount(other.m_RenderNodeCount), m_PerDrawSheets(other.m_PerDrawSheets),
      m_Name(other.m_Name)
{
    // The member copy above duplicated only the pointers, so each sheet needs a reference of its
    // own before either buffer's Clear releases its share.
    for (ShaderPropertySheet* sheet : m_PerDrawSheets)
        if (sheet != nullptr)
            sheet->AddRef();
    // Frame resources are not copied: the temporaries and material data the
    // source holds are released by the source's clean-up alone (a copy
    // holding them too would give each back twice). Buffers are copied idle,
    // when the source holds none anyway.
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

int RenderingCommandBuffer::AddPerDrawSheet(ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
    // A null sheet is stored too, so it takes up an index. Indices count up from 0 and hold until
    // Clear empties the list.
    m_PerDrawSheets.push_back(sheet);
    return int(m_PerDrawSheets.size()) - 1;
}

ShaderPropertySheet* RenderingCommandBuffer::GetPerDrawSheet(int index) const
{
    return index >= 0 && index < int(m_PerDrawSheets.size()) ? m_PerDrawSheets[index] : nullptr;
}

void RenderingCommandBuffer::ReleasePerDrawSheets()
{
    for (ShaderPropertySheet* sheet : m_PerDrawSheets)
        if (sheet != nullptr)
            ReleaseSharedObject(sheet, sheet->GetMemoryLabel());
    m_PerDrawSheets.clear_dealloc();
}

void RenderingCommandBuffer::Clear()
{
    m_Stream.clear();
    m_RenderNodeCount = 0;
    ReleasePerDrawSheets();
}

void RenderingCommandBuffer::ReleaseFrameResources()
{
    ReleaseTempRenderTextures(m_OwnTempRTs);
    // From here on FindTempRT reports an error instead of searching a list whose textures have
    // gone back to the pool.
    m_ActiveTempRTs = nullptr;
    // The list holds one entry per reference, not per material: data acquired twice stands here
    // twice and is released twice.
    for (SharedMaterialData* data : m_AcquiredMaterials)
        ReleaseSharedMaterialData(data);
    m_AcquiredMaterials.clear_dealloc();
}

SharedMaterialData* RenderingCommandBuffer::AcquireMaterialData(Material* material)
{
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data != nullptr)
        m_AcquiredMaterials.push_back(data);
    return data;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(std::int32_t propertyID)
{
    if (m_ActiveTempRTs == nullptr)
    {
        ReportFormat(kModeError, 0,
                     "CommandBuffer %s FindTempRT %s called while command buffer is not setup for execution "
                     "(m_ActiveTempRTs is NULL)",
                     m_Name.c_str(), FastPropertyName::GetName(propertyID));
        return nullptr;
    }
    for (const TempRTEntry& entry : *m_ActiveTempRTs)
        if (entry.propertyID == propertyID)
            return entry.texture;
    return nullptr;
}

bool RenderingCommandBuffer::GetTextureFromRef(std::int32_t type, std::int32_t propertyID, const char* commandName,
                                               Texture*& texture)
{
    // This is tested before the range check below, because the active target is asked for at the
    // time of the call and not read from m_BuiltinTextures.
    if (type == kBuiltinTargetCurrentActive)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= kBuiltinTargetCameraTarget && type < kBuiltinTargetCount)
    {
        texture = m_BuiltinTextures[type];
        // A null camera target counts as found, with the null passed on to the caller. For the
        // other built-in types null means missing.
        if (texture != nullptr || type == kBuiltinTargetCameraTarget)
            return true;
        char message[512];
        std::snprintf(message, sizeof(message),
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", int(type),
                      m_Name.c_str(), commandName);
        ReportErrorOnce(message, kModeWarning);
        return false;
    }
    // An id of -1 names no temporary, so the caller's preset in texture stands as the answer, even
    // when it is null.
    if (propertyID == -1)
        return true;
    if (RenderTexture* found = FindTempRT(propertyID))
    {
        texture = found;
        return true;
    }
    char message[512];
    std::snprintf(message, sizeof(message),
                  "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                  FastPropertyName::GetName(propertyID), m_Name.c_str(), commandName);
    ReportErrorOnce(message, kModeWarning);
    return false;
}
