// GfxDeviceGLES: buffers, vertex input, texture units and draw calls.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/FramebufferGLES.h"
#include "Runtime/GfxDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

// --- buffers ----------------------------------------------------------------------------------

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // Layouts are looked up through the device's declaration cache, so callers get the pointer
    // that m_Declarations hands out rather than building a declaration here.
    return m_Declarations.GetVertexDeclaration(layout);
}

// The descriptor and initial data go straight to the BufferGLES constructor, and the new object is
// then linked to the device. The caller gets a raw pointer that has to come back through
// DeleteBuffer, which undoes the link before freeing it.
GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    auto* buffer = new BufferGLES(desc, initialData);
    LinkBuffer(buffer);
    return buffer;
}

// Replaces the full contents: the byte count comes from the buffer's own descriptor, so data must
// point to at least that many bytes. With null data the call still makes sure the storage exists
// but uploads nothing, and a null buffer is ignored.
void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    if (buffer == nullptr)
        return;
    auto* gles = static_cast<BufferGLES*>(buffer);
    const std::size_t size = std::size_t(gles->GetDesc().size);
    gles->EnsureStorage(size);
    if (data != nullptr && size != 0)
        gles->GetData()->Upload(0, size, data);
}

// Opens a write window and returns where the caller may write, either a mapped GL range or a place
// in the CPU staging array. The window is remembered in m_WriteOffset and m_WriteSize, so one
// buffer can have one open window at a time, and EndBufferWrite has to close it. A null result
// means that there is nothing to write to.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    auto* gles = static_cast<BufferGLES*>(buffer);
    const std::size_t total = std::size_t(gles->GetDesc().size);
    // A size of zero asks for the rest of the buffer: with 256 bytes in total and an offset of 64
    // the window becomes 192 bytes. At or past the end it stays zero and is rejected below. The
    // range test subtracts the offset from the total instead of adding offset and size, so a huge
    // size cannot wrap around and pass.
    if (size == 0)
        size = offset < total ? total - offset : 0;
    // A write window outside the buffer would let the caller write past the
    // mapping or the staging array.
    if (offset > total || size > total - offset || size == 0)
    {
        ErrorStringFormat("OpenGL ES: buffer write of %zu bytes at %zu is outside the %zu-byte buffer", size, offset,
                          total);
        return nullptr;
    }
    gles->m_WriteOffset = offset;
    gles->m_WriteSize = size;
    if (GetGraphicsCaps().gles.hasBufferMapRange)
    {
        // The descriptor's usage picks the mapping flags. Both mapped modes are unsynchronized, so
        // GL does not wait for draws that still read the buffer, and both flush explicitly, so
        // only what EndBufferWrite flushes is guaranteed to reach the buffer.
        const int mode = gles->GetDesc().usage;
        std::uint32_t access = 0;
        if (mode == 1)
        {
            // Usage 1 discards the old contents with the invalidate flag, so the storage has to
            // cover just the end of this window, for example 96 bytes for 32 bytes at offset 64.
            gles->EnsureStorage(offset + size);
            access =
                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (mode == 2)
        {
            // Usage 2 keeps what is already in the buffer, as a window may be appended behind
            // earlier ones. Storage is ensured for the full size when a pass starts again at
            // offset 0, and later windows write into that same storage.
            if (offset == 0)
                gles->EnsureStorage(total);
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
            return nullptr;
        void* pointer = gles->GetData()->Map(offset, size, access);
        // A failed map leaves m_Mapped false, so EndBufferWrite will not flush or unmap a range
        // that was never mapped.
        gles->m_Mapped = pointer != nullptr;
        return pointer;
    }
    // The staging array covers the whole buffer and not just the window, so the same offset
    // indexes both the array and the GL buffer when the data is uploaded.
    if (gles->m_Staging.size() < total)
        gles->m_Staging.resize(total);
    return gles->m_Staging.data() + offset;
}

// Closes the window opened by BeginBufferWrite and makes bytesWritten bytes of it visible to GL.
// The count is cut to the window's size, so a caller that reports too much cannot flush or upload
// beyond what it was given.
void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    auto* gles = static_cast<BufferGLES*>(buffer);
    const std::size_t bytes = std::min(bytesWritten, gles->m_WriteSize);
    if (gles->m_Mapped)
    {
        // Offsets of an explicit flush count from the start of the mapped range, so the window
        // begins at 0 here even if it was mapped at a later buffer offset. The flush has to come
        // before the unmap, since the mapping was made with the explicit-flush flag.
        gles->GetData()->FlushMapped(0, bytes);
        gles->GetData()->Unmap();
        gles->m_Mapped = false;
        return;
    }
    const std::size_t offset = gles->m_WriteOffset;
    if (gles->m_Staging.size() < offset + bytes)
        return;  // no write was begun
    gles->EnsureStorage(std::max<std::size_t>(offset + bytes, std::size_t(gles->GetDesc().size)));
    if (bytes != 0)
        gles->GetData()->Upload(offset, bytes, gles->m_Staging.data() + offset);
    // Buffers with usage 0 give their staging memory back after the upload; other usages keep it,
    // so that repeated writes do not allocate again.
    if (gles->GetDesc().usage == 0)
    {
        gles->m_Staging.clear();
        gles->m_Staging.shrink_to_fit();
    }
}

