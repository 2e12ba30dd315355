// The procedural material at run time: life cycle, the package refresh,
// input changes, time animation, rebuilds, clones, the integration of
// generation results and the rebuild of every procedural material.
//
// Index: life cycle; package and outputs; inputs; generation requests;
// clones; integration; rebuild of everything.

#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralTexture.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Texture2D.h"

OMBRA_BIND_OBJECT_CLASS(ProceduralMaterial, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(ProceduralMaterial);

namespace
{
// A float as an int, saturated at the int range (the input bounds default
// to the largest floats).
int32_t SaturatedInt(float value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here and never reaches the cast.
    if (!(value > float(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    // The int maximum as a float rounds up to 2147483648, so every float below it fits and the
    // cast at the end is well defined.
    if (!(value < float(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Compares all four scalars exactly, whatever the input's component count, and ignores the
// texture. A NaN differs from itself and so counts as a change.
bool SameComponents(const SubstanceValue& a, const SubstanceValue& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.scalar[i] != b.scalar[i])
            return false;
    return true;
}

// The package data of the reference, with a reference for the caller.
SubstancePackageData* AcquirePackageData(const SubstancePackageRef& package)
{
    // Gives null when no lookup is registered or the reference is empty, so callers have to cope
    // with a null package.
    SubstancePackageLookup* lookup = g_SubstancePackageLookup.Get();
    return lookup != nullptr && package.instanceID != 0 ? lookup->AcquirePackageData(package.instanceID) : nullptr;
}
}  // namespace

// --- life cycle --------------------------------------------------------------------------------

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
    if (const SubstanceSystem* system = GetSubstanceSystem())
        m_LoadCounter = system->GetLoadCounter();
}

ProceduralMaterial::~ProceduralMaterial() = default;

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Both steps need the instance id: the linked handle and the system's animated list know this
    // material by it.
    ReleaseLinkedData();
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && HasFlag(kProceduralFlagAnimated))
        system->RemoveAnimatedMaterial(GetInstanceID());
}

void ProceduralMaterial::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_Data.materialID = GetInstanceID();
    RefreshFromPackage();
    m_Data.flags |= kProceduralFlagRegenerateAll;
    // Has to follow RefreshFromPackage, which fills the output descriptors that this call
    // searches.
    FixAlphaSourceIdentifiers();
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    const int32_t behavior = m_Data.loadingBehavior;
    // Chosen by exclusion: a behaviour value other than these four queues a generation at load.
    const bool generatesAtLoad = behavior != kProceduralLoadingDoNothing && behavior != kProceduralLoadingBakeAndKeep &&
                                 behavior != kProceduralLoadingBakeAndDiscard &&
                                 behavior != kProceduralLoadingDoNothingAndCache;
    if (generatesAtLoad && !m_Data.IsFailed())
    {
        // Assigned, not added, so the count starts again at one on each load that generates. Later
        // requests add to it.
        m_PendingGenerations = 1;
        QueueSubstance(*this, false);
    }
    if (HasFlag(kProceduralFlagAnimated))
        system->AddAnimatedMaterial(GetInstanceID());
}

// --- package and outputs -----------------------------------------------------------------------

void ProceduralMaterial::RefreshFromPackage()
{
    // A material without textures has nothing to generate, so it returns before the package is
    // looked up and is not marked as failed.
    if (m_Textures.empty())
        return;
    if (SubstancePackageData* package = AcquirePackageData(m_SubstancePackage))
    {
        // The new reference was acquired in the condition above, before the old one is let go. If
        // both are the same package data, it therefore stays referenced throughout.
        ReleasePackageData(m_Data.packageData);
        m_Data.packageData = package;
    }
    else
    {
        // With the id at zero, later lookups give null at once. A bake-and-discard material
        // carries on without its package, while the other behaviours count this as a failure.
        m_SubstancePackage.instanceID = 0;
        if (m_Data.loadingBehavior != kProceduralLoadingBakeAndDiscard)
        {
            m_Data.flags |= kProceduralFlagFailed;
            return;
        }
    }

    // Counts image inputs only, because inputImages has one record per image input, in input
    // order. SetInputValue finds its record by the same count, so the two must agree.
    size_t record = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (!input.IsImage())
            continue;
        if (input.value.texture.Resolve() == nullptr)
            input.value.texture = PPtr<Texture2D>();
        const int32_t texture = input.value.texture.GetInstanceID();
        if (record < m_Data.inputImages.size())
        {
            SubstanceInputImage& image = m_Data.inputImages[record];
            // Pixels already fetched are kept while the texture is the same one, and dropped as
            // soon as the record changes to another texture.
            if (image.textureID != texture)
                image.FreeImage();
            image.textureID = texture;
        }
        else
            m_Data.inputImages.emplace_back(texture);
        ++record;
    }

    // Outputs run parallel to m_Textures: descriptor k belongs to texture k. A single texture that
    // cannot be resolved fails the whole material and ends the loop, so the descriptors after it
    // are not refreshed.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t k = 0; k < m_Textures.size(); ++k)
    {
        ProceduralTexture* texture = m_Textures[k].Resolve();
        if (texture == nullptr)
        {
            m_Textures[k] = PPtr<ProceduralTexture>();
            m_Data.outputs[k] = ProceduralOutputDescriptor::Empty();
            m_Data.flags |= kProceduralFlagFailed;
            return;
        }
        m_Data.outputs[k] = texture->GetOutput();
        // Only a texture without a material is claimed. A fresh clone lists its source's textures,
        // and those must go on belonging to the source.
        if (texture->GetMaterial() == nullptr)
            texture->SetMaterial(this);
    }
}

void ProceduralMaterial::FixAlphaSourceIdentifiers()
{
    for (ProceduralOutputDescriptor& output : m_Data.outputs)
    {
        // Handles outputs that name an alpha source by type but have no package id for it yet. An
        // id already present is left as it is.
        if (!output.HasAlphaSource() || output.GetAlphaPackageID() != 0)
            continue;
        for (const ProceduralOutputDescriptor& source : m_Data.outputs)
            if (source.type == output.alphaSource)
            {
                // The package id goes into the upper 32 bits. With package id 0x12 and a stored
                // value of 0x5, the result is 0x0000001200000005. The first output of the matching
                // type wins.
                output.alphaSourceUID |= uint64_t(source.GetPackageID()) << 32;
                break;
            }
    }
}

void ProceduralMaterial::ReleaseLinkedData()
{
    // The system must forget this user while the linked data still exists, since the handle is
    // read from it and the next step releases it.
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && m_Data.IsLinked())
        system->ForgetHandleUser(m_Data.linkedData->handle, GetInstanceID());
    SubstanceLinkedData::Release(m_Data.linkedData);
    ReleasePackageData(m_Data.packageData);
    // Whatever is linked next must not rely on values the released data had received, so every
    // input is sent and every output generated again.
    m_Data.MarkEveryInputChanged();
    m_Data.flags |= kProceduralFlagRegenerateAll;
}

core::string ProceduralMaterial::FormatFrozenMessage(const char* materialName, const char* operation)
{
    return Format("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used "
                  "anymore.",
                  materialName, operation);
}

bool ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if (!HasFlag(kProceduralFlagFrozen))
        return true;
    ErrorStringObject(FormatFrozenMessage(GetName(), operation), GetInstanceID());
    return false;
}

