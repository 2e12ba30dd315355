#pragma once
// Delegates: managed callables (System.Delegate, System.MulticastDelegate and
// the generic Action / Func classes).
//
//   using DamageHandler = quarn::Delegate<void(int)>;
//   quarn::Ref<DamageHandler> onDamage;                           // a field of a managed class
//   onDamage += quarn::MakeDelegate(enemy, &Enemy::TakeDamage);   // bound to an object and method
//   onDamage += quarn::MakeDelegate<void(int)>([self](int d) { self->total += d; });
//   if (onDamage) onDamage->Invoke(5);                            // calls both, in order
//   onDamage -= quarn::MakeDelegate(enemy, &Enemy::TakeDamage);   // removes the equal one
//   quarn::InterlockedCombine(onDamage, handler);   // an event's add accessor: safe from any thread
//
// What a delegate captures is stored inside the delegate object on the
// collected heap, so captured Refs keep their objects alive; captures must be
// trivially copyable (Refs, numbers, plain structs): a captured std::vector,
// std::function or std::shared_ptr is refused at compile time, because the
// collector could not see what they hold.
//
// Delegates are immutable: += and -= make new delegates. Two single delegates
// are equal when they call the same function with the same captured bytes
// (for MakeDelegate(object, &Class::Method): the same object and method).
// Invoke on a multicast delegate calls each in order and returns the last
// result; a managed exception stops the chain and propagates.
//
// CreateDelegate makes a delegate of a type known only at run time, bound to
// a method found by reflection (and its target): calling it invokes the
// method through the runtime.
//
// A delegate type of a library's own (a named delegate rather than System's
// Action / Func) passes a name as the second argument: a struct with
// `static constexpr const char* kNamespace` and `kName`; its classes are
// "kName" without parameters and "kName`N" (generic) with N of them:
//   struct CallbackName { static constexpr const char* kNamespace = "Game"; static constexpr const char* kName = "Callback"; };
//   template <class... T> using Callback = quarn::Delegate<void(T...), CallbackName>;

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace quarn
{

class DelegateBase;
namespace detail
{
using MakeEmptyDelegate = DelegateBase* (*)();
DelegateBase* CombineDelegates(DelegateBase* a, DelegateBase* b, MakeEmptyDelegate makeEmpty);
DelegateBase* RemoveDelegate(DelegateBase* source, DelegateBase* value, MakeEmptyDelegate makeEmpty);
void SetDelegateTarget(DelegateBase* d, Object* target) noexcept;
void SetInvocationList(DelegateBase* d, Ref<Array<Ref<DelegateBase>>> list) noexcept;
std::string DelegateClassName(bool returnsValue, std::size_t arity);
// A delegate of a delegate class that calls the method on the target (both
// checked by CreateDelegate).
using DelegateBinder = DelegateBase* (*)(Object* target, const MethodInfo* method);
void SetDelegateBinder(Class* delegateClass, DelegateBinder binder) noexcept;
}  // namespace detail

class DelegateBase : public Object
{
public:
    QUARN_CLASS_NAMED("System", "Delegate", DelegateBase, Object)
    {
        QUARN_FIELD(invoke_, FieldFlags::Private);
        QUARN_FIELD(target_, FieldFlags::Private);
        QUARN_FIELD(invocationList_, FieldFlags::Private);
        QUARN_METHOD(get_Target);
    }

    // The object a delegate made from an object and method calls; else null.
    Ref<Object> get_Target() const noexcept { return target_; }
    std::int32_t InvocationCount() const noexcept { return invocationList_ ? invocationList_.Length() : 1; }

    bool Equals(Object* other) override;
    std::int32_t GetHashCode() override;

protected:
    DelegateBase() = default;
    void* Storage() noexcept { return reinterpret_cast<char*>(this) + kStorageOffset; }
    const void* Storage() const noexcept { return reinterpret_cast<const char*>(this) + kStorageOffset; }

    static constexpr std::size_t kStorageOffset = 48;

    void* invoke_ = nullptr;  // the call thunk of a single delegate; null for a combined one
    Ref<Object> target_;
    Ref<Array<Ref<DelegateBase>>> invocationList_;  // the single delegates of a combined one
    std::uint32_t storageSize_ = 0;

    friend void detail::SetDelegateTarget(DelegateBase*, Object*) noexcept;
    friend void detail::SetInvocationList(DelegateBase*, Ref<Array<Ref<DelegateBase>>>) noexcept;
    friend DelegateBase* detail::CombineDelegates(DelegateBase*, DelegateBase*, detail::MakeEmptyDelegate);
    friend DelegateBase* detail::RemoveDelegate(DelegateBase*, DelegateBase*, detail::MakeEmptyDelegate);
};

static_assert(sizeof(DelegateBase) == 48, "a delegate's captured state begins right after its fields");

class MulticastDelegateBase : public DelegateBase
{
public:
    QUARN_CLASS_NAMED("System", "MulticastDelegate", MulticastDelegateBase, DelegateBase) {}

protected:
    MulticastDelegateBase() = default;
};

template <class Signature, class Name = void>
class Delegate;

namespace detail
{
std::string NamedDelegateClassName(const char* name, std::size_t arity);
}  // namespace detail

template <class R, class... A, class Name>
class Delegate<R(A...), Name> final : public MulticastDelegateBase
{
public:
    using QuarnSelf = Delegate;
    static Class* StaticClass()
    {
        static const std::string name = ClassName();
        static Class* const klass = [] {
            Class* created = IsGeneric() ? detail::DeclareGenericClass<Delegate, MulticastDelegateBase>(
                                               Namespace(), name.c_str(), Arguments())
                                         : detail::DeclareReferenceClass<Delegate, MulticastDelegateBase>(
                                               Namespace(), name.c_str(), DeclaringType());
            detail::SetDelegateBinder(created, &BindMethod);
            return created;
        }();
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<Delegate>& quarnBuilder) { QUARN_METHOD(Invoke); }

    R Invoke(A... args)
    {
        if (!invocationList_)
            return InvokeSingle(this, args...);
        const Ref<Array<Ref<DelegateBase>>>& list = invocationList_;
        for (std::int32_t i = 0; i + 1 < list.Length(); ++i)
            InvokeSingle(list[i].Get(), args...);
        return InvokeSingle(list[list.Length() - 1].Get(), args...);
    }
    R operator()(A... args) { return Invoke(args...); }

    template <class F>
    static Ref<Delegate> FromCallable(F callable)
    {
        static_assert(std::is_invocable_r_v<R, F&, A...>, "the callable does not match the delegate's signature");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a delegate captures managed references and plain values only: std:: containers, std::function "
                      "and std::shared_ptr hide what they hold from the collector");
        static_assert(alignof(F) <= 8, "captured values are aligned to at most 8 bytes");
        Delegate* d = detail::NewSized<Delegate>(StaticClass(), sizeof(F), false);
        ::new (d->Storage()) F(callable);
        d->invoke_ = reinterpret_cast<void*>(&CallThunk<F>);
        d->storageSize_ = sizeof(F);
        return d;
    }

private:
    template <class U, class... Args>
    friend U* detail::ConstructAt(void*, Class*, Args&&...);

    using Thunk = R (*)(void* storage, A... args);
    Delegate() = default;

    static constexpr bool IsGeneric()
    {
        if constexpr (std::is_void_v<Name>)
            return !std::is_void_v<R> || sizeof...(A) != 0;
        else if constexpr (requires { Name::kGeneric; })
            return Name::kGeneric && sizeof...(A) != 0;
        else
            return sizeof...(A) != 0;
    }
    static const char* Namespace()
    {
        if constexpr (std::is_void_v<Name>)
            return "System";
        else
            return Name::kNamespace;
    }
    static Class* DeclaringType()
    {
        if constexpr (requires { Name::DeclaringType(); })
            return Name::DeclaringType();
        else
            return nullptr;
    }
    static std::string ClassName()
    {
        if constexpr (std::is_void_v<Name>)
            return detail::DelegateClassName(!std::is_void_v<R>, sizeof...(A));
        else
            return detail::NamedDelegateClassName(Name::kName, IsGeneric() ? sizeof...(A) : 0);
    }

    static std::vector<Class*> Arguments()
    {
        std::vector<Class*> arguments{ClassOf<A>()...};
        if constexpr (!std::is_void_v<R>)
            arguments.push_back(ClassOf<R>());
        return arguments;
    }
    template <class F>
    static R CallThunk(void* storage, A... args)
    {
        return (*static_cast<F*>(storage))(args...);
    }
    static R InvokeSingle(DelegateBase* single, A... args)
    {
        Delegate* d = static_cast<Delegate*>(single);
        return reinterpret_cast<Thunk>(d->invoke_)(d->Storage(), args...);
    }

    // What a delegate made by CreateDelegate calls.
    struct MethodCall
    {
        Ref<Object> target;
        const MethodInfo* method;
        R operator()(A... args) const
        {
            void* pointers[sizeof...(A) + 1] = {ScriptingInvokeArgument(args)...};
            Object* result = ScriptingInvoke(method, target.Get(), pointers, nullptr);
            if constexpr (std::is_void_v<R>)
                return;
            else if constexpr (kIsRef<R>)
                return Cast<typename R::element_type>(Ref<Object>(result));
            else
                return Unbox<R>(result);
        }
    };
    static DelegateBase* BindMethod(Object* target, const MethodInfo* method)
    {
        Ref<Delegate> d = FromCallable(MethodCall{target, method});
        detail::SetDelegateTarget(d.Get(), target);
        return d.Get();
    }

public:
    static DelegateBase* MakeEmpty() { return detail::NewSized<Delegate>(StaticClass(), 0, false); }
};

