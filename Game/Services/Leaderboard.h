#pragma once
// Leaderboard: the game's model of one board of the platform's game
// service, as the platform services read and submit it: its id, the map and
// mode of a map board or the text of a challenge (weekly) board, its
// loading state and its rows in rank order.
//
// It stands beside Platform (this folder) because each calls the other: the
// platform's submission and score reconciliation take a board, and a
// board's refresh asks the platform. The leaderboard panel
// (LeaderboardPanel.h) draws one board and rebuilds on its Changed event.
//
// Contract:
// - A challenge board (challengeText set) is read with the one-week scope;
//   the player's result on it is kept under its id (ScoreRecord).
// - Rows are kept in rank order: AddEntry inserts before the first row of a
//   higher rank and drops a row whose rank is present; FindPlayerEntry is
//   the first of kind kPlayerRow.
// - Finish: loaded (state 3), or failed (state 5, total -1); then Changed
//   is raised. NeedsRefresh is true in states 0, 4 and 5.
// - PutLocalScore puts the player's own row, in place of the one there, at
//   the rank just below the rows that score more; no service call.
// - Construction subscribes OnServiceStateChanged to the current platform's
//   StateChanged (without a current platform it follows none), through a
//   link that holds the board weakly: a board nobody holds any longer is
//   collected, and its link leaves the platform's event (at the board's
//   finaliser, or at the next report that finds the board gone). Detach
//   removes the subscription at once.
// - A map board (map, mode) takes the map's id, the id and title of the
//   map's board of that mode and the mode. ForMap gives the one shared
//   board of a map's MapLeaderboard (made on first use), null for a mode
//   without one.
// - Refresh: true without a request in states 1-3; while the platform is not
//   signed in (5) the board waits (1) and answers false; otherwise it is
//   Loading (2) and the platform's answer to RequestBoard is returned. The
//   platform is asked while the board is still in its old state (so that
//   one that fills only boards needing it fills this one), and the board
//   becomes Loading after, unless a load ended inside the request.
// - OnServiceStateChanged: signed in resumes a waiting board (Idle, then
//   Refresh) and raises Changed; signed in for another state does nothing.
//   Any other platform state parks a board above 1 in waiting and raises
//   Changed.
// - SubmitScore marks a loaded board stale, then submits through the
//   platform with a refresh after it.
// - InsertPlayerScore (score): the player's row moves up to the score in
//   the list at once, with an estimated rank below the listed rows; a score
//   no better than the listed one changes nothing. An eleventh row of rank
//   11 stays only when a row of rank 12 follows it.
// Main thread only.

#include <cstdint>

#include "Game/Network/Maps/MapDefinition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Platform;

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

class Leaderboard;
using LeaderboardHandler = quarn::Delegate<void(quarn::Ref<Leaderboard>)>;

// A board's subscription to the platform's state reports, holding the board
// weakly so that the platform's event keeps no board alive.
class LeaderboardServiceLink final : public quarn::Object
{
public:
    LeaderboardServiceLink(quarn::Ref<Leaderboard> board, quarn::Ref<Platform> platform);

    quarn::Ref<Platform> ServicePlatform;
    quarn::Ref<quarn::Delegate<void(quarn::Ref<Platform>)>> Handler;

    // Forwards the report to the board; without one (collected), leaves the
    // platform's event.
    void OnStateChanged(quarn::Ref<Platform> platform);
    // Leaves the platform's event (again: nothing).
    void Remove();
    quarn::Ref<Leaderboard> GetBoard() const { return Board.Get(); }

    QUARN_CLASS("Game", LeaderboardServiceLink, quarn::Object);

private:
    quarn::WeakHandle<Leaderboard> Board;
};

class Leaderboard final : public quarn::Object
{
public:
    using EntryList = quarn::List<quarn::Ref<LeaderboardEntry>>;

    // A challenge board: its id on the service and the challenge's text.
    Leaderboard(quarn::Ref<quarn::String> boardId, quarn::Ref<quarn::String> challenge);
    // A map board of a game mode.
    Leaderboard(quarn::Ref<MapDefinition> map, std::int32_t boardMode);
    ~Leaderboard() { Detach(); }

    // The shared board of the map's board of the mode, null when the map
    // (or no map) has none for it.
    static quarn::Ref<Leaderboard> ForMap(quarn::Ref<MapDefinition> map, std::int32_t boardMode);

    // The challenge title is the challenge text with its line breaks made
    // spaces.
    static constexpr std::u16string_view kTitleBreak = u"\n";
    static constexpr std::u16string_view kTitleBreakReplacement = u" ";

    quarn::Ref<quarn::String> id;
    quarn::Ref<quarn::String> title;
    quarn::Ref<quarn::String> mapId;
    quarn::Ref<quarn::String> challengeText;
    std::int32_t mode = 0;
    std::int32_t playerScore = 0;
    LeaderboardState state = LeaderboardState::Idle;
    // The number of ranked players; -1 after a failure.
    std::int32_t total = 0;
    quarn::Ref<EntryList> entries = quarn::New<EntryList>();
    // Loads finished (Finish), to tell one that ended inside a request.
    std::int32_t finishCount = 0;
    quarn::Ref<LeaderboardHandler> Changed;
    quarn::Ref<LeaderboardServiceLink> ServiceLink;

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
    std::int32_t GetTotal() { return total; }
    void SetTotal(std::int32_t value) { total = value; }
    bool NeedsRefresh();
    std::int32_t GetPlayerScore() { return playerScore; }
    void SetPlayerScore(std::int32_t score) { playerScore = score; }
    quarn::Ref<quarn::String> GetTitle() { return title; }

    void add_Changed(quarn::Ref<LeaderboardHandler> handler) { quarn::InterlockedCombine(Changed, handler); }
    void remove_Changed(quarn::Ref<LeaderboardHandler> handler) { quarn::InterlockedRemove(Changed, handler); }
    void Finish(bool success);
    void ClearEntries() { entries->Clear(); }
    void AddEntry(quarn::Ref<LeaderboardEntry> entry);
    // Removes the first row of the local player, if any.
    void RemoveLocalRow();
    void PutLocalScore(std::int32_t score);

    bool Refresh();
    void OnServiceStateChanged(quarn::Ref<Platform> platform);
    void SubmitScore(std::int32_t score, std::int32_t timeValue, bool extraValue);
    void InsertPlayerScore(std::int32_t score);
    void Detach();
    void AddChanged(quarn::Ref<LeaderboardHandler> handler) { add_Changed(handler); }
    void RemoveChanged(quarn::Ref<LeaderboardHandler> handler) { remove_Changed(handler); }

    QUARN_CLASS("Game", Leaderboard, quarn::Object);

private:
    void FollowPlatform();
};

}  // namespace Game
