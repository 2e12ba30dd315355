#pragma once
// The last object sweep of the player's shutdown.
//
// Contract:
// - Main thread, after the preload thread stopped and the loading scenes
//   were unloaded; nothing else creates objects meanwhile.
// - DestroyAllObjects destroys, in this order: the root game objects that are
//   neither persistent nor kept (hide flag 4) with their hierarchies, then
//   every other non-persistent game object; (the script components that no
//   behaviour manager holds get their disable calls through the scripting
//   bridge) every object that is not a game manager and not kept;
//   (afterDestroyingObjects) every other object that is not a game manager;
//   the managers of table entries 28 down to 1, each
//   unloaded from the persistent manager and cleared from the table; last
//   everything left, PlayerSettings (entry 0) among it.
// - Each object is looked up again by instance id before it is destroyed:
//   destroying one object may destroy others (a game object its components).

void DestroyAllObjects();
