/*
 * Runs the kernels of one compute shader: it picks the variant for the running device, makes its
 * programs and constant buffers, keeps what is set by name and hands it over at dispatch.
 * CreateKernels has to come first, because it chooses the current variant and builds the tables
 * that FindKernel and the setters search. Constant values collect in a CPU block with one dirty
 * bit per buffer, loose values go straight to the programs, and textures and buffers are recorded
 * as ids per kernel. PrepareDispatch sends the block and the ids just before either kind of
 * dispatch.
 */
#include "Runtime/ShadersMaterials/Compute/ComputeShader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
// A constant buffer larger than this is refused from data: no device binds
// more in one block.
constexpr std::uint32_t kMaxConstantBufferBytes = 65536;
// A random-write buffer without counter information binds no counter.
constexpr std::uint64_t kNoCounter = 0xFFFFFFFFu;

bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Asks the real device, and reports the null renderer when there is none, so variant lookup still
// has an id to compare.
int RunningRenderer()
{
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr ? int(device->GetRenderer()) : int(kGfxRendererNull);
}

// Bytes a value parameter takes in its constant buffer: a matrix (two rows
// or more) a 16-byte column each, times the array size; a single vector its
// components; an array of vectors 16 bytes an element.
std::size_t ParameterSize(const ComputeShaderParam& parameter)
{
    // The counts come from shader data. A negative one becomes 0 here, since the cast to an
    // unsigned type would otherwise turn it into a huge size.
    const std::size_t columns = std::size_t(std::max(parameter.columnCount, 0));
    const std::size_t arraySize = std::size_t(std::max(parameter.arraySize, 0));
    // A matrix with 4 columns takes 64 bytes, and an array of 2 such matrices 128. Array size 0
    // means a single matrix, hence the factor 1.
    if (parameter.rowCount >= 2)
        return columns * 16 * (arraySize > 0 ? arraySize : 1);
    // A single vector of 3 components takes 12 bytes, but an array of 2 takes 32, because each
    // array element fills a 16-byte slot.
    return arraySize > 0 ? arraySize * 16 : columns * 4;
}

// Linear search that returns the first match, or -1. The index refers to the full declared list,
// which can be longer than the capped binding tables, so callers that index those tables check the
// size again.
template <class List>
int FindByName(const List& list, std::int32_t nameID)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].nameIndex == nameID)
            return int(i);
    return -1;
}
}  // namespace

namespace
{
// The map holds plain pointers and owns nothing; the constructor adds and the destructor removes.
// Being a local static, it is built on first use, whichever static object asks first.
std::unordered_map<std::int32_t, ComputeShader*>& LiveComputeShaders()
{
    static std::unordered_map<std::int32_t, ComputeShader*> s_Shaders;
    return s_Shaders;
}
}  // namespace

ComputeShader::ComputeShader(std::int32_t instanceID) : m_InstanceID(instanceID)
{
    // Id 0 stands for no id and is not entered. A second shader with the same id takes over the
    // entry.
    if (instanceID != 0)
        LiveComputeShaders()[instanceID] = this;
}

ComputeShader::~ComputeShader()
{
    DestroyKernels();
    auto found = LiveComputeShaders().find(m_InstanceID);
    // The entry is erased only while it still points to this object. If a newer shader has taken
    // the id, destroying the older one must not remove the newer one's entry.
    if (found != LiveComputeShaders().end() && found->second == this)
        LiveComputeShaders().erase(found);
}

ComputeShader* ComputeShader::FindByInstanceID(std::int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    auto found = LiveComputeShaders().find(instanceID);
    return found != LiveComputeShaders().end() ? found->second : nullptr;
}

// --- variants ------------------------------------------------------------------------------------

