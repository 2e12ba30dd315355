#include "Classes/GameCenter/PlayerWrapper.h"

#include <algorithm>
#include <cstring>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "ScriptingApi/Player/SocialPlatform.h"

using OmbraEngine::SocialPlatforms::GameCenter::GcUserProfileData;

namespace player_wrapper
{
// The managed trigger of a load, queued with the callback's handle taken
// when the load started.
PlayerWrapper::UserCallback MakeUserCallback(GameCenterMethod trigger, ScriptingManagedObject callback,
                                             bool withFriendFlag)
{
    GameCenterCallback handle = GameCenterHandle::Acquire(callback);
    return [trigger, handle, withFriendFlag] {
        if (withFriendFlag)
            GameCenterQueueCall(trigger, handle, {GameCenterQueuedArgument::Int(1)});
        else
            GameCenterQueueCall(trigger, handle, {});
    };
}

// Byte-wise order: a text sorts before the longer texts it starts.
bool ByteWiseLess(const std::string& a, const std::string& b)
{
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

quarn::Ref<OmbraEngine::Texture2D> AsTexture(ScriptingManagedObject texture)
{
    return quarn::As<OmbraEngine::Texture2D>(quarn::Ref<quarn::Object>(texture));
}
}  // namespace player_wrapper
using namespace player_wrapper;

void PlayerWrapper::LoadFriends(UserCallback userCallback)
{
    gameservice::LocalPlayer& local = gameservice::LocalPlayer::Local();
    if (gameservice::Offers(gameservice::Operation::LoadFriendPlayers))
    {
        local.LoadFriendPlayers(InThisGameCenterRun(
            [userCallback](std::vector<gameservice::PlayerPtr> friends, gameservice::OptionalError error) {
                // After an error the friends are none: a clear with 0, then the trigger.
                if (error.has_value())
                    friends.clear();
                ProcessUsers(friends, true, userCallback, [](const gameservice::Player&) { return 1; });
            }));
        return;
    }
    local.LoadFriends(
        InThisGameCenterRun([userCallback](std::vector<std::string> identifiers, gameservice::OptionalError error) {
            if (error.has_value())
                identifiers.clear();
            LoadUserIds(std::move(identifiers), true, userCallback);
        }));
}

void PlayerWrapper::LoadUserIds(std::vector<std::string> identifiers, bool isFriend, UserCallback userCallback)
{
    if (identifiers.empty())
    {
        userCallback();
        return;
    }
    gameservice::LoadPlayersForIdentifiers(
        std::move(identifiers),
        InThisGameCenterRun([isFriend, userCallback](std::vector<gameservice::PlayerPtr> players,
                                                     gameservice::OptionalError error) {
            if (error.has_value())
            {
                userCallback();
                return;
            }
            if (isFriend)
            {
                ProcessUsers(players, true, userCallback, [](const gameservice::Player&) { return 1; });
                return;
            }
            if (gameservice::Offers(gameservice::Operation::LoadFriendPlayers))
            {
                gameservice::LocalPlayer::Local().LoadFriendPlayers(InThisGameCenterRun(
                    [players, userCallback](std::vector<gameservice::PlayerPtr> friends, gameservice::OptionalError) {
                        ProcessNonFriendUsersUsingNewAPI(players, userCallback, friends);
                    }));
                return;
            }
            ProcessUsers(players, false, userCallback,
                         [](const gameservice::Player& player) { return player.IsFriend() ? 1 : 0; });
        }));
}

void PlayerWrapper::ProcessNonFriendUsersUsingNewAPI(const std::vector<gameservice::PlayerPtr>& players,
                                                     UserCallback userCallback,
                                                     const std::vector<gameservice::PlayerPtr>& friends)
{
    auto friendIdentifiers = std::make_shared<std::vector<std::string>>();
    for (const gameservice::PlayerPtr& player : friends)
        if (player != nullptr && !player->GetPlayerID().empty())
            friendIdentifiers->push_back(player->GetPlayerID());
    std::sort(friendIdentifiers->begin(), friendIdentifiers->end(), ByteWiseLess);
    friendIdentifiers->erase(std::unique(friendIdentifiers->begin(), friendIdentifiers->end()),
                             friendIdentifiers->end());
    ProcessUsers(players, false, userCallback, [friendIdentifiers](const gameservice::Player& player) {
        const std::string& identifier = player.GetPlayerID();
        return !identifier.empty() && std::binary_search(friendIdentifiers->begin(), friendIdentifiers->end(),
                                                         identifier, ByteWiseLess)
                   ? 1
                   : 0;
    });
}

void PlayerWrapper::ProcessUsers(const std::vector<gameservice::PlayerPtr>& players, bool isFriend,
                                 UserCallback userCallback, IsFriendTest isFriendTest)
{
    const int32_t count = int32_t(players.size());
    {
        ManagedInvocation clear;
        clear.AddValue(count);
        GameCenterCall(isFriend ? GameCenterMethod::ClearFriends : GameCenterMethod::ClearUsers, clear);
    }
    auto photoCounter = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < count; ++i)
    {
        const gameservice::Player& player = *players[size_t(i)];
        GcUserProfileData record{};
        record.userName = GameCenterString(player.GetAlias());
        record.userID = GameCenterString(player.GetPlayerID());
        record.isFriend = isFriendTest(player);
        record.image = AsTexture(PlaceholderUserImage());
        ManagedInvocation set;
        set.AddStruct(&record);
        set.AddValue(i);
        GameCenterCall(isFriend ? GameCenterMethod::SetFriends : GameCenterMethod::SetUser, set);
        LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(players[size_t(i)], isFriend, i, count, userCallback,
                                                       photoCounter);
    }
    if (count == 0)
        userCallback();
}

void PlayerWrapper::LoadUserPhotoAsyncAndTriggerCallbackWhenNeeded(const gameservice::PlayerPtr& player, bool isFriend,
                                                                   int32_t index, int32_t totalSize,
                                                                   UserCallback userCallback,
                                                                   std::shared_ptr<int32_t> photoCounter)
{
    player->LoadPhoto(gameservice::PhotoSize::Small,
                      InThisGameCenterRun([isFriend, index, totalSize, userCallback, photoCounter](
                                              gameservice::ImagePtr photo, gameservice::OptionalError error) {
                          ManagedInvocation set;
                          set.AddObject(PhotoTexture(photo, error));
                          set.AddValue(index);
                          GameCenterCall(isFriend ? GameCenterMethod::SetFriendImage : GameCenterMethod::SetUserImage,
                                         set);
                          if (++*photoCounter == totalSize)
                          {
                              *photoCounter = 0;
                              userCallback();
                          }
                      }));
}

void GameCenterLoadFriends(ScriptingManagedObject callback)
{
    PlayerWrapper::UserCallback userCallback =
        MakeUserCallback(GameCenterMethod::TriggerFriendsCallbackWrapper, callback, true);
    if (!GetGameCenterState().supported)
    {
        userCallback();
        return;
    }
    PlayerWrapper::LoadFriends(std::move(userCallback));
}

void GameCenterLoadUsers(std::vector<std::string> identifiers, ScriptingManagedObject callback)
{
    PlayerWrapper::UserCallback userCallback =
        MakeUserCallback(GameCenterMethod::TriggerUsersCallbackWrapper, callback, false);
    if (!GetGameCenterState().supported)
    {
        userCallback();
        return;
    }
    PlayerWrapper::LoadUserIds(std::move(identifiers), false, std::move(userCallback));
}
