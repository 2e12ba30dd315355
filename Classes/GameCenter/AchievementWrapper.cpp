/*
 * Carries achievement requests from managed code to the game service and the answers back. Each
 * entry point first turns the managed callback into a handle, then either answers at once that the
 * service is not supported or passes the handle on to AchievementWrapper. Some answers enter
 * managed code directly, while others wait in the bridge's queue. Progress reports run through
 * s_Cache, which is loaded first when it does not exist yet. The achievements view is owned by a
 * shared wrapper that also acts as its delegate.
 */
#include "Classes/GameCenter/AchievementWrapper.h"

#include <map>
#include <optional>

#include "Platform/Host/Log.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "ScriptingApi/Player/SocialPlatform.h"

using OmbraEngine::SocialPlatforms::GameCenter::GcAchievementData;
using OmbraEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;

namespace achievement_wrapper
{
using AchievementCache = std::map<std::string, gameservice::AchievementPtr>;

// No value means that nothing has been loaded yet, which makes a report load first. An empty map
// is different: the load succeeded and the player has no achievements, so a report goes straight
// on.
std::optional<AchievementCache> s_Cache;
// Owns the wrapper from the request to show the view until its finish call or Reset. The view is
// given the wrapper as a plain delegate pointer, so the wrapper must not go before that pointer is
// cleared.
std::shared_ptr<AchievementWrapper> s_ShownAchievements;

// Shares the service's objects instead of copying them, so a later SetPercentComplete on an entry
// changes the very object the load returned. When two achievements have the same identifier, the
// later one wins.
AchievementCache CacheOf(const std::vector<gameservice::AchievementPtr>& achievements)
{
    AchievementCache cache;
    for (const gameservice::AchievementPtr& achievement : achievements)
        cache[achievement->GetIdentifier()] = achievement;
    return cache;
}

// Descriptions: the clear, one record per description, then the pictures as
// they arrive; the trigger follows the last picture.
void DeliverDescriptions(const std::vector<gameservice::AchievementDescriptionPtr>& descriptions,
                         const GameCenterCallback& callback)
{
    const int32_t count = int32_t(descriptions.size());
    {
        ManagedInvocation clear;
        clear.AddValue(count);
        GameCenterCall(GameCenterMethod::ClearAchievementDescriptions, clear);
    }
    // Shared by the picture callbacks of this one load, because they can run after this function
    // has returned.
    auto imageCounter = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < count; ++i)
    {
        const gameservice::AchievementDescription& description = *descriptions[size_t(i)];
        GcAchievementDescriptionData record{};
        record.m_Identifier = GameCenterString(description.identifier);
        record.m_Title = GameCenterString(description.title);
        record.m_AchievedDescription = GameCenterString(description.achievedDescription);
        record.m_UnachievedDescription = GameCenterString(description.unachievedDescription);
        record.m_Hidden = description.hidden ? 1 : 0;
        record.m_Points = description.maximumPoints;
        // The record is sent before its picture is requested, so index i is already filled when
        // the picture is set, even if LoadImage answers immediately.
        ManagedInvocation set;
        set.AddStruct(&record);
        set.AddValue(i);
        GameCenterCall(GameCenterMethod::SetAchievementDescription, set);
        description.LoadImage(InThisGameCenterRun(
            [i, count, imageCounter, callback](gameservice::ImagePtr image, gameservice::OptionalError error) {
                // Failed pictures count too. With three descriptions and one failed picture the
                // counter still reaches 3 and the trigger fires, just without a setImage call for
                // that index.
                ++*imageCounter;
                if (!error.has_value() && image != nullptr)
                {
                    ManagedInvocation setImage;
                    setImage.AddObject(TextureFromImage(*image));
                    // The index travels with the callback because pictures may arrive in any
                    // order.
                    setImage.AddValue(i);
                    GameCenterCall(GameCenterMethod::SetAchievementDescriptionImage, setImage);
                }
                if (*imageCounter == count)
                {
                    *imageCounter = 0;
                    GameCenterQueueCall(GameCenterMethod::TriggerAchievementDescriptionCallback, callback, {});
                }
            }));
    }
    // With no descriptions there is no picture callback to fire the trigger, so it is queued here.
    if (count == 0)
        GameCenterQueueCall(GameCenterMethod::TriggerAchievementDescriptionCallback, callback, {});
}

