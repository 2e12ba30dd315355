// The map compiler: a map source read into a MapDefinition (MapCompiler.h).
// Sections: reading the source's values with their paths; the theme and the
// train set; the records; the map; the file.

#include "Tools/MapCompiler/MapCompiler.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string_view>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapAssetWriter.h"
#include "Game/Shapes/Geometry2D.h"
#include "Platform/System/StoredFiles.h"

namespace map_compiler
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::JsonList;
using Game::MapDefinition;
using OmbraEngine::Vector2;
using quarn::Ref;
namespace keys = Game::MapDataKeys;

namespace
{

// ---- Values with their paths -----------------------------------------------------------

[[noreturn]] void Fail(const std::string& path, const std::string& what)
{
    // Every refusal in this file goes through here. As it never returns, functions such as
    // TextIdOf and FindTheme can end in a call to it without a return value.
    throw SourceError(path, what);
}

// Joins a key to the path of its object: "a[2]" and "b" give "a[2].b". The root object has an
// empty path, so its keys stand alone, without a leading dot.
std::string Member(const std::string& path, std::string_view key)
{
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Indices count from 0, so the third element of "a" is "a[2]".
std::string Element(const std::string& path, std::int32_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Whole numbers are tried first, so a field that takes fractions accepts 3 as well as 3.5.
bool IsNumber(const Ref<quarn::Object>& value, double& number)
{
    std::int64_t integer = 0;
    bool tooLarge = false;
    if (Game::JsonValue::IsInteger(value, integer, tooLarge))
    {
        number = static_cast<double>(integer);
        return true;
    }
    return Game::JsonValue::IsFloat(value, number);
}

// One object of the source and where it stands in it.
struct SourceObject
{
    // Not null once ObjectAt, Child or CompileSource has handed the object on, as each refuses a
    // null one; the methods below rely on that and do not check again.
    Ref<JsonDict> dict;
    std::string path;

    // Every key must be one of these.
    void AllowOnly(std::initializer_list<std::string_view> allowed) const
    {
        // An unknown key is refused because the readers below treat an absent key as a default: a
        // misspelt optional key would otherwise be dropped without a word.
        for (const Ref<quarn::String>& key : *dict->GetKeys())
        {
            const std::string name = key->ToUtf8();
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
                Fail(Member(path, name), "is no key of this record");
        }
    }
    bool Has(std::string_view key) const { return dict->ContainsKey(quarn::Str(key)); }
    Ref<quarn::Object> Raw(std::string_view key) const { return dict->Get(quarn::Str(key)); }

    // The default stands in for an absent key only. A key with a value of the wrong kind is
    // refused, which holds for all the readers of this struct.
    double Number(std::string_view key, double otherwise) const
    {
        if (!Has(key))
            return otherwise;
        double value = 0.0;
        if (!IsNumber(Raw(key), value))
            Fail(Member(path, key), "needs a number");
        return value;
    }
    float Float(std::string_view key, float otherwise) const { return static_cast<float>(Number(key, otherwise)); }
    // Read as 64 bits and compared with the 32-bit range before the cast, so 2147483648 is refused
    // and does not wrap to a negative number.
    std::int32_t Integer(std::string_view key, std::int32_t otherwise) const
    {
        if (!Has(key))
            return otherwise;
        std::int64_t value = 0;
        bool tooLarge = false;
        if (!Game::JsonValue::IsInteger(Raw(key), value, tooLarge) || value < INT32_MIN || value > INT32_MAX)
            Fail(Member(path, key), "needs a whole number");
        return static_cast<std::int32_t>(value);
    }
    // Absent means false; there is no way to ask for another default.
    bool Boolean(std::string_view key) const
    {
        if (!Has(key))
            return false;
        bool value = false;
        if (!Game::JsonValue::IsBoolean(Raw(key), value))
            Fail(Member(path, key), "needs true or false");
        return value;
    }
    // Leaves text as it was when the key is absent, so a caller that reuses one string must look
    // at the result first.
    bool OptionalText(std::string_view key, std::string& text) const
    {
        if (!Has(key))
            return false;
        Ref<quarn::String> value = quarn::As<quarn::String>(Raw(key));
        if (!value)
            Fail(Member(path, key), "needs a text");
        text = value->ToUtf8();
        return true;
    }
    // For keys the source must have. An empty text counts as present.
    std::string Text(std::string_view key) const
    {
        std::string text;
        if (!OptionalText(key, text))
            Fail(Member(path, key), "is missing");
        return text;
    }
    // Null when absent.
    Ref<JsonList> List(std::string_view key) const
    {
        if (!Has(key))
            return nullptr;
        Ref<JsonList> list = quarn::As<JsonList>(Raw(key));
        // A value of another kind is refused and not returned as null, so for callers a null list
        // means one thing: the key is absent.
        if (!list)
            Fail(Member(path, key), "needs a list");
        return list;
    }
    // When the key is absent, child stays untouched and its dict may be null, so use it only after
    // a true result. The path is set before the kind is checked because the refusal needs it.
    bool Child(std::string_view key, SourceObject& child) const
    {
        if (!Has(key))
            return false;
        child.dict = quarn::As<JsonDict>(Raw(key));
        child.path = Member(path, key);
        if (!child.dict)
            Fail(child.path, "needs an object");
        return true;
    }
};

// Takes the path of the list and adds the index itself. ListAt and TextAt take the path of the
// element, already built; mixing the two up doubles or loses an index in the messages.
SourceObject ObjectAt(const Ref<JsonList>& list, std::int32_t index, const std::string& listPath)
{
    SourceObject object{quarn::As<JsonDict>(list->Get(index)), Element(listPath, index)};
    if (!object.dict)
        Fail(object.path, "needs an object");
    return object;
}

Ref<JsonList> ListAt(const Ref<JsonList>& list, std::int32_t index, const std::string& path)
{
    Ref<JsonList> item = quarn::As<JsonList>(list->Get(index));
    if (!item)
        Fail(path, "needs a list");
    return item;
}

std::string TextAt(const Ref<JsonList>& list, std::int32_t index, const std::string& path)
{
    Ref<quarn::String> text = quarn::As<quarn::String>(list->Get(index));
    if (!text)
        Fail(path, "needs a text");
    return text->ToUtf8();
}

// The count must match exactly. A null list gets the same refusal as one of the wrong length, so
// callers can pass the result of List directly when the value is required.
std::vector<float> Numbers(const Ref<JsonList>& list, std::size_t count, const std::string& path, const char* what)
{
    if (!list || static_cast<std::size_t>(list->Count()) != count)
        Fail(path, std::string("needs ") + what);
    std::vector<float> values;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        double value = 0.0;
        if (!IsNumber(list->Get(i), value))
            Fail(Element(path, i), "needs a number");
        values.push_back(static_cast<float>(value));
    }
    return values;
}

Vector2 PointOf(const Ref<JsonList>& list, const std::string& path)
{
    const std::vector<float> xy = Numbers(list, 2, path, "a point: a list of two numbers");
    return Vector2(xy[0], xy[1]);
}

OmbraEngine::Rect RectOf(const Ref<JsonList>& list, const std::string& path)
{
    const std::vector<float> r = Numbers(list, 4, path, "a rectangle: a list of x, y, width and height");
    return OmbraEngine::Rect(r[0], r[1], r[2], r[3]);
}

// A polygon whose edges cross triangulates into triangles that cover the
// wrong area (or overlap): refused, edges named from 0.
void CheckSimple(const std::vector<Vector2>& polygon, const std::string& path)
{
    const std::size_t n = polygon.size();
    // Edge i runs from point i to the next one, and the modulo closes the polygon: with four
    // points, edge 3 runs from point 3 back to point 0.
    const auto edge = [&](std::size_t i) { return Game::Segment2D(polygon[i], polygon[(i + 1) % n]); };
    // Compares each pair of edges that share no corner. Neighbours always touch, hence the start
    // at i + 2. With four points the pairs are 0 and 2, and 1 and 3; a triangle has none to
    // compare.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;  // the first and the last edge meet at point 0
            Vector2 crossing;
            if (Game::Geometry2D::IntersectSegments(edge(i), edge(j), crossing, false))
                Fail(path, "crosses itself: its edges " + std::to_string(i) + " and " + std::to_string(j) + " meet");
        }
}

// The count is checked before a point is read. The upper limit also bounds the work of
// CheckSimple, which grows with the square of the number of points.
std::vector<Vector2> PolygonOf(const Ref<JsonList>& list, const std::string& path)
{
    if (!list)
        Fail(path, "needs a polygon: a list of points");
    if (list->Count() < 3)
        Fail(path, "is a polygon of " + std::to_string(list->Count()) + " points; it needs at least three");
    if (list->Count() > kMaxPolygonPoints)
        Fail(path, "is a polygon of " + std::to_string(list->Count()) + " points; it may have at most " +
                       std::to_string(kMaxPolygonPoints));
    std::vector<Vector2> points;
    for (std::int32_t i = 0; i < list->Count(); ++i)
        points.push_back(PointOf(ListAt(list, i, Element(path, i)), Element(path, i)));
    CheckSimple(points, path);
    return points;
}

// ---- Names of the shared tables -----------------------------------------------------------

std::int32_t ShapeOf(const std::string& name, const std::string& path)
{
    // The lookup answers 0 for a name it does not know, so 0 cannot be the value of a usable
    // shape.
    const std::int32_t value = keys::ShapeValueOf(name);
    if (value == 0)
        Fail(path, "names the shape " + Quoted(name) + ", which is none");
    return value;
}

std::int32_t TextIdOf(const std::string& name, const std::string& path)
{
    for (const Game::LocaleDataKeys::TextIdName& row : Game::LocaleDataKeys::kTextIdNames)
        if (row.name == name)
            return row.value;
    Fail(path, "names the text " + Quoted(name) + ", which is none");
}

// The number of a kind is its position in kTallyKindNames, so reordering that table changes the
// numbers written into maps.
std::int32_t ItemKindOf(const std::string& name, const std::string& path)
{
    const auto& names = keys::kTallyKindNames;
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        Fail(path, "names the item kind " + Quoted(name) + ", which is none");
    return static_cast<std::int32_t>(found - names.begin());
}

// A record made by its own reader, whose refusals name the record's path.
template <class Make>
auto Record(const std::string& path, Make make)
{
    // Turns a ManagedException of the record's own reader into a SourceError that carries the
    // path. Other exceptions pass through unchanged, so a SourceError thrown inside keeps its more
    // exact path.
    try
    {
        return make();
    }
    catch (const quarn::ManagedException& e)
    {
        Fail(path, e.GetException()->get_Message()->ToUtf8());
    }
}

// ---- The theme and the train set -------------------------------------------------------------

// The largest source, theme or train-set file read.
constexpr std::size_t kMaxSourceBytes = std::size_t(64) << 20;

// A whole source file through the bounded reader: a regular file within the
// bound, never a blocking open (a FIFO in its place is refused). False with
// the reason, which names the file.
bool ReadFile(const std::filesystem::path& file, std::string& text, std::string& reason)
{
    // For a file that is too large or fails to read, the reason is the one ReadFileBounded gave;
    // only the missing file gets its text here. The bound is 64 times 2 to the power of 20, or
    // 67108864 bytes.
    switch (ReadFileBounded(file.string(), kMaxSourceBytes, text, reason))
    {
    case StoredFileRead::Read: return true;
    case StoredFileRead::Missing: reason = file.string() + ": there is no such file"; return false;
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: return false;
    }
    // Reached only for a value that matches none of the cases; it keeps the function from ending
    // without a result.
    return false;
}

// An unreadable file gives null and its reason is dropped; the two finders below go on to the next
// resource when no theme or set comes of it. An exception from Parse is not caught here: it leaves
// the search and ends the compilation in CompileFile.
Ref<quarn::Object> ParseFile(const std::filesystem::path& file)
{
    std::string text;
    std::string reason;
    if (!ReadFile(file, text, reason))
        return nullptr;
    return JsonAccess::Wrap(JsonAccess::Parse(quarn::Str(text)));
}

std::filesystem::path ResourceFile(const Options& options, std::string_view resource)
{
    return options.assets / "Game" / (std::string(resource) + ".json");
}

// Reads the theme documents in the order of the resource table and returns the first whose own id
// matches; the resource's name plays no part. A document that gives no theme is skipped and so
// does not appear among the known themes of the refusal.
Ref<Game::MapTheme> FindTheme(const Options& options, const std::string& id, const std::string& path)
{
    std::string known;
    for (std::string_view resource : keys::kThemeResourceNames)
    {
        std::string problem;
        Ref<Game::MapTheme> theme =
            Game::ThemeCatalogue::ReadThemeDocument(ParseFile(ResourceFile(options, resource)), true, problem);
        if (!theme)
            continue;
        const std::string themeId = theme->GetId()->ToUtf8();
        if (themeId == id)
            return theme;
        // Collects the ids passed over, with a comma between them but none in front, for the
        // message at the end.
        known += (known.empty() ? "" : ", ") + themeId;
    }
    Fail(path, "names the theme " + Quoted(id) + ", which is none (themes: " + known + ")");
}

// Works like FindTheme, but on the name inside the document. A set without a name cannot be chosen
// and is passed over.
Ref<Game::TrainSet> FindTrainSet(const Options& options, const std::string& name, const std::string& path)
{
    std::string known;
    for (std::string_view resource : keys::kTrainSetResourceNames)
    {
        Ref<Game::TrainSet> set = Game::TrainSet::FromJson(ParseFile(ResourceFile(options, resource)));
        if (!set || !set->GetName())
            continue;
        const std::string setName = set->GetName()->ToUtf8();
        if (setName == name)
            return set;
        known += (known.empty() ? "" : ", ") + setName;
    }
    Fail(path, "names the train set " + Quoted(name) + ", which is none (train sets: " + known + ")");
}

// ---- Records ------------------------------------------------------------------------------

bool InsideDesignArea(Vector2 p)
{
    // The borders belong to the area. A coordinate that is not a number fails both comparisons and
    // counts as outside.
    return std::fabs(p.x) <= kDesignHalfWidth && std::fabs(p.y) <= kDesignHalfHeight;
}

// The record is built by FromJson from the same dictionary; the reads before it only check. Their
// results are dropped on purpose: each one refuses a wrong value with the path of its key, where
// the reader's own refusal would name just the record. The other record functions below follow the
// same pattern, so a new key needs a place in AllowOnly and a read here.
Ref<Game::StationDefinition> StationOf(const SourceObject& source)
{
    source.AllowOnly({keys::kStationPosition, keys::kStationRotation, keys::kStationLabel, keys::kStationShape,
                      keys::kStationHideShape});
    ShapeOf(source.Text(keys::kStationShape), Member(source.path, keys::kStationShape));
    // A missing position is not refused at this point; it is left to FromJson.
    if (Ref<JsonList> position = source.List(keys::kStationPosition))
    {
        const Vector2 p = PointOf(position, Member(source.path, keys::kStationPosition));
        if (!InsideDesignArea(p))
            Fail(Member(source.path, keys::kStationPosition),
                 "lies outside the design area (x within ±1024, y within ±768)");
    }
    source.Float(keys::kStationRotation, 0.0f);
    source.Boolean(keys::kStationHideShape);
    return Record(source.path, [&] { return Game::StationDefinition::FromJson(source.dict); });
}

// Only the kinds of the values are checked, and that the shape's name is known; no range is
// applied to the weight, the count or the day.
Ref<Game::ShapeRule> RuleOf(const SourceObject& source)
{
    source.AllowOnly({keys::kStationShape, keys::kShapeRuleWeight, keys::kShapeRuleMaxCount, keys::kShapeRuleFromDay});
    ShapeOf(source.Text(keys::kStationShape), Member(source.path, keys::kStationShape));
    source.Float(keys::kShapeRuleWeight, 0.0f);
    source.Integer(keys::kShapeRuleMaxCount, 0);
    source.Integer(keys::kShapeRuleFromDay, 0);
    return Record(source.path, [&] { return Game::ShapeRule::FromJson(source.dict); });
}

Ref<Game::MapScheduleEntry> WaveOf(const SourceObject& source)
{
    source.AllowOnly({keys::kScheduleInterval, keys::kScheduleSpread, keys::kScheduleKinds});
    // With the key absent the default interval is tested in its place. An interval of 0 or less is
    // refused.
    if (source.Integer(keys::kScheduleInterval, Game::MapScheduleEntry::kDefaultInterval) < 1)
        Fail(Member(source.path, keys::kScheduleInterval), "needs at least one day");
    const float spread = source.Float(keys::kScheduleSpread, 0.0f);
    // Written as a negated range so that a value that is not a number is refused too: each
    // comparison with it is false. Both 0 and 1 are allowed.
    if (!(spread >= 0.0f && spread <= 1.0f))
        Fail(Member(source.path, keys::kScheduleSpread), "needs a value from 0 to 1");
    if (Ref<JsonList> kinds = source.List(keys::kScheduleKinds))
        for (std::int32_t i = 0; i < kinds->Count(); ++i)
        {
            const std::string path = Element(Member(source.path, keys::kScheduleKinds), i);
            ShapeOf(TextAt(kinds, i, path), path);
        }
    return Record(source.path, [&] { return Game::MapScheduleEntry::FromJson(source.dict); });
}

// The kind must be there and be a text, but the text itself is not looked up in this function.
Ref<Game::MapRule> RewardOf(const SourceObject& source)
{
    source.AllowOnly({keys::kRuleKind, keys::kRuleTarget, keys::kRuleOrder, keys::kRuleScale, keys::kRuleParam});
    source.Text(keys::kRuleKind);
    source.Integer(keys::kRuleTarget, 0);
    source.Integer(keys::kRuleOrder, 0);
    source.Float(keys::kRuleScale, 0.0f);
    source.Integer(keys::kRuleParam, 0);
    return Record(source.path, [&] { return Game::MapRule::FromJson(source.dict); });
}

Ref<Game::MapCameraPath> CameraPathOf(const SourceObject& source)
{
    source.AllowOnly({keys::kCameraPathPoints, keys::kCameraPathDuration, keys::kCameraPathRatio});
    Ref<JsonList> points = source.List(keys::kCameraPathPoints);
    const std::string pointsPath = Member(source.path, keys::kCameraPathPoints);
    // Comes before the loop, which uses points without a null check.
    if (!points || points->Count() < kMinPathPoints)
        Fail(pointsPath, "needs at least four points: a flight needs more than three");
    // Each point is read for its refusal alone, so a bad one is named by its index, such as "[2]"
    // for the third.
    for (std::int32_t i = 0; i < points->Count(); ++i)
        PointOf(ListAt(points, i, Element(pointsPath, i)), Element(pointsPath, i));
    source.Float(keys::kCameraPathDuration, 0.0f);
    source.Float(keys::kCameraPathRatio, 0.0f);
    return Record(source.path, [&] { return Game::MapCameraPath::FromJson(source.dict); });
}

// A closed path of the polygon, and its fill with the soft fringe.
Ref<Game::PointPath> PathOf(const std::vector<Vector2>& polygon)
{
    auto path = quarn::New<Game::PointPath>(true);
    for (Vector2 p : polygon)
        path->AddPoint(p.x, p.y);
    return path;
}

// The path is where the polygon stands in the source and serves the refusal only. CreateFill can
// give no mesh even for a polygon that passed CheckSimple, so the null check has to stay ahead of
// Refresh.
Ref<Game::MeshData> FillOf(const std::vector<Vector2>& polygon, const std::string& path)
{
    Ref<Game::MeshData> mesh = PathOf(polygon)->CreateFill(Game::PointPath::kFillTriangulated, nullptr, true);
    if (!mesh)
        Fail(path, "cannot be filled: it does not triangulate (does it cross itself?)");
    mesh->Refresh();
    return mesh;
}

// ---- The map ------------------------------------------------------------------------------

void ReadTexts(const SourceObject& source, MapDefinition& map)
{
    map.id = quarn::Str(source.Text(keys::kSourceId));
    map.nameTextId = TextIdOf(source.Text(keys::kSourceNameText), Member(source.path, keys::kSourceNameText));
    // One string serves all the optional texts below. That works because each use stands behind a
    // true result of OptionalText; otherwise the text of an earlier key would be taken for a later
    // one.
    std::string name;
    // -1 marks a map without this text; the third text below does the same.
    map.captionTextId = source.OptionalText(keys::kSourceCaptionText, name)
                            ? TextIdOf(name, Member(source.path, keys::kSourceCaptionText))
                            : -1;
    map.thirdTextId = source.OptionalText(keys::kSourceThirdText, name)
                          ? TextIdOf(name, Member(source.path, keys::kSourceThirdText))
                          : -1;
    // Without the key the field keeps what a new MapDefinition holds, as do the locale and the
    // music.
    if (source.OptionalText(keys::kSourceLeaderboard, name))
        map.leaderboardName = quarn::Str(name);
    if (source.OptionalText(keys::kSourceLocale, name))
        map.localeName = quarn::Str(name);
    if (source.OptionalText(keys::kSourceMusic, name))
        map.musicGraphName = quarn::Str(name);
    map.order = source.Integer(keys::kSourceOrder, 0);
    map.hiddenInList = source.Boolean(keys::kSourceHidden);
    if (Ref<JsonList> unlocks = source.List(keys::kSourceUnlocks))
    {
        const std::string path = Member(source.path, keys::kSourceUnlocks);
        // Checked before the loop because i indexes the fixed unlockLists. Fewer lists are fine:
        // the position picks the slot, so an empty first list and a second with one id fill only
        // slot 1.
        if (unlocks->Count() > MapDefinition::kUnlockListCount)
            Fail(path, "holds more than three lists");
        for (std::int32_t i = 0; i < unlocks->Count(); ++i)
        {
            Ref<JsonList> ids = ListAt(unlocks, i, Element(path, i));
            for (std::int32_t j = 0; j < ids->Count(); ++j)
                map.unlockLists[i]->Add(quarn::Str(TextAt(ids, j, Element(Element(path, i), j))));
        }
    }
}

void ReadView(const SourceObject& source, MapDefinition& map)
{
    map.itemStyle = source.Integer(keys::kSourceItemStyle, 0);
    if (Ref<JsonList> size = source.List(keys::kSourceSizeHint))
        map.sizeHint = PointOf(size, Member(source.path, keys::kSourceSizeHint));
    if (Ref<JsonList> focus = source.List(keys::kSourceFocus))
        map.focusRect = RectOf(focus, Member(source.path, keys::kSourceFocus));
    SourceObject zoom;
    // There are two kinds of absence here. Without the whole object the zoom fields keep the
    // values of a new MapDefinition; with it, each key left out sets its field to 0. The preview
    // below behaves the same way for its two numbers, while its rectangle stays as it was.
    if (source.Child(keys::kSourceZoom, zoom))
    {
        zoom.AllowOnly({keys::kZoomStart, keys::kZoomEnd, keys::kZoomCurveA, keys::kZoomCurveB, keys::kZoomStartDay,
                        keys::kZoomDays});
        map.startZoom = zoom.Float(keys::kZoomStart, 0.0f);
        map.endZoom = zoom.Float(keys::kZoomEnd, 0.0f);
        map.zoomCurveA = zoom.Float(keys::kZoomCurveA, 0.0f);
        map.zoomCurveB = zoom.Float(keys::kZoomCurveB, 0.0f);
        map.zoomStartDay = zoom.Integer(keys::kZoomStartDay, 0);
        map.zoomDays = zoom.Integer(keys::kZoomDays, 0);
    }
    SourceObject preview;
    if (source.Child(keys::kSourcePreview, preview))
    {
        preview.AllowOnly({keys::kPreviewA, keys::kPreviewB, keys::kPreviewRect});
        map.previewA = preview.Float(keys::kPreviewA, 0.0f);
        map.previewB = preview.Float(keys::kPreviewB, 0.0f);
        if (Ref<JsonList> rect = preview.List(keys::kPreviewRect))
            map.previewRect = RectOf(rect, Member(preview.path, keys::kPreviewRect));
    }
}

void ReadGame(const SourceObject& source, MapDefinition& map)
{
    // Items are stored as kind numbers in source order, and a kind named twice is added twice.
    if (Ref<JsonList> items = source.List(keys::kSourceStartingItems))
        for (std::int32_t i = 0; i < items->Count(); ++i)
        {
            const std::string path = Element(Member(source.path, keys::kSourceStartingItems), i);
            map.startingItems->Add(ItemKindOf(TextAt(items, i, path), path));
        }
    if (Ref<JsonList> rewards = source.List(keys::kSourceRewards))
    {
        const std::string path = Member(source.path, keys::kSourceRewards);
        // As with the unlock lists, the count must be checked before i picks a slot of
        // rewardLists.
        if (rewards->Count() > MapDefinition::kRewardListCount)
            Fail(path, "holds more than two lists");
        for (std::int32_t i = 0; i < rewards->Count(); ++i)
        {
            Ref<JsonList> options = ListAt(rewards, i, Element(path, i));
            // ObjectAt adds the inner index, so the first option of the second list is reported as
            // "[1][0]" after the key.
            for (std::int32_t j = 0; j < options->Count(); ++j)
                map.rewardLists[i]->Add(RewardOf(ObjectAt(options, j, Element(path, i))));
        }
    }
    if (Ref<JsonList> stations = source.List(keys::kSourceStations))
        for (std::int32_t i = 0; i < stations->Count(); ++i)
            map.presetStations->Add(StationOf(ObjectAt(stations, i, Member(source.path, keys::kSourceStations))));
    // These numbers have no range check here; a key left out gives 0.
    map.stationCapacity = source.Integer(keys::kSourceStationCapacity, 0);
    map.interchangeCapacity = source.Integer(keys::kSourceInterchangeCapacity, 0);
    map.scale = source.Float(keys::kSourceScale, 0.0f);
    map.stopFlag = source.Boolean(keys::kSourceStopFlag);
    map.elementSize = source.Float(keys::kSourceElementSize, 0.0f);
}

// The entries of a {name: value} object in name order (ordinal), so that the
// asset does not depend on the order of the source's keys.
std::vector<std::string> SortedKeys(const SourceObject& source)
{
    std::vector<std::string> names;
    for (const Ref<quarn::String>& key : *source.dict->GetKeys())
        names.push_back(key->ToUtf8());
    // Compares the bytes of the UTF-8 names without regard to a language, so the result is the
    // same on every machine: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// Reads points and camera paths by name. The names are free, so there is no AllowOnly for these
// two objects; only the values are checked.
void ReadNamed(const SourceObject& source, MapDefinition& map)
{
    SourceObject points;
    if (source.Child(keys::kSourcePoints, points))
        for (const std::string& name : SortedKeys(points))
            map.namedPoints->Set(quarn::Str(name), PointOf(points.List(name), Member(points.path, name)));
    SourceObject paths;
    // The table is made only when there is at least one path, so an empty object leaves the map as
    // if the key were absent.
    if (source.Child(keys::kSourcePaths, paths) && paths.dict->GetKeys()->Count() > 0)
    {
        map.namedPaths = quarn::New<MapDefinition::PathTable>();
        for (const std::string& name : SortedKeys(paths))
        {
            SourceObject path;
            // The result needs no check: the name comes from the object's own keys, and a value
            // that is no object throws.
            paths.Child(name, path);
            map.namedPaths->Set(quarn::Str(name), CameraPathOf(path));
        }
    }
}

// Waves and special types are kept in source order. Each shape is stored as its number, so an
// unknown name is refused here and does not reach the map.
void ReadSchedule(const SourceObject& source, MapDefinition& map)
{
    if (Ref<JsonList> waves = source.List(keys::kSourceWaves))
        for (std::int32_t i = 0; i < waves->Count(); ++i)
            map.waves->Add(WaveOf(ObjectAt(waves, i, Member(source.path, keys::kSourceWaves))));
    if (Ref<JsonList> special = source.List(keys::kSourceSpecialTypes))
        for (std::int32_t i = 0; i < special->Count(); ++i)
        {
            const std::string path = Element(Member(source.path, keys::kSourceSpecialTypes), i);
            map.specialTypes->Add(ShapeOf(TextAt(special, i, path), path));
        }
    map.minGapHours = source.Integer(keys::kSourceMinGap, 0);
}

// The zone's name goes out through the reference for the caller's notes and is not stored in the
// zone. The index gives both defaults: a third zone without name and id becomes "zone 2" with the
// id 2.
Ref<Game::SpawnZoneDef> ZoneOf(const SourceObject& source, std::int32_t index, std::string& name)
{
    source.AllowOnly({keys::kZoneName, keys::kZoneId, keys::kZoneDensity, keys::kZoneRules, keys::kZoneOutlines});
    if (!source.OptionalText(keys::kZoneName, name))
        name = "zone " + std::to_string(index);
    auto zone = quarn::New<Game::SpawnZoneDef>();
    zone->id = source.Integer(keys::kZoneId, index);
    // Without the key the radius factor stays as a new zone has it.
    if (source.Has(keys::kZoneDensity))
    {
        const float density = source.Float(keys::kZoneDensity, 1.0f);
        // Refuses 0, negative values and a value that is not a number before the division below.
        if (!(density > 0.0f))
            Fail(Member(source.path, keys::kZoneDensity), "needs a number above 0");
        // Density and radius run opposite ways: a density of 2 gives a factor of 0.5, a density of
        // 0.25 gives 4.
        zone->radiusFactor = 1.0f / density;
    }
    if (Ref<JsonList> rules = source.List(keys::kZoneRules))
        for (std::int32_t i = 0; i < rules->Count(); ++i)
            zone->rules->Add(RuleOf(ObjectAt(rules, i, Member(source.path, keys::kZoneRules))));
    Ref<JsonList> outlines = source.List(keys::kZoneOutlines);
    const std::string outlinesPath = Member(source.path, keys::kZoneOutlines);
    // Unlike the rules, the outlines are required; a zone without an area could not place a
    // station.
    if (!outlines || outlines->Count() == 0)
        Fail(outlinesPath, "needs at least one outline");
    for (std::int32_t i = 0; i < outlines->Count(); ++i)
    {
        const std::string path = Element(outlinesPath, i);
        const std::vector<Vector2> polygon = PolygonOf(ListAt(outlines, i, path), path);
        auto points = quarn::New<quarn::List<Vector2>>();
        for (Vector2 p : polygon)
        {
            // Stations stand inside the design area; so does the grid of
            // their candidates (which also bounds its size).
            if (!InsideDesignArea(p))
                Fail(path, "reaches outside the design area (x within ±1024, y within ±768)");
            points->Add(p);
            // Runs for the points of every outline, so the zone takes in all its parts before the
            // candidates are made.
            zone->Grow(p.x, p.y);
        }
        auto indices = quarn::New<quarn::List<std::int32_t>>();
        if (!Game::Geometry2D::Triangulate(points, indices))
            Fail(path, "does not triangulate (does it cross itself?)");
        // Three indices make a triangle. They point into points, and polygon holds the same points
        // in the same order, so they serve there as well. An outline cut into two triangles gives
        // six indices, read at t = 0 and t = 3; the condition keeps an incomplete last group from
        // being read.
        for (std::int32_t t = 0; t + 2 < indices->Count(); t += 3)
        {
            const Vector2 a = polygon[(*indices)[t]];
            const Vector2 b = polygon[(*indices)[t + 1]];
            const Vector2 c = polygon[(*indices)[t + 2]];
            zone->triangles->Add(quarn::New<Game::Triangle>(a.x, a.y, b.x, b.y, c.x, c.y));
        }
    }
    // Must follow the outline loop, because GridCandidates is given the zone itself and has to see
    // it with all its triangles.
    zone->SetCandidates(GridCandidates(zone));
    // A zone can have a valid outline and still fall between the grid points; it is refused here,
    // by name, since no station could appear in it.
    if (zone->GetCandidateCount() == 0)
        Fail(source.path, "the zone " + Quoted(name) + " holds no point of the 50-unit grid for a station");
    return zone;
}

// Adds one name for each zone, in the same order, so with notes that start empty the name at
// position i belongs to the zone at position i.
void ReadZones(const SourceObject& source, MapDefinition& map, SourceNotes& notes)
{
    Ref<JsonList> zones = source.List(keys::kSourceZones);
    if (!zones)
        return;
    for (std::int32_t i = 0; i < zones->Count(); ++i)
    {
        std::string name;
        map.zoneDefs->Add(ZoneOf(ObjectAt(zones, i, Member(source.path, keys::kSourceZones)), i, name));
        notes.zoneNames.push_back(name);
    }
}

// Needs map->theme to be set, and MapOf sees to that order. The outlines of water regions are only
// collected in water; the caller builds the water from all of them at once.
void ReadRegions(const SourceObject& source, const Ref<MapDefinition>& map, std::vector<std::vector<Vector2>>& water)
{
    Ref<JsonList> regions = source.List(keys::kSourceRegions);
    if (!regions)
        return;
    // A theme without a region style counts as one without an edge; regions that draw something
    // are refused further down in that case.
    const float edgeWidth = map->theme->GetStyle() ? map->theme->GetStyle()->GetValue() : 0.0f;
    for (std::int32_t i = 0; i < regions->Count(); ++i)
    {
        const SourceObject region = ObjectAt(regions, i, Member(source.path, keys::kSourceRegions));
        region.AllowOnly({keys::kRegionCorners, keys::kRegionFlags[0], keys::kRegionFlags[1], keys::kRegionFlags[2],
                          keys::kRegionFlags[3], keys::kRegionFlagA, keys::kRegionCornerRadius, keys::kRegionWater});
        // The polygon is thrown away: FromJson reads the corners again. The call is there to
        // refuse too few, too many or crossing corners with their path.
        PolygonOf(region.List(keys::kRegionCorners), Member(region.path, keys::kRegionCorners));
        for (std::string_view flag : keys::kRegionFlags)
            region.Boolean(flag);
        region.Boolean(keys::kRegionFlagA);
        region.Float(keys::kRegionCornerRadius, 0.0f);
        Ref<Game::MapRegionDef> definition =
            Record(region.path, [&] { return Game::MapRegionDef::FromJson(map, region.dict); });
        // The style and the meshes matter only for a region that draws something, so one without
        // visuals can stand in a map whose theme has no region style. An edge mesh is required
        // only when the style's width is above 0.
        if (definition->HasVisuals())
        {
            if (!map->theme->GetStyle())
                Fail(region.path, "is drawn in the theme's region style, which the theme does not give");
            if (!definition->GetFillMesh() || (edgeWidth > 0.0f && !definition->GetEdgeMesh()))
                Fail(region.path, "cannot be drawn: its outline does not triangulate (does it cross itself?)");
        }
        if (region.Boolean(keys::kRegionWater))
        {
            std::vector<Vector2> outline;
            // Water follows the outline with its corners rounded, not the corners of the source.
            // PolygonOf has checked only the latter, so the rounded outline gets its own check for
            // crossings and triangles.
            Ref<Game::PointPath> rounded = definition->GetRoundedPath();
            auto points = quarn::New<quarn::List<Vector2>>();
            for (std::int32_t p = 0; p < rounded->get_Count(); ++p)
            {
                // The same points go into two lists: the vector for CheckSimple and the water, the
                // managed list for Triangulate.
                outline.push_back((*rounded->points)[p]);
                points->Add((*rounded->points)[p]);
            }
            CheckSimple(outline, Member(region.path, keys::kRegionWater));
            // Only success counts here; the triangles go into a list that is dropped.
            if (!Game::Geometry2D::Triangulate(points, quarn::New<quarn::List<std::int32_t>>()))
                Fail(Member(region.path, keys::kRegionWater),
                     "cannot be water: its outline does not triangulate (does it cross itself?)");
            water.push_back(outline);
        }
        // Every region becomes an area feature, in source order, whether it is water or not.
        map->areaFeatures->Add(definition);
    }
}

void ReadShapes(const SourceObject& source, MapDefinition& map)
{
    if (Ref<JsonList> details = source.List(keys::kSourceDetails))
        for (std::int32_t i = 0; i < details->Count(); ++i)
        {
            const std::string path = Element(Member(source.path, keys::kSourceDetails), i);
            // The polygon is checked before it is filled, so a crossing is reported with its two
            // edges and not just as a failed fill.
            map.detailMeshes->Add(FillOf(PolygonOf(ListAt(details, i, path), path), path));
        }
    SourceObject icons;
    if (source.Child(keys::kSourceIcons, icons))
    {
        icons.AllowOnly(
            {keys::kIconNames[0], keys::kIconNames[1], keys::kIconNames[2], keys::kIconNames[3], keys::kIconNames[4]});
        // Slots and kIconNames are paired by position, so both must keep the same order. The loop
        // runs over the names, so a further name needs a further slot here, and a place in
        // AllowOnly above.
        Ref<Game::MeshData>* slots[] = {&map.iconMeshA, &map.iconMeshB, &map.iconMeshC, &map.iconMeshD, &map.iconMeshE};
        // An icon left out of the source leaves its mesh as a new MapDefinition has it.
        for (std::size_t i = 0; i < keys::kIconNames.size(); ++i)
            if (Ref<JsonList> polygon = icons.List(keys::kIconNames[i]))
            {
                const std::string path = Member(icons.path, keys::kIconNames[i]);
                *slots[i] = FillOf(PolygonOf(polygon, path), path);
            }
    }
    if (Ref<JsonList> markers = source.List(keys::kSourceMarkers))
        for (std::int32_t i = 0; i < markers->Count(); ++i)
        {
            const SourceObject marker = ObjectAt(markers, i, Member(source.path, keys::kSourceMarkers));
            marker.AllowOnly({keys::kMarkerKind, keys::kMarkerOutline});
            // Kinds and meshes are two parallel lists: each marker adds one entry to both, and
            // position i in one belongs to position i in the other.
            map.markerKinds->Add(marker.Integer(keys::kMarkerKind, 0));
            const std::string path = Member(marker.path, keys::kMarkerOutline);
            map.markerMeshes->Add(FillOf(PolygonOf(marker.List(keys::kMarkerOutline), path), path));
        }
}

// Runs the readers in an order that matters: the theme before the line colours and the regions,
// the regions before the water, and FinishLoading after everything. A refusal at any step throws,
// so no half-read map is returned.
Ref<MapDefinition> MapOf(const SourceObject& source, const std::string& file, const Options& options,
                         SourceNotes& notes)
{
    // The full list of keys at the top level. A key that one of the readers below learns to read
    // must be added here too, or every source that uses it is refused.
    source.AllowOnly({
        keys::kSourceId,
        keys::kSourceNameText,
        keys::kSourceCaptionText,
        keys::kSourceThirdText,
        keys::kSourceLeaderboard,
        keys::kSourceLocale,
        keys::kSourceTheme,
        keys::kSourceOrder,
        keys::kSourceHidden,
        keys::kSourceUnlocks,
        keys::kSourceLineColours,
        keys::kSourceItemStyle,
        keys::kSourceSizeHint,
        keys::kSourceFocus,
        keys::kSourceZoom,
        keys::kSourcePreview,
        keys::kSourceStartingItems,
        keys::kSourceRewards,
        keys::kSourceStations,
        keys::kSourcePoints,
        keys::kSourceTrains,
        keys::kSourceStationCapacity,
        keys::kSourceInterchangeCapacity,
        keys::kSourceScale,
        keys::kSourceStopFlag,
        keys::kSourceElementSize,
        keys::kSourcePaths,
        keys::kSourceWaves,
        keys::kSourceSpecialTypes,
        keys::kSourceMinGap,
        keys::kSourceZones,
        keys::kSourceRegions,
        keys::kSourceDetails,
        keys::kSourceMusic,
        keys::kSourceIcons,
        keys::kSourceMarkers,
    });
    auto map = quarn::New<MapDefinition>();
    map->sourceName = quarn::Str(file);
    ReadTexts(source, *map);
    // The theme first: the regions' meshes depend on it.
    map->theme = FindTheme(options, source.Text(keys::kSourceTheme), Member(source.path, keys::kSourceTheme));
    const std::int32_t themeColours = map->theme->GetLineColourCount();
    map->lineColourCount = source.Integer(keys::kSourceLineColours, 0);
    // The default of 0 lies outside the range, so a source that leaves the key out is refused as
    // well. With a theme of seven colours, 1 to 7 are accepted.
    if (map->lineColourCount < 1 || map->lineColourCount > themeColours)
        Fail(Member(source.path, keys::kSourceLineColours),
             "needs 1 to " + std::to_string(themeColours) + " line colours, the theme's count");
    map->vehicleSpecs =
        FindTrainSet(options, source.Text(keys::kSourceTrains), Member(source.path, keys::kSourceTrains));
    ReadView(source, *map);
    ReadGame(source, *map);
    ReadNamed(source, *map);
    ReadSchedule(source, *map);
    ReadZones(source, *map, notes);
    std::vector<std::vector<Vector2>> water;
    ReadRegions(source, map, water);
    ReadShapes(source, *map);
    // Built once from the outlines of all water regions; without any, BuildWater gets an empty
    // list.
    map->water = BuildWater(water);
    // Has to stay last, so that it sees every field the readers have filled.
    map->FinishLoading();
    return map;
}

}  // namespace

// Refusals of the source leave as a SourceError; a ManagedException from outside the record
// readers, such as one from a theme document, passes through. Callers need to handle both, as
// CompileFile does.
Ref<MapDefinition> CompileSource(const std::string& text, const std::string& file, const Options& options,
                                 SourceNotes* notes)
{
    Ref<quarn::Object> document;
    try
    {
        document = JsonAccess::Wrap(JsonAccess::Parse(quarn::Str(text)));
    }
    catch (const quarn::ManagedException& e)
    {
        // The path is empty because a text that does not parse has no place to name.
        Fail("", "is no JSON: " + e.GetException()->get_Message()->ToUtf8());
    }
    // The empty path marks the root, so its keys appear in messages without a prefix. A document
    // that is valid JSON but a list or a number gives a null dict and is refused next.
    SourceObject source{quarn::As<JsonDict>(document), ""};
    if (!source.dict)
        Fail("", "is no JSON object");
    // Takes the notes when the caller wants none, so the readers can write to a reference without
    // asking.
    SourceNotes ignored;
    return MapOf(source, file, options, notes ? *notes : ignored);
}

// Writes the bytes beside the target and then renames. A failed write thus leaves the old file as
// it was, and a reader does not meet a half-written one.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string& error)
{
    std::error_code code;
    // The result in code is not looked at here: if the folder could not be made, opening the file
    // below fails and reports it. A bare file name has no parent and needs no folder.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), code);
    // In the target's own folder, since a rename cannot move a file to another file system.
    // "a.bin" is first written as "a.bin.partial".
    const std::filesystem::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand before the test, because buffered bytes may be written only now and an
        // error at that point has to show in the stream's state.
        out.close();
        if (!out)
        {
            std::filesystem::remove(temporary, code);
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    // Replaces a target that exists already. The error goes into code, so this call does not throw
    // for a file system error.
    std::filesystem::rename(temporary, path, code);
    if (code)
    {
        std::filesystem::remove(temporary, code);
        error = "cannot move the map into " + path.string();
        return false;
    }
    return true;
}

// An empty svg path means that no picture is wanted. All failures that are handled here come back
// as false with a text in error that begins with the source's path or names the file that could
// not be written.
bool CompileFile(const std::filesystem::path& source, const std::filesystem::path& out,
                 const std::filesystem::path& svg, const Options& options, std::string& error)
{
    const std::string name = source.filename().string();
    std::string text;
    std::string reason;
    if (!ReadFile(source, text, reason))
    {
        error = source.string() + ": cannot be read (" + reason + ")";
        return false;
    }
    // Asset and picture are both finished in memory before anything is written, so a source that
    // is refused leaves earlier output files alone.
    std::string asset;
    std::string picture;
    try
    {
        SourceNotes notes;
        Ref<MapDefinition> map = CompileSource(text, name, options, &notes);
        Ref<quarn::Array<std::uint8_t>> bytes = Game::MapAssetWriter::ToBytes(map);
        asset.assign(bytes->begin(), bytes->end());
        if (!svg.empty())
            picture = ReviewSvg(map, notes);
    }
    catch (const SourceError& e)
    {
        // Gives the file, then the place in it, then the reason, each followed by a colon; the
        // place is left out when the error concerns the document as a whole.
        error = source.string() + ": " + (e.path.empty() ? std::string() : e.path + ": ") + e.what();
        return false;
    }
    catch (const quarn::ManagedException& e)
    {
        // For errors raised without a place in the source, for example while the asset is turned
        // into bytes.
        error = source.string() + ": " + e.GetException()->get_Message()->ToUtf8();
        return false;
    }
    if (!WriteFileAtomically(out, asset, error))
        return false;
    // The asset is already in place by now, so a false result from this line means that only the
    // picture is lacking.
    return svg.empty() || WriteFileAtomically(svg, picture, error);
}

}  // namespace map_compiler
