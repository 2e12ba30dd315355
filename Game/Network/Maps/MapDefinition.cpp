/*
 * Turns the bytes of a map asset into a MapDefinition and answers the questions the game and its
 * menus put to it. Read walks the asset once from front to back, handing each block to a helper
 * that checks its record count, builds the records and moves the shared reader on; the first
 * failure ends the whole read. FinishLoading then derives the item flag and the score boards from
 * what was read. The later methods compute their answers on demand from those fields, some with
 * the help of the locale tables, the achievement catalogue and the map catalogue.
 */
#include "Game/Network/Maps/MapDefinition.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Network/Maps/MapAssetCounts.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Simulation/Trains/TrainSetCatalogue.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The fewest bytes a record of each kind takes, against which its count is
// checked (a text is at least its one length byte).
constexpr std::int64_t kTextBytes = 1;
// These sizes are lower bounds, counting a text as its length byte and a path as its fixed part.
// One set too high would refuse valid maps near the end of their data; one set too low only
// weakens the check on the count.
constexpr std::int64_t kIntBytes = 4;
// 1 + 4 + 1 + 4 + 1 = 11 bytes, so with 100 bytes left a count of 9 stations can fit and one of 10
// cannot.
constexpr std::int64_t kPresetStationBytes = kTextBytes + 4 + 1 + 4 + 1;
constexpr std::int64_t kNamedPointBytes = kTextBytes + 8;
constexpr std::int64_t kPointPathBytes = 4 + 1;
constexpr std::int64_t kNamedPathBytes = kTextBytes + kPointPathBytes + 8;
constexpr std::int64_t kZoneBytes = 4 + 16 + 4 + 3 * 4;
constexpr std::int64_t kRegionBytes = kPointPathBytes + 4 + 3;
constexpr std::int64_t kMeshBytes = 4 * 4;
constexpr std::int64_t kMarkerBytes = 4 + kMeshBytes;

// Callers pass the rest of a sentence whose subject is the map, such as "has a detail mesh the
// mesh reader refuses". It never returns, so code after a call may rely on the refused condition
// being absent.
[[noreturn]] void Refuse(const std::string& what)
{
    quarn::Throw<quarn::IOException>("The map " + what);
}

// The Boolean decides whether text bytes follow at all, so null (no flag) and an empty text (flag,
// length 0) stay different values. FinishLoading depends on this: only null means a map without
// score boards.
Ref<quarn::String> ReadOptionalText(const Ref<quarn::BinaryReader>& reader)
{
    return reader->ReadBoolean() ? reader->ReadString() : nullptr;
}

// The count is checked before the list is sized by it, so a damaged count cannot ask for a huge
// allocation. The label `what` tells the count check which list is being read.
Ref<MapDefinition::TextList> ReadTexts(const Ref<quarn::BinaryReader>& reader, const char* what)
{
    const std::int32_t count = ReadRecordCount(reader, kTextBytes, what);
    auto texts = quarn::New<MapDefinition::TextList>(count);
    for (std::int32_t i = 0; i < count; ++i)
        texts->Add(reader->ReadString());
    return texts;
}

Ref<MapDefinition::IntList> ReadInts(const Ref<quarn::BinaryReader>& reader, const char* what)
{
    const std::int32_t count = ReadRecordCount(reader, kIntBytes, what);
    auto values = quarn::New<MapDefinition::IntList>(count);
    for (std::int32_t i = 0; i < count; ++i)
        values->Add(reader->ReadInt32());
    return values;
}

// Each value is read into its own local because C++ leaves the evaluation order of function
// arguments open: four reads inside the Rect call could put y into x.
OmbraEngine::Rect ReadRect(const Ref<quarn::BinaryReader>& reader)
{
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    const float width = reader->ReadSingle();
    const float height = reader->ReadSingle();
    return OmbraEngine::Rect(x, y, width, height);
}

// MeshData::Read reports why it refused a record; the map cannot go on
// without it, since what follows would be read from the wrong bytes.
Ref<MeshData> ReadMesh(const Ref<quarn::BinaryReader>& reader, const std::string& what)
{
    Ref<MeshData> mesh = MeshData::Read(reader);
    if (!mesh)
        Refuse("has a " + what + " the mesh reader refuses");
    return mesh;
}

// A false flag takes one byte and gives null. Once the flag is true the mesh is required, and one
// that cannot be read ends the load instead of counting as absent.
Ref<MeshData> ReadOptionalMesh(const Ref<quarn::BinaryReader>& reader, const char* what)
{
    return reader->ReadBoolean() ? ReadMesh(reader, what) : nullptr;
}

