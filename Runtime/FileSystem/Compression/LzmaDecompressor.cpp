#include "Runtime/FileSystem/Compression/LzmaDecompressor.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// The SDK's Types.h defines short macros (True, False...): keep it in this file.
#include <lzma/LzmaDec.h>

namespace
{
void* SdkAllocate(void*, size_t size)
{
    // The SDK handles a null result (SZ_ERROR_MEM), so a refused allocation
    // is a decode failure rather than an out-of-memory stop.
    return AllocateMemory(size, 16, kMemFile, kAllocateOptionsCanFail, __FILE__, __LINE__);
}

void SdkFree(void*, void* address)
{
    FreeMemory(address, kMemFile);
}

ISzAlloc s_SdkAllocator = {SdkAllocate, SdkFree};

// The probabilities of one stream context. The SDK frees and allocates them
// whenever a stream's literal context (lc + lp) differs from the last one's,
// so a context that serves blocks of different properties in turn would make
// and free up to 6 MiB (3M probabilities for lc + lp = 12) at every switch.
// The store keeps the largest table it gave out and gives it out again for
// any size it holds; the SDK's Free leaves it in place, and it goes with the
// context.
struct ProbabilityStore
{
    ISzAlloc alloc;  // first: the SDK hands this pointer back to the functions
    void* block = nullptr;
    size_t capacity = 0;
};

void* StoreAllocate(void* self, size_t size)
{
    ProbabilityStore& store = *static_cast<ProbabilityStore*>(self);
    if (size <= store.capacity)
        return store.block;
    // The SDK has let go of the old table before it asks for a larger one.
    void* grown = AllocateMemory(size, 16, kMemFile, kAllocateOptionsCanFail, __FILE__, __LINE__);
    if (grown == nullptr)
        return nullptr;
    FreeMemory(store.block, kMemFile);
    store.block = grown;
    store.capacity = size;
    return grown;
}

void StoreKeep(void*, void*) {}

// One stream's decoder. The window (the decoder's dictionary) is ours: it
// starts small and doubles as the stream produces output, up to the
// dictionary size the stream asks for (clamped), after which it is a ring as
// in the SDK's own buffer decoding. Memory thus follows the output actually
// produced, never a size the data merely claims. Probabilities and window
// are kept across restarts of the stream (CreateStreamContext on a context).
struct LzmaStreamContext
{
    CLzmaDec decoder;
    ProbabilityStore probabilities{{StoreAllocate, StoreKeep}};
    bool propertiesRead = false;
    uint64_t outputLimit = 0;
    Byte* window = nullptr;
    SizeT windowCapacity = 0;
    SizeT dictionarySize = 0;
};

constexpr SizeT kFirstWindowSize = 64 * 1024;

// Copies the property bytes with the dictionary size (bytes 1-4, little-endian)
// lowered to the output limit (a dictionary never needs to be larger than all
// the output of the stream) and to the engine's ceiling.
void ClampDictionary(const Byte* properties, uint64_t outputLimit, Byte* clamped)
{
    std::memcpy(clamped, properties, LZMA_PROPS_SIZE);
    const uint32_t requested = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                               uint32_t(properties[4]) << 24;
    uint64_t dictionarySize = requested < kMaxLzmaDictionarySize ? requested : kMaxLzmaDictionarySize;
    if (outputLimit != 0 && outputLimit < dictionarySize)
        dictionarySize = outputLimit;
    for (int i = 0; i < 4; ++i)
        clamped[1 + i] = Byte(dictionarySize >> (8 * i));
}

// Gives the decoder a window of at least `capacity` bytes, keeping what it
// holds (positions are linear until the window is full).
bool GrowWindow(LzmaStreamContext& context, SizeT capacity)
{
    if (capacity <= context.windowCapacity)
        return true;
    void* grown = ReallocateMemory(context.window, capacity, 16, kMemFile, kAllocateOptionsCanFail, __FILE__, __LINE__);
    if (grown == nullptr)
        return false;
    context.window = static_cast<Byte*>(grown);
    context.windowCapacity = capacity;
    context.decoder.dic = context.window;
    context.decoder.dicBufSize = capacity;
    return true;
}

bool ReadProperties(LzmaStreamContext& context, const Byte* source, size_t sourceSize)
{
    if (sourceSize < LZMA_PROPS_SIZE)
        return false;
    Byte properties[LZMA_PROPS_SIZE];
    ClampDictionary(source, context.outputLimit, properties);
    if (LzmaDec_AllocateProbs(&context.decoder, properties, LZMA_PROPS_SIZE, &context.probabilities.alloc) != SZ_OK)
        return false;
    context.dictionarySize = context.decoder.prop.dicSize;
    const SizeT first = context.dictionarySize < kFirstWindowSize ? context.dictionarySize : kFirstWindowSize;
    if (!GrowWindow(context, first))
        return false;
    // A kept window larger than this stream's dictionary is a larger ring,
    // which decodes the same.
    context.decoder.dic = context.window;
    context.decoder.dicBufSize = context.windowCapacity;
    LzmaDec_Init(&context.decoder);
    context.propertiesRead = true;
    return true;
}

// Before decoding on: a full window grows while it is smaller than the
// dictionary, and wraps once it holds the whole dictionary.
bool MakeRoom(LzmaStreamContext& context)
{
    CLzmaDec& decoder = context.decoder;
    if (decoder.dicPos != decoder.dicBufSize)
        return true;
    if (decoder.dicBufSize < context.dictionarySize)
    {
        const SizeT doubled = decoder.dicBufSize * 2;
        return GrowWindow(context, doubled < context.dictionarySize ? doubled : context.dictionarySize);
    }
    decoder.dicPos = 0;
    return true;
}
}  // namespace

