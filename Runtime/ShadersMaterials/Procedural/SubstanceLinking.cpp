// Linking on the generation thread: the graphs of the snapshots waiting in
// the link list are pushed into one linker (each material its own instance of
// its graph), their outputs shuffled into the engine's channel layouts and
// selected, linked into one binary and initialised as one kit handle that
// every linked snapshot shares through one SubstanceLinkedData.
//
// A snapshot that fails a step is marked failed and left out; the others go
// on. Every message is an error with the material's instance id, except the
// SBSBIN warnings.

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Inputs a kit handle lists, at most: a kit that never ends its list stops here.
constexpr uint32_t kMaxKitInputs = 1u << 16;

// Only sets the flag: the snapshots stay in their list, and PackSubstances skips failed ones when
// it meets them.
void MarkFailed(std::vector<ProceduralMaterialData*>& snapshots)
{
    for (ProceduralMaterialData* snapshot : snapshots)
        snapshot->flags |= kProceduralFlagFailed;
}

// The linker and its context, released with the scope; the packages of the
// list forget what was pushed into it.
class LinkerScope
{
public:
    LinkerScope(SubstanceKit& kit, std::vector<ProceduralMaterialData*>& list) : m_Kit(kit), m_List(list) {}
    // Runs on every way out of the owning function. The pushed marks describe the contents of this
    // one linker, so they must be cleared with it; a mark left behind would make the next link
    // skip a package its own linker never received.
    ~LinkerScope()
    {
        for (ProceduralMaterialData* snapshot : m_List)
            if (SubstancePackageData* package = snapshot->packageData)
            {
                package->pushed = false;
                package->pushedPrototypes.clear();
            }
        Release();
    }
    LinkerScope(const LinkerScope&) = delete;
    LinkerScope& operator=(const LinkerScope&) = delete;

    // Stops at the first kit error and may leave the context created without a handle. Nothing is
    // undone here, because the destructor releases whatever exists.
    bool Open(SubstanceKitCallbacks& callbacks)
    {
        return m_Kit.CreateLinkerContext(kSubstanceLinkerApiVersion, kSubstanceLinkerContextFlags, context) == 0 &&
               m_Kit.SetLinkerCallback(context, kSubstanceLinkerCollisionCallback, callbacks) == 0 &&
               m_Kit.CreateLinkerHandle(context, handle) == 0;
    }
    // The handle goes before the context it was created from. Both pointers are then nulled, so
    // the destructor can call this again after PackSubstances has released the linker early.
    void Release()
    {
        if (handle != nullptr)
            m_Kit.ReleaseLinkerHandle(handle);
        if (context != nullptr)
            m_Kit.ReleaseLinkerContext(context);
        handle = nullptr;
        context = nullptr;
    }

    SubstanceKitLinkerContext* context = nullptr;
    SubstanceKitLinkerHandle* handle = nullptr;

private:
    SubstanceKit& m_Kit;
    std::vector<ProceduralMaterialData*>& m_List;
};

SubstanceShuffleChannel Channel(uint32_t source, uint32_t channel)
{
    SubstanceShuffleChannel result;
    result.sourceOutput = source;
    result.sourceChannel = channel;
    return result;
}

SubstanceShuffleChannel Levels(SubstanceShuffleChannel channel, uint8_t low, uint8_t high)
{
    channel.levelLow = low;
    channel.levelHigh = high;
    channel.useLevels = true;
    return channel;
}

