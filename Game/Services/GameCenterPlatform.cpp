/*
 * Carries scores, leaderboard reads, achievements, cloud profiles and shared images between the
 * game and the Game Center plug-in. Most operations only add to a request queue or a share queue
 * and return at once; Update does the work later by polling. One service request at most is in
 * flight: Update starts it, polls it, and closes its board once the next queued request is for
 * something else. Cloud writes are held from the start of a fetch until its copies are merged.
 * Init has to succeed first, since Update and the score, board and achievement operations do
 * nothing while started is false.
 */
#include "Game/Services/GameCenterPlatform.h"

#include <cstdio>
#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/NativePlugins/DeviceServices.h"
#include "Game/Services/LanguagePlugin.h"
#include "Game/Services/PlatformServices.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/Presentation/DisplaySettings.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/RequestQueue.h"
#include "Game/Services/ShareBridge.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Switches/SwitchButton.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Player/Time.h"

// Index:
//   requests        start and poll of one service request
//   names           the cleaning of row names
//   operations      the platform's overridden operations
//   update          the eight steps, the merge and the share queue
//   callbacks       the log and store-reachable entries

namespace Game
{

using quarn::Ref;
using quarn::Str;

void ServiceRequest::QuarnDescribe(quarn::ClassBuilder<ServiceRequest>& quarnBuilder)
{
    QUARN_FIELD(achievement);
    QUARN_FIELD(board);
    QUARN_FIELD(kind);
    QUARN_FIELD(showBanner);
    QUARN_FIELD(score);
    QUARN_FIELD(lowPriority);
    QUARN_FIELD(startTime);
    QUARN_FIELD(result);
    QUARN_FIELD(issuedAt);
    QUARN_METHOD(Start);
    QUARN_METHOD(Poll);
}

void SharedMedia::QuarnDescribe(quarn::ClassBuilder<SharedMedia>& quarnBuilder)
{
    QUARN_FIELD(bytes);
    QUARN_FIELD(isAnimated);
}

void GameCenterPlatform::QuarnDescribe(quarn::ClassBuilder<GameCenterPlatform>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(started);
    QUARN_FIELD(achievementsSynced);
    QUARN_FIELD(cloudMerged);
    QUARN_FIELD(lastCanSignIn);
    QUARN_FIELD(lastSignedIn);
    QUARN_FIELD(lastStoreReachable);
    QUARN_FIELD(requestQueue);
    QUARN_FIELD(currentRequest);
    QUARN_FIELD(keepAwake);
    QUARN_FIELD(shareQueue);
    QUARN_FIELD(readyWaitLogged);
    QUARN_FIELD(readySkipLogged);
    QUARN_FIELD(reviewSupported);
    QUARN_FIELD(heldCloudProfile);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Shutdown, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(IsReady, MethodFlags::Virtual);
    QUARN_METHOD(GetLanguage, MethodFlags::Virtual);
    QUARN_METHOD(AddSettingsItems, MethodFlags::Virtual);
    QUARN_METHOD(AddSignInButton, MethodFlags::Virtual);
    QUARN_METHOD(AddSignInPanelButton, MethodFlags::Virtual);
    QUARN_METHOD(SubmitScore, MethodFlags::Virtual);
    QUARN_METHOD(RequestLocalEntry, MethodFlags::Virtual);
    QUARN_METHOD(RequestBoard, MethodFlags::Virtual);
    QUARN_METHOD(RequestReview, MethodFlags::Virtual);
    QUARN_METHOD(ReportAchievement, MethodFlags::Virtual);
    QUARN_METHOD(IsAchievementComplete, MethodFlags::Virtual);
    QUARN_METHOD(WriteCloudProfile, MethodFlags::Virtual);
    QUARN_METHOD(WriteCloudSavedGame, MethodFlags::Virtual);
    QUARN_METHOD(IsReviewSupported, MethodFlags::Virtual);
    QUARN_METHOD(get_KeepAwake, MethodFlags::Virtual);
    QUARN_METHOD(set_KeepAwake, MethodFlags::Virtual);
    QUARN_METHOD(ShowAchievements, MethodFlags::Virtual);
    QUARN_METHOD(SaveScreenshot, MethodFlags::Virtual);
    QUARN_METHOD(GetScreenshotSavedText, MethodFlags::Virtual);
    QUARN_METHOD(SaveAnimatedImage, MethodFlags::Virtual);
    QUARN_METHOD(GetAnimatedImageSavedText, MethodFlags::Virtual);
    QUARN_METHOD(CanReachStore, MethodFlags::Virtual);
    QUARN_METHOD(SetAppActive, MethodFlags::Virtual);
    QUARN_METHOD(Enqueue);
    QUARN_METHOD(QueueBoardRefresh);
    QUARN_METHOD(FinishBoard);
    QUARN_METHOD(DropQueuedRequests);
    QUARN_METHOD(FirstQueuedBoard);
    QUARN_METHOD(OnNativeLog);
    QUARN_METHOD(OnStoreReachableChanged);
}

namespace
{
// Both issuedAt and the time passed to Poll come from this clock. The waits subtract one from the
// other, so times from another clock must not be mixed in.
float RealTime()
{
    return OmbraEngine::Time::get_realtimeSinceStartup();
}

Ref<quarn::String> ProfileCloudName()
{
    return Str(GameCenterPlatform::kProfileCloudName);
}

// Asks the service each time, while lastSignedIn holds what the latest Update saw, so an operation
// between two updates acts on the present state.
bool SignedIn()
{
    return PlatformServices::GameCenterIsAvailable();
}
}  // namespace

// --- requests --------------------------------------------------------------------------------------------------

bool ServiceRequest::Start()
{
    // Achievement requests carry no board, hence the null test. The other kinds need one, as they
    // call board->GetId() without a check.
    const bool week = board && board->IsChallenge();
    switch (kind)
    {
    case ServiceRequestKind::Score: return PlatformServices::GameCenterSetScore(board->GetId(), score, 0);
    case ServiceRequestKind::TopEntries: return PlatformServices::GameCenterRequestTopEntries(board->GetId(), week);
    case ServiceRequestKind::LocalEntry: return PlatformServices::GameCenterRequestLocalEntry(board->GetId(), week);
    case ServiceRequestKind::FriendsEntries:
        return PlatformServices::GameCenterRequestFriendsEntries(board->GetId(), week);
    case ServiceRequestKind::Achievement:
        // A missing achievement counts as a failed start, so Update drops the request and does not
        // wait for an answer.
        return achievement && PlatformServices::GameCenterCompleteAchievement(achievement->GetId(), showBanner);
    }
    return false;
}

// Tells whether the request is over, not whether it went well. That is in result, 1 or 0, which is
// set just before true is returned.
bool ServiceRequest::Poll(float now)
{
    if (kind == ServiceRequestKind::Achievement)
    {
        if (!PlatformServices::GameCenterIsAchievementRequestComplete())
            return false;
        // A failed report leaves the id out of the service's complete set.
        result = PlatformServices::GameCenterIsAchievementComplete(achievement->GetId()) ? 1 : 0;
        return true;
    }
    // Scores and board reads share this one completion check, and it names no request, so it can
    // only be matched to a request while a single one is in flight.
    if (!PlatformServices::GameCenterIsLeaderboardRequestComplete())
        return false;
    if (kind == ServiceRequestKind::Score)
    {
        // The score must reach the service before the board is read back.
        if (startTime < 0.0f)
            startTime = now;
        // A negative startTime means the wait has not begun. It begins at the first poll after the
        // service reports completion, not at issue: if that poll comes at 10.0, the request ends
        // at the first poll at or after 10.0 + kScoreSettleSeconds.
        if (now - startTime < GameCenterPlatform::kScoreSettleSeconds)
            return false;
        result = 1;
        return true;
    }
    const std::int32_t count = PlatformServices::GameCenterGetLeaderboardEntryCount();
    // A negative count is a failed read. Zero is a successful read of an empty board and goes on
    // with result 1.
    if (count < 0)
    {
        result = 0;
        return true;
    }
    result = 1;
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t entryScore = 0;
        std::int32_t rank = 0;
        bool isLocal = false;
        bool isFriend = false;
        const char* name = PlatformServices::GameCenterGetLeaderboardEntry(i, entryScore, rank, isLocal, isFriend);
        if (name == nullptr)
            continue;
        // Local is tested first, so a row with both flags set becomes kind 1, not 2.
        const std::int32_t rowKind = isLocal ? 1 : isFriend ? 2 : 0;
        board->AddEntry(
            quarn::New<LeaderboardEntry>(GameCenterPlatform::CleanPlayerName(name), rowKind, entryScore, rank));
    }
    return true;
}