// --- inputs ------------------------------------------------------------------------------------

bool ProceduralMaterial::ValidateInputValue(const SubstanceInput& input, SubstanceValue& value) const
{
    // An enum value that is not in the list falls back to the first item: with items 0, 2 and 5, a
    // 3 becomes 0. An empty list lets the value through to the checks below.
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        const int32_t chosen = SaturatedInt(value.scalar[0]);
        const bool listed = std::any_of(input.enumValues.begin(), input.enumValues.end(),
                                        [&](const SubstanceEnumItem& item) { return item.value == chosen; });
        if (!listed)
            value.scalar[0] = float(input.enumValues.front().value);
    }
    const SubstanceKitTypeInfo info = GetSubstanceKitTypeInfo(input.internalType);
    const bool clamp = (input.flags & kSubstanceInputClamp) != 0;
    for (int i = 0; i < info.components; ++i)
    {
        float& component = value.scalar[i];
        if (info.integer)
        {
            // Adds one half and cuts off the fraction, so 2.6 becomes 3. With clamping to the
            // range 0 to 2 it then ends as 2. The maximum is applied last and wins if the bounds
            // are crossed.
            int32_t rounded = SaturatedInt(component + 0.5f);
            if (clamp)
                rounded = std::min(std::max(rounded, SaturatedInt(input.minimum)), SaturatedInt(input.maximum));
            component = float(rounded);
        }
        else if (clamp)
            component = std::min(std::max(component, input.minimum), input.maximum);
    }
    return true;
}