// Answers the callback at once, not through the queue. After an error the managed side still gets
// an array, of length 0, and the cache keeps its former content. The array is null only when the
// record class is missing or the array could not be made.
void DeliverAchievements(const std::vector<gameservice::AchievementPtr>& achievements,
                         const gameservice::OptionalError& error, const GameCenterCallback& callback)
{
    const size_t count = error.has_value() ? 0 : achievements.size();
    ScriptingClassPtr recordClass = GetCoreScriptingClasses().gcAchievementData;
    ScriptingArrayPtr array = recordClass != nullptr ? ScriptingArrayNewOf(recordClass, count) : nullptr;
    if (error.has_value())
        host::Log("Failed to load achievements %s\n", error->localizedDescription.c_str());
    else
        s_Cache = CacheOf(achievements);
    for (size_t i = 0; i < count && array != nullptr; ++i)
    {
        const gameservice::Achievement& achievement = *achievements[i];
#if OMBRA_ASSERTS
        host::LogInfo("Nr %d: %s - %d - %s\n", int(i), achievement.GetIdentifier().c_str(),
                      achievement.IsCompleted() ? 1 : 0,
                      GameCenterDateDescription(achievement.GetLastReportedDate()).c_str());
#endif
        // The fields are written straight into the array's element. The stride is the size of the
        // native struct, so its layout must agree with the managed element type.
        auto* record = static_cast<GcAchievementData*>(ScriptingArrayElementAt(array, i, sizeof(GcAchievementData)));
        record->m_Identifier = GameCenterString(achievement.GetIdentifier());
        record->m_PercentCompleted = achievement.GetPercentComplete();
        record->m_Completed = achievement.IsCompleted() ? 1 : 0;
        record->m_Hidden = achievement.IsHidden() ? 1 : 0;
        record->m_LastReportedDate = GameCenterRecordDate(achievement.GetLastReportedDate());
    }
    ManagedInvocation answer;
    answer.AddObject(callback != nullptr ? callback->Get() : nullptr);
    answer.AddArray(array);
    GameCenterCall(GameCenterMethod::AchievementCallbackWrapper, answer);
}
}  // namespace achievement_wrapper
using namespace achievement_wrapper;