// --- names -------------------------------------------------------------------------------------------------------

Platform::Text GameCenterPlatform::CleanPlayerName(const char* utf8)
{
    // Control characters and direction marks in a player's name could disturb the row it is shown
    // in, so they are taken out. Characters that pass are copied as their original bytes, not
    // encoded again. The argument must not be null; Poll tests that before calling.
    std::string kept;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    for (std::size_t i = 0; bytes[i] != 0;)
    {
        const unsigned char lead = bytes[i];
        // The high bits of the lead byte give the length of the UTF-8 sequence: 0xxxxxxx is 1,
        // 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4. Length 0 marks a byte that cannot begin
        // a character, such as a stray 0x80.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // Keeps the lead's payload bits; each further byte adds six. For E2 80 AE the lead gives
        // 0x2, the second byte makes 0x80 and the third 0x202E, a direction override that is left
        // out below.
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0;
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            // The terminating zero fails this test too, so a name cut off in mid-character is not
            // read past its end.
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Only one byte is skipped, so what follows gets a fresh try: C3 41 loses the C3 and keeps
        // the letter A.
        if (!valid)
        {
            ++i;  // a damaged byte is dropped
            continue;
        }
        // Covers 0x00 to 0x1F and 0x7F to 0x9F, so tabs and line breaks go as well.
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        const bool bidirectional = code == 0x061C || code == 0x200E || code == 0x200F ||
                                   (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if (!control && !bidirectional)
            kept.append(utf8 + i, length);
        i += length;
    }
    return Str(kept);
}

// --- operations --------------------------------------------------------------------------------------------------

bool GameCenterPlatform::Init()
{
    set_PlatformKey(Str(kPlatformKey));
    set_StoreUrl(Str(kStoreUrl));
    FetchStoreLink(this);
    // A failed start does not end Init: the review check and the store watch are set up either
    // way. The failure shows in the state and in the returned value.
    started = PlatformServices::GameCenterStart(&GameCenterPlatform::OnNativeLog);
    set_State(started ? PlatformState::Starting : PlatformState::StartFailed);
    reviewSupported = StoreReviewIsSupported() != 0;
    StartStoreWatch(&GameCenterPlatform::OnStoreReachableChanged);
    return started;
}

// Made to be asked again until it answers true. It waits only when the store has no record of play
// and the cloud is on, because a cloud profile may then show that the player has played before.
bool GameCenterPlatform::IsReady()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    if (!store->HasPlayed() && store->IsCloudEnabled())
    {
        if (!PlatformServices::GameCenterUpdateCloud())
        {
            Note("IsReady: waiting for the cloud list, frame " + std::to_string(OmbraEngine::Time::get_frameCount()));
            return false;
        }
        // The note is limited to one, since with no cloud copies each later call comes through
        // here again.
        if (!readyWaitLogged)
        {
            readyWaitLogged = true;
            Note("IsReady: cloud list known, frame " + std::to_string(OmbraEngine::Time::get_frameCount()));
        }
        const std::int32_t copies = PlatformServices::GameCenterGetCloudFileCount(ProfileCloudName());
        // A cloud copy is proof of earlier play, so the flag is set before its contents are read;
        // merging them is left to Update. Later calls then skip the wait.
        if (copies > 0)
        {
            Note("IsReady: " + std::to_string(copies) + " cloud profiles");
            store->SetHasPlayed(true);
        }
        return true;
    }
    if (!readySkipLogged)
    {
        readySkipLogged = true;
        Note(std::string("IsReady: not waiting for the cloud (played ") + (store->HasPlayed() ? "yes" : "no") +
             ", cloud " + (store->IsCloudEnabled() ? "on" : "off") + ")");
    }
    return true;
}

