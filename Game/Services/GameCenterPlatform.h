#pragma once
// GameCenterPlatform: the platform object over the game-service plug-in
// (PlatformServices.h, the local game service on Linux). It turns the
// plug-in's polled flags into the platform's state, runs leaderboard and
// achievement requests one at a time from a queue, merges the cloud copies
// of the profile, hands screenshots and animated images to the share
// sheets, keeps the display awake and picks the language. This is the
// game's platform class, not the engine's social platform of the same name
// (ScriptingApi/Player, OmbraEngine::GameCenterPlatform).
//
// Contract:
// - Init: PlatformKey kPlatformKey, StoreUrl kStoreUrl, the store-link
//   fetch, GameCenterStart with OnNativeLog; state Starting (3) when it
//   started, else StartFailed (4) for good; the review answer and the store
//   watch (OnStoreReachableChanged).
// - Update, when started, in this order: the sign-in state (SignedIn 5,
//   SignInAvailable 2 with a waiting view, else SignedOut 1, changed only
//   when one of the two native flags changes); SyncAchievements the first
//   time achievements are available; the cloud merge once per fetch; the
//   current request's end; starting queued requests while achievements are
//   available (one in flight); one shared item; the store-reachable event.
// - Shares: an animated image is written to kGifFileName in the engine's
//   caches folder first; without that folder (or when the file cannot be
//   written) it is dropped.
// - Requests: Enqueue puts a normal request before the first low-priority
//   one. A board refresh queues top, friends and local entries; the board
//   is reconciled and finished after its last request; a failed request
//   drops the board's other queued requests and fails the board. A score
//   finishes no earlier than kScoreSettleSeconds after the native answer.
//   A request without an answer for kRequestTimeoutSeconds fails.
// - A failed achievement report takes the id out of the service's complete
//   set and clears the profile's reported mark, so it is reported again.
// - Names of rows lose bidirectional marks and every C0/C1 control; an
//   empty name still gives a row. Rows are read only below the count.
// - Cloud: copies above kMaxCloudProfileBytes are skipped. Profile writes
//   answer true; until the fetch of the start is merged only the newest
//   bytes are kept, and the merge's own save writes the merged profile.
//   A new fetch (SetAppActive true, or one the service made again) is merged
//   again.
// - Logs carry no player or device names, ids or keys; board keys and
//   scores only through the verbose log switch.
// Main thread only, but for OnNativeLog (any thread; attaches it).

#include <cstdint>
#include <string_view>

#include "Game/Services/Platform.h"

namespace Game
{

enum class ServiceRequestKind : std::int32_t
{
    Score = 0,
    TopEntries = 1,
    LocalEntry = 2,
    FriendsEntries = 3,
    Achievement = 4,
};
QUARN_ENUM("Game", ServiceRequestKind);

class ServiceRequest final : public quarn::Object
{
public:
    quarn::Ref<AchievementState> achievement;
    quarn::Ref<Leaderboard> board;
    ServiceRequestKind kind = ServiceRequestKind::Score;
    bool showBanner = false;
    std::int32_t score = 0;
    bool lowPriority = false;
    // Real time of the native answer of a score (-1 until seen).
    float startTime = -1.0f;
    // 0 failed, 1 succeeded.
    std::int32_t result = 0;
    // Real time the request was started.
    float issuedAt = -1.0f;

    bool Start();
    // True once finished; `now` is the real time since start-up.
    bool Poll(float now);

    QUARN_CLASS("Game", ServiceRequest, quarn::Object);
};

// An image waiting for the share sheet: PNG bytes, or a GIF's when animated.
class SharedMedia final : public quarn::Object
{
public:
    quarn::Ref<quarn::Array<std::uint8_t>> bytes;
    bool isAnimated = false;

    QUARN_CLASS("Game", SharedMedia, quarn::Object);
};

class GameCenterPlatform final : public Platform
{
public:
    using RequestList = quarn::List<quarn::Ref<ServiceRequest>>;
    using MediaList = quarn::List<quarn::Ref<SharedMedia>>;

