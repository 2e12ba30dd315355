// GfxDeviceMetal: state objects, programs and constants, the pipeline and
// depth-stencil caches, buffers and draws.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalDynamicVBO.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

using namespace metal;

namespace
{
// One past the four ordinary streams, which are numbered 0 to 3. It sizes the streamUsed array in
// GetMetalRenderPipelineState and is added to the vertex buffer base to give the constant colour
// its own slot, so a fifth ordinary stream would collide with it.
constexpr int kDefaultChannelStream = 4;  // the constant-colour buffer's stream

MTLPrimitiveType ToMetalPrimitive(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return MTLPrimitiveType::TriangleStrip;
    case kPrimitiveLines: return MTLPrimitiveType::Line;
    case kPrimitiveLineStrip: return MTLPrimitiveType::LineStrip;
    case kPrimitivePoints: return MTLPrimitiveType::Point;
    default: return MTLPrimitiveType::Triangle;  // quads reach the device as indexed triangles
    }
}

// An unchecked downcast: the object must really be a BufferMetal. A null pointer stays null, so
// callers can test the result instead of the argument.
BufferMetal* AsMetalBuffer(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}

// Copies the object representation into a vector, which gives the state stores a key that compares
// byte by byte.
std::vector<std::uint8_t> Bytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// Returns 0, Metal's invalid pixel format, for a surface that is missing, failed to create or has
// no such texture. Pipeline keys use that 0 as "no attachment". The stencil format comes from the
// second texture, and a colour surface never reports one even if it has a second texture.
std::uint64_t SurfaceFormat(const RenderSurfaceMetal* surface, bool stencil)
{
    if (surface == nullptr || (surface->flags & kSurfaceCreateFailed) != 0)
        return 0;
    const MTLTexture* texture =
        stencil ? (surface->colorSurface == 0 ? surface->secondTexture : nullptr) : surface->texture;
    return texture != nullptr ? std::uint64_t(texture->GetPixelFormat()) : 0;
}

// Writes `count` values converted to the parameter's type at `target`.
void WriteConverted(std::uint8_t* target, const float* values, int count, int type)
{
    switch (type)
    {
    // Type 0 is already float data, so its bytes are copied unchanged. Like every case here, it
    // trusts the caller to have limited count to the room at the target.
    case 0: std::memcpy(target, values, std::size_t(count) * 4); break;
    case 2:
        // One byte per value: zero gives 0 and anything else gives 1, so 0.25 becomes 1 rather
        // than being truncated to 0.
        for (int i = 0; i < count; ++i)
            target[i] = values[i] != 0.0f ? 1 : 0;
        break;
    case 3:
        // Two bytes per value. The memcpy is used because the target is a byte address with no
        // promised alignment for a 16-bit store.
        for (int i = 0; i < count; ++i)
        {
            const std::uint16_t half = ::FloatToHalf(values[i]);
            std::memcpy(target + i * 2, &half, 2);
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i)
        {
            // The cast drops the fraction toward zero, so -1.7 becomes -1. The value must fit in
            // 16 bits once truncated.
            const std::int16_t value = std::int16_t(values[i]);
            std::memcpy(target + i * 2, &value, 2);
        }
        break;
    // Any other type is written as a 32-bit integer, again truncated toward zero.
    // WriteMetalProgramParameters sizes values on the same rule: 1 byte for type 2, 2 bytes for
    // types 3 and 4, otherwise 4. The two must change together.
    default:
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t value = std::int32_t(values[i]);
            std::memcpy(target + i * 4, &value, 4);
        }
        break;
    }
}

// The element size of a value of a parameter block, by its position among
// the block's scalars, vectors and matrices.
int ValueKind(std::size_t index, std::uint32_t scalars, std::uint32_t vectors)
{
    // Relies on the block listing its scalars first, then vectors, then matrices. With 2 scalars
    // and 3 vectors, index 1 gives 0, index 4 gives 1 and index 5 gives 2. Callers turn these
    // kinds into 4, 16 and 64 bytes per element.
    if (index < scalars)
        return 0;
    if (index < std::size_t(scalars) + vectors)
        return 1;
    return 2;
}

// Reads a 32-bit word of a parameter stream.
std::uint32_t ReadWord(const std::uint8_t*& position)
{
    // Copies through memcpy because the stream position may be unaligned, and moves the caller's
    // pointer on by four bytes. There is no end check, so the stream must be well formed and
    // closed by its end markers.
    std::uint32_t word;
    std::memcpy(&word, position, 4);
    position += 4;
    return word;
}
}  // namespace

// --- state objects -----------------------------------------------------------------------------