Platform::Text GameCenterPlatform::GetLanguage()
{
    return LanguagePlugin::FindPreferredLocaleName();
}

void GameCenterPlatform::AddSettingsItems(Ref<SceneContainer> menu)
{
    // The row can only go into a ScrollPanel; another kind of container is left unchanged.
    Ref<ScrollPanel> panel = quarn::As<ScrollPanel>(menu);
    if (!panel)
        return;
    Ref<GameCenterPlatform> self(this);
    panel->AddSwitchRow(TextId::OptionCloudSaves, false, ProfileStore::GetInstance()->IsCloudEnabled(),
                        quarn::MakeDelegate(self, &GameCenterPlatform::OnCloudToggleChanged), true, 0, -1.0f);
}

void GameCenterPlatform::OnCloudToggleChanged(Ref<SwitchButton> toggle)
{
    ProfileStore::GetInstance()->SetCloudEnabled(toggle->IsOn);
}

void GameCenterPlatform::AddSignInButton(Ref<SceneContainer> container)
{
    AddSignInButtonWith(container, std::int32_t(TextId::SignIn));
}

void GameCenterPlatform::AddSignInPanelButton(Ref<SceneContainer> container)
{
    AddSignInButtonWith(container, std::int32_t(TextId::SignInForScores));
}

