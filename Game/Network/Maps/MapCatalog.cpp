/*
 * Loads the game's map assets and keeps them in two lists: allMaps in the order they were added,
 * and maps sorted by each map's order value. LoadAll picks the asset names for the current
 * setting, reads each through LoadMap and files it through Add. A missing asset is noted and
 * skipped, while one that cannot be read raises and ends the loading. The file also installs the
 * query that finds the maps an achievement unlocks.
 */
#include "Game/Network/Maps/MapCatalog.h"

#include <string>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace
{
// An achievement's definition lists the maps it unlocks through this
// (AchievementCatalogue.h); installed while the library is loaded.
[[maybe_unused]] const bool s_MapsUsingAchievementQueryInstalled = [] {
    // The catalogue is fetched when the query is called, not when it is installed, so loading the
    // library does not create one. The caller gets a new list each time, empty when no map
    // matches.
    g_MapsUsingAchievementQuery = [](Ref<quarn::String> achievementId, std::int32_t ruleIndex) {
        auto found = quarn::New<AchievementDef::MapList>();
        Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
        for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        {
            Ref<MapDefinition> map = catalogue->GetMap(i);
            if (map->HasUnlock(ruleIndex, achievementId))
                found->Add(map);
        }
        return found;
    };
    return true;
}();
}  // namespace

void MapCatalog::QuarnDescribe(quarn::ClassBuilder<MapCatalog>& quarnBuilder)
{
    QUARN_FIELD(allMaps);
    QUARN_FIELD(maps);
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(ResetInstance);
    QUARN_METHOD(LoadAll);
    QUARN_METHOD(LoadMap);
    QUARN_METHOD(Add);
    QUARN_METHOD(GetMapCount);
    QUARN_METHOD(GetMap);
    QUARN_METHOD(FindById);
    QUARN_METHOD(ChosenAlternative);
}

Ref<MapCatalog> MapCatalog::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<MapCatalog>();
    return s_Instance;
}

// A negative alternative keeps the table's own second name and adds alternative 1 right after it,
// so the list grows by one. Otherwise the second name is replaced and the length stays: 0 takes
// alternative 0, any higher number alternative 1.
std::vector<std::string_view> MapCatalog::AssetNames(std::int32_t alternative)
{
    std::vector<std::string_view> names(MapDataKeys::kMapAssetNames.begin(), MapDataKeys::kMapAssetNames.end());
    const auto second = names.begin() + MapDataKeys::kSecondMapIndex;
    if (alternative < 0)
        names.insert(second + 1, MapDataKeys::kSecondMapAlternatives[1]);
    else
        *second = MapDataKeys::kSecondMapAlternatives[alternative == 0 ? 0 : 1];
    return names;
}

// Without an application the answer is -1, which makes AssetNames list the additional second map
// as well.
std::int32_t MapCatalog::ChosenAlternative()
{
    if (OmbraEngine::Object::op_Equality(g_ApplicationHooks.GetApplication(), nullptr))
        return -1;
    return BuildSwitches::kA ? 1 : 0;
}

// Both lists are emptied first, so loading again does not double the maps. The result is true even
// when assets were missing; a failed read shows as an exception instead.
bool MapCatalog::LoadAll()
{
    const float started = OmbraEngine::Time::get_realtimeSinceStartup();
    allMaps->Clear();
    maps->Clear();
    for (std::string_view name : AssetNames(ChosenAlternative()))
    {
        Ref<MapDefinition> map = LoadMap(quarn::Str(name));
        if (!map)
        {
            // The game's debug log, as for every note of the loading: the
            // list names more maps than a build ships.
            DebugLog::Log(quarn::Str("The map asset '" + std::string(MapDataKeys::kMapResourcePrefix) +
                                     std::string(name) + "' is not there; the catalogue goes on without it"));
            continue;
        }
        Add(map);
    }
    DebugLog::Log(
        quarn::Str("Maps loaded in " + std::to_string(OmbraEngine::Time::get_realtimeSinceStartup() - started) + " s"));
    return true;
}

void MapCatalog::Add(Ref<MapDefinition> map)
{
    allMaps->Add(map);
    // A map with a negative order is left out of the sorted list but stays in allMaps, so FindById
    // still finds it.
    if (map->order < 0)
        return;
    std::int32_t at = 0;
    // The strict comparison stops at the first equal order, so a newcomer goes before maps of the
    // same order. With orders 1, 3, 5 in the list, another 3 is inserted at index 1, ahead of the
    // older 3.
    while (at < maps->Count() && (*maps)[at]->order < map->order)
        ++at;
    maps->Insert(at, map);
}

// Null means that the asset is not there; an asset that is there but cannot be read raises
// IOException.
Ref<MapDefinition> MapCatalog::LoadMap(Ref<quarn::String> name)
{
    DebugLog::Log(name);
    const std::string path = std::string(MapDataKeys::kMapResourcePrefix) + name->ToUtf8();
    Ref<OmbraEngine::TextAsset> asset = quarn::As<OmbraEngine::TextAsset>(
        OmbraEngine::Resources::Load(quarn::Str(path), quarn::TypeOf<OmbraEngine::TextAsset>()));
    if (OmbraEngine::Object::op_Equality(asset, nullptr))
        return nullptr;
    Ref<quarn::Array<std::uint8_t>> bytes = asset->get_bytes();
    // An asset without bytes is read as an empty array, so the stream always has an array behind
    // it.
    auto stream = quarn::New<quarn::MemoryStream>(bytes ? bytes : quarn::Array<std::uint8_t>::New(0), false);
    auto reader = quarn::New<quarn::BinaryReader>(stream);
    Ref<MapDefinition> map;
    try
    {
        map = MapDefinition::Read(reader);
    }
    catch (const quarn::ManagedException& e)
    {
        // Position and message are taken before the reader is closed, as closing it may close the
        // stream too. The offset is where reading stopped, which can lie past the bad value: a
        // count at byte 100 refused by ReadRecordCount is reported at byte 104.
        const std::int64_t offset = stream->get_Position();
        const std::string reason = e.GetException()->get_Message()->ToUtf8();
        reader->Close();
        quarn::Throw<quarn::IOException>("The map asset '" + path + "' cannot be read at byte " +
                                         std::to_string(offset) + ": " + reason);
    }
    reader->Close();
    // Unloaded only now, once the whole map has been read from its bytes.
    OmbraEngine::Resources::UnloadAsset(asset);
    return map;
}

Ref<MapDefinition> MapCatalog::FindById(Ref<quarn::String> id)
{
    if (!id)
        return nullptr;
    // Maps without an id are passed over, and if two share one, the map added first is returned.
    for (const Ref<MapDefinition>& map : *allMaps)
        if (map->id && quarn::String::Equals(map->id.Get(), id.Get()))
            return map;
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::MapCatalog);
