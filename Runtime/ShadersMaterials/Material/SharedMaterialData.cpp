/*
 * Implements the life cycle of the counted material data and the conversion of its tags between
 * names and ids. Stored names become ids through ShaderTag::GetID when loading and names again
 * through GetName when storing. An owner calls MakeSharedMaterialDataUnique before it edits, which
 * leaves other holders on the old object.
 */
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

SharedMaterialData::SharedMaterialData() : m_Properties(kMemMaterial), m_DisabledPassTags(kMemMaterial) {}

// The base is default-constructed, not copied, so the copy starts with its own count instead of
// the source's. The flags go through GetFlags because an atomic member cannot be copied directly.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), m_ResolvedShader(other.m_ResolvedShader), m_Properties(other.m_Properties, kMemMaterial),
      m_KeywordSet(other.m_KeywordSet), m_ProgramValuesHash(other.m_ProgramValuesHash), m_StateKey(other.m_StateKey),
      m_OwnerInstanceID(other.m_OwnerInstanceID), m_DisabledPassTags(other.m_DisabledPassTags),
      m_TagMap(other.m_TagMap), m_Flags(other.GetFlags())
{
}

SharedMaterialData::~SharedMaterialData() = default;

void SharedMaterialData::SetTag(std::int32_t tag, std::int32_t value)
{
    if (value <= 0)
        m_TagMap.Remove(tag);
    else
        m_TagMap.Set(tag, value);
}

void SharedMaterialData::SetTagsFromStored(const StringMap& stored)
{
    m_TagMap.Clear();
    for (const auto& [tag, value] : stored)
        m_TagMap.Set(ShaderTag::GetID(tag), ShaderTag::GetID(value));
}

void SharedMaterialData::SetDisabledPassesFromStored(const std::vector<core::string>& stored)
{
    // Disabled passes are replaced, not merged; stored order and repeated names are kept.
    m_DisabledPassTags.clear_dealloc();
    m_DisabledPassTags.reserve(stored.size());
    for (const core::string& pass : stored)
        m_DisabledPassTags.push_back(ShaderTag::GetID(pass));
}

void SharedMaterialData::GetTagsForStoring(StringMap& stored) const
{
    stored.clear();
    for (const auto& [tag, value] : m_TagMap.GetEntries())
        stored.emplace(ShaderTag::GetName(tag), ShaderTag::GetName(value));
}

void SharedMaterialData::GetDisabledPassesForStoring(std::vector<core::string>& stored) const
{
    stored.clear();
    stored.reserve(m_DisabledPassTags.size());
    for (std::int32_t pass : m_DisabledPassTags)
        stored.push_back(ShaderTag::GetName(pass));
}

SharedMaterialData* CreateSharedMaterialData()
{
    return OMBRA_NEW(SharedMaterialData, kMemMaterial)();
}

void ReleaseSharedMaterialData(SharedMaterialData* data)
{
    // The label must match the one used by both allocations in this file.
    ReleaseSharedObject(data, kMemMaterial);
}

void MakeSharedMaterialDataUnique(SharedMaterialData*& data)
{
    ASSERT_MAIN_THREAD();
    // GetRefCount reads with acquire: reading 1 means every holder's reads
    // happened before their release, so changing the object in place is safe.
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    // Copy before releasing: the caller's reference keeps the source alive while it is read, as
    // other holders may drop theirs on any thread. With a count of 3, the old object ends at 2 and
    // the caller holds a copy at 1.
    SharedMaterialData* copy = OMBRA_NEW(SharedMaterialData, kMemMaterial)(*data);
    ReleaseSharedMaterialData(data);
    data = copy;
}
