#pragma once
// Platform: the one object through which the game reaches an outside game
// service: start and stop, the periodic step, sign-in, boards, achievements,
// cloud copies of the profile and the saved game, presence, the overlay,
// keeping the display awake, the store review and store page, the device's
// language, and where screenshots and animated images go. AppMain makes one
// at start-up (a variant of this class where a service exists), calls Init
// at once, Update once after the profile was loaded and then on each of its
// periodic updates, and Shutdown before the process ends; everything else
// reaches it through GetCurrent.
//
// This base class is the working implementation for a machine without a
// game service: every operation has a neutral answer (true, false, nothing)
// or, for the media, writes a file into the export folder, so the rest of
// the game never asks whether a service exists. Variants override the
// virtual operations, whose order (kSlotNames) is fixed.
//
// Contract:
// - Constructing one makes it the current object (a later one replaces it;
//   nothing clears it).
// - set_State stores a different value and raises StateChanged once; an
//   equal value raises nothing. The base never changes the state itself
//   (it stays None, 0). set_PlayerName likewise with PlayerNameChanged.
// - Events are added and removed with compare-and-swap (safe while a raise
//   runs); raising one without handlers does nothing; handlers run in the
//   order they were added.
// - PlatformGatedContainers made while a current object exists follow its
//   state (this file installs their subscription).
// - SyncAchievements: for each catalogue achievement on which the profile
//   and the service disagree, the profile's reported flag becomes the
//   service's answer and the achievement is completed quietly, without
//   rewards: one the service knows becomes complete locally without a second
//   report; one complete only locally is reported again.
// - ReconcileLocalScore (board, allow resubmit): a service score above the
//   local best of a map board raises the local best (a weekly result is
//   never changed); a local best above the service's is submitted again when
//   allowed; with no own row, a best of 0 is submitted only for a weekly
//   board. Nothing for a negative best or a board without its local record.
// Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Leaderboard.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

enum class PlatformState : std::int32_t
{
    None = 0,
    SignedOut = 1,
    SignInAvailable = 2,
    Starting = 3,
    StartFailed = 4,
    SignedIn = 5,
};
QUARN_ENUM("Game", PlatformState);

class Platform;

using PlatformHandler = quarn::Delegate<void(quarn::Ref<Platform>)>;
using PlayerNameHandler = quarn::Delegate<void(quarn::Ref<Platform>, quarn::Ref<quarn::String>)>;
using StoreReachableHandler = quarn::Delegate<void(quarn::Ref<Platform>, bool)>;

class Platform : public quarn::Object
{
public:
    using Text = quarn::Ref<quarn::String>;
    using Bytes = quarn::Ref<quarn::Array<std::uint8_t>>;

    // The virtual operations in their fixed order.
    static constexpr std::array<std::string_view, 32> kSlotNames = {
        "Init",
        "Shutdown",
        "Update",
        "IsReady",
        "GetDeviceId",
        "GetLanguage",
        "AddSettingsItems",
        "AddSignInButton",
        "AddSignInPanelButton",
        "SetPresence",
        "IsOverlayActive",
        "SubmitScore",
        "RequestLocalEntry",
        "RequestBoard",
        "RequestReview",
        "ReportAchievement",
        "IsAchievementComplete",
        "WriteCloudProfile",
        "WriteCloudSavedGame",
        "DeleteCloudSavedGame",
        "IsReviewSupported",
        "get_KeepAwake",
        "set_KeepAwake",
        "SuppressesSignInHint",
        "GetRatingPromptKind",
        "ShowAchievements",
        "SaveScreenshot",
        "GetScreenshotSavedText",
        "SaveAnimatedImage",
        "GetAnimatedImageSavedText",
        "CanReachStore",
        "SetAppActive",
    };
    // The file-name extensions of the saved media.
    static constexpr std::string_view kPictureExtension = ".png";
    static constexpr std::string_view kAnimationExtension = ".gif";

    Platform();

    Text PlayerName;
    PlatformState State = PlatformState::None;
    Text PlatformKey;
    quarn::Ref<PlatformHandler> StateChanged;
    quarn::Ref<PlayerNameHandler> PlayerNameChanged;
    quarn::Ref<StoreReachableHandler> StoreReachableChanged;
    Text StoreUrl;

    static quarn::Ref<Platform> GetCurrent() { return s_Current; }

    PlatformState get_State() { return State; }
    void set_State(PlatformState value);
    Text get_PlayerName() { return PlayerName; }
    void set_PlayerName(Text value);
    Text get_PlatformKey() { return PlatformKey; }
    void set_PlatformKey(Text value) { PlatformKey = value; }
    Text get_StoreUrl() { return StoreUrl; }
    void set_StoreUrl(Text value) { StoreUrl = value; }

