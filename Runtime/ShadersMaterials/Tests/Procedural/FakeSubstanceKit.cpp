/*
 * Plays a procedural texture kit in memory: a package is a short text naming a registered graph,
 * linking turns it into a small byte format, and rendering fills each output with one repeated
 * byte. Identifiers travel from PushAssemblyMemory through Link and InitHandle to
 * StartComputation, which hands finished images to the callbacks given to CreateContext, so that
 * call has to come first. Each output keeps the graph's own identifier beside it, and the pixels
 * show their source even after a rename or shuffle. One mutex guards the graphs, scripted failures
 * and records; Append and Scripted take it themselves, so they are called without it held.
 */
#include "Runtime/ShadersMaterials/Tests/Procedural/FakeSubstanceKit.h"

#include <cstring>

#include "Runtime/ShadersMaterials/Procedural/SubstanceInput.h"
#include "Runtime/Textures/Image/Image.h"

// The kit's handles, as this fake keeps them.
struct SubstanceKitContext
{
    int unused = 0;
};

struct SubstanceKitLinkerContext
{
    // Null until SetLinkerCallback is called; identifiers are still renamed before that, but
    // nobody is told.
    SubstanceKitCallbacks* callbacks = nullptr;
};

struct SubstanceKitLinkerHandle
{
    SubstanceKitLinkerContext* context = nullptr;
    // Inputs and outputs share this one set, so an input whose number equals an earlier output's
    // is renamed as well.
    std::set<uint32_t> used;
    // Kept in push order, which becomes the index order that GetInputIdentifier reports after
    // linking.
    std::vector<uint32_t> inputs;
    std::map<uint32_t, uint32_t> origin;  // linker output identifier -> the graph's
    // Empty means that no selection was made, and Link then keeps all outputs.
    std::set<uint32_t> selected;
    // Each push overwrites it, so a link of several packages takes size and format from the last
    // one.
    procedural_test::FakeGraph format;
    // Owns the bytes that Link returns a pointer to. They are replaced by the next Link and go
    // away with the handle.
    std::vector<uint8_t> linked;
};

struct SubstanceKitHandle
{
    std::vector<uint32_t> inputs;
    std::map<uint32_t, uint32_t> origin;
    // Outputs waiting for StartComputation, which empties the list whether it succeeds or reports
    // a scripted failure.
    std::vector<uint32_t> pending;
    procedural_test::FakeGraph format;
};

namespace procedural_test
{
namespace
{
constexpr char kGraphPrefix[] = "graph:";
constexpr char kLinkedMagic[] = "LINK";

// Appends the four bytes in the machine's own order. Get reads them back the same way, so linked
// bytes are meant for the same kind of machine.
void Put(std::vector<uint8_t>& bytes, uint32_t value)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + 4);
}

// Returns false when fewer than four bytes are left, with cursor and value unchanged. Comparing
// the distance avoids forming a pointer past the end.
bool Get(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    std::memcpy(&value, cursor, 4);
    cursor += 4;
    return true;
}
}  // namespace

