/*
 * Shows the leaderboard view, reports scores and loads them, for both GameCenterPlatform and
 * GcLeaderboard. Both kinds of load end in DeliverScores: a platform load gets its array at once,
 * while a GcLeaderboard load fills its managed owner through setters and then queues the callback.
 * A GcLeaderboard keeps a reference-counted holder in its native field, and each load in flight
 * shares that holder, so a dispose or a newer load can drop the field's reference while an answer
 * is still pending. The shown view's wrapper lives in one static pointer until the view finishes
 * or Reset runs. Service answers are wrapped in InThisGameCenterRun, so those from an earlier run
 * are dropped.
 */
#include "Classes/GameCenter/LeaderboardWrapper.h"

#include "Platform/Host/Log.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "ScriptingApi/Player/SocialPlatform.h"

using OmbraEngine::SocialPlatforms::GameCenter::GcScoreData;

namespace leaderboard_wrapper
{

// Owns the wrapper while its view is up. The Show calls create it when it is null; the view's
// finish and Reset empty it.
std::shared_ptr<LeaderboardWrapper> s_ShownLeaderboards;

// A reference to a holder that a load in flight keeps (copyable, as the
// service's completions are).
class HolderRef
{
public:
    // The default null reference stands for a load made for GameCenterPlatform, which has no
    // holder; DeliverScores picks its route by that.
    explicit HolderRef(GcLeaderboardHolder* holder = nullptr) : m_Holder(holder)
    {
        // Adds a reference of its own, so the one held by the GcLeaderboard's field stays
        // separately owned.
        if (m_Holder != nullptr)
            m_Holder->Retain();
    }
    HolderRef(const HolderRef& other) : HolderRef(other.m_Holder) {}
    HolderRef& operator=(const HolderRef& other)
    {
        // The copy retains the new holder before the old one is released, so assigning a reference
        // to itself cannot drop the count to zero midway. The old holder is released when the copy
        // goes out of scope.
        HolderRef copy(other);
        std::swap(m_Holder, copy.m_Holder);
        return *this;
    }
    ~HolderRef()
    {
        if (m_Holder != nullptr)
            m_Holder->Release();
    }
    // Does not check for null: test the reference first wherever a platform load can arrive.
    GcLeaderboardHolder* operator->() const { return m_Holder; }
    explicit operator bool() const { return m_Holder != nullptr; }

private:
    GcLeaderboardHolder* m_Holder;
};

// The holder a GcLeaderboard keeps in its first field.
GcLeaderboardHolder* HolderOf(ScriptingManagedObject self)
{
    // The cast relies on the field holding either null or a pointer that GcLeaderboardLoadScores
    // put there.
    return self != nullptr ? static_cast<GcLeaderboardHolder*>(ScriptingObjectGetNativeAddress(self)) : nullptr;
}

// Gives up the field's reference.
void ReleaseFieldHolder(ScriptingManagedObject self)
{
    GcLeaderboardHolder* holder = HolderOf(self);
    if (holder == nullptr)
        return;
    // The field is cleared before the release, because the release may delete the holder and the
    // field would then point at freed memory. It also makes a second call find null and do
    // nothing.
    ScriptingObjectSetNativeAddress(self, nullptr);
    holder->Release();
}

std::string PlayerIdentifierOf(const gameservice::Score& score)
{
    // Without player objects on scores the identifier is read from the score itself. With them, a
    // score that has no player gives an empty text.
    if (!gameservice::Offers(gameservice::Operation::ScorePlayer))
        return score.GetPlayerID();
    return score.GetPlayer() != nullptr ? score.GetPlayer()->GetPlayerID() : std::string();
}

void FillScoreRecord(GcScoreData& record, const gameservice::Score& score)
{
    const bool newer = gameservice::Offers(gameservice::Operation::ScoreLeaderboardIdentifier);
    record.m_Category = GameCenterString(newer ? score.GetLeaderboardIdentifier() : score.GetCategory());
    // The record carries the 64-bit score as two 32-bit halves, split on the unsigned value so
    // that negative scores keep their bits. 4294967301 gives low 5 and high 1; -1 gives -1 in
    // both.
    const uint64_t value = uint64_t(score.GetValue());
    record.m_ValueLow = int32_t(uint32_t(value));
    record.m_ValueHigh = int32_t(uint32_t(value >> 32));
    record.m_Date = GameCenterRecordDate(score.GetDate());
    record.m_FormattedValue = GameCenterString(score.GetFormattedValue());
    record.m_PlayerID = GameCenterString(PlayerIdentifierOf(score));
    record.m_Rank = int32_t(score.GetRank());
}

// The answer of a score load: for a GcLeaderboard (`holder`) the scores,
// the local score, the maximum range and the title on its owner, then the
// queued callback; for GameCenterPlatform the array at once.
void DeliverScores(const gameservice::Leaderboard& leaderboard, const std::vector<gameservice::ScorePtr>& scores,
                   const gameservice::OptionalError& error, const GameCenterCallback& callback, const HolderRef& holder)
{
    // A disposed GcLeaderboard hears nothing more: neither the setters nor the callback run.
    if (holder && holder->disposed)
        return;
    // An error counts as no scores, even if some came with it, so the managed side gets an empty
    // array.
    const size_t count = error.has_value() ? 0 : scores.size();
    ScriptingClassPtr recordClass = GetCoreScriptingClasses().gcScoreData;
    // Without the record class the array stays null and the loop below is skipped, but the answer
    // is still given.
    ScriptingArrayPtr array = recordClass != nullptr ? ScriptingArrayNewOf(recordClass, count) : nullptr;
    if (error.has_value())
        host::Log("Failed to load scores %s\n", error->localizedDescription.c_str());
    for (size_t i = 0; i < count && array != nullptr; ++i)
    {
        const gameservice::Score& score = *scores[i];
#if OMBRA_ASSERTS
        // Never the player's identifier: the log may leave the device.
        host::LogInfo("Nr %d: %s - %s\n", int(i), score.GetFormattedValue().c_str(),
                      GameCenterDateDescription(score.GetDate()).c_str());
#endif
        // The record is written straight into the array's element, so the element size passed here
        // must match the managed struct's layout.
        FillScoreRecord(*static_cast<GcScoreData*>(ScriptingArrayElementAt(array, i, sizeof(GcScoreData))), score);
    }
    ScriptingManagedObject callbackObject = callback != nullptr ? callback->Get() : nullptr;
    if (!holder)
    {
        // A platform load is answered inside this call and not through the queue. An unsupported
        // service therefore calls the managed callback before GameCenterLoadScores returns.
        ManagedInvocation answer;
        answer.AddObject(callbackObject);
        answer.AddArray(array);
        GameCenterCall(GameCenterMethod::ScoreLoaderCallbackWrapper, answer);
        return;
    }
    // On an error the owner keeps whatever it had; only the callback's 0 tells of the failure.
    if (!error.has_value())
    {
        ScriptingManagedObject owner = holder->owner != nullptr ? holder->owner->Get() : nullptr;
        ManagedInvocation setScores;
        setScores.AddArray(array);
        GameCenterCallOn(owner, "SetScores", setScores);
        // Without a local score the setter is not called, so the owner's previous local score
        // stays.
        if (const gameservice::ScorePtr& local = leaderboard.GetLocalPlayerScore())
        {
            GcScoreData record{};
            FillScoreRecord(record, *local);
            ManagedInvocation setLocal;
            setLocal.AddStruct(&record);
            GameCenterCallOn(owner, "SetLocalScore", setLocal);
        }
        ManagedInvocation setMaxRange;
        // Cut to the low 32 bits, as the managed setter takes an int.
        setMaxRange.AddValue(int32_t(uint32_t(leaderboard.GetMaxRange())));
        GameCenterCallOn(owner, "SetMaxRange", setMaxRange);
        ManagedInvocation setTitle;
        setTitle.AddManagedString(GameCenterString(leaderboard.GetTitle()));
        GameCenterCallOn(owner, "SetTitle", setTitle);
    }
    // Queued after the setters have run at once, so the owner already holds the new scores when
    // the callback arrives in a later frame. The argument is 1 for success and 0 for an error.
    GameCenterQueueCall(GameCenterMethod::LeaderboardCallbackWrapper, callback,
                        {GameCenterQueuedArgument::Int(error.has_value() ? 0 : 1)});
    // The answer has run: the owner may go.
    holder->owner = nullptr;
}

void LoadLeaderboard(const gameservice::LeaderboardPtr& leaderboard, GameCenterCallback callback, HolderRef holder)
{
    // The completion holds the leaderboard, the callback and the holder, which keeps all three
    // alive until the service answers.
    leaderboard->LoadScores(InThisGameCenterRun(
        [leaderboard, callback, holder](std::vector<gameservice::ScorePtr> scores, gameservice::OptionalError error) {
            DeliverScores(*leaderboard, scores, error, callback, holder);
        }));
}

void SetLeaderboardIdentifier(gameservice::Leaderboard& leaderboard, const std::string& identifier)
{
    // The same identifier goes in as a category where the service does not offer leaderboard
    // identifiers.
    if (gameservice::Offers(gameservice::Operation::LeaderboardIdentifier))
        leaderboard.SetIdentifier(identifier);
    else
        leaderboard.SetCategory(identifier);
}
}  // namespace leaderboard_wrapper
using namespace leaderboard_wrapper;