// a + b: a delegate calling a's then b's functions; null operands are skipped.
template <class S, class N>
Ref<Delegate<S, N>> Combine(const Ref<Delegate<S, N>>& a, const Ref<Delegate<S, N>>& b)
{
    return static_cast<Delegate<S, N>*>(detail::CombineDelegates(a.Get(), b.Get(), &Delegate<S, N>::MakeEmpty));
}
// source - value: source without the last occurrence of value's functions;
// null when nothing is left.
template <class S, class N>
Ref<Delegate<S, N>> Remove(const Ref<Delegate<S, N>>& source, const Ref<Delegate<S, N>>& value)
{
    return static_cast<Delegate<S, N>*>(detail::RemoveDelegate(source.Get(), value.Get(), &Delegate<S, N>::MakeEmpty));
}
template <class S, class N>
Ref<Delegate<S, N>>& operator+=(Ref<Delegate<S, N>>& a, const Ref<Delegate<S, N>>& b)
{
    return a = Combine(a, b);
}
template <class S, class N>
Ref<Delegate<S, N>>& operator-=(Ref<Delegate<S, N>>& a, const Ref<Delegate<S, N>>& b)
{
    return a = Remove(a, b);
}

// field += value and field -= value as a managed event's add and remove
// accessors do them: the new delegate is built from the field's current one
// and stored only if the field still holds that one, else built again, so
// handlers added or removed at the same time from several threads are never
// lost. The field is a delegate field of a managed object or a static.
namespace detail
{
template <class D, class Update>
void InterlockedUpdate(Ref<D>& field, Update update)
{
    std::atomic_ref<Ref<D>> slot(field);
    Ref<D> current = slot.load();
    for (;;)
    {
        Ref<D> next = update(current);
        if (slot.compare_exchange_weak(current, next))
            return;
    }
}
}  // namespace detail

