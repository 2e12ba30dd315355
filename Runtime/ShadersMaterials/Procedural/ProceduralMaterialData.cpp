// A procedural material's generation state: input image records, snapshots
// and their copies, and the generation itself (inputs applied, outputs
// pushed, computation) as the generation thread runs it on a snapshot.
//
// Index: input images; snapshots; generation (the value and hint passes).

#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterialData.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralTexture.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"

// --- input images ------------------------------------------------------------------------------

SubstanceInputImage::SubstanceInputImage(const SubstanceInputImage& other) : textureID(other.textureID)
{
    // The copy shares the pixels and adds a reference of its own, because the destructor of each
    // record gives one back.
    if (other.image != nullptr)
        other.image->AddRef();
    image = other.image;
}

SubstanceInputImage& SubstanceInputImage::operator=(const SubstanceInputImage& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped, so an image that both records hold
    // goes from 2 references to 3 and back to 2 and is never freed in between.
    if (other.image != nullptr)
        other.image->AddRef();
    FreeImage();
    textureID = other.textureID;
    image = other.image;
    return *this;
}

SubstanceInputImage::~SubstanceInputImage()
{
    FreeImage();
}

void SubstanceInputImage::SetImage(SubstanceSharedImage* newImage)
{
    // The reference passed in is kept without an AddRef, so the caller must not release it
    // afterwards. `textureID` stays as it was.
    FreeImage();
    image = newImage;
}

void SubstanceInputImage::FreeImage()
{
    if (image != nullptr)
        ReleaseSharedObject(image, kMemSubstance);
    // Nulling the pointer makes a second call harmless and tells SendInputValue to request the
    // pixels again.
    image = nullptr;
}

// --- snapshots ---------------------------------------------------------------------------------

ProceduralMaterialData::~ProceduralMaterialData()
{
    // The two raw pointers are released by hand; the input images go with their vector, through
    // each record's destructor.
    SubstanceLinkedData::Release(linkedData);
    ReleasePackageData(packageData);
}

ProceduralMaterialData* ProceduralMaterialData::Snapshot(const ProceduralMaterial& material)
{
    ProceduralMaterialData* snapshot = OMBRA_NEW(ProceduralMaterialData, kMemSubstance)();
    snapshot->CopyFrom(material.GetData());
    const std::vector<PPtr<ProceduralTexture>>& textures = material.GetTextures();
    for (ProceduralOutputDescriptor& output : snapshot->outputs)
    {
        // This is settled here because FindLiveObject belongs to the main thread. The generation
        // thread later reads just the stored `hasData` in PushOutputs.
        const bool listed = std::any_of(textures.begin(), textures.end(), [&](const PPtr<ProceduralTexture>& texture) {
            return texture.GetInstanceID() == output.textureID;
        });
        output.hasData =
            output.textureID != 0 && listed && FindLiveObject<ProceduralTexture>(output.textureID) != nullptr;
    }
    return snapshot;
}

void ProceduralMaterialData::Destroy(ProceduralMaterialData* snapshot)
{
    OMBRA_DELETE(snapshot, kMemSubstance);
}

void ProceduralMaterialData::CopyFrom(const ProceduralMaterialData& data)
{
    if (this == &data)
        return;
    materialID = data.materialID;
    // Retain comes before Release so that linked data both sides already share keeps its count
    // above zero. Release also nulls `linkedData`, which the next line fills again.
    SubstanceLinkedData::Retain(data.linkedData);
    SubstanceLinkedData::Release(linkedData);
    linkedData = data.linkedData;
    SubstancePackageData* package = RetainPackageData(data.packageData);
    ReleasePackageData(packageData);
    packageData = package;
    flags = data.flags;
    inputs = data.inputs;
    // Copying the records adds references to the shared images; no pixels are duplicated.
    inputImages = data.inputImages;
    outputs = data.outputs;
    prototypeName = data.prototypeName;
    loadingBehavior = data.loadingBehavior;
    hash = data.hash;
}

void ProceduralMaterialData::MarkEveryInputChanged()
{
    // This forces the values to be sent again but asks for no hints: the hint pass looks at the
    // value-changed and hint-wanted bits, which stay as they are.
    for (SubstanceInput& input : inputs)
        input.flags |= kSubstanceInputChanged;
}

void ProceduralMaterialData::ReleaseImages()
{
    // The records themselves stay, with their texture ids, because SendInputValue finds them by
    // position among the image inputs.
    for (SubstanceInputImage& record : inputImages)
        record.FreeImage();
}

