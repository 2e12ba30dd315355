#pragma once
// SharedMaterialData: the part of a material that rendering reads -- the
// resolved shader, the built property sheet, the keyword set, the state
// hashes, a flag byte, and the material's tags and disabled passes as shader
// tag ids.
//
// Contract:
// - Counted (ThreadSharedObject, 1 at creation). CreateSharedMaterialData
//   and copies allocate under "Material" (16-byte aligned);
//   ReleaseSharedMaterialData drops a reference, on any thread, and the last
//   one frees the object.
// - Copy on write: the owning material changes the members only while it
//   holds the single reference; MakeSharedMaterialDataUnique (main thread)
//   first replaces a shared object by a copy of count 1. Holders (render
//   nodes, command buffers, render jobs) read without locks and never write.
// - The one exception is the flag byte: a destroyed material clears
//   kPropertiesValid while holders still read the other bits, so the byte is
//   atomic and every flag change is a relaxed fetch-and or fetch-or.
// - Tags: m_TagMap is sorted by tag id with unique ids. SetTag with a value
//   id of 0 or less removes the tag; loading (SetTagsFromStored) keeps a
//   stored empty value as id 0.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

class Shader;

enum SharedMaterialFlag : std::uint8_t
{
    kSharedMaterialPropertiesValid = 1 << 0,           // m_Properties is built for m_ResolvedShader
    kSharedMaterialEnableInstancingVariants = 1 << 1,  // the material's m_EnableInstancingVariants
    kSharedMaterialStateKeysDirty = 1 << 2,            // the two hashes are stale
};

class SharedMaterialData : public ThreadSharedObject
{
public:
    SharedMaterialData();
    // A copy of count 1 with every member and flag of the source.
    explicit SharedMaterialData(const SharedMaterialData& other);
    ~SharedMaterialData() override;
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;

    // --- flags ---------------------------------------------------------------------
    bool HasFlag(SharedMaterialFlag flag) const { return (m_Flags.load(std::memory_order_relaxed) & flag) != 0; }
    void SetFlag(SharedMaterialFlag flag, bool enabled)
    {
        if (enabled)
            m_Flags.fetch_or(flag, std::memory_order_relaxed);
        else
            m_Flags.fetch_and(static_cast<std::uint8_t>(~flag), std::memory_order_relaxed);
    }
    std::uint8_t GetFlags() const { return m_Flags.load(std::memory_order_relaxed); }

    // --- tags ----------------------------------------------------------------------
    // The value id of the tag, 0 when absent.
    std::int32_t GetTag(std::int32_t tag) const { return m_TagMap.Find(tag); }
    // Inserts or overwrites; a value id of 0 or less removes the tag.
    void SetTag(std::int32_t tag, std::int32_t value);
    // Replaces the tag map by the stored one (texts interned; an empty value
    // stays as id 0) and the disabled passes by the stored names, in order.
    void SetTagsFromStored(const StringMap& stored);
    void SetDisabledPassesFromStored(const std::vector<core::string>& stored);
    // The texts back ("<unknown tag>" for an id the registry does not know).
    void GetTagsForStoring(StringMap& stored) const;
    void GetDisabledPassesForStoring(std::vector<core::string>& stored) const;

    Shader* m_ResolvedShader = nullptr;
    ShaderPropertySheet m_Properties;
    ShaderKeywordSet m_KeywordSet;
    std::uint32_t m_ProgramValuesHash = 0;
    std::uint32_t m_StateKey = 0;
    std::int32_t m_OwnerInstanceID = 0;
    dynamic_array<std::int32_t> m_DisabledPassTags;
    ShaderTagMap m_TagMap;

private:
    std::atomic<std::uint8_t> m_Flags{0};
};

SharedMaterialData* CreateSharedMaterialData();
void ReleaseSharedMaterialData(SharedMaterialData* data);
// When others hold `data`, replaces the caller's reference by a copy of count
// 1 (releasing the shared one); nothing for null or an unshared object. Main
// thread (the owning material's).
void MakeSharedMaterialDataUnique(SharedMaterialData*& data);