template <class S, class N>
void InterlockedCombine(Ref<Delegate<S, N>>& field, const Ref<Delegate<S, N>>& value)
{
    detail::InterlockedUpdate(field, [&](const Ref<Delegate<S, N>>& current) { return Combine(current, value); });
}
template <class S, class N>
void InterlockedRemove(Ref<Delegate<S, N>>& field, const Ref<Delegate<S, N>>& value)
{
    detail::InterlockedUpdate(field, [&](const Ref<Delegate<S, N>>& current) { return Remove(current, value); });
}

// A delegate from a callable: MakeDelegate<void(int)>([self](int x) { ... }).
template <class Signature, class F>
Ref<Delegate<Signature>> MakeDelegate(F callable)
{
    return Delegate<Signature>::FromCallable(callable);
}

// A delegate calling a free or static function.
template <class R, class... A>
Ref<Delegate<R(A...)>> MakeDelegate(R (*function)(A...))
{
    return Delegate<R(A...)>::FromCallable(function);
}

namespace detail
{
template <class M>
struct MemberSignature;
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...)>
{
    using Class = C;
    using Type = R(A...);
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) const> : MemberSignature<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) noexcept> : MemberSignature<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) const noexcept> : MemberSignature<R (C::*)(A...)>
{
};

template <class C, class M>
struct BoundCall
{
    C* self;
    M method;
    template <class... A>
    decltype(auto) operator()(A&&... args) const
    {
        return (self->*method)(std::forward<A>(args)...);
    }
};

[[noreturn]] void RaiseNullDelegateTarget();
}  // namespace detail

// A delegate bound to an object and one of its methods; its Target is the
// object. A null object raises ArgumentException.
template <class T, class M>
requires std::is_member_function_pointer_v<M> Ref<Delegate<typename detail::MemberSignature<M>::Type>> MakeDelegate(
    const Ref<T>& target, M method)
{
    using C = typename detail::MemberSignature<M>::Class;
    using D = Delegate<typename detail::MemberSignature<M>::Type>;
    if (!target)
        detail::RaiseNullDelegateTarget();
    C* self = target.Get();
    Ref<D> d = D::FromCallable(detail::BoundCall<C, M>{self, method});
    detail::SetDelegateTarget(d.Get(), static_cast<Object*>(target.Get()));
    return d;
}

// A delegate of the delegate type that calls the method on the target (null
// for a static method), as the managed Delegate.CreateDelegate(type, target,
// method) makes it. A null type or method raises ArgumentNullException; a
// type that is not a delegate type of this runtime, an instance method
// without a target of its class, a static method with a target, or a method
// whose parameters and result do not fit the delegate's raises
// ArgumentException. A parameter fits when the delegate's argument can be
// passed to it (the same class, or for references a class derived from it);
// the result fits the other way round.
Ref<DelegateBase> CreateDelegate(Ref<SystemType> type, Ref<Object> target, const MethodInfo* method);

// A delegate of type D whose Target is the given object and which calls the
// callable (for delegates bound by reflection, where the method is known only
// at run time). A null target raises ArgumentException.
template <class D, class F>
Ref<D> MakeTargetedDelegate(const Ref<Object>& target, F callable)
{
    if (!target)
        detail::RaiseNullDelegateTarget();
    Ref<D> d = D::FromCallable(callable);
    detail::SetDelegateTarget(d.Get(), target.Get());
    return d;
}

}  // namespace quarn