// Both sign-in buttons are built here and differ only in their text, into which the service name
// is filled as a parameter.
void GameCenterPlatform::AddSignInButtonWith(Ref<SceneContainer> container, std::int32_t textId)
{
    Ref<ScrollPanel> panel = quarn::As<ScrollPanel>(container);
    if (!panel)
        return;
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->set_Item(TextParam::Service, Str(kServiceName));
    Ref<GameCenterPlatform> self(this);
    panel->AddButton(StringKey(TextId(textId), parameters), 0, nullptr,
                     quarn::MakeDelegate(self, &GameCenterPlatform::OnSignInPressed), 0, 1, 0.5f);
}

// Only asks for the sign-in. The outcome is noticed by the first step of Update, which compares
// the service's state with the last one seen.
void GameCenterPlatform::OnSignInPressed(Ref<Button> button, Ref<SceneTouch> touch)
{
    PlatformServices::GameCenterAuthenticate();
}

// The answer tells whether a board refresh was asked for, not whether the score was taken. Without
// refreshAfter the score is still queued, but the answer is false and the board gets the score at
// once through PutLocalScore.
bool GameCenterPlatform::SubmitScore(Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool detailFlag,
                                     bool refreshAfter)
{
    if (!started || !SignedIn() || !board)
        return false;
    Ref<ServiceRequest> request = quarn::New<ServiceRequest>();
    request->kind = ServiceRequestKind::Score;
    request->board = board;
    request->score = score;
    Enqueue(request);
    if (refreshAfter)
    {
        // Asked for after the score, so that the board read back can include it, and forced,
        // because the board may still count as fresh.
        QueueBoardRefresh(board, true);
        return true;
    }
    board->PutLocalScore(score);
    return false;
}

bool GameCenterPlatform::RequestLocalEntry(Ref<Leaderboard> board, bool lowPriority)
{
    if (!started || !SignedIn() || !board)
        return false;
    // Poll adds the row it receives, so the old local row goes first; otherwise the player could
    // be listed twice.
    board->RemoveLocalRow();
    Ref<ServiceRequest> request = quarn::New<ServiceRequest>();
    request->kind = ServiceRequestKind::LocalEntry;
    request->board = board;
    request->lowPriority = lowPriority;
    Enqueue(request);
    return true;
}

// True means the request was accepted, even when the board is fresh and QueueBoardRefresh
// therefore queues nothing.
bool GameCenterPlatform::RequestBoard(Ref<Leaderboard> board)
{
    if (!started || !SignedIn() || !board)
        return false;
    QueueBoardRefresh(board, false);
    return true;
}

void GameCenterPlatform::RequestReview()
{
    if (reviewSupported)
        StoreReviewRequest();
}

