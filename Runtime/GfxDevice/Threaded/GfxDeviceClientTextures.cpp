// The client's operations of the Textures family: texture parameters,
// uploads, storage and copies, render surfaces and targets, names and
// asynchronous uploads.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// Turns texture and render surface calls made on the main thread into either direct calls on the
// target device or GfxCmd records that the worker executes later. m_EncodesCommands picks the
// path; parameter setting, uploads and copies also encode when m_UsesRenderThread is set. Bulk
// data and names are written straight after their record, so the lengths in the record must match
// what follows. Surfaces are known to callers as client records that point to the target device's
// real ones: direct calls translate them, commands carry the client record itself. The client
// keeps its own bound targets and load states, so queries about them need no answer from the
// worker. Calls that return a value produced by the worker publish their command and block until
// it is acknowledged.
void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                                       int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode)
{
    ASSERT_MAIN_THREAD();
    // The direct call needs both flags off. With a render thread but m_EncodesCommands false, the
    // command is still encoded.
    if (!m_EncodesCommands && !m_UsesRenderThread)
        return m_TargetDevice->SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, mipBias,
                                                hasMipMap, colorSpace, compareMode);
    Emit(GfxCmdSetTextureParams{texture, dimension, filterMode, wrapMode, anisoLevel, mipBias, hasMipMap, colorSpace,
                                compareMode})
        .Publish();
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture,
                                            TextureDimensionValue dimension)
{
    ASSERT_MAIN_THREAD();
    // Unlike SetTextureParams, m_UsesRenderThread plays no part here: without encoding, the call
    // goes straight to the target device.
    if (!m_EncodesCommands)
        return m_TargetDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
    // The native handle travels as an unsigned 64-bit value whatever the pointer width, so the
    // record's layout does not depend on std::intptr_t.
    Emit(GfxCmdRegisterNativeTexture{texture, static_cast<std::uint64_t>(nativeTexture), dimension}).Publish();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->UnregisterNativeTexture(texture);
    Emit(GfxCmdUnregisterNativeTexture{texture}).Publish();
}

