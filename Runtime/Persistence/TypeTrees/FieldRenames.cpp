/*
 * Maps a class name and a current field name to the set of older names that stored data may still
 * use for that field. Registering finds or creates the set for the pair and adds the old name; a
 * lookup starts from the current name and returns the whole set. Both compare texts, not
 * addresses, so a lookup may use names held in any buffer. The first request for the process-wide
 * table enters the built-in rows, and later registrations add to that same table.
 */
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"

// X(enclosing type, old name, current name): the renames the engine's classes
// have gone through. One table so that every class finds its rows registered
// before any file is read, whichever classes are linked.
#define OMBRA_BUILTIN_FIELD_RENAMES(X)                                           \
    X("Camera", "is ortho graphic", "orthographic")                              \
    X("RenderSettings", "m_Ambient", "m_AmbientLight")                           \
    X("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity")           \
    X("LineRenderer", "m_WorldSpace", "m_UseWorldSpace")                         \
    X("MeshFilter", "m_LodMesh", "m_Mesh")                                       \
    X("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb")        \
    X("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb")      \
    X("PlayerSettings", "iPhoneBundleVersion", "bundleVersion")                  \
    X("PlayerSettings", "enableHWStatistics", "submitAnalytics")                 \
    X("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive")              \
    X("PlayerSettings", "Override IPod Music", "muteOtherAudioSources")          \
    X("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath")    \
    X("RectTransform", "m_Position", "m_AnchoredPosition")                       \
    X("GUISkin", "customStyles", "m_CustomStyles")                               \
    X("QuarnBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier") \
    X("CharacterInfo", "width", "advance")

FieldRenameTable::FieldRenameTable(bool copyTexts) : m_CopyTexts(copyTexts) {}

const char* FieldRenameTable::Keep(const char* text)
{
    if (!m_CopyTexts)
        return text;
    // The scan lets repeated texts share one copy. The copies sit in a list because map keys and
    // name sets hold their c_str() pointers, and a growing list does not move the strings it
    // already has.
    for (const core::string& kept : m_Texts)
        if (std::strcmp(kept.c_str(), text) == 0)
            return kept.c_str();
    m_Texts.emplace_back(text, kMemSerialization);
    return m_Texts.back().c_str();
}

void FieldRenameTable::Register(const char* className, const char* oldName, const char* currentName)
{
    // The search runs on the caller's pointers; Keep is called only once a new entry needs a text
    // that lasts.
    auto found = m_Map.find(Key{className, currentName});
    if (found == m_Map.end())
        found = m_Map.emplace(Key{Keep(className), Keep(currentName)}, OldFieldNameSet()).first;
    if (found->second.find(oldName) == found->second.end())
        found->second.insert(Keep(oldName));
}

const OldFieldNameSet* FieldRenameTable::Find(const char* className, const char* fieldName) const
{
    auto found = m_Map.find(Key{className, fieldName});
    return found != m_Map.end() ? &found->second : nullptr;
}

namespace
{
FieldRenameTable& BuildProcessTable()
{
    static FieldRenameTable table(false);
#define OMBRA_REGISTER_RENAME(className, oldName, currentName) table.Register(className, oldName, currentName);
    OMBRA_BUILTIN_FIELD_RENAMES(OMBRA_REGISTER_RENAME)
#undef OMBRA_REGISTER_RENAME
    return table;
}
}  // namespace

FieldRenameTable& GetAllowedFieldRenames()
{
    // BuildProcessTable runs its registration rows each time it is called. This static reference
    // limits that to the first call, and C++ makes other threads wait until that initialization is
    // done.
    static FieldRenameTable& table = BuildProcessTable();
    return table;
}

void RegisterAllowedFieldRename(const char* className, const char* oldName, const char* currentName)
{
    GetAllowedFieldRenames().Register(className, oldName, currentName);
}

const OldFieldNameSet* FindAllowedFieldRenames(const FieldRenameTable* table, const char* className,
                                               const char* fieldName)
{
    return table != nullptr ? table->Find(className, fieldName) : nullptr;
}