template <class Object, class Description>
Object* GfxDeviceMetal::StateStore<Object, Description>::Intern(const Description& description)
{
    // Descriptions are equal when all their bytes are equal, padding included. Within one store,
    // equal bytes give the same object, which lets the setters below and the pipeline keys compare
    // states by pointer.
    std::vector<std::uint8_t> key = Bytes(&description, sizeof(description));
    auto found = objects.find(key);
    if (found != objects.end())
        return found->second.get();
    auto object = std::make_unique<Object>();
    object->sourceState = description;
    // The raw pointer is taken before the unique_ptr is moved into the map. The store keeps
    // ownership, and the address stays valid as the map grows because the object itself does not
    // move. Callers must not delete it.
    Object* result = object.get();
    objects.emplace(std::move(key), std::move(object));
    return result;
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return m_BlendStates.Intern(state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return m_DepthStates.Intern(state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return m_StencilStates.Intern(state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return m_RasterStates.Intern(state);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    ASSERT_GFX_RENDER_THREAD();
    // The flag is accumulated with |= so that setting A, then B, then B again before a draw still
    // leaves it raised. PrepareMetalDraw lowers it once it has sent the state to the encoder.
    m_RasterDirty |= state != m_RasterState;
    m_RasterState = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    ASSERT_GFX_RENDER_THREAD();
    // Depth and stencil share one flag because Metal holds both in a single depth-stencil object,
    // so a change to either needs a new lookup.
    m_DepthStencilDirty |= state != m_DepthState;
    m_DepthState = state;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ASSERT_GFX_RENDER_THREAD();
    // The reference value also raises the flag although it is not part of the cached object's key:
    // PrepareMetalDraw sends it to the encoder in the same step as the object.
    m_DepthStencilDirty |= state != m_StencilState || stencilRef != m_StencilRef;
    m_StencilState = state;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetStencilRef(int stencilRef)
{
    NullGfxDevice::SetStencilRef(stencilRef);
    m_DepthStencilDirty |= stencilRef != m_StencilRef;
    m_StencilRef = stencilRef;
}

void GfxDeviceMetal::SetRenderStateFlag(bool value)
{
    // The comparison has to run before the base class stores the new value, otherwise it would see
    // no change. Forgetting the current pipeline makes the next draw set one on the encoder again,
    // even if the lookup returns the same object.
    if (value != GetRenderStateFlag())
        m_CurrentPipeline = nullptr;
    NullGfxDevice::SetRenderStateFlag(value);
}

void GfxDeviceMetal::SetRenderModeFlag(int value)
{
    // Same order as in SetRenderStateFlag: compare with the old value first, then let the base
    // class record the new one.
    if (value != GetRenderModeFlag())
        m_CurrentPipeline = nullptr;
    NullGfxDevice::SetRenderModeFlag(value);
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    // The mode takes part in the front-face winding that PrepareMetalDraw works out, so a change
    // has to resend the raster state.
    m_RasterDirty |= enable != GetUserBackfaceMode();
    m_UserBackfaceMode = enable;
}

void GfxDeviceMetal::SetForceCullMode(int mode)
{
    // A mode of -1 means no override, and the raster state's own cull mode applies; any other
    // value replaces it at the next draw.
    m_RasterDirty |= mode != GetForceCullMode();
    m_ForceCullMode = mode;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    NullGfxDevice::SetGlobalDepthBias(bias, slopeBias);
    // Raised without comparing old and new values. The bias is added to the raster state's own
    // bias when that state is next sent.
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    ASSERT_GFX_RENDER_THREAD();
    // The stage indexes m_BoundTextures, so it is checked before the loop. Units outside 0 to 31
    // are skipped one by one, and the remaining bindings are still handled.
    if (stage < 0 || stage >= kMetalStageCount || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        if (binding.textureUnit < 0 || binding.textureUnit >= 32)
            continue;
        TextureID& bound = m_BoundTextures[stage][binding.textureUnit];
        // Skips a texture that is already bound, but not while m_TexturesDirty is up: the record
        // may then name textures that the current encoder has not received.
        if (!m_TexturesDirty && bound == binding.textureID)
            continue;
        // An id without texture is not recorded, so the next draw tries again;
        // one bound before its pass opened is bound when the pass's first draw
        // rebinds every recorded texture.
        if (BindMetalTexture(stage, binding.textureUnit, binding.samplerIndex, binding.textureID) ||
            (FindMetalTexture(binding.textureID) != nullptr && m_Commands.GetRenderEncoder() == nullptr))
            bound = binding.textureID;
    }
}

// --- programs and constants -----------------------------------------------------------------

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                          const std::uint8_t* const* parameterBlocks)
{
    ASSERT_GFX_RENDER_THREAD();
    // The pass is ensured first, since the parameter blocks written further down can bind
    // textures. The stager calls then follow a fixed order: Commit, one Reserve for each constant
    // buffer of the active stages, Finish, and then the writes through GetBlockAddress.
    EnsureMetalRenderPass();
    m_Stager->Commit();
    for (int stage = 0; stage < kShaderStageCompute; ++stage)
    {
        m_Programs[stage] = programs != nullptr ? static_cast<GpuProgramMetal*>(programs[stage]) : nullptr;
        m_Layouts[stage] = parameters != nullptr ? parameters[stage] : nullptr;
        // A stage needs both a program and a layout to get constant blocks. Passing null for
        // programs or parameters therefore clears the stages before compute and reserves nothing
        // for them.
        if (m_Programs[stage] == nullptr || m_Layouts[stage] == nullptr)
            continue;
        // A negative size is raised to 0 before the cast, because as an unsigned number it would
        // turn into a huge reservation.
        for (const GpuProgramParameters::ConstantBufferParameter& buffer : m_Layouts[stage]->m_ConstantBuffers)
            m_Stager->Reserve(stage, buffer.m_BindIndex, std::uint32_t(std::max(buffer.m_Size, 0)));
    }
    m_Stager->Finish();
    // Runs after Finish, because it writes into the blocks reserved above. A stage without a
    // parameter block is skipped and gets no values here.
    if (parameterBlocks != nullptr)
        for (int stage = 0; stage < kShaderStageCompute; ++stage)
            if (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr && parameterBlocks[stage] != nullptr)
                WriteMetalProgramParameters(stage, *m_Layouts[stage], parameterBlocks[stage]);

    // Which stages use each built-in per-draw matrix, where.
    for (BuiltinMatrixBinding& binding : m_BuiltinBindings)
        binding = BuiltinMatrixBinding();
    // Records for each matrix a bit per stage that uses it, plus the byte offset and buffer slot
    // in that stage. BeforeDrawCall can then write matrices without searching the layouts at every
    // draw. Two stages with indices 0 and 1 both using a matrix give the mask 3.
    for (int stage = 0; stage < kShaderStageCompute; ++stage)
    {
        const GpuProgramParameters* layout = m_Layouts[stage];
        if (layout == nullptr)
            continue;
        for (int matrix = 0; matrix < kBuiltinPerDrawMatrixCount; ++matrix)
        {
            const GpuProgramParameters::BuiltinMatrixParameter& entry = layout->m_BuiltinMatrices[matrix];
            // A negative index marks a matrix that this stage's program does not use.
            if (entry.m_Index < 0)
                continue;
            BuiltinMatrixBinding& binding = m_BuiltinBindings[matrix];
            binding.stages |= 1u << stage;
            binding.offset[stage] = entry.m_Index;
            // Stays -1 when no constant buffer matches the name, and BeforeDrawCall then leaves
            // the matrix out for this stage.
            binding.slot[stage] = -1;
            // Only the low 16 bits carry the buffer's name here, so both sides are masked before
            // comparing. A value of 0x0003001A looks for name 0x001A. The first match wins.
            const std::int32_t bufferName = std::int32_t(entry.m_BufferInfo & 0xFFFF);
            for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout->m_ConstantBuffers)
                if ((buffer.m_NameID & 0xFFFF) == bufferName)
                {
                    binding.slot[stage] = buffer.m_BindIndex;
                    break;
                }
        }
    }
}

void GfxDeviceMetal::WriteMetalProgramParameters(int stage, const GpuProgramParameters& layout,
                                                 const std::uint8_t* stream)
{
    // The stream is read strictly front to back: one block for loose values, one per constant
    // buffer in layout order, then the textures. Nothing in it tells where a later block starts,
    // so every entry must be stepped over by its exact size even when its values are not used.
    const std::uint8_t* position = stream;
    // Values outside constant buffers: Metal programs have none; skip the
    // block to its end.
    auto skipBlock = [&](const dynamic_array<GpuProgramParameters::ValueParameter>& values, std::uint32_t scalars,
                         std::uint32_t vectors) {
        for (;;)
        {
            const std::uint32_t header = ReadWord(position);
            if (header == kParameterBlockEnd)
                return;
            // The header packs the element count in the high half and the value's index in the low
            // half. With 1 scalar and 1 vector, 0x00020001 means 2 elements of value 1, a vector,
            // so 32 bytes are skipped.
            const std::uint32_t count = header >> 16;
            const std::size_t index = header & 0xFFFF;
            const int kind = ValueKind(index, scalars, vectors);
            position += std::size_t(count) * (kind == 0 ? 4 : kind == 1 ? 16 : 64);
            (void)values;
        }
    };
    skipBlock(layout.m_Values, layout.m_ScalarCount, layout.m_VectorCount);

    for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout.m_ConstantBuffers)
    {
        // May be null when the stager has no block for this slot. The loop below then still
        // consumes the entries, so that the next buffer starts at the right place.
        std::uint8_t* destination = m_Stager->GetBlockAddress(stage, buffer.m_BindIndex);
        for (;;)
        {
            const std::uint32_t header = ReadWord(position);
            if (header == kParameterBlockEnd)
                break;
            const int count = int(header >> 16);
            const std::size_t index = header & 0xFFFF;
            const int kind = ValueKind(index, buffer.m_ScalarCount, buffer.m_VectorCount);
            const std::size_t elementBytes = kind == 0 ? 4 : kind == 1 ? 16 : 64;
            const auto* data = reinterpret_cast<const float*>(position);
            // Advances before the checks below, so a skipped entry does not leave the reader in
            // the middle of its data. The step uses the stored size, 16 bytes for a vector, even
            // if fewer components are written.
            position += std::size_t(count) * elementBytes;
            if (destination == nullptr || index >= buffer.m_Values.size())
                continue;
            const GpuProgramParameters::ValueParameter& value = buffer.m_Values[index];
            int values = count;
            if (kind == 2)
                values = count * 16;
            else if (kind == 1)
                values = count * (value.m_ColCount <= 2 ? 2 : 4);
            // Values beyond the buffer's size are dropped rather than written
            // past the reserved block.
            const int typeBytes = value.m_Type == 2 ? 1 : (value.m_Type == 3 || value.m_Type == 4) ? 2 : 4;
            // Example: a 64-byte buffer with a float value at offset 56 has 8 bytes of room, so at
            // most 2 values are written. An offset past the end gives negative room, which the
            // clamp turns into 0 values.
            const std::int64_t room = std::int64_t(buffer.m_Size) - value.m_Index;
            values = int(std::clamp<std::int64_t>(room / typeBytes, 0, values));
            float converted[16 * 4];
            const float* source = data;
            // Parameter data can sit at an address that is not a multiple of four. Up to 64
            // floats, four matrices' worth, are first copied to an aligned local array so that
            // they can be read as floats.
            if ((reinterpret_cast<std::uintptr_t>(data) & 3) != 0 && values <= int(std::size(converted)))
            {
                std::memcpy(converted, data, std::size_t(values) * 4);
                source = converted;
            }
            WriteConverted(destination + value.m_Index, source, values, value.m_Type);
        }
    }

    // Textures of the stage.
    position = ApplyTextureSection(position, *this, ShaderStage(stage));
    (void)position;
}

void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // Checked first so that a call with no usable program does not open a render pass.
    bool any = false;
    for (int stage = 0; stage < kShaderStageCompute; ++stage)
        any |= m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr;
    if (!any)
        return;
    EnsureMetalRenderPass();
    for (int stage = 0; stage < kShaderStageCompute; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Layouts[stage] == nullptr)
            continue;
        // The sheet is turned into the same stream format that SetShadersThreadable receives, so
        // one reader serves both paths. The blocks must already be reserved for the current
        // programs, because nothing is reserved here.
        dynamic_array<std::uint8_t> stream(kMemDynamicArray);
        WriteParameterBufferFromSheet(*m_Layouts[stage], properties, stream);
        if (!stream.empty())
            WriteMetalProgramParameters(stage, *m_Layouts[stage], stream.data());
    }
}