// The channels of an output in red, green, blue, alpha order, by its
// lightmap format: 3 (a normal map whose x travels in alpha) and 4 remap
// through levels; others take the alpha of their alpha source.
void FillShuffleChannels(const ProceduralOutputDescriptor& output, SubstanceShuffleChannel rgba[4])
{
    // The linked identifier must still be the unshuffled one here: ShuffleOutputs replaces it only
    // after this function has read it as the source.
    const uint32_t own = output.GetLinkedID();
    if (output.lightmapFormat == 3)
    {
        // A source pixel (r, g, b, a) becomes (1-g, 1-g, 1-g, r): the level pair (1, 0) inverts
        // green, and red moves to alpha unchanged.
        rgba[0] = rgba[1] = rgba[2] = Levels(Channel(own, 1), 1, 0);
        rgba[3] = Levels(Channel(own, 0), 0, 1);
        return;
    }
    if (output.lightmapFormat == 4)
    {
        // Channels stay in place and only green is inverted: (r, g, b, a) becomes (r, 1-g, b, a).
        rgba[0] = Levels(Channel(own, 0), 0, 1);
        rgba[1] = Levels(Channel(own, 1), 1, 0);
        rgba[2] = Levels(Channel(own, 2), 0, 1);
        rgba[3] = Levels(Channel(own, 3), 0, 1);
        return;
    }
    // An alpha source whose linked identifier is 0 counts as none, and the output then supplies
    // its own alpha.
    const bool ownAlpha = !output.HasAlphaSource() || output.GetAlphaLinkedID() == 0;
    const uint32_t alphaSource = ownAlpha ? own : output.GetAlphaLinkedID();
    rgba[0] = Channel(own, 0);
    rgba[1] = Channel(own, 1);
    rgba[2] = Channel(own, 2);
    // A grayscale source carries its value in channel 0, any other in its alpha channel 3. The
    // choice applies to the output's own image as well when it is its own alpha source.
    rgba[3] = Channel(alphaSource, output.alphaSourceIsGrayscale ? 0 : 3);
    if (output.alphaSourceIsInverted)
    {
        // Once alpha goes through levels the colours do too, with the pair (0, 1) that leaves them
        // as they are.
        for (int i = 0; i < 3; ++i)
            rgba[i] = Levels(rgba[i], 0, 1);
        rgba[3] = Levels(rgba[3], 1, 0);
    }
}

// Shuffles every output of the snapshot; the first kit error stops it.
uint32_t ShuffleOutputs(SubstanceKit& kit, SubstanceKitLinkerHandle* linker, ProceduralMaterialData& snapshot)
{
    for (ProceduralOutputDescriptor& output : snapshot.outputs)
    {
        // Keeps the identifier from before the shuffle, since SetLinkedID below overwrites it with
        // the shuffled one.
        output.sourceIdentifier = output.GetLinkedID();
        SubstanceOutputShuffle shuffle;
        shuffle.output = output.GetLinkedID();
        shuffle.kitFormat = GetSubstanceKitFormat(output.textureFormat);
        shuffle.mipmaps = output.mipmaps;
        SubstanceShuffleChannel rgba[4];
        FillShuffleChannels(output, rgba);
        const bool alphaFirst = output.textureFormat == kTexFormatARGB32;
        // For the alpha-first format the indices 0, 1, 2, 3 read rgba[3], rgba[0], rgba[1],
        // rgba[2], which gives alpha, red, green, blue.
        for (int i = 0; i < 4; ++i)
            shuffle.channels[i] = alphaFirst ? rgba[(i + 3) % 4] : rgba[i];
        uint32_t shuffled = 0;
        if (const uint32_t code = kit.ShuffleOutput(linker, shuffle, shuffled))
            return code;
        // From here on the output is known by its shuffled identifier, which is the one
        // SelectLinkedOutputs selects. The package identifier stays untouched.
        output.SetLinkedID(shuffled);
        if (!output.HasAlphaSource())
            continue;
        // An input that changes the alpha source now changes this output too. If output 5 takes
        // its alpha from output 7, an input that alters {7} ends up altering {5, 7}. These are
        // package identifiers, so renaming and shuffling do not affect them.
        for (SubstanceInput& input : snapshot.inputs)
            if (input.alteredTexturesUID.count(output.GetAlphaPackageID()) != 0)
                input.alteredTexturesUID.insert(output.GetPackageID());
    }
    return 0;
}
}  // namespace