// The buffer is taken off the device's list before it is deleted, so that the list does not hold a
// dangling pointer. Null is accepted and ignored.
void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    delete static_cast<BufferGLES*>(buffer);
}

// --- textures on units ------------------------------------------------------------------------

void GfxDeviceGLES::BindTextureUnit(std::uint32_t name, std::uint32_t target, int unit, int samplerKind)
{
    // The unit indexes m_UnitSamplerKind below, so anything outside the table is dropped before it
    // is used.
    if (unit < 0 || unit >= kMaxTextureUnitsGLES)
        return;
    const bool compute = GetGraphicsCaps().hasComputeShaders;
    // The unit has to be made active first, because BindTextureOnActiveUnit at the end acts on
    // whichever unit is current.
    m_Api.ActivateTextureUnit(unit);
    // Sampler objects are used when compute shaders are available, and a unit is rebound only if
    // its kind changed. Kinds 0 to 3 each have a sampler object that is created on first use and
    // then shared by all units; any other kind binds sampler 0, with which GL falls back to the
    // texture's own sampling state.
    if (compute && samplerKind != m_UnitSamplerKind[unit])
    {
        std::uint32_t sampler = 0;
        if (samplerKind >= 0 && samplerKind < 4)
        {
            std::uint32_t& builtin = m_BuiltinSamplers[samplerKind];
            if (builtin == 0)
                builtin = m_Api.CreateSampler((samplerKind & 1) != 0 ? 1 : 0, samplerKind < 2 ? 1 : 0, 1);
            sampler = builtin;
        }
        m_Api.BindSampler(unit, sampler);
    }
    m_UnitSamplerKind[unit] = std::uint8_t(samplerKind);
    // This keeps one more than the highest unit touched so far: binding unit 5 raises the count to
    // 6, and a later bind of unit 2 leaves it there.
    if (unit >= m_TextureUnitsInUse)
        m_TextureUnitsInUse = unit + 1;
    m_Api.BindTextureOnActiveUnit(name, target);
}

