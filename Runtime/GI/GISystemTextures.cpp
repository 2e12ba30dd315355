/*
 * Makes and clears the textures that hold GI images, locates and opens the precomputed GI data
 * files, and allocates texel maps. A texture starts from a table row chosen by its kind, which
 * drives its name, format, encoding and filter; its pixels are zeroed in memory before the upload.
 * For files, a hash becomes a relative path, which is joined to a folder and tried there and then,
 * for archives, in a second folder. The functions keep no state between calls, and a map from
 * CreateTexelMap has to go back through DestroyTexelMap.
 */
#include "Runtime/GI/GISystemTextures.h"

#include <cstring>
#include <new>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Modules/GIModuleInterface.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

const FastPropertyName kGIOneOverOutputBoost("ombra_OneOverOutputBoost");
const FastPropertyName kGIMaxOutputValue("ombra_MaxOutputValue");
const FastPropertyName kGIUseLinearSpace("ombra_UseLinearSpace");

namespace
{
constexpr int kHideAndDontSave = 61;
constexpr int kWrapClamp = 1;
constexpr int kFilterPoint = 0;
constexpr const char* kArchivePrefix = "archive:/";
}  // namespace

// The suffixes begin with a space because BuildSystemTexture appends them straight after the size.
// A null suffix marks a kind without a row, such as 8, which still gets a format to build with.
GISystemTextureDescription DescribeGISystemTexture(uint32_t kind, bool rgb9e5Supported)
{
    switch (kind)
    {
    case kGITextureCharting: return {" Charting", kTexFormatRGBA32, 0, 1, true};
    case kGITextureAlbedo: return {" Albedo", kTexFormatRGBA32, 0, 1, true};
    case kGITextureEmissive: return {" Emissive RGBM", kTexFormatRGBA32, 2, 0, true};
    case kGITextureIrradiance:
        // Without RGB9e5 support the image falls back to RGBA32 and its encoding changes from 0 to
        // 2, so format and encoding have to be picked together.
        return rgb9e5Supported ? GISystemTextureDescription{" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, false}
                               : GISystemTextureDescription{" Irradiance RGBM", kTexFormatRGBA32, 2, 0, false};
    case kGITextureDirectionality: return {" Directionality RGBM", kTexFormatRGBA32, 2, 0, false};
    case kGITextureBaked: return {" Baked", kTexFormatRGBA32, 2, 1, false};
    case kGITextureBakedDirectional: return {" Baked Dir", kTexFormatRGBA32, 0, 1, false};
    case kGITextureInputWorkspace: return {" Input Workspace", kTexFormatRGBA32, 0, 1, true};
    case kGITextureBakedAlbedo: return {" Baked Albedo", kTexFormatARGB32, 0, 1, true};
    case kGITextureBakedEmissive: return {" Baked Emissive", kTexFormatARGB32, 0, 1, true};
    case kGITextureBakedCharting: return {" Baked Charting", kTexFormatRGBA32, 0, 1, true};
    case kGITextureBakedTexelValidity: return {" Baked Texel Validity", kTexFormatRGBA32, 0, 1, true};
    default: return {nullptr, kTexFormatRGBA32, 0, 1, false};
    }
}

Texture2D* CreateTexture2DObject(int awakeMode, MemoryLabel label)
{
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, label, ObjectCreationMode::Register));
    if (texture == nullptr)
        return nullptr;
    // Settings of the caller's own have to follow this call, since resetting puts the defaults
    // back.
    texture->Reset();
    texture->AwakeFromLoad(awakeMode);
    return texture;
}

