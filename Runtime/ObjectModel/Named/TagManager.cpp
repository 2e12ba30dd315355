#include "Runtime/ObjectModel/Named/TagManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"

OMBRA_BIND_OBJECT_CLASS(TagManager, nullptr, nullptr, nullptr);

namespace
{
const core::string& SharedEmptyString()
{
    static const core::string s_Empty;
    return s_Empty;
}

bool IsLayerNumber(int number)
{
    return number >= 0 && number < TagManager::kLayerCount;
}
}  // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_TagNameToID(OMBRA_NEW(TagNameToID, kMemResource)()),
      m_TagIDToName(OMBRA_NEW(TagIDToName, kMemResource)()),
      m_LayerNameToNumber(OMBRA_NEW(LayerNameToNumber, kMemResource)())
{
    ResetDefaults();
}

TagManager::~TagManager()
{
    OMBRA_DELETE(m_TagNameToID, kMemResource);
    OMBRA_DELETE(m_TagIDToName, kMemResource);
    OMBRA_DELETE(m_LayerNameToNumber, kMemResource);
}

void TagManager::ResetDefaults()
{
    m_TagNameToID->clear();
    m_TagIDToName->clear();
    m_LayerNameToNumber->clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{core::string("Default"), kDefaultSortingLayerID});
    m_DefaultSortingLayerIndex = 0;

#define OMBRA_REGISTER_BUILTIN_TAG(id, name) RegisterTag(id, core::string(name));
    OMBRA_BUILTIN_TAG_TABLE(OMBRA_REGISTER_BUILTIN_TAG)
#undef OMBRA_REGISTER_BUILTIN_TAG
#define OMBRA_REGISTER_BUILTIN_LAYER(number, name) RegisterLayer(number, core::string(name));
    OMBRA_BUILTIN_LAYER_TABLE(OMBRA_REGISTER_BUILTIN_LAYER)
#undef OMBRA_REGISTER_BUILTIN_LAYER
}

void TagManager::LogAlreadyRegistered(const char* what, const core::string& name) const
{
    ReportFormat(kModeLog, GetInstanceID(), "%s%s already registered", what, name.c_str());
}

void TagManager::RegisterTag(int32_t id, const core::string& name)
{
    ASSERT_MAIN_THREAD();
    if (!m_TagNameToID->emplace(name, id).second && !name.empty())
        LogAlreadyRegistered("Default GameObject Tag: ", name);
    if (!m_TagIDToName->emplace(id, name).second)
        LogAlreadyRegistered("Default GameObject Tag for name: ", name);
}

void TagManager::RegisterLayer(int number, const core::string& name)
{
    ASSERT_MAIN_THREAD();
    if (!IsLayerNumber(number))
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return;
    }
    if (!m_LayerNameToNumber->emplace(name, number).second && !name.empty())
        LogAlreadyRegistered("Default GameObject BitMask: ", name);
    if (!m_LayerNames[number].empty())
    {
        LogAlreadyRegistered("Default GameObject BitMask for name: ", name);
        return;
    }
    m_LayerNames[number] = name;
}

int32_t TagManager::FindTagID(const core::string& name) const
{
    auto found = m_TagNameToID->find(name);
    return found != m_TagNameToID->end() ? found->second : kUndefinedTag;
}

const core::string& TagManager::GetTagName(int32_t id) const
{
    auto found = m_TagIDToName->find(id);
    return found != m_TagIDToName->end() ? found->second : SharedEmptyString();
}

const core::string& TagManager::GetLayerName(int number) const
{
    if (!IsLayerNumber(number))
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return SharedEmptyString();
    }
    return m_LayerNames[number];
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& layer : m_SortingLayers)
    {
        if (layer.uniqueID == kDefaultSortingLayerID)
            return;
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{core::string("Default"), kDefaultSortingLayerID});
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::UpdateDefaultSortingLayerIndex()
{
    for (size_t index = 0; index < m_SortingLayers.size(); ++index)
    {
        if (m_SortingLayers[index].uniqueID == kDefaultSortingLayerID)
        {
            m_DefaultSortingLayerIndex = int(index);
            return;
        }
    }
}

// --- stored form ----------------------------------------------------------------

void TagManager::ReadStoredTags(const StoredNameList& names)
{
    for (size_t position = 0; position < names.size(); ++position)
        RegisterTag(kFirstUserTag + int32_t(position), names[position]);
}

void TagManager::ReadStoredLayers(const StoredNameList& names)
{
    const int stored = names.size() < size_t(kLayerCount) ? int(names.size()) : kLayerCount;
    for (int number = kFirstUserLayer; number < stored; ++number)
        RegisterLayer(number, names[number]);
}

void TagManager::ReadStoredLayer(int number, const core::string* name)
{
    if (name != nullptr && number >= kFirstUserLayer && number < kLayerCount)
        RegisterLayer(number, *name);
}

void TagManager::ReadStoredSortingLayers(const SortingLayerList& layers)
{
    m_SortingLayers = layers;
    EnsureDefaultSortingLayer();
    UpdateDefaultSortingLayerIndex();
}

StoredNameList TagManager::GetStoredTagNames(bool forStoredFile) const
{
    // Every user tag, however many: a list of more than 10001 tags keeps them all.
    StoredNameList names;
    for (auto tag = m_TagIDToName->lower_bound(kFirstUserTag); tag != m_TagIDToName->end(); ++tag)
    {
        if (forStoredFile && tag->second.empty())
            continue;
        names.push_back(tag->second);
    }
    return names;
}

core::string TagManager::StoredLayerFieldName(int number)
{
    return number < kFirstUserLayer ? Format("Builtin Layer %d", number) : Format("User Layer %d", number);
}

TagManager* GetTagManager()
{
    GameManager* manager = GetGameManagerPtr(ManagerIndex::TagManager);
    return manager != nullptr && manager->Is<TagManager>() ? static_cast<TagManager*>(manager) : nullptr;
}
