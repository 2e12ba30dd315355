/*
 * Turns atlas pages into textures, joins them to their descriptions and keeps the tables of
 * atlases, regions and font faces. A load runs from a file or text asset to a texture, then to an
 * Atlas, and ends in RegisterAtlas, which enters the regions. Atlases sit in a list searched by
 * name, while the regions of all atlases share one table, so a region is found without knowing its
 * atlas. A bitmap font therefore needs its atlas registered first. Faces are held in a list and a
 * dictionary that change together.
 */
#include "Game/Scene2D/Atlas/AtlasRegistry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Game/Foundation/NativeHelpers.h"
#include "Game/NativePlugins/RleDecoder.h"
#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"

namespace Game
{

namespace
{

using OmbraEngine::Texture2D;
using OmbraEngine::TextureFormat;
using quarn::Ref;
using quarn::String;

void ReportAtlasError(const std::string& message)
{
    OmbraEngine::Debug::LogError(quarn::Str(message));
}

// Whether the page name stays inside the folder it is joined to: relative,
// and no part of it is "..".
bool IsInsideFolder(const std::string& name)
{
    // An empty name is refused too, as it names no page.
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    std::size_t start = 0;
    // Walks the parts between separators of either kind. For "a/.." the parts are "a" (0 to 1) and
    // ".." (2 to 4), and the second refuses the name; "a..b" is one part and passes. A trailing
    // separator leaves start equal to the size, which compare accepts as an empty part.
    while (start <= name.size())
    {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

Ref<OmbraEngine::TextAsset> LoadTextAsset(const Ref<String>& path)
{
    return quarn::As<OmbraEngine::TextAsset>(
        OmbraEngine::Resources::Load(path, OmbraEngine::TypeOf<OmbraEngine::TextAsset>()));
}

// Asks the engine's own conversion to bool instead of testing the reference for null.
bool IsLoaded(const Ref<OmbraEngine::Object>& object)
{
    return OmbraEngine::Object::op_Implicit(object);
}

}  // namespace

// Failures leave in two ways: a page that cannot be read or decoded gives false, while a failure
// in building or registering the atlas comes out as an exception. A name already registered
// returns true at once, whatever the mode.
bool AtlasRegistry::LoadAtlasPage(Ref<String> name, std::int32_t mode)
{
    if (HasAtlas(name))
        return true;
    Ref<Texture2D> texture;
    if (mode == kRlePageMode)
    {
        texture = LoadRlePage(name);
        if (!texture)
            return false;
    }
    else
    {
        // Tells the two null results apart: without the asset the texture resource is tried, but
        // an asset that does not decode ends the load.
        bool found = false;
        texture = LoadImageAsset(name, mode, found);
        if (!found)
        {
            // The one name serves as atlas name, image path and description path.
            AddAtlasFromResources(name, name, name);
            return true;
        }
        if (!texture)
            return false;
    }
    try
    {
        AddAtlasFromTextureAndDescription(name, name, texture);
    }
    catch (const quarn::ManagedException&)
    {
        // Nothing holds the page now: give its texture back at once.
        OmbraEngine::Object::DestroyImmediate(texture);
        // Rethrown so that the caller still learns the cause; only the texture is dealt with here.
        throw;
    }
    return true;
}

Ref<Texture2D> AtlasRegistry::LoadRlePage(const Ref<String>& name)
{
    // A null name becomes an empty one, which the check below refuses and reports.
    const std::string page = name ? name->ToUtf8() : std::string();
    if (!IsInsideFolder(page))
    {
        ReportAtlasError("Atlas page name '" + page + "' leaves the streaming assets folder");
        return nullptr;
    }
    const std::string folder = OmbraEngine::Application::get_streamingAssetsPath()->ToUtf8();
    // The format's own length more than covers the separator and extension, since its two "%s"
    // also count: 9 characters are set aside where 5 are used. The resize then cuts the string to
    // the length snprintf returns, which leaves out the terminator.
    std::string path(folder.size() + page.size() + std::strlen(AtlasFormat::kRlePagePathFormat), '\0');
    path.resize(static_cast<std::size_t>(
        std::snprintf(path.data(), path.size() + 1, AtlasFormat::kRlePagePathFormat, folder.c_str(), page.c_str())));

    std::int32_t width = 0, height = 0;
    auto* pixels = static_cast<const std::uint8_t*>(NativeHelpers::DecodeRleFromFile(width, height, quarn::Str(path)));
    if (pixels == nullptr)
    {
        // A missing page is an answer; one that is there and does not decode
        // is damaged (the decoder has said how, to the runtime's log).
        std::error_code error;
        // With an error_code, exists returns false instead of throwing when the file system cannot
        // answer, so such a page counts as missing.
        if (std::filesystem::exists(path, error))
            ReportAtlasError("Atlas page " + path + " could not be decoded");
        return nullptr;
    }
    // The product is taken in 64 bits because a damaged header can hold huge sides: 65536 x 65536
    // would wrap to 0 in 32 bits and pass the limit.
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > NativePlugins::kRleBufferBytes)
    {
        ReportAtlasError("Atlas page " + path + " has an unusable size of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
        return nullptr;
    }
    const std::int32_t count = width * height;
    // Alpha8 takes one byte per pixel, so the pixel count is also the byte count: a 2048 x 2048
    // page copies 4194304 bytes.
    auto bytes = quarn::Array<std::uint8_t>::New(count);
    std::memcpy(bytes->Data(), pixels, static_cast<std::size_t>(count));
    auto texture = quarn::New<Texture2D>(width, height, TextureFormat::Alpha8, false);
    texture->LoadRawTextureData(bytes);
    texture->Apply();
    return texture;
}

Ref<Texture2D> AtlasRegistry::LoadImageAsset(const Ref<String>& name, std::int32_t format, bool& found)
{
    Ref<OmbraEngine::TextAsset> asset = LoadTextAsset(String::Concat(name, quarn::Str(AtlasFormat::kImageAssetSuffix)));
    found = IsLoaded(asset);
    if (!found)
        return nullptr;
    // The size is only a placeholder; the real one comes from the decoded image, which is why it
    // is checked after LoadImage.
    auto texture = quarn::New<Texture2D>(0, 0, static_cast<TextureFormat>(format), false);
    const bool decoded = texture->LoadImage(asset->get_bytes());
    // The encoded bytes are needed only for the decoding, so the asset is released whether that
    // worked or not.
    OmbraEngine::Resources::UnloadAsset(asset);
    if (!decoded || texture->get_width() <= 0 || texture->get_height() <= 0)
    {
        ReportAtlasError("Atlas image " + name->ToUtf8() + std::string(AtlasFormat::kImageAssetSuffix) +
                         " could not be decoded");
        OmbraEngine::Object::DestroyImmediate(texture);
        return nullptr;
    }
    return texture;
}

void AtlasRegistry::LoadSingleImage(Ref<String> name)
{
    if (HasAtlas(name))
        return;
    bool found = false;
    Ref<Texture2D> texture = LoadImageAsset(name, static_cast<std::int32_t>(TextureFormat::ARGB32), found);
    // A null texture with found set has already been reported, so nothing is registered and the
    // caller gets no further sign.
    if (!found)
        AddAtlasFromResources(name, name, String::Empty());
    else if (texture)
        AddAtlasFromTexture(name, texture);
}

void AtlasRegistry::AddAtlasFromTexture(Ref<String> name, Ref<Texture2D> texture)
{
    if (!HasAtlas(name))
        RegisterAtlas(quarn::New<Atlas>(name, texture));
}

void AtlasRegistry::AddAtlasFromTextureAndDescription(Ref<String> name, Ref<String> descriptionPath,
                                                      Ref<Texture2D> texture)
{
    if (!HasAtlas(name))
        RegisterAtlas(quarn::New<Atlas>(name, descriptionPath, texture));
}

// As in the other Add operations, the name is checked before the Atlas is built, so a repeated
// call builds nothing. The last constructor argument marks an atlas without a description.
void AtlasRegistry::AddAtlasFromResources(Ref<String> name, Ref<String> imagePath, Ref<String> descriptionPath)
{
    if (!HasAtlas(name))
        RegisterAtlas(quarn::New<Atlas>(name, imagePath, descriptionPath, String::IsNullOrEmpty(descriptionPath)));
}

// Does not check the atlas's own name; the Add operations do that before they call it. A direct
// caller can register two atlases of one name if their regions differ.
void AtlasRegistry::RegisterAtlas(Ref<Atlas> atlas)
{
    Ref<Atlas::RegionList> list = atlas->regions;
    // This pass only reads. Entering regions here as well would leave the earlier ones in the
    // table when a later name turned out to be taken.
    for (const Ref<AtlasRegion>& region : *list)
    {
        if (regions->ContainsKey(region->name))
        {
            if (atlas->ownsTexture)
                OmbraEngine::Resources::UnloadAsset(atlas->texture);
            quarn::Throw<FrameworkException>("Region name '" + region->name->ToUtf8() +
                                             "' is already registered by another atlas");
        }
    }
    // The back references are set only now, so the regions of a refused atlas are never tied to it
    // here.
    for (const Ref<AtlasRegion>& region : *list)
    {
        region->atlas = atlas;
        region->atlasIndex = atlas->index;
        regions->Add(region->name, region);
    }
    atlases->Add(atlas);
}

void AtlasRegistry::RemoveAtlas(Ref<String> name)
{
    bool removed = false;
    // Goes from the end because RemoveAt shifts the later items down: after index 1 of three is
    // removed, the old index 2 sits at 1 but has already been visited. There is no early exit, so
    // every atlas of the name goes.
    for (std::int32_t i = atlases->Count() - 1; i >= 0; --i)
    {
        Ref<Atlas> atlas = atlases->get_Item(i);
        if (!String::Equals(atlas->name.Get(), name.Get()))
            continue;
        // The region names must leave the table with their atlas, or they would block a later
        // atlas that uses them.
        for (const Ref<AtlasRegion>& region : *atlas->regions)
            regions->Remove(region->name);
        if (atlas->ownsTexture)
            OmbraEngine::Resources::UnloadAsset(atlas->texture);
        atlases->RemoveAt(i);
        removed = true;
    }
    if (removed)
        OmbraEngine::Resources::UnloadUnusedAssets();
}

Ref<Atlas> AtlasRegistry::FindAtlas(Ref<String> name)
{
    for (const Ref<Atlas>& atlas : *atlases)
        if (String::Equals(atlas->name.Get(), name.Get()))
            return atlas;
    return nullptr;
}

Ref<AtlasRegion> AtlasRegistry::FindRegion(Ref<String> name)
{
    Ref<AtlasRegion>* found = regions->Find(name);
    return found ? *found : nullptr;
}

void AtlasRegistry::LogRegionNames()
{
    OmbraEngine::Debug::Log(quarn::Str("Atlas regions:"));
    for (std::int32_t i = 0; i < regions->Count(); ++i)
        OmbraEngine::Debug::Log(String::Concat(String::Concat(quarn::Str("'"), regions->KeyAt(i)), quarn::Str("'")));
}

// --- font faces ----------------------------------------------------------------------

bool AtlasRegistry::AddBitmapFont(Ref<String> name, Ref<String> regionName, Ref<String> descriptionPath,
                                  Ref<TextSpacing> spacing, float offsetX, float offsetY)
{
    // The region is looked up before the font name, so a missing region gives false even when the
    // name is taken.
    Ref<AtlasRegion> region = FindRegion(regionName);
    if (!region)
        return false;
    // Must come before the next line: the face is an argument of AddFont, so it would be fully
    // built before the table could refuse the name.
    CheckNewFontName(name);
    AddFont(name, quarn::New<BitmapFontFace>(name, region, descriptionPath, spacing, offsetX, offsetY));
    return true;
}

bool AtlasRegistry::AddBitmapFont(Ref<String> name, Ref<String> regionName, Ref<String> descriptionPath, float offsetX,
                                  float offsetY)
{
    return AddBitmapFont(name, regionName, descriptionPath, quarn::New<TextSpacing>(0.0f, 0.0f), offsetX, offsetY);
}

void AtlasRegistry::AddEngineFont(Ref<String> name, Ref<String> fontResource, std::int32_t size, std::int32_t style,
                                  Ref<TextSpacing> spacing, float offsetX, float offsetY)
{
    CheckNewFontName(name);
    AddFont(name, quarn::New<EngineFontFace>(name, fontResource, size, style, spacing, offsetX, offsetY));
}

void AtlasRegistry::CheckNewFontName(const Ref<String>& name)
{
    if (fontsByName->ContainsKey(name))
        quarn::detail::RaiseDuplicateKey();
}

void AtlasRegistry::AddFont(const Ref<String>& name, const Ref<FontFace>& face)
{
    // The dictionary comes first because it is the one that refuses duplicates; the list is then
    // still unchanged.
    fontsByName->Add(name, face);
    fonts->Add(face);
}

Ref<FontFace> AtlasRegistry::FindFont(Ref<String> name)
{
    Ref<FontFace>* found = fontsByName->Find(name);
    if (!found)
        quarn::Throw<FrameworkException>("Font face '" + (name ? name->ToUtf8() : std::string()) +
                                         "' is not registered");
    return *found;
}

void AtlasRegistry::RemoveFont(Ref<String> name)
{
    Ref<FontFace>* found = fontsByName->Find(name);
    if (!found)
        return;
    // A copy of the reference, since found points into the dictionary and the entry is removed
    // before the face is used again.
    Ref<FontFace> face = *found;
    fontsByName->Remove(name);
    fonts->Remove(face);
    // The cast gives null for other kinds of face, which need no unsubscribing here.
    if (Ref<EngineFontFace> engineFace = quarn::As<EngineFontFace>(face))
        engineFace->Unsubscribe();
}

}  // namespace Game

QUARN_DEFINE(Game::AtlasRegistry);