void AchievementWrapper::LoadAchievementDescriptions(GameCenterCallback callback)
{
    gameservice::AchievementDescription::LoadAchievementDescriptions(InThisGameCenterRun(
        [callback](std::vector<gameservice::AchievementDescriptionPtr> descriptions, gameservice::OptionalError error) {
            if (error.has_value())
            {
                host::Log("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                // The queue is first in, first out, so the clear reaches managed code before the
                // trigger. Each takes its own drain.
                GameCenterQueueCall(GameCenterMethod::ClearAchievementDescriptions, {GameCenterQueuedArgument::Int(0)});
                GameCenterQueueCall(GameCenterMethod::TriggerAchievementDescriptionCallback, callback, {});
                return;
            }
            DeliverDescriptions(descriptions, callback);
        }));
}

void AchievementWrapper::LoadAchievements(GameCenterCallback callback)
{
    gameservice::Achievement::LoadAchievements(InThisGameCenterRun(
        [callback](std::vector<gameservice::AchievementPtr> achievements, gameservice::OptionalError error) {
            DeliverAchievements(achievements, error, callback);
        }));
}

// Without a cache the achievements are loaded first, since the comparison with earlier progress
// needs them. If that load fails, the report is not sent and the callback gets 0.
void AchievementWrapper::ReportProgress(double progress, const std::string& identifier, UserCallback userCallback)
{
    if (s_Cache.has_value())
    {
        ReportProgressWithCache(progress, identifier, std::move(userCallback));
        return;
    }
    gameservice::Achievement::LoadAchievements(
        InThisGameCenterRun([progress, identifier, userCallback](std::vector<gameservice::AchievementPtr> achievements,
                                                                 gameservice::OptionalError error) {
            if (error.has_value())
            {
                userCallback(0);
                return;
            }
            // Several reports may start before the first load answers. The first answer builds the
            // cache, and the later ones keep it, because replacing it would lose the progress
            // already written into its objects.
            if (!s_Cache.has_value())
                s_Cache = CacheOf(achievements);
            ReportProgressWithCache(progress, identifier, userCallback);
        }));
}

// The cache must exist when this is called, as the optional is dereferenced without a test. Both
// callers in ReportProgress make sure of it.
void AchievementWrapper::ReportProgressWithCache(double progress, const std::string& identifier,
                                                 UserCallback userCallback)
{
    const bool banner = GetGameCenterState().showDefaultAchievementBanner;
    AchievementCache& cache = *s_Cache;
    // Indexing adds a null entry for an unknown identifier. The reference lets the else branch
    // below fill that same entry.
    gameservice::AchievementPtr& cached = cache[identifier];
    if (cached != nullptr)
    {
        // With 40 cached, a report of 40 answers 0 and one of 55 goes out. With 100 cached even
        // 120 answers 0. The negated comparison also turns away a progress that is not a number.
        if (cached->GetPercentComplete() >= 100.0 || !(progress > cached->GetPercentComplete()))
        {
            userCallback(0);
            return;
        }
        cached->SetShowsCompletionBanner(banner);
        cached->SetPercentComplete(progress);
    }
    else
    {
        cached = std::make_shared<gameservice::Achievement>(identifier);
        cached->SetPercentComplete(progress);
        cached->SetShowsCompletionBanner(banner);
    }
    // The cached object itself is sent, so the cache already holds the new progress while the
    // answer is pending.
    ReportSingleAchievement(cached, InThisGameCenterRun([userCallback](gameservice::OptionalError error) {
                                userCallback(error.has_value() ? 0 : 1);
                            }));
}

// Uses the service's list form where it is offered and the achievement's own report otherwise. The
// completion gets an optional error either way, so the caller needs no distinction.
void AchievementWrapper::ReportSingleAchievement(const gameservice::AchievementPtr& achievement,
                                                 std::function<void(gameservice::OptionalError)> completion)
{
    if (gameservice::Offers(gameservice::Operation::ReportAchievements))
        gameservice::Achievement::ReportAchievements({achievement}, std::move(completion));
    else
        achievement->Report(std::move(completion));
}

void AchievementWrapper::ShowAchievementsUI()
{
    m_AchievementsView = gameservice::GameCenterViewController::Make();
    if (m_AchievementsView == nullptr)
        return;
    // The delegate is set before the view is presented, so the finish call has somewhere to go
    // from the start.
    m_AchievementsView->SetGameCenterDelegate(this);
    m_AchievementsView->SetViewState(gameservice::GameCenterViewController::kAchievements);
    PresentGameCenterView(m_AchievementsView);
}

void AchievementWrapper::GameCenterViewControllerDidFinish(gameservice::GameCenterViewController& controller)
{
    // The wrapper goes with this call: keep it (and the controller) until the end.
    std::shared_ptr<AchievementWrapper> self = std::move(s_ShownAchievements);
    // The wrapper's member may hold the last reference to the controller, which is still used
    // below. shared_from_this needs the controller to be owned by a shared_ptr, as the one from
    // Make is.
    std::shared_ptr<host::ViewController> keep = controller.shared_from_this();
    // Cleared before the dismissal, so the view holds no pointer to a wrapper that is destroyed
    // when this function ends.
    controller.SetGameCenterDelegate(nullptr);
    DismissGameCenterView(controller);
}

AchievementWrapper* AchievementWrapper::GetShown()
{
    return s_ShownAchievements.get();
}

// The view may be kept alive by others after the wrapper is gone, so its delegate pointer is
// cleared first. The view is not dismissed here and the focus is not changed.
void AchievementWrapper::Reset()
{
    s_Cache.reset();
    if (s_ShownAchievements != nullptr && s_ShownAchievements->m_AchievementsView != nullptr)
        s_ShownAchievements->m_AchievementsView->SetGameCenterDelegate(nullptr);
    s_ShownAchievements.reset();
}

// --- the internal calls -----------------------------------------------------------------------------------------

void GameCenterLoadAchievementDescriptions(ScriptingManagedObject callback)
{
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    if (!GetGameCenterState().supported)
    {
        host::Log("Failed to load achievement descriptions %s\n", kGameCenterNotSupportedText);
        // The same two queued calls as for a failed load, so managed code sees one kind of
        // failure.
        GameCenterQueueCall(GameCenterMethod::ClearAchievementDescriptions, {GameCenterQueuedArgument::Int(0)});
        GameCenterQueueCall(GameCenterMethod::TriggerAchievementDescriptionCallback, handle, {});
        return;
    }
    AchievementWrapper::LoadAchievementDescriptions(std::move(handle));
}

void GameCenterLoadAchievements(ScriptingManagedObject callback)
{
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    if (!GetGameCenterState().supported)
    {
        // Passing an error gives the callback an empty array and writes the log line, without
        // touching the cache.
        DeliverAchievements({}, gameservice::Error{kGameCenterNotSupportedText}, handle);
        return;
    }
    AchievementWrapper::LoadAchievements(std::move(handle));
}

void GameCenterReportProgress(const std::string& identifier, double progress, ScriptingManagedObject callback)
{
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    // The lambda owns a share of the handle, so the managed callback stays reachable until the
    // queued answer has been made. Each outcome, including an early 0, goes through the queue and
    // not directly into managed code.
    AchievementWrapper::UserCallback userCallback = [handle](int32_t success) {
        GameCenterQueueCall(GameCenterMethod::ProgressCallbackWrapper, handle,
                            {GameCenterQueuedArgument::Int(success)});
    };
    if (!GetGameCenterState().supported)
    {
        userCallback(0);
        return;
    }
    AchievementWrapper::ReportProgress(progress, identifier, std::move(userCallback));
}

void GameCenterResetAllAchievements()
{
    // This request has no callback of its own: the answer is a single number, 1 for success and 0
    // for an error.
    auto answer = [](gameservice::OptionalError error) {
        GameCenterQueueCall(GameCenterMethod::TriggerResetAchievementCallback,
                            {GameCenterQueuedArgument::Int(error.has_value() ? 0 : 1)});
    };
    if (!GetGameCenterState().supported)
    {
        answer(gameservice::Error{kGameCenterNotSupportedText});
        return;
    }
    gameservice::Achievement::ResetAchievements(InThisGameCenterRun(answer));
}

void GameCenterShowAchievementsUI()
{
    if (!GetGameCenterState().supported)
        return;
    // A wrapper that is still held is used again, and ShowAchievementsUI then replaces its view
    // with a new one.
    if (s_ShownAchievements == nullptr)
        s_ShownAchievements = std::make_shared<AchievementWrapper>();
    s_ShownAchievements->ShowAchievementsUI();
}
