#pragma once
// The managed text classes the native text code reaches, looked up in
// "OmbraEngine.dll", namespace "OmbraEngine" (null when not found).
//
// Contract: main thread. The record is made and filled on first use and
// filled again whenever the managed classes are looked up anew; releasing it
// makes the next use create it again.

#include "Runtime/Scripting/ScriptingTypes.h"

namespace TextRendering
{
struct TextRenderingScriptingClasses
{
    ScriptingClassPtr characterInfo = nullptr;
    ScriptingClassPtr font = nullptr;
    ScriptingMethodPtr invokeTextureRebuilt = nullptr;  // static "InvokeTextureRebuilt_Internal" of Font
    ScriptingClassPtr textGenerator = nullptr;
    ScriptingClassPtr uiCharInfo = nullptr;
    ScriptingClassPtr uiLineInfo = nullptr;
    ScriptingClassPtr uiVertex = nullptr;
};

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
void ReleaseTextRenderingScriptingClasses();
}  // namespace TextRendering
