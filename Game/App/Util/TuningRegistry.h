#pragma once
// TuningRegistry: the process's list of tuning settings classes by name, in
// the order they registered. Each settings class registers once, with its
// fixed name, the first time it is used (RegisterOnce from its constructor).
//
// Contract:
// - Register refuses a name or a class that is already registered
//   (ArgumentException naming it) and changes nothing then.
// - GetNames returns the names in registration order; the array is made on
//   the first call after a registration and shared until the next one.
// - GetType and GetName answer null for what is not registered.
// - Get() is the process's registry; tests may make registries of their own.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TuningRegistry final : public quarn::Object
{
public:
    using TypesByName = quarn::OrderedDictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::SystemType>>;
    using NamesByType = quarn::Dictionary<quarn::Ref<quarn::SystemType>, quarn::Ref<quarn::String>>;
    using NameArray = quarn::Array<quarn::Ref<quarn::String>>;

    quarn::Ref<TypesByName> typesByName = quarn::New<TypesByName>();
    quarn::Ref<NamesByType> namesByType = quarn::New<NamesByType>();
    quarn::Ref<NameArray> cachedNames;

    static quarn::Ref<TuningRegistry> Get();

    void Register(quarn::Ref<quarn::String> name, quarn::Ref<quarn::SystemType> type);
    quarn::Ref<quarn::SystemType> GetType(quarn::Ref<quarn::String> name);
    quarn::Ref<quarn::String> GetName(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<NameArray> GetNames();

    // Registers T under `name` with the process's registry, the first time
    // it is called for T.
    template <class T>
    static void RegisterOnce(const char* name)
    {
        static const bool s_Registered = [name] {
            Get()->Register(quarn::Str(name), quarn::TypeOf<T>());
            return true;
        }();
        (void)s_Registered;
    }

    QUARN_CLASS("Game", TuningRegistry, quarn::Object);

private:
    static inline quarn::Ref<TuningRegistry> s_Instance;
};

}  // namespace Game
