/*
 * Takes blocks of interleaved samples and hands each channel on as a separate mono stream. The
 * constructor sets up one shared buffer and one split stream per channel, then subscribes; from
 * then on HandleStream extracts and publishes the channels in turn. The buffer is held by one
 * Retain, which either Dispose or the destructor balances, and the disposed flag keeps the two
 * from both releasing it.
 */
#include "Game/Audio/Toolkit/StreamSplitter.h"

#include <string>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

using quarn::Ref;

namespace
{
AudioStream& StreamOf(const Ref<quarn::Object>& object)
{
    if (!object)
        quarn::Throw<quarn::ArgumentNullException>("source");
    AudioStream* view = quarn::AsInterface<AudioStream>(object);
    if (view == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    return *view;
}
}  // namespace

StreamSplitter::StreamSplitter(Ref<quarn::Object> stream, std::int32_t allocationMode)
{
    AudioStream& view = StreamOf(stream);
    const std::string name = view.Description() ? view.Description()->ToUtf8() : std::string();
    channelCount = view.NumChannels();
    if (channelCount <= 1)
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string(ToolkitTexts::kSplitterFewChannels) + name));
    // Zero keeps the array allocation below valid and makes GetStream return null for any index
    // from 0 up.
    if (channelCount < 0)
        channelCount = 0;
    bufferSizePerChannel = view.BufferSizePerChannel();
    void* address = nullptr;
    if (allocationMode == 0)
        bufferData = quarn::New<SampleBuffer>(quarn::Array<float>::New(bufferSizePerChannel));
    else if (allocationMode == 2)
        bufferData = AudioToolkitManager::AllocateFixedWindow(bufferSizePerChannel,
                                                              quarn::Str(ToolkitTexts::kSplitterBufferName));
    else
        bufferData = AudioToolkitManager::AllocateWindow(bufferSizePerChannel);
    bufferData->Retain();
    if (allocationMode != 0)
        address = bufferData->get_Pointer();
    bufferArray = bufferData->get_Samples();
    bufferOffset = bufferData->get_Offset();
    splitStreams = quarn::Array<Ref<SplitChannelStream>>::New(channelCount);
    for (std::int32_t i = 0; i < channelCount; ++i)
        (*splitStreams)[i] =
            quarn::New<SplitChannelStream>(bufferSizePerChannel, 1, address, bufferOffset,
                                           quarn::Str(name + ToolkitTexts::kSplitStreamInfix + std::to_string(i)));
    // Subscribing waits until the buffer and the split streams are ready, because HandleStream
    // uses both and runs on the audio thread.
    view.AddClient(Ref<quarn::Object>(this));
    source = stream;
}

StreamSplitter::~StreamSplitter()
{
    if (!disposed && bufferData)
        bufferData->Release();
}

void StreamSplitter::HandleStream(Ref<quarn::Array<float>> data, std::int32_t offset, bool empty, Ref<quarn::Object>)
{
    Ref<quarn::Array<Ref<SplitChannelStream>>> streams = splitStreams;
    for (std::int32_t i = 0; i < channelCount; ++i)
    {
        const Ref<SplitChannelStream>& split = (*streams)[i];
        if (!split->HasClients())
            continue;
        // Samples of one channel lie channelCount apart: with 2 channels and offset 0, channel 1
        // reads positions 1, 3, 5 and so on. An empty block skips the copy, so the buffer still
        // holds older samples and clients must go by the empty flag.
        if (!empty)
            bufferData->CopyFromInterleavedAt(data, bufferSizePerChannel, 0, offset + i, channelCount);
        split->Publish(bufferArray, bufferOffset, empty);
    }
}

Ref<SplitChannelStream> StreamSplitter::GetStream(std::int32_t index)
{
    if (index < 0)
        quarn::Throw<quarn::IndexOutOfRangeException>();
    if (index >= channelCount)
        return nullptr;
    return (*splitStreams)[index];
}

void StreamSplitter::Dispose()
{
    if (disposed)
        return;
    // The client is removed while the buffer is still held, since HandleStream writes into it.
    if (source)
        StreamOf(source).RemoveClient(Ref<quarn::Object>(this));
    source = nullptr;
    if (bufferData)
        bufferData->Release();
    disposed = true;
}

}  // namespace Game

QUARN_DEFINE(Game::StreamSplitter);
