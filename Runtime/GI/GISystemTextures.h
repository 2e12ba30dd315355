#pragma once
// Small services the GI runtime's parts share: the textures that hold a GI
// system's images (BuildSystemTexture), a run-time Texture2D made from code,
// the paths and the opener of the precomputed GI data files (with the
// "Lightmaps" folder of a mounted archive as second place), the texel map
// record, the hook of the module listening to GI output changes, and the
// global shader properties the meta pass sets.
//
// Contract:
// - Main thread for the textures; the path functions are pure; OpenGIFile
//   runs on the thread that loads GI data.
// - BuildSystemTexture never answers null: an unlisted kind is reported and
//   made with that row's defaults (format 4, sRGB, default filter).
// - OpenGIFile reports "Failed opening GI file: '<relative path>'.\n" unless
//   quiet, and leaves the accessor closed when it answers false.

#include <cstdint>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

class FileAccessor;
class Texture2D;

// The kinds of image a GI system texture holds.
enum GISystemTextureKind : uint32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
};

// What BuildSystemTexture makes of a kind (the row of an unlisted kind holds
// its defaults and a null suffix).
struct GISystemTextureDescription
{
    const char* suffix;
    int32_t format;
    int32_t lightmapEncoding;
    int32_t colorSpace;
    bool pointFiltered;
};
// `rgb9e5Supported`: whether the device samples texture format 22.
GISystemTextureDescription DescribeGISystemTexture(uint32_t kind, bool rgb9e5Supported);

// A new run-time Texture2D: allocated under the label, given a new instance
// id, reset to its defaults and awoken with the mode.
Texture2D* CreateTexture2DObject(int awakeMode, MemoryLabel label);
// "Ombra GI (<width>x<height>)<suffix>": a cleared, uploaded, clamped
// texture of the kind without mip levels, hide flags 61.
Texture2D* BuildSystemTexture(int width, int height, uint32_t kind);

// "<first two digits>/<32 digits>.<extension>" of the hash.
core::string MakeGIFilePath(const Hash128& hash, const core::string& extension);
// The folder and the relative path joined with one "/", made absolute
// through the file system unless it regards the folder as absolute already.
core::string JoinGIPath(const core::string& folder, const core::string& relativePath);
// Opens the file for reading in `file`: in the folder, or, for a folder
// inside a mounted archive ("archive:/..."), in the archive's "Lightmaps"
// folder (the folder with its last two components removed).
bool OpenGIFile(FileAccessor& file, const core::string& folder, const core::string& relativePath, bool quiet);

// A system's emissive texel map: width x height 32-bit values (label "GI").
struct TexelMap
{
    uint32_t* values = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
// With values only when width x height is positive (null when the record
// or the values cannot be had).
TexelMap* CreateTexelMap(int32_t width, int32_t height);
void DestroyTexelMap(TexelMap* map);

// Tells the module listening to GI output changes, when one is installed.
void NotifyGIModuleListener();

// The global shader properties the meta pass sets before it draws.
extern const FastPropertyName kGIOneOverOutputBoost;  // "ombra_OneOverOutputBoost"
extern const FastPropertyName kGIMaxOutputValue;      // "ombra_MaxOutputValue"
extern const FastPropertyName kGIUseLinearSpace;      // "ombra_UseLinearSpace"
