#pragma once
// BuiltinResourceManager: the table of the engine's own resources in the
// default resources file (error and clear shaders, the default font,
// primitive meshes, GUI skin textures), looked up by file name and class.
//
// Contract:
// - One instance, made by the start-up registry (order 0) or on first use,
//   deleted by the registry's clean-up.
// - Empty until InitializeBuiltinResources (graphics start-up) fills it;
//   before that only "Soft.psd" may be asked for (and is not found).
// - Names compare case-sensitively; the same name may name several rows of
//   different classes ("Arial.ttf" is a Font, a Texture2D and a Material).
// - Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class Object;
struct TypeRecord;

inline constexpr const char* kBuiltinResourcesPath = "Library/ombra default resources";

class BuiltinResourceManager
{
public:
    struct Row
    {
        const char* name;
        const TypeRecord* type;
        int64_t fileID;
        int32_t instanceID;
    };

    // Registers every row under an instance id of the default resources file
    // and allows lookups of any name.
    void InitializeBuiltinResources();
    // The live (or loaded) object of the row of (name, class); null without
    // a row. A row whose object is missing or of an unrelated class is
    // reported as an error.
    Object* GetResource(const TypeRecord* type, const char* name);
    // The row's instance id, or 0; never loads.
    int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const;
    // Destroys every row's live object (loading none), then empties the table.
    void DestroyAllResources();

    const core::string& GetResourcePath() const { return m_ResourcePath; }
    const dynamic_array<Row>& GetRows() const { return m_Rows; }
    void Clear();

private:
    const Row* Find(const TypeRecord* type, const char* name) const;

    core::string m_ResourcePath;
    bool m_AllowAnyName = false;
    dynamic_array<Row> m_Rows{kMemResource};
};

BuiltinResourceManager& GetBuiltinResourceManager();