// Appends to a list that must already exist; the MapDefinition constructor makes both reward
// lists, and this is called once for each in file order.
void ReadRewards(const Ref<quarn::BinaryReader>& reader, const Ref<MapDefinition::RewardList>& list)
{
    const std::int32_t count = ReadRecordCount(reader, MapRule::kRecordSize, "reward options");
    for (std::int32_t i = 0; i < count; ++i)
        list->Add(MapRule::Read(reader));
}

void ReadPlacement(const Ref<quarn::BinaryReader>& reader, MapDefinition& map)
{
    const std::int32_t stations = ReadRecordCount(reader, kPresetStationBytes, "preset stations");
    for (std::int32_t i = 0; i < stations; ++i)
        map.presetStations->Add(StationDefinition::Read(reader));
    const std::int32_t points = ReadRecordCount(reader, kNamedPointBytes, "named points");
    for (std::int32_t i = 0; i < points; ++i)
    {
        // Name, x and y are read in separate statements to keep them in file order.
        Ref<quarn::String> name = reader->ReadString();
        const float x = reader->ReadSingle();
        const float y = reader->ReadSingle();
        map.namedPoints->Set(name, OmbraEngine::Vector2(x, y));
    }
}

void ReadNamedPaths(const Ref<quarn::BinaryReader>& reader, MapDefinition& map)
{
    const std::int32_t count = ReadRecordCount(reader, kNamedPathBytes, "named paths");
    // Leaves namedPaths null, not an empty table, for a map without paths. GetNamedPath tests for
    // that null, and so must anyone who takes the table from GetNamedPaths.
    if (count == 0)
        return;
    map.namedPaths = quarn::New<MapDefinition::PathTable>(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<quarn::String> name = reader->ReadString();
        map.namedPaths->Set(name, MapCameraPath::Read(reader));
    }
}

// Waves and zones are added to the lists the constructor made, while specialTypes is replaced by a
// new list, so a reference to the old one taken before reading would stay empty.
void ReadSchedule(const Ref<quarn::BinaryReader>& reader, MapDefinition& map)
{
    const std::int32_t waves = ReadRecordCount(reader, MapScheduleEntry::kHeaderSize, "station waves");
    for (std::int32_t i = 0; i < waves; ++i)
        map.waves->Add(MapScheduleEntry::Read(reader));
    map.specialTypes = ReadInts(reader, "special station types");
    map.minGapHours = reader->ReadInt32();
    const std::int32_t zones = ReadRecordCount(reader, kZoneBytes, "spawn zones");
    for (std::int32_t i = 0; i < zones; ++i)
        map.zoneDefs->Add(SpawnZoneDef::Read(reader));
}

// Takes the map as a Ref, unlike its neighbours, because each region's reader is handed the map
// itself and needs the theme already set on it.
void ReadAreas(const Ref<quarn::BinaryReader>& reader, const Ref<MapDefinition>& map)
{
    const std::int32_t regions = ReadRecordCount(reader, kRegionBytes, "regions");
    // Tested once before the first region is read, so the error names the theme as the cause. With
    // no regions the theme may be unknown and the map still loads.
    if (regions > 0 && !(map->theme && map->theme->GetStyle()))
        Refuse("has regions, which are drawn in its theme's region style, and its theme gives none");
    for (std::int32_t i = 0; i < regions; ++i)
        map->areaFeatures->Add(MapRegionDef::Read(reader, map));
    const std::int32_t details = ReadRecordCount(reader, kMeshBytes, "detail meshes");
    for (std::int32_t i = 0; i < details; ++i)
        map->detailMeshes->Add(ReadMesh(reader, "detail mesh"));
}

void ReadShapes(const Ref<quarn::BinaryReader>& reader, MapDefinition& map)
{
    // The asset stores the icons in the order C, D, E, A, B. All five have the same form, so
    // putting these lines in alphabetical order would raise no error but would swap the pictures.
    map.iconMeshC = ReadOptionalMesh(reader, "preview icon");
    map.iconMeshD = ReadOptionalMesh(reader, "preview icon");
    map.iconMeshE = ReadOptionalMesh(reader, "preview icon");
    map.iconMeshA = ReadOptionalMesh(reader, "preview icon");
    map.iconMeshB = ReadOptionalMesh(reader, "preview icon");
    const std::int32_t markers = ReadRecordCount(reader, kMarkerBytes, "marker shapes");
    for (std::int32_t i = 0; i < markers; ++i)
    {
        // Kind and mesh are added in pairs, which keeps both lists the same length:
        // GetMarkerKind(n) belongs to GetMarkerMesh(n). A change to one list has to be made to the
        // other.
        map.markerKinds->Add(reader->ReadInt32());
        map.markerMeshes->Add(ReadMesh(reader, "marker shape"));
    }
}

}  // namespace

