#include "Game/Services/Leaderboard.h"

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
    QUARN_FIELD(entries);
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

}  // namespace Game

QUARN_DEFINE(Game::LeaderboardEntry);
QUARN_DEFINE(Game::Leaderboard);