// --- the holder ------------------------------------------------------------------------------------------

GcLeaderboardHolder* GcLeaderboardHolder::Create(ScriptingManagedObject owner)
{
    // The strong handle on the owner keeps the managed object from being collected during a load.
    // The owner's field refers back to this holder, so DeliverScores clears the handle once it has
    // answered.
    auto* holder = new GcLeaderboardHolder();
    holder->owner = GameCenterHandle::Acquire(owner);
    return holder;
}

void GcLeaderboardHolder::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // With two holders the first release sees 2 and leaves the object alone.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// --- the wrapper --------------------------------------------------------------------------------------------

void LeaderboardWrapper::PerformCreateLeaderboard(const std::optional<std::vector<std::string>>& identifiers,
                                                  std::function<void(gameservice::LeaderboardPtr)> receive)
{
    // No list means a leaderboard that is not tied to given players; an empty list is still a list
    // and takes the paths below. `receive` may run before this method returns or only after the
    // players have been loaded, so callers must cope with both.
    if (!identifiers.has_value())
    {
        receive(std::make_shared<gameservice::Leaderboard>());
        return;
    }
    if (!gameservice::Offers(gameservice::Operation::LoadPlayersForIdentifiers))
    {
        receive(gameservice::Leaderboard::InitWithPlayerIDs(*identifiers));
        return;
    }
    gameservice::LoadPlayersForIdentifiers(
        *identifiers,
        InThisGameCenterRun([receive](std::vector<gameservice::PlayerPtr> players, gameservice::OptionalError error) {
            if (error.has_value())
            {
                host::Log("Failed to init leaderboard with player ids %s\n", error->localizedDescription.c_str());
                // A failed lookup still hands over a leaderboard, made without the players, so the
                // caller's load goes on and gets its answer.
                receive(std::make_shared<gameservice::Leaderboard>());
                return;
            }
            receive(gameservice::Leaderboard::InitWithPlayers(players));
        }));
}

