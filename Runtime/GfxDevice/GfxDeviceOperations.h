/*
 * Holds the device's operations as macro lists, so that declarations, tables and counts can be
 * generated from the same rows and cannot drift apart. A user passes the name of a seven-argument
 * macro as X, and the list expands it once per row, in order, picking out the fields it needs. The
 * counts below are made this way, and they size the two tables declared at the end, where a row's
 * position is its index. A compile-time check ties the interface list to its fixed slot count,
 * while the extension list stays outside that check and may grow.
 */
#pragma once
// The graphics device's operations, in the order of its virtual table.
//
// This list is the only statement of that order. GfxDevice declares its
// virtual operations from it, the recording device logs from it, the tests
// walk it. One row per operation (the two destructor slots come first and
// are not rows):
//
//   X(Kind, Log, ReturnType, Name, (parameters), (arguments), Value)
//
// Kind: how the base device behaves
//   Pure   no base behaviour; every concrete device supplies one
//   Base   base behaviour written out in GfxDevice.cpp
//   Nop    does nothing
//   Const  returns Value
// Log: State for operations that change something (the recording device logs
//   them with their arguments), Query for operations that only answer, Quiet
//   for operations that change no device state of their own (what they run or
//   release shows in the calls it makes; not logged).
//
// Sections follow the device's groups: state and state objects; matrices;
// viewport, textures and shaders; buffers and drawing; render surfaces;
// textures; frames, fences and thread ownership; immediate geometry,
// read-back, statistics and debugging; compute and null-geometry draws;
// displays, state transfer and resource creation. Then the extension block:
// operations the rendering subsystems need beyond the interface's 229 slots,
// appended after the last one (OMBRA_GFX_DEVICE_EXTENSION_OPERATIONS).

