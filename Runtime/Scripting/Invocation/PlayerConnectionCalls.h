#pragma once
// The engine's calls into the managed player connection: an incoming message
// and a player that connects or disconnects, each made through the engine
// class table's method of OmbraEngine.Networking.PlayerConnection.
//
// Contract:
// - This program opens no player connection and listens on no socket; these
//   calls are the whole of the engine's side, for whatever delivers messages.
// - A message body is copied by the managed side from `data`; a body longer
//   than kMaxPlayerConnectionMessageBytes, or a non-empty one without data,
//   is refused with an error report and never read.
// - Exceptions of the managed side are logged there and go no further.
// - Main thread (managed code runs there).

#include <cstdint>

inline constexpr uint64_t kMaxPlayerConnectionMessageBytes = uint64_t(16) << 20;

// False when the message was refused or the managed class is missing.
bool SendPlayerConnectionMessage(const void* data, uint64_t size, uint64_t playerId, const char* messageId);
void SendPlayerConnected(int32_t playerId);
void SendPlayerDisconnected(int32_t playerId);
