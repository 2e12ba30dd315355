// Sections: names of values; objects and their numbering; attachments and
// bound state; the three kinds of pass; the buffers.

#include "Platform/Metal/MetalTrace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalPixelFormats.h"

namespace metal
{
namespace
{
// --- names of values -------------------------------------------------------------------

constexpr const char* kLoadActions[] = {"dontcare", "load", "clear"};
// The name tables here are indexed by the numeric value of their enum in MetalTypes.h, so the
// entries must keep the order of the enumerators. An enumerator inserted in the middle there,
// without a name at the same place here, would shift the names after it.
constexpr const char* kStoreActions[] = {"dontcare", "store", "resolve", "store+resolve"};
constexpr const char* kPrimitives[] = {"points", "lines", "linestrip", "triangles", "tristrip"};
constexpr const char* kCullModes[] = {"none", "front", "back"};
// Runs from Never = 0 to Always = 7; the depth-stencil line uses it for the depth test and for
// both stencil faces.
constexpr const char* kCompares[] = {"never",   "less",     "equal",        "lessequal",
                                     "greater", "notequal", "greaterequal", "always"};

// The table's length N is deduced from the array, so the bounds check follows the table when it
// grows. A value without an entry gives "?" instead of a read past the end: store action 3 gives
// "store+resolve", 4 would give "?".
template <std::size_t N, class Enum>
const char* NameOf(const char* const (&names)[N], Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "?";
}

// The attribute lets the compiler check the arguments against the format string (parameter 1, with
// the values from parameter 2 on). It stands on a separate declaration because it can't follow the
// parameter list of a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // One call yields at most 255 characters and the terminator; vsnprintf cuts off the rest.
    // Parts of free length, such as labels, function names and lists of bindings, are therefore
    // joined as std::string around the calls and not passed through them.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

const char* PixelFormatName(MTLPixelFormat format)
{
    return GetPixelFormatInfo(format).name;
}

// --- objects and their numbering ---------------------------------------------------------

// An object's creation number between two markers (a pooled object's with a
// third marker first); the last step replaces each by its rank among the
// numbers of the trace, a pooled one by its rank of first appearance.
constexpr char kOpen = '\x01';
constexpr char kClose = '\x02';
// Follows kOpen directly, so the last step can tell a pooled object from the text alone, without
// its label or the options. Pass labels and function names enter the lines unescaped and must not
// contain these three characters.
constexpr char kPooled = '\x03';

// The options of the trace being made on this thread.
thread_local const MetalTraceOptions* t_Options = nullptr;

// Decides by label at the moment the name is written. With no trace being made on this thread
// there are no prefixes, and nothing counts as pooled.
bool IsPooled(const MTLObject& object)
{
    if (t_Options == nullptr)
        return false;
    const std::string& label = object.GetLabel();
    // Searching backwards from position 0 can only match at the start, which makes this a test for
    // a prefix. An empty prefix is skipped because it would match any label and take all objects
    // out of the normal numbering.
    for (const std::string& prefix : t_Options->pooledLabelPrefixes)
        if (!prefix.empty() && label.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Writes a provisional name: object 57 becomes kOpen, "57", kClose, with kPooled after kOpen if it
// is pooled. The final "#n" can't be given yet, since an object named later in the trace may have
// been made earlier. A null object has no number and reads "null" at once.
std::string Name(const MTLDeviceChild* object)
{
    if (object == nullptr)
        return "null";
    return kOpen + std::string(IsPooled(*object) ? 1 : 0, kPooled) + std::to_string(object->GetCreationNumber()) +
           kClose;
}

// Converts to the common base pointer so that textures, buffers, states and samplers go through
// the one overload above, the null case included.
template <class T>
std::string Name(const Ref<T>& object)
{
    return Name(static_cast<const MTLDeviceChild*>(object.Get()));
}

// Works in two passes over the finished lines: the first collects the creation numbers in the
// marks, the second writes each line again with the ranks in their place. Both need well-formed
// marks, with kClose after each kOpen and only digits between them and the optional kPooled.
std::vector<std::string> Renumbered(const std::vector<std::string>& lines)
{
    // The set sorts the numbers and drops repeats, so walking it gives creation order whatever the
    // order in the text. The pooled map instead hands out ranks while the lines are read, which
    // gives order of appearance.
    std::set<std::uint64_t> numbers;
    std::map<std::uint64_t, std::size_t> pooledRank;
    for (const std::string& line : lines)
        for (std::size_t at = line.find(kOpen); at != std::string::npos; at = line.find(kOpen, at + 1))
        {
            const bool pooled = line[at + 1] == kPooled;
            const std::size_t first = at + (pooled ? 2 : 1);
            const std::uint64_t number = std::stoull(line.substr(first, line.find(kClose, at) - first));
            // The rank is taken from the size before the insertion, and emplace leaves a known
            // number alone. Pooled numbers 90, 12, 90 therefore get ranks 1 and 2, with the second
            // 90 still at 1.
            if (pooled)
                pooledRank.emplace(number, pooledRank.size() + 1);
            else
                numbers.insert(number);
        }
    // Numbers 12, 15 and 40 become 1, 2 and 3, so gaps left by objects the trace doesn't name
    // disappear.
    std::map<std::uint64_t, std::size_t> rank;
    for (const std::uint64_t number : numbers)
        rank.emplace(number, rank.size() + 1);
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const std::string& line : lines)
    {
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] != kOpen)
            {
                out += line[i];
                continue;
            }
            const std::size_t end = line.find(kClose, i);
            const bool pooled = line[i + 1] == kPooled;
            const std::size_t first = i + (pooled ? 2 : 1);
            const std::uint64_t number = std::stoull(line.substr(first, end - first));
            out += pooled ? "pooled#" + std::to_string(pooledRank[number]) : "#" + std::to_string(rank[number]);
            // Leaves i on kClose; the loop's increment then steps past it to the text after the
            // mark.
            i = end;
        }
        result.push_back(std::move(out));
    }
    return result;
}

