#pragma once
// The threaded device's commands: one row per command, the only statement of
// their ids and of what each carries.
//
// How to add a command (one row plus its worker body):
//   1. Add a row  X(Name, Id, Family, fields)  in id order. Ids are stable
//      (recorded display lists hold them): a new command takes the next id
//      after the last row; a removed one leaves a gap. Fields are member
//      declarations ending in ';' (none for a command without a payload);
//      they become the payload record GfxCmdName, which both sides share.
//   2. The client encodes it with Emit(GfxCmdName{...}) (GfxDeviceClient.h)
//      in the source of its family: GfxDeviceClient<Family>.cpp. What
//      follows the record (arrays, names, bulk data) is written on the
//      returned writer.
//   3. The worker's body is
//        void GfxDeviceWorker::Execute(const GfxCmdName& command, GfxCommandReader& reader)
//      in GfxDeviceWorker<Family>.cpp; the worker declares it and dispatches
//      to it from this table. It reads what follows the record with the
//      same items the client wrote, and calls reader.Fail() when it cannot
//      find the command's end.
// The tests walk this table (every command decodes, every id is unique and
// ascending).
//
// Families: State (fixed-function and shader state, matrices, programs),
// Buffers (buffers and shared data), Textures (textures, render surfaces and
// targets, uploads), Draws (draws, batching, skinning, immediate mode,
// geometry jobs, dynamic geometry), Frames (frames, presentation, fences,
// read-back, statistics, display lists, ownership, plug-ins, displays),
// Compute (compute buffers and programs, random-write targets).

#include <cstdint>

