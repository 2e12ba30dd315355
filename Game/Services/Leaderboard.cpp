#include "Game/Services/Leaderboard.h"

#include <cmath>
#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/RandomSource.h"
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
    QUARN_FIELD(finishCount, quarn::FieldFlags::Private);
    QUARN_FIELD(Changed, quarn::FieldFlags::Private);
    QUARN_FIELD(ServiceLink, quarn::FieldFlags::Private);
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
    QUARN_METHOD(GetPlayerScore);
    QUARN_METHOD(SetPlayerScore);
    QUARN_METHOD(GetTitle);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(OnServiceStateChanged);
    QUARN_METHOD(SubmitScore);
    QUARN_METHOD(InsertPlayerScore);
    QUARN_METHOD(Detach);
    QUARN_METHOD(AddChanged);
    QUARN_METHOD(RemoveChanged);
    QUARN_METHOD(ForMap);
}

void LeaderboardServiceLink::QuarnDescribe(quarn::ClassBuilder<LeaderboardServiceLink>& quarnBuilder)
{
    QUARN_FIELD(ServicePlatform, quarn::FieldFlags::Private);
    QUARN_FIELD(Handler, quarn::FieldFlags::Private);
    QUARN_METHOD(OnStateChanged);
    QUARN_METHOD(Remove);
}

LeaderboardServiceLink::LeaderboardServiceLink(Ref<Leaderboard> board, Ref<Platform> platform)
    : ServicePlatform(platform), Board(board)
{
    Handler = quarn::MakeDelegate(Ref<LeaderboardServiceLink>(this), &LeaderboardServiceLink::OnStateChanged);
    platform->add_StateChanged(Handler);
}

void LeaderboardServiceLink::OnStateChanged(Ref<Platform> platform)
{
    if (Ref<Leaderboard> board = Board.Get())
        board->OnServiceStateChanged(platform);
    else
        Remove();
}

void LeaderboardServiceLink::Remove()
{
    if (ServicePlatform && Handler)
        ServicePlatform->remove_StateChanged(Handler);
    ServicePlatform = nullptr;
    Handler = nullptr;
}

namespace
{

Ref<quarn::String> ChallengeTitle(const Ref<quarn::String>& challenge)
{
    if (!challenge)
        return nullptr;
    // Built by appending (std::u16string::replace draws a false overlap
    // warning from GCC 12).
    const std::u16string_view text = challenge->View();
    const std::u16string_view from = Leaderboard::kTitleBreak;
    std::u16string title;
    title.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::u16string_view::npos; at = text.find(from, start))
    {
        title.append(text.substr(start, at - start));
        title.append(Leaderboard::kTitleBreakReplacement);
        start = at + from.size();
    }
    title.append(text.substr(start));
    return quarn::String::FromUtf16(title);
}

Ref<quarn::String> OwnRowLabel()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    if (!locale)
        locale = LocalisationManager::GetInstance()->GetDefaultLocale();
    return locale ? locale->Format(StringKey::FromTextId(TextId::BoardYou)).text : nullptr;
}

}  // namespace

Leaderboard::Leaderboard(Ref<quarn::String> boardId, Ref<quarn::String> challenge)
    : id(boardId), title(ChallengeTitle(challenge)), challengeText(challenge)
{
    FollowPlatform();
}

Leaderboard::Leaderboard(Ref<MapDefinition> map, std::int32_t boardMode)
    : id(map->GetLeaderboardId(boardMode)), title(map->GetLeaderboardName(boardMode)), mapId(map->GetId()),
      mode(boardMode)
{
    FollowPlatform();
}

Ref<Leaderboard> Leaderboard::ForMap(Ref<MapDefinition> map, std::int32_t boardMode)
{
    Ref<MapLeaderboard> descriptor = map ? map->GetLeaderboard(boardMode) : nullptr;
    if (!descriptor)
        return nullptr;
    if (Ref<Leaderboard> board = quarn::As<Leaderboard>(descriptor->GetModel()))
        return board;
    auto board = quarn::New<Leaderboard>(map, boardMode);
    descriptor->SetModel(board);
    return board;
}

void Leaderboard::FollowPlatform()
{
    // Without a platform object (before start-up, in tools) the board
    // follows no service state: it stays as it is until refreshed.
    if (Ref<Platform> platform = Platform::GetCurrent())
        ServiceLink = quarn::New<LeaderboardServiceLink>(this, platform);
}

