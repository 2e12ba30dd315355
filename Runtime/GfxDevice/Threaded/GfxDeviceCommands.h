#pragma once
// The threaded device's command stream: command ids and the item framing
// shared by the client (writer) and the worker (reader).
//
// A command is its 32-bit id followed by plain items, written one after the
// other with no length word:
// - an item's size is its byte size rounded up to 4 (a bool or byte takes 4
//   bytes, its value in the first byte); the rounding bytes are zero;
// - an item of alignment 8 (an address, a 64-bit value, a record holding one)
//   starts at a multiple of 8: when the position is not one, a zero word is
//   written first, so every byte of a command is defined;
// - the reader reads the same items in the same order with the same rules;
//   a variable part is sized by an item read before it.
// Ids run from 10001 to 10181; the gaps below are not commands. A reader that
// meets an id it does not handle cannot find the command's end: it stops
// (GfxDeviceWorker).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"

enum GfxCommand : std::uint32_t
{
    kGfxCmdFirst = 10001,
    kGfxCmdInvalidateState = 10001,
    kGfxCmdSetMaxBufferedFrames = 10002,
    kGfxCmdClear = 10003,
    kGfxCmdSetUserBackfaceMode = 10004,
    kGfxCmdSetForceCullMode = 10005,
    kGfxCmdSetInvertProjectionMatrix = 10006,
    kGfxCmdBlendBarrier = 10007,
    kGfxCmdCreateBlendState = 10008,
    kGfxCmdCreateDepthState = 10009,
    kGfxCmdCreateStencilState = 10010,
    kGfxCmdCreateRasterState = 10011,
    kGfxCmdSetBlendState = 10012,
    kGfxCmdSetDepthState = 10013,
    kGfxCmdSetStencilState = 10014,
    kGfxCmdSetRasterState = 10015,
    kGfxCmdSetSRGBWrite = 10016,
    kGfxCmdSetWorldMatrix = 10017,
    kGfxCmdSetViewMatrix = 10018,
    kGfxCmdSetProjectionMatrix = 10019,
    kGfxCmdUpdateViewProjectionMatrix = 10020,
    kGfxCmdSetOddNegativeScale = 10025,
    kGfxCmdSetViewport = 10026,
    kGfxCmdSetScissorRect = 10029,
    kGfxCmdDisableScissor = 10030,
    kGfxCmdSetTextures = 10031,
    kGfxCmdSetTextureParams = 10032,
    kGfxCmdSetShaderPropertiesCopied = 10033,
    kGfxCmdSetShaderPropertiesShared = 10034,
    kGfxCmdSetShaders = 10035,
    kGfxCmdDestroySubProgram = 10036,
    kGfxCmdSetConstantBufferData = 10037,
    kGfxCmdEndAllGeometryJobs = 10039,
    kGfxCmdEndGeometryJob = 10040,
    kGfxCmdScheduleGeometryJobs = 10041,
    kGfxCmdScheduleDynamicGeometryJobs = 10042,
    kGfxCmdBeginDynamicBatch = 10044,
    kGfxCmdDynamicBatchMesh = 10045,
    kGfxCmdEndDynamicBatch = 10046,
    kGfxCmdCountSetPassCall = 10047,
    kGfxCmdReleaseSharedData = 10048,
    kGfxCmdReleaseSharedTextureData = 10049,
    kGfxCmdReleaseSharedTempJobData = 10050,
    kGfxCmdCreateGPUSkinPoseBuffer = 10051,
    kGfxCmdDeleteGPUSkinPoseBuffer = 10052,
    kGfxCmdUpdateSkinPoseBuffer = 10053,
    kGfxCmdSkinOnGPU = 10054,
    kGfxCmdCreateColorSurfacePlatform = 10055,
    kGfxCmdCreateDepthSurfacePlatform = 10056,
    kGfxCmdAliasRenderSurfacePlatform = 10057,
    kGfxCmdDestroyRenderSurfacePlatform = 10058,
    kGfxCmdDiscardContents = 10059,
    kGfxCmdSetRenderTargets = 10060,
    kGfxCmdResolveColorSurface = 10061,
    kGfxCmdResolveDepthIntoTexture = 10062,
    kGfxCmdSetBackBufferColorDepthSurface = 10063,
    kGfxCmdSetRenderSurfaceMSAAMode = 10064,
    kGfxCmdGenerateRenderSurfaceMips = 10065,
    kGfxCmdRegisterNativeTexture = 10066,
    kGfxCmdUnregisterNativeTexture = 10067,
    kGfxCmdUploadTexture2D = 10068,
    kGfxCmdUploadTextureSubData2D = 10069,
    kGfxCmdUploadTextureCube = 10070,
    kGfxCmdUploadTexture3D = 10071,
    kGfxCmdUploadTexture2DArray = 10072,
    kGfxCmdUploadTextureCubeArray = 10073,
    kGfxCmdDeleteTexture = 10074,
    kGfxCmdAllocateTextureStorage = 10075,
    kGfxCmdUpdateTextureStorageRegion = 10076,
    kGfxCmdCopyTexture = 10077,
    kGfxCmdCopyTextureElement = 10078,
    kGfxCmdCopyTextureRegion = 10079,
    kGfxCmdBeginFrame = 10080,
    kGfxCmdEndFrame = 10081,
    kGfxCmdPresentFrame = 10082,
    kGfxCmdFlush = 10084,
    kGfxCmdFinishRendering = 10085,
    kGfxCmdInsertCPUFence = 10086,
    kGfxCmdImmediateVertex = 10087,
    kGfxCmdImmediateNormal = 10088,
    kGfxCmdImmediateColor = 10089,
    kGfxCmdImmediateTexCoordAll = 10090,
    kGfxCmdImmediateTexCoord = 10091,
    kGfxCmdImmediateBegin = 10092,
    kGfxCmdImmediateEnd = 10093,
    kGfxCmdReadbackImage = 10094,
    kGfxCmdReadPixelsIntoImage = 10095,
    kGfxCmdGrabIntoTexture = 10096,
    kGfxCmdSetActiveContext = 10097,
    kGfxCmdResetFrameStats = 10098,
    kGfxCmdBeginFrameStats = 10099,
    kGfxCmdEndFrameStats = 10100,
    kGfxCmdSaveDrawStats = 10101,
    kGfxCmdRestoreDrawStats = 10102,
    kGfxCmdSynchronizeStats = 10103,
    kGfxCmdSetGlobalDepthBias = 10104,
    kGfxCmdSetWireframe = 10105,
    kGfxCmdQuit = 10106,
    kGfxCmdCreateBuffer = 10107,
    kGfxCmdDeleteBuffer = 10108,
    kGfxCmdUpdateBuffer = 10109,
    kGfxCmdEndBufferWrite = 10110,
    kGfxCmdDrawBuffers = 10112,
    kGfxCmdDrawBuffersIndirect = 10113,
    kGfxCmdDynamicChunkRelease = 10114,
    kGfxCmdDynamicChunkDraw = 10115,
    kGfxCmdResetDynamicResources = 10116,
    kGfxCmdCallDisplayList = 10117,
    kGfxCmdEndDisplayList = 10118,
    kGfxCmdAllocRenderSurface = 10127,
    kGfxCmdCopyRenderSurfaceDesc = 10128,
    kGfxCmdDeallocRenderSurface = 10129,
    kGfxCmdReleaseThreadOwnership = 10130,
    kGfxCmdAcquireThreadOwnership = 10131,
    kGfxCmdIssuePluginEvent = 10141,
    kGfxCmdIssuePluginEventCallback = 10142,
    kGfxCmdSetComputeBufferData = 10143,
    kGfxCmdGetComputeBufferData = 10144,
    kGfxCmdSetComputeBufferCounterValue = 10145,
    kGfxCmdCopyComputeBufferCount = 10146,
    kGfxCmdSetRandomWriteTargetTexture = 10147,
    kGfxCmdSetRandomWriteTargetBuffer = 10148,
    kGfxCmdClearRandomWriteTargets = 10149,
    kGfxCmdCreateComputeProgram = 10150,
    kGfxCmdDestroyComputeProgram = 10151,
    kGfxCmdResolveComputeProgramResources = 10152,
    kGfxCmdCreateComputeConstantBuffers = 10153,
    kGfxCmdDestroyComputeConstantBuffers = 10154,
    kGfxCmdCreateComputeBuffer = 10155,
    kGfxCmdDestroyComputeBuffer = 10156,
    kGfxCmdUpdateComputeConstantBuffers = 10157,
    kGfxCmdSetComputeProgram = 10158,
    kGfxCmdUpdateComputeResources = 10159,
    kGfxCmdDispatchComputeProgram = 10160,
    kGfxCmdDispatchComputeProgramIndirect = 10161,
    kGfxCmdDrawNullGeometry = 10162,
    kGfxCmdDrawNullGeometryIndirect = 10163,
    kGfxCmdDrawIndexedNullGeometry = 10164,
    kGfxCmdDrawIndexedNullGeometryIndirect = 10165,
    kGfxCmdDestroyGpuProgram = 10167,
    kGfxCmdSetStereoTarget = 10168,
    kGfxCmdSetRenderKeywordMode = 10169,
    kGfxCmdSendVRDeviceEvent = 10170,
    kGfxCmdCreateGpuProgram = 10174,
    kGfxCmdSetTextureName = 10175,
    kGfxCmdSetRenderSurfaceName = 10176,
    kGfxCmdSetBufferName = 10177,
    kGfxCmdSetGpuProgramName = 10178,
    kGfxCmdSetActiveDisplay = 10179,
    kGfxCmdAsyncResourceUpload = 10180,
    kGfxCmdSyncAsyncResourceUpload = 10181,
    kGfxCmdLast = 10181,
};