// Condenses inline bytes to eight hex digits: xor with the byte first, then multiply, wrapping
// modulo 2^32. The order of the two steps matters, as swapping them would change the hashes in the
// expected traces.
std::uint32_t Fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

// --- attachments and bound state ---------------------------------------------------------

std::string Texture(const Ref<MTLTexture>& texture)
{
    if (!texture)
        return "null";
    // Gives, for example, "#1 RGBA8Unorm 8x4"; the sample count follows as " x4" only for a
    // multisampled texture.
    return Name(texture) +
           Format(" %s %ux%u", PixelFormatName(texture->GetPixelFormat()), texture->GetWidth(), texture->GetHeight()) +
           (texture->GetSampleCount() > 1 ? Format(" x%u", texture->GetSampleCount()) : std::string());
}

// Builds one " what=..." part of a pass header. The caller passes the clear value already
// formatted, because colour, depth and stencil each have their own kind, and it is printed only
// when the load action uses it.
std::string Attachment(const char* what, const AttachmentRecord& record, const std::string& clear)
{
    std::string text = std::string(" ") + what + "=" + Texture(record.texture);
    // The position is left out when level, slice and plane are all zero; if one of them is set,
    // all three are printed.
    if (record.level != 0 || record.slice != 0 || record.depthPlane != 0)
        text += Format(" level %u slice %u plane %u", record.level, record.slice, record.depthPlane);
    text +=
        std::string(" ") + NameOf(kLoadActions, record.loadAction) + "/" + NameOf(kStoreActions, record.storeAction);
    if (record.loadAction == MTLLoadAction::Clear)
        text += " " + clear;
    if (record.resolveTexture)
        text += " resolve " + Texture(record.resolveTexture);
    return text;
}

// Lists the occupied slots on one line, or returns an empty string when there are none, which the
// callers take as "no line".
std::string Buffers(const char* stage, const std::array<BufferBinding, kMaxBufferArguments>& bindings)
{
    std::string text;
    for (std::size_t i = 0; i < bindings.size(); ++i)
    {
        const BufferBinding& binding = bindings[i];
        // A bound buffer takes precedence over inline bytes in the same slot. Slot 0 with a buffer
        // at offset 32 reads "0=#5+32"; slot 1 with four inline bytes reads "1=bytes(4:5734a87d)",
        // the hash for the bytes 1, 2, 3, 4.
        if (binding.buffer)
            text += Format(" %zu=", i) + Name(binding.buffer) + Format("+%u", binding.offset);
        else if (!binding.bytes.empty())
            text += Format(" %zu=bytes(%zu:%08x)", i, binding.bytes.size(), Fnv1a(binding.bytes));
    }
    return text.empty() ? std::string() : std::string("      ") + stage + " buffers" + text;
}

// Counterpart of Buffers for slots that hold just an object, used for textures and samplers; again
// an empty result means no line.
template <std::size_t N, class T>
std::string Bound(const char* what, const std::array<Ref<T>, N>& objects)
{
    std::string text;
    for (std::size_t i = 0; i < N; ++i)
        if (objects[i])
            text += Format(" %zu=", i) + Name(objects[i]);
    return text.empty() ? std::string() : std::string("      ") + what + text;
}

