/*
 * Carries messages from sending threads to script components: senders append records under a
 * mutex, and the delivery step looks up each target, turns the argument into a managed object and
 * calls the method. Delivery holds that same mutex for its whole pass, so a sender on another
 * thread waits until the pass ends. The player loop reaches the queue only while the delivery step
 * is installed; sending works without it, and the records stay queued.
 */
#include "Classes/Engine/SendMessageQueue.h"

#include "Classes/Engine/ShellEngineServices.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"

namespace
{
struct SendMessageQueue
{
    Mutex mutex;
    std::vector<QueuedMessage> records;
};

// Made on first use by a sender or the delivery; never destroyed (senders
// on other threads may come at any time).
SendMessageQueue& Queue()
{
    // A function-local static is initialised once even when two threads make the first call
    // together, so both get the same queue.
    static SendMessageQueue* queue = new SendMessageQueue();
    return *queue;
}

// Shared by nested conversions and not locked here, so conversions must stay on one thread.
int s_ConversionDepth = 0;

quarn::Class* CorlibClass(const char* name)
{
    return quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System", name);
}
}  // namespace

void QueueSendMessage(QueuedMessage message)
{
    SendMessageQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    queue.records.push_back(std::move(message));
}

void OmbraSendMessage(const char* objectName, const char* methodName, const char* argument)
{
    QueuedMessage message;
    message.target = objectName != nullptr ? objectName : "";
    message.method = methodName != nullptr ? methodName : "";
    message.argument.kind = SendMessageValue::kText;
    message.argument.text = argument != nullptr ? argument : "";
    QueueSendMessage(std::move(message));
}

// During a pass, records already delivered still count: with three queued and one more sent by the
// first receiver, this returns 4.
size_t GetQueuedSendMessageCount()
{
    SendMessageQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    return queue.records.size();
}

quarn::Object* ConvertSendMessageValue(const SendMessageValue& value)
{
    // The destructor lowers the depth on every return path, the early null included, so the next
    // conversion starts from 0 again.
    struct Depth
    {
        Depth() { ++s_ConversionDepth; }
        ~Depth() { --s_ConversionDepth; }
    } depth;
    // The outermost value has depth 1. A list at depth 10 still becomes an array, but its
    // elements, at depth 11, are all null, even plain texts.
    if (s_ConversionDepth > kMaxSendMessageNesting)
        return nullptr;
    switch (value.kind)
    {
    case SendMessageValue::kInteger: return quarn::ScriptingValueBox(CorlibClass("Int32"), &value.integer);
    case SendMessageValue::kFloat: return quarn::ScriptingValueBox(CorlibClass("Single"), &value.real);
    case SendMessageValue::kText: return quarn::ScriptingStringNew(value.text.data(), int32_t(value.text.size()));
    case SendMessageValue::kList: {
        quarn::ArrayBase* array = quarn::ScriptingArrayNew(CorlibClass("Object"), value.list.size());
        for (size_t i = 0; i < value.list.size(); ++i)
        {
            auto** slot = static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(array, sizeof(void*), i));
            *slot = ConvertSendMessageValue(value.list[i]);
        }
        return array;
    }
    default: return nullptr;
    }
}

void DeliverQueuedSendMessages()
{
    SendMessageQueue& queue = Queue();
    Mutex::AutoLock lock(queue.mutex);
    // The size is read again after every record: sends during the pass join it.
    for (size_t i = 0; i < queue.records.size(); ++i)
    {
        // A copy, not a reference: a receiver that sends a message appends to this vector, which
        // may move its storage.
        const QueuedMessage message = queue.records[i];
        GameObject* target = FindGameObjectByPath(message.target.c_str());
        if (target == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", message.target.c_str());
            continue;
        }
        if (!SendScriptMessage(*target, message.method.c_str(), ConvertSendMessageValue(message.argument)))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.target.c_str(),
                         message.method.c_str());
    }
    // Emptied only after the loop, so indices stay valid during it; with the lock still held, no
    // undelivered record can slip in and be dropped.
    while (!queue.records.empty())
        queue.records.pop_back();
}

void InstallSendMessageDelivery()
{
    InstallPlayerLoopStep(PlayerLoopSlot::QueuedSendMessages, PlayerLoopOwner::Player, &DeliverQueuedSendMessages);
}

void RemoveSendMessageDelivery()
{
    // Clears the slot only while it holds this step, so a step installed there by other code
    // stays.
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::QueuedSendMessages] == &DeliverQueuedSendMessages)
        InstallPlayerLoopStep(PlayerLoopSlot::QueuedSendMessages, PlayerLoopOwner::Player, nullptr);
}