// Whether the id is one of the commands above (ids in the gaps are not).
bool IsGfxCommandId(std::uint32_t id);

// Payloads that are one fixed record. Both sides move such a record as one
// item: the ring places an item that does not fit before its end at the start
// of the next lap, so a reader taking it field by field would read the wrong
// bytes whenever the record meets the wrap.
struct GfxClearRecord
{
    std::int32_t flags;
    float color[4];
    float depth;
    std::int32_t stencil;
};
static_assert(sizeof(GfxClearRecord) == 28);

struct GfxTextureParamsRecord
{
    std::uint32_t texture;
    std::int32_t dimension, filterMode, wrapMode, anisoLevel;
    float mipBias;
    std::uint8_t hasMipMap, padding[3];
    std::int32_t colorSpace, compareMode;
};
static_assert(sizeof(GfxTextureParamsRecord) == 36);

// The object of a debug name (buffer, surface, program) and the name's length
// with its terminator; the name follows.
struct GfxDebugNameRecord
{
    std::uint64_t object;
    std::int32_t length, padding;
};
static_assert(sizeof(GfxDebugNameRecord) == 16);

// Streamed bulk data travels in chunks of at most 4096 bytes; a ring smaller
// than 16 KiB uses a quarter of its size, so that a chunk always fits beside
// the command that carries it.
constexpr std::uint32_t kGfxStreamChunkSize = 4096;
inline std::uint32_t GetGfxStreamChunkSize(const ThreadedStreamBuffer& stream)
{
    if (stream.GetMode() != ThreadedStreamBuffer::kModeThreaded)
        return kGfxStreamChunkSize;
    const std::uint32_t quarter = (stream.GetBufferSize() / 4) & ~3u;
    return quarter < kGfxStreamChunkSize ? (quarter < 16 ? 16 : quarter) : kGfxStreamChunkSize;
}

