/*
 * Answers the game service's calls from a local store of players, achievements, scores and saved
 * games. Calls with a completion wrap their work in a lambda for Deliver, which hands it either a
 * failure to pass on or nothing, in which case the lambda works on the store and reports back.
 * Because that work runs later, the lambdas capture what they need by value or keep their object
 * alive. Reports check the whole batch before they change anything, then save once. The identity
 * that LocalPlayer takes on at sign-in marks new scores and picks out the player's own entries in
 * leaderboard queries.
 */
#include "Platform/GameService/GameService.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Platform/GameService/GameServiceStore.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Log.h"

// Index:
//   players         photos, lookups, the local player and its sign-in
//   achievements    reports, loads, reset, descriptions and their pictures
//   scores          reports and their pruning
//   leaderboards    queries with scopes, player sets and a range
//   saved games     versions per name: fetch, load, save, resolve

namespace gameservice
{
using detail::Deliver;
using detail::GetControl;
using detail::Store;

namespace
{
constexpr const char* kNoPhotoText = "The requested photo could not be loaded.";
constexpr const char* kNoImageText = "The requested image could not be loaded.";
constexpr const char* kUnknownAchievementText = "The requested achievement could not be found.";
constexpr const char* kUnknownLeaderboardText = "The requested leaderboard does not exist.";
constexpr const char* kInvalidRangeText = "The requested range of scores is invalid.";
// Inclusive: a range of 100 entries is answered, one of 101 is refused.
constexpr std::int64_t kMaxRangeLength = 100;
// Used both for pruning and for the Week scope. The two must agree: with a longer query window,
// entries it needs would already have been pruned.
constexpr double kKeptDays = 7.0;

bool IsFriendID(const std::string& playerID)
{
    for (const detail::StoredPlayer& player : Store::Get().Friends())
        if (player.playerID == playerID)
            return true;
    return false;
}

// The player of an identifier the service knows: the local player, a
// friend, or a player with a score; null for others.
PlayerPtr KnownPlayer(const std::string& playerID)
{
    // The order decides the result when an identifier fits more than one source: the local player
    // comes first, then friends, and only then the names left in scores.
    const LocalPlayer& local = LocalPlayer::Local();
    if (local.IsAuthenticated() && local.GetPlayerID() == playerID)
        return std::make_shared<Player>(local.GetPlayerID(), local.GetAlias(), false);
    for (const detail::StoredPlayer& player : Store::Get().Friends())
        if (player.playerID == playerID)
            return std::make_shared<Player>(player.playerID, player.alias, true);
    // The first stored score supplies the alias, so a player who reported under several names gets
    // the one of the earliest entry still kept.
    for (const detail::StoredScore& score : Store::Get().Scores())
        if (score.playerID == playerID)
            return std::make_shared<Player>(score.playerID, score.alias, false);
    return nullptr;
}

// Whether value a ranks before value b on a leaderboard.
bool Better(std::int64_t a, std::int64_t b, bool ascending)
{
    // Equal values give false both ways round, and callers rely on that to recognise a tie.
    // Ascending suits times, where 58 beats 61; otherwise 61 beats 58.
    return ascending ? a < b : a > b;
}

// Whether entry a ranks before entry b: the better value, then the earlier
// date, then the identifier (so equal entries keep one order).
bool RanksBefore(const detail::StoredScore& a, const detail::StoredScore& b, bool ascending)
{
    // std::sort needs a strict order, so each step decides only on a difference. Two scores of 500
    // are ranked by who got there first.
    if (a.value != b.value)
        return Better(a.value, b.value, ascending);
    if (a.date != b.date)
        return a.date < b.date;
    return a.playerID < b.playerID;
}

// Keeps of one player's entries on a leaderboard only those a query can
// still answer: the best of all time, and within the last week every entry
// that no later entry matches or beats (the best of "today" or "this week"
// at any later moment is among them).
void PruneScores(std::vector<detail::StoredScore>& scores, const std::string& leaderboard, const std::string& playerID,
                 bool ascending, double now)
{
    // Positions and not copies, gathered in rising order; a higher position means a later report,
    // which the sort below uses.
    std::vector<size_t> mine;
    for (size_t i = 0; i < scores.size(); ++i)
        if (scores[i].leaderboard == leaderboard && scores[i].playerID == playerID)
            mine.push_back(i);
    // A single entry is the best of all time by itself and stays, however old it is.
    if (mine.size() < 2)
        return;
    // RanksBefore settles ties by date, so of equal best values the earliest report is the one
    // protected.
    size_t best = mine.front();
    for (size_t index : mine)
        if (RanksBefore(scores[index], scores[best], ascending))
            best = index;
    // Newest first; of two reports at one moment the later one counts as newer.
    std::sort(mine.begin(), mine.end(), [&](size_t a, size_t b) {
        // Equal dates do occur: one ReportScores call stamps its whole batch with the same time.
        return scores[a].date != scores[b].date ? scores[a].date > scores[b].date : a > b;
    });
    std::set<size_t> drop;
    // The best value among the entries newer than the one at hand. It points into scores, which
    // holds because nothing is moved until the loop has ended.
    const detail::StoredScore* newerBest = nullptr;
    for (size_t index : mine)
    {
        const detail::StoredScore& entry = scores[index];
        const bool recent = entry.date >= now - kKeptDays * detail::kSecondsPerDay;
        const bool beatsNewer = newerBest == nullptr || Better(entry.value, newerBest->value, ascending);
        // Take a descending board with 50 today, 40 yesterday, 70 three days ago and 90 ten days
        // ago. 50 has nothing newer and stays, 40 goes because 50 is newer and better, 70 beats 50
        // and stays, and 90 is too old but stays as the best of all time.
        if (index != best && (!recent || !beatsNewer))
            drop.insert(index);
        // Moves on even if the entry was just dropped for its age; whatever follows is no newer,
        // so it can stay only as the best of all time.
        if (beatsNewer)
            newerBest = &entry;
    }
    // Closes the gaps in one pass and keeps the remaining entries in order, those of other players
    // and leaderboards included.
    size_t kept = 0;
    for (size_t i = 0; i < scores.size(); ++i)
        if (drop.count(i) == 0)
        {
            // Skips moving an entry onto itself, which could leave its strings in an unspecified
            // state.
            if (kept != i)
                scores[kept] = std::move(scores[i]);
            ++kept;
        }
    scores.resize(kept);
}
}  // namespace

// --- players -------------------------------------------------------------------------------------------------

void Player::LoadPhoto(PhotoSize size, std::function<void(ImagePtr, OptionalError)> completion) const
{
    // The identifier is copied into the lambda because this Player may be gone by the time it
    // runs.
    Deliver(Call::LoadPhoto, false, [playerID = m_PlayerID, completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion(nullptr, failure);
        std::string error;
        ImagePtr photo = Store::Get().ReadPhoto(playerID, error);
        // The caller gets a fixed text; the reason that ReadPhoto gives stays here.
        if (photo == nullptr)
            return completion(nullptr, Error{kNoPhotoText});
        completion(std::move(photo), std::nullopt);
    });
}

void LoadPlayersForIdentifiers(std::vector<std::string> identifiers,
                               std::function<void(std::vector<PlayerPtr>, OptionalError)> completion)
{
    Deliver(Call::LoadPlayers, false,
            [identifiers = std::move(identifiers), completion = std::move(completion)](OptionalError failure) {
                if (failure.has_value())
                    return completion({}, failure);
                std::vector<PlayerPtr> players;
                // Unknown identifiers are left out without an error, so the result can be shorter
                // than the request and must not be matched to it by position. A repeated
                // identifier gives a repeated player.
                for (const std::string& identifier : identifiers)
                    if (PlayerPtr player = KnownPlayer(identifier))
                        players.push_back(std::move(player));
                completion(std::move(players), std::nullopt);
            });
}

LocalPlayer& LocalPlayer::Local()
{
    // One instance for the whole program, created on first use. The lambdas below capture this and
    // count on it outliving them.
    static LocalPlayer player;
    return player;
}

void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    m_Handler = std::move(handler);
    // The handler is looked up when the answer arrives, not bound now: one set in the meantime is
    // called instead, and after Reset none is called.
    Attempt(true, [this](std::shared_ptr<host::ViewController> view, OptionalError error) {
        // A copy: the handler may set another one while it runs.
        if (AuthenticateHandler handler = m_Handler)
            handler(std::move(view), std::move(error));
    });
}

