#pragma once
// MapCatalog: every map of the game, loaded once at start-up from the map
// assets (engine text resources under MapDataKeys::kMapResourcePrefix),
// listed for the menus and found by id for saved games, the menu's live map
// and the tutorial.
//
//   quarn::Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
//   catalogue->LoadAll();
//   quarn::Ref<MapDefinition> menu = catalogue->FindById(quarn::Str(MapDataKeys::kMenuMapId));
//
// Contract:
// - One catalogue per process (GetInstance makes it empty on first use).
// - LoadAll loads the assets of AssetNames in order (LoadMap) and returns
//   true; loading again starts afresh. A name without an asset is noted in
//   the game's debug log (which this build discards: the list names more
//   maps than a build ships, and the player starts without warnings) and
//   skipped. Every map joins allMaps in load order; a map of order 0 or more
//   also joins maps before the first entry whose order is at least its own
//   (so of two maps of one order the later-loaded comes first). A map that
//   cannot be read ends the loading with the reader's error (IOException
//   naming the asset and the byte offset it reached); the maps before it
//   stay loaded.
// - The second name is one of two alternatives: with an application
//   controller (ApplicationHooks) the build switch A picks it (off: the
//   first); without one both are loaded.
// - LoadMap (name): the map of one asset, null when there is none; the
//   asset's reader is closed whether the read succeeds or not.
// - GetMap (i) indexes maps (an index outside raises
//   ArgumentOutOfRangeException); FindById looks through allMaps
//   (ordinal), so a map of negative order is found only there.
// Main thread only; maps are never unloaded.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Game/Network/Maps/MapDefinition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapCatalog final : public quarn::Object
{
public:
    using MapList = quarn::List<quarn::Ref<MapDefinition>>;

    quarn::Ref<MapList> allMaps;
    quarn::Ref<MapList> maps;

    MapCatalog() : allMaps(quarn::New<MapList>()), maps(quarn::New<MapList>()) {}

    static quarn::Ref<MapCatalog> GetInstance();
    // Forgets the shared catalogue (tests load it again from their data).
    static void ResetInstance() { s_Instance = nullptr; }

    bool LoadAll();
    static quarn::Ref<MapDefinition> LoadMap(quarn::Ref<quarn::String> name);
    // Files a loaded map as LoadAll does.
    void Add(quarn::Ref<MapDefinition> map);

    std::int32_t GetMapCount() { return maps->Count(); }
    quarn::Ref<MapDefinition> GetMap(std::int32_t index) { return (*maps)[index]; }
    quarn::Ref<MapDefinition> FindById(quarn::Ref<quarn::String> id);

    // The asset names LoadAll loads for an alternative of the second map (0
    // or 1; -1 both), and the alternative this program loads.
    static std::vector<std::string_view> AssetNames(std::int32_t alternative);
    static std::int32_t ChosenAlternative();

    // Described in MapCatalog.cpp.
    QUARN_CLASS("Game", MapCatalog, quarn::Object);

private:
    static inline quarn::Ref<MapCatalog> s_Instance;
};

}  // namespace Game