// Resolves each binding's texture id to a GL name and target and binds it to its unit. The stage
// is ignored, since GL texture units are shared by all stages of a program. An id without a record
// binds name 0 as a 2D texture, which clears the unit instead of leaving the previous texture on
// it.
void GfxDeviceGLES::SetTextures(ShaderStage, int count, const GfxTextureBinding* bindings)
{
    ASSERT_GFX_RENDER_THREAD();
    for (int i = 0; i < count; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(bindings[i].textureID);
        // The stamp of the texture's last write is passed on, so that IssuePendingBarriers can
        // order that write before the fetches of the coming draw.
        if (record != nullptr)
            MarkBarrierPending(kBarrierTextureFetchGLES, record->lastWriteStamp);
        const std::uint32_t name = record != nullptr ? record->name : 0;
        const std::uint32_t target = record != nullptr ? record->target : GL_TEXTURE_2D;
        // Sampler indices outside 0 to 3 become kind 4, the value for which BindTextureUnit binds
        // no built-in sampler.
        const int sampler =
            bindings[i].samplerIndex >= 0 && bindings[i].samplerIndex < 4 ? bindings[i].samplerIndex : 4;
        BindTextureUnit(name, target, bindings[i].textureUnit, sampler);
    }
}

// --- draws --------------------------------------------------------------------------------------

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base class stores the matrix; the flag makes the next BeforeDrawCall upload it. Setting
    // the matrix several times between draws therefore costs one upload.
    GfxDevice::SetWorldMatrix(matrix);
    m_BuiltinMatricesDirty = true;
}

// Sends one matrix to where the active program keeps it: a constant buffer at a byte offset, four
// consecutive vec4 uniforms, or a real mat4 uniform. The same 16 column-major floats (64 bytes)
// suit all three. Slots that the program does not declare are skipped, so callers need not test
// for them.
void GfxDeviceGLES::UploadBuiltinMatrix(int slot, const Matrix4x4f& matrix)
{
    const BuiltinSlot& builtin = m_BuiltinSlots[slot];
    if (!builtin.present)
        return;
    if (builtin.constantBuffer >= 0)
        m_ConstantBuffers.Update(builtin.constantBuffer, builtin.location, matrix.GetPtr(), 64);
    else if (builtin.vectorArray)
        m_Api.gl.glUniform4fv(builtin.location, 4, matrix.GetPtr());
    else
        m_Api.gl.glUniformMatrix4fv(builtin.location, 1, GL_FALSE, matrix.GetPtr());
}

// Brings GL up to date before a draw: framebuffer, built-in matrices, constant buffers,
// random-write targets and then barriers. Matrices have to be written before the constant buffers
// are committed, or their values would miss this draw. Barriers go last, so that they cover what
// the earlier steps marked as pending.
void GfxDeviceGLES::BeforeDrawCall()
{
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
        framebuffer->Prepare();
    GetWorldViewMatrix();  // recomputed when the world or view matrix changed
    if (m_BuiltinMatricesDirty)
    {
        UploadBuiltinMatrix(kBuiltinObjectToWorld, m_WorldMatrix);
        // The inverse is worked out only for programs that declare it, which spares the others a
        // general 4x4 inversion per object.
        if (m_BuiltinSlots[kBuiltinWorldToObject].present)
        {
            Matrix4x4f inverse;
            InvertMatrix4x4General(m_WorldMatrix, inverse);
            UploadBuiltinMatrix(kBuiltinWorldToObject, inverse);
        }
    }
    // The dirty flag is set by a new world matrix and by a program bind, and either one resends
    // every matrix. Without it, the change bits choose: a view change sends the view, its inverse
    // and the view-projection, while a projection change sends the projection and the
    // view-projection.
    const int changed = GetMatrixChangeBits();
    if (changed != 0 || m_BuiltinMatricesDirty)
    {
        // A newly bound program has none of the camera matrices yet.
        const bool all = m_BuiltinMatricesDirty;
        const Matrix4x4f* matrices = m_BuiltinParamValues.matrices;
        if (all || (changed & kGfxViewMatrixChanged) != 0)
        {
            UploadBuiltinMatrix(kBuiltinPerDrawMatrixV, matrices[kBuiltinMatrixView]);
            UploadBuiltinMatrix(kBuiltinPerDrawMatrixInvV, matrices[kBuiltinMatrixInvView]);
        }
        if (all || (changed & kGfxProjectionMatrixChanged) != 0)
            UploadBuiltinMatrix(kBuiltinPerDrawProjection, matrices[kBuiltinMatrixProjection]);
        UploadBuiltinMatrix(kBuiltinPerDrawMatrixVP, matrices[kBuiltinMatrixViewProjection]);
        ClearMatrixChangeBits();
    }
    m_BuiltinMatricesDirty = false;
    m_ConstantBuffers.Commit();
    if (GetGraphicsCaps().hasComputeShaders)
        BindRandomWriteTargets();
    IssuePendingBarriers();
}