void LocalPlayer::AuthenticateWithCompletionHandler(std::function<void(OptionalError)> completion)
{
    // No view is allowed on this path, so even with SignIn::WithView the attempt goes straight to
    // signing in and the view argument can be ignored.
    Attempt(false, [completion = std::move(completion)](std::shared_ptr<host::ViewController>, OptionalError error) {
        completion(std::move(error));
    });
}

void LocalPlayer::Attempt(bool viewAllowed, AuthenticateHandler notify)
{
    Deliver(Call::Authenticate, true, [this, viewAllowed, notify = std::move(notify)](OptionalError failure) {
        if (failure.has_value())
            return notify(nullptr, failure);
        detail::Control& control = GetControl();
        if (control.signIn == SignIn::Refused)
            return notify(nullptr, Error{kCancelledText});
        // The view is handed out once. The attempt ends there with the player still signed out,
        // until CompleteSignIn is called or a further attempt finds signInViewShown set and signs
        // in directly.
        if (control.signIn == SignIn::WithView && viewAllowed && !m_Authenticated && !control.signInViewShown)
        {
            control.signInViewShown = true;
            return notify(std::make_shared<SignInViewController>(), std::nullopt);
        }
        SignIn();
        notify(nullptr, std::nullopt);
    });
}

void LocalPlayer::CompleteSignIn()
{
    // Runs from the main run loop and not inside the caller. The handler then gets neither a view
    // nor an error, the same answer as a direct sign-in.
    host::RunLoop::Main().DispatchAsync([this] {
        SignIn();
        if (AuthenticateHandler handler = m_Handler)
            handler(nullptr, std::nullopt);
    });
}

