/*
 * Binds reflected methods to delegate types at run time, and combines, removes and compares
 * delegates. A delegate is either a single one, with a null invocationList_, or a combined one
 * whose list holds the singles in calling order. Combining, removing and comparing first flatten
 * their operands to singles; the first two then build their result through MakeCombined, so lists
 * made here do not nest. CreateDelegate depends on SetDelegateBinder having stored a binder on the
 * delegate's class beforehand.
 */
#include "Platform/Quarn/Delegate.h"

#include <cstring>
#include <vector>

#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{
namespace
{

// Held on the collected heap: while delegates are combined, these may be the
// only references to some of them.
using Singles = GcVector<DelegateBase*>;

// The single delegates of d, in calling order.
Singles Flatten(DelegateBase* d, Ref<Array<Ref<DelegateBase>>> list)
{
    Singles singles;
    // No list means d is itself a single. Callers pass a non-null d, so the result has at least
    // one element.
    if (!list)
    {
        singles.push_back(d);
        return singles;
    }
    for (const Ref<DelegateBase>& single : list)
        singles.push_back(single.Get());
    return singles;
}

constexpr const char* kCannotBindMessage = "Cannot bind to the target method because its signature is not compatible "
                                           "with that of the delegate type.";

// A value of class `given` can be passed where `wanted` is declared.
bool Assignable(const TypeInfo& given, const TypeInfo& wanted)
{
    if (given.byRef != wanted.byRef)
        return false;
    // Two null classes also match here; a null on one side alone is refused below.
    if (given.klass == wanted.klass)
        return true;
    // Value types need the exact class, since a subclass test is meaningful only for object
    // references.
    return given.klass != nullptr && wanted.klass != nullptr && !given.klass->IsValueType() &&
           !wanted.klass->IsValueType() && ScriptingClassIsSubclassOf(given.klass, wanted.klass);
}

// The delegate's Invoke takes what the method takes and the method gives
// what Invoke returns.
bool SignatureFits(const MethodInfo& invoke, const MethodInfo& method)
{
    if (invoke.parameters.size() != method.parameters.size())
        return false;
    for (std::size_t i = 0; i < invoke.parameters.size(); ++i)
    {
        // Parameters are checked from Invoke to the method, the return value the other way. With
        // Derived a subclass of Base, a method taking Base and returning Derived fits an Invoke
        // taking Derived and returning Base, but not the reverse.
        if (!Assignable(invoke.parameters[i], method.parameters[i]))
            return false;
    }
    return Assignable(method.returnType, invoke.returnType);
}

// A static method must come with a null target, an instance method with an object of its class or
// a subclass. Instance methods of value types are refused.
bool TargetFits(const MethodInfo& method, Object* target)
{
    if (method.IsStatic())
        return target == nullptr;
    return target != nullptr && !method.klass->IsValueType() &&
           ScriptingClassIsSubclassOf(target->GetClass(), method.klass);
}

}  // namespace

Ref<DelegateBase> CreateDelegate(Ref<SystemType> type, Ref<Object> target, const MethodInfo* method)
{
    if (!type)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: type");
    if (method == nullptr)
        Throw<ArgumentNullException>("Value cannot be null.\nParameter name: method");
    Class* klass = type->GetRuntimeClass();
    if (klass == nullptr || klass->bindDelegate == nullptr)
        Throw<ArgumentException>("Type must derive from Delegate.\nParameter name: type");
    const MethodInfo* invoke = ScriptingClassGetMethodFromName(klass, "Invoke", -1);
    // The null test on invoke must stay first, as SignatureFits dereferences it. A generic
    // definition is refused whatever its signature.
    if (invoke == nullptr || method->genericDefinition || !SignatureFits(*invoke, *method) ||
        !TargetFits(*method, target.Get()))
        Throw<ArgumentException>(kCannotBindMessage);
    return klass->bindDelegate(target.Get(), method);
}

