#pragma once
// ProceduralMaterialData: a procedural material's generation state. The
// material embeds one (main thread); every command that travels to the
// generation thread carries a separate copy, a snapshot, so the generation
// thread never touches a material. Also the linked data that materials and
// snapshots linked together share, the input image records, the material's
// flag bits and loading behaviours, and the output cache (folder, files)
// that generation reads and writes.
//
// Contract:
// - Snapshots are made on the main thread (Snapshot) and destroyed on
//   either thread (Destroy); they hold counted references to the linked data,
//   the package data and the input images.
// - Generate and the cache run on the generation thread on one snapshot at a
//   time, never on two materials at once.
// - Cache files (ProceduralOutputCache.cpp): one per output, "%u.cache" with
//   the output's package identifier, in the folder of the current
//   asset-bundle cache named by the material's hash (sixteen unsigned decimal
//   numbers, no separators). Little-endian: magic 0xF0000D01, width (2),
//   height (2), kit format (1), the kit's extra byte (1), mip count (1, 0 for
//   a full chain), padding (1), compressed size C (4), uncompressed size U
//   (4), then one LZ4 block of C bytes. A file is valid only when its length
//   is exactly C + 20 and U is the size the header's image takes; anything
//   else is deleted and generated again. Only loading behaviours 4 and 5
//   cache; an input change (flag 0x20000) stops reading and writing until the
//   material is loaded again.

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralOutput.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceInput.h"
#include "Runtime/ShadersMaterials/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Image/Image.h"

class ProceduralMaterial;
class SubstanceSystem;
struct SubstanceKitHandle;

// Main thread: the live object of the class with the id, never loaded for the
// question (materials and textures that were destroyed meanwhile are gone).
template <class T>
T* FindLiveObject(int32_t instanceID)
{
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Material flags (`m_Flags` and the run-time bits).
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralFlagLoadingBehavior = 0x1,       // stored data without m_LoadingBehavior: the behaviour; cleared at load
    kProceduralFlagAnimated = 0x4,              // "$time" is updated every frame during play
    kProceduralFlagCloned = 0x8,                // the textures have to be duplicated before the next generation
    kProceduralFlagConstantSizeAndSeed = 0x20,  // "$outputsize" and "$randomseed" are linked as constants
    kProceduralFlagGenerationRequested = 0x40,  // generate although the loading behaviour is 0 or 5
    kProceduralFlagKeepLinkedData = 0x80,       // keep the linked data in the package (single-material links)
    kProceduralFlagRebuilt = 0x200,             // rebuilt by RebuildAllProceduralTextures
    kProceduralFlagFailed = 0x800,              // never linked or generated until loaded again
    kProceduralFlagReadable = 0x1000,           // every generation renders all outputs, keeps RGBA copies
    kProceduralFlagOutputsPending = 0x8000,     // linked; cleared when the first results are uploaded
    kProceduralFlagCacheWritten = 0x10000,
    kProceduralFlagInputsChanged = 0x20000,  // an input changed since the cache was written
    kProceduralFlagFrozen = 0x40000,         // source data released: queueing and input setting are refused
    kProceduralFlagRegenerateAll = 0x80000,  // every output at the next generation
};

enum ProceduralLoadingBehavior : int32_t
{
    kProceduralLoadingDoNothing = 0,          // textures show baked data or the placeholder; generated on request
    kProceduralLoadingGenerate = 1,           // generated at load
    kProceduralLoadingBakeAndKeep = 2,        // baked data; generated on request
    kProceduralLoadingBakeAndDiscard = 3,     // baked data; never linked, inputs fixed during play
    kProceduralLoadingCache = 4,              // generated at load, through the cache
    kProceduralLoadingDoNothingAndCache = 5,  // as 0, through the cache
};
inline bool IsOnRequestLoadingBehavior(int32_t behavior)
{
    return behavior == kProceduralLoadingDoNothing || behavior == kProceduralLoadingDoNothingAndCache;
}
inline bool IsCachingLoadingBehavior(int32_t behavior)
{
    return behavior == kProceduralLoadingCache || behavior == kProceduralLoadingDoNothingAndCache;
}

// The result of one linking, shared by the snapshots and materials linked
// together. Counted with atomic adds; the last SubstanceLinkedData::Release
// gives the kit handle back and frees the record (label "Substance",
// alignment 32).
struct alignas(32) SubstanceLinkedData
{
    const void* linkedBytes = nullptr;
    size_t linkedSize = 0;
    SubstanceKitHandle* handle = nullptr;
    std::atomic<int32_t> refCount{1};
    std::atomic<int32_t> outputsPending{0};
    // The linked bytes belong to this package (which the record holds a
    // reference to) and are not freed here.
    bool ownedByPackage = false;
    SubstancePackageData* owningPackage = nullptr;
    int32_t budgetRequests = 0;
    int32_t idleBudgetLevel = 4;

