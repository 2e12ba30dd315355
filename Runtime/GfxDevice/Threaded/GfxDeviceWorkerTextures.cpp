// The worker's bodies of the Textures family: texture parameters, uploads,
// storage and copies, render surfaces and targets, names and asynchronous
// uploads.

#include <algorithm>
#include <atomic>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// Carries out texture and render surface commands on the real device. Uploads share one path:
// ReadBufferContents yields a pointer to the contents, the device is called only if the reader has
// not failed, and EndUpload gives the memory back. Textures are passed on as recorded, whereas
// surfaces are client records that have to be turned into the device's own through RealSurfaceOf
// or RealHandleOf. A surface gets its real object from the alloc command, is filled in by a create
// or alias command, and loses both real object and record with the dealloc command.
void GfxDeviceWorker::Execute(const GfxCmdSetTextureParams& command, GfxCommandReader& reader)
{
    m_Device->SetTextureParams(command.texture, command.dimension, command.filterMode, command.wrapMode,
                               command.anisoLevel, command.mipBias, command.hasMipMap, command.colorSpace,
                               command.compareMode);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdRegisterNativeTexture& command, GfxCommandReader&)
{
    // The native handle is recorded as an integer and narrowed or widened here to the platform's
    // pointer size.
    m_Device->RegisterNativeTexture(command.texture, static_cast<std::intptr_t>(command.native), command.dimension);
}

void GfxDeviceWorker::Execute(const GfxCmdUnregisterNativeTexture& command, GfxCommandReader&)
{
    m_Device->UnregisterNativeTexture(command.texture);
}

// --- uploads -------------------------------------------------------------------------

// An upload's contents: `size` bytes after the record, by reference when the
// upload flags say so (bit 0).
static std::uint64_t ContentsSize(std::int32_t dataSize)
{
    // The clamp comes before the conversion to unsigned. A size of -1 thus counts as 0 bytes,
    // where a plain cast would ask the reader for 4294967295.
    return static_cast<std::uint32_t>(std::max(dataSize, 0));
}