ComputeShaderPlatformVariant& ComputeShader::GetVariant(int rendererID, int level)
{
    // Fallback to a lower level applies only when the caller asks for the running device. With an
    // explicit renderer the range stays empty (0 to -1) and only an exact match counts.
    bool fallback = false;
    int lowest = 0;
    int highest = -1;
    if (rendererID == kComputeRendererRunningDevice)
    {
        rendererID = RunningRenderer();
        fallback = true;
        if (IsOpenGLRenderer(rendererID))
        {
            // The device's level, falling back within the ES levels (1-4) or
            // within the desktop levels (5-12).
            level = GetGraphicsCaps().gles.level;
            const bool es = level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
            lowest = es ? int(kGLContextLevelES20) : int(kGLContextLevelGL32);
            highest = es ? int(kGLContextLevelES31AEP) : int(kGLContextLevelGL45);
        }
    }
    int best = -1;
    for (std::size_t i = 0; i < m_Variants.size(); ++i)
    {
        ComputeShaderPlatformVariant& variant = m_Variants[i];
        if (variant.rendererID != rendererID)
            continue;
        // Outside OpenGL the level plays no part, so the first variant of the renderer wins. For
        // OpenGL an exact level returns at once, even when a lower candidate was noted earlier in
        // the loop.
        if (!IsOpenGLRenderer(rendererID) || variant.level == level)
            return variant;
        // Keeps the highest level below the device's own. On a device at level 9 with variants at
        // 6, 8 and 10, the one at 8 is chosen, as 10 asks for more than the device has.
        if (fallback && variant.level >= lowest && variant.level <= highest && variant.level < level &&
            (best < 0 || variant.level > m_Variants[std::size_t(best)].level))
            best = int(i);
    }
    if (best >= 0)
        return m_Variants[std::size_t(best)];
    // With no match an empty variant is added and returned, so the caller gets a valid reference,
    // though one without kernels. Adding can move the vector's storage, which invalidates
    // references obtained from earlier calls.
    ComputeShaderPlatformVariant& added = m_Variants.emplace_back();
    added.rendererID = rendererID;
    added.level = level;
    return added;
}

// --- kernels on the device -------------------------------------------------------------------------

std::size_t ComputeShader::CapToLimit(std::size_t count, const char* what)
{
    // The binding tables and per-buffer arrays have kMaxComputeResources as their limit. A longer
    // declared list is cut at that count with an error, and the entries past it are never bound.
    if (count <= std::size_t(kMaxComputeResources))
        return count;
    const core::string message =
        Format("Compute shader declares %zu %s; only the first %d are used", count, what, kMaxComputeResources);
    ReportErrorOnce(message.c_str(), kModeError, m_InstanceID);
    return std::size_t(kMaxComputeResources);
}

void ComputeShader::CreateKernels()
{
    // Releases the previous programs and buffers first, so calling this again rebuilds from
    // nothing.
    DestroyKernels();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    ComputeShaderPlatformVariant& current = GetVariant(kComputeRendererRunningDevice, 0);
    // The variant is remembered as an index because pointers into the vector do not survive its
    // growth.
    m_CurrentVariant = int(&current - m_Variants.data());
    ComputeShaderPlatformVariant& variant = m_Variants[std::size_t(m_CurrentVariant)];
    m_Kernels.resize(variant.kernels.size());
    for (std::size_t i = 0; i < m_Kernels.size(); ++i)
        CreateKernel(*device, variant.kernels[i], m_Kernels[i], variant.constantBuffers);
    // The order matters: creating a kernel hands the device the variant's buffer list to resolve,
    // so the layout is made once all kernels are through. The bindings need the buffer count that
    // the layout sets, and the device buffers need its sizes.
    LayOutConstantBuffers(variant.constantBuffers);
    for (KernelBindings& kernel : m_Kernels)
        BuildBindings(kernel, variant.constantBuffers);
    if (m_ConstantBufferCount > 0)
        device->CreateComputeConstantBuffers(m_ConstantBufferCount, m_ConstantSizes, m_ConstantBuffers);
}

void ComputeShader::DestroyKernels()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr)
    {
        // Programs and constant buffers are released while the tables still hold their handles.
        // The tables are then emptied even without a device, and variant -1 makes FindKernel and
        // SetValue find nothing until the next CreateKernels.
        for (KernelBindings& kernel : m_Kernels)
            if (kernel.program != nullptr)
                device->DestroyComputeProgram(kernel.program);
        if (m_ConstantBufferCount > 0)
            device->DestroyComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBuffers);
    }
    m_Kernels.clear();
    m_CurrentVariant = -1;
    m_ConstantBlock.clear();
    m_ConstantBufferCount = 0;
    std::fill(std::begin(m_ConstantBuffers), std::end(m_ConstantBuffers), nullptr);
    m_DirtyMask = 0;
}

void ComputeShader::CreateKernel(GfxDevice& device, const ComputeShaderKernel& source, KernelBindings& kernel,
                                 ComputeShaderConstantBuffers& buffers)
{
    // The kernel works on copies, so what the device resolves goes into the kernel's own lists and
    // the variant's stay as declared.
    kernel.resources = source.resources;
    kernel.uniforms = source.uniforms;
    // A kernel without program data, or whose program cannot be made, keeps its slot with a null
    // program. Kernel indices thus still match the variant's list, and PrepareDispatch refuses the
    // kernel.
    if (source.program.empty())
        return;
    kernel.program = device.CreateComputeProgram(source.program.data(), source.program.size());
    if (kernel.program == nullptr)
        return;
    const ComputeShaderKernelResources& declared = source.resources;
    // Tells the device whether the data declares any resource at all. It looks at the source
    // lists, not at the copies about to be resolved.
    const bool described = !declared.cbBindings.empty() || !declared.textures.empty() || !declared.samplers.empty() ||
                           !declared.images.empty() || !declared.buffers.empty();
    device.ResolveComputeProgramResources(kernel.program, &kernel.resources, &buffers, &kernel.uniforms, described);
}

