#pragma once
// What the run-time form of a shader needs of the shader asset that owns it,
// and of the shader assets around it.
//
// Contract:
// - ShaderOwner is the shader asset as the run-time form sees it: its name and
//   instance id for messages, its run-time shader, and its two work lists. The
//   asset class implements it; tests implement it with fixtures.
// - QueueReload puts the shader on the re-check list: at the list's next
//   processing its unsupported subshaders are removed again
//   (RuntimeShader::RecheckSupport) and, when none is left, it takes the error
//   shader's run-time form. QueueUnload puts it on the reset list: at the next
//   processing it takes the error shader's run-time form. Both are called on
//   the thread that applies passes and only queue; the processing runs on the
//   main thread between renders.
// - ShaderResolver finds shaders by name while a run-time shader is built
//   (fallbacks, dependencies); the builder supplies it with the dependency
//   list and the baked flag it works with.
// - g_ErrorShaderSlot gives the error shader whose first pass stands in when
//   a pass cannot be served. The shader asset side installs it; while nothing
//   is installed, or the function answers null, such draws are skipped.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace ShaderLab
{
class RuntimeShader;

class ShaderOwner
{
public:
    virtual const char* GetShaderName() const = 0;
    virtual int GetShaderInstanceID() const = 0;
    // The run-time form, or null when the shader has none.
    virtual RuntimeShader* GetRuntimeShader() const = 0;
    virtual void QueueReload() = 0;
    virtual void QueueUnload() = 0;

protected:
    ~ShaderOwner() = default;
};

class ShaderResolver
{
public:
    // The shader of that name, or null.
    virtual ShaderOwner* FindShaderByName(const core::string& name) = 0;

protected:
    ~ShaderResolver() = default;
};

using GetErrorShaderFunction = ShaderOwner* (*)();
}  // namespace ShaderLab

extern InstalledFunctionSlot<ShaderLab::GetErrorShaderFunction> g_ErrorShaderSlot;