// Stores the value and marks what has changed, but generates nothing: the caller follows up with
// RebuildTextures, as UpdateTime does.
void ProceduralMaterial::SetInputValue(const char* name, const SubstanceValue& value)
{
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadingBakeAndDiscard)
    {
        ReportFormat(kModeWarning, GetInstanceID(),
                     "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName());
        return;
    }
    SubstanceInput* input = m_Data.FindInput(name);
    // An unknown name or a failed material returns silently. The frozen error is reported only
    // when the input exists and the material has not failed.
    if (input == nullptr || m_Data.IsFailed() || !CheckNotFrozen("SetInputValue"))
        return;
    // Validation comes before the comparison, so a value that is clamped back to the current one
    // is no change. With a maximum of 1 and a current value of 1, setting 5 returns early.
    SubstanceValue valid = value;
    ValidateInputValue(*input, valid);
    if (input->IsImage())
    {
        if (valid.texture == input->value.texture)
            return;
        input->value.texture = valid.texture;
        // The pixels of the old texture must not be sent again.
        size_t record = 0;
        // The number of image inputs ahead of this one is its record index: for a float, an image
        // and then this input, it is 1.
        for (const SubstanceInput& other : m_Data.inputs)
        {
            if (&other == input)
                break;
            record += other.IsImage() ? 1 : 0;
        }
        if (record < m_Data.inputImages.size())
        {
            m_Data.inputImages[record].FreeImage();
            m_Data.inputImages[record].textureID = valid.texture.GetInstanceID();
        }
    }
    else
    {
        if (SameComponents(valid, input->value))
            return;
        std::copy(valid.scalar, valid.scalar + 4, input->value.scalar);
    }
    // Reached only when the stored value really differs, so setting the same value again causes no
    // work.
    input->flags |= kSubstanceInputValueChanged;
    // For the caching behaviours one changed input makes the whole set stale: every input is
    // marked and every output is regenerated.
    if (IsCachingLoadingBehavior(m_Data.loadingBehavior))
    {
        m_Data.flags |= kProceduralFlagInputsChanged | kProceduralFlagRegenerateAll;
        m_Data.MarkEveryInputChanged();
    }
    if (HasFlag(kProceduralFlagConstantSizeAndSeed) && IsSubstanceConstantInputName(input->name))
    {
        // From now on both go to the kit as ordinary inputs: relink.
        m_Data.flags &= ~uint32_t(kProceduralFlagConstantSizeAndSeed);
        ReleaseLinkedData();
        // ReleaseLinkedData has given up the package data as well, so a reference is acquired
        // again for the next link. The flag was cleared first, so this relinking is not repeated
        // at the next change of size or seed.
        m_Data.packageData = AcquirePackageData(m_SubstancePackage);
    }
}