// The pipeline and depth-stencil states the first time the trace meets them.
struct SeenStates
{
    std::set<const void*> seen;

    // True once for each address and never for null. Addresses can stand for identity only because
    // the records keep the states alive while the trace is made.
    bool First(const void* state) { return state != nullptr && seen.insert(state).second; }
};

// The full description, printed once per trace; the draws then refer to the pipeline by its
// number.
std::string PipelineSettings(const MTLRenderPipelineState& pipeline)
{
    const MTLRenderPipelineSettings& s = pipeline.GetSettings();
    std::string text = "    pipeline " + Name(&pipeline) + ": vertex " + s.vertexFunction + ", fragment " +
                       (s.fragmentFunction.empty() ? "none" : s.fragmentFunction);
    for (std::size_t i = 0; i < s.colorAttachments.size(); ++i)
    {
        // An attachment without a pixel format is unused and is passed over, but the others keep
        // their own index, so color2 can follow color0.
        const auto& color = s.colorAttachments[i];
        if (color.pixelFormat == MTLPixelFormat::Invalid)
            continue;
        text += Format(", color%zu %s mask %u", i, PixelFormatName(color.pixelFormat), unsigned(color.writeMask));
        // Factors and operations print as their enum numbers, colour before the slash and alpha
        // after it. Source-alpha blending with Add reads "blend 4 5 0". The casts are needed
        // because scoped enums don't turn into the unsigned that %u expects.
        if (color.blendingEnabled)
            text += Format(" blend %u %u %u / %u %u %u", unsigned(color.sourceRGBBlendFactor),
                           unsigned(color.destinationRGBBlendFactor), unsigned(color.rgbBlendOperation),
                           unsigned(color.sourceAlphaBlendFactor), unsigned(color.destinationAlphaBlendFactor),
                           unsigned(color.alphaBlendOperation));
    }
    if (s.depthAttachmentPixelFormat != MTLPixelFormat::Invalid)
        text += std::string(", depth ") + PixelFormatName(s.depthAttachmentPixelFormat);
    if (s.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid)
        text += std::string(", stencil ") + PixelFormatName(s.stencilAttachmentPixelFormat);
    text += Format(", samples %u", s.sampleCount);
    if (s.hasVertexDescriptor)
    {
        // An attribute reads index:format@offset/buffer. Attribute 0 as Float3 (value 21) at
        // offset 12 of buffer 1 gives " 0:21@12/1". Attributes without a format and layouts with a
        // zero stride are left out.
        text += ", attributes";
        for (std::size_t i = 0; i < s.attributes.size(); ++i)
            if (s.attributes[i].format != MTLVertexFormat::Invalid)
                text += Format(" %zu:%u@%u/%u", i, unsigned(s.attributes[i].format), s.attributes[i].offset,
                               s.attributes[i].bufferIndex);
        text += ", strides";
        for (std::size_t i = 0; i < s.layouts.size(); ++i)
            if (s.layouts[i].stride != 0)
                text += Format(" %zu:%u", i, s.layouts[i].stride);
    }
    return text;
}

std::string DepthStencilSettings(const MTLDepthStencilState& state)
{
    const MTLDepthStencilSettings& s = state.GetSettings();
    return "    depth-stencil " + Name(&state) + ": depth " + NameOf(kCompares, s.depthCompareFunction) +
           (s.depthWriteEnabled ? " write" : " no write") + ", stencil " + NameOf(kCompares, s.front.compare) + "/" +
           NameOf(kCompares, s.back.compare);
}

// Has to run before the draw's own lines are added, so that a state is described above its first
// use.
void DescribeState(const RenderStateRecord& state, SeenStates& seen, std::vector<std::string>& lines)
{
    if (state.pipeline && seen.First(state.pipeline.Get()))
        lines.push_back(PipelineSettings(*state.pipeline));
    if (state.depthStencil && seen.First(state.depthStencil.Get()))
        lines.push_back(DepthStencilSettings(*state.depthStencil));
}