void LocalPlayer::SignIn()
{
    // The fields are copied, so the identity stays as it was at sign-in until the next SignIn or
    // Reset.
    const detail::StoredLocalPlayer& record = Store::Get().MakeLocalPlayerRecord();
    m_PlayerID = record.playerID;
    m_Alias = record.alias;
    m_Underage = record.underage;
    m_Authenticated = true;
}

void LocalPlayer::Reset()
{
    // The handler goes as well, so an authentication answer still under way finds nothing to call.
    m_Handler = nullptr;
    m_Authenticated = false;
    m_Underage = false;
    m_PlayerID.clear();
    m_Alias.clear();
}

void LocalPlayer::LoadFriendPlayers(std::function<void(std::vector<PlayerPtr>, OptionalError)> completion)
{
    Deliver(Call::LoadFriends, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion({}, failure);
        std::vector<PlayerPtr> friends;
        for (const detail::StoredPlayer& player : Store::Get().Friends())
            friends.push_back(std::make_shared<Player>(player.playerID, player.alias, true));
        completion(std::move(friends), std::nullopt);
    });
}

void LocalPlayer::LoadFriends(std::function<void(std::vector<std::string>, OptionalError)> completion)
{
    // Uses the same Call value as LoadFriendPlayers, so Deliver cannot tell the two apart.
    Deliver(Call::LoadFriends, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion({}, failure);
        std::vector<std::string> identifiers;
        for (const detail::StoredPlayer& player : Store::Get().Friends())
            identifiers.push_back(player.playerID);
        completion(std::move(identifiers), std::nullopt);
    });
}

// --- achievements ------------------------------------------------------------------------------------------

void Achievement::Report(std::function<void(OptionalError)> completion) const
{
    // Reports a copy of this object through the batch call, so one achievement follows the same
    // rules as many.
    ReportAchievements({std::make_shared<Achievement>(*this)}, std::move(completion));
}