// True means queued, not completed. The service's answer is handled in Update, which clears the
// reported mark on a failure.
bool GameCenterPlatform::ReportAchievement(Ref<AchievementState> progress, bool showBanner)
{
    if (!started || !SignedIn() || !progress)
        return false;
    Note("ReportAchievement");
    Ref<ServiceRequest> request = quarn::New<ServiceRequest>();
    request->kind = ServiceRequestKind::Achievement;
    request->achievement = progress;
    request->showBanner = showBanner;
    Enqueue(request);
    return true;
}

bool GameCenterPlatform::IsAchievementComplete(Ref<AchievementDef> definition)
{
    // False also covers the time before the service knows its achievements, so it is no proof that
    // this one is still open.
    if (!started || !SignedIn() || !PlatformServices::GameCenterAreAchievementsAvailable() || !definition)
        return false;
    return PlatformServices::GameCenterIsAchievementComplete(definition->GetId());
}

bool GameCenterPlatform::WriteCloudProfile(Bytes profile)
{
    // A profile of exactly kMaxCloudProfileBytes still passes. MergeCloudProfiles applies the same
    // limit when it reads.
    if (!profile || profile->Length() > kMaxCloudProfileBytes)
    {
        Note("WriteCloudProfile: refused a profile of that size");
        return false;
    }
    if (!cloudMerged)
    {
        // The copies of the running fetch are not merged yet: writing now
        // would resolve them away unread. The merge's save writes the
        // merged profile; until then only the newest bytes are kept.
        heldCloudProfile = profile;
        return true;
    }
    return PlatformServices::GameCenterWriteCloudFile(ProfileCloudName(), profile->Data(), profile->Length());
}

void GameCenterPlatform::set_KeepAwake(bool value)
{
    keepAwake = value;
    IdleTimer::SetDisabled(value);
    Note(std::string("KeepAwake ") + (value ? "on" : "off"));
}

void GameCenterPlatform::ShowAchievements()
{
    PlatformServices::GameCenterShowAchievements();
}

// The texture is encoded at once, so the queued item does not depend on it any longer. True means
// queued; ShareNext does the sharing in a later Update.
bool GameCenterPlatform::SaveScreenshot(Ref<OmbraEngine::Texture2D> texture, Ref<MapDefinition> map, Text fileName)
{
    Ref<SharedMedia> media = quarn::New<SharedMedia>();
    media->bytes = texture->EncodeToPNG();
    media->isAnimated = false;
    shareQueue->Add(media);
    return true;
}

LocalizedString GameCenterPlatform::GetScreenshotSavedText()
{
    return LocalizedString(LocalisationManager::GetInstance()->GetCurrentTable(), nullptr);
}

// Keeps the reference to the given bytes until ShareNext writes them to a file. A null image is
// accepted here and dropped there.
bool GameCenterPlatform::SaveAnimatedImage(Bytes image, Text fileName)
{
    Ref<SharedMedia> media = quarn::New<SharedMedia>();
    media->bytes = image;
    media->isAnimated = true;
    shareQueue->Add(media);
    return true;
}

LocalizedString GameCenterPlatform::GetAnimatedImageSavedText()
{
    return LocalizedString(LocalisationManager::GetInstance()->GetCurrentTable(), nullptr);
}

void GameCenterPlatform::SetAppActive(bool active)
{
    if (!active || !ProfileStore::GetInstance()->IsCloudEnabled())
        return;
    const bool fetching = PlatformServices::GameCenterSyncCloud();
    Note(std::string("SetAppActive: cloud fetch ") + (fetching ? "started" : "already running"));
    // A new fetch can bring new copies, so profile writes are held again until these are merged.
    // When a fetch was already running the flag keeps its value.
    if (fetching)
        cloudMerged = false;
}

void GameCenterPlatform::Enqueue(Ref<ServiceRequest> request)
{
    EnqueueByPriority(requestQueue, request);
}

