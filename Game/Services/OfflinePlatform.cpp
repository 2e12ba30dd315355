/*
 * Answers platform requests locally, with generated leaderboard rows and no network. Init starts
 * the clock that IsReady reads, so it has to run first. FillScores fills a board and queues it in
 * Pending, and Update reports it finished through FlushPending, not within the request itself.
 */
#include "Game/Services/OfflinePlatform.h"

#include "Game/Foundation/RandomSource.h"
#include "Game/Services/LanguagePlugin.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

void OfflinePlatform::QuarnDescribe(quarn::ClassBuilder<OfflinePlatform>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(Pending, quarn::FieldFlags::Private);
    QUARN_FIELD(StartTime, quarn::FieldFlags::Private);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(IsReady, MethodFlags::Virtual);
    QUARN_METHOD(GetLanguage, MethodFlags::Virtual);
    QUARN_METHOD(RequestLocalEntry, MethodFlags::Virtual);
    QUARN_METHOD(RequestBoard, MethodFlags::Virtual);
    QUARN_METHOD(FillScores);
    QUARN_METHOD(FlushPending);
}

bool OfflinePlatform::Init()
{
    set_PlayerName(quarn::Str(kPlayerName));
    set_State(PlatformState::SignedIn);
    StartTime = OmbraEngine::Time::get_realtimeSinceStartup();
    return true;
}

bool OfflinePlatform::IsReady()
{
    return OmbraEngine::Time::get_realtimeSinceStartup() - StartTime > 1.0f;
}

Platform::Text OfflinePlatform::GetLanguage()
{
    return LanguagePlugin::FindPreferredLocaleName();
}

bool OfflinePlatform::RequestLocalEntry(Ref<Leaderboard> board, bool lowPriority)
{
    board->RemoveLocalRow();
    return true;
}

bool OfflinePlatform::FillScores(Ref<Leaderboard> board, bool forced)
{
    if (!forced && !board->NeedsRefresh())
        return true;
    board->ClearEntries();
    // The bands fall without overlapping, so the random scores need no sorting: rank 2 reaches at
    // most 2498, below rank 1's minimum of 2500.
    for (std::size_t i = 0; i < kScoreBands.size(); ++i)
    {
        const ScoreBand band = kScoreBands[i];
        board->AddEntry(quarn::New<LeaderboardEntry>(
            quarn::Str(kRowNames[i]), 0, RandomSource::RangeInt(band.first, band.end), std::int32_t(i) + 1));
    }
    Pending->Add(board);
    return true;
}

void OfflinePlatform::FlushPending()
{
    // The queue is swapped for a fresh one before any board finishes, so a board queued while
    // Finish runs waits for the next flush and the list being looped over stays unchanged.
    Ref<BoardList> boards = Pending;
    Pending = quarn::New<BoardList>();
    for (const Ref<Leaderboard>& board : *boards)
        board->Finish(true);
}

}  // namespace Game

QUARN_DEFINE(Game::OfflinePlatform);