// Describes the fields and methods to the quarn runtime under their C++ names. A member renamed in
// the header has to be renamed here as well.
void MapDefinition::QuarnDescribe(quarn::ClassBuilder<MapDefinition>& quarnBuilder)
{
    QUARN_FIELD(zoneDefs);
    QUARN_FIELD(namedPaths);
    QUARN_FIELD(detailMeshes);
    QUARN_FIELD(detailNodes);
    QUARN_FIELD(areaFeatures);
    QUARN_FIELD(water);
    QUARN_FIELD(presetStations);
    QUARN_FIELD(startingItems);
    QUARN_FIELD(rewardLists);
    QUARN_FIELD(usesKind5);
    QUARN_FIELD(namedPoints);
    QUARN_FIELD(waves);
    QUARN_FIELD(specialTypes);
    QUARN_FIELD(minGapHours);
    QUARN_FIELD(leaderboards);
    QUARN_FIELD(unlockLists);
    QUARN_FIELD(previewRect);
    QUARN_FIELD(presetModeStations);
    QUARN_FIELD(presetModeLines);
    QUARN_FIELD(markerMeshes);
    QUARN_FIELD(markerKinds);
    QUARN_FIELD(iconMeshA);
    QUARN_FIELD(iconMeshB);
    QUARN_FIELD(iconMeshC);
    QUARN_FIELD(iconMeshD);
    QUARN_FIELD(iconMeshE);
    QUARN_FIELD(startZoom);
    QUARN_FIELD(endZoom);
    QUARN_FIELD(zoomCurveA);
    QUARN_FIELD(zoomCurveB);
    QUARN_FIELD(zoomStartDay);
    QUARN_FIELD(zoomDays);
    QUARN_FIELD(stationCapacity);
    QUARN_FIELD(fastTransfer);
    QUARN_FIELD(interchangeCapacity);
    QUARN_FIELD(scale);
    QUARN_FIELD(stopFlag);
    QUARN_FIELD(elementSize);
    QUARN_FIELD(id);
    QUARN_FIELD(sourceName);
    QUARN_FIELD(reservedText);
    QUARN_FIELD(nameTextId);
    QUARN_FIELD(captionTextId);
    QUARN_FIELD(thirdTextId);
    QUARN_FIELD(leaderboardName);
    QUARN_FIELD(localeName);
    QUARN_FIELD(theme);
    QUARN_FIELD(order);
    QUARN_FIELD(hiddenInList);
    QUARN_FIELD(sizeHint);
    QUARN_FIELD(focusRect);
    QUARN_FIELD(previewB);
    QUARN_FIELD(previewA);
    QUARN_FIELD(itemStyle);
    QUARN_FIELD(lineColourCount);
    QUARN_FIELD(musicGraphName);
    QUARN_FIELD(vehicleSpecs);
    QUARN_FIELD(titleVariant);
    QUARN_METHOD(Read);
    QUARN_METHOD(FinishLoading);
    QUARN_METHOD(GetZoneDefs);
    QUARN_METHOD(GetNamedPaths);
    QUARN_METHOD(GetDetailMeshes);
    QUARN_METHOD(GetDetailNodes);
    QUARN_METHOD(GetAreaFeatures);
    QUARN_METHOD(GetWater);
    QUARN_METHOD(GetPresetStations);
    QUARN_METHOD(GetStartingItems);
    QUARN_METHOD(GetRewardList);
    QUARN_METHOD(UsesKind5);
    QUARN_METHOD(GetNamedPoints);
    QUARN_METHOD(GetWaves);
    QUARN_METHOD(GetSpecialTypes);
    QUARN_METHOD(GetMinGapHours);
    QUARN_METHOD(GetUnlockList);
    QUARN_METHOD(GetPreviewRect);
    QUARN_METHOD(GetPresetModeStations);
    QUARN_METHOD(GetPresetModeLines);
    QUARN_METHOD(GetMarkerMeshes);
    QUARN_METHOD(GetMarkerKinds);
    QUARN_METHOD(GetIconMeshA);
    QUARN_METHOD(GetIconMeshB);
    QUARN_METHOD(GetIconMeshC);
    QUARN_METHOD(GetIconMeshD);
    QUARN_METHOD(GetIconMeshE);
    QUARN_METHOD(GetStartZoom);
    QUARN_METHOD(GetEndZoom);
    QUARN_METHOD(GetZoomCurveA);
    QUARN_METHOD(GetZoomCurveB);
    QUARN_METHOD(GetZoomStartDay);
    QUARN_METHOD(GetZoomDays);
    QUARN_METHOD(GetStationCapacity);
    QUARN_METHOD(GetFastTransfer);
    QUARN_METHOD(SetFastTransfer);
    QUARN_METHOD(GetInterchangeCapacity);
    QUARN_METHOD(GetScale);
    QUARN_METHOD(GetStopFlag);
    QUARN_METHOD(GetElementSize);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetSourceName);
    QUARN_METHOD(GetReservedText);
    QUARN_METHOD(GetNameTextId);
    QUARN_METHOD(GetCaptionTextId);
    QUARN_METHOD(GetThirdTextId);
    QUARN_METHOD(GetLeaderboardBaseName);
    QUARN_METHOD(GetLeaderboard);
    QUARN_METHOD(GetLeaderboardId);
    QUARN_METHOD(GetLeaderboardName);
    QUARN_METHOD(GetLocaleName);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(SetTheme);
    QUARN_METHOD(GetOrder);
    QUARN_METHOD(IsHiddenInList);
    QUARN_METHOD(GetSizeHint);
    QUARN_METHOD(GetFocusRect);
    QUARN_METHOD(GetPreviewA);
    QUARN_METHOD(GetPreviewB);
    QUARN_METHOD(GetItemStyle);
    QUARN_METHOD(GetLineColourCount);
    QUARN_METHOD(GetMusicGraphName);
    QUARN_METHOD(GetVehicleSpecs);
    QUARN_METHOD(GetDisplayName);
    QUARN_METHOD(GetLocalName);
    QUARN_METHOD(GetNameLine);
    QUARN_METHOD(HasUnlock);
    QUARN_METHOD(CheckEntry);
    QUARN_METHOD(GetMarkerMesh);
    QUARN_METHOD(GetMarkerKind);
    QUARN_METHOD(GetNamedPath);
    QUARN_METHOD(GetNamedPoint);
    QUARN_METHOD(GetReward);
    QUARN_METHOD(GetRewardCount);
    QUARN_METHOD(FindReward);
    QUARN_METHOD(GetStartZoomRange);
    QUARN_METHOD(DescribeEntry);
    QUARN_METHOD(get_TitleVariant);
    QUARN_METHOD(get_DescriptionKey);
    QUARN_METHOD(get_Bounds);
    QUARN_METHOD(get_LayerShape1);
    QUARN_METHOD(get_LayerShape2);
    QUARN_METHOD(get_LayerShape3);
    QUARN_METHOD(get_OutlineShape);
    QUARN_METHOD(get_OutlineDetail);
    QUARN_METHOD(get_AreaCount);
    QUARN_METHOD(GetAreaShape);
    QUARN_METHOD(GetAreaColourIndex);
}