namespace detail
{

void SetDelegateBinder(Class* delegateClass, DelegateBinder binder) noexcept
{
    delegateClass->bindDelegate = binder;
}

void SetDelegateTarget(DelegateBase* d, Object* target) noexcept
{
    d->target_ = target;
}
void SetInvocationList(DelegateBase* d, Ref<Array<Ref<DelegateBase>>> list) noexcept
{
    d->invocationList_ = list;
}

// Keeps the list form for two or more singles: none gives null, and one gives that same delegate
// back without a wrapper. Equals relies on this when it compares a single with a combined delegate
// by length.
DelegateBase* MakeCombined(const Singles& singles, MakeEmptyDelegate makeEmpty)
{
    if (singles.empty())
        return nullptr;
    if (singles.size() == 1)
        return singles[0];
    DelegateBase* combined = makeEmpty();
    auto list = Array<Ref<DelegateBase>>::New(static_cast<std::int32_t>(singles.size()));
    for (std::size_t i = 0; i < singles.size(); ++i)
        (*list)[static_cast<std::int32_t>(i)] = singles[i];
    SetInvocationList(combined, list);
    return combined;
}

// Neither operand is changed. A null operand yields the other one as it is, so two nulls give
// null.
DelegateBase* CombineDelegates(DelegateBase* a, DelegateBase* b, MakeEmptyDelegate makeEmpty)
{
    if (!a)
        return b;
    if (!b)
        return a;
    Singles singles = Flatten(a, a->invocationList_);
    Singles more = Flatten(b, b->invocationList_);
    singles.insert(singles.end(), more.begin(), more.end());
    return MakeCombined(singles, makeEmpty);
}

DelegateBase* RemoveDelegate(DelegateBase* source, DelegateBase* value, MakeEmptyDelegate makeEmpty)
{
    if (!source)
        return nullptr;
    if (!value)
        return source;
    Singles singles = Flatten(source, source->invocationList_);
    Singles removed = Flatten(value, value->invocationList_);
    // Also keeps the unsigned subtraction below from wrapping.
    if (removed.size() > singles.size())
        return source;
    // The last occurrence of value's list as a contiguous run.
    for (std::size_t start = singles.size() - removed.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (std::size_t i = 0; i < removed.size() && match; ++i)
            match = singles[start + i]->Equals(removed[i]);
        if (!match)
            continue;
        // Taking {A, B} from {A, B, A, B} tries start 2 first, matches and leaves {A, B}. Taking
        // {A, C} from it fails at 2, 1 and 0, and source comes back unchanged.
        singles.erase(singles.begin() + static_cast<std::ptrdiff_t>(start),
                      singles.begin() + static_cast<std::ptrdiff_t>(start + removed.size()));
        return MakeCombined(singles, makeEmpty);
    }
    return source;
}

std::string DelegateClassName(bool returnsValue, std::size_t arity)
{
    if (!returnsValue)
        return arity == 0 ? "Action" : "Action`" + std::to_string(arity);
    // The return type counts as one more type argument: two parameters give "Func`3", but
    // "Action`2" without a result.
    return "Func`" + std::to_string(arity + 1);
}

std::string NamedDelegateClassName(const char* name, std::size_t arity)
{
    return arity == 0 ? std::string(name) : std::string(name) + "`" + std::to_string(arity);
}

}  // namespace detail

bool DelegateBase::Equals(Object* other)
{
    if (other == this)
        return true;
    if (!other || other->GetClass() != GetClass())
        return false;
    auto* d = static_cast<DelegateBase*>(other);
    // The singles compared here have no list of their own, so the nested Equals calls end in the
    // field comparison below.
    if (invocationList_ || d->invocationList_)
    {
        Singles mine = Flatten(this, invocationList_);
        Singles theirs = Flatten(d, d->invocationList_);
        if (mine.size() != theirs.size())
            return false;
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (!mine[i]->Equals(theirs[i]))
                return false;
        return true;
    }
    // The sizes must be compared before memcmp, which reads storageSize_ bytes from both sides.
    return invoke_ == d->invoke_ && target_ == d->target_ && storageSize_ == d->storageSize_ &&
           std::memcmp(Storage(), d->Storage(), storageSize_) == 0;
}

// Singles that are equal share invoke_ and target_, and so their hash. The storage bytes are left
// out: delegates differing only there collide, and Equals tells them apart.
std::int32_t DelegateBase::GetHashCode()
{
    auto bits = reinterpret_cast<std::uintptr_t>(invoke_) ^ reinterpret_cast<std::uintptr_t>(target_.Get());
    return static_cast<std::int32_t>(bits ^ (bits >> 32));
}

}  // namespace quarn

QUARN_DEFINE(quarn::DelegateBase);
QUARN_DEFINE(quarn::MulticastDelegateBase);