// Works in a fixed order: push and shuffle each snapshot, select outputs, produce the bytes,
// release the linker, initialise the handle, attach. Failures in the push or selection of one
// snapshot drop that snapshot alone; later kit or memory failures mark every snapshot still in the
// linked list.
void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& list)
{
    LinkerScope linker(*m_Kit, list);
    if (!linker.Open(*this))
    {
        ErrorString("Failed to initialize substance linker");
        MarkFailed(list);
        return;
    }
    std::vector<ProceduralMaterialData*> linked;
    for (ProceduralMaterialData* snapshot : list)
    {
        // Bake-and-discard snapshots are passed over without being marked failed; they simply get
        // no linked data.
        if (snapshot->IsFailed() || snapshot->loadingBehavior == kProceduralLoadingBakeAndDiscard)
            continue;
        if (snapshot->packageData == nullptr || snapshot->packageData->bytes.empty())
        {
            snapshot->flags |= kProceduralFlagFailed;
            continue;
        }
        if (PushSnapshot(linker.handle, *snapshot))
            linked.push_back(snapshot);
    }
    if (!linked.empty() && !SelectLinkedOutputs(linker.handle, linked))
        return;
    // Selection can succeed as a whole and still have dropped every snapshot, so emptiness is
    // tested again before linked.front() is used.
    if (linked.empty())
        return;

    void* memory = AllocateMemory(sizeof(SubstanceLinkedData), alignof(SubstanceLinkedData), kMemSubstance,
                                  kAllocateOptionsCanFail);
    if (memory == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkFailed(linked);
        return;
    }
    // The new object starts with one reference, held by this function. Each error path below gives
    // it back with one Release, and on success AttachLinkedData does so.
    SubstanceLinkedData* data = new (memory) SubstanceLinkedData();
    if (!ProduceLinkedBytes(linker.handle, linked, *data))
    {
        SubstanceLinkedData::Release(data);
        return;
    }
    // The linker can go now because ProduceLinkedBytes left the data pointing at a private copy or
    // at bytes kept by the package, not at the linker's own memory.
    linker.Release();
    if (m_Kit->InitHandle(m_KitContext, data->linkedBytes, data->linkedSize, data->handle) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", linked.front()->materialID);
        // Cleared before the release so that the data does not carry a handle from a failed
        // initialisation.
        data->handle = nullptr;
        MarkFailed(linked);
        SubstanceLinkedData::Release(data);
        return;
    }
    AttachLinkedData(linked, data);
}

bool SubstanceSystem::PushSnapshot(SubstanceKitLinkerHandle* linker, ProceduralMaterialData& snapshot)
{
    // Names the snapshot that OnIdentifierCollision must update while the kit calls back during
    // the push. The steps sit in a lambda so that every early return still passes the line that
    // clears this pointer.
    m_LinkingSnapshot = &snapshot;
    const bool pushed = [&] {
        // Linked identifiers start as the package's own, and this must happen before the assembly
        // is pushed: a collision reported by the push overwrites them, and a later reset would
        // lose the new name.
        for (ProceduralOutputDescriptor& output : snapshot.outputs)
            output.SetLinkedID(output.GetPackageID());
        bool unresolved = false;
        for (const SubstanceInput& input : snapshot.inputs)
            unresolved = unresolved || input.internalIdentifier == 0;
        // One missing identifier is enough to resolve them all again. This comes before the copy
        // into linkedIdentifier, which would otherwise take over a 0.
        if (unresolved && !ResolveInputIdentifiers(snapshot))
        {
            ErrorStringObject("Failed to initialize substance linker", snapshot.materialID);
            return false;
        }
        for (SubstanceInput& input : snapshot.inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralOutputDescriptor& output : snapshot.outputs)
            output.SetAlphaLinkedID(output.GetAlphaPackageID());

        SubstancePackageData& package = *snapshot.packageData;
        // One push brings in the whole package, so different prototypes share it, while a second
        // material of the same prototype needs another instance. For prototypes A, B, A from one
        // package, the first A pushes, B does not, and the second A pushes again.
        if (!package.pushed || package.pushedPrototypes.count(snapshot.prototypeName) != 0)
        {
            if (m_Kit->PushAssemblyMemory(linker, package.bytes.data(), package.bytes.size()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  snapshot.materialID);
                return false;
            }
        }
        package.pushed = true;
        package.pushedPrototypes.insert(snapshot.prototypeName);
        if (const uint32_t code = ShuffleOutputs(*m_Kit, linker, snapshot))
        {
            ReportFormat(kModeError, snapshot.materialID, "Failed to pack substance (ShuffleOutputs, %d)", int(code));
            return false;
        }
        if (snapshot.HasFlag(kProceduralFlagConstantSizeAndSeed))
            for (const SubstanceInput& input : snapshot.inputs)
            {
                if (!IsSubstanceConstantInputName(input.name))
                    continue;
                int32_t values[4];
                // The conversion drops any fraction, so 9.0 is sent as 9 and 9.7 would be too.
                for (int i = 0; i < 4; ++i)
                    values[i] = int32_t(input.value.scalar[i]);
                // A refused constant ends the loop but does not fail the snapshot.
                if (m_Kit->SetConstantInput(linker, input.linkedIdentifier, values) != 0)
                    break;
            }
        return true;
    }();
    m_LinkingSnapshot = nullptr;
    if (!pushed)
        snapshot.flags |= kProceduralFlagFailed;
    return pushed;
}

