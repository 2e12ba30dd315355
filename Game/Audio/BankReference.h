#pragma once
// BankReference: holds one engine object (the sample bank or sample player a
// module plays through) and changes it only when the engine's equality says
// the new object differs, so a destroyed object counts as none.
// Main thread only.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class BankReference final : public quarn::Object
{
public:
    quarn::Ref<OmbraEngine::Object> Get() const { return value; }
    void Set(quarn::Ref<OmbraEngine::Object> object)
    {
        if (!OmbraEngine::Object::op_Equality(object, value))
            value = object;
    }

    quarn::Ref<OmbraEngine::Object> value;

    QUARN_CLASS("Game", BankReference, quarn::Object)
    {
        QUARN_FIELD(value, quarn::FieldFlags::Private);
        QUARN_METHOD(Get);
        QUARN_METHOD(Set);
    }
};

}  // namespace Game
