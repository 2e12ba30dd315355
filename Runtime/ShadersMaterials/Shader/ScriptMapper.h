#pragma once
// ScriptMapper: global manager 4 (class id 94), the shaders the player can
// find by name, each with the name it was registered under.
//
// Contract:
// - Stored form, after the global manager's (empty) fields: "m_Shaders"
//   ("NameToObjectMap": "m_ObjectToName", a "map" of "pair" ("first"
//   "PPtr<Shader>", "second" "string")), then "m_PreloadShaders" ("bool", no
//   padding after it).
// - "m_Shaders" is transferred only when the transfer lacks
//   kSerializeForPlayerBuild or m_PreloadShaders is already true when the
//   field is reached (a reader decides with the value it holds: false in a
//   new manager).
// - m_ObjectToName has one name per shader (the first stored one wins);
//   the name index is rebuilt from it after every read (and remap), keeping
//   shaders of one name side by side in reference order.
// - FindShader: of the shaders registered under exactly that name, the
//   last one that exists, except that a shader hidden with all of the hide
//   flags 1, 4, 8, 16 and 32 does not replace one already found; when none
//   is found and the name is a legacy name, the same for its alias.
// - Main thread.

#include <map>
#include <string_view>

#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

struct PPtrInstanceIDLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

class NameToObjectMap
{
public:
    DECLARE_SERIALIZE(NameToObjectMap)

    using ObjectToName = std::map<PPtr<Shader>, core::string, PPtrInstanceIDLess>;
    using NameToObject = std::multimap<core::string, PPtr<Shader>>;

    // Registers a shader under a name unless it has one already.
    void Add(PPtr<Shader> shader, const core::string& name);
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameIndex() const { return m_NameToObject; }

private:
    void RebuildNameIndex();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(ScriptMapper, GlobalGameManager)

    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    NameToObjectMap& GetShaders() { return m_Shaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    // The shader of that name (see the contract), or null.
    Shader* FindShader(const core::string& name) const;
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    OMBRA_DECLARE_TRANSFER_SLOTS(ScriptMapper)

private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders = false;
};

// Global manager 4; null before it is loaded.
ScriptMapper* GetScriptMapperPtr();
ScriptMapper& GetScriptMapper();

// The name a legacy shader name stands for ("Diffuse" is "Legacy
// Shaders/Diffuse"), or null for any other name.
const char* FindLegacyShaderAlias(std::string_view name);

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    using Entry = StoredPair<PPtr<Shader>, core::string>;
    StoredMap<Entry> stored;
    // Readers start from the current content too: a stored map without its
    // "Array" then changes nothing.
    stored.entries.reserve(m_ObjectToName.size());
    for (const auto& [shader, name] : m_ObjectToName)
        stored.entries.push_back(Entry{shader, name});
    transfer.Transfer(stored, "m_ObjectToName");
    bool remapped = false;
    if constexpr (requires { transfer.IsWritingBack(); })
        remapped = transfer.IsWritingBack();
    if ((transfer.IsReading() && WasFieldStored(transfer)) || remapped)
    {
        m_ObjectToName.clear();
        for (Entry& entry : stored.entries)
            m_ObjectToName.emplace(entry.first, std::move(entry.second));
    }
    if (transfer.IsReading() || remapped)
        RebuildNameIndex();
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kSerializeForPlayerBuild) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    if (!transfer.IsRemapPPtrTransfer())
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}