// A graph named "wood" becomes the ten bytes of "graph:wood", without a terminator.
// PushAssemblyMemory cuts the prefix off again to find the graph.
std::vector<uint8_t> FakeSubstanceKit::PackageBytes(const std::string& graph)
{
    const std::string text = kGraphPrefix + graph;
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A name used again replaces the graph, but handles that already pushed the old one keep their
// copy.
void FakeSubstanceKit::AddGraph(const std::string& name, const FakeGraph& graph)
{
    std::lock_guard lock(m_Mutex);
    m_Graphs[name] = graph;
}

// The code is returned at each later call of the operation until another one is set; 0 lifts the
// failure. SelectOutputs goes by two names, "SelectClear" and "SelectOne".
void FakeSubstanceKit::FailWith(const std::string& operation, uint32_t code)
{
    std::lock_guard lock(m_Mutex);
    m_Failures[operation] = code;
}

std::vector<std::string> FakeSubstanceKit::Log() const
{
    std::lock_guard lock(m_Mutex);
    return m_Log;
}

int FakeSubstanceKit::Count(const std::string& prefix) const
{
    std::lock_guard lock(m_Mutex);
    int count = 0;
    // Searching backwards from position 0 can match just the start of the line, so "Compute("
    // counts computations of any size. An empty prefix counts every line.
    for (const std::string& line : m_Log)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

std::vector<FakeInputSet> FakeSubstanceKit::InputsSet() const
{
    std::lock_guard lock(m_Mutex);
    return m_Inputs;
}

std::vector<SubstanceHardwareResources> FakeSubstanceKit::HardwareSwitches() const
{
    std::lock_guard lock(m_Mutex);
    return m_Switches;
}

std::vector<SubstanceOutputShuffle> FakeSubstanceKit::Shuffles() const
{
    std::lock_guard lock(m_Mutex);
    return m_Shuffles;
}

int FakeSubstanceKit::Computations() const
{
    std::lock_guard lock(m_Mutex);
    return m_Computations;
}

int FakeSubstanceKit::LiveHandles() const
{
    std::lock_guard lock(m_Mutex);
    return m_LiveHandles;
}

// Clears the records of calls only. Graphs, scripted failures, the computation count and the live
// handle count stay, so compare computations as a difference across this call.
void FakeSubstanceKit::ClearLog()
{
    std::lock_guard lock(m_Mutex);
    m_Log.clear();
    m_Inputs.clear();
    m_Switches.clear();
    m_Shuffles.clear();
}

// Returns 0 when nothing is scripted, which is also the success code, so callers can test the
// result directly.
uint32_t FakeSubstanceKit::Scripted(const std::string& operation)
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Failures.find(operation);
    return found != m_Failures.end() ? found->second : 0;
}

void FakeSubstanceKit::Append(const std::string& line)
{
    std::lock_guard lock(m_Mutex);
    m_Log.push_back(line);
}

// --- context and linking ---------------------------------------------------------------------

uint32_t FakeSubstanceKit::CreateContext(SubstanceKitCallbacks& callbacks, AllocateFunction allocate,
                                         SubstanceKitContext*& context)
{
    // Only the address is stored, and StartComputation uses it later, so the callbacks must
    // outlive the rendering.
    m_Callbacks = &callbacks;
    m_Allocate = allocate;
    context = new SubstanceKitContext;
    return 0;
}

void FakeSubstanceKit::ReleaseContext(SubstanceKitContext* context)
{
    delete context;
}

uint32_t FakeSubstanceKit::CreateLinkerContext(uint32_t apiVersion, uint32_t flags, SubstanceKitLinkerContext*& context)
{
    // The call is logged before the scripted failure is looked up, so refused calls show in the
    // log too.
    Append("CreateLinkerContext(" + std::to_string(apiVersion) + ", " + std::to_string(flags) + ")");
    if (const uint32_t code = Scripted("CreateLinkerContext"))
        return code;
    context = new SubstanceKitLinkerContext;
    return 0;
}

void FakeSubstanceKit::ReleaseLinkerContext(SubstanceKitLinkerContext* context)
{
    delete context;
}

uint32_t FakeSubstanceKit::SetLinkerCallback(SubstanceKitLinkerContext* context, int kind,
                                             SubstanceKitCallbacks& callbacks)
{
    Append("SetLinkerCallback(" + std::to_string(kind) + ")");
    context->callbacks = &callbacks;
    return 0;
}

uint32_t FakeSubstanceKit::CreateLinkerHandle(SubstanceKitLinkerContext* context, SubstanceKitLinkerHandle*& handle)
{
    handle = new SubstanceKitLinkerHandle;
    // The handle keeps the context rather than its callbacks, so callbacks set after this point
    // still take effect.
    handle->context = context;
    return 0;
}

void FakeSubstanceKit::ReleaseLinkerHandle(SubstanceKitLinkerHandle* handle)
{
    delete handle;
}

uint32_t FakeSubstanceKit::PushAssemblyMemory(SubstanceKitLinkerHandle* handle, const void* bytes, size_t size)
{
    // The bytes carry no terminator, so the text is built from the explicit size.
    const std::string text(static_cast<const char*>(bytes), size);
    Append("PushAssemblyMemory(" + text + ")");
    if (const uint32_t code = Scripted("PushAssemblyMemory"))
        return code;
    if (text.rfind(kGraphPrefix, 0) != 0)
        return 2;
    FakeGraph graph;
    {
        std::lock_guard lock(m_Mutex);
        auto found = m_Graphs.find(text.substr(sizeof(kGraphPrefix) - 1));
        if (found == m_Graphs.end())
            return 2;
        // The graph is copied under the lock, so the renaming and the collision callback below run
        // without it.
        graph = found->second;
    }
    handle->format = graph;
    // A graph pushed again is a new instance: its identifiers are renamed.
    auto instance = [&](uint32_t id, int kind) {
        // Pushing a graph with output 10 twice keeps 10 the first time. The second time a fresh
        // identifier is taken, the callback learns of 10 and its replacement, and the replacement
        // maps back to 10.
        uint32_t own = id;
        if (!handle->used.insert(id).second)
        {
            own = Fresh();
            handle->used.insert(own);
            if (handle->context != nullptr && handle->context->callbacks != nullptr)
                handle->context->callbacks->OnIdentifierCollision(kind, id, own);
        }
        return own;
    };
    // Outputs go first, as kind 0, then inputs as kind 1. Where both use one number, it is the
    // input that gets renamed.
    for (uint32_t output : graph.outputs)
        handle->origin[instance(output, 0)] = output;
    for (uint32_t input : graph.inputs)
        handle->inputs.push_back(instance(input, 1));
    return 0;
}

uint32_t FakeSubstanceKit::ShuffleOutput(SubstanceKitLinkerHandle* handle, const SubstanceOutputShuffle& shuffle,
                                         uint32_t& shuffled)
{
    {
        // Recorded before any check, so shuffles that fail are listed as well.
        std::lock_guard lock(m_Mutex);
        m_Shuffles.push_back(shuffle);
    }
    if (const uint32_t code = Scripted("ShuffleOutput"))
        return code;
    auto source = handle->origin.find(shuffle.output);
    if (source == handle->origin.end())
        return 4;
    shuffled = Fresh();
    // The source's own origin is stored, not the identifier being shuffled, so a shuffle of a
    // shuffle still leads to the graph's output.
    handle->origin[shuffled] = source->second;
    return 0;
}

uint32_t FakeSubstanceKit::SetConstantInput(SubstanceKitLinkerHandle* handle, uint32_t input, const int32_t values[4])
{
    (void)handle;
    // Only the first of the four values is logged. The handle does not change: the input stays in
    // the linked list of inputs.
    Append("SetConstantInput(" + std::to_string(input) + ", " + std::to_string(values[0]) + ")");
    return Scripted("SetConstantInput");
}

uint32_t FakeSubstanceKit::SelectOutputs(SubstanceKitLinkerHandle* handle, int mode, uint32_t output)
{
    Append("SelectOutputs(" + std::to_string(mode) + ")");
    if (const uint32_t code = Scripted(mode == kSubstanceSelectClear ? "SelectClear" : "SelectOne"))
        return code;
    // Selections add up until a clear. An unknown identifier is accepted here, but Link walks the
    // known outputs and so leaves it out.
    if (mode == kSubstanceSelectClear)
        handle->selected.clear();
    else
        handle->selected.insert(output);
    return 0;
}

uint32_t FakeSubstanceKit::Link(SubstanceKitLinkerHandle* handle, const void*& bytes, size_t& size)
{
    Append("Link");
    if (const uint32_t code = Scripted("Link"))
        return code;
    std::vector<uint8_t>& linked = handle->linked;
    // The layout is the magic, the input count and inputs, the output count and pairs of output
    // and origin, then a size word and a format word. InitHandle reads it in the same order, so
    // change both together. Two inputs and one output make 36 bytes.
    linked.assign(kLinkedMagic, kLinkedMagic + 4);
    Put(linked, uint32_t(handle->inputs.size()));
    for (uint32_t input : handle->inputs)
        Put(linked, input);
    // A temporary link of one package (no selection) keeps every output.
    std::vector<uint32_t> outputs;
    // The map is sorted, so outputs are written by rising identifier, not in push order.
    for (const auto& [id, origin] : handle->origin)
        if (handle->selected.empty() || handle->selected.count(id) != 0)
            outputs.push_back(id);
    Put(linked, uint32_t(outputs.size()));
    for (uint32_t output : outputs)
    {
        Put(linked, output);
        Put(linked, handle->origin[output]);
    }
    // Width sits in the low 16 bits and height in the high 16: 256 by 128 gives 0x00800100.
    Put(linked, uint32_t(handle->format.width) | uint32_t(handle->format.height) << 16);
    Put(linked, uint32_t(handle->format.kitFormat) | uint32_t(handle->format.mipCount) << 8);
    bytes = linked.data();
    size = linked.size();
    return 0;
}

// --- rendering -------------------------------------------------------------------------------

uint32_t FakeSubstanceKit::InitHandle(SubstanceKitContext* context, const void* bytes, size_t size,
                                      SubstanceKitHandle*& handle)
{
    (void)context;
    Append("InitHandle");
    if (const uint32_t code = Scripted("InitHandle"))
        return code;
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    const uint8_t* end = cursor + size;
    // The size is tested first, so the comparison never reads beyond a short input.
    if (size < 4 || std::memcmp(cursor, kLinkedMagic, 4) != 0)
        return 3;
    cursor += 4;
    auto* made = new SubstanceKitHandle;
    uint32_t count = 0;
    bool ok = Get(cursor, end, count);
    // The count comes from the input and is not trusted by itself: the loop ends at the first read
    // that runs out of bytes.
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        uint32_t input = 0;
        ok = Get(cursor, end, input);
        made->inputs.push_back(input);
    }
    ok = ok && Get(cursor, end, count);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        uint32_t output = 0;
        uint32_t origin = 0;
        ok = Get(cursor, end, output) && Get(cursor, end, origin);
        made->origin[output] = origin;
    }
    uint32_t size2 = 0;
    uint32_t format = 0;
    ok = ok && Get(cursor, end, size2) && Get(cursor, end, format);
    // One check serves all the reads above. On failure the caller's handle is not assigned and the
    // live count stays as it was.
    if (!ok)
    {
        delete made;
        return 3;
    }
    made->format.width = uint16_t(size2);
    made->format.height = uint16_t(size2 >> 16);
    made->format.kitFormat = uint8_t(format);
    made->format.mipCount = uint8_t(format >> 8);
    handle = made;
    std::lock_guard lock(m_Mutex);
    // Counted only after a successful parse, so a live count of 0 means that each handle made was
    // also released.
    ++m_LiveHandles;
    return 0;
}