// After an upload: the ring's space goes back and the scratch copy of
// streamed contents is freed.
void GfxDeviceWorker::EndUpload(GfxCommandReader& reader)
{
    // The contents may lie in the ring or in the scratch copy, so the device call that uses them
    // must have returned before this runs.
    reader.Release();
    m_ScratchData.clear_dealloc();
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTexture2D& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTexture2D& c = command;
    // With bit 0 set the contents are not streamed, and the client has to keep its memory alive
    // until the upload has run. Otherwise the bytes follow the record and are taken from the
    // stream.
    const std::uint8_t* data = ReadBufferContents(reader, ContentsSize(c.dataSize), (c.uploadFlags & 1) != 0);
    if (!reader.HasFailed())
        m_Device->UploadTexture2D(c.texture, c.dimension, data, c.dataSize, c.width, c.height, c.format, c.mipCount,
                                  c.uploadFlags, c.lightmapFormat, c.colorSpace);
    // Called after a failed read as well, so the scratch memory is freed whether or not the device
    // was called.
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTextureSubData2D& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTextureSubData2D& c = command;
    // This command has no upload flags, so its contents are always streamed and never passed by
    // reference.
    const std::uint8_t* data = ReadBufferContents(reader, ContentsSize(c.dataSize), false);
    if (!reader.HasFailed())
        m_Device->UploadTextureSubData2D(c.texture, data, c.dataSize, c.mip, c.x, c.y, c.width, c.height, c.format,
                                         c.colorSpace);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTextureCube& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTextureCube& c = command;
    // dataSize is the length of the whole contents and decides how much is read; faceDataSize is
    // only passed on to the device.
    const std::uint8_t* data = ReadBufferContents(reader, ContentsSize(c.dataSize), (c.uploadFlags & 1) != 0);
    if (!reader.HasFailed())
        m_Device->UploadTextureCube(c.texture, data, c.dataSize, c.faceDataSize, c.size, c.format, c.mipCount,
                                    c.uploadFlags, c.colorSpace);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTexture3D& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTexture3D& c = command;
    const std::uint8_t* data = ReadBufferContents(reader, ContentsSize(c.dataSize), (c.uploadFlags & 1) != 0);
    if (!reader.HasFailed())
        m_Device->UploadTexture3D(c.texture, data, c.dataSize, c.width, c.height, c.depth, c.format, c.mipCount,
                                  c.uploadFlags);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTexture2DArray& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTexture2DArray& c = command;
    // The record holds the size of one element, so the total has to be worked out: 4096 bytes with
    // a depth of 6 make 24576. The product is made in 64 bits, and a negative depth counts as 0.
    // The device still gets the size of a single element.
    const std::uint64_t total = c.elementSize * static_cast<std::uint64_t>(std::max(c.depth, 0));
    const std::uint8_t* data = ReadBufferContents(reader, total, (c.uploadFlags & 1) != 0);
    if (!reader.HasFailed())
        m_Device->UploadTexture2DArray(c.texture, data, c.elementSize, c.width, c.height, c.depth, c.format, c.mipCount,
                                       c.uploadFlags, c.colorSpace);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadTextureCubeArray& command, GfxCommandReader& reader)
{
    const GfxCmdUploadTextureCubeArray& c = command;
    // Each cube has six faces and the record gives the size of one: 1024 bytes with 2 cubes make
    // 1024 * 2 * 6 = 12288. cubeCount therefore counts whole cubes, not faces.
    const std::uint64_t total = c.faceSize * static_cast<std::uint64_t>(std::max(c.cubeCount, 0)) * 6;
    const std::uint8_t* data = ReadBufferContents(reader, total, (c.uploadFlags & 1) != 0);
    if (!reader.HasFailed())
        m_Device->UploadTextureCubeArray(c.texture, data, c.faceSize, c.size, c.cubeCount, c.format, c.mipCount,
                                         c.uploadFlags, c.colorSpace);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdDeleteTexture& command, GfxCommandReader& reader)
{
    m_Device->DeleteTexture(command.texture);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdAllocateTextureStorage& command, GfxCommandReader& reader)
{
    const GfxCmdAllocateTextureStorage& c = command;
    // The device call is an argument, so it has finished before AnswerFromRing starts to hand its
    // result to the client. The same holds for the sparse texture below.
    AnswerFromRing(c.answer,
                   m_Device->AllocateTextureStorage(c.texture, c.width, c.height, c.format, c.setting, c.colorSpace),
                   reader);
}