// Links the package alone in a temporary linker and reads each input's identifier at its
// internalIndex. No collision callback is set on this linker, so the snapshot's linked identifiers
// are not touched.
bool SubstanceSystem::ResolveInputIdentifiers(ProceduralMaterialData& snapshot)
{
    std::vector<ProceduralMaterialData*> alone;  // the package forgets nothing: it was not pushed here
    LinkerScope linker(*m_Kit, alone);
    const void* bytes = nullptr;
    size_t size = 0;
    if (m_Kit->CreateLinkerContext(kSubstanceLinkerApiVersion, kSubstanceLinkerContextFlags, linker.context) != 0 ||
        m_Kit->CreateLinkerHandle(linker.context, linker.handle) != 0 ||
        m_Kit->PushAssemblyMemory(linker.handle, snapshot.packageData->bytes.data(),
                                  snapshot.packageData->bytes.size()) != 0 ||
        m_Kit->Link(linker.handle, bytes, size) != 0)
        return false;
    SubstanceKitHandle* handle = nullptr;
    if (m_Kit->InitHandle(m_KitContext, bytes, size, handle) != 0)
        return false;
    bool resolved = true;
    for (SubstanceInput& input : snapshot.inputs)
    {
        uint32_t identifier = 0;
        if (m_Kit->GetInputIdentifier(handle, input.internalIndex, identifier) != 0)
        {
            resolved = false;
            break;
        }
        input.internalIdentifier = identifier;
    }
    // The kit handle was initialised from bytes the linker handle owns, so it is released first,
    // before the scope ends and frees the linker.
    m_Kit->ReleaseHandle(handle);
    return resolved;
}