// What is not set here starts as null, among it namedPaths, water, theme and the icon meshes, so
// code that works on a map not filled by Read must expect that.
MapDefinition::MapDefinition()
    : zoneDefs(quarn::New<quarn::List<Ref<SpawnZoneDef>>>()), detailMeshes(quarn::New<MeshList>()),
      detailNodes(quarn::New<quarn::List<Ref<MeshNode>>>()), areaFeatures(quarn::New<quarn::List<Ref<MapRegionDef>>>()),
      presetStations(quarn::New<quarn::List<Ref<StationDefinition>>>()), startingItems(quarn::New<IntList>()),
      rewardLists(quarn::Array<Ref<RewardList>>::New(kRewardListCount)), namedPoints(quarn::New<PointTable>()),
      waves(quarn::New<quarn::List<Ref<MapScheduleEntry>>>()), specialTypes(quarn::New<IntList>()),
      leaderboards(quarn::New<BoardTable>()), unlockLists(quarn::Array<Ref<TextList>>::New(kUnlockListCount)),
      presetModeStations(quarn::New<quarn::List<Ref<StationDefinition>>>()),
      presetModeLines(quarn::New<quarn::List<Ref<PresetLine>>>()), markerMeshes(quarn::New<MeshList>()),
      markerKinds(quarn::New<IntList>())
{
    // The two arrays are made with their slots unfilled. Filling them here lets ReadRewards append
    // straight away and lets HasUnlock, CheckEntry and FindReward work on a map that was never
    // read.
    for (std::int32_t i = 0; i < kRewardListCount; ++i)
        rewardLists[i] = quarn::New<RewardList>();
    for (std::int32_t i = 0; i < kUnlockListCount; ++i)
        unlockLists[i] = quarn::New<TextList>();
}

