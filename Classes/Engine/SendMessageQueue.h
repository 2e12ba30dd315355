#pragma once
// The send-message queue: native code names a game object, a method and a
// text argument; the method runs on that object's script components. Sends
// may come at any moment from any thread, so they are queued, and the
// player loop delivers the whole queue once per frame on the main thread,
// after LateUpdate and before rendering (slot 84).
//
// Delivery, with the queue's recursive lock held for the whole pass:
// records in sending order (records sent during the pass — by a script on
// the main thread — join it); a target not found prints
// "SendMessage: object %s not found!\n", a found target without a receiver
// "SendMessage: object %s does not have receiver for function %s!\n" (both
// console lines, not error reports); every record is delivered once and
// then dropped.
//
// Argument values: kind 2 integer, 3 float, 4 text, 5 list of values, any
// other kind none. OmbraSendMessage always sends kind 4. As managed objects:
// a boxed Int32, a boxed Single, a managed string, an object array; lists
// nested deeper than 10 levels end in nulls. An empty text is an argument
// (the empty string: a receiver with one parameter gets it, a parameterless
// one runs); a record of kind none has no argument, so only parameterless
// receivers run (one with a parameter gets the bridge's count report).

#include <cstdint>
#include <string>
#include <vector>

struct SendMessageValue
{
    enum Kind : int32_t
    {
        kNone = 0,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kList = 5,
    };
    int32_t kind = kNone;
    int32_t integer = -1;
    float real = -1.0f;
    std::string text;
    std::vector<SendMessageValue> list;
};

struct QueuedMessage
{
    std::string target;
    std::string method;
    SendMessageValue argument;
};

// Queues a message (any thread). Null texts are empty texts.
void OmbraSendMessage(const char* objectName, const char* methodName, const char* argument);
// Queues a record with any argument (any thread).
void QueueSendMessage(QueuedMessage message);
// The player-loop step: delivers and empties the queue (main thread).
void DeliverQueuedSendMessages();
size_t GetQueuedSendMessageCount();

// Installs (and removes) the delivery step in its player-loop slot.
void InstallSendMessageDelivery();
void RemoveSendMessageDelivery();

namespace quarn
{
class Object;
}
// The managed object of a value (main thread, runtime attached); null for
// kinds without a value and beyond the nesting limit.
quarn::Object* ConvertSendMessageValue(const SendMessageValue& value);
inline constexpr int kMaxSendMessageNesting = 10;