// Adds the state line and up to six lines of bindings for one draw. The full set is printed for
// each draw, not the difference from the one before, so a draw can be read alone.
void StateOfDraw(const RenderStateRecord& state, std::vector<std::string>& lines)
{
    const MTLViewport& v = state.viewport;
    // Only origin and size of the viewport are printed; a change of znear or zfar alone doesn't
    // show in the trace.
    std::string text = "      pipeline " + Name(state.pipeline) + ", depth-stencil " + Name(state.depthStencil) +
                       Format(", viewport (%g %g %g %g)", v.originX, v.originY, v.width, v.height);
    if (state.scissor)
        text += Format(", scissor (%u %u %u %u)", state.scissor->x, state.scissor->y, state.scissor->width,
                       state.scissor->height);
    text += std::string(", cull ") + NameOf(kCullModes, state.cullMode) +
            (state.frontFacingWinding == MTLWinding::Clockwise ? " cw" : " ccw");
    if (state.depthBias != 0.0f || state.depthSlopeScale != 0.0f)
        text += Format(", bias %g slope %g", state.depthBias, state.depthSlopeScale);
    lines.push_back(text);
    // The lines come in this fixed order, which the expected traces depend on. Elements of an
    // initializer list are const, so the loop takes a copy, which can then be moved into the
    // result.
    for (std::string bound :
         {Buffers("vertex", state.vertexBuffers), Buffers("fragment", state.fragmentBuffers),
          Bound("vertex textures", state.vertexTextures), Bound("fragment textures", state.fragmentTextures),
          Bound("vertex samplers", state.vertexSamplers), Bound("fragment samplers", state.fragmentSamplers)})
        if (!bound.empty())
            lines.push_back(std::move(bound));
}

// --- the three kinds of pass -------------------------------------------------------------

std::string Draw(const DrawRecord& draw)
{
    const char* primitive = NameOf(kPrimitives, draw.primitiveType);
    // Start and count are joined by a plus sign: "vertices 0+4" means four vertices from vertex 0.
    // For indirect draws the counts lie in a GPU buffer that isn't read, so the line names that
    // buffer and the offset instead.
    switch (draw.kind)
    {
    case DrawRecord::Kind::Primitives:
        return Format("    draw %s vertices %u+%u instances %u", primitive, draw.vertexStart, draw.vertexCount,
                      draw.instanceCount);
    case DrawRecord::Kind::IndexedPrimitives:
        return Format("    draw %s indices %u (%s) from ", primitive, draw.indexCount,
                      draw.indexType == MTLIndexType::UInt16 ? "16-bit" : "32-bit") +
               Name(draw.indexBuffer) +
               Format("+%u base vertex %d instances %u", draw.indexBufferOffset, draw.baseVertex, draw.instanceCount);
    case DrawRecord::Kind::PrimitivesIndirect:
        return Format("    draw %s indirect from ", primitive) + Name(draw.indirectBuffer) +
               Format("+%u", draw.indirectBufferOffset);
    case DrawRecord::Kind::IndexedPrimitivesIndirect:
        return Format("    draw %s indexed indirect from ", primitive) + Name(draw.indirectBuffer) +
               Format("+%u indices ", draw.indirectBufferOffset) + Name(draw.indexBuffer);
    }
    // Reached only by a kind outside the four cases.
    return "    draw ?";
}

// Puts all attachments on the header line, then gives each draw up to three groups of lines:
// states met for the first time, the draw itself, and its bindings.
void DescribeRender(const RenderPassRecord& pass, SeenStates& seen, std::vector<std::string>& lines)
{
    std::string header = "render pass" + (pass.label.empty() ? std::string() : " \"" + pass.label + "\"");
    for (std::size_t i = 0; i < pass.colorAttachments.size(); ++i)
    {
        const AttachmentRecord& color = pass.colorAttachments[i];
        if (!color.texture)
            continue;
        const MTLClearColor& c = color.clearColor;
        // The formatted name is a temporary that lives to the end of this full expression, so its
        // c_str() is valid throughout the call.
        header +=
            Attachment(Format("color%zu", i).c_str(), color, Format("(%g %g %g %g)", c.red, c.green, c.blue, c.alpha));
    }
    if (pass.depthAttachment.texture)
        header += Attachment("depth", pass.depthAttachment, Format("%g", pass.depthAttachment.clearDepth));
    if (pass.stencilAttachment.texture)
        header += Attachment("stencil", pass.stencilAttachment, Format("%u", pass.stencilAttachment.clearStencil));
    lines.push_back(header + Format(", %zu draws", pass.draws.size()));
    for (const DrawRecord& draw : pass.draws)
    {
        DescribeState(draw.state, seen, lines);
        lines.push_back(Draw(draw));
        StateOfDraw(draw.state, lines);
    }
}