void Leaderboard::Detach()
{
    if (ServiceLink)
        ServiceLink->Remove();
    ServiceLink = nullptr;
}

bool Leaderboard::Refresh()
{
    if (state == LeaderboardState::WaitingForService || state == LeaderboardState::Loading ||
        state == LeaderboardState::Loaded || state > LeaderboardState::Failed)
        return true;
    Ref<Platform> platform = Platform::GetCurrent();
    if (!platform || platform->get_State() != PlatformState::SignedIn)
    {
        state = LeaderboardState::WaitingForService;
        return false;
    }
    // Asked in the state it is in (a platform that fills only a board that
    // needs it sees Idle, Stale or Failed), then Loading unless the load
    // already ended inside the request.
    const std::int32_t finishedBefore = finishCount;
    const bool answer = platform->RequestBoard(this);
    if (finishCount == finishedBefore)
        state = LeaderboardState::Loading;
    return answer;
}

void Leaderboard::OnServiceStateChanged(Ref<Platform> platform)
{
    if (platform && platform->get_State() == PlatformState::SignedIn)
    {
        if (state != LeaderboardState::WaitingForService)
            return;
        state = LeaderboardState::Idle;
        Refresh();
    }
    else if (state > LeaderboardState::WaitingForService)
    {
        state = LeaderboardState::WaitingForService;
    }
    if (Ref<LeaderboardHandler> handlers = Changed)
        handlers->Invoke(this);
}

void Leaderboard::SubmitScore(std::int32_t score, std::int32_t timeValue, bool extraValue)
{
    if (state == LeaderboardState::Loaded)
        state = LeaderboardState::Stale;
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->SubmitScore(this, score, timeValue, extraValue, true);
}

void Leaderboard::InsertPlayerScore(std::int32_t score)
{
    std::int32_t oldRank = -1;
    for (std::int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<LeaderboardEntry> row = (*entries)[i];
        if (row->kind != LeaderboardEntry::kPlayerRow)
            continue;
        if (row->score >= score)
            return;
        oldRank = row->rank;
        entries->RemoveAt(i);
        for (std::int32_t j = i; j < entries->Count(); ++j)
            --(*entries)[j]->rank;
        break;
    }

    std::int32_t at = entries->Count();
    std::int32_t rank = 0;
    for (std::int32_t i = 0; i < entries->Count(); ++i)
    {
        if ((*entries)[i]->score < score)
        {
            at = i;
            rank = (*entries)[i]->rank;
            break;
        }
    }
    if (at == entries->Count())
    {
        const bool empty = entries->Count() == 0;
        const std::int32_t lastRank = empty ? 0 : (*entries)[entries->Count() - 1]->rank;
        if (oldRank != -1 && empty)
        {
            const float t = 0.25f + RandomSource::NextFloatScaled(0.25f);
            rank = static_cast<std::int32_t>(std::floor(static_cast<float>(oldRank) * t));
        }
        else if (oldRank != -1)
        {
            const float t = 0.25f + RandomSource::NextFloatScaled(0.5f);
            rank = static_cast<std::int32_t>(
                std::floor(static_cast<float>(oldRank) * (1.0f - t) + static_cast<float>(lastRank) * t));
        }
        else if (empty)
        {
            rank = RandomSource::NextIndex(4000);
        }
        else
        {
            rank = lastRank + RandomSource::NextIndex(1000);
        }
    }

    for (std::int32_t i = at; i < entries->Count(); ++i)
        ++(*entries)[i]->rank;
    entries->Insert(at, quarn::New<LeaderboardEntry>(OwnRowLabel(), LeaderboardEntry::kPlayerRow, score, rank));

    constexpr std::int32_t kListedRows = 10;
    if (entries->Count() > kListedRows && (*entries)[kListedRows]->rank == kListedRows + 1)
    {
        if (entries->Count() == kListedRows + 1 || (*entries)[kListedRows + 1]->rank >= kListedRows + 3)
            entries->RemoveAt(kListedRows);
    }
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
    ++finishCount;
    state = success ? LeaderboardState::Loaded : LeaderboardState::Failed;
    if (!success)
    {
        total = -1;
        playerScore = -1;
    }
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
QUARN_DEFINE(Game::LeaderboardServiceLink);