// --- uploads -----------------------------------------------------------------------------

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data,
                                      int dataSize, int width, int height, TextureFormatValue format, int mipCount,
                                      std::uint32_t uploadFlags, int lightmapFormat, int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, lightmapFormat, colorSpace);
    MarkRecordingUnusable("UploadTexture2D");
    // Clamped before it is used twice, so the size in the record and the number of bytes written
    // agree. A size of -1 cast directly to std::uint64_t would ask for 18446744073709551615 bytes.
    dataSize = std::max(dataSize, 0);
    // The record has to precede the contents: the reader learns from dataSize how many bytes
    // follow.
    Emit(GfxCmdUploadTexture2D{texture, dimension, dataSize, width, height, format, mipCount, uploadFlags,
                               lightmapFormat, colorSpace});
    // Bit 0 of uploadFlags also selects how the contents are put: flags of 5 pass true, flags of 4
    // pass false. The full value still travels in the record.
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormatValue format,
                                             int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                                      colorSpace);
    MarkRecordingUnusable("UploadTextureSubData2D");
    dataSize = std::max(dataSize, 0);
    Emit(GfxCmdUploadTextureSubData2D{texture, dataSize, mipLevel, x, y, width, height, format, colorSpace});
    // This call has no uploadFlags to consult, so the last argument is fixed at false.
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize,
                                        int size, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                        int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                                 uploadFlags, colorSpace);
    MarkRecordingUnusable("UploadTextureCube");
    dataSize = std::max(dataSize, 0);
    // faceDataSize is passed on as given and is not compared with dataSize; dataSize alone decides
    // how many bytes follow the record.
    Emit(GfxCmdUploadTextureCube{texture, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height,
                                      int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                               uploadFlags);
    MarkRecordingUnusable("UploadTexture3D");
    dataSize = std::max(dataSize, 0);
    Emit(GfxCmdUploadTexture3D{texture, dataSize, width, height, depth, format, mipCount, uploadFlags});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

// The byte size of an array upload, checked instead of wrapping.
static std::uint64_t ArrayUploadSize(std::uint64_t elementSize, std::uint64_t count)
{
    // Dividing the limit instead of multiplying the operands keeps the test itself from
    // overflowing. With a count of 2 the limit is 0x7FFFFFFF, so an element of 0x80000000 bytes is
    // refused, while a count of 1 accepts it. The test for 0 comes first to avoid a division by
    // zero.
    if (count != 0 && elementSize > 0xFFFFFFFFull / count)
    {
        ErrorStringFormat("Gfx client: a texture array of %llu x %llu bytes is too large to upload",
                          static_cast<unsigned long long>(elementSize), static_cast<unsigned long long>(count));
        // Callers get 0 both for a refused size and for an empty array; only the logged error
        // tells the two apart.
        return 0;
    }
    return elementSize * count;
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize,
                                           int width, int height, int depth, TextureFormatValue format, int mipCount,
                                           std::uint32_t uploadFlags, int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount,
                                                    uploadFlags, colorSpace);
    // A negative depth counts as 0 layers. For 6 layers of 1024 bytes the total is 6144.
    const std::uint64_t total = ArrayUploadSize(elementSize, static_cast<std::uint64_t>(std::max(depth, 0)));
    // The record holds no total, only elementSize and depth. After a refusal the element size must
    // drop to 0 too, or the record would announce bytes that are never written.
    if (total == 0)
        elementSize = 0;
    MarkRecordingUnusable("UploadTexture2DArray");
    Emit(GfxCmdUploadTexture2DArray{texture, elementSize, width, height, depth, format, mipCount, uploadFlags,
                                    colorSpace});
    PutBufferContents(data, total, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize,
                                             int size, int cubeCount, TextureFormatValue format, int mipCount,
                                             std::uint32_t uploadFlags, int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureCubeArray(texture, data, faceSize, size, cubeCount, format, mipCount,
                                                      uploadFlags, colorSpace);
    // The size is per face and a cube has six, so 2 cubes with faces of 4096 bytes give 12 * 4096
    // = 49152. The count is clamped and widened to 64 bits before the multiplication, so the
    // product by 6 cannot overflow an int.
    const std::uint64_t total = ArrayUploadSize(faceSize, static_cast<std::uint64_t>(std::max(cubeCount, 0)) * 6);
    // As for 2D arrays, a total of 0 clears the size in the record so that it matches the empty
    // contents.
    if (total == 0)
        faceSize = 0;
    MarkRecordingUnusable("UploadTextureCubeArray");
    Emit(GfxCmdUploadTextureCubeArray{texture, faceSize, size, cubeCount, format, mipCount, uploadFlags, colorSpace});
    PutBufferContents(data, total, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    ASSERT_MAIN_THREAD();
    // Runs before the paths split, so the fences are dealt with ahead of the deletion whether it
    // is direct or encoded.
    SyncRenderJobFences();
    if (!m_EncodesCommands)
        return m_TargetDevice->DeleteTexture(texture);
    Emit(GfxCmdDeleteTexture{texture});
}

TextureStorageSize GfxDeviceClient::AllocateTextureStorage(TextureID texture, int width, int height,
                                                           TextureFormatValue format, int setting, int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->AllocateTextureStorage(texture, width, height, format, setting, colorSpace);
    MarkRecordingUnusable("AllocateTextureStorage");
    // The record carries the address of this local, so the function must not return before the
    // worker has finished with it.
    TextureStorageSize answer;
    Emit(GfxCmdAllocateTextureStorage{texture, width, height, format, setting, colorSpace, &answer}).Publish();
    // The command has to be published before this wait; a command the worker cannot see yet would
    // never be acknowledged.
    WaitForAcknowledgement();
    return answer;
}

void GfxDeviceClient::UpdateTextureStorageRegion(TextureID texture, int x, int y, int mipLevel,
                                                 const std::uint8_t* data, int dataSize, std::uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateTextureStorageRegion(texture, x, y, mipLevel, data, dataSize, flags);
    MarkRecordingUnusable("UpdateTextureStorageRegion");
    // A null pointer and a size of 0 or less are treated alike. The record has no separate flag,
    // so a dataSize of 0 is the sign that nothing follows it.
    const bool hasData = data != nullptr && dataSize > 0;
    Emit(GfxCmdUpdateTextureStorageRegion{texture, x, y, mipLevel, hasData ? dataSize : 0, flags});
    if (hasData)
        PutBufferContents(data, static_cast<std::uint64_t>(dataSize), false);
}

std::uint64_t GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, TextureFormatValue format,
                                                   int mipCount, int colorSpace)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
    MarkRecordingUnusable("CreateSparseTexture");
    // Holds a 1 x 1 tile size from the start, so the caller receives a defined value even if the
    // command leaves the answer untouched.
    std::uint64_t answer = MakeSparseTileSize(1, 1);
    Emit(GfxCmdCreateSparseTexture{texture, width, height, format, mipCount, colorSpace, &answer}).Publish();
    WaitForAcknowledgement();
    return answer;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                              const std::uint8_t* data, int dataSize)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize);
    MarkRecordingUnusable("UploadSparseTextureTile");
    // A null tile releases the page; an empty one still commits it.
    const bool hasData = data != nullptr;
    // The size cannot distinguish the two cases, hence the flag in the record: null data gives
    // size 0 with hasData false, while a valid pointer with size -5 gives size 0 with hasData
    // true.
    dataSize = hasData ? std::max(dataSize, 0) : 0;
    Emit(GfxCmdUploadSparseTextureTile{texture, tileX, tileY, mipLevel, dataSize, hasData});
    // Tests the flag and not the size, because the reader expects contents, even of zero bytes,
    // whenever hasData is set.
    if (hasData)
        PutBufferContents(data, static_cast<std::uint64_t>(dataSize), false);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTexture(source, destination);
    MarkRecordingUnusable("CopyTexture");
    Emit(GfxCmdCopyTexture{source, destination});
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceReserved,
                                         TextureID destination, int destinationElement, int destinationMip,
                                         int destinationReserved)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTextureElement(source, sourceElement, sourceMip, sourceReserved, destination,
                                                  destinationElement, destinationMip, destinationReserved);
    MarkRecordingUnusable("CopyTextureElement");
    Emit(GfxCmdCopyTextureElement{source, sourceElement, sourceMip, sourceReserved, destination, destinationElement,
                                  destinationMip, destinationReserved});
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY, int sourceReserved,
                                        int destinationReserved)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                                 destination, destinationElement, destinationMip, destinationX,
                                                 destinationY, sourceReserved, destinationReserved);
    MarkRecordingUnusable("CopyTextureRegion");
    // The braces fill the record's fields by position. Nearly all of them are integers, so two
    // swapped values would still compile; the order here must follow the command's row in the
    // table, with the two reserved values last.
    Emit(GfxCmdCopyTextureRegion{source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination,
                                 destinationElement, destinationMip, destinationX, destinationY, sourceReserved,
                                 destinationReserved});
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetTextureName(texture, name);
    // The name's characters follow the record, with the terminator counted in its length: "ab" is
    // sent as 3 bytes. The caller's string is therefore not referenced by the record.
    WriteDebugName<GfxCmdSetTextureName>(texture, name);
}