SubstanceInput* ProceduralMaterialData::FindInput(const char* name)
{
    // Names are searched through all inputs before any label, so a label equal to another input's
    // name cannot hide that input. The pointer returned points into `inputs` and is invalid once
    // that vector is reassigned or grows.
    for (SubstanceInput& input : inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

// --- generation --------------------------------------------------------------------------------

struct ProceduralMaterialData::Pass
{
    // Being a set, it lets several inputs alter the same output and still have it pushed once.
    std::set<uint32_t> requested;      // package identifiers of the outputs to compute
    std::set<uint32_t> readFromCache;  // package identifiers of the outputs the cache gave
    bool allRequested = false;
    bool changed = false;
};

bool ProceduralMaterialData::Generate(SubstanceSystem& system, ProceduralOutputImageMap& generated)
{
    if (IsFailed())
        return true;
    Pass pass;
    // The cache is tried before the link check, so a complete hit needs no kit handle. After a
    // partial hit `readFromCache` names the outputs that PushOutputs leaves out and
    // WriteCachedOutputs does not write again.
    if (ReadCachedOutputs(pass.readFromCache, generated))
    {
        for (SubstanceInput& input : inputs)
            input.flags &= ~uint32_t(kSubstanceInputChanged);
        flags &= ~uint32_t(kProceduralFlagRegenerateAll);
        return true;
    }
    // Snapshots reach generation only once linked; one that lost its handle
    // computes nothing.
    if (!IsLinked())
        return false;
    system.ActivateLinkedData(linkedData);
    if (HasFlag(kProceduralFlagRegenerateAll))
    {
        // The flag is used up here and lives on in the pass, so it covers one generation.
        flags &= ~uint32_t(kProceduralFlagRegenerateAll);
        pass.allRequested = true;
    }
    // The order of the four calls matters. The value pass fills `pass.requested`, which
    // PushOutputs reads, and the hint pass clears the input flags that the value pass depends on.
    ApplyInputs(system, pass, false);
    if (pass.allRequested || HasFlag(kProceduralFlagReadable))
        for (const ProceduralOutputDescriptor& output : outputs)
            pass.requested.insert(output.GetPackageID());
    PushOutputs(system, pass, false);
    ApplyInputs(system, pass, true);
    PushOutputs(system, pass, true);

    SubstanceKit& kit = system.GetKit();
    // The test waits for both passes, because a hint can set `pass.changed` again after the value
    // push found no outputs and cleared it.
    if (!pass.allRequested && !HasFlag(kProceduralFlagReadable) && !pass.changed)
    {
        kit.Flush(linkedData->handle);
        return false;
    }
    if (const uint32_t code = kit.StartComputation(linkedData->handle))
        system.PostKitError(materialID, code, "Failed to start substance computation");
    kit.Flush(linkedData->handle);
    WriteCachedOutputs(generated, pass.readFromCache);
    return true;
}

void ProceduralMaterialData::ApplyInputs(SubstanceSystem& system, Pass& pass, bool hints)
{
    SubstanceKit& kit = system.GetKit();
    const bool constants = HasFlag(kProceduralFlagConstantSizeAndSeed);
    int imageIndex = 0;
    for (SubstanceInput& input : inputs)
    {
        // The index advances before any `continue`, so that skipped inputs still count. Inputs of
        // the kinds float, image, float, image get -1, 0, -1, 1, matching the order of
        // `inputImages`.
        const int inputImage = input.IsImage() ? imageIndex++ : -1;
        // Linked as constants, the size and the seed are never sent; changed,
        // they still ask for the outputs they alter.
        if (constants && IsSubstanceConstantInputName(input.name))
        {
            if (!hints && (input.flags & kSubstanceInputChanged) != 0)
            {
                pass.requested.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
                input.flags &= ~uint32_t(kSubstanceInputChanged | kSubstanceInputValueChanged);
            }
            continue;
        }
        if (!hints)
        {
            // Image inputs go on even without a change flag, so they are sent at every generation
            // that gets this far; other inputs are sent when one of the two flags is set.
            if ((input.flags & (kSubstanceInputChanged | kSubstanceInputValueChanged)) == 0 && !input.IsImage())
                continue;
            if (SendInputValue(system, input, inputImage))
                pass.changed = true;
            // The altered outputs are requested even when sending failed or there was nothing to
            // send; `pass.changed` is what records a value the kit accepted.
            pass.requested.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            continue;
        }
        const bool wantsHint = (input.flags & (kSubstanceInputValueChanged | kSubstanceInputHintWanted)) != 0 &&
                               (input.flags & kSubstanceInputNoHint) == 0;
        if (wantsHint && input.kitIndex >= 0)
        {
            float values[4] = {input.value.scalar[0], input.value.scalar[1], input.value.scalar[2],
                               input.value.scalar[3]};
            if (const uint32_t code = kit.SetInput(linkedData->handle, kSubstanceInputHint, uint32_t(input.kitIndex),
                                                   input.internalType, values))
                system.PostKitError(materialID, code, "Failed to apply substance input as hint");
            pass.changed = true;
        }
        // The flags are cleared in this pass and not in the value pass, since `wantsHint` above
        // still needs the value-changed bit. The hint-wanted bit is left set.
        input.flags &= ~uint32_t(kSubstanceInputValueChanged | kSubstanceInputChanged);
    }
}

bool ProceduralMaterialData::SendInputValue(SubstanceSystem& system, SubstanceInput& input, int imageIndex)
{
    if (input.kitIndex < 0)
        return false;
    SubstanceKit& kit = system.GetKit();
    SubstanceKitHandle* handle = linkedData->handle;
    const uint32_t index = uint32_t(input.kitIndex);
    uint32_t code = 0;
    if (input.IsImage())
    {
        // A record must exist for every image input, in the same order; a missing one is reported
        // instead of read past the end of the vector.
        if (imageIndex < 0 || size_t(imageIndex) >= inputImages.size())
        {
            system.PostKitError(materialID, 0, "Failed to apply substance input image");
            return false;
        }
        SubstanceInputImage& record = inputImages[size_t(imageIndex)];
        if (record.textureID == 0)
            return false;
        if (record.image == nullptr)
        {
            // The image starts at 0 by 0 and is handed to RequestTextureInput for its pixels.
            // SetImage then takes over the reference from its creation, so nothing is released
            // here. A later call finds the image in the record and makes no new request.
            SubstanceSharedImage* image = OMBRA_NEW(SubstanceSharedImage, kMemSubstance)(0, 0);
            system.RequestTextureInput(materialID, record.textureID, image->image);
            record.SetImage(image);
        }
        ImageReference view = record.image->image;
        code = kit.SetInput(handle, kSubstanceInputValue, index, input.internalType, &view);
    }
    else
    {
        const SubstanceKitTypeInfo info = GetSubstanceKitTypeInfo(input.internalType);
        if (info.components == 0)
        {
            system.PostKitError(materialID, 0, "Unsupported substance input type");
            return false;
        }
        if (info.integer)
        {
            int32_t values[4];
            // The cast cuts towards zero: 2.9 becomes 2 and -1.5 becomes -1. All four values are
            // converted, whatever the component count of the type.
            for (int i = 0; i < 4; ++i)
                values[i] = int32_t(input.value.scalar[i]);
            code = kit.SetInput(handle, kSubstanceInputValue, index, input.internalType, values);
        }
        else
            code = kit.SetInput(handle, kSubstanceInputValue, index, input.internalType, input.value.scalar);
    }
    if (code != 0)
    {
        system.PostKitError(materialID, code, "Failed to apply substance input");
        return false;
    }
    return true;
}

void ProceduralMaterialData::PushOutputs(SubstanceSystem& system, Pass& pass, bool hints)
{
    if (!hints)
    {
        // An output that has a texture but no data is enough to start a computation, even if no
        // input changed.
        for (const ProceduralOutputDescriptor& output : outputs)
            if (output.textureID != 0 && !output.hasData)
            {
                pass.requested.insert(output.GetPackageID());
                pass.changed = true;
            }
    }
    // The records map a linked identifier to the output's index in `outputs`. They belong to the
    // system and are rebuilt at each push, so they describe the latest one.
    std::map<uint32_t, int32_t>& records = system.GetOutputRecords();
    records.clear();
    std::vector<uint32_t> list;
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const ProceduralOutputDescriptor& output = outputs[i];
        // Matching goes by package identifier, while the kit is addressed by linked identifier.
        // With package identifiers 10, 11 and 12, requests for 10 and 12, and 12 read from the
        // cache, just the first output is pushed.
        if (output.textureID == 0 || pass.requested.count(output.GetPackageID()) == 0 ||
            pass.readFromCache.count(output.GetPackageID()) != 0)
            continue;
        records[output.GetLinkedID()] = int32_t(i);
        list.push_back(output.GetLinkedID());
    }
    if (list.empty())
    {
        // With nothing to push, the values sent so far are no reason to compute. Clearing the
        // requests also leaves the hint push without outputs.
        if (!hints)
        {
            pass.requested.clear();
            pass.changed = false;
        }
        return;
    }
    const uint32_t flagsToPush = hints ? kSubstanceOutputsHint : kSubstanceOutputsValue;
    if (const uint32_t code = system.GetKit().PushOutputs(linkedData->handle, flagsToPush, list.data(), list.size()))
        system.PostKitError(materialID, code, "Failed to apply substance texture outputs");
}