// Nothing in the asset marks where a field begins, so the order of these statements is the format.
// Moving, adding or dropping one read shifts every later value, and MapAssetWriter must change in
// step. An exception from any read leaves the function before the map is returned, so callers
// never receive a half-read one.
Ref<MapDefinition> MapDefinition::Read(Ref<quarn::BinaryReader> reader)
{
    auto map = quarn::New<MapDefinition>();
    map->id = reader->ReadString();
    map->sourceName = reader->ReadString();
    map->nameTextId = reader->ReadInt32();
    // The third text id comes before the caption's in the asset, although the class declares them
    // the other way round.
    map->thirdTextId = reader->ReadInt32();
    map->captionTextId = reader->ReadInt32();
    map->leaderboardName = ReadOptionalText(reader);
    map->localeName = ReadOptionalText(reader);
    // The theme comes before the regions, whose records depend on it.
    map->theme = ThemeCatalogue::GetInstance()->Find(reader->ReadString());
    map->order = reader->ReadInt32();
    map->hiddenInList = reader->ReadBoolean();
    // Each list read here replaces the empty one from the constructor, whereas the reward lists
    // further down are filled in place.
    for (std::int32_t i = 0; i < kUnlockListCount; ++i)
        map->unlockLists[i] = ReadTexts(reader, "unlocking achievements");
    map->lineColourCount = reader->ReadInt32();
    map->itemStyle = reader->ReadInt32();
    // Locals again fix the order, x before y.
    const float hintX = reader->ReadSingle();
    const float hintY = reader->ReadSingle();
    map->sizeHint = Vector2(hintX, hintY);
    map->focusRect = ReadRect(reader);
    map->startZoom = reader->ReadSingle();
    map->endZoom = reader->ReadSingle();
    map->zoomCurveA = reader->ReadSingle();
    map->zoomCurveB = reader->ReadSingle();
    map->zoomStartDay = reader->ReadInt32();
    map->zoomDays = reader->ReadInt32();
    map->previewA = reader->ReadSingle();
    map->previewB = reader->ReadSingle();
    map->startingItems = ReadInts(reader, "starting items");
    for (std::int32_t i = 0; i < kRewardListCount; ++i)
        ReadRewards(reader, map->rewardLists[i]);
    ReadPlacement(reader, *map);
    map->vehicleSpecs = TrainSetCatalogue::GetInstance()->Find(reader->ReadString());
    map->stationCapacity = reader->ReadInt32();
    map->interchangeCapacity = reader->ReadInt32();
    map->scale = reader->ReadSingle();
    map->stopFlag = reader->ReadBoolean();
    map->elementSize = reader->ReadSingle();
    ReadNamedPaths(reader, *map);
    ReadSchedule(reader, *map);
    ReadAreas(reader, map);
    map->musicGraphName = reader->ReadString();
    map->previewRect = ReadRect(reader);
    ReadShapes(reader, *map);
    map->water = BarrierIndex::Read(reader);
    // Must come after the starting items, both reward lists, the id and leaderboardName, since it
    // works from all of them.
    map->FinishLoading();
    return map;
}

// Can be run again after a change to the fields: the flag is worked out anew and the boards are
// rebuilt, not added to.
void MapDefinition::FinishLoading()
{
    usesKind5 = startingItems->IndexOf(kKind5) >= 0;
    // The loop stops as soon as the flag is true. Without that test, a find among the starting
    // items or in list 0 would be overwritten by a failed search of the next list.
    for (std::int32_t list = 0; list < kRewardListCount && !usesKind5; ++list)
        usesKind5 = static_cast<bool>(FindReward(list, kKind5));
    // Cleared before the name is tested, so a map whose leaderboardName has become null also loses
    // its earlier boards.
    leaderboards->Clear();
    if (!leaderboardName)
        return;
    for (const std::int32_t mode : {kClassicBoardMode, kExpertBoardMode})
        leaderboards->Set(mode, quarn::New<MapLeaderboard>(id, GetLeaderboardId(mode), GetLeaderboardName(mode), mode));
}