// Replaces a board's rows through three reads, which Update runs one after another and whose rows
// all go to the same board.
void GameCenterPlatform::QueueBoardRefresh(Ref<Leaderboard> board, bool force)
{
    if (s_VerboseLog)
        Note("QueueBoardRefresh " + (board->GetId() ? board->GetId()->ToUtf8() : std::string()));
    // Without force, a board that needs no refresh keeps its rows and nothing is queued.
    if (!force && !board->NeedsRefresh())
        return;
    // Cleared once, ahead of all three reads, since each of them only adds rows.
    board->ClearEntries();
    for (ServiceRequestKind kind :
         {ServiceRequestKind::TopEntries, ServiceRequestKind::FriendsEntries, ServiceRequestKind::LocalEntry})
    {
        Ref<ServiceRequest> request = quarn::New<ServiceRequest>();
        request->kind = kind;
        request->board = board;
        Enqueue(request);
    }
}

void GameCenterPlatform::FinishBoard(Ref<Leaderboard> board)
{
    ReconcileLocalScore(board, true);
    std::int32_t size = PlatformServices::GameCenterGetLeaderboardSize(board->GetId());
    // A size of -1 is no usable total, so it is stored as 0.
    if (size == -1)
        size = 0;
    board->SetTotal(size);
    board->Finish(true);
}

// Removes the board's waiting requests wherever they stand in the queue and whatever their kind.
// Boards are compared by identity, not by id.
void GameCenterPlatform::DropQueuedRequests(Ref<Leaderboard> board)
{
    // Runs from the end so that a removal shifts only items already visited: in [A, B, B],
    // dropping B removes index 2 and then index 1.
    for (std::int32_t i = requestQueue->Count() - 1; i >= 0; --i)
        if ((*requestQueue)[i]->board.Get() == board.Get())
            requestQueue->RemoveAt(i);
}

// Null for an empty queue and also when an achievement request stands first, as that has no board.
// Either way the comparison with a real board fails, which the callers take as no more work for
// it.
Ref<Leaderboard> GameCenterPlatform::FirstQueuedBoard()
{
    return requestQueue->Count() > 0 ? (*requestQueue)[0]->board : nullptr;
}

// --- update ------------------------------------------------------------------------------------------------------

void GameCenterPlatform::Update()
{
    // The order of the steps counts: a request that ends in step 4 frees the slot that step 5
    // fills in the same call.
    if (!started)
        return;

    // 1. The sign-in state.
    const bool canSignIn = PlatformServices::GameCenterCanAuthenticate();
    const bool signedIn = SignedIn();
    // The state is set only when one of the two answers changes. Being signed in wins over being
    // able to sign in.
    if (canSignIn != lastCanSignIn || signedIn != lastSignedIn)
    {
        Note(std::string("sign-in: can ") + (canSignIn ? "yes" : "no") + ", signed in " + (signedIn ? "yes" : "no"));
        lastCanSignIn = canSignIn;
        lastSignedIn = signedIn;
        set_State(signedIn    ? PlatformState::SignedIn
                  : canSignIn ? PlatformState::SignInAvailable
                              : PlatformState::SignedOut);
    }

    // 2. Achievements, once.
    if (!achievementsSynced && PlatformServices::GameCenterAreAchievementsAvailable())
    {
        achievementsSynced = true;
        SyncAchievements();
    }

    // 3. The cloud merge, once per fetch.
    const bool cloudReady = PlatformServices::GameCenterIsCloudReady();
    if (cloudMerged && !cloudReady)
        cloudMerged = false;  // the service fetches again
    if (!cloudMerged && cloudReady)
    {
        Note("cloud ready at frame " + std::to_string(OmbraEngine::Time::get_frameCount()));
        // Set before the merge because the merge ends in a save: while the flag is false,
        // WriteCloudProfile would hold that save's bytes and not write them.
        cloudMerged = true;
        // With the cloud switched off the copies are not merged, but the flag is set all the same,
        // so later writes are no longer held.
        if (ProfileStore::GetInstance()->IsCloudEnabled())
            MergeCloudProfiles();
        heldCloudProfile = nullptr;
    }

    // 4. The end of the request in flight.
    if (currentRequest)
    {
        const float now = RealTime();
        bool finished = currentRequest->Poll(now);
        // Poll goes first, so an answer found at a late poll still counts. The time runs from
        // issue and includes the settling wait of a score.
        if (!finished && currentRequest->issuedAt >= 0.0f && now - currentRequest->issuedAt > kRequestTimeoutSeconds)
        {
            Note("a service request had no answer and failed");
            currentRequest->result = 0;
            finished = true;
        }
        if (finished)
        {
            Ref<ServiceRequest> request = currentRequest;
            // Emptied before the follow-up work; the local reference keeps the request alive until
            // that is done.
            currentRequest = nullptr;
            if (request->kind == ServiceRequestKind::Achievement && request->result == 0 && request->achievement)
                request->achievement->reported = false;  // reported again later
            if (Ref<Leaderboard> board = request->board)
            {
                // Decides whether the board is done. After a refresh of board B, its top entries
                // are in flight with friends and local entry queued: when the top entries succeed,
                // B is still first in the queue and stays open. When the local entry succeeds, the
                // front is empty or belongs to something else, and B is finished. If one of them
                // fails, the rest are dropped and B ends as failed.
                if (request->result == 0)
                {
                    DropQueuedRequests(board);
                    board->Finish(false);
                }
                else if (FirstQueuedBoard().Get() != board.Get())
                {
                    FinishBoard(board);
                }
            }
        }
    }

    // 5. Start queued requests, one in flight.
    while (requestQueue->Count() > 0 && !currentRequest && PlatformServices::GameCenterAreAchievementsAvailable())
    {
        // The loop's test holds back each kind of request, not just achievements, until the
        // service has its achievements. A request that does not start is passed over and the next
        // one tried in the same Update.
        Ref<ServiceRequest> request = (*requestQueue)[0];
        requestQueue->RemoveAt(0);
        if (request->Start())
        {
            request->issuedAt = RealTime();
            currentRequest = request;
        }
        else if (request->board && FirstQueuedBoard().Get() != request->board.Get())
        {
            // No request for this board follows directly, so no later answer may come to close it;
            // it is closed here.
            FinishBoard(request->board);
        }
    }

    // 6. One shared item.
    ShareNext();

    // 7. The store's reachability, told on the main thread.
    if (s_StoreReachable != lastStoreReachable)
    {
        // Compared once per Update, so only the net change is told: off and on again between two
        // updates raises nothing.
        lastStoreReachable = s_StoreReachable;
        RaiseStoreReachableChanged(s_StoreReachable);
    }
}