// --- programs -----------------------------------------------------------------------------------

GpuProgram* GfxDeviceGLES::CreateGlslProgram(int, const std::uint8_t* source, std::size_t sourceSize,
                                             GpuProgramCreateInfo& createInfo)
{
    return new GlslGpuProgramGLES(*this, reinterpret_cast<const char*>(source), sourceSize, createInfo);
}

// Makes the program current together with the patch size and clip planes that belong to it.
// Uniform values are stored per program in GL, so the matrices are marked dirty and the next draw
// sends them again.
void GfxDeviceGLES::SetProgramState(std::uint32_t program, bool hasTessellation, int patchVertices,
                                    std::uint32_t clipDistances)
{
    m_Api.UseProgram(program, hasTessellation);
    if (hasTessellation && GetGraphicsCaps().gles.hasTessellationShader)
        m_Api.SetPatchVertices(patchVertices);
    if (GetGraphicsCaps().gles.hasClipDistance)
        m_Api.EnableClipDistances(clipDistances);
    m_BuiltinMatricesDirty = true;
}

// Makes programs[0] the active program and applies its parameter block, then rebuilds the table
// that tells UploadBuiltinMatrix where each built-in matrix lives. Only element 0 of each array is
// read, because one GLSL program holds all stages. A null program, a program of another kind or a
// missing layout leaves no active program and every slot absent.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                         const std::uint8_t* const* parameterBlocks)
{
    ASSERT_GFX_RENDER_THREAD();
    GpuProgram* program = programs != nullptr ? programs[0] : nullptr;
    const GpuProgramParameters* layout = parameters != nullptr ? parameters[0] : nullptr;
    if (program != nullptr && program->m_ProgramKind == kGlslProgramKind && layout != nullptr)
    {
        m_ActiveProgram = static_cast<GlslGpuProgramGLES*>(program);
        m_ActiveParameters = layout;
        m_ActiveProgram->ApplyGpuProgram(*layout, parameterBlocks != nullptr ? parameterBlocks[0] : nullptr);
    }
    else
    {
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
    }

    for (int slot = 0; slot < kBuiltinPerDrawMatrixCount; ++slot)
    {
        BuiltinSlot& builtin = m_BuiltinSlots[slot];
        builtin = BuiltinSlot();
        if (m_ActiveParameters == nullptr)
            continue;
        const GpuProgramParameters::BuiltinMatrixParameter& source = m_ActiveParameters->m_BuiltinMatrices[slot];
        builtin.present = source.m_Index >= 0;
        builtin.location = source.m_Index;
        builtin.vectorArray = source.m_IsVectorArray;
        // A zero m_BufferInfo means that the matrix is a loose uniform, so the location already
        // stored is enough and no constant buffer is searched.
        if (!builtin.present || source.m_BufferInfo == 0)
            continue;
        for (const GpuProgramParameters::ConstantBufferParameter& cb : m_ActiveParameters->m_ConstantBuffers)
        {
            // The key holds the low 16 bits of the name id below the size: name id 5 with 64 bytes
            // gives 0x00400005. It has to be packed exactly like m_BufferInfo, or the matrix would
            // be sent to a uniform location instead of its buffer.
            const std::uint32_t key = (std::uint32_t(cb.m_NameID) & 0xFFFFu) | (std::uint32_t(cb.m_Size) << 16);
            if (key == source.m_BufferInfo)
            {
                builtin.constantBuffer = m_ConstantBuffers.Create(cb.m_NameID, cb.m_Size, nullptr);
                break;
            }
        }
    }
}

