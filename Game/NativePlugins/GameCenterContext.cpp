/*
 * Keeps the game's view of sign-in, achievements, leaderboards and saved games, and turns the
 * service's asynchronous answers into state the game can poll. A request lowers a flag or sets a
 * state and starts a service call; the callback later records the result. Callbacks hold a weak
 * pointer to the context, so an answer that outlives it is dropped, and many also carry a serial
 * number that lets a newer request displace an older one. StartWithLog comes first: it installs
 * the sign-in handler, whose success starts the achievement and friend loads and may repeat the
 * cloud fetch.
 */
#include "Game/NativePlugins/GameCenterContext.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Game/NativePlugins/PluginViews.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/ViewController.h"

// Index:
//   helpers         UTF-8 cuts, formatting
//   sign-in         start, stop, the authentication handler, the sign-in view
//   achievements    completed set and reports
//   leaderboards    scores, the three page requests, the entry pool
//   cloud           fetch, data loads, writes with their retries
//   views and log   the achievements view, the log buffer

namespace NativePlugins
{
namespace
{
// --- helpers ---------------------------------------------------------------------------------------------

// The largest length up to `limit` that does not end inside a UTF-8
// sequence of `text`.
std::size_t Utf8Cut(const char* text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). For bytes 61 C3
    // A9 and a limit of 2, text[2] is a continuation, so the cut moves to 1 and the two-byte
    // character is dropped whole. Reading text[limit] is within bounds because the length exceeds
    // the limit here.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Gives UTC with fractions of a second dropped: 0 becomes "1970-01-01 00:00:00 +0000", 25
// characters, which fit the buffer with their terminator.
std::string DateText(double secondsSince1970)
{
    const std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Players are compared by identifier, so two objects for the same player match. A null player, or
// nobody signed in, gives false.
bool IsLocalPlayer(const gameservice::PlayerPtr& player)
{
    const gameservice::LocalPlayer& local = gameservice::LocalPlayer::Local();
    return player != nullptr && local.IsAuthenticated() && player->GetPlayerID() == local.GetPlayerID();
}
}  // namespace

// Overwrites a pool entry in place. A null name becomes an empty one, and a long name is cut
// between UTF-8 characters with one byte kept for the terminator.
void LeaderboardEntry::Refill(const std::string* newName, int newScore, int newRank, bool local, bool isAFriend)
{
    std::size_t length = 0;
    if (newName != nullptr)
    {
        length = Utf8Cut(newName->data(), newName->size(), kEntryNameSize - 1);
        std::memcpy(name, newName->data(), length);
    }
    name[length] = '\0';
    name[kEntryNameSize - 1] = '\0';
    score = newScore;
    rank = newRank;
    isLocal = local;
    isFriend = isAFriend;
}

// m_Self holds this object's address for the callbacks, so the object must stay where it was
// built. The pool gets its full size here and later requests only refill it, so entry pointers
// keep pointing at the same slots.
GameCenterContext::GameCenterContext()
    : m_Self(std::make_shared<GameCenterContext*>(this)), m_LeaderboardEntries(kLeaderboardPoolSize)
{
}

// The view is shared and may outlive the context, while its delegate is a plain pointer to this
// object; it has to be detached here.
GameCenterContext::~GameCenterContext()
{
    if (m_AchievementsView != nullptr)
        m_AchievementsView->SetGameCenterDelegate(nullptr);
}

namespace
{
std::unique_ptr<GameCenterContext>& SharedSlot()
{
    static std::unique_ptr<GameCenterContext> context;
    return context;
}
}  // namespace

GameCenterContext& GameCenterContext::Shared()
{
    std::unique_ptr<GameCenterContext>& context = SharedSlot();
    if (context == nullptr)
        context = std::make_unique<GameCenterContext>();
    return *context;
}

// The new context is built before the old one is destroyed. References obtained earlier from
// Shared become invalid, and callbacks still under way for the old context find their weak pointer
// expired. The new context has no sign-in handler until StartWithLog is called on it.
void GameCenterContext::ResetShared()
{
    SharedSlot() = std::make_unique<GameCenterContext>();
}

// --- sign-in -----------------------------------------------------------------------------------------------

bool GameCenterContext::StartWithLog(GameCenterLogFunction logFunction)
{
    // Set before anything else so that the messages of the cloud fetch below already reach the
    // log. The buffer is made once and reused by later starts.
    m_LogFunction = logFunction;
    if (logFunction != nullptr && m_LogBuffer == nullptr)
        m_LogBuffer = std::make_unique<std::vector<char>>(kLogBufferSize, '\0');
    m_IsAvailable = false;
    m_AreFriendsAvailable = false;
    m_AreAchievementsAvailable = false;
    // This fetch can run before the player is signed in; if it fails for that reason,
    // OnAuthenticate repeats it.
    SyncCloud();
    std::weak_ptr<GameCenterContext*> weak = Weak();
    gameservice::LocalPlayer::Local().SetAuthenticateHandler(
        [weak](std::shared_ptr<host::ViewController> viewController, gameservice::OptionalError error) {
            if (auto self = weak.lock())
                (*self)->OnAuthenticate(std::move(viewController), std::move(error));
        });
    return true;
}

// Forgets what belongs to the signed-in player: the three availability flags, completed
// achievements and friends. Cloud files, pending writes and leaderboard results are left as they
// are.
void GameCenterContext::Stop()
{
    m_IsAvailable = false;
    m_AreAchievementsAvailable = false;
    m_AreFriendsAvailable = false;
    m_CompletedAchievements.clear();
    m_FriendIds.clear();
}

// Works only after the sign-in handler has supplied a view and while a root view controller
// exists. True means the view was presented, not that the player signed in; that outcome arrives
// through OnAuthenticate.
bool GameCenterContext::Authenticate()
{
    host::ViewController* root = GetRootViewController();
    if (m_AuthenticationViewController == nullptr || root == nullptr)
        return false;
    root->PresentViewController(m_AuthenticationViewController, true);
    return true;
}

// Sorts the answer into three cases, in this order: a view to show means sign-in is needed, no
// view and no authenticated player means signed out, anything else is signed in. An error is only
// logged and does not choose the case.
void GameCenterContext::OnAuthenticate(std::shared_ptr<host::ViewController> viewController,
                                       gameservice::OptionalError error)
{
    if (error.has_value())
        DebugString("GKLocalPlayer.authenticateHandler error!\n" + error->localizedDescription);
    const gameservice::LocalPlayer& local = gameservice::LocalPlayer::Local();
    if (viewController != nullptr)
    {
        DebugString("GKLocalPlayer.authenticateHandler: UIViewController present, not logged in.");
        Stop();
        // Kept after Stop so that the game can show it later through Authenticate.
        m_AuthenticationViewController = std::move(viewController);
        return;
    }
    if (!local.IsAuthenticated())
    {
        DebugString("GKLocalPlayer.authenticateHandler: local player is not authenticated.");
        Stop();
        m_AuthenticationViewController = nullptr;
        return;
    }
    DebugString("GKLocalPlayer.authenticateHandler: local player is authenticated.");
    m_IsAvailable = true;
    m_AuthenticationViewController = nullptr;
    std::weak_ptr<GameCenterContext*> weak = Weak();

    // Cleared before the request so that achievements of an earlier player do not mix with the new
    // answer.
    m_AreAchievementsAvailable = false;
    m_CompletedAchievements.clear();
    gameservice::Achievement::LoadAchievements(
        [weak](std::vector<gameservice::AchievementPtr> achievements, gameservice::OptionalError failure) {
            auto self = weak.lock();
            if (!self)
                return;
            GameCenterContext& context = **self;
            // Raised on failure too: the flag says that the answer has arrived, not that it was
            // good. Loaded identifiers are added to the set, so those CompleteAchievement put in
            // meanwhile remain.
            context.m_AreAchievementsAvailable = true;
            if (failure.has_value())
                return context.DebugString("loadAchievementsWithCompletionHandler failed!\n" +
                                           failure->localizedDescription);
            for (const gameservice::AchievementPtr& achievement : achievements)
                if (achievement != nullptr && achievement->IsCompleted())
                    context.m_CompletedAchievements.insert(achievement->GetIdentifier());
        });

    m_AreFriendsAvailable = false;
    m_FriendIds.clear();
    // AddScore looks up these identifiers when it fills an entry, so scores that arrive before
    // this answer are not marked as friends' scores.
    gameservice::LocalPlayer::Local().LoadFriendPlayers(
        [weak](std::vector<gameservice::PlayerPtr> players, gameservice::OptionalError failure) {
            auto self = weak.lock();
            if (!self)
                return;
            GameCenterContext& context = **self;
            context.m_AreFriendsAvailable = true;
            if (failure.has_value())
                context.DebugString("loadFriendPlayersWithCompletionHandler failed!\n" + failure->localizedDescription);
            for (const gameservice::PlayerPtr& player : players)
                if (player != nullptr)
                    context.m_FriendIds.insert(player->GetPlayerID());
        });

    // The fetch made at the start could not see the saved games before the
    // player was signed in: fetch again now.
    if (m_CloudState == 3 && m_CloudFiles.empty() && m_FetchFailedSignedOut)
        SyncCloud();
}

// --- achievements --------------------------------------------------------------------------------------------

bool GameCenterContext::IsAchievementComplete(const std::string& identifier) const
{
    return m_CompletedAchievements.count(identifier) != 0;
}

// The identifier counts as complete at once, before the service answers, and is taken out again if
// the report fails. The return value says only that the report was started;
// m_IsAchievementRequestComplete tells when the answer is in.
bool GameCenterContext::CompleteAchievement(const std::string& identifier, bool banner)
{
    m_IsAchievementRequestComplete = false;
    m_CompletedAchievements.insert(identifier);
    auto achievement = std::make_shared<gameservice::Achievement>(identifier);
    achievement->SetPercentComplete(100.0);
    achievement->SetShowsCompletionBanner(banner);
    // Each report takes the next number and the callback acts only while its number is the latest,
    // so the completion flag always speaks of the newest report.
    const std::uint64_t serial = ++m_AchievementSerial;
    std::weak_ptr<GameCenterContext*> weak = Weak();
    gameservice::Achievement::ReportAchievements(
        {achievement}, [weak, serial, identifier](gameservice::OptionalError error) {
            auto self = weak.lock();
            if (!self || (*self)->m_AchievementSerial != serial)
                return;
            GameCenterContext& context = **self;
            if (error.has_value())
            {
                context.DebugString("completeAchievement failed.\n" + error->localizedDescription);
                // Not complete on the service: the game reports it again later.
                context.m_CompletedAchievements.erase(identifier);
            }
            context.m_IsAchievementRequestComplete = true;
        });
    return true;
}

// --- leaderboards ----------------------------------------------------------------------------------------------

bool GameCenterContext::SetScore(int score, int time, const std::string& leaderboard)
{
    VerboseString("setScore " + std::to_string(score) + " on leaderboard " + leaderboard);
    m_IsLeaderboardRequestComplete = false;
    auto report = gameservice::Score::InitWithLeaderboardIdentifier(leaderboard);
    report->SetValue(std::int64_t(score));
    // Widening through a signed 64-bit value keeps the sign bits: a time of -1 is stored as all
    // ones and reads as -1 again when converted back to signed.
    report->SetContext(static_cast<std::uint64_t>(std::int64_t(time)));
    // Scores and page requests share this counter, as they share the completion flag. Starting
    // either one makes the answer of the earlier one irrelevant.
    const std::uint64_t serial = ++m_LoadSerial;
    std::weak_ptr<GameCenterContext*> weak = Weak();
    // The flag is raised whether or not the report succeeded, so a caller waiting on it does not
    // hang after an error.
    gameservice::Score::ReportScores({report}, [weak, serial](gameservice::OptionalError) {
        auto self = weak.lock();
        if (self && (*self)->m_LoadSerial == serial)
            (*self)->m_IsLeaderboardRequestComplete = true;
    });
    return true;
}

namespace
{
// Ranges start at rank 1. The length also serves as a marker: OnScoresLoaded reads it back and
// treats a global all-time range of 1 as a request for the local player's own score.
gameservice::LeaderboardPtr MakeLeaderboard(const std::string& identifier, bool oneWeek, gameservice::PlayerScope scope,
                                            std::int64_t length)
{
    auto leaderboard = std::make_shared<gameservice::Leaderboard>();
    leaderboard->SetIdentifier(identifier);
    leaderboard->SetTimeScope(oneWeek ? gameservice::TimeScope::Week : gameservice::TimeScope::AllTime);
    leaderboard->SetPlayerScope(scope);
    leaderboard->SetRange(1, length);
    return leaderboard;
}
}  // namespace

bool GameCenterContext::RequestTopEntries(const std::string& leaderboard, bool oneWeek)
{
    DebugString("requestTopEntriesForLeaderboard");
    return RequestEntries(MakeLeaderboard(leaderboard, oneWeek, gameservice::PlayerScope::Global, 10));
}

bool GameCenterContext::RequestFriendsEntries(const std::string& leaderboard, bool oneWeek)
{
    DebugString("requestFriendsEntriesForLeaderboard");
    return RequestEntries(MakeLeaderboard(leaderboard, oneWeek, gameservice::PlayerScope::FriendsOnly, 100));
}

bool GameCenterContext::RequestLocalEntry(const std::string& leaderboard, bool oneWeek)
{
    DebugString("requestLocalEntryForLeaderboard");
    return RequestEntries(MakeLeaderboard(leaderboard, oneWeek, gameservice::PlayerScope::Global, 1));
}

// Common path of the page requests. The count returns to 0 at once, which also ends a previous
// failure's -1, and the callback keeps the leaderboard object because its scope and range decide
// how the answer is used.
bool GameCenterContext::RequestEntries(const gameservice::LeaderboardPtr& leaderboard)
{
    m_IsLeaderboardRequestComplete = false;
    m_LeaderboardEntryCount = 0;
    const std::uint64_t serial = ++m_LoadSerial;
    std::weak_ptr<GameCenterContext*> weak = Weak();
    leaderboard->LoadScores(
        [weak, leaderboard, serial](std::vector<gameservice::ScorePtr> scores, gameservice::OptionalError error) {
            if (auto self = weak.lock())
                (*self)->OnScoresLoaded(leaderboard, serial, std::move(scores), std::move(error));
        });
    return true;
}

void GameCenterContext::OnScoresLoaded(const gameservice::LeaderboardPtr& leaderboard, std::uint64_t serial,
                                       std::vector<gameservice::ScorePtr> scores, gameservice::OptionalError error)
{
    // The answer of a request another one replaced changes nothing.
    if (serial != m_LoadSerial)
        return;
    // Raised before the error test so that polling ends on failure as well; the count then tells
    // the cases apart, -1 for an error and 0 for no entries.
    m_IsLeaderboardRequestComplete = true;
    if (error.has_value())
    {
        DebugString("GKLeaderboard loadScores: " + error->localizedDescription);
        m_LeaderboardEntryCount = -1;
        return;
    }
    // Only a global, all-time answer updates the stored size, since a weekly or friends-only range
    // would count a different set. The size is clamped to int: 3000000000 is stored as 2147483647.
    if (leaderboard->GetPlayerScope() == gameservice::PlayerScope::Global &&
        leaderboard->GetTimeScope() == gameservice::TimeScope::AllTime)
    {
        m_LeaderboardSizes[leaderboard->GetIdentifier()] =
            int(std::clamp<std::int64_t>(leaderboard->GetMaxRange(), 0, INT32_MAX));
        if (leaderboard->GetRangeLength() == 1)
        {
            AddScore(leaderboard->GetLocalPlayerScore());
            return;
        }
    }
    for (const gameservice::ScorePtr& score : scores)
    {
        // A page longer than the pool is cut here, keeping the scores that came first.
        if (m_LeaderboardEntryCount > kLeaderboardPoolSize - 1)
            break;
        AddScore(score);
    }
}

// The index is checked against the pool size, not the current count, so slots past the count can
// still hold an earlier request's entry. Callers need the count to know which entries belong to
// the latest answer.
const LeaderboardEntry* GameCenterContext::GetRetrievedLeaderboardEntry(int index) const
{
    if (index < 0 || index >= kLeaderboardPoolSize)
        return nullptr;
    return &m_LeaderboardEntries[std::size_t(index)];
}

// 0 also stands for a leaderboard whose size has not been stored yet.
int GameCenterContext::GetSizeOfLeaderboard(const std::string& leaderboard) const
{
    const auto found = m_LeaderboardSizes.find(leaderboard);
    return found != m_LeaderboardSizes.end() ? found->second : 0;
}

// Fills the next slot and advances the count. A null score takes no slot, and a count of -1 or a
// full pool refuses the entry.
void GameCenterContext::AddScore(const gameservice::ScorePtr& score)
{
    if (score == nullptr || m_LeaderboardEntryCount < 0 || m_LeaderboardEntryCount >= kLeaderboardPoolSize)
        return;
    const gameservice::PlayerPtr& player = score->GetPlayer();
    const bool local = IsLocalPlayer(player);
    // The local player is never marked as a friend, even if the identifier is in the friend set.
    const bool isAFriend = !local && player != nullptr && m_FriendIds.count(player->GetPlayerID()) != 0;
    const std::string* name = player != nullptr ? &player->GetDisplayName() : nullptr;
    const std::int64_t rank = std::clamp<std::int64_t>(score->GetRank(), INT32_MIN, INT32_MAX);
    m_LeaderboardEntries[std::size_t(m_LeaderboardEntryCount)].Refill(name, int(score->GetValue()), int(rank), local,
                                                                      isAFriend);
    ++m_LeaderboardEntryCount;
}

// --- cloud -------------------------------------------------------------------------------------------------------

int GameCenterContext::GetCloudFileCount(const std::string& name) const
{
    // Looked up with find so that asking about an unknown name does not add an empty list; an
    // empty map is one of the conditions for fetching again after sign-in.
    const auto found = m_CloudFiles.find(name);
    return found != m_CloudFiles.end() ? int(found->second.size()) : 0;
}

// The pointer refers into the stored list. It becomes invalid when SyncCloud clears the files or
// WriteCloudFile drops the name, so it should not be kept across either call.
const CloudFile* GameCenterContext::GetCloudFile(const std::string& name, int index) const
{
    const auto found = m_CloudFiles.find(name);
    if (found == m_CloudFiles.end() || index < 0 || std::size_t(index) >= found->second.size())
        return nullptr;
    return &found->second[std::size_t(index)];
}

// m_CloudState is 1 while the list is being fetched, 2 while the files' bytes are loading and 3
// when the fetch is over, whether it found files, found none or failed.
bool GameCenterContext::SyncCloud()
{
    DebugString("syncCloud");
    // Only a running list fetch blocks a new one. In state 2 a new fetch may begin, and the new
    // serial makes data loads of the old one be ignored.
    if (m_CloudState == 1)
        return false;
    m_CloudState = 1;
    m_CloudFiles.clear();
    m_FetchFailedSignedOut = false;
    const std::uint64_t serial = ++m_FetchSerial;
    std::weak_ptr<GameCenterContext*> weak = Weak();
    gameservice::LocalPlayer::Local().FetchSavedGames(
        [weak, serial](std::vector<gameservice::SavedGamePtr> games, gameservice::OptionalError error) {
            auto self = weak.lock();
            if (!self || (*self)->m_FetchSerial != serial)
                return;
            GameCenterContext& context = **self;
            if (error.has_value())
            {
                context.DebugString("fetchSavedGames failed.\n" + error->localizedDescription);
                // Remembers that the failure happened while signed out, which lets OnAuthenticate
                // tell it from other errors and fetch again.
                context.m_FetchFailedSignedOut = !gameservice::LocalPlayer::Local().IsAuthenticated();
                context.m_CloudState = 3;
                return;
            }
            if (games.empty())
            {
                context.DebugString("fetchSavedGames found no games.");
                context.m_CloudState = 3;
                return;
            }
            context.DebugString("fetchSavedGames found " + std::to_string(games.size()) + " games.");
            for (const gameservice::SavedGamePtr& game : games)
            {
                // The device's name stays out of the log.
                context.DebugString("found " + game->GetName() + ", saved on " + DateText(game->GetModificationDate()) +
                                    ".");
                // Several saved games may share a name; they are kept side by side as versions of
                // one file, to be resolved when the game writes that name.
                std::vector<CloudFile>& files = context.m_CloudFiles[game->GetName()];
                // Stored before its load starts, so the handler can find it whenever it runs. The
                // handler keeps name and index instead of a reference, because a later push_back
                // can move the elements and a write can erase the list.
                files.push_back(CloudFile{game, std::nullopt, false});
                const std::size_t index = files.size() - 1;
                game->LoadData([weak, serial, name = game->GetName(), index](std::vector<std::uint8_t> data,
                                                                             gameservice::OptionalError failure) {
                    auto owner = weak.lock();
                    if (!owner || (*owner)->m_FetchSerial != serial)
                        return;
                    auto found = (*owner)->m_CloudFiles.find(name);
                    if (found == (*owner)->m_CloudFiles.end() || index >= found->second.size())
                        return;  // written meanwhile
                    CloudFile& file = found->second[index];
                    // After a failed load the data stays unset but the file still counts as
                    // loaded. UpdateCloud therefore does not wait for it, and WriteCloudFile
                    // leaves that version unresolved.
                    if (!failure.has_value())
                        file.data = std::move(data);
                    file.isLoaded = true;
                });
            }
            context.m_CloudState = 2;
        });
    return true;
}

// Must be called repeatedly by the game, since the load handlers do not advance the state
// themselves. With three files and two loaded the state stays 2; once the third is marked it
// becomes 3. Names removed by a write are no longer waited for.
void GameCenterContext::UpdateCloud()
{
    if (m_CloudState != 2)
        return;
    for (const auto& [name, files] : m_CloudFiles)
        for (const CloudFile& file : files)
            if (!file.isLoaded)
                return;
    m_CloudState = 3;
}

bool GameCenterContext::WriteCloudFile(const std::string& name, std::vector<std::uint8_t> data)
{
    VerboseString("saveGameData, writing " + std::to_string(data.size()) + " bytes to " + name + ".");
    PendingWrite& write = m_Writes[name];
    // The new serial detaches callbacks and delayed retries of an earlier write to the same name,
    // and the attempt count starts afresh for the new bytes.
    write.serial = ++m_WriteSerial;
    write.data = std::move(data);
    write.attempts = 0;
    write.state = CloudWriteState::Pending;
    // The versions fetched under the name whose bytes the game could read
    // (and so merged) are resolved into this one; those that did not load
    // stay for the next fetch. A retry that replaces an earlier write keeps
    // the versions that write was to resolve.
    const auto found = m_CloudFiles.find(name);
    if (found != m_CloudFiles.end())
    {
        for (const CloudFile& file : found->second)
            if (file.data.has_value())
                write.resolved.push_back(file.savedGame);
        // The name now counts zero files until another fetch, and a load still running for it
        // finds nothing to fill in.
        m_CloudFiles.erase(found);
    }
    // Called last because it uses the data, the versions to resolve and the pending state set
    // above. True only means the write was started; GetCloudWriteState gives the outcome.
    TryWrite(name);
    return true;
}

CloudWriteState GameCenterContext::GetCloudWriteState(const std::string& name) const
{
    const auto found = m_Writes.find(name);
    return found != m_Writes.end() ? found->second.state : CloudWriteState::None;
}

// Makes one attempt. With versions to resolve, the service replaces them by the new data;
// otherwise the data is saved under the name. Both routes report to OnWritten, and a retry takes
// the same route because the list is emptied only on success.
void GameCenterContext::TryWrite(const std::string& name)
{
    PendingWrite& write = m_Writes[name];
    // Counted before the call so that OnWritten already includes this attempt when it decides
    // about a retry.
    ++write.attempts;
    const std::uint64_t serial = write.serial;
    std::weak_ptr<GameCenterContext*> weak = Weak();
    if (!write.resolved.empty())
    {
        gameservice::LocalPlayer::Local().ResolveConflictingSavedGames(
            write.resolved, write.data,
            [weak, name, serial](std::vector<gameservice::SavedGamePtr>, gameservice::OptionalError error) {
                auto self = weak.lock();
                if (!self)
                    return;
                (*self)->DebugString(error.has_value()
                                         ? "resolveConflictingSavedGames failed.\n" + error->localizedDescription
                                         : std::string("resolveConflictingSavedGames succeeded."));
                (*self)->OnWritten(name, serial, std::move(error));
            });
        return;
    }
    gameservice::LocalPlayer::Local().SaveGameData(
        write.data, name, [weak, name, serial](gameservice::SavedGamePtr, gameservice::OptionalError error) {
            auto self = weak.lock();
            if (!self)
                return;
            (*self)->DebugString(error.has_value() ? "saveGameData failed.\n" + error->localizedDescription
                                                   : std::string("saveGameData succeeded."));
            (*self)->OnWritten(name, serial, std::move(error));
        });
}

void GameCenterContext::OnWritten(const std::string& name, std::uint64_t serial, gameservice::OptionalError error)
{
    auto found = m_Writes.find(name);
    if (found == m_Writes.end() || found->second.serial != serial)
        return;  // a newer write took this one's place
    PendingWrite& write = found->second;
    if (!error.has_value())
    {
        write.state = CloudWriteState::Succeeded;
        // The bytes are no longer needed, and the resolved versions must not be handed to the
        // service again by the next write of this name.
        write.data.clear();
        write.resolved.clear();
        return;
    }
    // Giving up keeps the list of versions, so a later WriteCloudFile under the same name still
    // resolves them.
    if (write.attempts >= kMaxWriteAttempts)
    {
        DebugString("saveGameData gave up after " + std::to_string(write.attempts) + " tries.");
        write.state = CloudWriteState::Failed;
        return;
    }
    // The wait doubles after each failure: attempt 1 gives 1, attempt 2 gives 2, attempt 3 gives
    // 4. TryWrite has raised the count to at least 1, so the shift is never negative.
    const double delay = double(1 << (write.attempts - 1));
    std::weak_ptr<GameCenterContext*> weak = Weak();
    host::RunLoop::Main().PerformAfterDelay(delay, [weak, name, serial] {
        auto self = weak.lock();
        if (!self)
            return;
        // Looked up again after the wait, because a newer write may have taken the entry over; the
        // retry goes ahead only for the same serial while it is still pending.
        auto pending = (*self)->m_Writes.find(name);
        if (pending != (*self)->m_Writes.end() && pending->second.serial == serial &&
            pending->second.state == CloudWriteState::Pending)
            (*self)->TryWrite(name);
    });
}

// --- views and log -------------------------------------------------------------------------------------------------

bool GameCenterContext::ShowAchievementsView()
{
    std::shared_ptr<gameservice::GameCenterViewController> controller = gameservice::GameCenterViewController::Make();
    if (controller == nullptr)
        return false;
    // Set before the view is presented, so that its finish message reaches this context and the
    // view gets dismissed.
    controller->SetGameCenterDelegate(this);
    controller->SetViewState(gameservice::GameCenterViewController::kAchievements);
    if (host::ViewController* root = GetRootViewController())
        root->PresentViewController(controller, true);
    // The destructor detaches only the view held in m_AchievementsView, so the one being replaced
    // has to lose its pointer to this context now.
    if (m_AchievementsView != nullptr)
        m_AchievementsView->SetGameCenterDelegate(nullptr);
    m_AchievementsView = std::move(controller);
    return true;
}

void GameCenterContext::GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller)
{
    controller.DismissViewController(true);
}

// The log function takes no arguments: the text is left in m_LogBuffer and the call signals that
// it is there. Each message overwrites the one before, so the receiver has to take it during the
// call. Without a function or buffer nothing is written.
void GameCenterContext::DebugString(const std::string& text)
{
    if (m_LogFunction == nullptr || m_LogBuffer == nullptr)
        return;
    const std::string line = "GameCenterContext: " + text;
    // One byte is kept for the terminator, and a long message is cut between UTF-8 characters.
    const std::size_t length = Utf8Cut(line.data(), line.size(), kLogBufferSize - 1);
    std::memcpy(m_LogBuffer->data(), line.data(), length);
    (*m_LogBuffer)[length] = '\0';
    (*m_LogBuffer)[kLogBufferSize - 1] = '\0';
    m_LogFunction();
}

// Passes the message on only while m_VerboseLog is set; score reports and cloud writes announce
// themselves this way.
void GameCenterContext::VerboseString(const std::string& text)
{
    if (m_VerboseLog)
        DebugString(text);
}

}  // namespace NativePlugins
