#pragma once
// MapLeaderboard: one score board of a map, as the map names it: the map's
// id, the board's id on the game service, the title shown for it and the
// game mode it ranks. A map whose asset names a board base name has two,
// for modes 0 and 2 (MapDefinition::GetLeaderboard); mode 1 keeps no score
// to rank.
//
// The game's live model of the board (its rows and loading state, the
// services' Leaderboard, on a floor above) is made on first use and kept in
// Model, so every page and game of one process shares one per board.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapLeaderboard final : public quarn::Object
{
public:
    MapLeaderboard(quarn::Ref<quarn::String> boardMapId, quarn::Ref<quarn::String> boardId,
                   quarn::Ref<quarn::String> boardTitle, std::int32_t boardMode)
        : mapId(boardMapId), id(boardId), title(boardTitle), mode(boardMode)
    {
    }

    quarn::Ref<quarn::String> mapId;
    quarn::Ref<quarn::String> id;
    quarn::Ref<quarn::String> title;
    std::int32_t mode;
    quarn::Ref<quarn::Object> Model;

    quarn::Ref<quarn::String> GetMapId() { return mapId; }
    quarn::Ref<quarn::String> GetId() { return id; }
    quarn::Ref<quarn::String> GetTitle() { return title; }
    std::int32_t GetMode() { return mode; }
    quarn::Ref<quarn::Object> GetModel() { return Model; }
    void SetModel(quarn::Ref<quarn::Object> model) { Model = model; }

    QUARN_CLASS("Game", MapLeaderboard, quarn::Object)
    {
        QUARN_FIELD(mapId);
        QUARN_FIELD(id);
        QUARN_FIELD(title);
        QUARN_FIELD(mode);
        QUARN_FIELD(Model, quarn::FieldFlags::Private);
        QUARN_METHOD(GetMapId);
        QUARN_METHOD(GetId);
        QUARN_METHOD(GetTitle);
        QUARN_METHOD(GetMode);
        QUARN_METHOD(GetModel);
        QUARN_METHOD(SetModel);
    }
};

}  // namespace Game