// clang-format off
#define OMBRA_GFX_DEVICE_INTERFACE_OPERATIONS(X) \
    /* state, winding and state objects */ \
    X(Base,  State, void, InvalidateState, (), (), ) \
    X(Base,  State, void, BeforePluginRender, (), (), ) \
    X(Base,  State, void, AfterPluginRender, (), (), ) \
    X(Const, Query, int, GetDeviceLevel, (), (), 0) \
    X(Base,  State, void, OverrideCapsFlag, (bool value), (value), ) \
    X(Base,  State, void, SetMaxBufferedFrames, (int frames), (frames), ) \
    X(Pure,  State, void, Clear, (int clearFlags, const ColorRGBAf& color, float depth, int stencil), (clearFlags, color, depth, stencil), ) \
    X(Base,  State, void, SetInvertProjectionMatrix, (bool enable), (enable), ) \
    X(Nop,   State, void, BlendBarrier, (), (), ) \
    X(Base,  Query, int, GetMaxParallelRenderJobs, (), (), ) \
    X(Const, Query, int, GetMinRenderJobItems, (), (), 128) \
    X(Pure,  State, DeviceBlendState*, CreateBlendState, (const GfxBlendState& state), (state), ) \
    X(Pure,  State, DeviceDepthState*, CreateDepthState, (const GfxDepthState& state), (state), ) \
    X(Pure,  State, DeviceStencilState*, CreateStencilState, (const GfxStencilState& state), (state), ) \
    X(Pure,  State, DeviceRasterState*, CreateRasterState, (const GfxRasterState& state), (state), ) \
    X(Pure,  State, void, SetBlendState, (const DeviceBlendState* state), (state), ) \
    X(Pure,  State, void, SetRasterState, (const DeviceRasterState* state), (state), ) \
    X(Pure,  State, void, SetDepthState, (const DeviceDepthState* state), (state), ) \
    X(Pure,  State, void, SetStencilState, (const DeviceStencilState* state, int stencilRef), (state, stencilRef), ) \
    X(Base,  State, void, SetGlobalStencilRefBits, (int bits), (bits), ) \
    X(Pure,  State, void, SetSRGBWrite, (bool enable), (enable), ) \
    X(Pure,  Query, bool, GetSRGBWrite, (), (), ) \
    X(Pure,  State, void, SetUserBackfaceMode, (bool enable), (enable), ) \
    X(Pure,  State, void, SetForceCullMode, (int mode), (mode), ) \
    X(Pure,  State, void, SetWireframe, (bool enable), (enable), ) \
    X(Pure,  Query, bool, GetWireframe, (), (), ) \
    /* matrices */ \
    X(Base,  State, void, SetWorldMatrixAndType, (const Matrix4x4f& matrix, int transformType), (matrix, transformType), ) \
    X(Base,  State, void, SetWorldMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    X(Base,  State, void, SetViewMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    X(Base,  State, void, SetProjectionMatrix, (const Matrix4x4f& matrix), (matrix), ) \
    X(Base,  State, void, UpdateViewProjectionMatrix, (), (), ) \
    X(Base,  Query, const Matrix4x4f&, GetWorldViewMatrix, (), (), ) \
    X(Base,  Query, const Matrix4x4f&, GetWorldMatrix, (), (), ) \
    X(Base,  Query, const Matrix4x4f&, GetViewMatrix, (), (), ) \
    X(Base,  Query, const Matrix4x4f&, GetProjectionMatrix, (), (), ) \
    X(Base,  Query, const Matrix4x4f&, GetDeviceProjectionMatrix, (), (), ) \
    X(Base,  Query, void, CalculateDeviceProjectionMatrix, (Matrix4x4f& matrix, bool usesOpenGLConventions, bool invertY), (matrix, usesOpenGLConventions, invertY), ) \
    X(Pure,  State, void, SetOddNegativeScale, (bool oddNegativeScale), (oddNegativeScale), ) \
    /* viewport, scissor, textures and shader state */ \
    X(Pure,  State, void, SetViewport, (const RectInt& rect), (rect), ) \
    X(Pure,  Query, RectInt, GetViewport, (), (), ) \
    X(Pure,  State, void, SetScissorRect, (const RectInt& rect), (rect), ) \
    X(Pure,  State, void, DisableScissor, (), (), ) \
    X(Pure,  Query, bool, IsScissorEnabled, (), (), ) \
    X(Pure,  Query, RectInt, GetScissorRect, (), (), ) \
    X(Pure,  State, void, SetTextures, (ShaderStage stage, int count, const GfxTextureBinding* bindings), (stage, count, bindings), ) \
    X(Pure,  State, void, SetTextureParams, (TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode, int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode), (texture, dimension, filterMode, wrapMode, anisoLevel, mipBias, hasMipMap, colorSpace, compareMode), ) \
    X(Pure,  State, void, SetShaderPropertiesCopied, (const ShaderPropertySheet& properties), (properties), ) \
    X(Base,  State, void, SetShaderPropertiesShared, (const ShaderPropertySheet& properties), (properties), ) \
    X(Base,  State, GpuProgram*, CreateGpuProgram, (int programType, const std::uint8_t* source, std::size_t sourceSize, GpuProgramCreateInfo& createInfo), (programType, source, sourceSize, createInfo), ) \
    X(Pure,  State, void, SetShadersMainThread, (const GfxProgramBinding* stages, const ShaderPropertySheet& properties, const ShaderPropertySheet* globalProperties), (stages, properties, globalProperties), ) \
    X(Pure,  Query, bool, IsShaderActive, (ShaderStage stage), (stage), ) \
    X(Pure,  State, void, DestroySubProgram, (void* subProgram), (subProgram), ) \
    X(Base,  State, void, DestroyGpuProgram, (GpuProgram* program), (program), ) \
    X(Nop,   State, void, SetConstantBufferData, (int bufferID, std::size_t size, const void* data), (bufferID, size, data), ) \
    /* buffers and drawing */ \
    X(Pure,  State, GfxBuffer*, CreateBuffer, (const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags), (desc, initialData, flags), ) \
    X(Pure,  State, void, UpdateBuffer, (GfxBuffer* buffer, const void* data, std::uint32_t flags), (buffer, data, flags), ) \
    X(Pure,  State, void*, BeginBufferWrite, (GfxBuffer* buffer, std::size_t offset, std::size_t size), (buffer, offset, size), ) \
    X(Pure,  State, void, EndBufferWrite, (GfxBuffer* buffer, std::size_t bytesWritten), (buffer, bytesWritten), ) \
    X(Pure,  State, void, DeleteBuffer, (GfxBuffer* buffer, std::uint32_t flags), (buffer, flags), ) \
    X(Const, Query, VertexDeclaration*, GetVertexDeclaration, (const VertexChannelsLayout& layout), (layout), nullptr) \
    X(Nop,   State, void, DrawBuffers, (GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, int flags), (indexBuffer, streams, streamCount, ranges, rangeCount, declaration, flags), ) \
    X(Nop,   State, void, DrawBuffersIndirect, (GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID argsBuffer, int argsOffset, int flags), (indexBuffer, streams, streamCount, declaration, topology, argsBuffer, argsOffset, flags), ) \
    X(Base,  State, void, ScheduleGeometryJobs, (GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs, int count), (jobFunction, jobs, count), ) \
    X(Base,  State, void, ScheduleDynamicGeometryJobs, (DynamicGeometryJobFunc jobFunction, DynamicGeometryCombineFunc combineFunction, DynamicGeometryFenceFunc fenceFunction, void* jobData, DynamicGeometryJobDescription* jobs, int count, GfxPrimitiveType topology, DynamicVBOChunk* outChunk), (jobFunction, combineFunction, fenceFunction, jobData, jobs, count, topology, outChunk), ) \
    X(Base,  State, void, EndGeometryJob, (GeometryJobHandle handle), (handle), ) \
    X(Base,  State, void, EndAllGeometryJobs, (), (), ) \
    X(Base,  State, void, SyncRenderJobFences, (), (), ) \
    X(Base,  State, void, BeginDynamicBatch, (std::uint32_t channels, std::uint32_t availableChannels, std::uint32_t stride, VertexDeclaration* declaration, std::size_t vertexCapacity, std::size_t indexCapacity, GfxPrimitiveType topology), (channels, availableChannels, stride, declaration, vertexCapacity, indexCapacity, topology), ) \
    X(Base,  State, void, DynamicBatchMesh, (const Matrix4x4f& matrix, const DynamicBatchVertexData& vertices, std::uint32_t firstVertex, std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t meshFlags, GfxPrimitiveType topology), (matrix, vertices, firstVertex, vertexCount, indices, indexCount, meshFlags, topology), ) \
    X(Base,  State, void, EndDynamicBatch, (int transformType), (transformType), ) \
    X(Base,  State, void, CountSetPassCall, (), (), ) \
    X(Base,  State, void, ReleaseSharedData, (LabelledSharedObject* object), (object), ) \
    X(Base,  State, void, ReleaseSharedTextureData, (SharedObject* object), (object), ) \
    X(Base,  State, void, ReleaseSharedTempJobData, (SharedObject* object), (object), ) \
    X(Const, State, GPUSkinPoseBuffer*, CreateGPUSkinPoseBuffer, (), (), nullptr) \
    X(Nop,   State, void, DeleteGPUSkinPoseBuffer, (GPUSkinPoseBuffer* poseBuffer), (poseBuffer), ) \
    X(Nop,   State, void, UpdateSkinPoseBuffer, (GPUSkinPoseBuffer* poseBuffer, const GPUSkinBoneData* bones), (poseBuffer, bones), ) \
    X(Nop,   State, void, SkinOnGPU, (const GPUSkinSourceDesc& source, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, int flags, bool lastThisFrame), (source, skinBuffer, poseBuffer, destination, vertexCount, bonesPerVertex, flags, lastThisFrame), ) \
    /* render surfaces */ \
    X(Base,  State, RenderSurfaceHandle, CreateRenderColorSurface, (TextureID texture, int width, int height, int samples, int depth, TextureDimensionValue dimension, int format, int createFlags), (texture, width, height, samples, depth, dimension, format, createFlags), ) \
    X(Base,  State, RenderSurfaceHandle, CreateRenderDepthSurface, (TextureID texture, int width, int height, int samples, int depth, TextureDimensionValue dimension, int format, int createFlags), (texture, width, height, samples, depth, dimension, format, createFlags), ) \
    X(Base,  State, void, DestroyRenderSurface, (RenderSurfaceHandle& surface), (surface), ) \
    X(Pure,  State, void, ResolveColorSurface, (RenderSurfaceHandle source, RenderSurfaceHandle destination), (source, destination), ) \
    X(Nop,   State, void, ResolveDepthIntoTexture, (RenderSurfaceHandle color, RenderSurfaceHandle depth), (color, depth), ) \
    X(Pure,  State, void, DiscardContents, (RenderSurfaceHandle& surface), (surface), ) \
    X(Nop,   State, void, IgnoreActiveSurfaceContents, (), (), ) \
    X(Nop,   State, void, IgnoreSurfaceContents, (RenderSurfaceHandle surface), (surface), ) \
    X(Pure,  Query, RenderSurfaceBase*, GetActiveRenderColorSurface, (int index), (index), ) \
    X(Pure,  Query, RenderSurfaceBase*, GetActiveRenderDepthSurface, (), (), ) \
    X(Pure,  Query, int, GetActiveRenderTargetCount, (), (), ) \
    X(Base,  Query, int, GetActiveRenderSurfaces, (RenderSurfaceBase** colors, RenderSurfaceBase** depth), (colors, depth), ) \
    X(Base,  Query, int, GetCurrentTargetWidth, (), (), ) \
    X(Base,  Query, int, GetCurrentTargetHeight, (), (), ) \
    X(Base,  Query, bool, IsRenderingToBackBuffer, (), (), ) \
    X(Base,  Query, RenderSurfaceHandle, GetBackBufferColorSurface, (), (), ) \
    X(Base,  Query, RenderSurfaceHandle, GetBackBufferDepthSurface, (), (), ) \
    X(Base,  State, void, SetBackBufferColorDepthSurface, (RenderSurfaceBase* color, RenderSurfaceBase* depth), (color, depth), ) \
    X(Pure,  Query, std::size_t, GetRenderSurfaceSize, (bool color), (color), ) \
    X(Base,  State, RenderSurfaceBase*, AllocRenderSurface, (bool color), (color), ) \
    X(Base,  State, void, DeallocRenderSurface, (RenderSurfaceBase* surface), (surface), ) \
    X(Pure,  State, bool, CreateColorSurfacePlatform, (RenderSurfaceBase* surface, int format), (surface, format), ) \
    X(Pure,  State, bool, CreateDepthSurfacePlatform, (RenderSurfaceBase* surface, int format), (surface, format), ) \
    X(Pure,  State, void, DestroyRenderSurfacePlatform, (RenderSurfaceBase* surface), (surface), ) \
    X(Base,  State, void, CopyRenderSurfaceDesc, (RenderSurfaceBase* destination, const RenderSurfaceBase* source), (destination, source), ) \
    X(Nop,   State, void, AliasRenderSurfacePlatform, (RenderSurfaceBase* surface, TextureID sourceTexture), (surface, sourceTexture), ) \
    X(Base,  Query, bool, IsRenderTargetSizeSupported, (int width, int height), (width, height), ) \
    X(Nop,   State, void, SetRenderSurfaceMSAAMode, (RenderSurfaceBase* surface, int mode), (surface, mode), ) \
    /* textures */ \
    X(Base,  Query, TextureID, CreateTextureID, (), (), ) \
    X(Nop,   Query, void, FreeTextureID, (TextureID texture), (texture), ) \
    X(Base,  State, void, RegisterNativeTexture, (TextureID texture, std::intptr_t nativeTexture, TextureDimensionValue dimension), (texture, nativeTexture, dimension), ) \
    X(Base,  State, void, UnregisterNativeTexture, (TextureID texture), (texture), ) \
    X(Pure,  State, void, UploadTexture2D, (TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data, int dataSize, int width, int height, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int lightmapFormat, int colorSpace), (texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, lightmapFormat, colorSpace), ) \
    X(Pure,  State, void, UploadTextureSubData2D, (TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel, int x, int y, int width, int height, TextureFormatValue format, int colorSpace), (texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace), ) \
    X(Pure,  State, void, UploadTextureCube, (TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize, int size, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int colorSpace), (texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace), ) \
    X(Pure,  State, void, UploadTexture3D, (TextureID texture, const std::uint8_t* data, int dataSize, int width, int height, int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags), (texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags), ) \
    X(Pure,  State, void, DeleteTexture, (TextureID texture), (texture), ) \
    X(Nop,   State, void, UploadTexture2DArray, (TextureID texture, const std::uint8_t* data, std::uint64_t elementSize, int width, int height, int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int colorSpace), (texture, data, elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace), ) \
    X(Nop,   State, void, UploadTextureCubeArray, (TextureID texture, const std::uint8_t* data, std::uint64_t faceSize, int size, int cubeCount, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags, int colorSpace), (texture, data, faceSize, size, cubeCount, format, mipCount, uploadFlags, colorSpace), ) \
    X(Nop,   State, void, GenerateRenderSurfaceMips, (RenderSurfaceHandle surface), (surface), ) \
    X(Nop,   State, void, CopyTexture, (TextureID source, TextureID destination), (source, destination), ) \
    X(Nop,   State, void, CopyTextureElement, (TextureID source, int sourceElement, int sourceMip, int sourceReserved, TextureID destination, int destinationElement, int destinationMip, int destinationReserved), (source, sourceElement, sourceMip, sourceReserved, destination, destinationElement, destinationMip, destinationReserved), ) \
    X(Nop,   State, void, CopyTextureRegion, (TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY, int sourceReserved, int destinationReserved), (source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationX, destinationY, sourceReserved, destinationReserved), ) \
    X(Const, State, TextureStorageSize, AllocateTextureStorage, (TextureID texture, int width, int height, TextureFormatValue format, int setting, int colorSpace), (texture, width, height, format, setting, colorSpace), TextureStorageSize()) \
    X(Nop,   State, void, UpdateTextureStorageRegion, (TextureID texture, int x, int y, int mipLevel, const std::uint8_t* data, int dataSize, std::uint32_t flags), (texture, x, y, mipLevel, data, dataSize, flags), ) \
    /* frames, presentation, fences and thread ownership */ \
    X(Pure,  Query, bool, IsReadyToRender, (), (), ) \
    X(Nop,   State, void, SyncParallelRecordingCaches, (), (), ) \
    X(Pure,  State, void, BeginFrame, (), (), ) \
    X(Pure,  State, void, EndFrame, (), (), ) \
    X(Pure,  State, void, PresentFrame, (), (), ) \
    X(Base,  State, void, PresentFrameForDisplay, (int presentIndex), (presentIndex), ) \
    X(Base,  State, void, ResetDynamicResources, (std::uint32_t frameValue), (frameValue), ) \
    X(Pure,  Query, bool, IsValidState, (), (), ) \
    X(Const, State, bool, HandleInvalidState, (), (), true) \
    X(Nop,   State, void, EmptyDeviceHook, (), (), ) \
    X(Nop,   State, void, Flush, (), (), ) \
    X(Pure,  State, void, FinishRendering, (), (), ) \
    X(Const, State, std::uint32_t, InsertCPUFence, (), (), 0) \
    X(Const, Query, std::uint32_t, GetNextCPUFence, (), (), 0) \
    X(Nop,   State, void, WaitOnCPUFence, (std::uint32_t fence), (fence), ) \
    X(Nop,   State, void, AcquireThreadOwnership, (), (), ) \
    X(Nop,   State, void, ReleaseThreadOwnership, (), (), ) \
    /* immediate-mode geometry, read-back, statistics and debugging */ \
    X(Base,  State, void, ImmediateVertex, (float x, float y, float z), (x, y, z), ) \
    X(Base,  State, void, ImmediateNormal, (float x, float y, float z), (x, y, z), ) \
    X(Base,  State, void, ImmediateColor, (float r, float g, float b, float a), (r, g, b, a), ) \
    X(Base,  State, void, ImmediateTexCoordAll, (float x, float y, float z), (x, y, z), ) \
    X(Base,  State, void, ImmediateTexCoord, (int unit, float x, float y, float z), (unit, x, y, z), ) \
    X(Base,  State, void, ImmediateBegin, (GfxPrimitiveType topology, int channelMask), (topology, channelMask), ) \
    X(Base,  State, void, ImmediateEnd, (), (), ) \
    X(Pure,  State, bool, ReadbackImage, (int x, int y, int width, int height, ImageReference* destination), (x, y, width, height, destination), ) \
    X(Pure,  State, bool, ReadPixelsIntoImage, (ImageReference* image, int x, int y, int width, int height, int destinationX, int destinationY), (image, x, y, width, height, destinationX, destinationY), ) \
    X(Pure,  State, void, GrabIntoTexture, (RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height), (color, depth, x, y, width, height), ) \
    X(Pure,  State, void, BeforeDrawCall, (), (), ) \
    X(Nop,   State, void, AfterDrawCall, (), (), ) \
    X(Nop,   State, void, SetActiveContext, (void* context), (context), ) \
    X(Base,  State, void, ResetFrameStats, (), (), ) \
    X(Base,  State, void, BeginFrameStats, (), (), ) \
    X(Base,  State, void, EndFrameStats, (), (), ) \
    X(Base,  State, void, SaveDrawStats, (), (), ) \
    X(Base,  State, void, RestoreDrawStats, (), (), ) \
    X(Nop,   State, void, SynchronizeStats, (), (), ) \
    X(Base,  State, void, SetGlobalDepthBias, (float bias, float slopeBias), (bias, slopeBias), ) \
    X(Base,  Query, void, GetGlobalDepthBias, (float& bias, float& slopeBias), (bias, slopeBias), ) \
    X(Nop,   State, void, SetTextureName, (TextureID texture, const char* name), (texture, name), ) \
    X(Nop,   State, void, SetRenderSurfaceName, (RenderSurfaceBase* surface, const char* name), (surface, name), ) \
    X(Nop,   State, void, SetBufferName, (GfxBuffer* buffer, const char* name), (buffer, name), ) \
    X(Nop,   State, void, SetGpuProgramName, (GpuProgram* program, const char* name), (program, name), ) \
    X(Nop,   State, void, SetBatchingRegion, (int kind, int firstArgument, int secondArgument), (kind, firstArgument, secondArgument), ) \
    X(Nop,   State, void, BeforeComputeDispatch, (ComputeProgramHandle program, const void* parameters, int x, int y, int z), (program, parameters, x, y, z), ) \
    X(Pure,  State, void, ReloadResources, (), (), ) \
    X(Nop,   State, void, WakeRenderThread, (), (), ) \
    X(Const, Query, int, GetDefaultRenderTextureFormat, (), (), 0) \
    X(Const, Query, int, GetDefaultHDRRenderTextureFormat, (), (), 2) \
    X(Const, Query, void*, GetNativeDevicePointer, (), (), nullptr) \
    X(Const, Query, void*, GetNativeTexturePointer, (TextureID texture), (texture), nullptr) \
    X(Const, Query, void*, GetNativeVertexBufferPointer, (GfxBuffer* buffer), (buffer), nullptr) \
    X(Const, Query, void*, GetNativeIndexBufferPointer, (GfxBuffer* buffer), (buffer), nullptr) \
    X(Const, Query, void*, GetNativeComputeBufferPointer, (ComputeBufferID buffer), (buffer), nullptr) \
    X(Base,  Query, RenderSurfaceBase*, GetRealRenderSurface, (RenderSurfaceBase* surface), (surface), ) \
    X(Base,  State, void, IssuePluginEvent, (int eventID), (eventID), ) \
    X(Base,  State, void, IssuePluginEventCallback, (PluginRenderEventFunc callback, int eventID), (callback, eventID), ) \
    /* compute, random-write targets and null-geometry draws */ \
    X(Base,  Query, ComputeBufferID, CreateComputeBufferID, (), (), ) \
    X(Nop,   Query, void, FreeComputeBufferID, (ComputeBufferID buffer), (buffer), ) \
    X(Nop,   State, void, SetComputeBufferData, (ComputeBufferID buffer, const void* data, std::size_t size), (buffer, data, size), ) \
    X(Nop,   State, void, GetComputeBufferData, (ComputeBufferID buffer, void* destination, std::size_t size), (buffer, destination, size), ) \
    X(Nop,   State, void, SetComputeBufferCounterValue, (ComputeBufferID buffer, std::uint32_t value), (buffer, value), ) \
    X(Nop,   State, void, CopyComputeBufferCount, (ComputeBufferID source, ComputeBufferID destination, std::uint32_t destinationOffset), (source, destination, destinationOffset), ) \
    X(Nop,   State, void, SetRandomWriteTargetTexture, (int index, TextureID texture), (index, texture), ) \
    X(Nop,   State, void, SetRandomWriteTargetBuffer, (int index, ComputeBufferID buffer), (index, buffer), ) \
    X(Nop,   State, void, ClearRandomWriteTargets, (), (), ) \
    X(Const, Query, bool, HasActiveRandomWriteTargets, (), (), false) \
    X(Const, State, ComputeProgramHandle, CreateComputeProgram, (const std::uint8_t* code, std::size_t codeSize), (code, codeSize), nullptr) \
    X(Nop,   State, void, DestroyComputeProgram, (ComputeProgramHandle& program), (program), ) \
    X(Nop,   State, void, ResolveComputeProgramResources, (ComputeProgramHandle program, ComputeShaderKernelResources* kernel, ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms, bool preResolved), (program, kernel, constantBuffers, uniforms, preResolved), ) \
    X(Nop,   State, void, CreateComputeConstantBuffers, (unsigned count, const std::uint32_t* sizes, ConstantBufferHandle* outBuffers), (count, sizes, outBuffers), ) \
    X(Nop,   State, void, DestroyComputeConstantBuffers, (unsigned count, ConstantBufferHandle* buffers), (count, buffers), ) \
    X(Nop,   State, void, CreateComputeBuffer, (ComputeBufferID buffer, std::size_t count, std::size_t stride, std::uint32_t flags), (buffer, count, stride, flags), ) \
    X(Nop,   State, void, DestroyComputeBuffer, (ComputeBufferID buffer), (buffer), ) \
    X(Nop,   State, void, SetComputeUniform, (ComputeProgramHandle program, const ComputeShaderParam& parameter, std::size_t byteSize, const void* data), (program, parameter, byteSize, data), ) \
    X(Nop,   State, void, UpdateComputeConstantBuffers, (unsigned count, ConstantBufferHandle* buffers, std::uint32_t dirtyMask, std::size_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes, const std::uint32_t* offsets, const int* bindPoints), (count, buffers, dirtyMask, dataSize, data, sizes, offsets, bindPoints), ) \
    X(Nop,   State, void, UpdateComputeResources, (unsigned textureCount, const ComputeTextureBinding* textures, unsigned samplerCount, const std::int32_t* samplers, unsigned bufferCount, const ComputeBufferBinding* buffers, unsigned imageCount, const ComputeImageBinding* images), (textureCount, textures, samplerCount, samplers, bufferCount, buffers, imageCount, images), ) \
    X(Nop,   State, void, SetComputeProgram, (ComputeProgramHandle program), (program), ) \
    X(Nop,   State, void, DispatchComputeProgram, (ComputeProgramHandle program, int threadGroupsX, int threadGroupsY, int threadGroupsZ), (program, threadGroupsX, threadGroupsY, threadGroupsZ), ) \
    X(Nop,   State, void, DispatchComputeProgramIndirect, (ComputeProgramHandle program, ComputeBufferID argsBuffer, std::uint32_t argsOffset), (program, argsBuffer, argsOffset), ) \
    X(Nop,   State, void, DrawNullGeometry, (GfxPrimitiveType topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount), ) \
    X(Nop,   State, void, DrawNullGeometryIndirect, (GfxPrimitiveType topology, ComputeBufferID argsBuffer, std::uint32_t argsOffset), (topology, argsBuffer, argsOffset), ) \
    X(Nop,   State, void, DrawIndexedNullGeometry, (GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex), (topology, indexBuffer, indexCount, instanceCount, firstIndex), ) \
    X(Nop,   State, void, DrawIndexedNullGeometryIndirect, (GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, std::uint32_t argsOffset), (topology, indexBuffer, argsBuffer, argsOffset), ) \
    /* displays, state transfer and resource creation */ \
    X(Nop,   State, void, SetStereoTarget, (int eye), (eye), ) \
    X(Nop,   State, void, SetRenderKeywordMode, (int mode), (mode), ) \
    X(Base,  State, void, SetStereoScaleOffset, (float scaleX, float scaleY, float offsetX, float offsetY), (scaleX, scaleY, offsetX, offsetY), ) \
    X(Base,  State, void, SendVRDeviceEvent, (int event, int data), (event, data), ) \
    X(Const, Query, bool, QueryDeviceOption, (), (), true) \
    X(Const, Query, void*, GetFrameToken, (), (), nullptr) \
    X(Const, Query, void*, GetNativeExtraHandle, (), (), nullptr) \
    X(Const, State, bool, SetActiveDisplay, (int displayIndex), (displayIndex), false) \
    X(Base,  State, void, AsyncResourceUpload, (int timeSlice, int bufferSize, int flags), (timeSlice, bufferSize, flags), ) \
    X(Base,  State, void, SyncAsyncResourceUpload, (int flags, AsyncUploadOperation* operation, std::uint64_t requestStamp, int timeSlice, int bufferSize), (flags, operation, requestStamp, timeSlice, bufferSize), ) \
    X(Const, Query, bool, UsesLockedDynamicVBO, (), (), false) \
    X(Const, Query, bool, ResetsDynamicResourcesAtFrameEnd, (), (), true) \
    X(Base,  Query, void, SaveState, (DeviceStateRecord& record), (record), ) \
    X(Base,  State, void, RestoreState, (const DeviceStateRecord& record), (record), ) \
    X(Base,  State, void, CopyStateFrom, (GfxDevice& other), (other), ) \
    X(Base,  State, void, ExecuteParallelRenderJobs, (int count, RenderJobFunc jobFunction, RenderJobContext** contexts, void* userData, JobFence& fence), (count, jobFunction, contexts, userData, fence), ) \
    X(Const, State, RenderSurfaceBase*, CreateSurfaceWrapper, (), (), nullptr) \
    X(Base,  State, void, FillSurfaceWrapper, (RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value), (wrapper, surface, value), ) \
    X(Base,  State, void, ReleaseSurfaceWrapper, (RenderSurfaceBase** wrapper), (wrapper), ) \
    X(Pure,  State, DynamicVBO*, CreateDynamicVBO, (), (), ) \
    X(Pure,  State, void, SetRenderTargetsImpl, (const RenderTargetSetup& setup), (setup), )

// The extension block. SetStencilRef records the stencil reference that the
// next draws use without setting a stencil state (pass application while a
// command buffer holds the stencil state). CreateSparseTexture makes a
// partially resident 2-D texture and answers its tile size (MakeSparseTileSize;
// 1 by 1 where the device has no sparse storage, as the base device);
// UploadSparseTextureTile commits one tile of a mip and uploads its pixels, or
// releases the tile when data is null.
//
// The render loops' operations:
// - GetDrawJobCount: the parts a loop splits the drawing of `entryCount`
//   entries into: the job workers' count while the shader state allows
//   parallel rendering, else 1 (GetMinRenderJobItems is the least a part
//   draws).
// - ExecuteScratchArray: waits for the fence, then runs the parts in order on
//   the calling thread: stores the device in the scratch, calls the callback
//   with the scratch and the loop object, calls the scratch's Finish. The
//   parts' draws go where every draw of the device goes (with the threaded
//   client, into its command stream).
// - ReleaseAsyncArg, ReleaseAsyncObject: drop one reference of a loop object,
//   or of another object of the job-temporary label that recorded commands
//   use. The base device drops it at once; the threaded client has its render
//   thread drop it after the CPU fence that ends the frame that recorded it.
// - Get/SetRenderStateFlag, Get/SetRenderModeFlag: two device-wide flags that
//   the render loops save and restore around their passes (stored; a change
//   marks the Metal pipeline dirty).
// - BeginShadowRendering, EndDepthSurfaceUse: notifications around shadow maps
//   and depth surfaces (the threaded client forgets the surface's pending
//   contents).
// - SetStereoMode: 0 off, 1 double-wide, 2 instancing, 3 multiview
//   (GfxDevice::GetStereoMode answers it).
// The loops' other needs have their slots above: a renderer's per-object
// property block goes through SetShaderPropertiesShared, the least a draw
// part draws is GetMinRenderJobItems, the forced cull mode SetForceCullMode,
// the extra stencil bits SetGlobalStencilRefBits.
#define OMBRA_GFX_DEVICE_EXTENSION_OPERATIONS(X) \
    X(Base,  State, void, SetStencilRef, (int stencilRef), (stencilRef), ) \
    X(Const, State, std::uint64_t, CreateSparseTexture, (TextureID texture, int width, int height, TextureFormatValue format, int mipCount, int colorSpace), (texture, width, height, format, mipCount, colorSpace), MakeSparseTileSize(1, 1)) \
    X(Nop,   State, void, UploadSparseTextureTile, (TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data, int dataSize), (texture, tileX, tileY, mipLevel, data, dataSize), ) \
    /* the render loops */ \
    X(Base,  Query, int, GetDrawJobCount, (int entryCount), (entryCount), ) \
    X(Base,  Quiet, void, ExecuteScratchArray, (int count, GfxDeviceAsyncCommand::Func callback, GfxDeviceAsyncCommand::ArgScratch** scratches, GfxDeviceAsyncCommand::Arg* loop, JobFence& fence), (count, callback, scratches, loop, fence), ) \
    X(Base,  Quiet, void, ReleaseAsyncArg, (GfxDeviceAsyncCommand::Arg* loop), (loop), ) \
    X(Base,  Quiet, void, ReleaseAsyncObject, (SharedObject* object), (object), ) \
    X(Base,  Query, bool, GetRenderStateFlag, (), (), ) \
    X(Base,  State, void, SetRenderStateFlag, (bool value), (value), ) \
    X(Base,  Query, int, GetRenderModeFlag, (), (), ) \
    X(Base,  State, void, SetRenderModeFlag, (int value), (value), ) \
    X(Nop,   State, void, BeginShadowRendering, (), (), ) \
    X(Nop,   State, void, EndDepthSurfaceUse, (RenderSurfaceHandle surface), (surface), ) \
    X(Base,  State, void, SetStereoMode, (int mode), (mode), )

// Joins both lists with the interface rows first, so the extension rows never shift an interface
// row's index. With 227 interface rows at indexes 0 to 226, SetStencilRef, the first extension
// row, has index 227; counting the two destructor slots ahead of the rows, that is slot 229. A new
// extension row belongs at the end of its list, or the rows after it move. Inside the lists only
// block comments work: the backslashes join the lines before comments are removed, so a line
// comment would swallow every row after it.
#define OMBRA_GFX_DEVICE_OPERATIONS(X) OMBRA_GFX_DEVICE_INTERFACE_OPERATIONS(X) OMBRA_GFX_DEVICE_EXTENSION_OPERATIONS(X)
// clang-format on

// The two destructor slots and one row per operation.
inline constexpr int kGfxDeviceDestructorSlots = 2;
// Turns a row into "+1" and ignores all seven fields, so two rows after the leading 0 give 0 +1
// +1, which is 2. Each row must still supply seven arguments: where Value is empty, the comma
// before the closing parenthesis stays, because it marks the empty argument. Commas within
// parentheses do not split an argument, which is why the parameter and argument lists are wrapped
// and why a value such as MakeSparseTileSize(1, 1) counts as one. A return type with a bare comma,
// such as a template with two arguments, would break the row.
#define OMBRA_GFX_COUNT_OPERATION(Kind, Log, Ret, Name, Params, Args, Value) +1
// Counts the interface rows alone, without destructors or extension rows; the assertion below
// holds only when this is 227. The leading 0 gives the sum a first operand and keeps the
// expression valid even for an empty list. The counting macro has to be defined at this point,
// since the list expands here and not where it was written, and it can be undefined once both
// counts are made.
inline constexpr int kGfxDeviceInterfaceOperationCount =
    0 OMBRA_GFX_DEVICE_INTERFACE_OPERATIONS(OMBRA_GFX_COUNT_OPERATION);
// Counts both lists: 227 interface rows and 14 extension rows give 241. This is the number of
// operations and not of virtual slots, which is two higher because of the destructors. It is also
// the length of the two tables below, so a valid index runs from 0 to 240, and a slot number has
// to be reduced by kGfxDeviceDestructorSlots before it is used as an index. Adding a row changes
// the length of both tables, so their contents must come from the same list in the same order.
inline constexpr int kGfxDeviceOperationCount = 0 OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_COUNT_OPERATION);
#undef OMBRA_GFX_COUNT_OPERATION
// Checks 2 + 227 = 229 at compile time, so adding or dropping a single interface row stops the
// build, and an operation of our own has to go into the extension list. Only the number is
// checked: two rows that trade places, or one row removed while another is added, still pass,
// although they change which operation a slot or table index means. Extension rows do not enter
// the sum, so that list can grow without touching this line.
static_assert(kGfxDeviceDestructorSlots + kGfxDeviceInterfaceOperationCount == 229,
              "the device interface has 229 virtual slots, destructors included");

// The operations' names in slot order (the destructors not included).
extern const char* const kGfxDeviceOperationNames[kGfxDeviceOperationCount];
// Whether each operation, in slot order, changes state (and is logged by the
// recording device).
extern const bool kGfxDeviceOperationChangesState[kGfxDeviceOperationCount];