// A command starts in the ring only where at least this much room is left
// before the end of the buffer (512 bytes, a quarter of a smaller ring);
// otherwise both sides skip the tail and the command starts the next lap. The
// fixed part of every command is smaller, so it never meets the wrap and
// the worker may read it field by field.
inline std::uint32_t GetGfxCommandHeadroom(const ThreadedStreamBuffer& stream)
{
    const std::uint32_t quarter = (stream.GetBufferSize() / 4) & ~3u;
    return quarter < 512 ? quarter : 512;
}
// The tail a command must skip at the stream's position (0: none). Only the
// ring wraps; a recording or a played list never skips.
inline std::uint32_t GetGfxCommandSkip(const ThreadedStreamBuffer& stream, std::uint32_t position)
{
    if (stream.GetMode() != ThreadedStreamBuffer::kModeThreaded)
        return 0;
    const std::uint32_t size = stream.GetBufferSize();
    if (position >= size || size - position >= GetGfxCommandHeadroom(stream))
        return 0;
    return size - position;
}

// Writes items into a stream (the ring or a recording).
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // Starts a command: skips the ring's tail when the command's fixed part
    // might not fit before the end, then writes the id.
    void Id(GfxCommand id)
    {
        if (const std::uint32_t skip = GetGfxCommandSkip(m_Stream, m_Stream.GetWritePosition()))
            if (std::uint8_t* tail = Reserve(skip, 4))
                std::memset(tail, 0, skip);
        Word(static_cast<std::uint32_t>(id));
    }
    void Word(std::uint32_t value) { Item(&value, sizeof(value), 4); }
    void I32(std::int32_t value) { Item(&value, sizeof(value), 4); }
    void F32(float value) { Item(&value, sizeof(value), 4); }
    void Bool(bool value)
    {
        const std::uint32_t word = value ? 1u : 0u;
        Item(&word, sizeof(word), 4);
    }
    void U64(std::uint64_t value) { Item(&value, sizeof(value), 8); }
    void Address(const void* value)
    {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(value);
        Item(&address, sizeof(address), 8);
    }
    // A record of trivially copyable fields, placed by its alignment.
    template <class T>
    void Record(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Item(&value, sizeof(T), alignof(T) >= 8 ? 8 : 4);
    }
    // Bytes as one item of `size` rounded up to 4 (zero bytes: nothing).
    void Bytes(const void* data, std::size_t size) { Item(data, size, 4); }
    // Reserves an item of `size` bytes (rounded up to 4, tail zeroed) and
    // answers where to write it; null when the stream refused it.
    std::uint8_t* Reserve(std::size_t size, std::uint32_t alignment = 4);
    // A streamed block: chunks of at most 4096 bytes that pass through a ring
    // smaller than the block. What was written before it is published first:
    // the writer may wait for room that the reader frees only after it has
    // read the command in front of the block.
    bool Streamed(const void* data, std::uint32_t size)
    {
        m_Stream.WriteSubmitData();
        return m_Stream.WriteStreamingData(data, size, 4, GetGfxStreamChunkSize(m_Stream));
    }
    // Moves to a multiple of 8 with a zero word (arrays of 8-byte records).
    void Align8()
    {
        if ((m_Stream.GetWritePosition() & 7) != 0)
            Word(0);
    }
    void Publish() { m_Stream.WriteSubmitData(); }
    ThreadedStreamBuffer& GetStream() { return m_Stream; }
    std::uint32_t GetPosition() const { return m_Stream.GetWritePosition(); }