    void add_StateChanged(quarn::Ref<PlatformHandler> handler) { quarn::InterlockedCombine(StateChanged, handler); }
    void remove_StateChanged(quarn::Ref<PlatformHandler> handler) { quarn::InterlockedRemove(StateChanged, handler); }
    void add_PlayerNameChanged(quarn::Ref<PlayerNameHandler> handler)
    {
        quarn::InterlockedCombine(PlayerNameChanged, handler);
    }
    void remove_PlayerNameChanged(quarn::Ref<PlayerNameHandler> handler)
    {
        quarn::InterlockedRemove(PlayerNameChanged, handler);
    }
    void add_StoreReachableChanged(quarn::Ref<StoreReachableHandler> handler)
    {
        quarn::InterlockedCombine(StoreReachableChanged, handler);
    }
    void remove_StoreReachableChanged(quarn::Ref<StoreReachableHandler> handler)
    {
        quarn::InterlockedRemove(StoreReachableChanged, handler);
    }
    void RaiseStateChanged();
    void RaiseStoreReachableChanged(bool reachable);

    void SyncAchievements();
    // The store link and update check run on the application controller
    // (StoreLink.h: settings, what is accepted); nothing is fetched while
    // the configured address is empty.
    static void FetchStoreLink(quarn::Ref<Platform> platform);
    static void CheckForUpdate(Text addressSuffix, Text storeLink);
    void ReconcileLocalScore(quarn::Ref<Leaderboard> board, bool allowResubmit);

    // The virtual operations, in slot order.
    virtual bool Init() { return true; }
    virtual void Shutdown() {}
    virtual void Update() {}
    virtual bool IsReady() { return true; }
    virtual Text GetDeviceId();
    virtual Text GetLanguage();
    virtual void AddSettingsItems(quarn::Ref<SceneContainer> menu) {}
    virtual void AddSignInButton(quarn::Ref<SceneContainer> container) {}
    virtual void AddSignInPanelButton(quarn::Ref<SceneContainer> container) {}
    virtual void SetPresence(Text text) {}
    virtual bool IsOverlayActive() { return false; }
    virtual bool SubmitScore(quarn::Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool detailFlag,
                             bool refreshAfter)
    {
        return false;
    }
    virtual bool RequestLocalEntry(quarn::Ref<Leaderboard> board, bool lowPriority) { return false; }
    virtual bool RequestBoard(quarn::Ref<Leaderboard> board) { return false; }
    virtual void RequestReview() {}
    virtual bool ReportAchievement(quarn::Ref<AchievementState> progress, bool showBanner) { return true; }
    virtual bool IsAchievementComplete(quarn::Ref<AchievementDef> definition) { return false; }
    virtual bool WriteCloudProfile(Bytes profile) { return false; }
    virtual bool WriteCloudSavedGame(Bytes savedGame) { return false; }
    virtual bool DeleteCloudSavedGame() { return false; }
    virtual bool IsReviewSupported() { return true; }
    virtual bool get_KeepAwake() { return false; }
    virtual void set_KeepAwake(bool value) {}
    virtual bool SuppressesSignInHint() { return true; }
    virtual std::int32_t GetRatingPromptKind() { return 0; }
    virtual void ShowAchievements() {}
    // A PNG of the texture in a new file of the export folder; false when
    // no folder or file could be had. The map is not used.
    virtual bool SaveScreenshot(quarn::Ref<OmbraEngine::Texture2D> texture, quarn::Ref<MapDefinition> map,
                                Text fileName);
    virtual LocalizedString GetScreenshotSavedText();
    virtual bool SaveAnimatedImage(Bytes image, Text fileName);
    virtual LocalizedString GetAnimatedImageSavedText();
    virtual bool CanReachStore() { return true; }
    virtual void SetAppActive(bool active) {}

    // ---- Sharing ----
    // Hands an animated image and its text to the share sheet's stand-in:
    // both go into the share outbox as new files ("network-<n>.gif" and
    // "network-<n>.txt", n the first free number); false, with a log line,
    // when there is no outbox or a file cannot be made. A shared image
    // leaves the saved-animation text as the pending message. On the game
    // service's platform the image goes to that platform's share queue
    // (SaveAnimatedImage) instead.
    bool ShareAnimatedImage(Bytes image, Text text);
    // The message the last share left for the player (read once); its text
    // is null when there is none.
    LocalizedString GetPendingMessage();

    // The locale code of an engine system-language value, null for a value
    // without one.
    static const char* LanguageCode(std::int32_t systemLanguage);

    QUARN_CLASS("Game", Platform, quarn::Object);

private:
    // The bytes in a new file (exclusive, 0600) at the export path of the
    // name; false, with a log line, when that fails.
    static bool SaveExport(Bytes bytes, Text fileName);

    static inline quarn::Ref<Platform> s_Current;
    LocalizedString pendingMessage;
};

}  // namespace Game