// Writes the sheet's values into a scratch parameter buffer in the active program's layout and
// applies it like a block passed to SetShadersThreadable. The scratch vector is kept between calls
// to save allocations, so its contents are valid only until the next call.
void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_ActiveProgram == nullptr || m_ActiveParameters == nullptr)
        return;
    m_ParameterScratch.clear();
    WriteParameterBufferFromSheet(*m_ActiveParameters, properties, m_ParameterScratch);
    if (!m_ParameterScratch.empty())
        m_ActiveProgram->ApplyGpuProgram(*m_ActiveParameters, m_ParameterScratch.data());
}

bool GfxDeviceGLES::IsShaderActive(ShaderStage stage)
{
    if (m_ActiveProgram == nullptr)
        return false;
    switch (stage)
    {
    case kShaderStageVertex: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageVertex);
    case kShaderStageFragment: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageFragment);
    case kShaderStageHull: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageHull);
    case kShaderStageDomain: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageDomain);
    case kShaderStageGeometry: return m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageGeometry);
    default: return false;
    }
}

// If the program is the active one, the device forgets it, its layout and its matrix slots before
// the delete. Later draws and property updates would otherwise go through freed pointers.
void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && program == m_ActiveProgram)
    {
        m_ActiveProgram = nullptr;
        m_ActiveParameters = nullptr;
        for (BuiltinSlot& builtin : m_BuiltinSlots)
            builtin = BuiltinSlot();
    }
    delete program;
}

// Counts the setup and forwards it. Mind the argument order: SetVertexAttributes takes the first
// vertex before the stream count, the reverse of this signature.
void GfxDeviceGLES::SetupVertexInput(std::uint32_t channelMask, const VertexDeclaration& declaration,
                                     const VertexStreamSource* streams, int streamCount, std::uint32_t firstVertex,
                                     std::uint32_t vertexCount)
{
    ++m_VertexInputSetups;
    SetVertexAttributes(*this, channelMask, declaration, streams, firstVertex, streamCount, vertexCount);
}

