/*
 * Delivers audio buffers to subscribed clients through one delegate chain. AddClient and
 * RemoveClient each wrap the client in a fresh handler and swap the chain atomically, while
 * Publish loads the chain once and invokes it, so the audio thread takes no lock here.
 */
#include "Game/Audio/Toolkit/AudioStream.h"

#include <atomic>

namespace Game
{

using quarn::Ref;

namespace
{
// A client as the handler chain calls it: the object keeps it alive, the
// interface pointer is looked up once, when the client subscribes.
struct ClientCall
{
    Ref<quarn::Object> client;
    AudioStreamClient* view;

    void operator()(Ref<quarn::Array<float>> data, std::int32_t offset, bool empty, Ref<quarn::Object> stream) const
    {
        view->HandleStream(data, offset, empty, stream);
    }
};
}  // namespace

SplitChannelStream::SplitChannelStream(std::int32_t framesPerBuffer, std::int32_t channelCount, void* address,
                                       std::int32_t sampleOffset, Ref<quarn::String> name)
    : channels(channelCount), frames(framesPerBuffer), pointer(address), offset(sampleOffset), description(name)
{
}

Ref<StreamBufferHandler> SplitChannelStream::HandlerOf(Ref<quarn::Object> client)
{
    if (!client)
        quarn::Throw<quarn::ArgumentNullException>("client");
    // Checked at subscription, so a wrong object fails in the caller and not later in the audio
    // callback.
    AudioStreamClient* view = quarn::AsInterface<AudioStreamClient>(client);
    if (view == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    return StreamBufferHandler::FromCallable(ClientCall{client, view});
}

void SplitChannelStream::AddClient(Ref<quarn::Object> client)
{
    quarn::InterlockedCombine(clients, HandlerOf(client));
}

void SplitChannelStream::RemoveClient(Ref<quarn::Object> client)
{
    quarn::InterlockedRemove(clients, HandlerOf(client));
}

bool SplitChannelStream::HasClients()
{
    // The chain is null when nobody is subscribed. The answer can be out of date at once, as other
    // threads may subscribe or leave.
    return std::atomic_ref<Ref<StreamBufferHandler>>(clients).load(std::memory_order_acquire) != nullptr;
}

void SplitChannelStream::Publish(Ref<quarn::Array<float>> data, std::int32_t dataOffset, bool empty)
{
    // The null test and the call use the same local reference, so a client leaving in between
    // cannot turn it null. A client removed during the call may still receive this buffer.
    Ref<StreamBufferHandler> handlers =
        std::atomic_ref<Ref<StreamBufferHandler>>(clients).load(std::memory_order_acquire);
    if (handlers)
        handlers->Invoke(data, dataOffset, empty, Ref<quarn::Object>(this));
}

}  // namespace Game

QUARN_DEFINE(Game::AudioStreamClient);
QUARN_DEFINE(Game::AudioStream);
QUARN_DEFINE(Game::MultiChannelSource);
QUARN_DEFINE(Game::ChannelStreamSource);
QUARN_DEFINE(Game::SplitChannelStream);