void FakeSubstanceKit::ReleaseHandle(SubstanceKitHandle* handle)
{
    Append("ReleaseHandle");
    delete handle;
    std::lock_guard lock(m_Mutex);
    --m_LiveHandles;
}

uint32_t FakeSubstanceKit::GetInputIdentifier(SubstanceKitHandle* handle, uint32_t index, uint32_t& identifier)
{
    // The code 5 past the end lets a caller list the inputs by raising the index until the call
    // fails.
    if (index >= handle->inputs.size())
        return 5;
    identifier = handle->inputs[index];
    return 0;
}

uint32_t FakeSubstanceKit::SetInput(SubstanceKitHandle* handle, uint32_t flags, uint32_t index, int32_t kitType,
                                    const void* value)
{
    (void)handle;
    FakeInputSet set{flags, index, kitType, 0.0f, 0, 0, 0};
    // The type decides how the untyped value is read: an image reference, 32-bit integers or
    // floats. Vectors are recorded by their first component, and the integer test relies on the
    // vector integer types having the highest type numbers.
    if (kitType == kSubstanceKitImage)
    {
        const auto* image = static_cast<const ImageReference*>(value);
        set.imageWidth = image->GetWidth();
        set.imageHeight = image->GetHeight();
        if (image->IsValid() && image->GetWidth() > 0)
            std::memcpy(&set.imagePixel, image->GetImageData(), 4);
    }
    else if (kitType == kSubstanceKitInteger || kitType >= kSubstanceKitInteger2)
        set.first = float(static_cast<const int32_t*>(value)[0]);
    else
        set.first = static_cast<const float*>(value)[0];
    {
        std::lock_guard lock(m_Mutex);
        m_Inputs.push_back(set);
    }
    return Scripted("SetInput");
}