bool GfxDeviceMetal::IsShaderActive(ShaderStage stage)
{
    // The range test comes before the array access, so an invalid stage is reported as inactive.
    return stage >= 0 && stage < kMetalStageCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Pipelines are keyed by program address. Without this purge, a new program allocated at the
    // same address could match an old entry and draw with the deleted program's functions. The
    // scan covers the whole cache because one program may be part of many pipelines.
    for (auto it = m_RenderPipelines.begin(); it != m_RenderPipelines.end();)
    {
        if (it->first.vertexProgram == program || it->first.fragmentProgram == program)
        {
            // m_CurrentPipeline is a plain pointer compared by address, so it is cleared before
            // the erase drops the cache's reference.
            if (it->second.Get() == m_CurrentPipeline)
                m_CurrentPipeline = nullptr;
            it = m_RenderPipelines.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // The bound slots are cleared before the delete, so later calls see the stage as empty instead
    // of following a dangling pointer. The layout goes too, since it is used together with the
    // program.
    for (int stage = 0; stage < kMetalStageCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Layouts[stage] = nullptr;
        }
    delete program;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The kind is tested before the cast, so programs of another kind are ignored. The name is
    // read when a pipeline is created, as its label and in the error message, so pipelines already
    // in the cache keep their old label.
    if (program != nullptr && program->m_ProgramKind == 2)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

void GfxDeviceMetal::BeforeDrawCall()
{
    // Opens the pass if needed before any work that uses the encoder. What follows runs in order:
    // matrices into the constant blocks, constant buffers onto the encoder, the stager's
    // CopyForward, then the random-write targets.
    EnsureMetalRenderPass();
    BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    Matrix4x4f perDraw[kBuiltinPerDrawMatrixCount];
    perDraw[kBuiltinObjectToWorld] = GetWorldMatrix();
    // A world matrix that cannot be inverted, such as one scaled to zero on an axis, falls back to
    // identity so that the shader does not receive undefined values.
    if (!InvertAffineMatrix4x4(GetWorldMatrix(), perDraw[kBuiltinWorldToObject]))
        perDraw[kBuiltinWorldToObject].SetIdentity();
    perDraw[kBuiltinPerDrawMatrixV] = builtins.matrices[kBuiltinMatrixView];
    perDraw[kBuiltinPerDrawMatrixInvV] = builtins.matrices[kBuiltinMatrixInvView];
    perDraw[kBuiltinPerDrawProjection] = builtins.matrices[kBuiltinMatrixProjection];
    perDraw[kBuiltinPerDrawMatrixVP] = builtins.matrices[kBuiltinMatrixViewProjection];
    const int changed = GetMatrixChangeBits();
    for (int matrix = 0; matrix < kBuiltinPerDrawMatrixCount; ++matrix)
    {
        // The two object matrices are written at every draw, whatever the change bits say. View
        // and inverse view follow the view bit, projection follows its own bit, and the combined
        // matrix follows any bit, since it depends on both.
        const bool always = matrix == kBuiltinObjectToWorld || matrix == kBuiltinWorldToObject;
        const bool dirty = (matrix == kBuiltinPerDrawMatrixV || matrix == kBuiltinPerDrawMatrixInvV)
                               ? (changed & kGfxViewMatrixChanged) != 0
                           : matrix == kBuiltinPerDrawProjection ? (changed & kGfxProjectionMatrixChanged) != 0
                                                                 : changed != 0;
        if (!always && !dirty)
            continue;
        const BuiltinMatrixBinding& binding = m_BuiltinBindings[matrix];
        // A matrix is written when the stage uses it, its buffer was found and the stager has a
        // block there. The 64 bytes are one 4x4 float matrix, and the offset is in bytes.
        for (int stage = 0; stage < kShaderStageCompute; ++stage)
            if ((binding.stages & (1u << stage)) != 0 && binding.slot[stage] >= 0)
                if (std::uint8_t* target = m_Stager->GetBlockAddress(stage, binding.slot[stage]))
                    std::memcpy(target + binding.offset[stage], perDraw[matrix].m_Data, 64);
    }
    // Cleared after the loop, because the loop decides from these bits which matrices to write.
    ClearMatrixChangeBits();

    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder != nullptr && m_Stager->GetBuffer() != nullptr)
        for (int stage = 0; stage < kShaderStageCompute; ++stage)
        {
            if (m_Programs[stage] == nullptr || m_Layouts[stage] == nullptr)
                continue;
            for (const GpuProgramParameters::ConstantBufferParameter& buffer : m_Layouts[stage]->m_ConstantBuffers)
            {
                // Slots outside the buffer range are left out instead of being passed to the
                // encoder.
                if (buffer.m_BindIndex < 0 || buffer.m_BindIndex >= kMetalBufferSlots)
                    continue;
                // All constant buffers share the stager's one Metal buffer and differ by offset,
                // so the offset is asked for and bound again at every draw.
                const std::uint32_t offset = m_Stager->GetBindOffset(stage, buffer.m_BindIndex);
                if (stage == kShaderStageVertex)
                    encoder->SetVertexBuffer(m_Stager->GetBuffer(), offset, std::uint32_t(buffer.m_BindIndex));
                else
                    encoder->SetFragmentBuffer(m_Stager->GetBuffer(), offset, std::uint32_t(buffer.m_BindIndex));
            }
        }
    // Comes after the loop above, so the offsets given to the encoder are the ones from before
    // this call.
    m_Stager->CopyForward();

    // Random-write targets of the fragment stage.
    for (int index = 0; index <= m_RandomWriteHighest; ++index)
    {
        // A texture takes precedence over a buffer at the same index. It goes through SetTextures
        // and is therefore recorded in m_BoundTextures like an ordinary fragment texture: index 2
        // shares its record with fragment texture unit 2.
        if (m_RandomWriteTextures[index] != 0)
        {
            GfxTextureBinding binding;
            binding.textureUnit = index;
            binding.samplerIndex = -1;
            binding.textureID = m_RandomWriteTextures[index];
            SetTextures(kShaderStageFragment, 1, &binding);
        }
        else
        {
            BindMetalComputeBuffer(m_RandomWriteBuffers[index], index, kShaderStageFragment, true);
        }
    }
}

// --- pipeline and depth-stencil caches --------------------------------------------------------

MTLRenderPipelineState* GfxDeviceMetal::GetMetalRenderPipelineState(const MetalPipelineKey& key)
{
    // Looked up first because building a pipeline is expensive. A hit can also be null, namely for
    // a key whose creation failed earlier.
    auto found = m_RenderPipelines.find(key);
    if (found != m_RenderPipelines.end())
        return found->second.Get();
    const auto* vertex = static_cast<const GpuProgramMetal*>(key.vertexProgram);
    const auto* fragment = static_cast<const GpuProgramMetal*>(key.fragmentProgram);
    // Both stages are required. This early exit is not cached, so a later call with the missing
    // program present is a different key and builds normally.
    if (vertex == nullptr || fragment == nullptr)
        return nullptr;

    auto descriptor = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    descriptor->depthAttachmentPixelFormat = MTLPixelFormat(key.depthFormat);
    descriptor->stencilAttachmentPixelFormat = MTLPixelFormat(key.stencilFormat);
    descriptor->sampleCount = std::max(key.sampleCount, 1u);
    const auto* blend = static_cast<const DeviceBlendState*>(key.blendState);
    if (descriptor->sampleCount > 1 && blend != nullptr)
        descriptor->alphaToCoverageEnabled = blend->sourceState.alphaToMask != 0;
    // The count comes from the active setup, not from the key, so the call must be made while the
    // setup the key was built from is still active. PrepareMetalDraw fills the key and calls this
    // without changing the setup in between.
    const int colorCount = std::clamp(m_Active.setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount; ++i)
    {
        MTLRenderPipelineColorAttachmentDescriptor& attachment = *descriptor->colorAttachments[i];
        attachment.pixelFormat = MTLPixelFormat(key.colorFormats[i]);
        // The pixel format is still set, but a slot without a target needs no blend settings.
        if (blend == nullptr || key.colorFormats[i] == 0)
            continue;
        // Without separate blending, every target uses the first record; otherwise each target
        // uses the record with its own index.
        const GfxRenderTargetBlendState& record =
            blend->sourceState.renderTarget[blend->sourceState.separateMRTBlend != 0 ? i : 0];
        // When all these values match, the attachment keeps Metal's defaults: blending off and all
        // channels written. A difference in one field is enough to take the full path, so a record
        // that differs only by a write mask of 7 also turns blending on.
        const bool plain = record.srcBlend == 1 && record.dstBlend == 0 && record.srcBlendAlpha == 1 &&
                           record.dstBlendAlpha == 0 && record.blendOp == 0 && record.blendOpAlpha == 0 &&
                           record.writeMask == 15;
        if (plain)
            continue;
        attachment.blendingEnabled = true;
        attachment.rgbBlendOperation = GetMetalBlendOperation(record.blendOp);
        attachment.alphaBlendOperation = GetMetalBlendOperation(record.blendOpAlpha);
        attachment.sourceRGBBlendFactor = GetMetalBlendFactor(record.srcBlend);
        attachment.sourceAlphaBlendFactor = GetMetalBlendFactor(record.srcBlendAlpha);
        attachment.destinationRGBBlendFactor = GetMetalBlendFactor(record.dstBlend);
        attachment.destinationAlphaBlendFactor = GetMetalBlendFactor(record.dstBlendAlpha);
        attachment.writeMask = record.writeMask;
    }
    descriptor->vertexFunction = vertex->GetFunction();
    descriptor->fragmentFunction = fragment->GetFunction();
    if (!fragment->GetName().empty())
        descriptor->label = fragment->GetName();

    // Vertex input: the channels the draw supplies that the program reads.
    auto vertices = Ref<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    const auto* declaration = static_cast<const VertexDeclaration*>(key.declaration);
    bool streamUsed[kDefaultChannelStream + 1] = {};
    // Ends after the highest requested channel. For mask 0x09, channels 0 and 3 are handled and
    // the loop stops at 4, because 16 is greater than 9.
    for (int channel = 0; channel < 8 && (1u << channel) <= key.channelMask; ++channel)
    {
        if ((key.channelMask & (1u << channel)) == 0)
            continue;
        // Starts from the constant-colour stream and is replaced when the declaration supplies the
        // channel. A dimension of 0 means the declaration does not have it.
        ChannelInfo info{std::uint8_t(kDefaultChannelStream), 0, 0, 4};
        if (declaration != nullptr && declaration->layout.channels[channel].dimension != 0)
            info = declaration->layout.channels[channel];
        const int attribute = vertex->GetAttributeIndex(channel);
        // A channel that the program does not read has no attribute index and is skipped before
        // its stream is marked as used. The stream test also protects the streamUsed array, whose
        // last index is 4.
        if (attribute < 0 || attribute >= int(kMaxVertexAttributes) || info.stream > kDefaultChannelStream)
            continue;
        MTLVertexAttributeDescriptor& a = *vertices->attributes[attribute];
        a.format = GetMetalVertexFormat(info.format, info.dimension);
        a.offset = info.offset;
        a.bufferIndex = key.vertexBufferBase + info.stream;
        streamUsed[info.stream] = true;
    }
    // Layouts are given to streams that some attribute reads, with the stride taken from the key.
    // That is why strides belong to the key: the same programs with another stride need another
    // pipeline.
    for (int stream = 0; stream < 4; ++stream)
        if (streamUsed[stream] && key.strides[stream] != 0 && key.vertexBufferBase + stream < kMaxBufferArguments)
        {
            MTLVertexBufferLayoutDescriptor& layout = *vertices->layouts[key.vertexBufferBase + stream];
            layout.stride = key.strides[stream];
            layout.stepFunction = MTLVertexStepFunction::PerVertex;
            layout.stepRate = 1;
        }
    if (streamUsed[kDefaultChannelStream] && key.vertexBufferBase + kDefaultChannelStream < kMaxBufferArguments)
    {
        // With a constant step function every vertex reads the same 16 bytes, and Metal requires a
        // step rate of 0 for it.
        MTLVertexBufferLayoutDescriptor& layout = *vertices->layouts[key.vertexBufferBase + kDefaultChannelStream];
        layout.stride = 16;
        layout.stepFunction = MTLVertexStepFunction::Constant;
        layout.stepRate = 0;
    }
    descriptor->vertexDescriptor = vertices;

    MTLError* error = nullptr;
    auto state =
        Ref<MTLRenderPipelineState>::Adopt(m_Device->NewRenderPipelineStateWithDescriptor(descriptor.Get(), &error));
    if (!state)
    {
        // The message is built while the error is still held; it is released further down, whether
        // or not a state was created.
        char message[1024];
        std::snprintf(message, sizeof(message), "Metal: Error creating pipeline state (%s): %s\n%s",
                      vertex->GetName().c_str(),
                      error != nullptr ? error->GetLocalizedDescription().c_str() : "<unknown>", "");
        PrintConsole("%s", message);
    }
    if (error != nullptr)
        error->Release();
    // A failed result is stored as well. The error is then printed once for a key, and later draws
    // with it find the null entry and are dropped without another attempt.
    m_RenderPipelines.emplace(key, state);
    return state.Get();
}

MTLDepthStencilState* GfxDeviceMetal::GetMetalDepthStencilState(const MetalDepthStencilKey& key)
{
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second.Get();
    const auto* depth = static_cast<const DeviceDepthState*>(key.depthState);
    const auto* stencil = static_cast<const DeviceStencilState*>(key.stencilState);

    Ref<MTLStencilDescriptor> front, back;
    // Without stencil in the target, or without a stencil state, both faces stay empty and are
    // filled in below as untested ones.
    if (stencil != nullptr && key.stencilPresent != 0)
    {
        const GfxStencilState& s = stencil->sourceState;
        // Builds one face. The read and write masks are shared by both faces, while the compare
        // function and the operations differ.
        auto face = [&](int compare, int pass, int fail, int zfail) {
            auto d = Ref<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor());
            d->stencilCompareFunction = GetMetalStencilCompare(compare);
            d->depthStencilPassOperation = GetMetalStencilOperation(pass);
            d->stencilFailureOperation = GetMetalStencilOperation(fail);
            d->depthFailureOperation = GetMetalStencilOperation(zfail);
            d->readMask = s.readMask;
            d->writeMask = s.writeMask;
            return d;
        };
        // A compare function of 0 leaves this face empty, so it takes the untested form.
        if (s.stencilFuncFront != 0)
            front = face(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        if (s.stencilFuncBack != 0)
            back = face(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }
    auto descriptor = Ref<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    // The compare function is mapped for reversed depth, matching the negated biases in
    // PrepareMetalDraw. A missing depth state is treated as function 0.
    descriptor->depthCompareFunction =
        GetMetalReversedDepthCompare(depth != nullptr ? depth->sourceState.depthFunc : 0);
    // Writing needs a depth target as well as a state that asks for it, which is why the presence
    // of depth is part of the key.
    descriptor->depthWriteEnabled = key.depthPresent != 0 && depth != nullptr && depth->sourceState.depthWrite != 0;
    // Front and back trade places for a flipped projection on systems before iOS 8.1. The flip is
    // in the key, so the two orientations have separate entries.
    const bool swap = GetGraphicsCaps().metal.isBeforeIOS81 && key.flipped != 0;
    // A missing face tests nothing: an "always" face that keeps everything.
    auto untested = [] { return Ref<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor()); };
    descriptor->frontFaceStencil = (swap ? back : front) ? (swap ? back : front) : untested();
    descriptor->backFaceStencil = (swap ? front : back) ? (swap ? front : back) : untested();
    char label[32];
    // The number is the cache size before this entry is added, so the first state is labelled
    // DepthState_#0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencilStates.size()));
    descriptor->label = label;
    auto state = Ref<MTLDepthStencilState>::Adopt(m_Device->NewDepthStencilStateWithDescriptor(descriptor.Get()));
    m_DepthStencilStates.emplace(key, state);
    return state.Get();
}

// --- draws -------------------------------------------------------------------------------------

bool GfxDeviceMetal::PrepareMetalDraw(VertexDeclaration* declaration, const VertexStreamSource* streams,
                                      int streamCount, std::uint32_t channelMask, MetalPipelineKey& key)
{
    const auto* depthSurface = static_cast<const RenderSurfaceMetal*>(m_Active.setup.depth);
    // The key collects everything a pipeline depends on: programs, vertex layout, blend state,
    // target formats and sample count. Starting from a default key leaves no values from an
    // earlier draw in unused slots. Anything new that affects GetMetalRenderPipelineState must be
    // added here too, or draws that differ in it would share one pipeline.
    key = MetalPipelineKey();
    key.vertexProgram = m_Programs[kShaderStageVertex];
    key.fragmentProgram = m_Programs[kShaderStageFragment];
    key.declaration = declaration;
    key.blendState = m_BlendState;
    key.channelMask = channelMask & 0xFF;
    // At most four streams are described. The cast keeps eight bits, so a stride must not exceed
    // 255 bytes.
    for (int i = 0; i < std::min(streamCount, 4); ++i)
        key.strides[i] = std::uint8_t(streams[i].stride);
    const int colorCount = std::clamp(m_Active.setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount; ++i)
        key.colorFormats[i] = SurfaceFormat(static_cast<const RenderSurfaceMetal*>(m_Active.setup.color[i]), false);
    key.depthFormat = SurfaceFormat(depthSurface, false);
    key.stencilFormat = SurfaceFormat(depthSurface, true);
    const auto* color0 = static_cast<const RenderSurfaceMetal*>(m_Active.setup.color[0]);
    // Metal needs the pipeline's sample count to match the pass. It is taken from the first colour
    // target, and is 1 when there is none. A surface flagged for direct resolve is also treated as
    // single-sampled when the device cannot store and resolve in one step.
    key.sampleCount = color0 != nullptr ? std::uint32_t(std::max(color0->samples, 1)) : 1;
    if (color0 != nullptr && (color0->mode & kMetalSurfaceResolveDirect) != 0 &&
        !GetGraphicsCaps().metal.hasStoreAndResolve)
        key.sampleCount = 1;
    key.depthWrite = key.depthFormat != 0 && m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
    key.stencilPresent = key.stencilFormat != 0 ? 1 : 0;
    // Notes whether a requested channel is missing from the declaration, so that DrawBuffers knows
    // to bind the constant-colour buffer. Without a declaration, every requested channel counts as
    // missing.
    for (int channel = 0; channel < 8; ++channel)
        if ((key.channelMask & (1u << channel)) != 0 &&
            (declaration == nullptr || declaration->layout.channels[channel].dimension == 0))
            key.constantChannel = 1;
    // Vertex streams share Metal's buffer slots with the vertex program's own buffers and are
    // placed after them. With 2 constant buffers and 1 other buffer the base is 3, so streams 0 to
    // 3 use slots 3 to 6 and the constant colour uses slot 7.
    if (const GpuProgramParameters* layout = m_Layouts[kShaderStageVertex])
        key.vertexBufferBase = std::uint32_t(layout->m_ConstantBuffers.size() + layout->m_Buffers.size());

    // Resolved before BeforeDrawCall, so a draw without a usable pipeline is dropped before it
    // opens a pass or writes constants.
    MTLRenderPipelineState* pipeline = GetMetalRenderPipelineState(key);
    if (pipeline == nullptr)
        return false;
    BeforeDrawCall();
    // Fetched after BeforeDrawCall, since that call ensures the render pass and with it the
    // encoder. The state comparisons below come later for the same reason.
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder == nullptr)
        return false;
    if (pipeline != m_CurrentPipeline)
    {
        encoder->SetRenderPipelineState(pipeline);
        m_CurrentPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dsKey;
        dsKey.depthState = m_DepthState;
        dsKey.stencilState = m_StencilState;
        dsKey.flipped = GetInvertProjectionMatrix() ? 1 : 0;
        // Depth counts as present when the target has a depth format. If it does not, no state
        // object is looked up or set, and the stencil reference is still sent.
        dsKey.depthPresent = key.depthFormat != 0 ? 1 : 0;
        dsKey.stencilPresent = key.stencilPresent;
        if (dsKey.depthPresent != 0)
            if (MTLDepthStencilState* state = GetMetalDepthStencilState(dsKey))
                encoder->SetDepthStencilState(state);
        encoder->SetStencilReferenceValue(std::uint32_t(std::max(m_StencilRef, 0)));
    }
    // With no raster state set, the flag stays up and the work waits for a draw that has one.
    if (m_RasterDirty && m_RasterState != nullptr)
    {
        m_RasterDirty = false;
        const GfxRasterState& raster = m_RasterState->sourceState;
        const int cull = GetForceCullMode() != -1 ? GetForceCullMode() : raster.cullMode;
        encoder->SetCullMode(cull == 1 ? MTLCullMode::Front : cull == 2 ? MTLCullMode::Back : MTLCullMode::None);
        // Odd negative scale, user backface mode and an inverted projection each flip the winding,
        // so two of them cancel out. With culling on and all three false, the result is clockwise;
        // with just the scale flag true, it is counter-clockwise. Without culling it stays
        // clockwise.
        const bool counterClockwise =
            cull != 0 && ((m_OddNegativeScale == GetUserBackfaceMode()) == GetInvertProjectionMatrix());
        encoder->SetFrontFacingWinding(counterClockwise ? MTLWinding::CounterClockwise : MTLWinding::Clockwise);
        // Reversed depth: biases point the other way.
        encoder->SetDepthBias(-(float(raster.depthBias) + m_GlobalDepthBias),
                              -(raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias), 0.0f);
        encoder->SetTriangleFillMode(m_RenderModeLines ? MTLTriangleFillMode::Lines : MTLTriangleFillMode::Fill);
    }
    if (m_TexturesDirty)
    {
        // Sends every recorded texture again, for the stages before compute. An id of -1 marks a
        // unit that has never been recorded. The flag is lowered afterwards, which lets
        // SetTextures skip repeated bindings again.
        for (int stage = 0; stage < kShaderStageCompute; ++stage)
            for (int slot = 0; slot < 32; ++slot)
                if (m_BoundTextures[stage][slot] != TextureID(-1))
                    BindMetalTexture(stage, slot, slot, m_BoundTextures[stage][slot]);
        m_TexturesDirty = false;
    }
    return true;
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 int channelMask)
{
    ASSERT_GFX_RENDER_THREAD();
    MetalPipelineKey key;
    // The cheap argument tests come first, so an empty call changes no device state. A false
    // result from PrepareMetalDraw drops all ranges.
    if (declaration == nullptr || rangeCount < 1 ||
        !PrepareMetalDraw(declaration, streams, streamCount, std::uint32_t(channelMask), key))
        return;
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    const int frame = GetCurrentFrameIndex();
    BufferMetal* indices = AsMetalBuffer(indexBuffer);
    GfxDrawStats& stats = m_Stats.m_Draw;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The base vertex is applied by moving the buffer offset, so streams are bound again only
        // when it changes between ranges. With a stride of 32 and a base vertex of 100, the offset
        // grows by 3200 bytes and index 0 then reads vertex 100.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
            for (int s = 0; s < std::min(streamCount, 4); ++s)
            {
                BufferMetal* buffer = AsMetalBuffer(streams[s].buffer);
                if (buffer == nullptr || buffer->GetMetalBuffer() == nullptr)
                    continue;
                encoder->SetVertexBuffer(buffer->GetMetalBuffer(),
                                         buffer->GetStorage().offset + streams[s].stride * range.baseVertex,
                                         key.vertexBufferBase + std::uint32_t(s));
                // Stamps the storage with the frame that uses it; the index buffer gets the same
                // mark below.
                buffer->GetStorage().frame = frame;
            }
        if (key.constantChannel != 0)
            encoder->SetVertexBuffer(m_ConstantColorBuffer.Get(), 0, key.vertexBufferBase + kDefaultChannelStream);
        // An instance count of 0 draws one instance.
        const std::uint32_t instances = std::max(range.instanceCount, 1u);
        if (indices != nullptr && indices->GetMetalBuffer() != nullptr)
        {
            // Indices are 16 bits wide. firstIndexByte is already a byte offset, so it is added
            // without scaling.
            encoder->DrawIndexedPrimitives(ToMetalPrimitive(range.topology), range.indexCount, MTLIndexType::UInt16,
                                           indices->GetMetalBuffer(),
                                           indices->GetStorage().offset + range.firstIndexByte, instances);
            indices->GetStorage().frame = frame;
        }
        else
        {
            encoder->DrawPrimitives(ToMetalPrimitive(range.topology), range.firstVertex, range.vertexCount, instances);
        }
        const std::uint32_t primitives =
            GetPrimitiveCount(indices != nullptr ? range.indexCount : range.vertexCount, range.topology) * instances;
        ++stats.drawCalls;
        stats.primitives += int(primitives);
        stats.primitivesTotal += int(primitives);
        stats.vertices += int(range.vertexCount * instances);
    }
    // One call is one batch however many ranges it has, while each range adds a draw call.
    ++stats.batches;
}