Texture2D* BuildSystemTexture(int width, int height, uint32_t kind)
{
    const bool rgb9e5 = GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float];
    const GISystemTextureDescription description = DescribeGISystemTexture(kind, rgb9e5);
    core::string name = Format("Ombra GI (%dx%d)", width, height);
    // A 64 x 32 albedo texture is named "Ombra GI (64x32) Albedo". An unlisted kind reports the
    // error, keeps the name without a suffix and is still built.
    if (description.suffix != nullptr)
        name += description.suffix;
    else
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");

    Texture2D* texture = CreateTexture2DObject(kAwakeCreatedFromCode, kMemBaseObject);
    texture->SetHideFlags(kHideAndDontSave);
    texture->InitTexture(width, height, description.format, 0, 1);
    texture->SetName(name.c_str());
    texture->SetLightmapFormat(description.lightmapEncoding);
    texture->SetWrapMode(kWrapClamp);
    texture->SetColorSpace(description.colorSpace);
    // The zeroes must go into data that belongs to this texture alone, and before UploadTexture,
    // or the device would get the uncleared pixels.
    texture->UnshareTextureData();
    if (SharedTextureData* data = texture->GetTextureData())
        std::memset(GetTextureDataBytes(data), 0, data->GetDataSize());
    texture->UploadTexture();
    if (description.pointFiltered)
        texture->SetFilterMode(kFilterPoint);
    return texture;
}

core::string MakeGIFilePath(const Hash128& hash, const core::string& extension)
{
    const core::string digits = Hash128ToString(hash);
    // The folder's two digits are repeated in the file name: digits starting with 3fa2 give
    // "3f/3fa2...".
    const core::string folder(digits.c_str(), 2);
    return AppendPathNameExtension(AppendPathName(folder, digits), extension);
}

core::string JoinGIPath(const core::string& folder, const core::string& relativePath)
{
    const core::string path = AppendPathName(folder, relativePath);
    FileSystem* fileSystem = GetFileSystem();
    // The folder alone decides whether the path is made absolute. Without a file system the joined
    // path is returned as it is.
    if (fileSystem != nullptr && !fileSystem->IsAbsolutePath(folder.c_str()))
        return GetAbsolutePath(path);
    return path;
}

bool OpenGIFile(FileAccessor& file, const core::string& folder, const core::string& relativePath, bool quiet)
{
    constexpr uint32_t kOpenFlags = 3;
    FileEntryData entry(JoinGIPath(folder, relativePath).c_str());
    bool opened = file.Open(entry, kFileOpenRead, kOpenFlags);
    // Reached only after the first open failed, so a file in the scene's own folder wins. For
    // "archive:/a/b/c" the second try looks in "archive:/a/Lightmaps" under the same relative
    // path.
    if (!opened && std::strncmp(folder.c_str(), kArchivePrefix, std::strlen(kArchivePrefix)) == 0)
    {
        // A scene inside an archive may keep its GI data in the archive's
        // common "Lightmaps" folder.
        const core::string lightmaps =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        entry.SetPath(JoinGIPath(lightmaps, relativePath).c_str());
        opened = file.Open(entry, kFileOpenRead, kOpenFlags);
    }
    if (!opened && !quiet)
        ErrorString(Format("Failed opening GI file: '%s'.\n", relativePath.c_str()));
    return opened;
}

TexelMap* CreateTexelMap(int32_t width, int32_t height)
{
    void* block = AllocateMemory(sizeof(TexelMap), 16, kMemGI, kAllocateOptionsCanFail);
    if (block == nullptr)
        return nullptr;
    // Construction sets values to null, which lets DestroyTexelMap take a map whose values could
    // not be allocated.
    auto* map = new (block) TexelMap();
    map->width = width;
    map->height = height;
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, too much for 32 bits. Both sides
    // are tested as well, because -2 x -3 would give a positive count. A size that fails the test
    // still yields a map, with null values.
    const int64_t count = int64_t(width) * int64_t(height);
    if (width > 0 && height > 0 && count > 0)
    {
        map->values = static_cast<uint32_t*>(
            AllocateMemory(size_t(count) * sizeof(uint32_t), 16, kMemGI, kAllocateOptionsCanFail));
        if (map->values == nullptr)
        {
            DestroyTexelMap(map);
            return nullptr;
        }
    }
    return map;
}

void DestroyTexelMap(TexelMap* map)
{
    if (map == nullptr)
        return;
    if (map->values != nullptr)
        FreeMemory(map->values, kMemGI);
    // The record was built by placement new, so its destructor is run by hand before the memory
    // goes back under the label it was allocated with.
    map->~TexelMap();
    FreeMemory(map, kMemGI);
}

void NotifyGIModuleListener()
{
    if (IGIOutputsListener* listener = GetGIOutputsListener())
        listener->OnGIOutputsChanged();
}