void DescribeCompute(const ComputePassRecord& pass, std::vector<std::string>& lines)
{
    lines.push_back("compute pass" + (pass.label.empty() ? std::string() : " \"" + pass.label + "\"") +
                    Format(", %zu dispatches", pass.dispatches.size()));
    for (const DispatchRecord& dispatch : pass.dispatches)
    {
        // Compute pipelines appear by number only; their settings aren't described as those of
        // render pipelines are. The groups read as threadgroups "of" threads per threadgroup.
        std::string text =
            "    dispatch " + Name(dispatch.state.pipeline) +
            Format(" groups %ux%ux%u of %ux%ux%u", dispatch.threadgroups.width, dispatch.threadgroups.height,
                   dispatch.threadgroups.depth, dispatch.threadsPerThreadgroup.width,
                   dispatch.threadsPerThreadgroup.height, dispatch.threadsPerThreadgroup.depth);
        lines.push_back(text);
        for (std::string bound : {Buffers("", dispatch.state.buffers), Bound("textures", dispatch.state.textures)})
            if (!bound.empty())
                lines.push_back(std::move(bound));
    }
}

// A record holds exactly one of the alternatives, so the order of the tests has no effect on the
// result.
std::string Blit(const BlitRecord& record)
{
    if (const auto* copy = std::get_if<CopyTextureRecord>(&record))
        return "    copy texture " + Name(copy->source) +
               Format(" level %u slice %u", copy->sourceLevel, copy->sourceSlice) + " to " + Name(copy->destination) +
               Format(" level %u slice %u, %ux%u", copy->destinationLevel, copy->destinationSlice,
                      copy->sourceSize.width, copy->sourceSize.height);
    if (const auto* upload = std::get_if<CopyBufferToTextureRecord>(&record))
        return "    copy buffer " + Name(upload->source) + Format("+%u", upload->sourceOffset) + " to texture " +
               Name(upload->destination) +
               Format(" level %u slice %u, %ux%u", upload->destinationLevel, upload->destinationSlice,
                      upload->sourceSize.width, upload->sourceSize.height);
    if (const auto* download = std::get_if<CopyTextureToBufferRecord>(&record))
        return "    copy texture " + Name(download->source) + " to buffer " + Name(download->destination) +
               Format("+%u, %ux%u", download->destinationOffset, download->sourceSize.width,
                      download->sourceSize.height);
    if (const auto* copy = std::get_if<CopyBufferRecord>(&record))
        return "    copy buffer " + Name(copy->source) + Format("+%u", copy->sourceOffset) + " to " +
               Name(copy->destination) + Format("+%u, %u bytes", copy->destinationOffset, copy->size);
    if (const auto* fill = std::get_if<FillBufferRecord>(&record))
        return "    fill " + Name(fill->buffer) +
               Format("+%u, %u bytes of %u", fill->offset, fill->length, fill->value);
    if (const auto* mips = std::get_if<GenerateMipmapsRecord>(&record))
        return "    mipmaps of " + Name(mips->texture);
    return "    ?";
}

void DescribeBlit(const BlitPassRecord& pass, std::vector<std::string>& lines)
{
    lines.push_back("blit pass" + (pass.label.empty() ? std::string() : " \"" + pass.label + "\"") +
                    Format(", %zu commands", pass.commands.size()));
    for (const BlitRecord& record : pass.commands)
        lines.push_back(Blit(record));
}
}  // namespace

// --- the buffers --------------------------------------------------------------------------

std::vector<std::string> DescribeCommandBuffers(const std::vector<const MTLCommandBuffer*>& buffers,
                                                const MetalTraceOptions& options)
{
    // Name reaches the options through this thread-local pointer, which spares each function in
    // between a parameter. It refers to the caller's object and is valid only during this call.
    t_Options = &options;
    std::vector<std::string> lines;
    // Shared by all the buffers, so a pipeline used in two of them is described in the first only.
    // A new call starts with an empty set and describes it again.
    SeenStates seen;
    for (const MTLCommandBuffer* buffer : buffers)
    {
        if (buffer == nullptr)
            continue;
        lines.push_back("command buffer " + Name(buffer) + Format(", %zu passes", buffer->GetPasses().size()));
        for (const PassRecord& pass : buffer->GetPasses())
        {
            if (const auto* render = std::get_if<RenderPassRecord>(&pass))
                DescribeRender(*render, seen, lines);
            else if (const auto* compute = std::get_if<ComputePassRecord>(&pass))
                DescribeCompute(*compute, lines);
            else if (const auto* blit = std::get_if<BlitPassRecord>(&pass))
                DescribeBlit(*blit, lines);
        }
    }
    t_Options = nullptr;
    // Needs no options any more, since the marks already say which objects are pooled. Ranking all
    // lines together gives an object the same name in each buffer that uses it.
    return Renumbered(lines);
}

}  // namespace metal
