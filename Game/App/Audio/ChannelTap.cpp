/*
 * Passes blocks of one channel from the audio thread to the main thread through a single buffer.
 * Bind turns the source into a stream and subscribes to it, the stream delivers through
 * HandleStream to OnSamples, and Update hands the result to OnBlock or OnSilence. The wantsData
 * and dataReady flags decide which thread may touch the buffer, while provider and inCallback let
 * the main thread change streams without a late block slipping in.
 */
#include "Game/App/Audio/ChannelTap.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

std::uint8_t Load(std::uint8_t& flag)
{
    // The flags are plain bytes that both threads use, so each access while the stream runs must
    // go through Load or Store; a plain read or write beside them would be a data race.
    return std::atomic_ref<std::uint8_t>(flag).load(std::memory_order_seq_cst);
}

void Store(std::uint8_t& flag, std::uint8_t value)
{
    std::atomic_ref<std::uint8_t>(flag).store(value, std::memory_order_seq_cst);
}

// The name a bind error gives: a source that is gone has none.
std::string NameOf(const Ref<OmbraEngine::Object>& object)
{
    if (!OmbraEngine::Object::op_Implicit(object))
        return "null";
    return object->get_name()->ToUtf8();
}

void ReportBindError(const char* text, const Ref<OmbraEngine::Object>& source)
{
    OmbraEngine::Debug::LogError(quarn::Str(std::string(text) + NameOf(source)));
}

}  // namespace