void ComputeShader::LayOutConstantBuffers(const ComputeShaderConstantBuffers& buffers)
{
    m_ConstantBufferCount = std::uint32_t(CapToLimit(buffers.buffers.size(), "constant buffers"));
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < m_ConstantBufferCount; ++i)
    {
        const std::int32_t declared = buffers.buffers[i].byteSize;
        std::uint32_t size = std::uint32_t(std::max(declared, 0));
        if (size > kMaxConstantBufferBytes)
        {
            ErrorStringObjectFormat(m_InstanceID, "Compute shader constant buffer of %u bytes is larger than %u", size,
                                    kMaxConstantBufferBytes);
            // A refused buffer keeps its index, so dirty bits and bind points still line up, but
            // it takes no room in the block. SetValue then reports each of its parameters as
            // outside the buffer.
            size = 0;
        }
        // Sizes 20 and 64 give offsets 0 and 32 and a block of 96 bytes. The recorded size stays
        // 20; only the start of the next buffer is rounded up.
        m_ConstantOffsets[i] = total;
        m_ConstantSizes[i] = size;
        // Each buffer starts 16-byte aligned in the block.
        total += (size + 15u) & ~15u;
    }
    m_ConstantBlock.assign(total, 0);
    // Every buffer goes up before its first dispatch (at most 16 buffers).
    m_DirtyMask = (1u << m_ConstantBufferCount) - 1u;
}

void ComputeShader::BuildBindings(KernelBindings& kernel, const ComputeShaderConstantBuffers& buffers)
{
    ComputeShaderKernelResources& resources = kernel.resources;
    for (std::uint32_t i = 0; i < std::uint32_t(kMaxComputeResources); ++i)
    {
        // The variant's buffer order sets the index, and the kernel's own list, searched by name,
        // gives the bind point. Every slot is written, and -1 marks a buffer this kernel does not
        // use, which ClearDirtyBitsOf relies on.
        const int found =
            i < m_ConstantBufferCount ? FindByName(resources.cbBindings, buffers.buffers[i].nameIndex) : -1;
        kernel.constantBufferBindPoints[i] = found >= 0 ? resources.cbBindings[std::size_t(found)].bindPoint : -1;
    }

    const std::size_t textureCount = CapToLimit(resources.textures.size(), "textures");
    kernel.textures.assign(textureCount, ComputeTextureBinding());
    kernel.textureDimensions.assign(textureCount, 0);
    for (std::size_t i = 0; i < textureCount; ++i)
    {
        kernel.textures[i].unit = resources.textures[i].bindPoint;
        kernel.textures[i].sampler = resources.textures[i].samplerBindPoint;
    }

    const std::size_t samplerCount = CapToLimit(resources.samplers.size(), "samplers");
    kernel.samplers.resize(samplerCount);
    for (std::size_t i = 0; i < samplerCount; ++i)
        kernel.samplers[i] = resources.samplers[i].bindPoint;

    const std::size_t bufferCount = CapToLimit(resources.buffers.size(), "buffers");
    kernel.buffers.assign(bufferCount, ComputeBufferBinding());
    for (std::size_t i = 0; i < bufferCount; ++i)
    {
        kernel.buffers[i].bindPoint = resources.buffers[i].bindPoint;
        // Counter information is matched by index and its list may be shorter than the buffer
        // list; a buffer past its end gets no counter.
        kernel.buffers[i].counterOffset =
            i < resources.bufferBindings.size() ? resources.bufferBindings[i].counterOffset : kNoCounter;
    }

    const std::size_t randomWriteCount = CapToLimit(resources.images.size(), "random-write targets");
    kernel.randomWrites.assign(randomWriteCount, ComputeImageBinding());
    kernel.randomWriteDimensions.assign(randomWriteCount, 0);
    for (std::size_t i = 0; i < randomWriteCount; ++i)
    {
        // The flag shares the integer with the bind point and starts out cleared. SetTexture sets
        // it and SetBuffer clears it, so it tells which kind of id the slot holds.
        kernel.randomWrites[i].unit =
            std::int32_t(std::uint32_t(resources.images[i].bindPoint) & ~kComputeRandomWriteTextureFlag);
        kernel.randomWrites[i].counterOffset = kNoCounter;
    }
}

