#pragma once
// The Game Center back end of the engine's social API: the managed
// OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform (and its
// GcLeaderboard) over the platform's game service (Platform/GameService).
// This file holds what the players, achievements and leaderboards parts
// share: the service lookup, the back end's state, the two ways of calling
// the managed platform back (at once, or queued for a later frame), the
// pictures it hands over, and the local player's sign-in and queries.
//
// Contract:
// - Main thread only. The service answers every operation later on the main
//   thread (host::RunLoop::Main()), so the calls "at once" run there too:
//   managed code is never entered from another thread (asserted).
// - Calls at once go through ManagedInvocation to the methods of the
//   engine-library class table (GetCoreScriptingClasses); a managed
//   exception is logged by the invocation and goes no further.
// - Queued calls: GameCenterQueueCall may be called from any thread (under
//   the queue's recursive mutex); GameCenterDrainOne, a player-loop step,
//   delivers the oldest one per frame, holding the lock during the managed
//   call, so a callback may queue further calls.
// - Managed objects that an operation keeps until its answer (callbacks, a
//   leaderboard's owner, the user picture) are held by strong GC handles
//   (GameCenterHandle). GameCenterShutdown (the player's quit) releases
//   every one of them, drops the queue and the state; answers that arrive
//   afterwards change nothing.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedInvocation;

namespace host
{
class ViewController;
}

// X(Name): the static methods of GameCenterPlatform the back end calls.
#define OMBRA_GAME_CENTER_CALLBACKS(X)       \
    X(AuthenticateCallbackWrapper)           \
    X(ClearUsers)                            \
    X(ClearFriends)                          \
    X(SetUser)                               \
    X(SetFriends)                            \
    X(SetUserImage)                          \
    X(SetFriendImage)                        \
    X(TriggerUsersCallbackWrapper)           \
    X(TriggerFriendsCallbackWrapper)         \
    X(ClearAchievementDescriptions)          \
    X(SetAchievementDescription)             \
    X(SetAchievementDescriptionImage)        \
    X(TriggerAchievementDescriptionCallback) \
    X(AchievementCallbackWrapper)            \
    X(ProgressCallbackWrapper)               \
    X(TriggerResetAchievementCallback)       \
    X(ScoreCallbackWrapper)                  \
    X(ScoreLoaderCallbackWrapper)            \
    X(LeaderboardCallbackWrapper)

enum class GameCenterMethod : int
{
#define OMBRA_GAME_CENTER_METHOD_ENUM(Name) Name,
    OMBRA_GAME_CENTER_CALLBACKS(OMBRA_GAME_CENTER_METHOD_ENUM)
#undef OMBRA_GAME_CENTER_METHOD_ENUM
    Count,
};
const char* GetGameCenterMethodName(GameCenterMethod method);

// --- the service and the state ---------------------------------------------------------------------------

// What the managed side hears when the service is absent.
inline constexpr const char* kGameCenterNotSupportedText = "GameCenter is not supported";

// The service as the back end found it, looked up once (on the first
// request): present unless it is off or the run was started with
// "-gameservice=none" or "-gameservice=offline" (or "-gameservice none").
struct GameKitClasses
{
    bool present = false;
};
const GameKitClasses& GetGameKitClasses();

struct GameCenterState
{
    bool supported = false;       // the service's local player was found
    ScriptingGCHandle userImage;  // the local player's picture, or a placeholder
    bool showDefaultAchievementBanner = false;
    bool presentingSignIn = false;  // the sign-in view is up (the engine lost focus)
};
// Created on first use; GameCenterShutdown drops it.
GameCenterState& GetGameCenterState();

// Answers that arrive after a shutdown (or in another engine run) are
// dropped: completions check the run they were made in.
uint64_t GetGameCenterRun();
template <class Function>
auto InThisGameCenterRun(Function function)
{
    return [run = GetGameCenterRun(), function = std::move(function)](auto&&... arguments) mutable {
        if (run == GetGameCenterRun())
            function(std::forward<decltype(arguments)>(arguments)...);
    };
}

// The player's quit: releases every handle, drops the queue, the state, the
// wrappers' caches and views, and the lookup.
void GameCenterShutdown();

// --- handles ---------------------------------------------------------------------------------------------------