// Merges each readable cloud copy into the store's profile and saves once at the end. A copy that
// fails at some stage is skipped without stopping the rest. With no copies at all, the merged hook
// and the save still run.
void GameCenterPlatform::MergeCloudProfiles()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Remembered from before the merge, to see afterwards whether the look has changed and the
    // screen needs a refresh.
    const bool theme = store->GetProfile()->ThemeOverride;
    const bool palette = store->GetProfile()->AlternatePalette;
    heldCloudProfile = nullptr;  // the save below writes the merged profile
    const std::int32_t count = PlatformServices::GameCenterGetCloudFileCount(ProfileCloudName());
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t length = 0;
        // The call without a buffer asks only for the length, which sizes the array for the second
        // call.
        if (!PlatformServices::GameCenterReadCloudFile(ProfileCloudName(), i, nullptr, length) || length <= 0)
            continue;
        // Tested before the array is made, so an oversized file does not cause a large allocation.
        if (length > kMaxCloudProfileBytes)
        {
            Note("a cloud profile is too large and was skipped");
            continue;
        }
        Bytes bytes = quarn::Array<std::uint8_t>::New(length);
        if (!PlatformServices::GameCenterReadCloudFile(ProfileCloudName(), i, bytes->Data(), length))
            continue;
        Ref<PlayerProfile> copy = PlayerProfile::FromCloudBytes(bytes);
        if (!copy)
            continue;
        // The copy takes over the store's current mode and palette, so it brings no differing
        // values for these two into the merge.
        copy->mode = store->GetMode();
        copy->AlternatePalette = store->GetProfile()->AlternatePalette;
        store->MergeProfile(copy);
    }
    if ((store->GetProfile()->ThemeOverride != theme || store->GetProfile()->AlternatePalette != palette) &&
        g_ScreenRefreshHook != nullptr)
        g_ScreenRefreshHook();
    if (g_CloudMergedHook != nullptr)
        g_CloudMergedHook();
    store->SaveProfile();
}