// Find gives a pointer to the stored entry, null when the mode has no key. Mode 1, for example, is
// never entered by FinishLoading and so gives null.
Ref<MapLeaderboard> MapDefinition::GetLeaderboard(std::int32_t mode)
{
    Ref<MapLeaderboard>* found = leaderboards->Find(mode);
    return found ? *found : nullptr;
}

// Builds the id one UTF-16 unit at a time. Only the letters A to Z are lowered; an accented
// capital passes through unchanged. "New York" gives "new_york" for mode 0 and "new_york_expert"
// for mode 2. Every mode other than 2 gets the plain id, so whether a mode has a board is a
// question for GetLeaderboard, not for this method. Changing these rules changes the ids under
// which boards are looked up.
Ref<quarn::String> MapDefinition::GetLeaderboardId(std::int32_t mode)
{
    if (!leaderboardName)
        return nullptr;
    std::u16string boardId;
    for (const char16_t c : leaderboardName->View())
    {
        if (c == kIdDroppedMarkA || c == kIdDroppedMarkB)
            continue;
        boardId.push_back(c == u' ' ? u'_' : (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c);
    }
    Ref<quarn::String> result = quarn::String::FromUtf16(boardId);
    return mode == kExpertBoardMode ? quarn::String::Concat(result, quarn::Str(kExpertIdSuffix)) : result;
}

// The title keeps the spelling, spaces and marks that the id loses: "New York" becomes "New York
// (Expert)" for mode 2.
Ref<quarn::String> MapDefinition::GetLeaderboardName(std::int32_t mode)
{
    if (!leaderboardName)
        return nullptr;
    return mode == kExpertBoardMode ? quarn::String::Concat(leaderboardName, quarn::Str(kExpertTitleSuffix))
                                    : leaderboardName;
}

// Without a current locale table the result is a default LocalizedString, whose text may be null;
// GetNameLine guards against that.
LocalizedString MapDefinition::GetDisplayName()
{
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    return table ? table->Format(StringKey::FromTextId(static_cast<TextId>(nameTextId))) : LocalizedString();
}

// Uses the same nameTextId as GetDisplayName but looks it up in another table, so the two differ
// only as far as the locales' texts do.
LocalizedString MapDefinition::GetLocalName()
{
    Ref<LocaleInfo> table = localeName ? LocalisationManager::GetInstance()->FindLocale(localeName) : nullptr;
    return table ? table->Format(StringKey::FromTextId(static_cast<TextId>(nameTextId))) : LocalizedString();
}

// Runs through the list once, gathering map names and remembering the last known achievement, then
// picks the sentence from that achievement's kind and target. CheckEntry is satisfied by any one
// entry of the same list, while the count shown here comes from the last alone.
LocalizedString MapDefinition::DescribeEntry(std::int32_t index)
{
    Ref<TextList> list = (*unlockLists)[index];
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    if (list->Count() == 0 || !table)
        return LocalizedString(table, quarn::Str(""));

    // The maps' names in list order; the last achievement the catalogue
    // knows decides the frame and its count.
    auto names = quarn::New<TextList>();
    Ref<AchievementDef> last;
    bool own = false;
    for (const Ref<quarn::String>& achievementId : *list)
    {
        Ref<AchievementDef> achievement = AchievementCatalogue::GetInstance()->FindById(achievementId);
        if (!achievement)
            continue;
        last = achievement;
        // An achievement without a map id, or with one the map catalogue does not hold, adds no
        // name but can still be the last and so supply the count.
        Ref<MapDefinition> map =
            achievement->GetMapId() ? MapCatalog::GetInstance()->FindById(achievement->GetMapId()) : nullptr;
        if (map)
            names->Add(map->GetDisplayName().text);
        // Assigned afresh on every round, so only the last known achievement decides it. The
        // comparison by id also recognises this map when the catalogue does not hold this very
        // object, as when it was read but never added.
        own = map.Get() == this ||
              (id && achievement->GetMapId() && quarn::String::Equals(achievement->GetMapId().Get(), id.Get()));
    }
    if (!last)
        return LocalizedString(table, quarn::Str(""));

    auto parameters = StringKey::NewParameters();
    TextId frame;
    // A score target is shown as it is. A day target of 10 is no multiple of 7 and gives "days"
    // with 10; a target of 14 gives "week" with 14 / 7 + 1 = 3, the week that begins once 14 full
    // days are over.
    if (last->GetKind() == AchievementKind::Score)
    {
        frame = TextId::UnlockPassengers;
        parameters->Set(TextParam::Passengers, table->FormatNumber(last->GetScoreTarget()));
    }
    else if (last->GetDayTarget() % 7 != 0)
    {
        frame = TextId::UnlockDays;
        parameters->Set(TextParam::Day, table->FormatNumber(last->GetDayTarget()));
    }
    else
    {
        frame = TextId::UnlockWeek;
        parameters->Set(TextParam::Week, table->FormatNumber(last->GetDayTarget() / 7 + 1));
    }
    if (own)
    {
        // Relies on the text ids being numbered in pairs, each frame for other maps followed
        // directly by its form for this map: 4048 and 4049, 4050 and 4051, 4052 and 4053. The
        // parameter changes with it, from a joined list of cities to a single one.
        frame = static_cast<TextId>(static_cast<std::int32_t>(frame) + 1);
        parameters->Set(TextParam::City, GetDisplayName().text);
    }
    else
    {
        parameters->Set(TextParam::Cities, JoinNames(table, names));
    }
    return table->Format(StringKey(frame, parameters));
}

// Only the locale's own texts supply the separators, so nothing is joined with a fixed comma here.
// An empty list gives an empty text without touching the table.
Ref<quarn::String> MapDefinition::JoinNames(Ref<LocaleInfo> table, Ref<TextList> names)
{
    const std::int32_t count = names->Count();
    if (count == 0)
        return quarn::Str("");
    if (count == 1)
        return (*names)[0];
    // Null names, which GetDisplayName can yield, become empty texts before they are used as
    // parameters.
    auto join = [&table](TextId text, const Ref<quarn::String>& first, const Ref<quarn::String>& second) {
        auto parameters = StringKey::NewParameters();
        parameters->Set(TextParam::First, first ? first : quarn::Str(""));
        parameters->Set(TextParam::Second, second ? second : quarn::Str(""));
        return table->Format(StringKey(text, parameters)).text;
    };
    // Two names need their own case: the loop below would run no rounds for them, and they would
    // be joined by the closing text of longer lists.
    if (count == 2)
        return join(TextId::ListOr, (*names)[0], (*names)[1]);
    // Folded from the front: "A, B", then "A, B, C", ..., the last pair
    // through the closing text.
    Ref<quarn::String> joined = (*names)[0];
    // Stops before the last name. With four names it runs for i = 1 and i = 2, leaving the fourth
    // for the closing text.
    for (std::int32_t i = 1; i < count - 1; ++i)
        joined = join(TextId::ListComma, joined, (*names)[i]);
    return join(TextId::ListLastOr, joined, (*names)[count - 1]);
}

// The outline case goes over every point of every area on each call and stores nothing, so a
// caller that needs the result often should keep it.
MapDefinition::Rect MapDefinition::get_Bounds()
{
    if (previewRect.width > 0.0f)
        return previewRect;
    // The first point sets all four limits. Starting from the zeros instead would pull the origin
    // into the rectangle: points (3, 4) and (10, 6) must give x 3, y 4, width 7, height 2, not a
    // box from (0, 0).
    bool any = false;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (const Ref<MapRegionDef>& area : *areaFeatures)
    {
        Ref<PointPath> outline = area->GetRoundedPath();
        for (std::int32_t i = 0; i < outline->get_Count(); ++i)
        {
            const Vector2 p = outline->GetPoint(i);
            minX = any ? std::min(minX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxX = any ? std::max(maxX, p.x) : p.x;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
        }
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Makes a new list on each call, in the order of areaFeatures, so adding to or removing from the
// result leaves the map unchanged.
Ref<quarn::List<Ref<PointPath>>> MapDefinition::get_OutlineShape()
{
    auto paths = quarn::New<quarn::List<Ref<PointPath>>>();
    for (const Ref<MapRegionDef>& area : *areaFeatures)
        paths->Add(area->GetRoundedPath());
    return paths;
}

// ReadAreas makes sure of a region style only for maps with regions, and SetTheme can replace the
// theme later, so both the theme and the style are tested here.
float MapDefinition::get_OutlineDetail()
{
    if (!theme)
        return 0.0f;
    Ref<ColourStyle> style = theme->GetFirstStyle() ? theme->GetFirstStyle() : theme->GetStyle();
    return style ? style->GetValue() : 0.0f;
}

// The index is that of areaFeatures, running from 0 to get_AreaCount() - 1, and is the same one
// GetAreaColourIndex takes.
Ref<MeshData> MapDefinition::GetAreaShape(std::int32_t index)
{
    return (*areaFeatures)[index]->GetFillMesh();
}

std::int32_t MapDefinition::GetAreaColourIndex(std::int32_t index)
{
    return (*areaFeatures)[index]->useThemeColour ? 0 : 1;
}

// A map whose local name equals its display name shows it once. Otherwise "Vienna" and "Wien" give
// "Vienna / Wien".
Ref<quarn::String> MapDefinition::GetNameLine()
{
    Ref<quarn::String> name = GetDisplayName().text;
    Ref<quarn::String> local = GetLocalName().text;
    if (quarn::String::IsNullOrEmpty(local) || (name && quarn::String::Equals(name.Get(), local.Get())))
        return name;
    return quarn::String::Concat(name ? name : quarn::Str(""),
                                 quarn::String::Concat(quarn::Str(kNameSeparator), local));
}

// A null id matches nothing, not even a null entry, and capitals count in the comparison.
bool MapDefinition::HasUnlock(std::int32_t index, Ref<quarn::String> achievementId)
{
    for (const Ref<quarn::String>& entry : *unlockLists[index])
        if (entry && achievementId && quarn::String::Equals(entry.Get(), achievementId.Get()))
            return true;
    return false;
}

bool MapDefinition::CheckEntry(std::int32_t index)
{
    Ref<TextList> list = (*unlockLists)[index];
    if (list->Count() == 0)
        return true;
    // Comes after the test for an empty list, so maps without conditions are open even before the
    // profile store has installed its query, while those with conditions stay closed until then.
    if (g_AchievementHeldQuery == nullptr)
        return false;
    for (const Ref<quarn::String>& entry : *list)
        if (entry && g_AchievementHeldQuery(entry))
            return true;
    return false;
}

// An index out of range is an ordinary answer here, so callers may count n upwards until they get
// null.
Ref<MeshData> MapDefinition::GetMarkerMesh(std::int32_t n)
{
    return n >= 0 && n < markerMeshes->Count() ? (*markerMeshes)[n] : nullptr;
}

std::int32_t MapDefinition::GetMarkerKind(std::int32_t n)
{
    return n >= 0 && n < markerKinds->Count() ? (*markerKinds)[n] : -1;
}

// A null name is answered before the table is asked, as is a map for which ReadNamedPaths made no
// table.
Ref<MapCameraPath> MapDefinition::GetNamedPath(Ref<quarn::String> name)
{
    if (!namedPaths || !name)
        return nullptr;
    Ref<MapCameraPath>* found = namedPaths->Find(name);
    return found ? *found : nullptr;
}

// An absent name raises, where GetNamedPath gives null, since a point has no value that could
// stand for "none".
OmbraEngine::Vector2 MapDefinition::GetNamedPoint(Ref<quarn::String> name)
{
    return namedPoints->Get(name);
}

// The two indexes fail differently: `list` is checked by the array (IndexOutOfRangeException), `n`
// by the list inside it (ArgumentOutOfRangeException).
Ref<MapRule> MapDefinition::GetReward(std::int32_t list, std::int32_t n)
{
    return (*rewardLists[list])[n];
}

std::int32_t MapDefinition::GetRewardCount(std::int32_t list)
{
    return rewardLists[list]->Count();
}

// Searches in asset order, so of two options of one kind the earlier is returned. FinishLoading
// uses it purely as a test of presence.
Ref<MapRule> MapDefinition::FindReward(std::int32_t list, std::int32_t kind)
{
    for (const Ref<MapRule>& option : *rewardLists[list])
        if (static_cast<std::int32_t>(option->Kind) == kind)
            return option;
    return nullptr;
}

// A startZoom of 2 gives (3, 1.5); the second value is the same for every map.
OmbraEngine::Vector2 MapDefinition::GetStartZoomRange()
{
    return Vector2(startZoom * kStartZoomFactor, kStartZoomFactor);
}

}  // namespace Game

// Stands outside the namespace and names both classes in full. MapLeaderboard, whose objects
// FinishLoading creates, is defined to the runtime here too.
QUARN_DEFINE(Game::MapDefinition);
QUARN_DEFINE(Game::MapLeaderboard);