    static void Retain(SubstanceLinkedData* data)
    {
        if (data != nullptr)
            data->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    // Drops a reference and nulls the pointer (SubstanceSystem.cpp); the
    // last one gives the kit handle back through the system.
    static void Release(SubstanceLinkedData*& data);
    static void Release(SubstanceLinkedData*& data, SubstanceSystem* system);
};

// An input image's pixels as the kit receives them (32-bit RGBA), shared by
// the snapshots that hold them.
class SubstanceSharedImage : public ThreadSharedObject
{
public:
    SubstanceSharedImage(int32_t width, int32_t height) : image(width, height, kTexFormatRGBA32) {}
    Image image;
};

// One record per image input, in input order: the input's texture and the
// copy of its pixels (null until the main thread read them).
class SubstanceInputImage
{
public:
    SubstanceInputImage() = default;
    explicit SubstanceInputImage(int32_t texture) : textureID(texture) {}
    SubstanceInputImage(const SubstanceInputImage& other);
    SubstanceInputImage& operator=(const SubstanceInputImage& other);
    ~SubstanceInputImage();

    void SetImage(SubstanceSharedImage* newImage);  // takes the caller's reference
    void FreeImage();

    int32_t textureID = 0;
    SubstanceSharedImage* image = nullptr;
};

class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    // Releases the linked data, the package data and the input images.
    ~ProceduralMaterialData();
    ProceduralMaterialData(const ProceduralMaterialData&) = delete;
    ProceduralMaterialData& operator=(const ProceduralMaterialData&) = delete;

    // A new snapshot of the material's data (label "Substance"); each output's
    // has-data flag tells whether its texture is still one of the material's
    // and alive.
    static ProceduralMaterialData* Snapshot(const ProceduralMaterial& material);
    static void Destroy(ProceduralMaterialData* snapshot);

    // Takes over the other's values and references (releasing its own).
    void CopyFrom(const ProceduralMaterialData& data);

    // Generation thread: applies the inputs, pushes the requested outputs and
    // computes them into `generated` (by texture instance id), reading the
    // cache first and writing it afterwards. False when nothing was computed.
    bool Generate(SubstanceSystem& system, ProceduralOutputImageMap& generated);

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    bool IsFailed() const { return HasFlag(kProceduralFlagFailed); }
    bool IsLinked() const { return linkedData != nullptr && linkedData->handle != nullptr; }
    void MarkEveryInputChanged();
    void ReleaseImages();
    SubstanceInput* FindInput(const char* name);

    // --- output cache (ProceduralOutputCache.cpp) --------------------------------------
    core::string GetCacheFolder() const;
    // True when every output of the material came from the cache. The
    // package identifiers of the outputs read go to `outputsRead`, their
    // images into `images` (which they replace).
    bool ReadCachedOutputs(std::set<uint32_t>& outputsRead, ProceduralOutputImageMap& images);
    bool ReadCachedOutput(core::string& path, ProceduralOutputImageMap& images, const core::string& folder,
                          const ProceduralOutputDescriptor& output, bool checkOnly) const;
    void WriteCachedOutputs(const ProceduralOutputImageMap& generated, const std::set<uint32_t>& outputsRead);
    bool WriteCachedOutput(core::string& path, const core::string& folder, const ProceduralOutputDescriptor& output,
                           const ProceduralOutputImage& image) const;

    int32_t materialID = 0;
    SubstanceLinkedData* linkedData = nullptr;
    SubstancePackageData* packageData = nullptr;
    core::string prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceInputImage> inputImages;
    std::vector<ProceduralOutputDescriptor> outputs;
    Hash128 hash;
    int32_t loadingBehavior = kProceduralLoadingGenerate;

private:
    // The passes of Generate (ProceduralMaterialData.cpp).
    struct Pass;
    void ApplyInputs(SubstanceSystem& system, Pass& pass, bool hints);
    void PushOutputs(SubstanceSystem& system, Pass& pass, bool hints);
    bool SendInputValue(SubstanceSystem& system, SubstanceInput& input, int imageIndex);
};

// The cache folder name of a hash: its sixteen bytes as unsigned decimal
// numbers, one after another.
core::string GetProceduralCacheFolderName(const Hash128& hash);
// The cache file name of an output: "%u.cache" with its package identifier.
core::string GetProceduralCacheFileName(uint32_t packageID);

// The header of a cache file.
struct ProceduralCacheHeader
{
    static constexpr uint32_t kMagic = 0xF0000D01u;
    static constexpr size_t kSize = 20;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t kitFormat = 0;
    uint8_t extra = 0;
    uint8_t mipCount = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
};
// Parses the 20 header bytes; false when the magic is wrong.
bool ParseProceduralCacheHeader(const uint8_t bytes[20], ProceduralCacheHeader& header);
void WriteProceduralCacheHeader(const ProceduralCacheHeader& header, uint8_t bytes[20]);
