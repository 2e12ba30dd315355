#pragma once
// CGProgram: shader program source held as a text asset (class id 109).
// Registered so that data files may hold it; nothing in the player reads it.
//
// Contract:
// - Stored form: exactly the TextAsset's; the two strings it adds are never
//   stored and stay empty after construction.
// - GetScriptClassText answers the second of them.

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Scripting/Assets/TextAsset.h"

class CGProgram final : public TextAsset
{
public:
    OMBRA_OBJECT_CLASS(CGProgram, TextAsset)

    CGProgram(MemoryLabel label, ObjectCreationMode mode)
        : TextAsset(label, mode), m_ProgramSource(kMemString), m_ClassName(kMemString)
    {
    }

    const core::string& GetScriptClassText() const override { return m_ClassName; }
    const core::string& GetProgramSource() const { return m_ProgramSource; }

private:
    core::string m_ProgramSource;
    core::string m_ClassName;
};