int ComputeShader::FindKernel(const char* name) const
{
    if (m_CurrentVariant < 0)
        return -1;
    const ComputeShaderPlatformVariant& variant = m_Variants[std::size_t(m_CurrentVariant)];
    for (std::size_t i = 0; i < variant.kernels.size(); ++i)
        if (variant.kernels[i].name == name)
            return int(i);
    return -1;
}

bool ComputeShader::IsKernelIndexValid(int kernelIndex) const
{
    if (kernelIndex >= 0 && std::size_t(kernelIndex) < m_Kernels.size())
        return true;
    ErrorStringObjectFormat(m_InstanceID, "Kernel index (%i) out of range", kernelIndex);
    return false;
}

// --- parameters ------------------------------------------------------------------------------------

int ComputeShader::SetValue(std::int32_t nameID, const void* data, std::size_t byteCount)
{
    if (m_CurrentVariant < 0 || data == nullptr)
        return 1;
    const ComputeShaderConstantBuffers& buffers = m_Variants[std::size_t(m_CurrentVariant)].constantBuffers;
    for (std::uint32_t i = 0; i < m_ConstantBufferCount; ++i)
    {
        // The search ends at the first buffer that declares the name. A later buffer with the same
        // name is left unchanged, and loose parameters are not tried.
        const int found = FindByName(buffers.buffers[i].params, nameID);
        if (found < 0)
            continue;
        const ComputeShaderParam& parameter = buffers.buffers[i].params[std::size_t(found)];
        // Offset and size come from data: the copy stays inside the buffer.
        if (parameter.location < 0 || std::uint32_t(parameter.location) >= m_ConstantSizes[i])
        {
            ErrorStringObjectFormat(m_InstanceID,
                                    "Compute shader parameter %s at byte offset %d lies outside its %u-byte "
                                    "constant buffer",
                                    FastPropertyName::GetName(nameID), parameter.location, m_ConstantSizes[i]);
            return 1;
        }
        const std::size_t room = m_ConstantSizes[i] - std::uint32_t(parameter.location);
        // The smallest of three limits decides. A 64-byte matrix at offset 48 of a 64-byte buffer
        // has room for 16 bytes, so only its first column is copied; a caller passing 4 bytes
        // changes just those 4.
        const std::size_t bytes = std::min({ParameterSize(parameter), byteCount, room});
        std::memcpy(m_ConstantBlock.data() + m_ConstantOffsets[i] + std::uint32_t(parameter.location), data, bytes);
        // Only the CPU block has changed so far; the bit tells the next dispatch that this buffer
        // has new contents.
        m_DirtyMask |= 1u << i;
        return 1;
    }
    // Outside every constant buffer: each kernel that has the value as a
    // loose parameter gets it set on its program.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return 1;
    for (const KernelBindings& kernel : m_Kernels)
    {
        const int found = FindByName(kernel.uniforms.params, nameID);
        if (found >= 0 && kernel.program != nullptr)
            device->SetComputeUniform(kernel.program, kernel.uniforms.params[std::size_t(found)], byteCount, data);
    }
    return 1;
}

int ComputeShader::SetTexture(int kernelIndex, std::int32_t nameID, TextureID texture, int dimension)
{
    if (!IsKernelIndexValid(kernelIndex))
        return 0;
    KernelBindings& kernel = m_Kernels[std::size_t(kernelIndex)];
    const int sampled = FindByName(kernel.resources.textures, nameID);
    // The second test drops a resource that is declared but lies past the capped table. A name the
    // kernel does not have is ignored as well, and the call still returns 1.
    if (sampled >= 0 && std::size_t(sampled) < kernel.textures.size())
    {
        kernel.textures[std::size_t(sampled)].textureID = texture;
        kernel.textureDimensions[std::size_t(sampled)] = dimension;
    }
    // Checked in addition to the sampled list, so a name found in both lists is bound in both
    // places.
    const int written = FindByName(kernel.resources.images, nameID);
    if (written >= 0 && std::size_t(written) < kernel.randomWrites.size())
    {
        ComputeImageBinding& binding = kernel.randomWrites[std::size_t(written)];
        binding.id = std::int32_t(texture);
        binding.unit = std::int32_t(std::uint32_t(binding.unit) | kComputeRandomWriteTextureFlag);
        kernel.randomWriteDimensions[std::size_t(written)] = dimension;
    }
    return 1;
}