void ProceduralMaterial::UpdateTime(float time)
{
    // A rate of zero or less switches the animation off.
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds. At 42 with a last time of 1.0, a call at 1.03 is skipped and
    // one at 1.05 goes through. A time that has gone backwards updates at once instead of waiting
    // for the clock to catch up.
    if (!(time < m_LastTime || time > m_LastTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastTime = time;
    SubstanceValue value;
    value.scalar[0] = time;
    SetInputValue(kSubstanceTimeInput, value);
    RebuildTextures();
}

// --- generation requests -----------------------------------------------------------------------

void ProceduralMaterial::RebuildTextures()
{
    if (GetSubstanceSystem() == nullptr)
        return;
    // A clone still lists its source's textures, and generating now would write into those. The
    // call gives it its own, then does its own queueing and counting, hence the return.
    if (HasFlag(kProceduralFlagCloned))
    {
        CloneTexturesAndQueue(true);
        return;
    }
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadingBakeAndDiscard)
        return;
    ++m_PendingGenerations;
    QueueSubstance(*this, false);
}

// --- clones ------------------------------------------------------------------------------------

void ProceduralMaterial::CloneTexturesAndQueue(bool rename)
{
    // Cleared before the early return, so the cloning is tried once. A bake-and-discard material
    // in a playing world goes on using the source's textures.
    m_Data.flags &= ~uint32_t(kProceduralFlagCloned);
    if (IsWorldPlaying() && m_Data.loadingBehavior == kProceduralLoadingBakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        const ProceduralTexture* source = entry.Resolve();
        if (source == nullptr)
            continue;
        ProceduralTexture* copy = ProceduralTexture::CreateCloneFor(*source, *this);
        // When no copy can be made, the entry keeps pointing at the source's texture.
        if (copy == nullptr)
            continue;
        if (rename)
        {
            core::string name(source->GetName());
            name += " (Clone)";
            copy->SetName(name.c_str());
        }
        entry = PPtr<ProceduralTexture>(copy);
    }
    m_Data.MarkEveryInputChanged();
    m_Data.flags |= kProceduralFlagRegenerateAll;
    // Must come after the entries are replaced: it reads the descriptors from the textures now
    // listed, so the outputs describe the copies and not the source's textures.
    RefreshFromPackage();
    if (IsOnRequestLoadingBehavior(m_Data.loadingBehavior))
        m_Data.flags |= kProceduralFlagGenerationRequested;
    // The pending count rises only if the link was really queued, so a refused request leaves no
    // generation to wait for.
    if (SubstanceSystem* system = GetSubstanceSystem();
        system != nullptr && system->QueueLink(*this) == SubstanceQueueLinkResult::Queued)
        ++m_PendingGenerations;
}

void ProceduralMaterial::CopyGenerationSettings(const ProceduralMaterial& source)
{
    m_SubstancePackage = source.m_SubstancePackage;
    m_Data.prototypeName = source.m_Data.prototypeName;
    m_Width = source.m_Width;
    m_Height = source.m_Height;
    m_GenerateMipmaps = source.m_GenerateMipmaps;
    // Copies the references, not the textures. Both materials share them until
    // CloneTexturesAndQueue runs on the copy.
    m_Textures = source.m_Textures;
    m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    m_Data.inputs = source.m_Data.inputs;
    // Retained before the old data is released, so the data survives even if both materials
    // already hold the same package.
    SubstancePackageData* package = RetainPackageData(source.m_Data.packageData);
    ReleasePackageData(m_Data.packageData);
    m_Data.packageData = package;
    m_Data.loadingBehavior = source.m_Data.loadingBehavior;
    m_Data.hash = source.m_Data.hash;
    const uint32_t dropped = kProceduralFlagCloned | kProceduralFlagConstantSizeAndSeed | kProceduralFlagKeepLinkedData;
    // Cloned and keep-linked-data end up set whatever the source had, and constant-size-and-seed
    // ends up cleared. The other flags, failed and frozen among them, carry over.
    m_Data.flags = (source.m_Data.flags & ~dropped) | kProceduralFlagCloned | kProceduralFlagKeepLinkedData;
}

// Takes only the procedural settings from the source. Nothing here copies its shader or its
// ordinary material properties.
ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    auto* copy = static_cast<ProceduralMaterial*>(
        Object::Produce(TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    // The material part awakes; the procedural part is filled from the
    // source instead of queueing anything.
    copy->Material::AwakeFromLoad(kAwakeCreatedFromCode);
    // The procedural AwakeFromLoad, which normally sets this id, was bypassed above.
    copy->m_Data.materialID = copy->GetInstanceID();
    copy->CopyGenerationSettings(source);
    // For a frozen source the refresh is left out, so no package is looked up and no output
    // descriptors are filled in.
    if (!source.HasFlag(kProceduralFlagFrozen))
        copy->RefreshFromPackage();
    return copy;
}

// --- integration -------------------------------------------------------------------------------

void ProceduralMaterial::IntegrateData(ProceduralMaterialData& snapshot)
{
    // Values set while the generation ran stay.
    std::vector<SubstanceValue> kept;
    kept.reserve(m_Data.inputs.size());
    for (const SubstanceInput& input : m_Data.inputs)
        kept.push_back(input.value);
    // Overwrites the inputs along with the results, which is why the values were saved first. If
    // the snapshot was taken at 0.2 and 0.8 was set during the run, the loop below puts 0.8 back.
    // Values are matched by position, up to the shorter list.
    m_Data.CopyFrom(snapshot);
    for (size_t i = 0; i < kept.size() && i < m_Data.inputs.size(); ++i)
        m_Data.inputs[i].value = kept[i];
    UpdateTextures();
}

void ProceduralMaterial::UpdateTextures()
{
    for (ProceduralOutputDescriptor& output : m_Data.outputs)
    {
        // Looked up by id because a texture may have been destroyed while the generation ran. Such
        // an output is skipped.
        ProceduralTexture* texture = FindLiveObject<ProceduralTexture>(output.textureID);
        if (texture == nullptr)
            continue;
        texture->TakeOutputDescriptor(output);
        // Read back from the texture after it has taken the descriptor, so the flag tells what the
        // texture holds now.
        output.hasData = texture->HasGeneratedData();
    }
}

// --- rebuild of everything ---------------------------------------------------------------------

void RebuildAllProceduralTextures(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<ProceduralMaterial>(), materials, true);
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // Lets running generations finish before the textures they produce for lose their data.
    if (system != nullptr)
        system->WaitForCompletion();
    for (Object* object : materials)
    {
        auto& material = *static_cast<ProceduralMaterial*>(object);
        bool reloadable = true;
        if (unload)
            for (const PPtr<ProceduralTexture>& entry : material.GetTextures())
            {
                ProceduralTexture* texture = entry.Resolve();
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetUploadState();
                // A texture in another upload state is left untouched, and it also keeps its whole
                // material from being reloaded below.
                if (state != kProceduralUploadBaked && state != kProceduralUploadGenerated)
                {
                    reloadable = false;
                    continue;
                }
                texture->GetOutput().hasData = false;
                texture->ForgetGeneratedData();
                texture->ReleaseDeviceTexture();
            }
        material.AddFlags(kProceduralFlagRebuilt);
        if (!reload || !reloadable)
            continue;
        // RebuildTextures does nothing for this behaviour while the world is playing, so these
        // textures go back to their baked data instead.
        if (material.GetLoadingBehavior() == kProceduralLoadingBakeAndDiscard)
        {
            for (const PPtr<ProceduralTexture>& entry : material.GetTextures())
                if (ProceduralTexture* texture = entry.Resolve())
                    texture->ReloadBakedData();
            continue;
        }
        // No input has changed here, so without these marks the request would not say that
        // everything must be made again.
        material.GetData().MarkEveryInputChanged();
        material.AddFlags(kProceduralFlagRegenerateAll | kProceduralFlagRebuilt);
        material.RebuildTextures();
    }
    // The second wait covers the generations queued in the loop, so they are done when the caller
    // continues.
    if (system != nullptr)
        system->WaitForCompletion();
}
