#pragma once
// PlayerWrapper: the friends and the players by identifier of the managed
// GameCenterPlatform (Internal_LoadFriends, Internal_LoadUsers). A load
// hands the managed side one clear with the number of players, one record
// per player (with a placeholder picture), one picture per player as the
// photos arrive, and then the load's trigger, queued for a later frame.
//
// Contract: main thread (GameCenterBridge.h). Each load counts its own
// photos, so loads that overlap each fire their trigger exactly once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class PlayerWrapper
{
public:
    // Runs when a load is done: queues the managed trigger.
    using UserCallback = std::function<void()>;
    using IsFriendTest = std::function<int32_t(const gameservice::Player& player)>;

    static void LoadFriends(UserCallback userCallback);
    static void LoadUserIds(std::vector<std::string> identifiers, bool isFriend, UserCallback userCallback);
    static void ProcessUsers(const std::vector<gameservice::PlayerPtr>& players, bool isFriend,
                             UserCallback userCallback, IsFriendTest isFriendTest);
    static void ProcessNonFriendUsersUsingNewAPI(const std::vector<gameservice::PlayerPtr>& players,
                                                 UserCallback userCallback,
                                                 const std::vector<gameservice::PlayerPtr>& friends);
    // `photoCounter` counts the photo answers of this load.
    static void LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const gameservice::PlayerPtr& player, bool isFriend,
                                                               int32_t index, int32_t totalSize,
                                                               UserCallback userCallback,
                                                               std::shared_ptr<int32_t> photoCounter);
};

// The internal calls.
void GameCenterLoadFriends(ScriptingManagedObject callback);
void GameCenterLoadUsers(std::vector<std::string> identifiers, ScriptingManagedObject callback);
