#pragma once
// MapDefinition: one playable map, read once from its map asset (Read) and
// shared, read-only, by every world built on it. The map catalogue
// (MapCatalog) loads them at start-up; MapAssetWriter writes the same form.
//
// The asset, little-endian (int32 and float32 of 4 bytes, a Boolean as one
// byte, a text as its UTF-8 byte count in 7-bit groups then the bytes), in
// reading order:
//    1 id                      text
//    2 sourceName              text
//    3 nameTextId              int32
//    4 thirdTextId             int32
//    5 captionTextId           int32
//    6 leaderboardName         bool, then a text when true (else null)
//    7 localeName              bool, then a text when true (else null)
//    8 theme                   text: the theme catalogue's theme of that id,
//                              null when it has none
//    9 order                   int32 (negative: not in the catalogue's list)
//   10 hiddenInList            bool
//   11 unlockLists[0..2]       three times: int32 n, n texts
//   12 lineColourCount         int32
//   13 itemStyle               int32
//   14 sizeHint                float x, y
//   15 focusRect               float x, y, width, height
//   16 startZoom, endZoom, zoomCurveA, zoomCurveB   float each
//   17 zoomStartDay, zoomDays  int32 each
//   18 previewA, previewB      float each
//   19 startingItems           int32 n, n int32
//   20 rewardLists[0..1]       twice: int32 n, n MapRule records (an option
//                              of the weekly reward: kind, limit as Target,
//                              amount as Order, weight as Scale, from-week
//                              as Param)
//   21 presetStations          int32 n, n StationDefinition records
//   22 namedPoints             int32 n, n times: text, float x, float y
//   23 vehicleSpecs            text: TrainSetCatalogue::Find of that name
//   24 stationCapacity, interchangeCapacity   int32 each
//   25 scale                   float
//   26 stopFlag                bool
//   27 elementSize             float
//   28 namedPaths              int32 n; n times: text, MapCameraPath record
//                              (the dictionary only when n > 0, else null)
//   29 waves                   int32 n, n MapScheduleEntry records
//   30 specialTypes            int32 n, n int32
//   31 minGapHours             int32
//   32 zoneDefs                int32 n, n SpawnZoneDef records
//   33 areaFeatures            int32 n, n MapRegionDef records (their edge
//                              mesh depends on the theme, read before)
//   34 detailMeshes            int32 n, n MeshData records
//   35 musicGraphName          text
//   36 previewRect             float x, y, width, height
//   37 iconMeshC, D, E, A, B   five times: bool, then a MeshData record
//   38 markerKinds/Meshes      int32 n, n times: int32 kind, MeshData record
//   39 water                   the BarrierIndex block (4 bytes when empty)
// Bytes after the water block are ignored. A text read as empty stays empty.
//
// Read's failures, each a managed exception the catalogue turns into one
// naming the asset and the byte offset:
// - counts are checked against the bytes left before anything is sized
//   (IOException); data cut short raises EndOfStreamException, a bad text
//   length the reader's FormatException or IOException;
// - a record its own reader refuses (a mesh, an outline, a preset stop, the
//   water block) raises IOException: a map missing one of its meshes would
//   read the rest of its bytes as something else;
// - regions are drawn in the theme's region style: a map with regions whose
//   theme is unknown, or has no such style, raises IOException.
// After reading, usesKind5 tells whether a starting item or a reward option
// of either list is of item kind 5.
//
// CheckEntry (i) is true when unlockLists[i] is empty or the player holds
// one of its achievements (g_AchievementHeldQuery, which the profile store
// installs; without it nothing is held).
// Score boards: FinishLoading gives a map whose leaderboardName is set one
// MapLeaderboard for mode 0 and one for mode 2 (GetLeaderboardId and
// GetLeaderboardName of the mode); every other mode, and a map without the
// name, has none (GetLeaderboard answers null).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapRule.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/Network/Maps/MapLeaderboard.h"
#include "Game/Network/Maps/PresetLine.h"
#include "Game/Network/Maps/SpawnZoneDef.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Services/Gameplay/MapRegionDef.h"
#include "Game/Services/Gameplay/MapScheduleEntry.h"
#include "Game/Simulation/Map/MapCameraPath.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// Whether the player holds the achievement of an id; the profile store
// installs it, null reads false.
using AchievementHeldQuery = bool (*)(quarn::Ref<quarn::String> achievementId);
inline AchievementHeldQuery g_AchievementHeldQuery = nullptr;