int ComputeShader::SetBuffer(int kernelIndex, std::int32_t nameID, ComputeBufferID buffer)
{
    if (!IsKernelIndexValid(kernelIndex))
        return 0;
    KernelBindings& kernel = m_Kernels[std::size_t(kernelIndex)];
    const int read = FindByName(kernel.resources.buffers, nameID);
    if (read >= 0 && std::size_t(read) < kernel.buffers.size())
        kernel.buffers[std::size_t(read)].bufferID = buffer;
    const int written = FindByName(kernel.resources.images, nameID);
    if (written >= 0 && std::size_t(written) < kernel.randomWrites.size())
    {
        ComputeImageBinding& binding = kernel.randomWrites[std::size_t(written)];
        binding.id = std::int32_t(buffer);
        // Clearing the flag matters when the slot held a texture before: otherwise the buffer id
        // would be read as a texture id. The dimension goes back to 0 for the same reason.
        binding.unit = std::int32_t(std::uint32_t(binding.unit) & ~kComputeRandomWriteTextureFlag);
        kernel.randomWriteDimensions[std::size_t(written)] = 0;
    }
    return 1;
}

// --- dispatch --------------------------------------------------------------------------------------

bool ComputeShader::PrepareDispatch(int kernelIndex)
{
    // The checks run from the device to the index to the program, and each failure logs and
    // returns before any device call. Dirty bits are then untouched, so pending values wait for a
    // later dispatch.
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        ErrorStringObject("Platform does not support compute shaders", m_InstanceID);
        return false;
    }
    if (!IsKernelIndexValid(kernelIndex))
        return false;
    KernelBindings& kernel = m_Kernels[std::size_t(kernelIndex)];
    if (kernel.program == nullptr)
    {
        ErrorStringObjectFormat(m_InstanceID, "Kernel at index (%i) is invalid", kernelIndex);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(kernel.program);
    // The whole block goes along with the dirty mask and this kernel's bind points. A shader
    // without constant buffers skips the call.
    if (m_ConstantBufferCount > 0)
        device.UpdateComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBuffers, m_DirtyMask,
                                            m_ConstantBlock.size(), m_ConstantBlock.data(), m_ConstantSizes,
                                            m_ConstantOffsets, kernel.constantBufferBindPoints);
    device.UpdateComputeResources(unsigned(kernel.textures.size()), kernel.textures.data(),
                                  unsigned(kernel.samplers.size()), kernel.samplers.data(),
                                  unsigned(kernel.buffers.size()), kernel.buffers.data(),
                                  unsigned(kernel.randomWrites.size()), kernel.randomWrites.data());
    return true;
}

void ComputeShader::ClearDirtyBitsOf(const KernelBindings& kernel)
{
    // Only buffers this kernel binds lose their bit. With mask 7 and a kernel that binds buffers 0
    // and 2, mask 2 remains, so buffer 1 is still marked when a kernel that uses it runs.
    for (std::uint32_t i = 0; i < m_ConstantBufferCount; ++i)
        if (kernel.constantBufferBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

int ComputeShader::Dispatch(int kernelIndex, int threadGroupsX, int threadGroupsY, int threadGroupsZ)
{
    if (!PrepareDispatch(kernelIndex))
        return 0;
    const KernelBindings& kernel = m_Kernels[std::size_t(kernelIndex)];
    GfxDevice& device = GetGfxDevice();
    device.BeforeComputeDispatch(kernel.program, &kernel.resources, threadGroupsX, threadGroupsY, threadGroupsZ);
    device.DispatchComputeProgram(kernel.program, threadGroupsX, threadGroupsY, threadGroupsZ);
    // Cleared only after the dispatch has been issued, since PrepareDispatch passes the mask to
    // the device.
    ClearDirtyBitsOf(kernel);
    return 1;
}

int ComputeShader::DispatchIndirect(int kernelIndex, ComputeBufferID argumentBuffer, std::uint32_t argumentOffset)
{
    if (!PrepareDispatch(kernelIndex))
        return 0;
    const KernelBindings& kernel = m_Kernels[std::size_t(kernelIndex)];
    GfxDevice& device = GetGfxDevice();
    // The group counts lie in the argument buffer and are not known here, so zeros are passed in
    // their place.
    device.BeforeComputeDispatch(kernel.program, &kernel.resources, 0, 0, 0);
    device.DispatchComputeProgramIndirect(kernel.program, argumentBuffer, argumentOffset);
    ClearDirtyBitsOf(kernel);
    return 1;
}
