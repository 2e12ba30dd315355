#pragma once
// Engine messages delivered to script components: the message handler's
// script forwarder for QuarnBehaviour, and the component's supported-message
// mask.
//
// Contract:
// - A message reaches the method the script cache found for it (entry 29 +
//   message id); messages flagged for enabled components only skip disabled
//   ones.
// - The message's value becomes the argument: "int", "float", "bool" by
//   value, "QuarnObject" as the managed object carried (one that does not fit
//   the parameter is reported and the method is not called), an engine class
//   as the engine object's twin.
// - A receiver returning an enumerator becomes a coroutine.
// - Main thread only.

#include <cstdint>

class QuarnBehaviour;
struct MessageData;

void HandleNotifyMessage(QuarnBehaviour& component, int messageID, MessageData* data);
bool CanHandleNotifyMessage(QuarnBehaviour& component, int messageID);
uint32_t GetSupportedMessageMask(QuarnBehaviour& component);
// Registers the forwarder with the message handler (the class initialiser).
void RegisterScriptMessageForwarder();