bool LzmaDecompressor::Decompress(const void* source, size_t& sourceSize, void* destination,
                                  size_t& destinationSize) const
{
    if (sourceSize < LZMA_PROPS_SIZE)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT inputLength = sourceSize - LZMA_PROPS_SIZE;
    SizeT outputLength = destinationSize;
    ELzmaStatus status;
    // The destination is the dictionary of the one-call decoder: only the
    // probability tables are allocated, whatever the properties say.
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outputLength, bytes + LZMA_PROPS_SIZE,
                                   &inputLength, bytes, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &s_SdkAllocator);
    if (result != SZ_OK)
        return false;
    sourceSize = inputLength + LZMA_PROPS_SIZE;
    destinationSize = outputLength;
    return true;
}

bool LzmaDecompressor::CreateStreamContext(void*& context, uint64_t outputLimit) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
    {
        stream = OMBRA_NEW(LzmaStreamContext, kMemFile)();
        LzmaDec_Construct(&stream->decoder);
    }
    stream->propertiesRead = false;
    stream->outputLimit = outputLimit;
    context = stream;
    return true;
}

void LzmaDecompressor::ReleaseStreamContext(void* context) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
        return;
    // The window and the probabilities are ours, not the SDK's.
    FreeMemory(stream->probabilities.block, kMemFile);
    FreeMemory(stream->window, kMemFile);
    OMBRA_DELETE(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                                        size_t& destinationSize, bool finalInput) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
        return false;
    // The decoder copies from its input even when there is none left: never
    // hand it a null pointer.
    static const Byte kNoInput[1] = {0};
    const Byte* input = source != nullptr ? static_cast<const Byte*>(source) : kNoInput;
    Byte* output = static_cast<Byte*>(destination);
    size_t consumed = 0;
    size_t produced = 0;
    if (!stream->propertiesRead)
    {
        if (!ReadProperties(*stream, input, sourceSize))
            return false;
        consumed = LZMA_PROPS_SIZE;
    }
    CLzmaDec& decoder = stream->decoder;
    while (produced < destinationSize)
    {
        if (!MakeRoom(*stream))
            return false;
        const SizeT start = decoder.dicPos;
        const size_t wanted = destinationSize - produced;
        SizeT limit = decoder.dicBufSize;
        ELzmaFinishMode finishMode = LZMA_FINISH_ANY;
        if (wanted <= decoder.dicBufSize - start)
        {
            limit = start + wanted;
            finishMode = finalInput ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        }
        SizeT inputLength = sourceSize - consumed;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, input + consumed, &inputLength, finishMode, &status);
        const SizeT outputLength = decoder.dicPos - start;
        if (outputLength != 0)
            std::memcpy(output + produced, decoder.dic + start, outputLength);
        consumed += inputLength;
        produced += outputLength;
        if (result != SZ_OK)
            return false;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        if (inputLength == 0 && outputLength == 0)
            break;
    }
    sourceSize = consumed;
    destinationSize = produced;
    return true;
}