// Adds one draw to the frame statistics. An instance count of 0 stands for a plain draw and counts
// as 1, and only the first range of a DrawBuffers call counts as a batch. For 36 elements that
// form 12 triangles, drawn with 10 instances, it adds 120 primitives and 360 vertices.
void GfxDeviceGLES::CountDraw(GfxPrimitiveType topology, std::uint32_t elementCount, std::uint32_t instanceCount,
                              bool firstRange)
{
    GfxDrawStats& stats = m_Stats.m_Draw;
    const std::int32_t instances = std::int32_t(std::max<std::uint32_t>(instanceCount, 1));
    stats.drawCalls += 1;
    if (firstRange)
        stats.batches += 1;
    stats.primitives += std::int32_t(GetPrimitiveCount(elementCount, topology)) * instances;
    stats.vertices += std::int32_t(elementCount) * instances;
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                int channelMask)
{
    ASSERT_GFX_RENDER_THREAD();
    if (declaration == nullptr || rangeCount <= 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool baseVertexDraws = caps.gles.hasDrawBaseVertex;
    const std::uint32_t mask = std::uint32_t(channelMask);
    // All ranges share one vertex setup, so it is made for the largest vertex count among them.
    std::uint32_t largestVertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        largestVertexCount = std::max(largestVertexCount, ranges[i].vertexCount);
    if (baseVertexDraws)
        SetupVertexInput(mask, *declaration, streams, streamCount, 0, largestVertexCount);
    BeforeDrawCall();

    auto* index = static_cast<BufferGLES*>(indexBuffer);
    bool haveBaseVertex = false;
    std::uint32_t previousBaseVertex = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int baseVertex = int(range.baseVertex);
        if (!baseVertexDraws)
        {
            // Without base-vertex draws the base vertex moves the attribute
            // pointers instead.
            if (!haveBaseVertex || range.baseVertex != previousBaseVertex)
                SetupVertexInput(mask, *declaration, streams, streamCount, range.baseVertex, largestVertexCount);
            haveBaseVertex = true;
            previousBaseVertex = range.baseVertex;
            baseVertex = 0;
        }
        if (m_ActiveProgram != nullptr && m_ActiveProgram->HasStage(GlslGpuProgramGLES::kStageGeometry) &&
            m_ActiveProgram->GetGeometryInputTopology() != range.topology)
            ReportErrorOnce("The given primitive topology does not match with the topology expected by the geometry "
                            "shader",
                            kModeError);
        const int instances = int(range.instanceCount);
        // On desktop GL the point size written by the shader counts only while this state is
        // enabled. It is switched on for point draws and off again right after, so that other
        // draws do not inherit it.
        const bool pointSize = range.topology == kPrimitivePoints && caps.gles.hasProgramPointSize &&
                               GetGraphicsCaps().gles.level >= kGLContextLevelGL32;
        if (pointSize)
            m_Api.gl.glEnable(GL_PROGRAM_POINT_SIZE);
        if (index != nullptr)
        {
            m_Api.BindElementArrayBuffer(index->GetName());
            m_Api.DrawElements(range.topology, range.firstIndexByte, int(range.indexCount), baseVertex, instances);
        }
        else
            m_Api.DrawArrays(range.topology, int(range.firstVertex), int(range.vertexCount), instances);
        if (pointSize)
            m_Api.gl.glDisable(GL_PROGRAM_POINT_SIZE);
        CountDraw(range.topology, index != nullptr ? range.indexCount : range.vertexCount, range.instanceCount, i == 0);
    }

    // Every buffer that took part is marked as used once the draws are issued: the index buffer,
    // the constant buffers and each stream that has storage.
    if (index != nullptr && index->GetData() != nullptr)
        index->GetData()->RecordRender();
    m_ConstantBuffers.RecordUse();
    for (int s = 0; s < streamCount; ++s)
        if (auto* stream = static_cast<BufferGLES*>(streams[s].buffer); stream != nullptr && stream->GetData())
            stream->GetData()->RecordRender();
    AfterDrawCall();
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Shared buffers when the caps ask for sub-allocated dynamic geometry;
    // otherwise exact-size chunks (a device buffer per chunk position, written
    // through mapped windows), which is what the caps set up here.
    if (GetGraphicsCaps().subAllocateDynamicGeometry)
        return new GenericDynamicVBO(*this, GenericDynamicVBO::kModeShared, 1048576, 65536);
    return new GenericDynamicVBO(*this, GenericDynamicVBO::kModeExactSize, 0, 0);
}

// Draws without setting up any vertex input, for shaders that build their vertices without reading
// vertex buffers. The shared state still goes through BeforeDrawCall.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    ASSERT_GFX_RENDER_THREAD();
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                            int instanceCount, int firstIndex)
{
    ASSERT_GFX_RENDER_THREAD();
    if (indexBuffer == nullptr)
        return;
    BeforeDrawCall();
    auto* index = static_cast<BufferGLES*>(indexBuffer);
    m_Api.BindElementArrayBuffer(index->GetName());
    // The draw takes a byte offset and indices are two bytes wide here, so first index 6 becomes
    // offset 12. A negative first index is treated as 0.
    m_Api.DrawElements(topology, std::uintptr_t(std::max(firstIndex, 0)) * 2, indexCount, 0, instanceCount);
    if (index->GetData() != nullptr)
        index->GetData()->RecordRender();
}