class MapDefinition final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Rect = OmbraEngine::Rect;
    using TextList = quarn::List<quarn::Ref<quarn::String>>;
    using IntList = quarn::List<std::int32_t>;
    using RewardList = quarn::List<quarn::Ref<MapRule>>;
    using MeshList = quarn::List<quarn::Ref<MeshData>>;
    using PathTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<MapCameraPath>>;
    using PointTable = quarn::Dictionary<quarn::Ref<quarn::String>, Vector2>;
    using BoardTable = quarn::Dictionary<std::int32_t, quarn::Ref<MapLeaderboard>>;

    static constexpr std::int32_t kRewardListCount = 2;
    static constexpr std::int32_t kUnlockListCount = 3;
    // The item kind whose presence usesKind5 reports.
    static constexpr std::int32_t kKind5 = 5;
    // The start zoom range's factor and upper end.
    static constexpr float kStartZoomFactor = 1.5f;
    // Between the map's name and its name in its own language.
    static constexpr const char* kNameSeparator = " / ";
    // The modes that have a score board, and what the expert board (mode 2)
    // adds to the base name: a suffix to its title and one to its id. The id
    // is the base name in lower case, spaces made underscores and the two
    // marks below removed ("St. John's Wood" gives "st_johns_wood").
    static constexpr std::int32_t kClassicBoardMode = 0;
    static constexpr std::int32_t kExpertBoardMode = 2;
    static constexpr const char* kExpertTitleSuffix = " (Expert)";
    static constexpr const char* kExpertIdSuffix = "_expert";
    static constexpr char16_t kIdDroppedMarkA = u'.';
    static constexpr char16_t kIdDroppedMarkB = u'\'';

    quarn::Ref<quarn::List<quarn::Ref<SpawnZoneDef>>> zoneDefs;
    quarn::Ref<PathTable> namedPaths;
    quarn::Ref<MeshList> detailMeshes;
    quarn::Ref<quarn::List<quarn::Ref<MeshNode>>> detailNodes;
    quarn::Ref<quarn::List<quarn::Ref<MapRegionDef>>> areaFeatures;
    quarn::Ref<BarrierIndex> water;
    quarn::Ref<quarn::List<quarn::Ref<StationDefinition>>> presetStations;
    quarn::Ref<IntList> startingItems;
    quarn::Ref<quarn::Array<quarn::Ref<RewardList>>> rewardLists;
    bool usesKind5 = false;
    quarn::Ref<PointTable> namedPoints;
    quarn::Ref<quarn::List<quarn::Ref<MapScheduleEntry>>> waves;
    quarn::Ref<IntList> specialTypes;
    std::int32_t minGapHours = 0;
    quarn::Ref<BoardTable> leaderboards;
    quarn::Ref<quarn::Array<quarn::Ref<TextList>>> unlockLists;
    Rect previewRect;
    quarn::Ref<quarn::List<quarn::Ref<StationDefinition>>> presetModeStations;
    quarn::Ref<quarn::List<quarn::Ref<PresetLine>>> presetModeLines;
    quarn::Ref<MeshList> markerMeshes;
    quarn::Ref<IntList> markerKinds;
    quarn::Ref<MeshData> iconMeshA;
    quarn::Ref<MeshData> iconMeshB;
    quarn::Ref<MeshData> iconMeshC;
    quarn::Ref<MeshData> iconMeshD;
    quarn::Ref<MeshData> iconMeshE;
    float startZoom = 0.0f;
    float endZoom = 0.0f;
    float zoomCurveA = 0.0f;
    float zoomCurveB = 0.0f;
    std::int32_t zoomStartDay = 0;
    std::int32_t zoomDays = 0;
    std::int32_t stationCapacity = 0;
    // Not part of the stored map: a rule a map's game sets.
    bool fastTransfer = false;
    std::int32_t interchangeCapacity = 0;
    float scale = 0.0f;
    bool stopFlag = false;
    float elementSize = 0.0f;
    quarn::Ref<quarn::String> id;
    quarn::Ref<quarn::String> sourceName;
    quarn::Ref<quarn::String> reservedText;
    std::int32_t nameTextId = 0;
    std::int32_t captionTextId = 0;
    std::int32_t thirdTextId = 0;
    quarn::Ref<quarn::String> leaderboardName;
    quarn::Ref<quarn::String> localeName;
    quarn::Ref<MapTheme> theme;
    std::int32_t order = 0;
    bool hiddenInList = false;
    Vector2 sizeHint;
    Rect focusRect;
    float previewB = 0.0f;
    float previewA = 0.0f;
    std::int32_t itemStyle = 0;
    std::int32_t lineColourCount = 0;
    quarn::Ref<quarn::String> musicGraphName;
    quarn::Ref<TrainSet> vehicleSpecs;
    // Not part of the stored map: a card title in the secondary text colour.
    std::int32_t titleVariant = 0;

    // Every list empty (no named paths), no texts, theme or train set.
    MapDefinition();

    // The map of an asset's bytes, from where the reader stands; see above.
    static quarn::Ref<MapDefinition> Read(quarn::Ref<quarn::BinaryReader> reader);
    // What is worked out after reading: usesKind5 from the lists, and the
    // score boards from leaderboardName.
    void FinishLoading();

    // ---- Field accessors -------------------------------------------------------------
    quarn::Ref<quarn::List<quarn::Ref<SpawnZoneDef>>> GetZoneDefs() { return zoneDefs; }
    quarn::Ref<PathTable> GetNamedPaths() { return namedPaths; }
    quarn::Ref<MeshList> GetDetailMeshes() { return detailMeshes; }
    quarn::Ref<quarn::List<quarn::Ref<MeshNode>>> GetDetailNodes() { return detailNodes; }
    quarn::Ref<quarn::List<quarn::Ref<MapRegionDef>>> GetAreaFeatures() { return areaFeatures; }
    quarn::Ref<BarrierIndex> GetWater() { return water; }
    quarn::Ref<quarn::List<quarn::Ref<StationDefinition>>> GetPresetStations() { return presetStations; }
    quarn::Ref<IntList> GetStartingItems() { return startingItems; }
    quarn::Ref<RewardList> GetRewardList(std::int32_t list) { return (*rewardLists)[list]; }
    bool UsesKind5() { return usesKind5; }
    quarn::Ref<PointTable> GetNamedPoints() { return namedPoints; }
    quarn::Ref<quarn::List<quarn::Ref<MapScheduleEntry>>> GetWaves() { return waves; }
    quarn::Ref<IntList> GetSpecialTypes() { return specialTypes; }
    std::int32_t GetMinGapHours() { return minGapHours; }
    quarn::Ref<TextList> GetUnlockList(std::int32_t index) { return (*unlockLists)[index]; }
    Rect GetPreviewRect() { return previewRect; }
    quarn::Ref<quarn::List<quarn::Ref<StationDefinition>>> GetPresetModeStations() { return presetModeStations; }
    quarn::Ref<quarn::List<quarn::Ref<PresetLine>>> GetPresetModeLines() { return presetModeLines; }
    quarn::Ref<MeshList> GetMarkerMeshes() { return markerMeshes; }
    quarn::Ref<IntList> GetMarkerKinds() { return markerKinds; }
    quarn::Ref<MeshData> GetIconMeshA() { return iconMeshA; }
    quarn::Ref<MeshData> GetIconMeshB() { return iconMeshB; }
    quarn::Ref<MeshData> GetIconMeshC() { return iconMeshC; }
    quarn::Ref<MeshData> GetIconMeshD() { return iconMeshD; }
    quarn::Ref<MeshData> GetIconMeshE() { return iconMeshE; }
    float GetStartZoom() { return startZoom; }
    float GetEndZoom() { return endZoom; }
    float GetZoomCurveA() { return zoomCurveA; }
    float GetZoomCurveB() { return zoomCurveB; }
    std::int32_t GetZoomStartDay() { return zoomStartDay; }
    std::int32_t GetZoomDays() { return zoomDays; }
    std::int32_t GetStationCapacity() { return stationCapacity; }
    // Every passenger of a stop alights and boards on one beat.
    bool GetFastTransfer() { return fastTransfer; }
    void SetFastTransfer(bool on) { fastTransfer = on; }
    std::int32_t GetInterchangeCapacity() { return interchangeCapacity; }
    float GetScale() { return scale; }
    bool GetStopFlag() { return stopFlag; }
    float GetElementSize() { return elementSize; }
    quarn::Ref<quarn::String> GetId() { return id; }
    quarn::Ref<quarn::String> GetSourceName() { return sourceName; }
    quarn::Ref<quarn::String> GetReservedText() { return reservedText; }
    std::int32_t GetNameTextId() { return nameTextId; }
    std::int32_t GetCaptionTextId() { return captionTextId; }
    std::int32_t GetThirdTextId() { return thirdTextId; }
    quarn::Ref<quarn::String> GetLeaderboardBaseName() { return leaderboardName; }
    quarn::Ref<quarn::String> GetLocaleName() { return localeName; }
    quarn::Ref<MapTheme> GetTheme() { return theme; }
    void SetTheme(quarn::Ref<MapTheme> value) { theme = value; }
    std::int32_t GetOrder() { return order; }
    bool IsHiddenInList() { return hiddenInList; }
    Vector2 GetSizeHint() { return sizeHint; }
    Rect GetFocusRect() { return focusRect; }
    float GetPreviewA() { return previewA; }
    float GetPreviewB() { return previewB; }
    std::int32_t GetItemStyle() { return itemStyle; }
    std::int32_t GetLineColourCount() { return lineColourCount; }
    quarn::Ref<quarn::String> GetMusicGraphName() { return musicGraphName; }
    quarn::Ref<TrainSet> GetVehicleSpecs() { return vehicleSpecs; }

    // ---- Questions -------------------------------------------------------------------
    // The name text in the current locale table.
    LocalizedString GetDisplayName();
    // The name text in the table of the map's own locale (localeName); an
    // empty result (no text, no locale) when the map has none or no loaded
    // locale has that name.
    LocalizedString GetLocalName();
    // The name, and after kNameSeparator the local name when there is one
    // that differs, for the map selection.
    quarn::Ref<quarn::String> GetNameLine();
    // Whether unlockLists[index] holds the id (ordinal); an index outside
    // 0-2 raises IndexOutOfRangeException.
    bool HasUnlock(std::int32_t index, quarn::Ref<quarn::String> achievementId);
    // Whether the map is open at index i (a game mode 0-2; outside,
    // IndexOutOfRangeException).
    bool CheckEntry(std::int32_t index);
    // Marker shape n and its kind; null and -1 for n negative or past the end.
    quarn::Ref<MeshData> GetMarkerMesh(std::int32_t n);
    std::int32_t GetMarkerKind(std::int32_t n);
    // Null when absent or when the map has no named paths.
    quarn::Ref<MapCameraPath> GetNamedPath(quarn::Ref<quarn::String> name);
    // KeyNotFoundException when absent.
    Vector2 GetNamedPoint(quarn::Ref<quarn::String> name);
    // Entry n of reward list `list` (0 or 1; outside, IndexOutOfRange or
    // ArgumentOutOfRange), the list's count, and its first option of an
    // item kind (null when none).
    quarn::Ref<MapRule> GetReward(std::int32_t list, std::int32_t n);
    std::int32_t GetRewardCount(std::int32_t list);
    quarn::Ref<MapRule> FindReward(std::int32_t list, std::int32_t kind);
    // (startZoom × 1.5, 1.5).
    Vector2 GetStartZoomRange();
    // The map's score board of a game mode, null when it has none.
    quarn::Ref<MapLeaderboard> GetLeaderboard(std::int32_t mode);
    // The service id and the title of the mode's board, made from
    // leaderboardName (null without one).
    quarn::Ref<quarn::String> GetLeaderboardId(std::int32_t mode);
    quarn::Ref<quarn::String> GetLeaderboardName(std::int32_t mode);

    // ---- What the menu's map card draws ------------------------------------------------
    // The requirement of index i (a game mode) as a sentence of the current
    // table: empty when the map is open there without conditions. The
    // list's last achievement gives the frame and its count: passengers
    // (4048) for a score, whole weeks (4050, week c / 7 + 1) for a day count
    // that is a multiple of 7, days (4052) otherwise; the frame one above
    // when that achievement is this map's own, naming this map, else the
    // list's maps joined with the list texts (4054-4056). An id the
    // catalogue lacks adds no name and decides nothing; with none that it
    // has, the text is empty.
    LocalizedString DescribeEntry(std::int32_t index);
    // Map names as one list of the table: one unchanged, two through 4055,
    // more folded pairwise through 4054 and the last pair through 4056.
    static quarn::Ref<quarn::String> JoinNames(quarn::Ref<LocaleInfo> table, quarn::Ref<TextList> names);
    std::int32_t get_TitleVariant() { return titleVariant; }
    std::int32_t get_DescriptionKey() { return captionTextId; }
    // The map's extent: its preview rectangle, or, for a map without one
    // (width 0), the rectangle that encloses the area outlines' points
    // (empty without areas).
    Rect get_Bounds();
    // The map's optional shape layers: none of our maps has one.
    quarn::Ref<MeshData> get_LayerShape1() { return nullptr; }
    quarn::Ref<MeshData> get_LayerShape2() { return nullptr; }
    quarn::Ref<MeshData> get_LayerShape3() { return nullptr; }
    // The inputs of the combined outline (ShapeLibrary::CombineOutline): the
    // areas' drawn outlines, and the band width, the value of the theme's
    // outline style (its first style, else its region style; 0 without one).
    quarn::Ref<quarn::List<quarn::Ref<PointPath>>> get_OutlineShape();
    float get_OutlineDetail();
    // The areas (the map's regions): their fill meshes (null for one that
    // cannot be filled) and colour index in the theme, 0 for the theme's main
    // colour and 1 for the region style's colour.
    std::int32_t get_AreaCount() { return areaFeatures->Count(); }
    quarn::Ref<MeshData> GetAreaShape(std::int32_t index);
    std::int32_t GetAreaColourIndex(std::int32_t index);

    // Described in MapDefinition.cpp.
    QUARN_CLASS("Game", MapDefinition, quarn::Object);
};

}  // namespace Game
