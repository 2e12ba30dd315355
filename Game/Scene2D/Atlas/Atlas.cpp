/*
 * Builds an atlas's named regions from a texture and, optionally, a JSON description. Each
 * constructor runs Init, then sets the texture and its size, and only then makes regions, because
 * their coordinates and sizes are worked out from that size. A description passes through
 * ReadRegions into a separate list, and AddRegion then files each region by position and by name.
 * Helpers check each value as it is read and raise an exception on the first bad one.
 */
#include "Game/Scene2D/Atlas/Atlas.h"

#include <cmath>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Loading/Resources.h"

namespace Game
{

namespace
{

using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::String;

// A null string becomes empty text, so an error message can still be put together.
std::string Utf8(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string();
}

// The value as a table: anything else, null included, is an invalid cast.
Ref<RawTable> AsTable(const Ref<quarn::Object>& value, std::string_view what)
{
    Ref<RawTable> table = quarn::As<RawTable>(value);
    if (!table)
        quarn::Throw<quarn::InvalidCastException>("atlas description: " + std::string(what) + " is not an object");
    return table;
}

// A missing key fails in Get and a value of another kind in AsTable, so the result can be used
// without a test.
Ref<RawTable> TableAt(const Ref<RawTable>& table, std::string_view key)
{
    return AsTable(table->Get(quarn::Str(key)), "\"" + std::string(key) + "\"");
}

// An integer or real member as a float; anything else is an invalid cast.
float NumberAt(const Ref<RawTable>& table, std::string_view key)
{
    Ref<quarn::Object> value = table->Get(quarn::Str(key));
    std::int64_t integer = 0;
    bool tooLarge = false;
    // The parser keeps integers and reals apart, so both are tried: 12 and 12.5 are equally valid
    // for a coordinate.
    if (JsonValue::IsInteger(value, integer, tooLarge))
        return static_cast<float>(integer);
    double real = 0.0;
    if (JsonValue::IsFloat(value, real))
        return static_cast<float>(real);
    quarn::Throw<quarn::InvalidCastException>("atlas description: \"" + std::string(key) + "\" is not a number");
}

// A value of another kind raises an exception instead of counting as false.
bool BooleanAt(const Ref<RawTable>& table, std::string_view key)
{
    bool value = false;
    if (!JsonValue::IsBoolean(table->Get(quarn::Str(key)), value))
        quarn::Throw<quarn::InvalidCastException>("atlas description: \"" + std::string(key) + "\" is not a boolean");
    return value;
}

// The largest untrimmed sprite side a region may describe.
constexpr float kMaxSourcePixels = 65536.0f;

// A frame in page pixels that lies on the page.
bool FitsThePage(const Rect& frame, Vector2 page)
{
    // A frame may touch the far edge: x 96 with width 32 ends at 128 and fits a page 128 wide. NaN
    // fails the comparisons, and an empty frame passes.
    return frame.x >= 0.0f && frame.y >= 0.0f && frame.width >= 0.0f && frame.height >= 0.0f &&
           frame.x + frame.width <= page.x && frame.y + frame.height <= page.y;
}

// A size in pixels: not negative, not beyond kMaxSourcePixels (NaN is neither).
bool IsSize(Vector2 size)
{
    return size.x >= 0.0f && size.y >= 0.0f && size.x <= kMaxSourcePixels && size.y <= kMaxSourcePixels;
}

// The name cut before the last separator, when the framework strips them.
Ref<String> RegionName(const Ref<String>& key)
{
    if (!SceneFramework::stripRegionExtensions)
        return key;
    const std::u16string_view text = key->View();
    // The characters are widened one by one without decoding, which suits an ASCII separator.
    const std::u16string separator(AtlasFormat::kExtensionSeparator.begin(), AtlasFormat::kExtensionSeparator.end());
    const std::size_t at = text.rfind(separator);
    // Only the part from the last separator on is dropped, so earlier separators stay in the name.
    // Keys that differ only in that part end up with the same name, which ReadRegions rejects.
    return at == std::u16string_view::npos ? key : key->Substring(0, static_cast<std::int32_t>(at));
}

}  // namespace

// The corners are copies derived from the rectangle, so change uvRect through this method or they
// fall out of step.
void AtlasRegion::SetUvRect(Rect rect)
{
    uvRect = rect;
    uvTopLeft = Vector2(rect.get_xMin(), rect.get_yMax());
    uvTopRight = Vector2(rect.get_xMax(), rect.get_yMax());
    uvBottomRight = Vector2(rect.get_xMax(), rect.get_yMin());
    uvBottomLeft = Vector2(rect.get_xMin(), rect.get_yMin());
}

// The texture belongs to the caller, so ownsTexture stays false. Its size must be taken before the
// region is made, as the region copies it.
Atlas::Atlas(Ref<String> atlasName, Ref<OmbraEngine::Texture2D> atlasTexture)
{
    Init(atlasName, String::Empty(), String::Empty());
    texture = atlasTexture;
    TakeTextureSize();
    AddWholeImageRegion();
}

Atlas::Atlas(Ref<String> atlasName, Ref<String> descriptionPath, Ref<OmbraEngine::Texture2D> atlasTexture)
{
    Init(atlasName, String::Empty(), descriptionPath);
    texture = atlasTexture;
    TakeTextureSize();
    LoadDescription();
}

// With singleImage set, the description path is stored but not read.
Atlas::Atlas(Ref<String> atlasName, Ref<String> texturePath, Ref<String> descriptionPath, bool singleImage)
{
    Init(atlasName, texturePath, descriptionPath);
    isSingleImage = singleImage;
    LoadTextureFromResources();
    if (singleImage)
        AddWholeImageRegion();
    else
        LoadDescription();
}

void Atlas::Init(Ref<String> atlasName, Ref<String> texturePath, Ref<String> descriptionPath)
{
    // The number is taken before anything is loaded, so a load that fails later still uses it up.
    index = nextIndex++;
    name = atlasName;
    imagePath = texturePath;
    dataPath = descriptionPath;
    regions = quarn::New<RegionList>();
    regionsByName = quarn::New<RegionTable>();
}

void Atlas::TakeTextureSize()
{
    textureSize = Vector2(static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));
}