// Handles one item per Update, so three queued items need at least three updates. While the bridge
// cannot share, they stay queued.
void GameCenterPlatform::ShareNext()
{
    if (shareQueue->Count() == 0 || !ShareBridge::CanShareImage())
        return;
    Ref<SharedMedia> media = (*shareQueue)[0];
    // Removed before it is handled, so an item that cannot be shared is dropped and does not block
    // those behind it.
    shareQueue->RemoveAt(0);
    if (!media->bytes)
        return;
    if (!media->isAnimated)
    {
        ShareBridge::ShareImage(media->bytes, media->bytes->Length());
        return;
    }
    // Without a caches folder the path would name the file system's root.
    Ref<quarn::String> cache = OmbraEngine::Application::get_temporaryCachePath();
    if (!cache || cache->Length() == 0)
    {
        Note("no caches folder for the shared animation; it was dropped");
        return;
    }
    // The file name is fixed, so each animation overwrites the file of the one before.
    const std::string path = cache->ToUtf8() + "/" + std::string(kGifFileName);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A short write, as on a full disk, counts as not written. The result is settled before
    // fclose, whose failure is logged but does not stop the share.
    const bool written = file != nullptr && std::fwrite(media->bytes->Data(), 1, std::size_t(media->bytes->Length()),
                                                        file) == std::size_t(media->bytes->Length());
    if (file != nullptr && std::fclose(file) != 0)
        Note("the shared animation's file could not be closed");
    if (!written)
    {
        Note("the shared animation could not be written and was dropped");
        return;
    }
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    // Gives an empty string when there is no table or no text, so the five uses below need no null
    // checks.
    auto text = [&](TextId id, Ref<StringKey::Parameters> parameters) {
        Ref<quarn::String> value = table ? table->Format(StringKey(id, parameters)).text : nullptr;
        return value ? value->ToUtf8() : std::string();
    };
    Ref<StringKey::Parameters> hashtag = StringKey::NewParameters();
    hashtag->set_Item(TextParam::Hashtag, Str(kShareHashtag));
    const std::string tweet = text(TextId::ShareMessage, hashtag);
    const std::string cancel = text(TextId::ShareCancel, nullptr);
    const std::string dismiss = text(TextId::ShareDone, nullptr);
    const std::string failureTitle = text(TextId::ShareFailedTitle, nullptr);
    const std::string failureMessage = text(TextId::ShareFailedMessage, nullptr);
    ShareBridge::ShareGif(Str(path), Str(tweet), Str(cancel), Str(dismiss), Str(failureTitle), Str(failureMessage));
}

// --- callbacks ---------------------------------------------------------------------------------------------------

void GameCenterPlatform::OnNativeLog()
{
    // The plug-in may log from a thread the runtime does not know.
    quarn::ThreadAttachment attached;
    // The callback brings no argument; the text is fetched from the plug-in, and null means there
    // is nothing to log. The attachment above has to come before this first use of a runtime
    // string.
    if (Ref<quarn::String> text = PlatformServices::GameCenterCopyString())
        DebugLog::Log(text);
}

// Keeps the new value in s_StoreReachable and leaves raising the event to Update. A repeat of the
// known value is ignored.
void GameCenterPlatform::OnStoreReachableChanged(std::int32_t reachable)
{
    const bool value = reachable != 0;
    if (value == s_StoreReachable)
        return;
    Note(std::string("store reachable: ") + (value ? "yes" : "no"));
    s_StoreReachable = value;
    // Reached only on a change, so the fetch starts when the store becomes reachable, not on each
    // report, and only while this kind of platform is the current one.
    if (value && quarn::Is<GameCenterPlatform>(Platform::GetCurrent()))
        if (Ref<RemoteFetch> fetch = RemoteFetch::GetInstance())
            fetch->Start();
}

void GameCenterPlatform::Note(const std::string& text)
{
    DebugLog::Log(Str("GameCenterPlatform: " + text));
}

}  // namespace Game

QUARN_DEFINE(Game::ServiceRequest);
QUARN_DEFINE(Game::SharedMedia);
QUARN_DEFINE(Game::GameCenterPlatform);