void GfxDeviceMetal::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    ASSERT_GFX_RENDER_THREAD();
    MetalPipelineKey key;
    // Draws without vertex buffers: with channel mask 0 the pipeline has no vertex attributes, so
    // the program has to produce its vertices by other means, such as the vertex id.
    if (vertexCount <= 0 || !PrepareMetalDraw(nullptr, nullptr, 0, 0, key))
        return;
    const std::uint32_t instances = std::uint32_t(std::max(instanceCount, 1));
    // The encoder is used without a test because PrepareMetalDraw returns true only when there is
    // one.
    m_Commands.GetRenderEncoder()->DrawPrimitives(ToMetalPrimitive(topology), 0, std::uint32_t(vertexCount), instances);
    GfxDrawStats& stats = m_Stats.m_Draw;
    const std::uint32_t primitives = GetPrimitiveCount(std::uint32_t(vertexCount), topology) * instances;
    ++stats.batches;
    ++stats.drawCalls;
    stats.primitives += int(primitives);
    stats.primitivesTotal += int(primitives);
    stats.vertices += int(std::uint32_t(vertexCount) * instances);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                             int instanceCount, int firstIndex)
{
    ASSERT_GFX_RENDER_THREAD();
    BufferMetal* indices = AsMetalBuffer(indexBuffer);
    MetalPipelineKey key;
    // A missing or empty index buffer drops the draw before any state is prepared.
    if (indices == nullptr || indices->GetMetalBuffer() == nullptr || indexCount <= 0 ||
        !PrepareMetalDraw(nullptr, nullptr, 0, 0, key))
        return;
    const std::uint32_t instances = std::uint32_t(std::max(instanceCount, 1));
    m_Commands.GetRenderEncoder()->DrawIndexedPrimitives(
        ToMetalPrimitive(topology), std::uint32_t(indexCount), MTLIndexType::UInt16, indices->GetMetalBuffer(),
        indices->GetStorage().offset + std::uint32_t(std::max(firstIndex, 0)) * 2, instances);
    indices->GetStorage().frame = GetCurrentFrameIndex();
    GfxDrawStats& stats = m_Stats.m_Draw;
    const std::uint32_t primitives = GetPrimitiveCount(std::uint32_t(indexCount), topology) * instances;
    ++stats.batches;
    ++stats.drawCalls;
    stats.primitives += int(primitives);
    stats.primitivesTotal += int(primitives);
    stats.vertices += int(std::uint32_t(indexCount) * instances);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    // The caller receives a raw pointer to a new object. m_Scratch is dereferenced here, so it
    // must have been created before.
    return new MetalDynamicVBO(*this, *m_Scratch);
}