// The region covers the full 0 to 1 texture range. A 256 x 128 texture at 0.5 points per pixel
// gives a source size of 128 x 64 and a source rectangle of the same size at the origin.
void Atlas::AddWholeImageRegion()
{
    isSingleImage = true;
    auto region = quarn::New<AtlasRegion>();
    region->name = name;
    region->SetUvRect(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    region->sourcePixelSize = textureSize;
    region->sourceSize = textureSize * SceneFramework::pointsPerAssetPixel;
    region->sourceRect = Rect(0.0f, 0.0f, region->sourceSize.x, region->sourceSize.y);
    AddRegion(region);
}

// ownsTexture is set only once the load and the cast have succeeded, so it never claims a texture
// that was not loaded here.
void Atlas::LoadTextureFromResources()
{
    Ref<OmbraEngine::Object> loaded =
        OmbraEngine::Resources::Load(imagePath, OmbraEngine::TypeOf<OmbraEngine::Texture2D>());
    if (!OmbraEngine::Object::op_Implicit(loaded))
        quarn::Throw<FrameworkException>("Atlas image not found: " + Utf8(imagePath));
    texture = quarn::Cast<OmbraEngine::Texture2D>(loaded);
    ownsTexture = true;
    TakeTextureSize();
}

// Needs textureSize to be set already, since it serves as the page size for every region.
void Atlas::LoadDescription()
{
    Ref<OmbraEngine::Object> loaded =
        OmbraEngine::Resources::Load(dataPath, OmbraEngine::TypeOf<OmbraEngine::TextAsset>());
    if (!OmbraEngine::Object::op_Implicit(loaded))
        quarn::Throw<FrameworkException>("Atlas description " + Utf8(dataPath) + " was not found in the resources");
    Ref<OmbraEngine::TextAsset> asset = quarn::Cast<OmbraEngine::TextAsset>(loaded);
    // Texture coordinates divide by the page size: a page without pixels has
    // no regions to offer.
    if (!(textureSize.x > 0.0f && textureSize.y > 0.0f))
        quarn::Throw<FrameworkException>("Atlas description " + Utf8(dataPath) +
                                         " belongs to a texture without pixels");

    // The whole description is read before the first region is added, so a bad entry leaves the
    // atlas with no regions instead of some of them.
    Ref<RegionList> read = ReadRegions(asset->get_text(), textureSize, dataPath);
    for (const Ref<AtlasRegion>& region : *read)
        AddRegion(region);
    OmbraEngine::Resources::UnloadAsset(asset);
}

Ref<Atlas::RegionList> Atlas::ReadRegions(Ref<String> text, Vector2 pageSize, Ref<String> descriptionPath)
{
    Ref<RawTable> root = AsTable(JsonAccess::Parse(text), "the description");
    Ref<RawTable> frames = TableAt(root, AtlasFormat::kFrames);
    auto list = quarn::New<RegionList>();
    // This table exists only to make Add raise an exception on a repeated name; it is dropped on
    // return. Names are compared after RegionName has shortened them.
    auto names = quarn::New<RegionTable>();
    for (std::int32_t i = 0; i < frames->Count(); ++i)
    {
        Ref<AtlasRegion> region = ReadRegion(frames->KeyAt(i), frames->ValueAt(i), pageSize, descriptionPath);
        names->Add(region->name, region);
        list->Add(region);
    }
    return list;
}

Ref<AtlasRegion> Atlas::ReadRegion(Ref<String> key, Ref<quarn::Object> value, Vector2 pageSize,
                                   const Ref<String>& descriptionPath)
{
    Ref<RawTable> entry = AsTable(value, "region \"" + Utf8(key) + "\"");
    auto region = quarn::New<AtlasRegion>();
    region->name = RegionName(key);
    region->isTrimmed = BooleanAt(entry, AtlasFormat::kTrimmed);
    // The corners from SetUvRect assume an upright frame, so a rotated one would be drawn turned.
    if (BooleanAt(entry, AtlasFormat::kRotated))
        quarn::Throw<quarn::InvalidOperationException>("Atlas description " + Utf8(descriptionPath) +
                                                       " has a rotated region: rotated regions are not supported");

    // frame is the place on the page, source the untrimmed size, and trimmed the place of the
    // cut-out image inside the untrimmed one.
    Ref<RawTable> frame = TableAt(entry, AtlasFormat::kFrame);
    Ref<RawTable> source = TableAt(entry, AtlasFormat::kSourceSize);
    Ref<RawTable> trimmed = TableAt(entry, AtlasFormat::kSpriteSourceSize);
    const float x = NumberAt(frame, AtlasFormat::kX);
    const float y = NumberAt(frame, AtlasFormat::kY);
    const float w = NumberAt(frame, AtlasFormat::kWidth);
    const float h = NumberAt(frame, AtlasFormat::kHeight);
    const float width = pageSize.x;
    const float height = pageSize.y;
    const Rect trimmedRect(NumberAt(trimmed, AtlasFormat::kX), NumberAt(trimmed, AtlasFormat::kY),
                           NumberAt(trimmed, AtlasFormat::kWidth), NumberAt(trimmed, AtlasFormat::kHeight));
    const Vector2 sourcePixels(NumberAt(source, AtlasFormat::kWidth), NumberAt(source, AtlasFormat::kHeight));
    // Everything is checked before it is divided or stored. The trimmed offset only has to be
    // finite, so it may be negative.
    if (!FitsThePage(Rect(x, y, w, h), pageSize) || !IsSize(sourcePixels) ||
        !IsSize(Vector2(trimmedRect.width, trimmedRect.height)) || !std::isfinite(trimmedRect.x) ||
        !std::isfinite(trimmedRect.y))
        quarn::Throw<quarn::InvalidOperationException>(
            "Atlas description " + Utf8(descriptionPath) + ": region \"" + Utf8(key) +
            "\" does not fit its page: its frame must lie on the " + std::to_string(int(width)) + " x " +
            std::to_string(int(height)) + " page and its sizes be at most " + std::to_string(int(kMaxSourcePixels)) +
            " pixels");
    // The frame counts y down from the top and texture coordinates count up from the bottom, hence
    // the flip. On a 256 x 128 page the frame (64, 32, 32, 16) gives x 0.25, y (128 - 32 - 16) /
    // 128 = 0.625 and 0.125 for both sizes. The page must have pixels, which LoadDescription
    // checks before calling.
    region->SetUvRect(Rect(x / width, (height - y - h) / height, w / width, h / height));

    const float scale = SceneFramework::pointsPerAssetPixel;
    region->sourcePixelSize = sourcePixels;
    region->sourceSize = region->sourcePixelSize * scale;
    // Scaled but not flipped, so y still counts from the top: (10, 4, 20, 12) at 0.5 becomes (5,
    // 2, 10, 6).
    region->sourceRect =
        Rect(trimmedRect.x * scale, trimmedRect.y * scale, trimmedRect.width * scale, trimmedRect.height * scale);
    return region;
}

// The index is the count before the append, so it is the region's position in the list. The name
// table comes first because it raises an exception on a duplicate, which then leaves the list
// unchanged.
void Atlas::AddRegion(Ref<AtlasRegion> region)
{
    region->indexInAtlas = regions->Count();
    regionsByName->Add(region->name, region);
    regions->Add(region);
}

}  // namespace Game

QUARN_DEFINE(Game::AtlasRegion);
QUARN_DEFINE(Game::Atlas);
