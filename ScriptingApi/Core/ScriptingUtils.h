#pragma once
// Delegates made from methods found by reflection, for code that knows the
// delegate type only at run time (serialized listeners and the like).

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class ScriptingUtils final : public quarn::Object
{
public:
    // A delegate of delegateType calling methodInfo on target (null for a
    // static method): the runtime's CreateDelegate(type, target, method),
    // whose ArgumentException says why a method cannot be bound.
    static quarn::Ref<quarn::DelegateBase> CreateDelegateFor(const quarn::MethodInfo* methodInfo,
                                                             quarn::Ref<quarn::SystemType> delegateType,
                                                             quarn::Ref<quarn::Object> target)
    {
        return quarn::CreateDelegate(delegateType, target, methodInfo);
    }

    // CreateDelegateFor is called from C++ only: the runtime's method handle
    // has no managed object to pass through the metadata.
    QUARN_CLASS("OmbraEngine", ScriptingUtils, quarn::Object) {}
};

}  // namespace OmbraEngine