// --- buffers ------------------------------------------------------------------------------------

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    // Buffers live in scratch pages addressed with 32-bit offsets.
    if (desc.size > 0x7FFFFFFBull)
    {
        ErrorStringFormat("Cannot create a graphics buffer of %llu bytes", static_cast<unsigned long long>(desc.size));
        return nullptr;
    }
    auto* buffer = new BufferMetal(*m_Device, GetFrameSync(), &m_DeferredPages, desc, initialData, false);
    // Registers the buffer with the device; DeleteBuffer takes it out again, so buffers made here
    // must be destroyed through it.
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    if (buffer != nullptr)
        AsMetalBuffer(buffer)->Update(data);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    BufferMetal* metalBuffer = AsMetalBuffer(buffer);
    // Returns null if the range cannot be written. The error is logged only when the buffer owns
    // storage; otherwise null comes back without a message. Callers must test the address before
    // writing, and a finished write is closed with EndBufferWrite.
    std::uint8_t* address = metalBuffer->BeginWrite(offset, size);
    if (address == nullptr && metalBuffer->OwnsStorage())
        ErrorStringFormat("Metal: a buffer write of %zu bytes at offset %zu falls outside the buffer's %u bytes", size,
                          offset, metalBuffer->GetStorageSize());
    return address;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, std::size_t)
{
    if (buffer != nullptr)
        AsMetalBuffer(buffer)->EndWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer, std::uint32_t)
{
    ASSERT_GFX_RENDER_THREAD();
    if (buffer == nullptr)
        return;
    // Unlinked before the delete, so the device's records do not keep a pointer to freed memory.
    UnlinkBuffer(buffer);
    delete buffer;
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        AsMetalBuffer(buffer)->SetName(name);
}
