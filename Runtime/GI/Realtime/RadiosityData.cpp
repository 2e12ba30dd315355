/*
 * Builds and tears down the working buffers of a GI system, and frees the loaded data of systems
 * and probe sets. CreateBuffers sizes its buffers from the loaded core, material data and input
 * workspace, so those must be in place first. Release hands each loaded piece to its own release
 * function and ends with ReleaseBuffers, which can also run alone to drop the working buffers and
 * keep the loaded data.
 */
#include "Runtime/GI/Realtime/RadiosityData.h"

#include <cstring>

#include "Platform/GIKit/GeoCore.h"

namespace
{
// Takes the pointer by reference, so the caller's own field becomes null and a later CreateBuffers
// cannot free the same block twice.
template <class T>
void FreeKitBlock(T*& block, const char* description)
{
    Geo::AlignedFree(block, description);
    block = nullptr;
}

// A kit object made in a kit block of the size the kit asks for; the block
// is freed again when the kit refuses to make it.
template <class T, class Source>
T* MakeInKitBlock(size_t size, const char* description, T* (*create)(const Source*, void*), const Source* source)
{
    // A size of zero counts as failure: the null result makes CreateBuffers answer false.
    if (size == 0)
        return nullptr;
    void* memory = Geo::AlignedMalloc(size, 16, description);
    if (memory == nullptr)
        return nullptr;
    // The pointer create returns is the one FreeKitBlock later frees, so it has to be the start of
    // this block.
    T* made = create(source, memory);
    if (made == nullptr)
        Geo::AlignedFree(memory, description);
    return made;
}
}  // namespace

bool RadiosityData::CreateBuffers()
{
    // Returning here leaves buffers from an earlier call untouched.
    if (radiosityCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    FreeKitBlock(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    FreeKitBlock(albedoBuffer, "albedoBuffer");
    FreeKitBlock(emissiveBuffer, "emissiveBuffer");
    dynamicMaterialWorkspace =
        MakeInKitBlock(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData), "dynamicMaterialWorkspaceSize 16",
                       &Enlighten::CreateDynamicMaterialWorkspace, materialData);
    albedoBuffer = MakeInKitBlock(Enlighten::CalcAlbedoBufferSize(inputWorkspace), "albedoBuffersSize 16",
                                  &Enlighten::CreateAlbedoBuffer, inputWorkspace);
    emissiveBuffer = MakeInKitBlock(Enlighten::CalcEmissiveBufferSize(inputWorkspace), "emissiveBuffersSize 16",
                                    &Enlighten::CreateEmissiveBuffer, inputWorkspace);

    int32_t width = 0, height = 0;
    FreeKitBlock(albedoTextureData, "albedoTextureData");
    FreeKitBlock(emissiveTextureData, "emissiveTextureData");
    // Without a usable size both images stay null and the call answers false.
    if (Enlighten::GetTextureSize(radiosityCore, 1, width, height) && width > 0 && height > 0)
    {
        // Four bytes per texel: 64 x 32 gives 8192 bytes for each image. Widening before
        // multiplying keeps large sizes from overflowing int.
        const size_t bytes = size_t(width) * size_t(height) * 4;
        for (uint8_t** image : {&albedoTextureData, &emissiveTextureData})
        {
            *image = static_cast<uint8_t*>(Geo::AlignedMalloc(bytes, 16, "width * height * 4 16"));
            if (*image != nullptr)
                std::memset(*image, 0, bytes);
        }
    }
    // On false, the buffers that were made stay held until the next successful start of
    // CreateBuffers or a ReleaseBuffers.
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
           albedoTextureData != nullptr && emissiveTextureData != nullptr;
}

void RadiosityData::ReleaseBuffers()
{
    FreeKitBlock(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    FreeKitBlock(albedoBuffer, "albedoBuffer");
    FreeKitBlock(emissiveBuffer, "emissiveBuffer");
    FreeKitBlock(albedoTextureData, "albedoTextureData");
    FreeKitBlock(emissiveTextureData, "emissiveTextureData");
}

void RadiosityData::Release()
{
    Enlighten::ReleaseInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    Enlighten::ReleasePrecomputedVisibilityData(visibilityData);
    visibilityData = nullptr;
    Enlighten::ReleaseRadSystemCore(radiosityCore);
    radiosityCore = nullptr;
    Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    materialData = nullptr;
    // A member call needs a live object, hence the null check.
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    rgbxTexture = nullptr;
    DestroyTexelMap(texelMap);
    texelMap = nullptr;
    ReleaseBuffers();
}

void ProbeSetData::Release()
{
    Enlighten::ReleaseRadProbeSetCore(core);
    core = nullptr;
    ProbeSetPositions::Destroy(positions);
    positions = nullptr;
}
