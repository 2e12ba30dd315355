#pragma once
// Atlas and AtlasRegion: one engine texture and the named rectangles
// (regions) inside it that sprites, labels and meshes of the scene graph draw
// from. Only the AtlasRegistry makes atlases; it also sets each region's
// atlas when it registers them.
//
// Contract:
// - Regions are built once and never change. Their scene-unit sizes use
//   SceneFramework::pointsPerAssetPixel as it is when the region is built
//   (a new resolution level means removing the atlas and loading it again).
// - uvRect is in texture coordinates with the origin at the bottom-left: a
//   frame (x, y, w, h) in page pixels from the top-left of a W x H page gives
//   (x / W, (H - y - h) / H, w / W, h / H). The corners are uvTopLeft (xMin,
//   yMax), uvTopRight (xMax, yMax), uvBottomRight (xMax, yMin), uvBottomLeft
//   (xMin, yMin).
// - Descriptions (AtlasFormat.h) are read strictly: a missing member, a value
//   of the wrong kind, or a description that is not an object raise the
//   runtime's exceptions (KeyNotFoundException, InvalidCastException); a
//   region name twice in one description raises ArgumentException; a rotated
//   region, and one whose frame does not lie on the page or whose sizes are
//   negative or above 65536 pixels, raise InvalidOperationException naming
//   the description (and the region); a missing
//   image or description, or a texture without pixels, FrameworkException
//   naming the path.
// - Every atlas takes the next number of one process-wide counter, which
//   only grows, also when its construction fails.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class Atlas;

class AtlasRegion final : public quarn::Object
{
public:
    quarn::Ref<quarn::String> name;
    std::int32_t indexInAtlas = 0;
    quarn::Ref<Atlas> atlas;
    std::int32_t atlasIndex = 0;
    OmbraEngine::Rect uvRect;
    OmbraEngine::Vector2 uvTopLeft;
    OmbraEngine::Vector2 uvTopRight;
    OmbraEngine::Vector2 uvBottomRight;
    OmbraEngine::Vector2 uvBottomLeft;
    // Where the trimmed image sits in the untrimmed one (y from its top), and
    // the untrimmed size, in scene units; the untrimmed size in asset pixels.
    OmbraEngine::Rect sourceRect;
    OmbraEngine::Vector2 sourceSize;
    OmbraEngine::Vector2 sourcePixelSize;
    bool isTrimmed = false;

    // Sets uvRect and its four corners.
    void SetUvRect(OmbraEngine::Rect rect);

    QUARN_CLASS("Game", AtlasRegion, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(indexInAtlas);
        QUARN_FIELD(atlas);
        QUARN_FIELD(atlasIndex);
        QUARN_FIELD(uvRect);
        QUARN_FIELD(uvTopLeft);
        QUARN_FIELD(uvTopRight);
        QUARN_FIELD(uvBottomRight);
        QUARN_FIELD(uvBottomLeft);
        QUARN_FIELD(sourceRect);
        QUARN_FIELD(sourceSize);
        QUARN_FIELD(sourcePixelSize);
        QUARN_FIELD(isTrimmed);
        QUARN_METHOD(SetUvRect);
    }
};

class Atlas final : public quarn::Object
{
public:
    using RegionList = quarn::List<quarn::Ref<AtlasRegion>>;
    using RegionTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<AtlasRegion>>;

    // The number the next atlas takes.
    static inline std::int32_t nextIndex = 0;

    quarn::Ref<quarn::String> name;
    quarn::Ref<quarn::String> imagePath;
    quarn::Ref<quarn::String> dataPath;
    std::int32_t index = 0;
    quarn::Ref<RegionList> regions;
    quarn::Ref<RegionTable> regionsByName;
    quarn::Ref<OmbraEngine::Texture2D> texture;
    OmbraEngine::Vector2 textureSize;
    bool isSingleImage = false;
    bool ownsTexture = false;

    // A texture handed in: one region covering it, named like the atlas.
    Atlas(quarn::Ref<quarn::String> atlasName, quarn::Ref<OmbraEngine::Texture2D> atlasTexture);
    // A texture handed in and the description resource of its regions.
    Atlas(quarn::Ref<quarn::String> atlasName, quarn::Ref<quarn::String> descriptionPath,
          quarn::Ref<OmbraEngine::Texture2D> atlasTexture);
    // The texture loaded from resources (and released on removal); one
    // whole-image region, or the regions of the description.
    Atlas(quarn::Ref<quarn::String> atlasName, quarn::Ref<quarn::String> texturePath,
          quarn::Ref<quarn::String> descriptionPath, bool singleImage);

    quarn::Ref<quarn::String> get_Name() { return name; }
    quarn::Ref<quarn::String> get_ImagePath() { return imagePath; }
    quarn::Ref<quarn::String> get_DataPath() { return dataPath; }
    std::int32_t get_Index() { return index; }
    quarn::Ref<OmbraEngine::Texture2D> get_Texture() { return texture; }
    OmbraEngine::Vector2 get_TextureSize() { return textureSize; }
    bool get_IsSingleImage() { return isSingleImage; }
    quarn::Ref<RegionList> get_Regions() { return regions; }

    void AddWholeImageRegion();
    void LoadTextureFromResources();
    void LoadDescription();
    // The regions of a description's text for a page of the size, in
    // description order (the failures are LoadDescription's, naming the path).
    static quarn::Ref<RegionList> ReadRegions(quarn::Ref<quarn::String> text, OmbraEngine::Vector2 pageSize,
                                              quarn::Ref<quarn::String> descriptionPath);

    QUARN_CLASS("Game", Atlas, quarn::Object)
    {
        QUARN_STATIC_FIELD(nextIndex);
        QUARN_FIELD(name);
        QUARN_FIELD(imagePath);
        QUARN_FIELD(dataPath);
        QUARN_FIELD(index);
        QUARN_FIELD(regions);
        QUARN_FIELD(regionsByName);
        QUARN_FIELD(texture);
        QUARN_FIELD(textureSize);
        QUARN_FIELD(isSingleImage);
        QUARN_FIELD(ownsTexture);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(get_ImagePath);
        QUARN_METHOD(get_DataPath);
        QUARN_METHOD(get_Index);
        QUARN_METHOD(get_Texture);
        QUARN_METHOD(get_TextureSize);
        QUARN_METHOD(get_IsSingleImage);
        QUARN_METHOD(get_Regions);
        QUARN_METHOD(AddWholeImageRegion);
        QUARN_METHOD(LoadTextureFromResources);
        QUARN_METHOD(LoadDescription);
        QUARN_METHOD(ReadRegions);
    }

private:
    // The common start of the constructors: name, paths, counter, tables.
    void Init(quarn::Ref<quarn::String> atlasName, quarn::Ref<quarn::String> texturePath,
              quarn::Ref<quarn::String> descriptionPath);
    void TakeTextureSize();
    static quarn::Ref<AtlasRegion> ReadRegion(quarn::Ref<quarn::String> key, quarn::Ref<quarn::Object> value,
                                              OmbraEngine::Vector2 pageSize,
                                              const quarn::Ref<quarn::String>& descriptionPath);
    void AddRegion(quarn::Ref<AtlasRegion> region);
};

}  // namespace Game
