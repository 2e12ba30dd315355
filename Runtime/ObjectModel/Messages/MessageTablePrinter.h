#pragma once
// Text form of a handler's message table, one message per line in id order:
//
//   0 OnAnimatorIK 13 int
//   33 OnDisconnectedFromMasterServer 1 int NetworkDisconnection
//
// (id, name, options, parameter type or "-", script parameter type if any).
// Parameter types whose class is not registered print "[UNREGISTERED]".

#include <string>

class MessageHandler;

std::string FormatMessageTable(const MessageHandler& handler);