void GfxDeviceClient::AsyncResourceUpload(int timeSlice, int bufferSize, int flags)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->AsyncResourceUpload(timeSlice, bufferSize, flags);
    Emit(GfxCmdAsyncResourceUpload{timeSlice, bufferSize, flags}).Publish();
}

void GfxDeviceClient::SyncAsyncResourceUpload(int flags, AsyncUploadOperation* operation, std::uint64_t requestStamp,
                                              int timeSlice, int bufferSize)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SyncAsyncResourceUpload(flags, operation, requestStamp, timeSlice, bufferSize);
    // The operation travels as a pointer and this call does not wait, so the object must stay
    // alive until the command has been executed.
    Emit(GfxCmdSyncAsyncResourceUpload{flags, operation, requestStamp, timeSlice, bufferSize}).Publish();
}

// --- render surfaces -----------------------------------------------------------------------

// Without commands the real record takes the client record's description
// before the real device creates the surface.
static void CopySurfaceDescription(RenderSurfaceBase* surface)
{
    // Just the shared base part is copied, since fields such as value and loadState exist in
    // client records alone. A surface without a real record is skipped.
    if (RenderSurfaceBase* real = RealSurfaceOf(surface))
        *real = static_cast<const RenderSurfaceBase&>(*surface);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    ASSERT_MAIN_THREAD();
    // The target device knows nothing of client records, so both handles are translated to the
    // real surfaces first.
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveColorSurface(RealHandleOf(source.object), RealHandleOf(destination.object));
    // The command carries client records, because on this path AllocRenderSurface leaves their
    // real pointer unset on the main thread; translating here could yield null.
    Emit(GfxCmdResolveColorSurface{source.object, destination.object});
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveDepthIntoTexture(RealHandleOf(color.object), RealHandleOf(depth.object));
    Emit(GfxCmdResolveDepthIntoTexture{color.object, depth.object});
}

