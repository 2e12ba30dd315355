#pragma once
// Audio-thread streams: an AudioStream publishes one buffer of interleaved
// samples per audio cycle to its clients (AudioStreamClient).
// SplitChannelStream is the stream the toolkit publishes over its own
// buffers: the voice player's finished output, each mix track's mono signal,
// each channel of a StreamSplitter.
//
// Contract:
// - AddClient and RemoveClient may run on any thread (a compare-and-swap on
//   the handler chain); Publish runs on the audio thread and calls the
//   clients in the order they subscribed. A client must use the samples
//   before it returns: the publisher reuses its buffer.
// - A published buffer is BufferSizePerChannel frames of NumChannels
//   interleaved samples from `offset`; `empty` says it carries silence and
//   its contents are not to be used.
// - A ChannelStreamSource hands out the stream one of its channels is heard
//   on; a MultiChannelSource offers each of its channels as a stream of its
//   own, and says how many it has.
// - BufferPointer is the address of the array the stream's buffer lies in,
//   for native consumers (pinned sample memory, which never moves), or null
//   for a stream without a buffer of its own; BufferOffset is the index of
//   the stream's first sample in that array.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioStream;

class AudioStreamClient
{
public:
    virtual void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                              quarn::Ref<quarn::Object> stream) = 0;

    QUARN_INTERFACE("Game", AudioStreamClient) { QUARN_METHOD(HandleStream); }

protected:
    ~AudioStreamClient() = default;
};

class AudioStream
{
public:
    // client: an object implementing AudioStreamClient.
    virtual void AddClient(quarn::Ref<quarn::Object> client) = 0;
    virtual void RemoveClient(quarn::Ref<quarn::Object> client) = 0;
    virtual std::int32_t NumChannels() = 0;
    virtual std::int32_t BufferSizePerChannel() = 0;
    virtual void* BufferPointer() = 0;
    virtual std::int32_t BufferOffset() = 0;
    virtual quarn::Ref<quarn::String> Description() = 0;

    QUARN_INTERFACE("Game", AudioStream)
    {
        QUARN_METHOD(AddClient);
        QUARN_METHOD(RemoveClient);
        QUARN_METHOD(NumChannels);
        QUARN_METHOD(BufferSizePerChannel);
        QUARN_METHOD(BufferPointer);
        QUARN_METHOD(BufferOffset);
        QUARN_METHOD(Description);
    }

protected:
    ~AudioStream() = default;
};

// A component or object that offers its channels as separate streams.
class MultiChannelSource
{
public:
    // The channel's stream (an object implementing AudioStream), or null.
    virtual quarn::Ref<quarn::Object> GetChannelStream(std::int32_t index) = 0;
    virtual std::int32_t GetChannelCount() = 0;

    QUARN_INTERFACE("Game", MultiChannelSource)
    {
        QUARN_METHOD(GetChannelStream);
        QUARN_METHOD(GetChannelCount);
    }

protected:
    ~MultiChannelSource() = default;
};

// An object whose output is heard through streams: GetChannelStream gives
// the stream (an object implementing AudioStream) that carries one of its
// channels, or null when it has no such channel. Main thread.
class ChannelStreamSource
{
public:
    virtual quarn::Ref<quarn::Object> GetChannelStream(std::int32_t channel) = 0;

    QUARN_INTERFACE("Game", ChannelStreamSource) { QUARN_METHOD(GetChannelStream); }

protected:
    ~ChannelStreamSource() = default;
};

struct StreamBufferHandlerName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "StreamBufferHandler";
    static constexpr bool kGeneric = false;
};
// One published buffer: (data, offset, empty, the stream).
using StreamBufferHandler =
    quarn::Delegate<void(quarn::Ref<quarn::Array<float>>, std::int32_t, bool, quarn::Ref<quarn::Object>),
                    StreamBufferHandlerName>;

class SplitChannelStream final : public quarn::Object, public AudioStream
{
public:
    // address may be null (a stream that publishes buffers it is handed).
    SplitChannelStream(std::int32_t framesPerBuffer, std::int32_t channelCount, void* address,
                       std::int32_t sampleOffset, quarn::Ref<quarn::String> name);

    void AddClient(quarn::Ref<quarn::Object> client) override;
    void RemoveClient(quarn::Ref<quarn::Object> client) override;
    std::int32_t NumChannels() override { return channels; }
    std::int32_t BufferSizePerChannel() override { return frames; }
    void* BufferPointer() override { return pointer; }
    std::int32_t BufferOffset() override { return offset; }
    quarn::Ref<quarn::String> Description() override { return description; }

    bool HasClients();
    // Calls every client, in the order they subscribed, with (data, offset,
    // empty, this stream).
    void Publish(quarn::Ref<quarn::Array<float>> data, std::int32_t dataOffset, bool empty);

    quarn::Ref<StreamBufferHandler> clients;
    std::int32_t channels = 0;
    std::int32_t frames = 0;
    void* pointer = nullptr;
    std::int32_t offset = 0;
    quarn::Ref<quarn::String> description;

    QUARN_CLASS("Game", SplitChannelStream, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(AudioStream);
        QUARN_FIELD(clients, FieldFlags::Private);
        QUARN_FIELD(channels, FieldFlags::Private);
        QUARN_FIELD(frames, FieldFlags::Private);
        QUARN_FIELD(pointer, FieldFlags::Private);
        QUARN_FIELD(offset, FieldFlags::Private);
        QUARN_FIELD(description, FieldFlags::Private);
        QUARN_METHOD(HasClients);
        QUARN_METHOD(Publish);
    }

private:
    // The handler bound to one client (equal handlers for the same client,
    // so RemoveClient finds the one AddClient made).
    static quarn::Ref<StreamBufferHandler> HandlerOf(quarn::Ref<quarn::Object> client);
};

}  // namespace Game