void Achievement::ReportAchievements(const std::vector<std::shared_ptr<Achievement>>& achievements,
                                     std::function<void(OptionalError)> completion)
{
    // What is reported is the progress at the moment of the call.
    std::vector<Achievement> reported;
    // Copies the values and skips null pointers. The caller may change its objects straight
    // afterwards without affecting this report.
    for (const std::shared_ptr<Achievement>& achievement : achievements)
        if (achievement != nullptr)
            reported.push_back(*achievement);
    Deliver(Call::ReportAchievements, false,
            [reported = std::move(reported), completion = std::move(completion)](OptionalError failure) {
                if (failure.has_value())
                    return completion(failure);
                Store& store = Store::Get();
                const detail::Catalogue& catalogue = store.GetCatalogue();
                // A pass of its own before any change: one unknown identifier refuses the whole
                // batch and leaves the stored progress as it was.
                for (const Achievement& achievement : reported)
                    if (catalogue.FindAchievement(achievement.GetIdentifier()) == nullptr)
                        return completion(Error{kUnknownAchievementText});
                std::vector<detail::StoredAchievement>& stored = store.Achievements();
                for (const Achievement& achievement : reported)
                {
                    auto entry = std::find_if(stored.begin(), stored.end(), [&](const detail::StoredAchievement& s) {
                        return s.identifier == achievement.GetIdentifier();
                    });
                    // insert may move the vector's storage, so the iterator is taken from its
                    // result. Starting at 0 percent lets the comparison below treat a first report
                    // like any other.
                    if (entry == stored.end())
                        entry = stored.insert(stored.end(), {achievement.GetIdentifier(), 0.0, 0.0});
                    const double percent = achievement.GetPercentComplete();
                    // Brings the value into 0 to 100: -5 becomes 0 and 130 becomes 100. The test
                    // is written as >= 0.0 so that NaN fails it and becomes 0 too.
                    const double clamped = percent >= 0.0 ? std::min(percent, 100.0) : 0.0;
                    const double before = entry->percentComplete;
                    entry->lastReportedDate = detail::Now();
                    // Progress never goes down; only the report date moves. This also limits the
                    // banner to the first completion, since a second report of 100 finds 100
                    // stored and stops here.
                    if (clamped <= before)
                        continue;
                    entry->percentComplete = clamped;
                    if (clamped >= 100.0 && achievement.GetShowsCompletionBanner())
                    {
                        GetControl().banners.push_back(achievement.GetIdentifier());
                        // The lookup cannot be null here, since every identifier of the batch was
                        // found in the catalogue above.
                        host::Log("Achievement earned: %s",
                                  catalogue.FindAchievement(achievement.GetIdentifier())->title.c_str());
                    }
                }
                // One save for the whole batch, after the last change and before the caller is
                // told of success.
                store.SaveAchievements();
                completion(std::nullopt);
            });
}

void Achievement::LoadAchievements(
    std::function<void(std::vector<std::shared_ptr<Achievement>>, OptionalError)> completion)
{
    Deliver(Call::LoadAchievements, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion({}, failure);
        Store& store = Store::Get();
        std::vector<std::shared_ptr<Achievement>> achievements;
        // Only achievements that were reported at some time are listed; the rest of the catalogue
        // is available through LoadAchievementDescriptions.
        for (const detail::StoredAchievement& stored : store.Achievements())
        {
            // Null when the catalogue has no entry for a stored identifier; the achievement is
            // then returned as not hidden.
            const AchievementDescription* description = store.GetCatalogue().FindAchievement(stored.identifier);
            auto achievement = std::make_shared<Achievement>(stored.identifier);
            // A hidden achievement stays hidden until it has progress.
            const bool hidden = description != nullptr && description->hidden && stored.percentComplete <= 0.0;
            // A hidden achievement reported at 0 percent has an entry and a report date but
            // remains hidden; any progress above 0 reveals it.
            achievement->SetReported(stored.percentComplete, hidden, stored.lastReportedDate);
            achievements.push_back(std::move(achievement));
        }
        completion(std::move(achievements), std::nullopt);
    });
}

void Achievement::ResetAchievements(std::function<void(OptionalError)> completion)
{
    Deliver(Call::ResetAchievements, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion(failure);
        // The entries are removed and not set to zero, so LoadAchievements returns none afterwards
        // and completing one again earns a new banner.
        Store::Get().Achievements().clear();
        Store::Get().SaveAchievements();
        completion(std::nullopt);
    });
}

