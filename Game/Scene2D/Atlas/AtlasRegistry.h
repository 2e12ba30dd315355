#pragma once
// AtlasRegistry: the one place where the scene graph's atlases are loaded,
// looked up and released. The framework keeps one in SceneFramework::Atlases.
//
// Contract:
// - Region names are unique across the registry. Registration checks every
//   region of an atlas before it registers any: an atlas with a name already
//   taken raises FrameworkException naming the region and leaves the
//   registry as it was (the atlas's texture, when it loaded its own, is
//   released again).
// - LoadAtlasPage (name, mode): true when the atlas is or becomes registered.
//   Mode 1 reads the run-length alpha page of the name in the streaming-assets
//   folder into an 8-bit alpha texture; any other mode decodes the PNG kept in
//   the text asset name + ".bytes" into a texture of that format, or, without
//   such an asset, loads the texture resource of the name. The description is
//   the text asset of the name. False, with a report where something was
//   wrong, for: a missing page (no report), a damaged page, a page whose size
//   is 0 or more than the decode buffer holds, a name that would leave the
//   streaming-assets folder (absolute, or with a ".." part), an image that
//   does not decode.
// - The Add* operations do nothing for a name already registered; the
//   failures of Atlas (Atlas.h) pass through them.
// - RemoveAtlas releases the textures the atlases loaded themselves and asks
//   the engine once to unload what is no longer used, only when it removed
//   something.
// - The font table: faces by name (FontFace.h). AddBitmapFont returns false
//   and registers nothing when the region is missing; adding a name already
//   registered raises ArgumentException (the duplicate key) before a face is
//   built, so the table stays as it was; FindFont of a missing name raises
//   FrameworkException naming it; RemoveFont of a missing name does nothing.
//   RemoveFont releases nothing else, but a removed engine-font face stops
//   listening to the font texture and the framework's update.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/TextSpacing.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AtlasRegistry final : public quarn::Object
{
public:
    using AtlasList = quarn::List<quarn::Ref<Atlas>>;
    using RegionTable = quarn::OrderedDictionary<quarn::Ref<quarn::String>, quarn::Ref<AtlasRegion>>;

    using FontList = quarn::List<quarn::Ref<FontFace>>;
    using FontTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<FontFace>>;

    // The mode of LoadAtlasPage that reads a run-length alpha page.
    static constexpr std::int32_t kRlePageMode = 1;

    quarn::Ref<AtlasList> atlases = quarn::New<AtlasList>();
    quarn::Ref<RegionTable> regions = quarn::New<RegionTable>();
    quarn::Ref<FontList> fonts = quarn::New<FontList>();
    quarn::Ref<FontTable> fontsByName = quarn::New<FontTable>();

    bool LoadAtlasPage(quarn::Ref<quarn::String> name, std::int32_t mode);
    void LoadSingleImage(quarn::Ref<quarn::String> name);
    void AddAtlasFromTexture(quarn::Ref<quarn::String> name, quarn::Ref<OmbraEngine::Texture2D> texture);
    void AddAtlasFromTextureAndDescription(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> descriptionPath,
                                           quarn::Ref<OmbraEngine::Texture2D> texture);
    // An empty description path makes a single-image atlas.
    void AddAtlasFromResources(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> imagePath,
                               quarn::Ref<quarn::String> descriptionPath);
    void RegisterAtlas(quarn::Ref<Atlas> atlas);
    void RemoveAtlas(quarn::Ref<quarn::String> name);

    // Names compare ordinally; the first atlas of the name, or null.
    quarn::Ref<Atlas> FindAtlas(quarn::Ref<quarn::String> name);
    bool HasAtlas(quarn::Ref<quarn::String> name) { return FindAtlas(name) != nullptr; }
    quarn::Ref<AtlasRegion> FindRegion(quarn::Ref<quarn::String> name);
    // The engine's log: a header line, then each region name in quotes.
    void LogRegionNames();

    // ---- Font faces ----
    // A bitmap face over the region of that name, its description the text
    // resource at descriptionPath; false when there is no such region.
    bool AddBitmapFont(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> regionName,
                       quarn::Ref<quarn::String> descriptionPath, quarn::Ref<TextSpacing> spacing, float offsetX,
                       float offsetY);
    // The same with a spacing of zeros.
    bool AddBitmapFont(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> regionName,
                       quarn::Ref<quarn::String> descriptionPath, float offsetX, float offsetY);
    // An engine-font face over the Font resource (style: 0 normal, 1 bold).
    void AddEngineFont(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> fontResource, std::int32_t size,
                       std::int32_t style, quarn::Ref<TextSpacing> spacing, float offsetX, float offsetY);
    quarn::Ref<FontFace> FindFont(quarn::Ref<quarn::String> name);
    void RemoveFont(quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", AtlasRegistry, quarn::Object)
    {
        QUARN_FIELD(atlases);
        QUARN_FIELD(regions);
        QUARN_FIELD(fonts);
        QUARN_FIELD(fontsByName);
        QUARN_METHOD(LoadAtlasPage);
        QUARN_METHOD(LoadSingleImage);
        QUARN_METHOD(AddAtlasFromTexture);
        QUARN_METHOD(AddAtlasFromTextureAndDescription);
        QUARN_METHOD(AddAtlasFromResources);
        QUARN_METHOD(RegisterAtlas);
        QUARN_METHOD(RemoveAtlas);
        QUARN_METHOD(FindAtlas);
        QUARN_METHOD(HasAtlas);
        QUARN_METHOD(FindRegion);
        QUARN_METHOD(LogRegionNames);
        QUARN_METHOD_AS(
            "AddBitmapFont",
            static_cast<bool (AtlasRegistry::*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>,
                                                quarn::Ref<quarn::String>, quarn::Ref<TextSpacing>, float, float)>(
                &AtlasRegistry::AddBitmapFont));
        QUARN_METHOD_AS("AddBitmapFont",
                        static_cast<bool (AtlasRegistry::*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>,
                                                            quarn::Ref<quarn::String>, float, float)>(
                            &AtlasRegistry::AddBitmapFont));
        QUARN_METHOD(AddEngineFont);
        QUARN_METHOD(FindFont);
        QUARN_METHOD(RemoveFont);
    }

private:
    // The page's texture from the run-length file, or null (reported when
    // the file is there but unusable).
    quarn::Ref<OmbraEngine::Texture2D> LoadRlePage(const quarn::Ref<quarn::String>& name);
    // The texture decoded from the image text asset; null without the asset
    // (`found` false) or when it does not decode (reported, `found` true).
    quarn::Ref<OmbraEngine::Texture2D> LoadImageAsset(const quarn::Ref<quarn::String>& name, std::int32_t format,
                                                      bool& found);
    // Raises the duplicate-key exception when a face of the name is registered.
    void CheckNewFontName(const quarn::Ref<quarn::String>& name);
    void AddFont(const quarn::Ref<quarn::String>& name, const quarn::Ref<FontFace>& face);
};

}  // namespace Game
