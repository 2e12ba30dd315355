// Opening a sound: finding its format, reading our container's table,
// building the sound as its mode asks (decoded, kept encoded, streamed),
// registering it, and the non-blocking opens (the loader thread, or update
// for the deterministic outputs).
//
// Sections: building · the container · registering and freeing · channel
// decoders · non-blocking opens.

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit::Internal
{
namespace
{
constexpr const char* kLoaderThreadName = "OmbraAudioLoad";
// Reads of an open (headers, whole samples) go through a buffer this large.
constexpr std::uint32_t kOpenBufferBytes = 64 * 1024;
// Probing a stream's headers needs little.
constexpr std::uint32_t kProbeBufferBytes = 16 * 1024;
// A decoded sample grows from this many frames as its frames come.
constexpr std::uint64_t kFirstSampleFrames = 1 << 16;
constexpr std::uint64_t kMaxExpansion = 32;
constexpr std::uint32_t kContainerHeaderBytes = 8;
constexpr std::uint32_t kContainerEntryBytes = 24;

SoundStorage StorageOf(Mode mode)
{
    if (mode & CREATESTREAM)
        return SoundStorage::Stream;
    if (mode & CREATECOMPRESSEDSAMPLE)
        return SoundStorage::Compressed;
    return SoundStorage::Sample;
}

SoundType TypeOf(Codec codec, bool raw)
{
    if (raw)
        return SOUND_TYPE_RAW;
    switch (codec)
    {
    case Codec::Pcm: return SOUND_TYPE_WAV;
    case Codec::Vorbis: return SOUND_TYPE_OGGVORBIS;
    case Codec::Flac: return SOUND_TYPE_FLAC;
    default: return SOUND_TYPE_UNKNOWN;
    }
}

// Where the bytes of what is being built are: a window of a file or of
// memory, and sources made over any part of it.
struct Place
{
    SharedFile* file = nullptr;             // or
    const unsigned char* memory = nullptr;  // the whole memory (the window is inside it)
    std::uint64_t base = 0;
    std::uint64_t size = 0;

    Place Part(std::uint64_t offset, std::uint64_t bytes) const
    {
        Place part = *this;
        part.base = base + offset;
        part.size = bytes;
        return part;
    }

    ByteSource* Source(std::uint32_t bufferBytes) const
    {
        if (memory)
            return KitNew<MemorySource>(memory + base, size);
        FileWindowSource* source = KitNew<FileWindowSource>(*file, base, size, bufferBytes);
        if (source && !source->Valid())
        {
            KitDelete(source);
            return nullptr;
        }
        return source;
    }

    // The window's bytes copied into kit memory of `type`.
    unsigned char* Copy(MemoryType type) const
    {
        unsigned char* bytes = static_cast<unsigned char*>(KitAlloc(std::size_t(size), type));
        if (!bytes)
            return nullptr;
        if (memory)
        {
            std::memcpy(bytes, memory + base, std::size_t(size));
            return bytes;
        }
        ByteSource* source = Source(kOpenBufferBytes);
        const bool read = source && source->ReadAll(bytes, std::size_t(size));
        KitDelete(source);
        if (!read)
        {
            KitFree(bytes, type);
            return nullptr;
        }
        return bytes;
    }
};

// The codec of a stream found by its first bytes (12 of them at most);
// Codec::None for our container, ERR_FORMAT for anything else.
Result Detect(const unsigned char* head, std::size_t bytes, Codec& codec, bool& container)
{
    container = false;
    codec = Codec::None;
    if (bytes >= 4 && std::memcmp(head, "OSC1", 4) == 0)
        container = true;
    else if (bytes >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        codec = Codec::Pcm;
    else if (bytes >= 4 && std::memcmp(head, "OggS", 4) == 0)
        codec = Codec::Vorbis;
    else if (bytes >= 4 && std::memcmp(head, "fLaC", 4) == 0)
        codec = Codec::Flac;
    else
        return ERR_FORMAT;
    return OK;
}

Result DetectAt(const Place& place, Codec& codec, bool& container)
{
    ByteSource* source = place.Source(kProbeBufferBytes);
    if (!source)
        return ERR_MEMORY;
    unsigned char head[12] = {};
    std::size_t got = 0;
    const bool read = source->Read(head, sizeof head, got);
    KitDelete(source);
    if (!read)
        return ERR_FILE_BAD;
    return Detect(head, got, codec, container);
}

// The decoder's frames, checked to be a sound of ours: frames there are, a
// length the kit's 32-bit positions hold, and, decoded, fewer bytes than the
// memory callbacks' sizes.
Result CheckLayout(const StreamLayout& layout, int maxInputChannels)
{
    if (layout.channels > maxInputChannels)
        return ERR_FORMAT;
    const std::uint64_t frameBytes = std::uint64_t(BytesPerSample(layout.format)) * std::uint64_t(layout.channels);
    if (layout.frames == 0 || layout.frames > UINT_MAX || layout.frames * frameBytes > UINT_MAX)
        return ERR_FORMAT;
    return OK;
}

// The layout of the frames at `place` (the WAV header read, or the stream's
// headers through a decoder opened and closed again).
Result Probe(const Place& place, Codec codec, StreamLayout& layout)
{
    ByteSource* source = place.Source(kProbeBufferBytes);
    if (!source)
        return ERR_MEMORY;
    if (codec == Codec::Pcm && layout.codec == Codec::Pcm)
    {
        // Raw PCM: the creation record said what the bytes are.
        KitDelete(source);
        return OK;
    }
    if (codec == Codec::Pcm)
    {
        const Result result = ReadWavHeader(*source, layout);
        KitDelete(source);
        return result;
    }
    // The last frame too: a stream cut short does not open.
    Decoder* decoder = nullptr;
    Result result = OpenDecoder(codec, source, layout, &decoder);
    if (result == OK && layout.frames > 0 && !decoder->HasAllFrames())
        result = ERR_FILE_BAD;
    DestroyDecoder(decoder);
    return result;
}

void SetLayout(SoundImpl& sound, const StreamLayout& layout)
{
    sound.format = layout.format;
    sound.channels = layout.channels;
    sound.bytesPerSample = BytesPerSample(layout.format);
    sound.rate = layout.rate;
    sound.frames = std::uint32_t(layout.frames);
    sound.loopStart = 0;
    sound.loopEnd = sound.frames - 1;
}

// Decodes every frame at `place` into sample data. The buffer starts at the
// declared length only as far as the bytes there can hold it (at 32 times
// their size: more than lossless codecs reach on sound) and grows with the
// frames that come; a stream that ends before its declared length is a
// truncated file.
Result DecodeSample(const Place& place, Codec codec, StreamLayout& layout, int maxInputChannels, SoundImpl& sound)
{
    ByteSource* source = place.Source(kOpenBufferBytes);
    if (!source)
        return ERR_MEMORY;
    if (codec == Codec::Pcm && layout.codec != Codec::Pcm)
    {
        const Result header = ReadWavHeader(*source, layout);
        if (header != OK)
        {
            KitDelete(source);
            return header;
        }
    }
    Decoder* decoder = nullptr;
    Result result = OpenDecoder(codec, source, layout, &decoder);
    if (result != OK)
        return result;
    result = CheckLayout(layout, maxInputChannels);
    const std::size_t frameBytes = std::size_t(BytesPerSample(layout.format)) * std::size_t(layout.channels);
    std::uint64_t capacity = 0;
    std::uint64_t frames = 0;
    unsigned char* data = nullptr;
    while (result == OK)
    {
        if (frames == capacity)
        {
            if (capacity >= layout.frames)
                break;
            const std::uint64_t first = std::max(kFirstSampleFrames, place.size * kMaxExpansion / frameBytes);
            const std::uint64_t next = std::min(capacity ? capacity * 2 : first, layout.frames);
            void* grown = KitRealloc(data, std::size_t(next * frameBytes), MEMORY_SAMPLEDATA);
            if (!grown)
            {
                result = ERR_MEMORY;
                break;
            }
            data = static_cast<unsigned char*>(grown);
            capacity = next;
        }
        const std::uint32_t wanted = std::uint32_t(std::min<std::uint64_t>(capacity - frames, 1u << 20));
        const std::uint32_t got = decoder->Read(data + frames * frameBytes, wanted);
        frames += got;
        if (got < wanted)
            break;
    }
    if (result == OK && frames < layout.frames)
        result = ERR_FILE_BAD;
    DestroyDecoder(decoder);
    if (result != OK)
    {
        KitFree(data, MEMORY_SAMPLEDATA);
        return result;
    }
    sound.data = data;
    sound.dataBytes = std::uint32_t(frames * frameBytes);
    sound.dataType = MEMORY_SAMPLEDATA;
    sound.ownsData = true;
    return OK;
}

// Builds one sound of one codec at `place` into `sound`, as `storage` asks.
// A stream keeps reading `place`: its file, or bytes in memory that its
// owner keeps (a copy of the kit's own).
Result BuildOne(const OpenRequest& request, const Place& place, Codec codec, StreamLayout layout, SoundStorage storage,
                SoundImpl& sound)
{
    const bool raw = layout.codec == Codec::Pcm;
    // PCM needs no decoding while it plays: kept "compressed" it is a sample.
    if (codec == Codec::Pcm && storage == SoundStorage::Compressed)
        storage = SoundStorage::Sample;
    sound.storage = storage;
    sound.type = TypeOf(codec, raw);
    sound.rawBytes = std::uint32_t(std::min<std::uint64_t>(place.size, UINT_MAX));
    Result result = OK;
    if (storage == SoundStorage::Sample)
    {
        result = DecodeSample(place, codec, layout, request.maxInputChannels, sound);
        if (result == OK)
            SetLayout(sound, layout);
        return result;
    }
    result = Probe(place, codec, layout);
    if (result == OK)
        result = CheckLayout(layout, request.maxInputChannels);
    if (result != OK)
        return result;
    SetLayout(sound, layout);
    sound.layout = layout;
    if (storage == SoundStorage::Compressed)
    {
        sound.data = place.Copy(MEMORY_SAMPLEDATA);
        if (!sound.data)
            return place.memory ? ERR_MEMORY : ERR_FILE_BAD;
        sound.dataBytes = std::uint32_t(place.size);
        sound.dataType = MEMORY_SAMPLEDATA;
        sound.sourceBase = 0;
        sound.sourceSize = place.size;
        return OK;
    }
    // A stream reads its place while it plays.
    sound.sourceBase = place.base;
    sound.sourceSize = place.size;
    if (place.file)
    {
        RetainSharedFile(*place.file);
        sound.file = place.file;
    }
    else
    {
        sound.data = const_cast<unsigned char*>(place.memory);
        sound.ownsData = false;
    }
    return OK;
}

// --- the container ---

struct ContainerEntry
{
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t codec;
    std::uint32_t rate;
    std::uint32_t channels;
    std::uint32_t frames;
};

Codec ContainerCodec(std::uint32_t code)
{
    switch (code)
    {
    case 1: return Codec::Pcm;
    case 2: return Codec::Vorbis;
    case 3: return Codec::Flac;
    default: return Codec::None;
    }
}

// The table of our container: "OSC1", the sub-sound count, then 24 bytes per
// sub-sound (offset from the container's start, size, codec, rate, channels,
// frames), little-endian. The count is checked against the bytes before the
// table is read, every entry's bytes against the container's.
Result ReadContainerTable(const Place& place, KitArray<ContainerEntry>& entries)
{
    ByteSource* source = place.Source(kOpenBufferBytes);
    if (!source)
        return ERR_MEMORY;
    unsigned char header[kContainerHeaderBytes];
    Result result = OK;
    if (!source->ReadAll(header, sizeof header))
        result = ERR_FILE_BAD;
    const std::uint64_t count = result == OK ? ReadLe32(header + 4) : 0;
    const std::uint64_t tableEnd = kContainerHeaderBytes + count * kContainerEntryBytes;
    if (result == OK && count == 0)
        result = ERR_FORMAT;
    if (result == OK && tableEnd > place.size)
        result = ERR_FILE_BAD;
    if (result == OK && !entries.Reserve(std::uint32_t(count)))
        result = ERR_MEMORY;
    for (std::uint64_t i = 0; result == OK && i < count; ++i)
    {
        unsigned char bytes[kContainerEntryBytes];
        if (!source->ReadAll(bytes, sizeof bytes))
        {
            result = ERR_FILE_BAD;
            break;
        }
        const ContainerEntry entry{ReadLe32(bytes),      ReadLe32(bytes + 4),  ReadLe32(bytes + 8),
                                   ReadLe32(bytes + 12), ReadLe32(bytes + 16), ReadLe32(bytes + 20)};
        if (ContainerCodec(entry.codec) == Codec::None)
            result = ERR_FORMAT;
        else if (entry.offset < tableEnd || entry.size == 0 || std::uint64_t(entry.offset) + entry.size > place.size ||
                 entry.channels < 1 || entry.channels > std::uint32_t(kMaxChannelCount) || entry.rate == 0 ||
                 entry.frames == 0)
            result = ERR_FILE_BAD;
        else
            entries.PushBack(entry);
    }
    KitDelete(source);
    return result;
}

Result BuildContainer(const OpenRequest& request, const Place& place, SoundStorage storage, SoundImpl& container)
{
    container.storage = SoundStorage::Container;
    container.type = SOUND_TYPE_CONTAINER;
    container.rawBytes = std::uint32_t(std::min<std::uint64_t>(place.size, UINT_MAX));
    KitArray<ContainerEntry> entries;
    Result result = ReadContainerTable(place, entries);
    if (result != OK)
        return result;
    // Streams of a container in memory play from one copy of its bytes.
    Place bytes = place;
    if (storage == SoundStorage::Stream && place.memory)
    {
        container.data = place.Copy(MEMORY_STREAM_FILE);
        if (!container.data)
            return ERR_MEMORY;
        container.dataBytes = std::uint32_t(place.size);
        container.dataType = MEMORY_STREAM_FILE;
        bytes.memory = container.data;
        bytes.base = 0;
    }
    container.subs = static_cast<SoundImpl**>(KitAlloc(sizeof(SoundImpl*) * entries.Size(), MEMORY_NORMAL));
    if (!container.subs)
        return ERR_MEMORY;
    for (const ContainerEntry& entry : entries)
    {
        SoundImpl* sub = KitNew<SoundImpl>();
        if (!sub)
            return ERR_MEMORY;
        sub->parent = &container;
        sub->mode = container.mode;
        container.subs[container.subCount++] = sub;
        const Place part = bytes.Part(entry.offset, entry.size);
        const Codec codec = ContainerCodec(entry.codec);
        Codec found = Codec::None;
        bool nested = false;
        result = DetectAt(part, found, nested);
        if (result == OK && found != codec)
            result = ERR_FILE_BAD;
        if (result == OK)
            result = BuildOne(request, part, codec, StreamLayout(), storage, *sub);
        // The table says what each sub-sound is; a stream that says
        // otherwise is a corrupt container.
        if (result == OK && (std::uint32_t(sub->channels) != entry.channels || std::uint32_t(sub->rate) != entry.rate ||
                             sub->frames != entry.frames))
            result = ERR_FILE_BAD;
        if (result != OK)
            return result == ERR_FORMAT ? ERR_FILE_BAD : result;
    }
    return OK;
}
// A sound of its own (not in a container). A stream from memory plays from a
// copy of the bytes, which the sound owns: the caller's may go.
Result BuildStreamOrSound(const OpenRequest& request, Place place, Codec codec, const StreamLayout& layout,
                          SoundStorage storage, SoundImpl& sound)
{
    if (storage != SoundStorage::Stream || !place.memory)
        return BuildOne(request, place, codec, layout, storage, sound);
    unsigned char* copy = place.Copy(MEMORY_STREAM_FILE);
    if (!copy)
        return ERR_MEMORY;
    place.memory = copy;
    place.base = 0;
    const Result result = BuildOne(request, place, codec, layout, storage, sound);
    sound.data = copy;
    sound.dataBytes = std::uint32_t(place.size);
    sound.dataType = MEMORY_STREAM_FILE;
    sound.ownsData = true;
    return result;
}
}  // namespace

Result BuildSound(const OpenRequest& request, SoundImpl** out)
{
    *out = nullptr;
    const CreateSoundExInfo& info = request.info;
    Place place;
    SharedFile* file = nullptr;
    std::uint64_t total = 0;
    if (request.memory)
    {
        place.memory = request.memory;
        total = request.memoryBytes;
    }
    else
    {
        const Result opened = OpenSharedFile(request.files, request.blockAlign, request.name, &file);
        if (opened != OK)
            return opened;
        place.file = file;
        total = file->size;
    }
    // The creation record's window of the bytes: from fileoffset, length
    // bytes (files: to the end when 0). A window past the end is a bad file.
    const std::uint64_t offset = request.memory ? 0 : info.fileoffset;
    const std::uint64_t length = info.length && !request.memory ? info.length : total - std::min(offset, total);
    Result result = offset + length > total || length == 0 ? ERR_FILE_BAD : OK;
    place.base = offset;
    place.size = length;

    SoundImpl* sound = result == OK ? KitNew<SoundImpl>() : nullptr;
    if (result == OK && !sound)
        result = ERR_MEMORY;
    if (sound)
    {
        sound->mode = request.mode;
        sound->userData = info.userdata;
    }
    const SoundStorage storage = StorageOf(request.mode);
    if (result == OK && (request.mode & OPENRAW))
    {
        StreamLayout layout;
        layout.codec = Codec::Pcm;
        layout.format = info.format;
        layout.channels = info.numchannels;
        layout.rate = info.defaultfrequency;
        const std::uint64_t frameBytes = std::uint64_t(BytesPerSample(info.format)) * std::uint64_t(info.numchannels);
        if (frameBytes == 0 || info.numchannels < 1 || info.numchannels > kMaxChannelCount || info.defaultfrequency < 1)
            result = ERR_INVALID_PARAM;
        else
            layout.frames = place.size / frameBytes;
        if (result == OK && layout.frames == 0)
            result = ERR_INVALID_PARAM;
        if (result == OK)
            result = BuildStreamOrSound(request, place, Codec::Pcm, layout, storage, *sound);
    }
    else if (result == OK)
    {
        Codec codec = Codec::None;
        bool container = false;
        result = DetectAt(place, codec, container);
        const SoundType suggested = info.suggestedsoundtype;
        if (result == OK && suggested != SOUND_TYPE_UNKNOWN && !(suggested == SOUND_TYPE_CONTAINER && container))
            result = ERR_FORMAT;
        if (result == OK && container)
            result = BuildContainer(request, place, storage, *sound);
        else if (result == OK)
            result = BuildStreamOrSound(request, place, codec, StreamLayout(), storage, *sound);
    }
    ReleaseSharedFile(file);
    if (result != OK)
    {
        if (sound)
        {
            FreeSoundData(nullptr, *sound);
            KitDelete(sound);
        }
        return result;
    }
    *out = sound;
    return OK;
}

// --- registering and freeing ---

Result RegisterSound(SystemImpl& system, SoundImpl& sound)
{
    std::uint32_t generation = 0;
    if (!sound.registered)
    {
        if (!system.sounds.Add(&sound, sound.index, generation))
            return ERR_MEMORY;
        sound.handle = MakeHandle<Sound>(Kind::Sound, system.slot, sound.index, generation);
        sound.registered = true;
    }
    for (std::uint32_t i = 0; i < sound.subCount; ++i)
    {
        SoundImpl& sub = *sound.subs[i];
        sub.parent = &sound;
        const Result result = RegisterSound(system, sub);
        if (result != OK)
            return result;
    }
    return OK;
}

void FreeSoundData(SystemImpl* system, SoundImpl& sound)
{
    for (std::uint32_t i = 0; i < sound.subCount; ++i)
    {
        SoundImpl* sub = sound.subs[i];
        FreeSoundData(system, *sub);
        if (sub->registered && system)
            system->sounds.Remove(sub->index);
        KitDelete(sub);
    }
    KitFree(sound.subs, MEMORY_NORMAL);
    if (sound.ownsData)
        KitFree(sound.data, sound.dataType);
    ReleaseSharedFile(sound.file);
    static_cast<SoundData&>(sound) = SoundData();
}

// --- channel decoders ---

Result CreateChannelDecoder(const SystemImpl& system, const SoundImpl& sound, Decoder** decoder)
{
    *decoder = nullptr;
    ByteSource* source = nullptr;
    if (sound.file)
    {
        // A stream reads as much at a time as the stream buffer size says.
        const std::uint64_t frameBytes = std::uint64_t(sound.channels) * std::uint64_t(sound.bytesPerSample);
        std::uint64_t bytes = system.streamBufferSize;
        if (system.streamBufferUnit == TIMEUNIT_PCM)
            bytes *= frameBytes;
        else if (system.streamBufferUnit == TIMEUNIT_MS)
            bytes = bytes * std::uint64_t(sound.rate) / 1000 * frameBytes;
        FileWindowSource* window = KitNew<FileWindowSource>(*sound.file, sound.sourceBase, sound.sourceSize,
                                                            std::uint32_t(std::min<std::uint64_t>(bytes, UINT_MAX)));
        if (window && !window->Valid())
        {
            KitDelete(window);
            window = nullptr;
        }
        source = window;
    }
    else
    {
        source = KitNew<MemorySource>(sound.data + sound.sourceBase, sound.sourceSize);
    }
    if (!source)
        return ERR_MEMORY;
    // PCM (a WAV's header was read at open) starts at its data; the other
    // codecs read their headers again.
    StreamLayout layout = sound.layout;
    const Result result = OpenDecoder(layout.codec, source, layout, decoder);
    if (result != OK)
        return result;
    // The bytes are the ones the open read; a stream whose file changed
    // since then plays no more.
    if (layout.channels != sound.channels || layout.rate != sound.rate || layout.frames != sound.frames)
    {
        DestroyDecoder(*decoder);
        *decoder = nullptr;
        return ERR_FILE_BAD;
    }
    return OK;
}

// --- non-blocking opens ---

struct SystemImpl::PendingOpen
{
    Sound* sound = nullptr;
    OpenRequest request;
    char* name = nullptr;             // kit memory
    unsigned char* memory = nullptr;  // kit memory
};

namespace
{
void FreePending(SystemImpl::PendingOpen* pending)
{
    if (!pending)
        return;
    KitFree(pending->name, MEMORY_NORMAL);
    KitFree(pending->memory, MEMORY_NORMAL);
    KitDelete(pending);
}

// Builds the queued sound and puts what was built into its record, unless
// the sound was released meanwhile. The caller does not hold the lock.
void Finish(SystemImpl& system, SystemImpl::PendingOpen* pending)
{
    SoundImpl* built = nullptr;
    const Result result = BuildSound(pending->request, &built);
    {
        ApiLock lock(system);
        SoundImpl* sound = FindSound(system, pending->sound);
        if (sound && sound->openState == OPENSTATE_LOADING)
        {
            Result installed = result;
            if (built)
            {
                static_cast<SoundData&>(*sound) = static_cast<const SoundData&>(*built);
                static_cast<SoundData&>(*built) = SoundData();
                installed = RegisterSound(system, *sound);
                if (installed != OK)
                    FreeSoundData(&system, *sound);
            }
            sound->openState = installed == OK ? OPENSTATE_READY : OPENSTATE_ERROR;
            sound->openResult = installed;
        }
        else if (built)
        {
            FreeSoundData(nullptr, *built);
        }
    }
    KitDelete(built);
    FreePending(pending);
}

void LoaderThread(SystemImpl* system)
{
    pthread_setname_np(pthread_self(), kLoaderThreadName);
    if (system->threadStart)
        system->threadStart(kLoaderThreadName, system->threadUser);
    for (;;)
    {
        SystemImpl::PendingOpen* pending = nullptr;
        {
            std::unique_lock<std::mutex> wait(system->loaderLock);
            system->loaderWake.wait(wait, [&] { return system->loaderStop || !system->pendingOpens.Empty(); });
            if (system->loaderStop)
                break;
            pending = system->pendingOpens[0];
            system->pendingOpens.Erase(0);
        }
        Finish(*system, pending);
    }
    if (system->threadExit)
        system->threadExit(kLoaderThreadName, system->threadUser);
}
}  // namespace

Result QueueOpen(SystemImpl& system, Sound* sound, const OpenRequest& request)
{
    SystemImpl::PendingOpen* pending = KitNew<SystemImpl::PendingOpen>();
    if (!pending)
        return ERR_MEMORY;
    pending->sound = sound;
    pending->request = request;
    if (request.name)
    {
        const std::size_t length = std::strlen(request.name) + 1;
        pending->name = static_cast<char*>(KitAlloc(length, MEMORY_NORMAL));
        if (pending->name)
            std::memcpy(pending->name, request.name, length);
        pending->request.name = pending->name;
    }
    if (request.memory)
    {
        pending->memory = static_cast<unsigned char*>(KitAlloc(request.memoryBytes, MEMORY_NORMAL));
        if (pending->memory)
            std::memcpy(pending->memory, request.memory, request.memoryBytes);
        pending->request.memory = pending->memory;
    }
    if ((request.name && !pending->name) || (request.memory && !pending->memory))
    {
        FreePending(pending);
        return ERR_MEMORY;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(system.loaderLock);
        if (!system.pendingOpens.PushBack(pending))
        {
            FreePending(pending);
            return ERR_MEMORY;
        }
        start = !system.loader && !IsDeterministicOutput(system.outputType);
    }
    if (start)
    {
        try
        {
            system.loader = KitNew<std::thread>(LoaderThread, &system);
        }
        catch (...)
        {
            system.loader = nullptr;
        }
        // Without a loader thread the opens are finished by update.
    }
    system.loaderWake.notify_one();
    return OK;
}

void FinishPendingOpens(SystemImpl& system)
{
    for (;;)
    {
        SystemImpl::PendingOpen* pending = nullptr;
        {
            std::lock_guard<std::mutex> guard(system.loaderLock);
            if (system.loader || system.pendingOpens.Empty())
                return;
            pending = system.pendingOpens[0];
            system.pendingOpens.Erase(0);
        }
        Finish(system, pending);
    }
}

void StopLoader(SystemImpl& system)
{
    {
        std::lock_guard<std::mutex> guard(system.loaderLock);
        system.loaderStop = true;
    }
    system.loaderWake.notify_all();
    if (system.loader)
    {
        system.loader->join();
        KitDelete(system.loader);
        system.loader = nullptr;
    }
    std::lock_guard<std::mutex> guard(system.loaderLock);
    for (SystemImpl::PendingOpen* pending : system.pendingOpens)
        FreePending(pending);
    system.pendingOpens.Release();
}
}  // namespace AudioKit::Internal