void LeaderboardWrapper::ShowLeaderboardUI(const std::string* identifier, int32_t timeScope)
{
    m_LeaderboardController = gameservice::GameCenterViewController::Make();
    if (m_LeaderboardController == nullptr)
        return;
    // The controller is given the bare `this`, which is why both the finish and Reset clear the
    // delegate before the wrapper goes.
    m_LeaderboardController->SetGameCenterDelegate(this);
    m_LeaderboardController->SetViewState(gameservice::GameCenterViewController::kLeaderboards);
    // Without an identifier the view keeps its own choice of leaderboard and the time scope is not
    // applied either.
    if (identifier != nullptr)
    {
        if (gameservice::Offers(gameservice::Operation::ViewLeaderboardIdentifier))
            m_LeaderboardController->SetLeaderboardIdentifier(*identifier);
        else
            m_LeaderboardController->SetLeaderboardCategory(*identifier);
        m_LeaderboardController->SetLeaderboardTimeScope(timeScope);
    }
    PresentGameCenterView(m_LeaderboardController);
}

void LeaderboardWrapper::GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller)
{
    // The wrapper goes with this call: keep it (and the controller) until the end.
    std::shared_ptr<LeaderboardWrapper> self = std::move(s_ShownLeaderboards);
    // The wrapper's member may be the controller's last owner, so a reference of its own carries
    // it through the dismissal.
    std::shared_ptr<host::ViewController> keep = controller.shared_from_this();
    controller.SetGameCenterDelegate(nullptr);
    DismissGameCenterView(controller);
}

LeaderboardWrapper* LeaderboardWrapper::GetShown()
{
    return s_ShownLeaderboards.get();
}

void LeaderboardWrapper::Reset()
{
    // The presented controller can outlive the wrapper, so it must stop pointing at it first.
    if (s_ShownLeaderboards != nullptr && s_ShownLeaderboards->m_LeaderboardController != nullptr)
        s_ShownLeaderboards->m_LeaderboardController->SetGameCenterDelegate(nullptr);
    s_ShownLeaderboards.reset();
}

// --- the internal calls of GameCenterPlatform ------------------------------------------------------------------

void GameCenterReportScore(int64_t score, const std::string& identifier, ScriptingManagedObject callback)
{
    // The handle is copied into the answer, which keeps the managed callback alive until the
    // report completes.
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    auto answer = [handle](gameservice::OptionalError error) {
        GameCenterQueueCall(GameCenterMethod::ScoreCallbackWrapper, handle,
                            {GameCenterQueuedArgument::Int(error.has_value() ? 0 : 1)});
    };
    if (!GetGameCenterState().supported)
    {
        // Even this immediate failure goes through the queue, so the callback never runs inside
        // the managed caller's own call.
        answer(gameservice::Error{kGameCenterNotSupportedText});
        return;
    }
    const bool newer = gameservice::Offers(gameservice::Operation::ScoreLeaderboardIdentifier);
    gameservice::ScorePtr platformScore = newer ? gameservice::Score::InitWithLeaderboardIdentifier(identifier)
                                                : gameservice::Score::InitWithCategory(identifier);
    platformScore->SetValue(score);
    if (gameservice::Offers(gameservice::Operation::ReportScores))
        gameservice::Score::ReportScores({platformScore}, InThisGameCenterRun(answer));
    else
        platformScore->Report(InThisGameCenterRun(answer));
}