void AchievementDescription::LoadImage(std::function<void(ImagePtr, OptionalError)> completion) const
{
    Deliver(Call::LoadAchievementImage, false,
            [name = imageName, completion = std::move(completion)](OptionalError failure) {
                if (failure.has_value())
                    return completion(nullptr, failure);
                std::string error;
                ImagePtr image = Store::Get().ReadCatalogueImage(name, error);
                if (image == nullptr)
                {
                    // An empty name is not logged, as no picture was named, but the caller still
                    // gets the error.
                    if (!name.empty())
                        host::Log("game service: the picture %s of an achievement: %s", name.c_str(), error.c_str());
                    return completion(nullptr, Error{kNoImageText});
                }
                completion(std::move(image), std::nullopt);
            });
}

void AchievementDescription::LoadAchievementDescriptions(
    std::function<void(std::vector<std::shared_ptr<const AchievementDescription>>, OptionalError)> completion)
{
    Deliver(Call::LoadAchievementDescriptions, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion({}, failure);
        std::vector<std::shared_ptr<const AchievementDescription>> descriptions;
        // Each description is copied, so what the caller holds does not depend on the catalogue.
        for (const AchievementDescription& description : Store::Get().GetCatalogue().achievements)
            descriptions.push_back(std::make_shared<AchievementDescription>(description));
        completion(std::move(descriptions), std::nullopt);
    });
}

// --- scores --------------------------------------------------------------------------------------------------

std::shared_ptr<Score> Score::InitWithLeaderboardIdentifier(std::string identifier)
{
    return std::make_shared<Score>(std::move(identifier));
}

std::shared_ptr<Score> Score::InitWithCategory(std::string category)
{
    // A category is simply the leaderboard identifier under another name; both functions build the
    // same score.
    return std::make_shared<Score>(std::move(category));
}

void Score::SetEntry(PlayerPtr player, double date, std::int64_t rank)
{
    // The identifier has to be read before the pointer is moved from on the next line. Without a
    // player it is left empty.
    m_PlayerID = player != nullptr ? player->GetPlayerID() : std::string();
    m_Player = std::move(player);
    m_Date = date;
    m_Rank = rank;
    // Formats the value as it is now, so SetValue must come before SetEntry, as it does in
    // LoadScores.
    m_FormattedValue = std::to_string(m_Value);
}

void Score::Report(std::function<void(OptionalError)> completion) const
{
    ReportScores({std::make_shared<Score>(*this)}, std::move(completion));
}

void Score::ReportScores(const std::vector<std::shared_ptr<Score>>& scores,
                         std::function<void(OptionalError)> completion)
{
    std::vector<Score> reported;
    // Copies for the same reason as in ReportAchievements: later changes to the caller's scores
    // must not reach the report.
    for (const std::shared_ptr<Score>& score : scores)
        if (score != nullptr)
            reported.push_back(*score);
    Deliver(Call::ReportScores, false,
            [reported = std::move(reported), completion = std::move(completion)](OptionalError failure) {
                if (failure.has_value())
                    return completion(failure);
                Store& store = Store::Get();
                const detail::Catalogue& catalogue = store.GetCatalogue();
                // As with achievements, one unknown leaderboard refuses the batch before any score
                // is added.
                for (const Score& score : reported)
                    if (catalogue.FindLeaderboard(score.GetLeaderboardIdentifier()) == nullptr)
                        return completion(Error{kUnknownLeaderboardText});
                const LocalPlayer& local = LocalPlayer::Local();
                // Read once, so all scores of the batch carry one date and PruneScores falls back
                // on their position to tell which is newer.
                const double now = detail::Now();
                for (const Score& score : reported)
                {
                    // Scores count for whoever is the local player when the lambda runs. The
                    // context is stored as signed and cast back in LoadScores, which returns the
                    // same 64 bits.
                    store.Scores().push_back({score.GetLeaderboardIdentifier(), local.GetPlayerID(), local.GetAlias(),
                                              score.GetValue(), std::int64_t(score.GetContext()), now});
                    // Pruned after every addition and only for this player and leaderboard, so the
                    // list does not grow with reports that no query could return.
                    PruneScores(store.Scores(), score.GetLeaderboardIdentifier(), local.GetPlayerID(),
                                catalogue.FindLeaderboard(score.GetLeaderboardIdentifier())->ascending, now);
                }
                store.SaveScores();
                completion(std::nullopt);
            });
}