void GfxDeviceWorker::Execute(const GfxCmdCreateSparseTexture& command, GfxCommandReader& reader)
{
    const GfxCmdCreateSparseTexture& c = command;
    AnswerFromRing(c.answer,
                   m_Device->CreateSparseTexture(c.texture, c.width, c.height, c.format, c.mipCount, c.colorSpace),
                   reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUploadSparseTextureTile& command, GfxCommandReader& reader)
{
    const GfxCmdUploadSparseTextureTile& c = command;
    // An empty tile is not a null one: the page is committed, not released.
    static const std::uint8_t kEmptyTile = 0;
    // Three cases reach the device differently: no data gives null, data with bytes gives their
    // address, and data of length 0 gives the address of the static byte. Nothing is read from the
    // stream in the first case.
    const std::uint8_t* data = c.hasData ? ReadBufferContents(reader, ContentsSize(c.dataSize), false) : nullptr;
    if (c.hasData && data == nullptr)
        data = &kEmptyTile;
    if (!reader.HasFailed())
        m_Device->UploadSparseTextureTile(c.texture, c.tileX, c.tileY, c.mip, data, c.dataSize);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdUpdateTextureStorageRegion& command, GfxCommandReader& reader)
{
    const GfxCmdUpdateTextureStorageRegion& c = command;
    // A size of 0 or less means that no contents follow. The device is still called, with null,
    // and works from the region and the flags.
    const std::uint8_t* data =
        c.dataSize > 0 ? ReadBufferContents(reader, static_cast<std::uint32_t>(c.dataSize), false) : nullptr;
    if (!reader.HasFailed())
        m_Device->UpdateTextureStorageRegion(c.texture, c.x, c.y, c.mip, data, c.dataSize, c.flags);
    EndUpload(reader);
}

void GfxDeviceWorker::Execute(const GfxCmdCopyTexture& command, GfxCommandReader& reader)
{
    // Textures are named by values that both sides share, so unlike surfaces they need no
    // translation.
    m_Device->CopyTexture(command.source, command.destination);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdCopyTextureElement& command, GfxCommandReader& reader)
{
    const GfxCmdCopyTextureElement& c = command;
    m_Device->CopyTextureElement(c.source, c.sourceElement, c.sourceMip, c.sourceReserved, c.destination,
                                 c.destinationElement, c.destinationMip, c.destinationReserved);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdCopyTextureRegion& command, GfxCommandReader& reader)
{
    const GfxCmdCopyTextureRegion& c = command;
    // The two reserved values go last in this call, while CopyTextureElement takes each of them
    // right after its mip. Keep this in mind when changing either argument list.
    m_Device->CopyTextureRegion(c.source, c.sourceElement, c.sourceMip, c.sourceX, c.sourceY, c.width, c.height,
                                c.destination, c.destinationElement, c.destinationMip, c.destinationX, c.destinationY,
                                c.sourceReserved, c.destinationReserved);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSetTextureName& command, GfxCommandReader& reader)
{
    if (const char* name = ReadDebugName(reader, command.length))
        m_Device->SetTextureName(command.texture, name);
}

void GfxDeviceWorker::Execute(const GfxCmdAsyncResourceUpload& command, GfxCommandReader& reader)
{
    m_Device->AsyncResourceUpload(command.timeSlice, command.bufferSize, command.flags);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSyncAsyncResourceUpload& command, GfxCommandReader&)
{
    m_Device->SyncAsyncResourceUpload(command.flags, command.operation, command.requestStamp, command.timeSlice,
                                      command.bufferSize);
}

// --- render surfaces ---------------------------------------------------------------------

void GfxDeviceWorker::CreateSurface(ClientRenderSurface* record, std::int32_t format,
                                    const RenderSurfaceBase& description, bool color)
{
    // The real object has to exist already, made by the alloc command. Without one nothing is
    // created and no failure is marked.
    RenderSurfaceBase* real = RealSurfaceOf(record);
    if (real == nullptr)
        return;
    *real = description;
    // The client's description has just been copied over the real surface, so the platform's
    // method starts from it and may add its own data. Copying it later would wipe that out.
    const bool created =
        color ? m_Device->CreateColorSurfacePlatform(real, format) : m_Device->CreateDepthSurfacePlatform(real, format);
    if (!created)
    {
        // The failure is marked twice: on the real surface for the device's side and on the
        // client's record for the recording side. The second is an atomic OR, since another thread
        // may use those flags at the same time, and it leaves the other bits as they are.
        real->flags |= kSurfaceCreateFailed;
        std::atomic_ref<std::int32_t>(record->flags).fetch_or(kSurfaceCreateFailed);
    }
}

void GfxDeviceWorker::Execute(const GfxCmdCreateColorSurfacePlatform& command, GfxCommandReader& reader)
{
    CreateSurface(command.surface, command.format, command.description, true);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdCreateDepthSurfacePlatform& command, GfxCommandReader& reader)
{
    CreateSurface(command.surface, command.format, command.description, false);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdAliasRenderSurfacePlatform& command, GfxCommandReader& reader)
{
    // The description replaces the whole real surface before the device ties it to the texture;
    // the reverse order would overwrite what the alias call has set up.
    if (RenderSurfaceBase* real = RealSurfaceOf(command.surface))
    {
        *real = command.description;
        m_Device->AliasRenderSurfacePlatform(real, command.texture);
    }
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDestroyRenderSurfacePlatform& command, GfxCommandReader& reader)
{
    // Only the platform's part goes here. The client's record and the real object remain until the
    // dealloc command, so the surface can be created again in between.
    m_Device->DestroyRenderSurfacePlatform(RealSurfaceOf(command.surface));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDiscardContents& command, GfxCommandReader& reader)
{
    RenderSurfaceHandle real = RealHandleOf(command.surface);
    m_Device->DiscardContents(real);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderTargets& command, GfxCommandReader& reader)
{
    // A copy, because its surface pointers are replaced below while the command stays as recorded.
    RenderTargetSetup setup = command.setup;
    // Keeps the loop inside the color array: -1 becomes 0, and a count above
    // kMaxColorRenderTargets is cut to it. With 0 colors the depth surface is still resolved.
    setup.colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* real = RealSurfaceOf(setup.color[i]);
        // A slot without a real surface stands for the back buffer. With two colors of which the
        // second has none, slot 0 keeps its own surface and slot 1 gets the back buffer's color
        // surface.
        setup.color[i] = real != nullptr ? real : m_Device->GetBackBufferColorSurface().object;
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    // Depth follows the same rule on its own, so a surface of the client's can be paired with the
    // back buffer's depth.
    setup.depth = depth != nullptr ? depth : m_Device->GetBackBufferDepthSurface().object;
    m_Device->SetRenderTargets(setup);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdResolveColorSurface& command, GfxCommandReader& reader)
{
    m_Device->ResolveColorSurface(RealHandleOf(command.source), RealHandleOf(command.destination));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdResolveDepthIntoTexture& command, GfxCommandReader& reader)
{
    m_Device->ResolveDepthIntoTexture(RealHandleOf(command.color), RealHandleOf(command.depth));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdBeginShadowRendering&, GfxCommandReader&)
{
    m_Device->BeginShadowRendering();
}

void GfxDeviceWorker::Execute(const GfxCmdEndDepthSurfaceUse& command, GfxCommandReader&)
{
    m_Device->EndDepthSurfaceUse(RealHandleOf(command.surface));
}

void GfxDeviceWorker::Execute(const GfxCmdSetBackBufferColorDepthSurface& command, GfxCommandReader&)
{
    // These surfaces become the back buffer themselves, so there is no fallback to the current one
    // as in the render target command.
    m_Device->SetBackBufferColorDepthSurface(RealSurfaceOf(command.color), RealSurfaceOf(command.depth));
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderSurfaceMSAAMode& command, GfxCommandReader& reader)
{
    m_Device->SetRenderSurfaceMSAAMode(RealSurfaceOf(command.surface), command.mode);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdGenerateRenderSurfaceMips& command, GfxCommandReader& reader)
{
    m_Device->GenerateRenderSurfaceMips(RealHandleOf(command.surface));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdGrabIntoTexture& command, GfxCommandReader& reader)
{
    const GfxCmdGrabIntoTexture& c = command;
    m_Device->GrabIntoTexture(RealHandleOf(c.color), RealHandleOf(c.depth), c.x, c.y, c.width, c.height);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdAllocRenderSurface& command, GfxCommandReader& reader)
{
    // The color flag tells the device which kind to allocate. The release store makes the new
    // surface visible to threads that load the pointer with acquire; its description comes with a
    // later create or alias command.
    if (command.surface != nullptr)
        command.surface->real.store(m_Device->AllocRenderSurface(command.color), std::memory_order_release);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdCopyRenderSurfaceDesc& command, GfxCommandReader& reader)
{
    m_Device->CopyRenderSurfaceDesc(RealSurfaceOf(command.destination), RealSurfaceOf(command.source));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDeallocRenderSurface& command, GfxCommandReader& reader)
{
    if (command.surface != nullptr)
    {
        // The real surface goes first, as it can be found only through the record that is deleted
        // next.
        m_Device->DeallocRenderSurface(RealSurfaceOf(command.surface));
        // Deleting the record is left to the worker because earlier commands in the stream may
        // name it. They have all run by now, and no later command may refer to it.
        OMBRA_DELETE(static_cast<ClientRenderSurface*>(command.surface), kMemGfxThread);
    }
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderSurfaceName& command, GfxCommandReader& reader)
{
    // The name is read from the stream even though it serves only for display, and a null result
    // leaves the surface's name alone.
    if (const char* name = ReadDebugName(reader, command.length))
        m_Device->SetRenderSurfaceName(RealSurfaceOf(command.surface), name);
}