// A strong GC handle on a managed object (callbacks, a leaderboard's owner)
// shared by the answers that need it; released with its last holder or at
// GameCenterShutdown, whichever comes first. A null object gives no handle.
class GameCenterHandle
{
public:
    static std::shared_ptr<GameCenterHandle> Acquire(ScriptingManagedObject object);
    ~GameCenterHandle();
    GameCenterHandle(const GameCenterHandle&) = delete;
    GameCenterHandle& operator=(const GameCenterHandle&) = delete;

    ScriptingManagedObject Get() const;
    void Release();

private:
    GameCenterHandle() = default;
    ScriptingGCHandle m_Handle;
    friend void GameCenterShutdown();
};
using GameCenterCallback = std::shared_ptr<GameCenterHandle>;

// --- calls into managed code -------------------------------------------------------------------------------

// At once: the method of the class table, with the prepared arguments.
void GameCenterCall(GameCenterMethod method, ManagedInvocation& invocation);
// At once, an instance method of `target` found by name.
void GameCenterCallOn(ScriptingManagedObject target, const char* method, ManagedInvocation& invocation);

// A queued argument after the optional callback: a 32-bit value or a text
// (a null text stays null).
struct GameCenterQueuedArgument
{
    enum class Kind
    {
        Value,
        Text,
        NullText,
    };
    Kind kind = Kind::Value;
    int32_t value = 0;
    std::string text;

    static GameCenterQueuedArgument Int(int32_t value) { return {Kind::Value, value, {}}; }
    static GameCenterQueuedArgument String(std::string text) { return {Kind::Text, 0, std::move(text)}; }
    static GameCenterQueuedArgument Null() { return {Kind::NullText, 0, {}}; }
};

// Queues a call without a callback argument.
void GameCenterQueueCall(GameCenterMethod method, std::initializer_list<GameCenterQueuedArgument> arguments);
// Queues a call whose first argument is the callback (null when the handle is).
void GameCenterQueueCall(GameCenterMethod method, const GameCenterCallback& callback,
                         std::initializer_list<GameCenterQueuedArgument> arguments);
// The player-loop step: delivers the oldest queued call, if any.
void GameCenterDrainOne();
size_t GetGameCenterQueuedCallCount();

// Tests watch every call into managed code, with its prepared arguments,
// right before it is made, and every focus change the views make. Null
// members (or a null pointer): not watched.
struct GameCenterObservers
{
    void (*managedCall)(const char* method, ScriptingManagedObject target,
                        const ManagedInvocation& invocation) = nullptr;
    void (*focusChanged)(bool focused) = nullptr;
};
void SetGameCenterObservers(const GameCenterObservers* observers);

// --- pictures ------------------------------------------------------------------------------------------------

// A new texture of the size and format 5 without pixels, as its managed
// object (also the managed social API's routine for the pictures of fresh
// profiles); null without an engine to make it in.
ScriptingManagedObject NewUserTexture(int32_t width, int32_t height);
// A new 76 x 76 NewUserTexture.
ScriptingManagedObject PlaceholderUserImage();
// A new texture with the picture's size and format 5, holding its pixels.
ScriptingManagedObject TextureFromImage(const gameservice::Image& image);
// The picture of a photo load: the photo when one arrived (even with an
// error), else a placeholder.
ScriptingManagedObject PhotoTexture(const gameservice::ImagePtr& photo, const gameservice::OptionalError& error);

// --- views ---------------------------------------------------------------------------------------------------

// Presents a service view, animated, on the application delegate's root view
// controller (the key window's when the delegate is not the shell's) and
// tells the engine it lost focus. False (focus unchanged) when there is
// nothing to present on or another view is up.
bool PresentGameCenterView(const std::shared_ptr<host::ViewController>& controller);
// Dismisses it, animated, and tells the engine it has focus again.
void DismissGameCenterView(host::ViewController& controller);

// --- the local player (internal calls of GameCenterPlatform) -------------------------------------------------------

void GameCenterAuthenticate();
bool GameCenterAuthenticated();
// Empty (never null) when the service is absent or the player has none.
std::string GameCenterUserName();
std::string GameCenterUserID();
bool GameCenterUnderage();
ScriptingManagedObject GameCenterUserImage();
void GameCenterShowDefaultAchievementBanner(bool show);

// Records passed on to managed code hold platform texts as managed strings.
ScriptingStringPtr GameCenterString(const std::string& text);
// "1970-01-01 00:00:00 +0000": a date as the platform describes it (logs).
std::string GameCenterDateDescription(double secondsSince1970);
// Whole seconds since 1970, cut to 32 bits, as the records carry dates.
int32_t GameCenterRecordDate(double secondsSince1970);
