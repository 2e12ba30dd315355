/*
 * Keeps a two-way link between names and settings classes. Register fills both maps, and each
 * lookup reads one of them. The name array is built on demand from the ordered map and dropped by
 * a successful registration. Get makes the shared registry on first use, without a lock.
 */
#include "Game/App/Util/TuningRegistry.h"

#include <string>

namespace Game
{

using quarn::Ref;

void TuningRegistry::QuarnDescribe(quarn::ClassBuilder<TuningRegistry>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(typesByName, FieldFlags::Private);
    QUARN_FIELD(namesByType, FieldFlags::Private);
    QUARN_FIELD(cachedNames, FieldFlags::Private);
    QUARN_STATIC_FIELD(s_Instance, FieldFlags::Private);
    QUARN_METHOD(Get);
    QUARN_METHOD(Register);
    QUARN_METHOD(GetType);
    QUARN_METHOD(GetName);
    QUARN_METHOD(GetNames);
}

Ref<TuningRegistry> TuningRegistry::Get()
{
    if (!s_Instance)
        s_Instance = quarn::New<TuningRegistry>();
    return s_Instance;
}

void TuningRegistry::Register(Ref<quarn::String> name, Ref<quarn::SystemType> type)
{
    if (!name)
        quarn::Throw<quarn::ArgumentNullException>("name");
    if (!type)
        quarn::Throw<quarn::ArgumentNullException>("type");
    // Both duplicate checks come before either Add, so a refusal leaves the two maps in step and
    // the cached array in place.
    if (typesByName->ContainsKey(name))
        quarn::Throw<quarn::ArgumentException>("A tuning settings class is already registered as " + name->ToUtf8());
    if (namesByType->ContainsKey(type))
        quarn::Throw<quarn::ArgumentException>("The tuning settings class " + type->get_FullName()->ToUtf8() +
                                               " is already registered");
    typesByName->Add(name, type);
    namesByType->Add(type, name);
    // Only the reference is dropped, so an array handed out earlier keeps its contents.
    cachedNames = nullptr;
}

Ref<quarn::SystemType> TuningRegistry::GetType(Ref<quarn::String> name)
{
    // A null name skips the lookup and gets the same null answer as an unknown one.
    Ref<quarn::SystemType>* found = name ? typesByName->Find(name) : nullptr;
    return found ? *found : nullptr;
}

Ref<quarn::String> TuningRegistry::GetName(Ref<quarn::SystemType> type)
{
    Ref<quarn::String>* found = type ? namesByType->Find(type) : nullptr;
    return found ? *found : nullptr;
}

Ref<TuningRegistry::NameArray> TuningRegistry::GetNames()
{
    if (!cachedNames)
    {
        cachedNames = NameArray::New(typesByName->Count());
        std::int32_t i = 0;
        // Walks typesByName because it is the ordered map; namesByType promises no order.
        for (auto entry : *typesByName)
            (*cachedNames)[i++] = entry.key;
    }
    // Callers share this array, so a write to it shows up for later callers until the next
    // registration.
    return cachedNames;
}

}  // namespace Game

QUARN_DEFINE(Game::TuningRegistry);