    static constexpr std::string_view kPlatformKey = "ios";
    static constexpr std::string_view kStoreUrl = "https://apps.apple.com/app/ombra-metro/id0";
    // The saved-game name of the profile's cloud copy.
    static constexpr std::string_view kProfileCloudName = "Profile";
    static constexpr std::string_view kGifFileName = "share.gif";
    static constexpr std::string_view kServiceName = "Game Center";
    static constexpr std::string_view kShareHashtag = "#OmbraMetro";
    static constexpr float kScoreSettleSeconds = 1.5f;
    static constexpr float kRequestTimeoutSeconds = 30.0f;
    static constexpr std::int32_t kMaxCloudProfileBytes = 1 << 20;

    bool started = false;
    bool achievementsSynced = false;
    bool cloudMerged = false;
    bool lastCanSignIn = false;
    bool lastSignedIn = false;
    bool lastStoreReachable = true;
    quarn::Ref<RequestList> requestQueue = quarn::New<RequestList>();
    quarn::Ref<ServiceRequest> currentRequest;
    bool keepAwake = false;
    quarn::Ref<MediaList> shareQueue = quarn::New<MediaList>();
    bool readyWaitLogged = false;
    bool readySkipLogged = false;
    bool reviewSupported = false;
    // The newest profile bytes written before the start's fetch was merged.
    Bytes heldCloudProfile;

    bool Init() override;
    void Shutdown() override {}
    void Update() override;
    bool IsReady() override;
    Text GetLanguage() override;
    void AddSettingsItems(quarn::Ref<SceneContainer> menu) override;
    void AddSignInButton(quarn::Ref<SceneContainer> container) override;
    void AddSignInPanelButton(quarn::Ref<SceneContainer> container) override;
    bool SubmitScore(quarn::Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool detailFlag,
                     bool refreshAfter) override;
    bool RequestLocalEntry(quarn::Ref<Leaderboard> board, bool lowPriority) override;
    bool RequestBoard(quarn::Ref<Leaderboard> board) override;
    void RequestReview() override;
    bool ReportAchievement(quarn::Ref<AchievementState> progress, bool showBanner) override;
    bool IsAchievementComplete(quarn::Ref<AchievementDef> definition) override;
    bool WriteCloudProfile(Bytes profile) override;
    bool WriteCloudSavedGame(Bytes savedGame) override { return false; }
    bool IsReviewSupported() override { return reviewSupported; }
    bool get_KeepAwake() override { return keepAwake; }
    void set_KeepAwake(bool value) override;
    void ShowAchievements() override;
    bool SaveScreenshot(quarn::Ref<OmbraEngine::Texture2D> texture, quarn::Ref<MapDefinition> map,
                        Text fileName) override;
    LocalizedString GetScreenshotSavedText() override;
    bool SaveAnimatedImage(Bytes image, Text fileName) override;
    LocalizedString GetAnimatedImageSavedText() override;
    bool CanReachStore() override { return s_StoreReachable; }
    void SetAppActive(bool active) override;

    void Enqueue(quarn::Ref<ServiceRequest> request);
    void QueueBoardRefresh(quarn::Ref<Leaderboard> board, bool force);
    void FinishBoard(quarn::Ref<Leaderboard> board);
    void DropQueuedRequests(quarn::Ref<Leaderboard> board);
    quarn::Ref<Leaderboard> FirstQueuedBoard();

    static void OnNativeLog();
    static void OnStoreReachableChanged(std::int32_t reachable);
    static bool IsStoreReachable() { return s_StoreReachable; }
    // Board keys and scores in the log (off by default).
    static void SetVerboseLog(bool verbose) { s_VerboseLog = verbose; }
    // A row's name as the game shows it: bidirectional marks and C0/C1
    // controls removed.
    static Text CleanPlayerName(const char* utf8);

    QUARN_CLASS("Game", GameCenterPlatform, Platform);

private:
    void MergeCloudProfiles();
    void ShareNext();
    void OnCloudToggleChanged(quarn::Ref<class SwitchButton> toggle);
    void OnSignInPressed(quarn::Ref<class Button> button, quarn::Ref<class SceneTouch> touch);
    void AddSignInButtonWith(quarn::Ref<SceneContainer> container, std::int32_t textId);
    static void Note(const std::string& text);

    static inline bool s_StoreReachable = true;
    static inline bool s_VerboseLog = false;
};

}  // namespace Game
