#pragma once
// Leaderboard: the game's model of one board of the platform's game
// service, as the platform services read and submit it: its id, the map and
// mode of a map board or the text of a challenge (weekly) board, its
// loading state and its rows in rank order.
//
// It stands beside Platform (this folder) because each calls the other: the
// platform's submission and score reconciliation take a board, and a
// board's refresh asks the platform. The leaderboard panel, a screen, stays
// with the screens.
//
// Contract:
// - A challenge board (challengeText set) is read with the one-week scope;
//   the player's result on it is kept under its id (ScoreRecord).
// - Rows keep the order they were added in; FindPlayerEntry is the first
//   of kind kPlayerRow.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class LeaderboardState : std::int32_t
{
    Idle = 0,
    WaitingForService = 1,
    Loading = 2,
    Loaded = 3,
    Stale = 4,
    Failed = 5,
};
QUARN_ENUM("Game", LeaderboardState);

class LeaderboardEntry final : public quarn::Object
{
public:
    static constexpr std::int32_t kPlayerRow = 1;

    LeaderboardEntry(quarn::Ref<quarn::String> name, std::int32_t rowKind, std::int32_t rowScore, std::int32_t rowRank)
        : playerName(name), kind(rowKind), score(rowScore), rank(rowRank)
    {
    }

    quarn::Ref<quarn::Object> owner;
    quarn::Ref<quarn::String> playerName;
    std::int32_t kind;
    std::int32_t score;
    std::int32_t rank;
    float value = 0.0f;

    std::int32_t GetKind() { return kind; }
    std::int32_t GetScore() { return score; }
    std::int32_t GetRank() { return rank; }
    quarn::Ref<quarn::String> GetPlayerName() { return playerName; }

    QUARN_CLASS("Game", LeaderboardEntry, quarn::Object);
};

class Leaderboard final : public quarn::Object
{
public:
    using EntryList = quarn::List<quarn::Ref<LeaderboardEntry>>;

    // A challenge board: its id on the service and the challenge's text.
    Leaderboard(quarn::Ref<quarn::String> boardId, quarn::Ref<quarn::String> challenge);

    quarn::Ref<quarn::String> id;
    quarn::Ref<quarn::String> title;
    quarn::Ref<quarn::String> mapId;
    quarn::Ref<quarn::String> challengeText;
    std::int32_t mode = 0;
    std::int32_t playerScore = 0;
    LeaderboardState state = LeaderboardState::Idle;
    quarn::Ref<EntryList> entries = quarn::New<EntryList>();

    quarn::Ref<quarn::String> GetId() { return id; }
    quarn::Ref<quarn::String> GetMapId() { return mapId; }
    quarn::Ref<quarn::String> GetChallengeText() { return challengeText; }
    std::int32_t GetMode() { return mode; }
    LeaderboardState GetState() { return state; }
    bool IsChallenge() { return static_cast<bool>(challengeText); }
    std::int32_t GetEntryCount() { return entries->Count(); }
    // Outside 0 .. count - 1, ArgumentOutOfRangeException.
    quarn::Ref<LeaderboardEntry> GetEntry(std::int32_t index) { return (*entries)[index]; }
    quarn::Ref<LeaderboardEntry> FindPlayerEntry();
    bool HasPlayerEntry() { return static_cast<bool>(FindPlayerEntry()); }

    QUARN_CLASS("Game", Leaderboard, quarn::Object);
};

}  // namespace Game
