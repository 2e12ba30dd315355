#pragma once
// The package a procedural material's graph comes from, as far as the
// material needs it: the package object's class (SubstanceArchive) is not
// part of this engine, so a material refers to it by a stored reference
// ("PPtr<SubstanceArchive>") and reaches the package's bytes through a seam
// that whoever provides packages installs. Nothing in the player installs it:
// every package reference resolves to nothing there, and a material with
// outputs and no package is marked failed (its textures show their baked
// data or the placeholder).
//
// Contract:
// - SubstancePackageData is counted (1 at creation, the creator's; made with
//   OMBRA_NEW under "Substance"). Materials
//   and every generation snapshot hold a reference; the last release frees
//   it (label "Substance").
// - The pushed state and the linked bytes belong to the generation thread
//   while it links (materials on the main thread only hold references).
// - g_SubstancePackageLookup is installed and removed on the main thread and
//   asked on it (by RefreshFromPackage).

#include <cstdint>
#include <map>
#include <set>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// Linked bytes kept in a package (label "Substance", alignment 32).
struct SubstanceLinkedBytes
{
    void* data = nullptr;
    size_t size = 0;
};

class SubstancePackageData : public ThreadSharedObject
{
public:
    SubstancePackageData();
    ~SubstancePackageData() override;
    // Keeps a copy of linked bytes under the prototype name; false when
    // memory for it cannot be had.
    bool SaveLinkedBytes(const core::string& prototype, const void* bytes, size_t size);
    const SubstanceLinkedBytes* FindLinkedBytes(const core::string& prototype) const;

    // The package's bytes (the graphs it holds).
    dynamic_array<uint8_t> bytes;
    // Pushed into the linking that runs now; prototype names pushed in it.
    bool pushed = false;
    std::set<core::string> pushedPrototypes;
    // Linked bytes kept in the package, by prototype name (for materials that
    // keep their linked data in the package, flag 0x80).
    std::map<core::string, SubstanceLinkedBytes> linkedBytes;
};

// Takes a reference; null stays null.
SubstancePackageData* RetainPackageData(SubstancePackageData* data);
// Drops a reference and nulls the pointer.
void ReleasePackageData(SubstancePackageData*& data);

// The stored reference to the package object: "PPtr<SubstanceArchive>" with
// "m_FileID" and "m_PathID", an instance id in memory.
struct SubstancePackageRef
{
    static const char* GetTypeString() { return "PPtr<SubstanceArchive>"; }
    static constexpr size_t kMinimumStoredSize = 12;

    int32_t instanceID = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferObjectReference(instanceID, transfer);
    }
};

class SubstancePackageLookup
{
public:
    virtual ~SubstancePackageLookup() = default;
    // The data of the package object with the instance id, with a reference
    // for the caller; null when there is no such package.
    virtual SubstancePackageData* AcquirePackageData(int32_t instanceID) = 0;
};
extern InstalledSlot<SubstancePackageLookup> g_SubstancePackageLookup;
