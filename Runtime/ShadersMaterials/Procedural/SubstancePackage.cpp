/*
 * Keeps a package's bytes and copies of linked bytes by prototype name: saving replaces an earlier
 * copy, finding lends a pointer into the map, and the destructor frees the copies once the last
 * reference is dropped.
 */
#include "Runtime/ShadersMaterials/Procedural/SubstancePackage.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

InstalledSlot<SubstancePackageLookup> g_SubstancePackageLookup;

SubstancePackageData::SubstancePackageData() : bytes(kMemSubstance) {}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& [prototype, linked] : linkedBytes)
        if (linked.data != nullptr)
            FreeMemory(linked.data, kMemSubstance);
}

bool SubstancePackageData::SaveLinkedBytes(const core::string& prototype, const void* source, size_t size)
{
    // The new copy is made before the old one is freed, so a failed allocation leaves the earlier
    // entry as it was, and source may even point into that entry's bytes.
    void* copy = AllocateMemory(size, 32, kMemSubstance, kAllocateOptionsCanFail);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, source, size);
    SubstanceLinkedBytes& entry = linkedBytes[prototype];
    if (entry.data != nullptr)
        FreeMemory(entry.data, kMemSubstance);
    entry = SubstanceLinkedBytes{copy, size};
    return true;
}

const SubstanceLinkedBytes* SubstancePackageData::FindLinkedBytes(const core::string& prototype) const
{
    auto found = linkedBytes.find(prototype);
    return found != linkedBytes.end() && found->second.data != nullptr ? &found->second : nullptr;
}

SubstancePackageData* RetainPackageData(SubstancePackageData* data)
{
    if (data != nullptr)
        data->AddRef();
    return data;
}

void ReleasePackageData(SubstancePackageData*& data)
{
    if (data != nullptr)
        ReleaseSharedObject(data, kMemSubstance);
    data = nullptr;
}