// --- leaderboards --------------------------------------------------------------------------------------------

std::shared_ptr<Leaderboard> Leaderboard::InitWithPlayers(const std::vector<PlayerPtr>& players)
{
    auto leaderboard = std::make_shared<Leaderboard>();
    // Makes the list present though still empty. That differs from having no list: an empty one
    // matches nobody, while a missing one leaves the choice to the player scope.
    leaderboard->m_PlayerIDs.emplace();
    for (const PlayerPtr& player : players)
        if (player != nullptr)
            leaderboard->m_PlayerIDs->push_back(player->GetPlayerID());
    return leaderboard;
}

std::shared_ptr<Leaderboard> Leaderboard::InitWithPlayerIDs(std::vector<std::string> identifiers)
{
    auto leaderboard = std::make_shared<Leaderboard>();
    leaderboard->m_PlayerIDs = std::move(identifiers);
    return leaderboard;
}

void Leaderboard::LoadScores(std::function<void(std::vector<ScorePtr>, OptionalError)> completion)
{
    // Stays true until the answer arrives and is cleared before any completion is called, so a
    // completion may start the next load.
    m_Loading = true;
    // shared_from_this keeps the leaderboard alive until then, and requires that it is owned by a
    // shared_ptr, as the Init functions ensure. Scopes, range and identifier are read when the
    // lambda runs, so changes made after the call still count.
    Deliver(Call::LoadScores, false,
            [self = shared_from_this(), completion = std::move(completion)](OptionalError failure) {
                self->m_Loading = false;
                if (failure.has_value())
                    return completion({}, failure);
                Store& store = Store::Get();
                const detail::CatalogueLeaderboard* board = store.GetCatalogue().FindLeaderboard(self->m_Identifier);
                if (board == nullptr)
                    return completion({}, Error{kUnknownLeaderboardText});
                // Ranks start at 1, so location 0 is invalid. The checks come before any result
                // field is touched; a refused query keeps the previous title, range and local
                // score.
                if (self->m_RangeLocation < 1 || self->m_RangeLength < 1 || self->m_RangeLength > kMaxRangeLength)
                    return completion({}, Error{kInvalidRangeText});

                const LocalPlayer& local = LocalPlayer::Local();
                const double now = detail::Now();
                // The windows slide: Today means the last day counted back from now, not since
                // midnight. For all time, now minus infinity is below every date, so the same
                // comparison lets everything through.
                const double window = self->m_TimeScope == TimeScope::Today  ? detail::kSecondsPerDay
                                      : self->m_TimeScope == TimeScope::Week ? kKeptDays * detail::kSecondsPerDay
                                                                             : INFINITY;
                auto included = [&](const detail::StoredScore& score) {
                    if (score.leaderboard != self->m_Identifier || score.date < now - window)
                        return false;
                    // An explicit list of players takes the place of the player scope, which is
                    // then not looked at.
                    if (self->m_PlayerIDs.has_value())
                        return std::find(self->m_PlayerIDs->begin(), self->m_PlayerIDs->end(), score.playerID) !=
                               self->m_PlayerIDs->end();
                    // The friends scope includes the local player, who would otherwise be missing
                    // from the comparison.
                    return self->m_PlayerScope == PlayerScope::Global || score.playerID == local.GetPlayerID() ||
                           IsFriendID(score.playerID);
                };
                // One entry per player: the best in the scopes.
                std::map<std::string, const detail::StoredScore*> best;
                // The map holds pointers into the store's vector. They stay valid because nothing
                // is added before the results have been copied out for the completion.
                for (const detail::StoredScore& score : store.Scores())
                {
                    if (!included(score))
                        continue;
                    // A player seen for the first time gets a null pointer from the map. Being a
                    // reference, the assignment below updates the map itself.
                    const detail::StoredScore*& current = best[score.playerID];
                    if (current == nullptr || RanksBefore(score, *current, board->ascending))
                        current = &score;
                }
                std::vector<const detail::StoredScore*> entries;
                for (const auto& [playerID, score] : best)
                    entries.push_back(score);
                // The map is ordered by player identifier, so ranking needs a sort. With one entry
                // per player no two compare equal, and the ranks come out the same each time.
                std::sort(entries.begin(), entries.end(),
                          [&](const auto* a, const auto* b) { return RanksBefore(*a, *b, board->ascending); });

                auto makeScore = [&](size_t index) {
                    const detail::StoredScore& entry = *entries[index];
                    auto score = std::make_shared<Score>(entry.leaderboard);
                    score->SetValue(entry.value);
                    score->SetContext(std::uint64_t(entry.context));
                    const bool isLocal = entry.playerID == local.GetPlayerID();
                    // The local player appears under the current alias, others under the one saved
                    // with the score.
                    const std::string& alias = isLocal ? local.GetAlias() : entry.alias;
                    score->SetEntry(std::make_shared<Player>(entry.playerID, alias, IsFriendID(entry.playerID)),
                                    entry.date, std::int64_t(index) + 1);
                    return score;
                };
                self->m_Title = board->title;
                // Counts every player who matched, not just those in the requested range, so a
                // caller can tell how far it may page.
                self->m_MaxRange = std::int64_t(entries.size());
                // Cleared first, so that a score from an earlier query does not remain when the
                // player has no entry in this one.
                self->m_LocalPlayerScore = nullptr;
                std::vector<ScorePtr> scores;
                for (size_t i = 0; i < entries.size(); ++i)
                {
                    const std::int64_t rank = std::int64_t(i) + 1;
                    // Looked for over all entries: the local player's score is set even when its
                    // rank lies outside the range.
                    if (entries[i]->playerID == local.GetPlayerID())
                        self->m_LocalPlayerScore = makeScore(i);
                    // Location 11 with length 10 takes ranks 11 to 20. A range that begins past
                    // the last entry gives an empty list and no error.
                    if (rank >= self->m_RangeLocation && rank < self->m_RangeLocation + self->m_RangeLength)
                        scores.push_back(makeScore(i));
                }
                completion(std::move(scores), std::nullopt);
            });
}

}  // namespace gameservice