bool SubstanceSystem::SelectLinkedOutputs(SubstanceKitLinkerHandle* linker,
                                          std::vector<ProceduralMaterialData*>& linked)
{
    if (m_Kit->SelectOutputs(linker, kSubstanceSelectClear, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkFailed(linked);
        linked.clear();
        return false;
    }
    // Walks backwards because a failed snapshot is erased on the way: with three entries, erasing
    // index 1 moves only the entry at index 2, which was already handled, and the loop goes on
    // with index 0.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterialData& snapshot = *linked[i];
        for (const ProceduralOutputDescriptor& output : snapshot.outputs)
        {
            const uint32_t code = m_Kit->SelectOutputs(linker, kSubstanceSelectOne, output.GetLinkedID());
            if (code == 0)
                continue;
            ReportFormat(kModeError, snapshot.materialID,
                         "Failed to pack substance (Substance_Linker_Select_Select, %d)", int(code));
            snapshot.flags |= kProceduralFlagFailed;
            linked.erase(linked.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    return true;
}

bool SubstanceSystem::ProduceLinkedBytes(SubstanceKitLinkerHandle* linker, std::vector<ProceduralMaterialData*>& linked,
                                         SubstanceLinkedData& data)
{
    ProceduralMaterialData& first = *linked.front();
    SubstancePackageData& package = *first.packageData;
    // Bytes are kept under one prototype name, so this is possible only when the binary holds a
    // single material.
    const bool keepInPackage = linked.size() == 1 && first.HasFlag(kProceduralFlagKeepLinkedData);
    auto useThePackages = [&](const SubstanceLinkedBytes& bytes) {
        data.linkedBytes = bytes.data;
        data.linkedSize = bytes.size;
        data.ownedByPackage = true;
        data.owningPackage = RetainPackageData(&package);
    };
    // Kept bytes make the Link call unnecessary. The push and shuffle have already run, so the
    // snapshot has its linked identifiers either way.
    if (keepInPackage)
        if (const SubstanceLinkedBytes* kept = package.FindLinkedBytes(first.prototypeName))
        {
            useThePackages(*kept);
            return true;
        }
    const void* bytes = nullptr;
    size_t size = 0;
    if (m_Kit->Link(linker, bytes, size) != 0 || bytes == nullptr || size == 0)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", first.materialID);
        MarkFailed(linked);
        return false;
    }
    if (keepInPackage)
    {
        bool saved = false;
        if (package.FindLinkedBytes(first.prototypeName) != nullptr)
            WarningString("Trying to save linked substance data to a package that already has it");
        else if (!package.SaveLinkedBytes(first.prototypeName, bytes, size))
            WarningString("Could not allocate memory for a Substance package linked data");
        else
            saved = true;
        if (saved)
        {
            useThePackages(*package.FindLinkedBytes(first.prototypeName));
            return true;
        }
        ReportFormat(kModeWarning, first.materialID, "Failed to save SBSBIN data for material %s",
                     first.prototypeName.c_str());
    }
    // The linked bytes die with the linker handle, which PackSubstances releases before it
    // initialises the kit handle, hence a copy. A failed save into the package also ends up here
    // and costs only the warning.
    void* copy = AllocateMemory(size, 32, kMemSubstance, kAllocateOptionsCanFail);
    if (copy == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        MarkFailed(linked);
        return false;
    }
    std::memcpy(copy, bytes, size);
    data.linkedBytes = copy;
    data.linkedSize = size;
    return true;
}

// Matches each snapshot's inputs to the handle's inputs by linked identifier, then gives each
// complete snapshot its own reference to the shared data.
void SubstanceSystem::AttachLinkedData(std::vector<ProceduralMaterialData*>& linked, SubstanceLinkedData*& data)
{
    std::map<uint32_t, int32_t> indices;
    for (uint32_t index = 0; index < kMaxKitInputs; ++index)
    {
        uint32_t identifier = 0;
        if (m_Kit->GetInputIdentifier(data->handle, index, identifier) != 0)
            break;
        // If an identifier is listed twice, emplace keeps the first, lower index.
        indices.emplace(identifier, int32_t(index));
    }
    for (ProceduralMaterialData* snapshot : linked)
    {
        const bool constants = snapshot->HasFlag(kProceduralFlagConstantSizeAndSeed);
        bool complete = true;
        for (SubstanceInput& input : snapshot->inputs)
        {
            auto found = indices.find(input.linkedIdentifier);
            input.kitIndex = found != indices.end() ? found->second : -1;
            // Inputs linked as constants may be absent from the handle; they keep index -1 without
            // failing the snapshot. Any other missing input does fail it.
            if (found == indices.end() && !(constants && IsSubstanceConstantInputName(input.name)))
                complete = false;
        }
        if (!complete)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", snapshot->materialID);
            snapshot->flags |= kProceduralFlagFailed;
            continue;
        }
        // The new reference is taken before the snapshot's old data is released. The pending
        // counter rises once per attached snapshot, together with its flag: three linked snapshots
        // with one incomplete give a count of 2.
        SubstanceLinkedData::Retain(data);
        data->outputsPending.fetch_add(1, std::memory_order_acq_rel);
        snapshot->flags |= kProceduralFlagOutputsPending;
        SubstanceLinkedData::Release(snapshot->linkedData);
        snapshot->linkedData = data;
    }
    // Drops the reference held since creation. The attached snapshots keep the data alive; if none
    // was complete, this was the last reference.
    SubstanceLinkedData::Release(data);
}

void SubstanceSystem::OnIdentifierCollision(int kind, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    ProceduralMaterialData* snapshot = m_LinkingSnapshot;
    // Reports that arrive while PushSnapshot is not running have no snapshot to update and are
    // ignored.
    if (snapshot == nullptr)
        return;
    if (kind == 0)
    {
        // Matching uses package identifiers, which never change here. If 12 is renamed to 90, the
        // output with package identifier 12 gets linked identifier 90, and so does the alpha link
        // of each output that takes its alpha from 12.
        for (ProceduralOutputDescriptor& output : snapshot->outputs)
        {
            if (output.GetPackageID() == oldIdentifier)
                output.SetLinkedID(newIdentifier);
            if (output.GetAlphaPackageID() == oldIdentifier)
                output.SetAlphaLinkedID(newIdentifier);
        }
        return;
    }
    // Only the first input with the old identifier is renamed, unlike outputs, where the whole
    // list is searched.
    for (SubstanceInput& input : snapshot->inputs)
        if (input.internalIdentifier == oldIdentifier)
        {
            input.linkedIdentifier = newIdentifier;
            return;
        }
}