void GameCenterLoadScores(const std::string& identifier, ScriptingManagedObject callback)
{
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    auto leaderboard = std::make_shared<gameservice::Leaderboard>();
    if (!GetGameCenterState().supported)
    {
        DeliverScores(*leaderboard, {}, gameservice::Error{kGameCenterNotSupportedText}, handle, HolderRef());
        return;
    }
    SetLeaderboardIdentifier(*leaderboard, identifier);
    leaderboard->SetTimeScope(gameservice::TimeScope::AllTime);
    // Only the top score.
    leaderboard->SetRange(1, 1);
    LoadLeaderboard(leaderboard, std::move(handle), HolderRef());
}

void GameCenterShowLeaderboardUI()
{
    if (!GetGameCenterState().supported)
        return;
    if (s_ShownLeaderboards == nullptr)
        s_ShownLeaderboards = std::make_shared<LeaderboardWrapper>();
    // The time scope has no effect here, as the identifier is null.
    s_ShownLeaderboards->ShowLeaderboardUI(nullptr, int32_t(gameservice::TimeScope::AllTime));
}

void GameCenterShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope)
{
    if (!GetGameCenterState().supported)
        return;
    if (s_ShownLeaderboards == nullptr)
        s_ShownLeaderboards = std::make_shared<LeaderboardWrapper>();
    s_ShownLeaderboards->ShowLeaderboardUI(&identifier, timeScope);
}

// --- the internal calls of GcLeaderboard ------------------------------------------------------------------------

void GcLeaderboardLoadScores(ScriptingManagedObject self, const std::string& identifier, int32_t from, int32_t count,
                             const std::optional<std::vector<std::string>>& userIdentifiers, int32_t playerScope,
                             int32_t timeScope, ScriptingManagedObject callback)
{
    // Without an object there is no field to keep a holder in, and the callback is not called.
    if (self == nullptr)
        return;
    // A new load replaces the field's holder; a load still in flight keeps
    // the old one until it has answered.
    ReleaseFieldHolder(self);
    GcLeaderboardHolder* created = GcLeaderboardHolder::Create(self);
    ScriptingObjectSetNativeAddress(self, created);
    // A second reference, for the load: the field may lose its own through a dispose or a newer
    // load before the answer comes.
    HolderRef holder(created);
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    if (!GetGameCenterState().supported)
    {
        gameservice::Leaderboard none;
        DeliverScores(none, {}, gameservice::Error{kGameCenterNotSupportedText}, handle, holder);
        return;
    }
    LeaderboardWrapper::PerformCreateLeaderboard(
        userIdentifiers,
        [holder, identifier, from, count, playerScope, timeScope, handle](gameservice::LeaderboardPtr leaderboard) {
            // The player lookup can take a while, and a dispose in the meantime ends the load
            // before any scores are requested.
            if (holder->disposed)
                return;
            // Kept so that GcLeaderboardLoading can ask it; dispose clears it.
            holder->leaderboard = leaderboard;
            SetLeaderboardIdentifier(*leaderboard, identifier);
            leaderboard->SetTimeScope(gameservice::TimeScope(timeScope));
            leaderboard->SetPlayerScope(gameservice::PlayerScope(playerScope));
            // A first rank and a number of scores: from 11 with count 10 asks for ranks 11 to 20.
            leaderboard->SetRange(from, count);
            LoadLeaderboard(leaderboard, handle, holder);
        });
}

bool GcLeaderboardLoading(ScriptingManagedObject self)
{
    GcLeaderboardHolder* holder = HolderOf(self);
    // False as well when nothing was ever loaded, after a dispose, and until the leaderboard
    // object has been made.
    return holder != nullptr && holder->leaderboard != nullptr && holder->leaderboard->IsLoading();
}

void GcLeaderboardDispose(ScriptingManagedObject self)
{
    GcLeaderboardHolder* holder = HolderOf(self);
    if (holder == nullptr)
        return;
    // The flag is set on the shared holder, where a load in flight will see it. This must come
    // before the field's reference is given up, because that may delete the holder. A second
    // dispose finds a null field and returns above.
    holder->disposed = true;
    holder->leaderboard = nullptr;
    ReleaseFieldHolder(self);
}
