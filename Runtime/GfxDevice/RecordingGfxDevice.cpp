/*
 * Turns device calls into lines of text while keeping the null device's behaviour. A
 * macro-generated operation calls RecordCall, which formats the name and arguments through the
 * Append overloads and stores the line in the log; then the null device runs the call. Some
 * RecordCall overloads also write out arrays or hash bulk data, and those for textures keep a copy
 * of the uploaded bytes. One mutex guards both the log and the texture copies.
 * CanonicalizeGfxTrace then replaces addresses with numbers, so that traces of different runs can
 * be compared.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <regex>
#include <type_traits>
#include <unordered_map>

#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace recording_detail
{
// 32-bit FNV-1a: each byte is mixed in by xor and then multiplied, so the order of the bytes
// matters. With no bytes the start value 811c9dc5 comes back.
std::uint32_t HashBytes(const void* data, std::size_t size)
{
    std::uint32_t hash = 0x811c9dc5u;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept it in this place on a definition.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...)
{
    // One call adds at most 255 characters and the rest is cut off. Text of unknown length is
    // therefore appended directly, as in the overload for const char*.
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    out += buffer;
}

// The lower-case 0x form is what CanonicalizeGfxTrace searches for. Null is spelled out and so
// never gets a number.
void AppendPointer(std::string& out, const void* pointer)
{
    if (pointer == nullptr)
        out += "null";
    else
        AppendFormat(out, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
}

// Writes size and hash in place of the contents, so a line stays short but changes with the data.
// The hash has no 0x prefix, which keeps it from being taken for an address later.
void AppendData(std::string& out, const void* data, std::size_t size)
{
    if (data == nullptr)
        out += "nodata";
    else
        AppendFormat(out, "bytes=%zu:%08x", size, HashBytes(data, size));
}

// Without this overload the general template would treat a bool as an unsigned integer and write 1
// or 0.
void Append(std::string& out, bool value)
{
    out += value ? "true" : "false";
}
// %g keeps six significant digits, so values that differ only beyond that give the same text.
void Append(std::string& out, float value)
{
    AppendFormat(out, "%g", value);
}
void Append(std::string& out, double value)
{
    AppendFormat(out, "%g", value);
}
void Append(std::string& out, const char* text)
{
    if (text == nullptr)
        out += "null";
    else
        out += '"' + std::string(text) + '"';
}
void Append(std::string& out, const void* data)
{
    // Bulk data and caller memory: its address says nothing across runs.
    out += data == nullptr ? "null" : "data";
}
// Needed beside the const overload: for a plain void* the general template would be the closer
// match and would write the address.
void Append(std::string& out, void* data)
{
    out += data == nullptr ? "null" : "data";
}
void Append(std::string& out, const Matrix4x4f& matrix)
{
    out += '[';
    for (int i = 0; i < 16; ++i)
        AppendFormat(out, i == 0 ? "%g" : " %g", matrix[i]);
    out += ']';
}
void Append(std::string& out, const ColorRGBAf& color)
{
    AppendFormat(out, "(%g %g %g %g)", color.r, color.g, color.b, color.a);
}
void Append(std::string& out, const RectInt& rect)
{
    AppendFormat(out, "(%d %d %d %d)", rect.x, rect.y, rect.width, rect.height);
}
void Append(std::string& out, const RenderSurfaceHandle& surface)
{
    AppendPointer(out, surface.object);
}
void Append(std::string& out, const RenderTargetSetup& setup)
{
    AppendFormat(out, "{count=%d mip=%d face=%d slice=%d flags=%d color=", setup.colorCount, setup.mipLevel,
                 setup.cubemapFace, setup.depthSlice, setup.flags);
    // The count is printed as given, but clamped before it indexes the colour array. A count of -1
    // prints count=-1 and no surfaces.
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
    {
        if (i != 0)
            out += ' ';
        AppendPointer(out, setup.color[i]);
    }
    out += " depth=";
    AppendPointer(out, setup.depth);
    out += '}';
}
void Append(std::string& out, const GfxBufferDesc& desc)
{
    AppendFormat(out, "{size=%" PRIu64 " stride=%u target=%d usage=%d flags=%u}", desc.size, desc.stride, desc.target,
                 desc.usage, desc.flags);
}
// Hashes the object's raw bytes, so a line can show that two states differ but not in which field.
template <class Description>
void AppendDescription(std::string& out, const Description& description)
{
    AppendData(out, &description, sizeof(description));
}
void Append(std::string& out, const GfxBlendState& state)
{
    AppendDescription(out, state);
}
void Append(std::string& out, const GfxDepthState& state)
{
    AppendFormat(out, "{write=%d func=%d}", state.depthWrite, state.depthFunc);
}
void Append(std::string& out, const GfxStencilState& state)
{
    AppendDescription(out, state);
}
void Append(std::string& out, const GfxRasterState& state)
{
    AppendFormat(out, "{cull=%d bias=%d slope=%g}", state.cullMode, state.depthBias, state.slopeScaledDepthBias);
}
void Append(std::string& out, const VertexChannelsLayout& layout)
{
    AppendDescription(out, layout);
}
void Append(std::string& out, const DynamicBatchVertexData& vertices)
{
    AppendFormat(out, "{stride=%u vertices=%u ", vertices.stride, vertices.vertexCount);
    // Widened before multiplying, so stride times vertex count is not computed in 32 bits.
    AppendData(out, vertices.data, std::size_t(vertices.stride) * vertices.vertexCount);
    out += '}';
}
void Append(std::string& out, const ShaderPropertySheet& sheet)
{
    // A sheet is hashed in its serialized form, which brings its values into one flat block;
    // hashing the object itself would cover its own members instead.
    std::vector<std::uint8_t> flat(sheet.GetSerializedSize());
    sheet.SerializeTo(flat.data());
    AppendFormat(out, "sheet{%d ", sheet.GetPropertyCount());
    AppendData(out, flat.data(), flat.size());
    out += '}';
}
// Written as a fixed word, so the line shows that a fence was passed but nothing about which one.
void Append(std::string& out, const JobFence&)
{
    out += "fence";
}
void Append(std::string& out, const DeviceStateRecord&)
{
    out += "state";
}
void Append(std::string& out, const GfxDevice& device)
{
    AppendPointer(out, &device);
}
// Takes every type without an overload of its own. Integers are widened to 64 bits so that one
// format fits all sizes, byte pointers count as bulk data, and other pointers are written as
// addresses. A type that fits no branch becomes {}, which hides its contents; give it an overload
// if they matter.
template <class T>
void Append(std::string& out, const T& value)
{
    if constexpr (std::is_enum_v<T>)
        AppendFormat(out, "%lld", static_cast<long long>(value));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        AppendFormat(out, "%lld", static_cast<long long>(value));
    else if constexpr (std::is_integral_v<T>)
        AppendFormat(out, "%llu", static_cast<unsigned long long>(value));
    else if constexpr (std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, std::uint8_t>)
        out += value == nullptr ? "null" : "data";
    else if constexpr (std::is_pointer_v<T> || std::is_function_v<std::remove_pointer_t<T>>)
        AppendPointer(out, reinterpret_cast<const void*>(value));
    else
        out += "{}";
}

// FormatCall("Draw", 1, true) gives Draw(1, true). Append overloads must be declared above this
// point: for arguments of global or built-in types, one declared later would not be found, and the
// general template would be used without any error.
template <class... Arguments>
std::string FormatCall(const char* name, const Arguments&... arguments)
{
    std::string line = name;
    line += '(';
    // Dropped after the first argument, so separators stand only between arguments. The comma fold
    // runs from left to right, which keeps them in call order.
    bool first = true;
    ((line += first ? "" : ", ", first = false, Append(line, arguments)), ...);
    line += ')';
    return line;
}
}  // namespace recording_detail

using recording_detail::FormatCall;

RecordingGfxDevice::RecordingGfxDevice(GfxDeviceRenderer renderer) : NullGfxDevice(renderer) {}

RecordingGfxDevice::~RecordingGfxDevice() = default;

// Takes the mutex itself, and std::mutex is not recursive, so callers must not hold it already.
void RecordingGfxDevice::Append(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.push_back(line);
}

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// recording.
std::vector<std::string> RecordingGfxDevice::GetLog() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Log;
}

void RecordingGfxDevice::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.clear();
}

int RecordingGfxDevice::CountCalls(const char* name) const
{
    // The bracket is part of the prefix, so counting SetShaders does not include lines of
    // SetShadersThreadable.
    const std::string prefix = std::string(name) + '(';
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const std::string& line : m_Log)
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

std::vector<std::uint8_t> RecordingGfxDevice::GetBufferContents(const GfxBuffer* buffer) const
{
    // The cast is unchecked: the buffer must be a MemoryGfxBuffer or null, and null gives an empty
    // result.
    const MemoryGfxBuffer* memory = static_cast<const MemoryGfxBuffer*>(buffer);
    return memory != nullptr ? memory->data : std::vector<std::uint8_t>();
}

// An unknown id and a texture recorded without data both give an empty result; HasTexture tells
// them apart.
std::vector<std::uint8_t> RecordingGfxDevice::GetTextureContents(TextureID texture) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Textures.find(texture);
    return it != m_Textures.end() ? it->second : std::vector<std::uint8_t>();
}

bool RecordingGfxDevice::HasTexture(TextureID texture) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Textures.count(texture) != 0;
}

// The general form, used when no overload below fits. Those spell their parameters as the template
// would deduce them, because on an equal match the compiler prefers the non-template. If an
// operation's argument types change, its overload can lose to this one, and arrays are then logged
// as mere addresses.
template <class... Arguments>
void RecordingGfxDevice::RecordCall(const char* name, const Arguments&... arguments)
{
    Append(FormatCall(name, arguments...));
}

void RecordingGfxDevice::RecordCall(const char* name, ShaderStage stage, const int& count,
                                    const GfxTextureBinding* const& bindings)
{
    std::string line = FormatCall(name, stage, count);
    // Removes the closing bracket so that the entries can follow inside the call. One binding with
    // unit 3, sampler 1 and texture 42 on stage 0 gives (0, 1, (3 1 42)) after the name. The
    // overloads below extend their lines in the same way.
    line.pop_back();
    for (int i = 0; bindings != nullptr && i < count; ++i)
        recording_detail::AppendFormat(line, ", (%d %d %u)", bindings[i].textureUnit, bindings[i].samplerIndex,
                                       bindings[i].textureID);
    Append(line + ')');
}

void RecordingGfxDevice::RecordCall(const char* name, GfxBuffer* const& indexBuffer,
                                    const VertexStreamSource* const& streams, const int& streamCount,
                                    const DrawBuffersRange* const& ranges, const int& rangeCount,
                                    VertexDeclaration* const& declaration, const int& flags)
{
    // The line does not follow the argument order: index buffer, declaration and flags come first,
    // then the streams and ranges. Their counts are not written but show in the number of entries.
    std::string line = FormatCall(name, indexBuffer, declaration, flags);
    line.pop_back();
    for (int i = 0; streams != nullptr && i < streamCount; ++i)
    {
        line += ", stream(";
        recording_detail::AppendPointer(line, streams[i].buffer);
        recording_detail::AppendFormat(line, " %u)", streams[i].stride);
    }
    for (int i = 0; ranges != nullptr && i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        recording_detail::AppendFormat(line, ", range(%d %u %u %u %u %u %u %u)", r.topology, r.firstIndexByte,
                                       r.indexCount, r.baseVertex, r.firstVertex, r.vertexCount, r.instanceCount,
                                       r.baseInstance);
    }
    Append(line + ')');
}

void RecordingGfxDevice::RecordCall(const char* name, const GfxBufferDesc& desc, const void* const& data,
                                    const std::uint32_t& flags)
{
    std::string line = FormatCall(name, desc);
    line.pop_back();
    line += ", ";
    // The length comes from the description, so data that is not null must hold at least desc.size
    // bytes.
    recording_detail::AppendData(line, data, static_cast<std::size_t>(desc.size));
    recording_detail::AppendFormat(line, ", %u)", flags);
    Append(line);
}

void RecordingGfxDevice::RecordCall(const char* name, GfxBuffer* const& buffer, const void* const& data,
                                    const std::uint32_t& flags)
{
    std::string line = FormatCall(name, buffer);
    line.pop_back();
    line += ", ";
    // No size is passed, so the buffer's own size is used and the data must cover all of it. With
    // a null buffer nothing is read, and the hash is that of zero bytes.
    recording_detail::AppendData(line, data, buffer != nullptr ? static_cast<std::size_t>(buffer->GetDesc().size) : 0);
    recording_detail::AppendFormat(line, ", %u)", flags);
    Append(line);
}

void RecordingGfxDevice::RecordCall(const char* name, GfxBuffer* const& buffer, const std::size_t& bytesWritten)
{
    // Logged after the write landed in RAM: the line carries the contents.
    std::string line = FormatCall(name, buffer, bytesWritten);
    line.pop_back();
    line += ", ";
    // The whole buffer is hashed and not just the bytes reported as written, so earlier contents
    // affect the line too.
    const MemoryGfxBuffer* memory = static_cast<const MemoryGfxBuffer*>(buffer);
    recording_detail::AppendData(line, memory != nullptr ? memory->data.data() : nullptr,
                                 memory != nullptr ? memory->data.size() : 0);
    Append(line + ')');
}

void RecordingGfxDevice::RecordCall(const char* name, const TextureID& texture, const TextureDimensionValue& dimension,
                                    const std::uint8_t* const& data, const int& dataSize, const int& width,
                                    const int& height, const TextureFormatValue& format, const int& mipCount,
                                    const std::uint32_t& uploadFlags, const int& lightmapFormat, const int& colorSpace)
{
    std::string line = FormatCall(name, texture, dimension);
    line.pop_back();
    line += ", ";
    // Null data or a size of 0 or less counts as no bytes, while the line still shows the size as
    // it was passed.
    const std::size_t size = data != nullptr && dataSize > 0 ? static_cast<std::size_t>(dataSize) : 0;
    recording_detail::AppendData(line, data, size);
    recording_detail::AppendFormat(line, ", %d, %d, %d, %d, %d, %u, %d, %d)", dataSize, width, height, format, mipCount,
                                   uploadFlags, lightmapFormat, colorSpace);
    Append(line);
    // Locked only now, because Append above has taken and released the same mutex.
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces whatever an earlier upload left under this id. Without data the entry is still
    // created, but empty, so HasTexture answers true.
    m_Textures[texture].assign(data, data + size);
}

void RecordingGfxDevice::RecordCall(const char* name, const TextureID& texture)
{
    Append(FormatCall(name, texture));
    // This overload serves every operation whose sole argument is a texture id, so the name
    // decides. It must match the operation's name in the list exactly, or the stored copy would
    // stay after the deletion.
    if (std::strcmp(name, "DeleteTexture") == 0)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Textures.erase(texture);
    }
}

// Strips the brackets from an argument list: applied to (a, b) it leaves a, b.
#define OMBRA_GFX_UNPACK(...) __VA_ARGS__
// The extra macro level is needed so that the unpacked list is expanded before it is passed on.
// __VA_OPT__ drops the comma when an operation has no arguments, which leaves just the name.
#define OMBRA_GFX_RECORD_CALL_I(Name, ...) RecordCall(#Name __VA_OPT__(, ) __VA_ARGS__)
#define OMBRA_GFX_RECORD_CALL(Name, Args) OMBRA_GFX_RECORD_CALL_I(Name, OMBRA_GFX_UNPACK Args)
// Each state-changing operation: log, then the null device's behaviour.
#define OMBRA_GFX_RECORDING_DEFINE_State(Ret, Name, Params, Args) \
    Ret RecordingGfxDevice::Name Params                           \
    {                                                             \
        OMBRA_GFX_RECORD_CALL(Name, Args);                        \
        return NullGfxDevice::Name Args;                          \
    }
// Query and Quiet operations expand to nothing here, so these macros give them no log line.
#define OMBRA_GFX_RECORDING_DEFINE_Query(Ret, Name, Params, Args)
#define OMBRA_GFX_RECORDING_DEFINE_Quiet(Ret, Name, Params, Args)
// Pastes the Log word of a list entry onto the macro name to choose one of the three forms above;
// Kind and Value are not used.
#define OMBRA_GFX_RECORDING_DEFINE(Kind, Log, Ret, Name, Params, Args, Value) \
    OMBRA_GFX_RECORDING_DEFINE_##Log(Ret, Name, Params, Args)
// Expands the shared operation list into one method per State entry. Logging comes first in each,
// so RecordCall sees buffers as they were before the null device acts.
OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_RECORDING_DEFINE)
#undef OMBRA_GFX_RECORDING_DEFINE

void RecordingGfxDevice::NotifyRenderThreadBinding(bool isRenderThread)
{
    NullGfxDevice::NotifyRenderThreadBinding(isRenderThread);
}

void RecordingGfxDevice::SetShadersThreadable(GpuProgram* const* programs,
                                              const GpuProgramParameters* const* parameters,
                                              const std::uint8_t* const* parameterBlocks)
{
    // Written by hand to log one program address per stage. Layouts and parameter blocks are
    // passed on but not logged, so a change in values alone does not show in the line.
    std::string line = "SetShadersThreadable(";
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stage != 0)
            line += ", ";
        recording_detail::AppendPointer(line, programs != nullptr ? programs[stage] : nullptr);
    }
    Append(line + ')');
    NullGfxDevice::SetShadersThreadable(programs, parameters, parameterBlocks);
}

// Numbers run across all lines in order of first appearance. The lines Draw(0x7f10, 0x7f20) and
// Draw(0x7f20) become Draw(#1, #2) and Draw(#2), so it still shows where the same object is used
// again.
std::vector<std::string> CanonicalizeGfxTrace(const std::vector<std::string>& lines)
{
    // Static, so the pattern is compiled once. It matches lower-case digits only, as AppendPointer
    // writes them.
    static const std::regex address("0x[0-9a-f]+");
    std::unordered_map<std::string, int> numbers;
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const std::string& line : lines)
    {
        std::string out;
        auto begin = std::sregex_iterator(line.begin(), line.end(), address);
        std::size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it)
        {
            out.append(line, last, static_cast<std::size_t>(it->position()) - last);
            // The new number is worked out before the insertion, so the first address gets 1. For
            // a known address emplace changes nothing and returns the existing entry.
            auto inserted = numbers.emplace(it->str(), static_cast<int>(numbers.size()) + 1);
            out += '#' + std::to_string(inserted.first->second);
            last = static_cast<std::size_t>(it->position() + it->length());
        }
        // Copies what follows the last address, or the whole line when it contains none.
        out.append(line, last, std::string::npos);
        result.push_back(std::move(out));
    }
    return result;
}