// clang-format off
#define OMBRA_GFX_COMMANDS(X) \
    X(InvalidateState,                10001, State) \
    X(SetMaxBufferedFrames,           10002, State,    std::int32_t frames;) \
    X(Clear,                          10003, State,    std::int32_t flags; float color[4]; float depth; std::int32_t stencil;) \
    X(SetUserBackfaceMode,            10004, State,    bool enable;) \
    X(SetForceCullMode,               10005, State,    std::int32_t mode;) \
    X(SetInvertProjectionMatrix,      10006, State,    bool enable;) \
    X(BlendBarrier,                   10007, State) \
    X(CreateBlendState,               10008, State,    ClientBlendState* record;) \
    X(CreateDepthState,               10009, State,    ClientDepthState* record;) \
    X(CreateStencilState,             10010, State,    ClientStencilState* record;) \
    X(CreateRasterState,              10011, State,    ClientRasterState* record;) \
    X(SetBlendState,                  10012, State,    const DeviceBlendState* state;) \
    X(SetDepthState,                  10013, State,    const DeviceDepthState* state;) \
    X(SetStencilState,                10014, State,    const DeviceStencilState* state; std::int32_t stencilRef;) \
    X(SetRasterState,                 10015, State,    const DeviceRasterState* state;) \
    X(SetSRGBWrite,                   10016, State,    bool enable;) \
    X(SetWorldMatrix,                 10017, State,    Matrix4x4f matrix;) \
    X(SetViewMatrix,                  10018, State,    Matrix4x4f matrix;) \
    X(SetProjectionMatrix,            10019, State,    Matrix4x4f matrix;) \
    X(UpdateViewProjectionMatrix,     10020, State) \
    X(SetOddNegativeScale,            10025, State,    bool oddNegativeScale;) \
    X(SetViewport,                    10026, State,    RectInt rect;) \
    X(SetScissorRect,                 10029, State,    RectInt rect;) \
    X(DisableScissor,                 10030, State) \
    /* followed by `count` GfxTextureBinding */ \
    X(SetTextures,                    10031, State,    std::int32_t stage; std::int32_t count;) \
    X(SetTextureParams,               10032, Textures, TextureID texture; std::int32_t dimension, filterMode, wrapMode, anisoLevel; \
                                                       float mipBias; bool hasMipMap; std::int32_t colorSpace, compareMode;) \
    /* followed by the serialized sheet of `size` bytes */ \
    X(SetShaderPropertiesCopied,      10033, State,    std::uint64_t size;) \
    X(SetShaderPropertiesShared,      10034, State,    ShaderPropertySheet* sheet;) \
    /* followed, per stage with a program, by its block's length and the block */ \
    X(SetShaders,                     10035, State,    GpuProgram* programs[kShaderStageCount]; \
                                                       const GpuProgramParameters* layouts[kShaderStageCount];) \
    X(DestroySubProgram,              10036, State,    void* subProgram;) \
    /* followed by `size` bytes when hasData */ \
    X(SetConstantBufferData,          10037, State,    std::int32_t bufferID; std::uint64_t size; bool hasData;) \
    X(EndAllGeometryJobs,             10039, Draws) \
    X(EndGeometryJob,                 10040, Draws,    std::uint32_t index;) \
    /* followed by `count` GeometryJobInstruction at a multiple of 8 */ \
    X(ScheduleGeometryJobs,           10041, Draws,    GeometryJobFunc function; std::int32_t count;) \
    X(ScheduleDynamicGeometryJobs,    10042, Draws,    DynamicGeometryJobFunc function; DynamicGeometryCombineFunc combine; \
                                                       DynamicGeometryFenceFunc fence; std::int32_t count; void* jobData; \
                                                       DynamicGeometryJobDescription* jobs; std::int32_t topology; \
                                                       DynamicVBOChunk chunk;) \
    X(BeginDynamicBatch,              10044, Draws,    std::uint32_t channels, availableChannels, stride; \
                                                       VertexDeclaration* declaration; std::uint64_t vertexCapacity, indexCapacity; \
                                                       std::int32_t topology;) \
    X(DynamicBatchMesh,               10045, Draws,    Matrix4x4f matrix; DynamicBatchVertexData vertices; \
                                                       std::uint32_t firstVertex, vertexCount; const std::uint16_t* indices; \
                                                       std::uint32_t indexCount, meshFlags; std::int32_t topology;) \
    X(EndDynamicBatch,                10046, Draws,    std::int32_t transformType;) \
    X(CountSetPassCall,               10047, Draws) \
    X(ReleaseSharedData,              10048, Buffers,  LabelledSharedObject* object;) \
    X(ReleaseSharedTextureData,       10049, Buffers,  SharedObject* object;) \
    X(ReleaseSharedTempJobData,       10050, Buffers,  SharedObject* object;) \
    X(CreateGPUSkinPoseBuffer,        10051, Draws,    ThreadedGPUSkinPoseBuffer* proxy;) \
    X(DeleteGPUSkinPoseBuffer,        10052, Draws,    ThreadedGPUSkinPoseBuffer* proxy;) \
    X(UpdateSkinPoseBuffer,           10053, Draws,    GPUSkinPoseBuffer* poseBuffer; const GPUSkinBoneData* bones;) \
    X(SkinOnGPU,                      10054, Draws,    GPUSkinSourceDesc source; GfxBuffer* skinBuffer; GPUSkinPoseBuffer* poseBuffer; \
                                                       GfxBuffer* destination; std::int32_t vertexCount, bonesPerVertex, flags; \
                                                       bool lastThisFrame;) \
    /* the description as it was when the command was encoded */ \
    X(CreateColorSurfacePlatform,     10055, Textures, ClientRenderSurface* surface; std::int32_t format; RenderSurfaceBase description;) \
    X(CreateDepthSurfacePlatform,     10056, Textures, ClientRenderSurface* surface; std::int32_t format; RenderSurfaceBase description;) \
    X(AliasRenderSurfacePlatform,     10057, Textures, ClientRenderSurface* surface; TextureID texture; RenderSurfaceBase description;) \
    X(DestroyRenderSurfacePlatform,   10058, Textures, RenderSurfaceBase* surface;) \
    X(DiscardContents,                10059, Textures, RenderSurfaceBase* surface;) \
    X(SetRenderTargets,               10060, Textures, RenderTargetSetup setup;) \
    X(ResolveColorSurface,            10061, Textures, RenderSurfaceBase* source; RenderSurfaceBase* destination;) \
    X(ResolveDepthIntoTexture,        10062, Textures, RenderSurfaceBase* color; RenderSurfaceBase* depth;) \
    X(SetBackBufferColorDepthSurface, 10063, Textures, RenderSurfaceBase* color; RenderSurfaceBase* depth;) \
    X(SetRenderSurfaceMSAAMode,       10064, Textures, RenderSurfaceBase* surface; std::int32_t mode;) \
    X(GenerateRenderSurfaceMips,      10065, Textures, RenderSurfaceBase* surface;) \
    X(RegisterNativeTexture,          10066, Textures, TextureID texture; std::uint64_t native; std::int32_t dimension;) \
    X(UnregisterNativeTexture,        10067, Textures, TextureID texture;) \
    /* uploads are followed by their contents (GfxDeviceClient::PutBufferContents) */ \
    X(UploadTexture2D,                10068, Textures, TextureID texture; std::int32_t dimension, dataSize, width, height, format, mipCount; \
                                                       std::uint32_t uploadFlags; std::int32_t lightmapFormat, colorSpace;) \
    X(UploadTextureSubData2D,         10069, Textures, TextureID texture; std::int32_t dataSize, mip, x, y, width, height, format, colorSpace;) \
    X(UploadTextureCube,              10070, Textures, TextureID texture; std::int32_t dataSize, faceDataSize, size, format, mipCount; \
                                                       std::uint32_t uploadFlags; std::int32_t colorSpace;) \
    X(UploadTexture3D,                10071, Textures, TextureID texture; std::int32_t dataSize, width, height, depth, format, mipCount; \
                                                       std::uint32_t uploadFlags;) \
    X(UploadTexture2DArray,           10072, Textures, TextureID texture; std::uint64_t elementSize; \
                                                       std::int32_t width, height, depth, format, mipCount; std::uint32_t uploadFlags; \
                                                       std::int32_t colorSpace;) \
    X(UploadTextureCubeArray,         10073, Textures, TextureID texture; std::uint64_t faceSize; std::int32_t size, cubeCount, format, mipCount; \
                                                       std::uint32_t uploadFlags; std::int32_t colorSpace;) \
    X(DeleteTexture,                  10074, Textures, TextureID texture;) \
    X(AllocateTextureStorage,         10075, Textures, TextureID texture; std::int32_t width, height, format, setting, colorSpace; \
                                                       TextureStorageSize* answer;) \
    X(UpdateTextureStorageRegion,     10076, Textures, TextureID texture; std::int32_t x, y, mip, dataSize; std::uint32_t flags;) \
    X(CopyTexture,                    10077, Textures, TextureID source; TextureID destination;) \
    X(CopyTextureElement,             10078, Textures, TextureID source; std::int32_t sourceElement, sourceMip, sourceReserved; \
                                                       TextureID destination; std::int32_t destinationElement, destinationMip, \
                                                       destinationReserved;) \
    X(CopyTextureRegion,              10079, Textures, TextureID source; std::int32_t sourceElement, sourceMip, sourceX, sourceY, width, height; \
                                                       TextureID destination; std::int32_t destinationElement, destinationMip, \
                                                       destinationX, destinationY, sourceReserved, destinationReserved;) \
    X(BeginFrame,                     10080, Frames) \
    X(EndFrame,                       10081, Frames) \
    X(PresentFrame,                   10082, Frames,   bool signal; std::int32_t presentIndex; std::int32_t presentNumber;) \
    X(Flush,                          10084, Frames) \
    X(FinishRendering,                10085, Frames) \
    X(InsertCPUFence,                 10086, Frames) \
    X(ImmediateVertex,                10087, Draws,    float x, y, z;) \
    X(ImmediateNormal,                10088, Draws,    float x, y, z;) \
    X(ImmediateColor,                 10089, Draws,    float r, g, b, a;) \
    X(ImmediateTexCoordAll,           10090, Draws,    float x, y, z;) \
    X(ImmediateTexCoord,              10091, Draws,    std::int32_t unit; float x, y, z;) \
    X(ImmediateBegin,                 10092, Draws,    std::int32_t topology; std::int32_t channelMask;) \
    X(ImmediateEnd,                   10093, Draws) \
    X(ReadbackImage,                  10094, Frames,   std::int32_t x, y, width, height; ImageReference* destination; bool* answer;) \
    X(ReadPixelsIntoImage,            10095, Frames,   ImageReference* image; std::int32_t x, y, width, height, destinationX, destinationY; \
                                                       bool* answer;) \
    X(GrabIntoTexture,                10096, Textures, RenderSurfaceBase* color; RenderSurfaceBase* depth; std::int32_t x, y, width, height;) \
    X(SetActiveContext,               10097, Frames,   void* context; ClientRenderSurface* color; ClientRenderSurface* depth;) \
    X(ResetFrameStats,                10098, Frames) \
    X(BeginFrameStats,                10099, Frames) \
    X(EndFrameStats,                  10100, Frames) \
    X(SaveDrawStats,                  10101, Frames) \
    X(RestoreDrawStats,               10102, Frames) \
    X(SynchronizeStats,               10103, Frames) \
    X(SetGlobalDepthBias,             10104, State,    float bias; float slopeBias;) \
    X(SetWireframe,                   10105, State,    bool enable;) \
    X(Quit,                           10106, Frames) \
    /* followed by the initial contents when hasData */ \
    X(CreateBuffer,                   10107, Buffers,  ThreadedBuffer* proxy; bool hasData; std::uint32_t flags;) \
    X(DeleteBuffer,                   10108, Buffers,  ThreadedBuffer* proxy; std::uint32_t flags;) \
    /* followed by the contents when hasData */ \
    X(UpdateBuffer,                   10109, Buffers,  ThreadedBuffer* buffer; std::uint32_t flags; bool hasData;) \
    /* followed by `size` bytes */ \
    X(EndBufferWrite,                 10110, Buffers,  ThreadedBuffer* buffer; std::uint64_t offset; std::uint64_t size;) \
    /* followed by `streamCount` VertexStreamSource at a multiple of 8, then `rangeCount` DrawBuffersRange */ \
    X(DrawBuffers,                    10112, Draws,    GfxBuffer* indexBuffer; std::int32_t streamCount, rangeCount; \
                                                       VertexDeclaration* declaration; std::int32_t flags;) \
    /* followed by `streamCount` VertexStreamSource at a multiple of 8 */ \
    X(DrawBuffersIndirect,            10113, Draws,    GfxBuffer* indexBuffer; std::int32_t streamCount; VertexDeclaration* declaration; \
                                                       std::int32_t topology; ComputeBufferID argsBuffer; std::int32_t argsOffset, flags;) \
    /* followed by the streamed vertices, then the streamed indices when indexCount is not 0 */ \
    X(DynamicChunkRelease,            10114, Draws,    std::uint32_t stride, vertexCount, indexCount; std::int32_t topology; \
                                                       DynamicVBOChunk chunk;) \
    /* followed by `paramCount` DynamicVBODrawParams */ \
    X(DynamicChunkDraw,               10115, Draws,    std::uint32_t channelMask, availableChannels; VertexDeclaration* declaration; \
                                                       DynamicVBOChunk chunk; std::int32_t paramCount;) \
    X(ResetDynamicResources,          10116, Draws,    std::uint32_t frameID;) \
    /* followed by the list's patch values (ThreadedDisplayList::WritePatchValues) */ \
    X(CallDisplayList,                10117, Frames,   ThreadedDisplayList* list;) \
    X(EndDisplayList,                 10118, Frames) \
    X(AllocRenderSurface,             10127, Textures, ClientRenderSurface* surface; bool color;) \
    X(CopyRenderSurfaceDesc,          10128, Textures, RenderSurfaceBase* destination; const RenderSurfaceBase* source;) \
    X(DeallocRenderSurface,           10129, Textures, RenderSurfaceBase* surface;) \
    X(ReleaseThreadOwnership,         10130, Frames) \
    X(AcquireThreadOwnership,         10131, Frames) \
    X(IssuePluginEvent,               10141, Frames,   std::int32_t eventID;) \
    X(IssuePluginEventCallback,       10142, Frames,   PluginRenderEventFunc callback; std::int32_t eventID;) \
    /* followed by `size` streamed bytes */ \
    X(SetComputeBufferData,           10143, Compute,  ComputeBufferID buffer; std::uint64_t size;) \
    X(GetComputeBufferData,           10144, Compute,  ComputeBufferID buffer; std::uint64_t size; void* destination;) \
    X(SetComputeBufferCounterValue,   10145, Compute,  ComputeBufferID buffer; std::uint32_t value;) \
    X(CopyComputeBufferCount,         10146, Compute,  ComputeBufferID source; ComputeBufferID destination; std::uint32_t destinationOffset;) \
    X(SetRandomWriteTargetTexture,    10147, Compute,  std::int32_t index; TextureID texture;) \
    X(SetRandomWriteTargetBuffer,     10148, Compute,  std::int32_t index; ComputeBufferID buffer;) \
    X(ClearRandomWriteTargets,        10149, Compute) \
    /* followed by `size` streamed bytes of code */ \
    X(CreateComputeProgram,           10150, Compute,  ComputeProgramCell* handle; std::uint64_t size;) \
    X(DestroyComputeProgram,          10151, Compute,  ComputeProgramCell* handle;) \
    X(ResolveComputeProgramResources, 10152, Compute,  ComputeProgramHandle program; ComputeShaderKernelResources* kernel; \
                                                       ComputeShaderConstantBuffers* constantBuffers; ComputeShaderUniforms* uniforms; \
                                                       bool preResolved;) \
    /* followed by `count` cell addresses at a multiple of 8 */ \
    X(CreateComputeConstantBuffers,   10153, Compute,  std::uint32_t count;) \
    X(DestroyComputeConstantBuffers,  10154, Compute,  std::uint32_t count;) \
    X(CreateComputeBuffer,            10155, Compute,  ComputeBufferID buffer; std::uint64_t count, stride; std::uint32_t flags;) \
    X(DestroyComputeBuffer,           10156, Compute,  ComputeBufferID buffer;) \
    /* followed by `count` GfxComputeConstantBufferUpdate at a multiple of 8, then `dataSize` streamed bytes */ \
    X(UpdateComputeConstantBuffers,   10157, Compute,  std::uint32_t count, dirtyMask; std::uint64_t dataSize;) \
    X(SetComputeProgram,              10158, Compute,  ComputeProgramCell* program;) \
    /* followed by the four arrays in this order; buffers and images at a multiple of 8 */ \
    X(UpdateComputeResources,         10159, Compute,  std::uint32_t textureCount, samplerCount, bufferCount, imageCount;) \
    X(DispatchComputeProgram,         10160, Compute,  ComputeProgramCell* program; std::int32_t x, y, z;) \
    X(DispatchComputeProgramIndirect, 10161, Compute,  ComputeProgramCell* program; ComputeBufferID argsBuffer; std::uint32_t argsOffset;) \
    X(DrawNullGeometry,               10162, Draws,    std::int32_t topology, vertexCount, instanceCount;) \
    X(DrawNullGeometryIndirect,       10163, Draws,    std::int32_t topology; ComputeBufferID argsBuffer; std::uint32_t argsOffset;) \
    X(DrawIndexedNullGeometry,        10164, Draws,    std::int32_t topology; GfxBuffer* indexBuffer; std::int32_t indexCount, instanceCount, \
                                                       firstIndex;) \
    X(DrawIndexedNullGeometryIndirect,10165, Draws,    std::int32_t topology; GfxBuffer* indexBuffer; ComputeBufferID argsBuffer; \
                                                       std::uint32_t argsOffset;) \
    X(DestroyGpuProgram,              10167, State,    GpuProgram* program;) \
    X(SetStereoTarget,                10168, State,    std::int32_t eye;) \
    X(SetRenderKeywordMode,           10169, State,    std::int32_t mode;) \
    X(SendVRDeviceEvent,              10170, Frames,   std::int32_t event; std::int32_t data;) \
    /* serves every queued GpuProgramRequest */ \
    X(CreateGpuProgram,               10174, State) \
    /* names are followed by `length` bytes, the terminator included */ \
    X(SetTextureName,                 10175, Textures, TextureID texture; std::int32_t length;) \
    X(SetRenderSurfaceName,           10176, Textures, RenderSurfaceBase* surface; std::int32_t length;) \
    X(SetBufferName,                  10177, Buffers,  GfxBuffer* buffer; std::int32_t length;) \
    X(SetGpuProgramName,              10178, State,    GpuProgram* program; std::int32_t length;) \
    X(SetActiveDisplay,               10179, Frames,   std::int32_t displayIndex;) \
    X(AsyncResourceUpload,            10180, Textures, std::int32_t timeSlice, bufferSize, flags;) \
    X(SyncAsyncResourceUpload,        10181, Textures, std::int32_t flags; AsyncUploadOperation* operation; std::uint64_t requestStamp; \
                                                       std::int32_t timeSlice, bufferSize;) \
    X(SetStencilRef,                  10182, State,    std::int32_t stencilRef;) \
    X(CreateSparseTexture,            10183, Textures, TextureID texture; std::int32_t width, height, format, mipCount, colorSpace; \
                                                       std::uint64_t* answer;) \
    /* followed by `dataSize` bytes when hasData (null data releases the tile) */ \
    X(UploadSparseTextureTile,        10184, Textures, TextureID texture; std::int32_t tileX, tileY, mip, dataSize; bool hasData;) \
    X(SetRenderStateFlag,             10185, State,    bool value;) \
    X(SetRenderModeFlag,              10186, State,    std::int32_t value;) \
    X(BeginShadowRendering,           10187, Textures) \
    X(EndDepthSurfaceUse,             10188, Textures, RenderSurfaceBase* surface;) \
    X(SetStereoMode,                  10189, State,    std::int32_t mode;) \
    /* always in the ring; the worker drops the reference after the next CPU fence */ \
    X(ReleaseAsyncArg,                10190, Frames,   GfxDeviceAsyncCommand::Arg* loop;) \
    X(ReleaseAsyncObject,             10191, Frames,   SharedObject* object;)
// clang-format on
