#include "Game/Services/Leaderboard.h"

#include "Game/Services/Platform.h"

namespace Game
{

using quarn::Ref;

void LeaderboardEntry::QuarnDescribe(quarn::ClassBuilder<LeaderboardEntry>& quarnBuilder)
{
    QUARN_FIELD(owner);
    QUARN_FIELD(playerName);
    QUARN_FIELD(kind);
    QUARN_FIELD(score);
    QUARN_FIELD(rank);
    QUARN_FIELD(value);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetScore);
    QUARN_METHOD(GetRank);
    QUARN_METHOD(GetPlayerName);
}

void Leaderboard::QuarnDescribe(quarn::ClassBuilder<Leaderboard>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(title);
    QUARN_FIELD(mapId);
    QUARN_FIELD(challengeText);
    QUARN_FIELD(mode);
    QUARN_FIELD(playerScore);
    QUARN_FIELD(state);
    QUARN_FIELD(total);
    QUARN_FIELD(entries);
    QUARN_FIELD(Changed, quarn::FieldFlags::Private);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetMapId);
    QUARN_METHOD(GetChallengeText);
    QUARN_METHOD(GetMode);
    QUARN_METHOD(GetState);
    QUARN_METHOD(IsChallenge);
    QUARN_METHOD(GetEntryCount);
    QUARN_METHOD(GetEntry);
    QUARN_METHOD(FindPlayerEntry);
    QUARN_METHOD(HasPlayerEntry);
    QUARN_METHOD(GetTotal);
    QUARN_METHOD(SetTotal);
    QUARN_METHOD(NeedsRefresh);
    QUARN_METHOD(add_Changed);
    QUARN_METHOD(remove_Changed);
    QUARN_METHOD(Finish);
    QUARN_METHOD(ClearEntries);
    QUARN_METHOD(AddEntry);
    QUARN_METHOD(RemoveLocalRow);
    QUARN_METHOD(PutLocalScore);
}

Leaderboard::Leaderboard(Ref<quarn::String> boardId, Ref<quarn::String> challenge)
    : id(boardId), title(challenge), challengeText(challenge)
{
}

Ref<LeaderboardEntry> Leaderboard::FindPlayerEntry()
{
    for (const Ref<LeaderboardEntry>& entry : *entries)
    {
        if (entry->kind == LeaderboardEntry::kPlayerRow)
            return entry;
    }
    return nullptr;
}

bool Leaderboard::NeedsRefresh()
{
    return state == LeaderboardState::Idle || state == LeaderboardState::Stale || state == LeaderboardState::Failed;
}

void Leaderboard::Finish(bool success)
{
    state = success ? LeaderboardState::Loaded : LeaderboardState::Failed;
    if (!success)
        total = -1;
    if (Ref<LeaderboardHandler> handlers = Changed)
        handlers->Invoke(this);
}

void Leaderboard::AddEntry(Ref<LeaderboardEntry> entry)
{
    std::int32_t at = 0;
    for (; at < entries->Count(); ++at)
    {
        const std::int32_t rank = (*entries)[at]->rank;
        if (rank == entry->rank)
            return;
        if (rank > entry->rank)
            break;
    }
    entries->Insert(at, entry);
}

void Leaderboard::RemoveLocalRow()
{
    for (std::int32_t i = 0; i < entries->Count(); ++i)
    {
        if ((*entries)[i]->kind == LeaderboardEntry::kPlayerRow)
        {
            entries->RemoveAt(i);
            return;
        }
    }
}

void Leaderboard::PutLocalScore(std::int32_t score)
{
    Ref<LeaderboardEntry> own = FindPlayerEntry();
    Ref<quarn::String> name = own ? own->playerName : nullptr;
    if (!name && Platform::GetCurrent())
        name = Platform::GetCurrent()->get_PlayerName();
    RemoveLocalRow();
    std::int32_t rank = 1;
    std::int32_t at = 0;
    for (; at < entries->Count(); ++at)
    {
        Ref<LeaderboardEntry> row = (*entries)[at];
        if (row->score <= score)
            break;
        rank = row->rank + 1;
    }
    auto entry = quarn::New<LeaderboardEntry>(name, LeaderboardEntry::kPlayerRow, score, rank);
    entries->Insert(at, entry);
}

}  // namespace Game

QUARN_DEFINE(Game::LeaderboardEntry);
QUARN_DEFINE(Game::Leaderboard);