void ChannelTap::QuarnDescribe(quarn::ClassBuilder<ChannelTap>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(AudioStreamClient);
    QUARN_FIELD(source);
    QUARN_FIELD(sourceIsPlayer);
    QUARN_FIELD(channel);
    QUARN_FIELD(samples, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(provider, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(boundSource, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(dataReady, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(lastWasEmpty, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(wantsData, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(silent, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_FIELD(inCallback, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_METHOD_AS("Awake", &ChannelTap::Initialise);
    QUARN_METHOD(Bind);
    QUARN_METHOD(OnSamples);
    QUARN_METHOD(Update);
    QUARN_METHOD(OnBlock, MethodFlags::Virtual);
    QUARN_METHOD(OnSilence, MethodFlags::Virtual);
    QUARN_METHOD(HandleStream);
}

void ChannelTap::Initialise()
{
    samples = quarn::Array<float>::New(AudioOutputInfo::get_DspBufferSize());
    Store(wantsData, 1);
    // Starting as silent means empty blocks before the first sound do not call OnSilence.
    silent = true;
}

Ref<quarn::Object> ChannelTap::ResolveProvider()
{
    Ref<quarn::Object> stream;
    // A player is asked only while it is alive. Otherwise a source that is itself a stream is
    // taken as it is, and channel then matters only when CopyBlock picks the samples.
    if (sourceIsPlayer)
    {
        Ref<VoicePlayer> player = quarn::As<VoicePlayer>(source);
        if (OmbraEngine::Object::op_Implicit(player))
            stream = player->GetChannelStream(channel);
    }
    else if (quarn::Is<AudioStream>(source))
        stream = source;
    else if (ChannelStreamSource* streams = quarn::AsInterface<ChannelStreamSource>(source))
        stream = streams->GetChannelStream(channel);
    // Only a stream can be listened to.
    return quarn::Is<AudioStream>(stream) ? stream : nullptr;
}

void ChannelTap::Unsubscribe()
{
    Ref<quarn::Object> previous = provider;
    if (!previous)
        return;
    // From here on a block of the previous stream is ignored; then wait for
    // a callback that may have read the provider before this store.
    std::atomic_ref<Ref<quarn::Object>>(provider).store(nullptr, std::memory_order_seq_cst);
    quarn::AsInterface<AudioStream>(previous)->RemoveClient(this);
    // OnSamples raises inCallback before it reads provider, and here provider is cleared before
    // inCallback is read. In sequentially consistent order, either the callback sees null and
    // ignores its block, or this loop sees the flag and waits.
    while (Load(inCallback) != 0)
        std::this_thread::yield();
    // A block of the previous stream still waiting in the slot is dropped.
    Store(dataReady, 0);
    Store(wantsData, 1);
}

void ChannelTap::Bind()
{
    if (sourceIsPlayer && !quarn::Is<VoicePlayer>(source))
    {
        ReportBindError(kNotAPlayer, source);
        return;
    }
    Ref<quarn::Object> stream = ResolveProvider();
    if (!stream && !sourceIsPlayer)
    {
        ReportBindError(kNoStream, source);
        // Makes source equal to boundSource again, so Update does not bind and report the same
        // failure on each call. The tap still leaves its old stream below.
        source = boundSource;
    }
    Unsubscribe();
    if (stream)
    {
        // Set before AddClient, so that a block arriving as soon as the client is added already
        // passes the provider check in OnSamples.
        std::atomic_ref<Ref<quarn::Object>>(provider).store(stream, std::memory_order_seq_cst);
        quarn::AsInterface<AudioStream>(stream)->AddClient(this);
        boundSource = source;
        return;
    }
    // Unsubscribe returns early when there was no provider, so the slot is emptied here as well. A
    // player without a stream also ends up here, with no error logged.
    Store(dataReady, 0);
    Store(wantsData, 1);
    OnSilence();
    boundSource = source;
}

void ChannelTap::CopyBlock(const quarn::Array<float>& data, std::int32_t offset, quarn::Object* stream)
{
    AudioStream* info = quarn::AsInterface<AudioStream>(Ref<quarn::Object>(stream));
    quarn::Array<float>& copy = *samples;
    const std::int32_t channels = info->NumChannels();
    const std::int32_t frames = std::min(info->BufferSizePerChannel(), copy.Length());
    if (offset < 0)
        return;
    if (channels == 1)
    {
        // The count never runs past the data: 1024 frames at offset 1000 in an array of 1500 copy
        // 500 samples, and the rest of the buffer keeps its old values.
        const std::int32_t count = std::max(0, std::min(frames, data.Length() - offset));
        std::copy_n(data.Data() + offset, count, copy.Data());
        return;
    }
    for (std::int32_t i = 0; i < frames; ++i)
    {
        // Computed in 64 bits so the product cannot overflow. With offset 4, channel 1 and two
        // channels the indices are 5, 7, 9 and so on.
        const std::int64_t index = std::int64_t{offset} + channel + std::int64_t{i} * channels;
        if (index < 0 || index >= data.Length())
            return;
        copy[i] = data.Data()[index];
    }
}

void ChannelTap::OnSamples(Ref<quarn::Array<float>> data, std::int32_t offset, bool empty, Ref<quarn::Object> stream)
{
    Store(inCallback, 1);
    const Ref<quarn::Object> listened = std::atomic_ref<Ref<quarn::Object>>(provider).load(std::memory_order_seq_cst);
    if (listened && listened.Get() == stream.Get() && Load(wantsData) != 0)
    {
        if (!empty)
            CopyBlock(*data, offset, stream.Get());
        Store(lastWasEmpty, empty ? 1 : 0);
        Store(wantsData, 0);
        // Published last, because Update reads lastWasEmpty and the samples as soon as it sees
        // this flag.
        Store(dataReady, 1);
    }
    Store(inCallback, 0);
}

void ChannelTap::Update()
{
    if (Load(dataReady) != 0)
    {
        if (Load(lastWasEmpty) == 0)
        {
            OnBlock();
            silent = false;
        }
        else if (!silent)
        {
            OnSilence();
            silent = true;
        }
        // Cleared before wantsData is set. The other way round, a block published between the two
        // stores would lose its dataReady while wantsData is already 0, and no further block would
        // get through.
        Store(dataReady, 0);
        Store(wantsData, 1);
    }
    if (OmbraEngine::Object::op_Inequality(source, boundSource))
        Bind();
}

}  // namespace Game

QUARN_DEFINE(Game::ChannelTap);
