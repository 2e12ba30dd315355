#pragma once
// Messages to every game object at once: what the player sends on pause,
// focus and quit ("OnApplicationPause", "OnApplicationFocus",
// "OnApplicationQuit").
//
// Contract: main thread. Every live game object that is active in its
// hierarchy receives the message through SendObjectMessage, in the order of
// their instance ids (a stable order for the scripts that hear it); objects
// created or destroyed by a receiver during the pass are not visited, and a
// game object destroyed before its turn is skipped.

#include "Runtime/ObjectModel/Messages/MessageData.h"

struct ObjectMessage;

void SendMessageToAllGameObjects(const ObjectMessage& message, MessageData* data);