uint32_t FakeSubstanceKit::PushOutputs(SubstanceKitHandle* handle, uint32_t flags, const uint32_t* outputs,
                                       size_t count)
{
    Append("PushOutputs(" + std::to_string(flags) + ", " + std::to_string(count) + ")");
    if (const uint32_t code = Scripted("PushOutputs"))
        return code;
    // Only this flag queues work, and it replaces the queue instead of adding to it. Pushes with
    // other flags are just logged.
    if (flags == kSubstanceOutputsValue)
        handle->pending.assign(outputs, outputs + count);
    return 0;
}

uint32_t FakeSubstanceKit::StartComputation(SubstanceKitHandle* handle)
{
    // A scripted failure strikes only when work is queued, and it drops that work. The next call
    // then finds nothing to do and returns 0.
    if (const uint32_t code = Scripted("StartComputation"); code != 0 && !handle->pending.empty())
    {
        handle->pending.clear();
        return code;
    }
    // An idle call leaves no trace, so the log and the count show real computations only.
    if (handle->pending.empty())
        return 0;
    Append("Compute(" + std::to_string(handle->pending.size()) + ")");
    {
        std::lock_guard lock(m_Mutex);
        ++m_Computations;
    }
    const std::vector<uint32_t> pending = std::move(handle->pending);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly. The queue is
    // then empty before the callbacks run, and outputs pushed from a callback wait for the next
    // computation.
    handle->pending.clear();
    for (uint32_t output : pending)
    {
        ProceduralOutputImage image;
        image.width = handle->format.width;
        image.height = handle->format.height;
        image.kitFormat = handle->format.kitFormat;
        image.mipCount = handle->format.mipCount;
        image.extra = 7;
        const uint64_t size = GetProceduralImageByteSize(image);
        image.pixels = m_Allocate(size_t(size), 16);
        // Every byte is the low byte of the origin: 0x1234 fills the image with 0x34. A test can
        // thus tell the source output from any pixel.
        std::memset(image.pixels, int(handle->origin[output] & 0xFF), size_t(size));
        // The pixel memory came from the allocator given to CreateContext and is handed on with
        // the image; nothing here frees it.
        m_Callbacks->OnOutputCompleted(handle, output, image);
    }
    return 0;
}

uint32_t FakeSubstanceKit::Flush(SubstanceKitHandle* handle)
{
    (void)handle;
    // StartComputation finishes its work before it returns, so there is nothing left to wait for.
    return 0;
}

uint32_t FakeSubstanceKit::SwitchHardware(SubstanceKitHandle* handle, const SubstanceHardwareResources& resources)
{
    (void)handle;
    {
        std::lock_guard lock(m_Mutex);
        // The switch is just recorded, also when a failure is scripted; it has no effect on later
        // computations.
        m_Switches.push_back(resources);
    }
    return Scripted("SwitchHardware");
}
}  // namespace procedural_test
