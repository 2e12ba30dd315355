#pragma once
// Field renames: stored field names that a field may still be found under
// after it was renamed, per (enclosing type name, current field name).
//
// The checked reader (CheckedReadTransfer) consults this read's own table, if
// one is attached, and then the process-wide table. The process-wide table is
// built on first use, holds the engine's built-in renames (the table in
// FieldRenames.cpp) and keeps the callers' static texts without copying; it
// is filled during start-up and only read afterwards, from any thread.

#include <cstring>
#include <list>
#include <map>
#include <set>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

struct FieldRenameTextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The old names of one field, in text order.
using OldFieldNameSet = std::set<const char*, FieldRenameTextLess, stl_allocator<const char*, kMemSerialization>>;

class FieldRenameTable
{
public:
    // With copyTexts the table keeps its own copies of the texts it is given
    // (a text already present is not copied twice); otherwise the texts must
    // outlive the table.
    explicit FieldRenameTable(bool copyTexts);
    FieldRenameTable(const FieldRenameTable&) = delete;
    FieldRenameTable& operator=(const FieldRenameTable&) = delete;

    void Register(const char* className, const char* oldName, const char* currentName);
    // The old names of (className, fieldName), or null.
    const OldFieldNameSet* Find(const char* className, const char* fieldName) const;
    bool IsEmpty() const { return m_Map.empty(); }

private:
    struct Key
    {
        const char* className;
        const char* fieldName;
    };
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const
        {
            const int c = std::strcmp(a.className, b.className);
            return c != 0 ? c < 0 : std::strcmp(a.fieldName, b.fieldName) < 0;
        }
    };
    const char* Keep(const char* text);

    bool m_CopyTexts;
    std::map<Key, OldFieldNameSet, KeyLess, stl_allocator<std::pair<const Key, OldFieldNameSet>, kMemSerialization>>
        m_Map;
    std::list<core::string, stl_allocator<core::string, kMemSerialization>> m_Texts;
};

// The process-wide table (built with the built-in rows on first use).
FieldRenameTable& GetAllowedFieldRenames();
void RegisterAllowedFieldRename(const char* className, const char* oldName, const char* currentName);
// The old names in `table` (null table or unknown pair: null).
const OldFieldNameSet* FindAllowedFieldRenames(const FieldRenameTable* table, const char* className,
                                               const char* fieldName);
