#pragma once
// Scene roots: how transforms reach the scene manager, which lives in a
// higher subsystem. The scene manager installs a SceneRootsProvider at
// start-up and removes it at shutdown; each scene owns one SceneRootList.
//
// Contract:
// - Transforms link and unlink themselves (Transform::JoinSceneRootList,
//   LeaveSceneRootList) through their own list node; the provider only
//   answers which scene is active, which one is being loaded, and where a
//   scene's root list is.
// - Without a provider there is no scene: roots join no list.
// - Main thread only.

#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

class OmbraScene;
class Transform;

using SceneRootList = List<Transform>;

class SceneRootsProvider
{
public:
    virtual ~SceneRootsProvider() = default;
    virtual OmbraScene* GetActiveScene() = 0;
    // The top of the scene manager's loading stack; null when no scene loads.
    virtual OmbraScene* GetLoadingScene() = 0;
    virtual SceneRootList& GetRootList(OmbraScene& scene) = 0;
};

void SetSceneRootsProvider(SceneRootsProvider* provider);
SceneRootsProvider* GetSceneRootsProvider();