void GfxDeviceClient::BeginShadowRendering()
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->BeginShadowRendering();
    Emit(GfxCmdBeginShadowRendering{});
}

void GfxDeviceClient::EndDepthSurfaceUse(RenderSurfaceHandle surface)
{
    ASSERT_MAIN_THREAD();
    // The load state belongs to the client's bookkeeping and changes at the time of the call, on
    // both paths, without waiting for the worker.
    SetLoadState(surface.object, kSurfaceContentsNotNeeded);
    if (!m_EncodesCommands)
        return m_TargetDevice->EndDepthSurfaceUse(RealHandleOf(surface.object));
    Emit(GfxCmdEndDepthSurfaceUse{surface.object});
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    ASSERT_MAIN_THREAD();
    // An empty handle is ignored; the lines below write through the record without another test.
    if (surface.object == nullptr)
        return;
    ClientRenderSurface* record = AsClientSurface(surface.object);
    record->loadState = kSurfaceContentsNotNeeded;
    record->loadAction = 2;
    if (!m_EncodesCommands)
    {
        // The acquire load pairs with the release store in AllocRenderSurface, so the surface
        // behind the pointer is seen fully written. A named handle is needed because
        // DiscardContents takes its argument by non-const reference.
        RenderSurfaceHandle real(record->real.load(std::memory_order_acquire));
        return m_TargetDevice->DiscardContents(real);
    }
    Emit(GfxCmdDiscardContents{record});
}

void GfxDeviceClient::IgnoreActiveSurfaceContents()
{
    SetBoundSurfacesLoadState(kSurfaceContentsNotNeeded);
}

