#pragma once
// OfflinePlatform: the platform object that stands in for a game service
// without a network: signed in at once, boards filled with ten made-up rows
// whose scores come from fixed falling bands (kScoreBands), and the filled
// boards finished together at the next flush. It is the variant a run
// started with "-gameservice=offline" asks for.
//
// Contract:
// - Init (Initialise): the player's name kPlayerName, state SignedIn (5),
//   the start time; IsReady once more than 1 s of real time has passed.
// - RequestBoard (LoadScores) fills without force: a board in state 1, 2, 3
//   or above 5 is left alone; FillScores (forced) always clears and adds the
//   ten rows (first value 0) and queues the board. Either way true.
// - FlushPending finishes every queued board as loaded in queue order, then
//   empties the queue; Update flushes.
// - RequestLocalEntry (RemoveMarked) removes the board's first local row
//   and answers true.
// - GetLanguage (GetPreferredLanguage): the first of the device's preferred
//   languages that has a locale gives its name, else the default.
// Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "Game/Services/Platform.h"

namespace Game
{

class OfflinePlatform final : public Platform
{
public:
    using BoardList = quarn::List<quarn::Ref<Leaderboard>>;

    struct ScoreBand
    {
        std::int32_t first;
        std::int32_t end;
    };
    // Rank 1 to 10: a score in [first, end).
    static constexpr std::array<ScoreBand, 10> kScoreBands = {{
        {2500, 3000},
        {2300, 2499},
        {2100, 2299},
        {2000, 2099},
        {1950, 1999},
        {1920, 1949},
        {1900, 1919},
        {1870, 1899},
        {1860, 1869},
        {1850, 1859},
    }};
    static constexpr std::array<std::string_view, 10> kRowNames = {
        "Ada", "Brunel", "Cerdà", "Dupont", "Eiffel", "Fowler", "Gaudí", "Haussmann", "Ito", "Jacobs",
    };
    static constexpr std::string_view kPlayerName = "Offline";

    quarn::Ref<BoardList> Pending = quarn::New<BoardList>();
    float StartTime = 0.0f;

    bool Init() override;
    void Update() override { FlushPending(); }
    bool IsReady() override;
    Text GetLanguage() override;
    bool RequestLocalEntry(quarn::Ref<Leaderboard> board, bool lowPriority) override;
    bool RequestBoard(quarn::Ref<Leaderboard> board) override { return FillScores(board, false); }

    bool FillScores(quarn::Ref<Leaderboard> board, bool forced);
    void FlushPending();

    QUARN_CLASS("Game", OfflinePlatform, Platform);
};

}  // namespace Game
