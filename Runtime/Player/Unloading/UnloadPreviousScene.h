#pragma once
// Unloading the previous scene: before a single scene load integrates its
// objects, every other scene game object is destroyed (roots with their
// hierarchies first, then what is left), the scene manager drops the scenes
// that were loaded, the engine's listeners run and the time is printed as
// "UnloadTime: %f ms\n".
//
// Contract:
// - Main thread. The caller gives the objects that must survive (the
//   incoming scene's, the DontDestroyOnLoad hierarchies) hide flag 4 for the
//   duration of the call; persistent game objects (assets) survive too.

class UnloadPreviousSceneHooks
{
public:
    virtual ~UnloadPreviousSceneHooks() = default;
    // Before anything is destroyed: the graphics device completes its
    // pending asynchronous work.
    virtual void WaitForPendingGraphicsWork() {}
    // After the game objects are gone: the scene manager drops the scenes
    // that were loaded.
    virtual void UnloadAllLoadedScenes() {}
};

void UnloadPreviousSceneObjects(UnloadPreviousSceneHooks* hooks = nullptr);