private:
    void Item(const void* data, std::size_t size, std::uint32_t alignment);

    ThreadedStreamBuffer& m_Stream;
};

// Reads items written by GfxCommandWriter. A refused read (corrupt or
// truncated data) marks the reader failed and yields zeros.
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // Reads a command id, skipping the ring's tail where the writer did.
    std::uint32_t Id()
    {
        if (const std::uint32_t skip = GetGfxCommandSkip(m_Stream, m_Stream.GetReadPosition()))
            Bytes(skip);
        return Word();
    }
    std::uint32_t Word() { return Scalar<std::uint32_t>(4); }
    std::int32_t I32() { return Scalar<std::int32_t>(4); }
    float F32() { return Scalar<float>(4); }
    bool Bool() { return (Scalar<std::uint32_t>(4) & 0xFF) != 0; }
    std::uint64_t U64() { return Scalar<std::uint64_t>(8); }
    template <class T>
    T* Address()
    {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(U64()));
    }
    template <class T>
    T Record()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (const void* source = Item(sizeof(T), alignof(T) >= 8 ? 8 : 4))
            std::memcpy(static_cast<void*>(&value), source, sizeof(T));
        return value;
    }
    // The next `size` bytes in place (rounded up to 4); null when refused or
    // empty.
    const std::uint8_t* Bytes(std::size_t size, std::uint32_t alignment = 4)
    {
        return static_cast<const std::uint8_t*>(Item(size, alignment));
    }
    bool Streamed(void* destination, std::uint32_t size)
    {
        if (m_Stream.ReadStreamingData(destination, size, 4, GetGfxStreamChunkSize(m_Stream)))
            return true;
        m_Failed = true;
        return false;
    }
    void Align8()
    {
        if ((m_Stream.GetReadPosition() & 7) != 0)
            Word();
    }
    void Release() { m_Stream.ReadReleaseData(); }
    bool HasFailed() const { return m_Failed; }
    ThreadedStreamBuffer& GetStream() { return m_Stream; }

private:
    template <class T>
    T Scalar(std::uint32_t alignment)
    {
        T value{};
        if (const void* source = Item(sizeof(T), alignment))
            std::memcpy(&value, source, sizeof(T));
        return value;
    }
    const void* Item(std::size_t size, std::uint32_t alignment);

    ThreadedStreamBuffer& m_Stream;
    bool m_Failed = false;
};
