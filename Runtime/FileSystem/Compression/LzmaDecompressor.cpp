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

ISzAlloc g_SdkAllocator = {SdkAllocate, SdkFree};

struct LzmaStreamContext
{
    CLzmaDec decoder;
    bool propertiesRead;
    uint64_t outputLimit;
};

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

bool ReadProperties(LzmaStreamContext& context, const Byte* source, size_t sourceSize)
{
    if (sourceSize < LZMA_PROPS_SIZE)
        return false;
    Byte properties[LZMA_PROPS_SIZE];
    ClampDictionary(source, context.outputLimit, properties);
    if (LzmaDec_Allocate(&context.decoder, properties, LZMA_PROPS_SIZE, &g_SdkAllocator) != SZ_OK)
        return false;
    LzmaDec_Init(&context.decoder);
    context.propertiesRead = true;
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
                                   &inputLength, bytes, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_SdkAllocator);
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
    else
        LzmaDec_Free(&stream->decoder, &g_SdkAllocator);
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
    LzmaDec_Free(&stream->decoder, &g_SdkAllocator);
    OMBRA_DELETE(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* context, const void* source, size_t& sourceSize, void* destination,
                                        size_t& destinationSize, bool finalInput) const
{
    LzmaStreamContext* stream = static_cast<LzmaStreamContext*>(context);
    if (stream == nullptr)
        return false;
    const Byte* input = static_cast<const Byte*>(source);
    Byte* output = static_cast<Byte*>(destination);
    size_t consumed = 0;
    size_t produced = 0;
    if (!stream->propertiesRead)
    {
        if (!ReadProperties(*stream, input, sourceSize))
            return false;
        consumed = LZMA_PROPS_SIZE;
    }
    const ELzmaFinishMode finishMode = finalInput ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    while (produced < destinationSize)
    {
        SizeT inputLength = sourceSize - consumed;
        SizeT outputLength = destinationSize - produced;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outputLength, input + consumed,
                                                &inputLength, finishMode, &status);
        if (result != SZ_OK)
            return false;
        consumed += inputLength;
        produced += outputLength;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        if (inputLength == 0 && outputLength == 0)
            break;
    }
    sourceSize = consumed;
    destinationSize = produced;
    return true;
}
