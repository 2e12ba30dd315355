#pragma once
// StreamSplitter: a client of a multi-channel AudioStream that republishes
// every channel of it as a mono SplitChannelStream of its own.
//
// Contract:
// - The constructor subscribes to the source; a source of one channel or
//   none only warns. Its buffer of one channel's length comes from the
//   allocation mode: 0 a plain buffer over a new array (no native address),
//   2 a fixed window of the toolkit's allocator, any other value a pooled
//   chunk. Every split stream describes itself as the source's description,
//   " channel " and its index.
// - HandleStream (audio thread): for each channel with clients, copies that
//   channel into the one buffer (unless the published buffer is empty) and
//   publishes it to that channel's clients. The buffer is reused for the
//   next channel: a client uses the samples before it returns. Nothing is
//   allocated.
// - GetStream (index): the channel's stream, null at or above the channel
//   count; a negative index raises IndexOutOfRangeException. As a
//   MultiChannelSource it offers the same streams.
// - Dispose (main thread, once): unsubscribes, forgets the source and
//   releases the buffer. The finaliser releases the buffer when Dispose
//   never ran.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StreamSplitter final : public quarn::Object, public AudioStreamClient, public MultiChannelSource
{
public:
    // source: an object implementing AudioStream.
    StreamSplitter(quarn::Ref<quarn::Object> source, std::int32_t allocationMode);
    ~StreamSplitter();

    void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                      quarn::Ref<quarn::Object> stream) override;
    quarn::Ref<SplitChannelStream> GetStream(std::int32_t index);
    std::int32_t ChannelCount() const { return channelCount; }
    quarn::Ref<quarn::Object> GetChannelStream(std::int32_t index) override { return GetStream(index); }
    std::int32_t GetChannelCount() override { return channelCount; }
    void Dispose();

    quarn::Ref<quarn::Array<quarn::Ref<SplitChannelStream>>> splitStreams;
    quarn::Ref<SampleBuffer> bufferData;
    quarn::Ref<quarn::Array<float>> bufferArray;
    std::int32_t bufferOffset = 0;
    std::int32_t bufferSizePerChannel = 0;
    std::int32_t channelCount = 0;
    quarn::Ref<quarn::Object> source;
    bool disposed = false;

    QUARN_CLASS("Game", StreamSplitter, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(AudioStreamClient);
        QUARN_IMPLEMENTS(MultiChannelSource);
        QUARN_FIELD(splitStreams, FieldFlags::Private);
        QUARN_FIELD(bufferData, FieldFlags::Private);
        QUARN_FIELD(bufferArray, FieldFlags::Private);
        QUARN_FIELD(bufferOffset, FieldFlags::Private);
        QUARN_FIELD(bufferSizePerChannel, FieldFlags::Private);
        QUARN_FIELD(channelCount, FieldFlags::Private);
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_METHOD(GetStream);
        QUARN_METHOD(ChannelCount);
        QUARN_METHOD(Dispose);
    }
};

}  // namespace Game