void GfxDeviceClient::IgnoreSurfaceContents(RenderSurfaceHandle surface)
{
    // Affects the load state in the client's record; this method encodes no command of its own.
    SetLoadState(surface.object, kSurfaceContentsNotNeeded);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    // An index outside the array gives null instead of reading past it. The index need not be
    // checked against m_BoundColorCount, because SetRenderTargetsImpl clears the slots beyond the
    // count.
    return index >= 0 && index < kMaxColorRenderTargets ? m_BoundColorSurfaces[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    return m_BoundDepthSurface;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    return m_BoundColorCount;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    const RenderSurfaceBase* surface = m_BoundColorSurfaces[0];
    if (surface == nullptr)
        return 0;
    // A width of 0 means the client's record has no size of its own, and the real surface is asked
    // instead. The result is 0 when no colour target is bound or there is no real surface either.
    if (surface->width != 0)
        return surface->width;
    const RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* surface = m_BoundColorSurfaces[0];
    if (surface == nullptr)
        return 0;
    // Decided separately from the width, so one dimension may come from the client's record and
    // the other from the real one.
    if (surface->height != 0)
        return surface->height;
    const RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->height : 0;
}

bool GfxDeviceClient::IsRenderingToBackBuffer()
{
    // The first colour slot alone decides. A setup without colour targets therefore does not count
    // as rendering to the back buffer.
    return m_BoundColorSurfaces[0] != nullptr && m_BoundColorSurfaces[0]->backBuffer != 0;
}

void GfxDeviceClient::CopyBackBufferRecords(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The two records are handled independently: passing null for one leaves its previous contents
    // in place while the other is updated.
    for (auto [mine, given] : {std::pair{m_BackBufferColorRecord, color}, std::pair{m_BackBufferDepthRecord, depth}})
    {
        if (given == nullptr)
            continue;
        // The cast is unchecked, so callers must pass client records here and not surfaces of the
        // target device.
        const auto* source = static_cast<const ClientRenderSurface*>(given);
        // The contents are copied into the existing records instead of replacing the pointers, so
        // bindings that already refer to a back buffer record stay valid and see the new
        // description.
        static_cast<RenderSurfaceBase&>(*mine) = static_cast<const RenderSurfaceBase&>(*source);
        mine->value = source->value;
        mine->loadState = source->loadState;
        // Must follow the copy of the base part, which overwrites backBuffer with the source's
        // value.
        mine->backBuffer = 1;
    }
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        m_TargetDevice->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    else
        Emit(GfxCmdSetBackBufferColorDepthSurface{color, depth}).Publish();
    // Done on both paths, so size and back buffer queries on the main thread reflect the new
    // surfaces at once, even while the command is still queued.
    CopyBackBufferRecords(color, depth);
}

std::size_t GfxDeviceClient::GetRenderSurfaceSize(bool)
{
    // The argument is ignored because colour and depth surfaces share one client record type.
    return sizeof(ClientRenderSurface);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ASSERT_MAIN_THREAD();
    auto* record = OMBRA_NEW(ClientRenderSurface, kMemGfxThread)();
    record->colorSurface = color ? 1 : 0;
    if (!m_EncodesCommands)
    {
        // The release store publishes the pointer for the acquire load in DiscardContents.
        record->real.store(m_TargetDevice->AllocRenderSurface(color), std::memory_order_release);
        return record;
    }
    // The caller gets the record before the command has run. It can be described and bound
    // straight away, as commands refer to the surface through this record's address.
    Emit(GfxCmdAllocRenderSurface{record, color});
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ASSERT_MAIN_THREAD();
    if (surface == nullptr)
        return;
    // All references from the bound targets go first; otherwise queries such as
    // GetCurrentTargetWidth would later read a freed record.
    for (RenderSurfaceBase*& bound : m_BoundColorSurfaces)
        if (bound == surface)
            bound = nullptr;
    if (m_BoundDepthSurface == surface)
        m_BoundDepthSurface = nullptr;
    if (!m_EncodesCommands)
    {
        // The real surface is released before the client record, because the pointer to it is read
        // from that record.
        m_TargetDevice->DeallocRenderSurface(RealSurfaceOf(surface));
        OMBRA_DELETE(AsClientSurface(surface), kMemGfxThread);
        return;
    }
    // The record is not freed here, since commands encoded earlier may still hold its address.
    Emit(GfxCmdDeallocRenderSurface{surface});
}

// The render thread creates the surface from the description as it is now:
// it never reads the record the main thread goes on changing.
bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->CreateColorSurfacePlatform(RealSurfaceOf(surface), format);
    }
    Emit(GfxCmdCreateColorSurfacePlatform{AsClientSurface(surface), format, *surface});
    // Means that the command was encoded. The outcome of the creation itself is not known on the
    // main thread at this point.
    return true;
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->CreateDepthSurfacePlatform(RealSurfaceOf(surface), format);
    }
    // The description is stored by value, so changes made to the record after this line do not
    // reach this command.
    Emit(GfxCmdCreateDepthSurfacePlatform{AsClientSurface(surface), format, *surface});
    return true;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroyRenderSurfacePlatform(RealSurfaceOf(surface));
    // Ends the platform surface but leaves the client record allocated; DeallocRenderSurface is
    // the call that gives up the record.
    Emit(GfxCmdDestroyRenderSurfacePlatform{surface});
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    ASSERT_MAIN_THREAD();
    if (destination == nullptr || source == nullptr)
        return;
    auto* target = AsClientSurface(destination);
    const auto* from = static_cast<const ClientRenderSurface*>(source);
    // The fields are copied piecemeal so that real stays untouched. If two records pointed to the
    // same real surface, deallocating both would release it twice.
    static_cast<RenderSurfaceBase&>(*target) = static_cast<const RenderSurfaceBase&>(*from);
    target->value = from->value;
    target->loadState = from->loadState;
    // The client records are already up to date here; the real ones need the same copy, made by
    // the device that owns them.
    if (!m_EncodesCommands)
        return m_TargetDevice->CopyRenderSurfaceDesc(RealSurfaceOf(destination), RealSurfaceOf(source));
    Emit(GfxCmdCopyRenderSurfaceDesc{destination, source});
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->AliasRenderSurfacePlatform(RealSurfaceOf(surface), sourceTexture);
    }
    // Like the creation commands, this one takes a snapshot of the description, because the main
    // thread may change the record before the worker gets to it.
    Emit(GfxCmdAliasRenderSurfacePlatform{AsClientSurface(surface), sourceTexture, *surface});
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height)
{
    // Asks the target device directly in both modes: no command is encoded and nothing waits for
    // the worker.
    return m_TargetDevice->IsRenderTargetSizeSupported(width, height);
}