// --- saved games ---------------------------------------------------------------------------------------------

namespace gameservice
{
namespace
{
constexpr const char* kSavedGameTooLargeText = "The saved game data is too large.";
constexpr const char* kSavedGameNameText = "The saved game needs a name.";
constexpr const char* kSavedGameGoneText = "The saved game could not be found.";
constexpr const char* kNoConflictText = "There are no saved games to resolve.";

// Carries the version and its details but not the bytes; SavedGame::LoadData fetches those by
// version number.
SavedGamePtr MakeSavedGame(const detail::StoredSavedGame& game)
{
    return std::make_shared<SavedGame>(game.version, game.name, game.deviceName, game.modificationDate);
}

// Adds a version of `name` with `data` from this device in place of this
// device's earlier version of the name and of `replaced`. Null (with the
// reason) when the files could not be written; the stored state then stays
// as it was.
SavedGamePtr StoreVersion(const std::string& name, std::vector<std::uint8_t> data, std::vector<std::uint64_t> replaced,
                          std::string& error)
{
    detail::StoredSavedGames& games = Store::Get().SavedGames();
    // A full copy, data included, so a failed write can restore the list and the version counter
    // together.
    const detail::StoredSavedGames before = games;
    // Only this device's version is replaced without being asked for. If the phone holds version 3
    // of a name and the tablet version 5, saving on the phone removes 3 and leaves 5 beside the
    // new one, which is the conflict to be resolved later.
    for (const detail::StoredSavedGame& game : games.versions)
        if (game.name == name && game.deviceName == GetControl().deviceName)
            replaced.push_back(game.version);
    const std::uint64_t version = games.nextVersion++;
    std::erase_if(games.versions, [&](const detail::StoredSavedGame& game) {
        return std::find(replaced.begin(), replaced.end(), game.version) != replaced.end();
    });
    games.versions.push_back({version, name, GetControl().deviceName, detail::Now(), std::move(data)});
    // Receives both the version to write and those to remove, so the files can follow the list in
    // one step.
    if (!Store::Get().SaveSavedGames({version}, replaced, error))
    {
        games = before;
        return nullptr;
    }
    // The new version was pushed last, so it is the one at the back.
    return MakeSavedGame(games.versions.back());
}
}  // namespace

void SavedGame::LoadData(std::function<void(std::vector<std::uint8_t>, OptionalError)> completion) const
{
    Deliver(Call::LoadGameData, false,
            [version = m_Version, completion = std::move(completion)](OptionalError failure) {
                if (failure.has_value())
                    return completion({}, failure);
                // Versions are not rewritten in place: a save makes a new number. A SavedGame
                // fetched before it therefore finds nothing here and gets the error below, not
                // newer data.
                for (const detail::StoredSavedGame& game : Store::Get().SavedGames().versions)
                    if (game.version == version)
                        return completion(game.data, std::nullopt);
                completion({}, Error{kSavedGameGoneText});
            });
}

void LocalPlayer::FetchSavedGames(std::function<void(std::vector<SavedGamePtr>, OptionalError)> completion)
{
    Deliver(Call::FetchSavedGames, false, [completion = std::move(completion)](OptionalError failure) {
        if (failure.has_value())
            return completion({}, failure);
        std::vector<SavedGamePtr> games;
        // Every version is listed, so a name that appears more than once tells the caller of a
        // conflict.
        for (const detail::StoredSavedGame& game : Store::Get().SavedGames().versions)
            games.push_back(MakeSavedGame(game));
        completion(std::move(games), std::nullopt);
    });
}

void LocalPlayer::SaveGameData(std::vector<std::uint8_t> data, std::string name,
                               std::function<void(SavedGamePtr, OptionalError)> completion)
{
    // The lambda is mutable so that the data can be moved on into the store and need not be copied
    // again.
    Deliver(Call::SaveGameData, false,
            [data = std::move(data), name = std::move(name),
             completion = std::move(completion)](OptionalError failure) mutable {
                if (failure.has_value())
                    return completion(nullptr, failure);
                // The length is counted in bytes, not characters, and a name of exactly
                // kMaxTextBytes is accepted.
                if (name.empty() || name.size() > detail::kMaxTextBytes)
                    return completion(nullptr, Error{kSavedGameNameText});
                if (data.size() > kMaxSavedGameBytes)
                    return completion(nullptr, Error{kSavedGameTooLargeText});
                std::string error;
                // The empty list names no further versions to replace, so those of other devices
                // survive an ordinary save.
                SavedGamePtr game = StoreVersion(name, std::move(data), {}, error);
                if (game == nullptr)
                    return completion(nullptr, Error{"The saved game could not be stored: " + error});
                completion(std::move(game), std::nullopt);
            });
}

void LocalPlayer::ResolveConflictingSavedGames(std::vector<SavedGamePtr> conflicting, std::vector<std::uint8_t> data,
                                               std::function<void(std::vector<SavedGamePtr>, OptionalError)> completion)
{
    // Nulls are removed up front, so the code below can use each pointer, and a list of nothing
    // but nulls is refused as empty.
    std::erase(conflicting, nullptr);
    Deliver(Call::ResolveSavedGames, false,
            [conflicting = std::move(conflicting), data = std::move(data),
             completion = std::move(completion)](OptionalError failure) mutable {
                if (failure.has_value())
                    return completion({}, failure);
                if (conflicting.empty())
                    return completion({}, Error{kNoConflictText});
                if (data.size() > kMaxSavedGameBytes)
                    return completion({}, Error{kSavedGameTooLargeText});
                // The first game sets the name, and one with a different name refuses the call
                // before anything is stored, so resolving cannot remove versions of another game.
                const std::string name = conflicting.front()->GetName();
                std::vector<std::uint64_t> replaced;
                for (const SavedGamePtr& game : conflicting)
                {
                    if (game->GetName() != name)
                        return completion({}, Error{kSavedGameNameText});
                    replaced.push_back(game->GetVersion());
                }
                std::string error;
                // All the given versions make way for one new version from this device. Versions
                // of the name that were not passed in stay, except this device's own.
                SavedGamePtr game = StoreVersion(name, std::move(data), replaced, error);
                if (game == nullptr)
                    return completion({}, Error{"The saved game could not be stored: " + error});
                completion({std::move(game)}, std::nullopt);
            });
}

}  // namespace gameservice
