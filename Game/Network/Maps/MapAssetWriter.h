#pragma once
// MapAssetWriter: a MapDefinition as its map asset, the form
// MapDefinition::Read reads (MapDefinition.h lists it), every record through
// its own writer. The map compiler writes the game's maps with it; the tests
// write their maps from tables.
//
// - The theme and the train set are written by name (the theme's id, the
//   set's name), the empty text when the map has none; id, source name and
//   music graph name as the empty text when null; a null leaderboard or
//   locale name as absent.
// - A map without water writes the 4-byte empty block; a map without named
//   paths writes count 0.
// - The theme must already be the map's: a region's record holds its edge
//   mesh only when the theme's region style has an edge.
// - A region whose meshes cannot be built (an outline that does not
//   triangulate) raises InvalidOperationException naming it: what was
//   written is then no map.
// Main thread only.

#include "Game/Network/Maps/MapDefinition.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapAssetWriter final : public quarn::Object
{
public:
    static void Write(quarn::Ref<MapDefinition> map, quarn::Ref<quarn::BinaryWriter> writer);
    // The asset's bytes.
    static quarn::Ref<quarn::Array<std::uint8_t>> ToBytes(quarn::Ref<MapDefinition> map);

    QUARN_CLASS("Game", MapAssetWriter, quarn::Object)
    {
        QUARN_METHOD(Write);
        QUARN_METHOD(ToBytes);
    }
};

}  // namespace Game