void GfxDeviceClient::SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderSurfaceMSAAMode(RealSurfaceOf(surface), mode);
    Emit(GfxCmdSetRenderSurfaceMSAAMode{surface, mode});
}

void GfxDeviceClient::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->GenerateRenderSurfaceMips(RealHandleOf(surface.object));
    Emit(GfxCmdGenerateRenderSurfaceMips{surface.object});
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderSurfaceName(RealSurfaceOf(surface), name);
    WriteDebugName<GfxCmdSetRenderSurfaceName>(surface, name);
}

void GfxDeviceClient::GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                      int height)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->GrabIntoTexture(RealHandleOf(color.object), RealHandleOf(depth.object), x, y, width,
                                               height);
    Emit(GfxCmdGrabIntoTexture{color.object, depth.object, x, y, width, height}).Publish();
}

// --- render targets ------------------------------------------------------------------------

void GfxDeviceClient::MarkUnboundSurfaces(const RenderTargetSetup& setup)
{
    // Load states are tracked for unbinding only while frame statistics run; otherwise they stay
    // as they were.
    if (!FrameStatsRunning())
        return;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceBase* bound = m_BoundColorSurfaces[i];
        // The comparison goes slot by slot. If A is bound in slot 0 and the new setup holds B and
        // A, A no longer matches slot 0 and is marked although it remains bound in slot 1.
        if (bound == nullptr || (i < count && setup.color[i] == bound))
            continue;
        // A load state of 0 is left alone; any other value is replaced, including one that said
        // the contents were not needed.
        if (AsClientSurface(bound)->loadState != 0)
            AsClientSurface(bound)->loadState = kSurfaceUnboundWithContents;
    }
    if (m_BoundDepthSurface != nullptr && m_BoundDepthSurface != setup.depth &&
        AsClientSurface(m_BoundDepthSurface)->loadState != 0)
        AsClientSurface(m_BoundDepthSurface)->loadState = kSurfaceUnboundWithContents;
}

void GfxDeviceClient::CheckSurfaceDimensions()
{
    const RenderSurfaceBase* color = m_BoundColorSurfaces[0];
    const RenderSurfaceBase* depth = m_BoundDepthSurface;
    // Compares the first colour target with the depth surface and skips back buffers and setups
    // lacking either one. A 1024 x 512 colour surface with a 1024 x 1024 depth surface logs the
    // error, but the binding still goes ahead.
    if (color != nullptr && color->backBuffer == 0 && depth != nullptr &&
        (color->width != depth->width || color->height != depth->height))
        ErrorStringFormat("Dimensions of color surface does not match dimensions of depth surface");
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    ASSERT_MAIN_THREAD();
    // The count is limited to the array's size before it serves as a loop bound, so a negative
    // count binds no colour targets and an excessive one cannot index past the slots.
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    // Has to run before the slots are overwritten, because it compares the old bindings with the
    // new setup.
    MarkUnboundSurfaces(setup);
    // Slots from count upward are set to null, so targets of an earlier, larger setup do not
    // linger.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_BoundColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_BoundDepthSurface = setup.depth;
    m_BoundColorCount = count;
    CheckSurfaceDimensions();
    if (!m_EncodesCommands)
    {
        // Works on a copy, since the caller's setup is const and its client records must be
        // replaced by real surfaces.
        RenderTargetSetup real = setup;
        real.colorCount = count;
        for (int i = 0; i < count; ++i)
        {
            RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
            // A slot with no real surface falls back to the target device's current back buffer.
            // With a count of 0 no colour slot is filled in, but the depth surface below still
            // gets the same fallback.
            real.color[i] = surface != nullptr ? surface : m_TargetDevice->GetBackBufferColorSurface().object;
        }
        RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
        real.depth = depth != nullptr ? depth : m_TargetDevice->GetBackBufferDepthSurface().object;
        return m_TargetDevice->SetRenderTargets(real);
    }
    // The command holds the setup by value, so the caller's object may go away at once. Surface
    // pointers remain client records and null entries stay null; only the count is corrected.
    RenderTargetSetup copy = setup;
    copy.colorCount = count;
    Emit(GfxCmdSetRenderTargets{copy}).Publish();
}
