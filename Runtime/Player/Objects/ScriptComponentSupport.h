#pragma once
// ScriptComponentSupport: what the component utilities (GameObjectUtility.h)
// need to know about script components -- managed classes, the state of
// their script assets, the managed attribute helpers. The scripting bridge
// lies above the player; it installs its implementation here
// (g_ScriptComponentSupport). While nothing is installed scripts cannot be
// added, and script components are compared by native class only.
//
// Contract: main thread only; every call that runs managed code logs a
// managed exception through the bridge and answers as if nothing was found.

#include <vector>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace quarn
{
class Class;
}
namespace Ombra
{
class Component;
}
struct TypeRecord;

class ScriptComponentSupport
{
public:
    virtual ~ScriptComponentSupport() = default;

    // The status the build stored for the script asset of the class (0 fine,
    // -1 not compiled, -3 file name mismatch, -4 abstract, -5 interface, -6
    // generic, other non-zero: not a QuarnBehaviour) and whether it is an
    // editor script; false when the class has no script asset.
    virtual bool GetScriptStatus(quarn::Class* klass, int& status, bool& isEditorScript) = 0;
    // The class name as messages show it, and with its namespace.
    virtual core::string GetClassName(quarn::Class* klass) = 0;
    virtual core::string GetFullClassName(quarn::Class* klass) = 0;
    virtual core::string GetNamespace(quarn::Class* klass) = 0;
    // klass is base or derives from it.
    virtual bool IsSubclassOf(quarn::Class* klass, quarn::Class* base) = 0;
    // The script class of a QuarnBehaviour (null when it has none).
    virtual quarn::Class* GetScriptClass(const Ombra::Component& behaviour) = 0;
    // The managed class of a native engine class ("OmbraEngine." + name).
    virtual quarn::Class* GetManagedClassOfNative(const TypeRecord& type) = 0;
    // A script class by (possibly qualified) name; null when none.
    virtual quarn::Class* FindScriptClassByName(const char* name) = 0;
    // The managed attribute helpers: the class of the hierarchy that allows
    // only one component (null for none), and the required component classes.
    virtual quarn::Class* GetParentTypeDisallowingMultipleInclusion(quarn::Class* klass) = 0;
    virtual void GetRequiredComponents(quarn::Class* klass, std::vector<quarn::Class*>& required) = 0;
    // Gives a new QuarnBehaviour its script; false when the script can no
    // longer be found, or when its Awake destroyed the component (it is gone:
    // the caller touches nothing of it).
    virtual bool SetScriptClass(Ombra::Component& behaviour, quarn::Class* klass) = 0;
};

extern InstalledSlot<ScriptComponentSupport> g_ScriptComponentSupport;
