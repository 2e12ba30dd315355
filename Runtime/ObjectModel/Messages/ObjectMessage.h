#pragma once
// ObjectMessage: one statically declared engine message ("OnDidAddComponent",
// "OnTransformChanged", ...). Every message of the engine is declared exactly
// once, in MessageIdentifiers.h; units that send or handle one use that
// declaration (a second declaration of a name would be a second message).
//
// Contract:
// - Declarations are static objects; each appends itself to the declared-
//   message list during static initialisation. Ids are -1 until
//   MessageHandler::Initialize sorts the list and numbers it.
// - The list owns nothing: messages live for the whole run.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

struct TypeRecord;

enum MessageOptions : uint32_t
{
    kMessageNoOptions = 0,
    kMessageForwardToScripts = 1,  // also delivered to scripts through the script forwarder
    kMessageOnlyWhenEnabled = 4,   // a script receives it only while its behaviour is enabled
    kMessageScriptMask = 8,        // has a bit in the per-script mask of implemented messages
};

struct ObjectMessage;
using MessageList = dynamic_array<ObjectMessage*>;

struct ObjectMessage
{
    const char* name;
    const char* scriptParameterTypeName;  // managed enum/struct the argument becomes, or null
    int32_t messageId;                    // -1 until MessageHandler::Initialize
    const TypeRecord* parameterType;      // type of the value sent along, or null
    uint32_t options;

    // Declares a message of the engine (appends it to the declared-message list).
    ObjectMessage(const char* name, uint32_t options, const TypeRecord* parameterType,
                  const char* scriptParameterTypeName = nullptr);
    // Declares a message into another list (for private handlers, e.g. tests).
    ObjectMessage(MessageList& list, const char* name, uint32_t options, const TypeRecord* parameterType,
                  const char* scriptParameterTypeName = nullptr);

    ObjectMessage(const ObjectMessage&) = delete;
    ObjectMessage& operator=(const ObjectMessage&) = delete;

    bool HasOption(uint32_t option) const { return (options & option) != 0; }
};

// The engine's declared messages: in declaration order until
// MessageHandler::Initialize, sorted by id afterwards. Created by the first
// declaration; freed by the static clean-up pass and made again, in
// declaration order, on the first use after it (an engine started again in
// the same process keeps its messages).
MessageList& GetDeclaredMessageList();
