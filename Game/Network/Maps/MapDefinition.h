#pragma once
// MapDefinition: one playable map, read once from its map asset and shared,
// read-only, by every world built on it.
//
// Built ahead of the map reader: this holds the theme the map is drawn in,
// which the map's own records (its regions' meshes) depend on; the other
// fields, the reader, the writer and the catalogue come with the map
// format. Main thread only.

#include "Game/App/Data/MapTheme.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapDefinition final : public quarn::Object
{
public:
    quarn::Ref<MapTheme> theme;

    MapDefinition() = default;

    quarn::Ref<MapTheme> GetTheme() { return theme; }
    void SetTheme(quarn::Ref<MapTheme> value) { theme = value; }

    QUARN_CLASS("Game", MapDefinition, quarn::Object)
    {
        QUARN_FIELD(theme);
        QUARN_METHOD(GetTheme);
        QUARN_METHOD(SetTheme);
    }
};

}  // namespace Game
