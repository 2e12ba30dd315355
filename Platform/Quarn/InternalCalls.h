#pragma once
// Internal calls: native functions of the engine bound to managed method names.
//
// The engine registers each function under its name without the parameter
// list ("OmbraEngine.Time::get_time"), before the runtime starts or later; a
// second registration of a name replaces the first. Registrations are typed,
// and binding checks the type: a wrapper asking for a different signature
// raises MissingMethodException (and the mismatch is reported), it never
// calls through a wrongly typed pointer.
//
//   // engine side
//   static float Time_get_time() { ... }
//   quarn::AddInternalCall("OmbraEngine.Time::get_time", &Time_get_time);
//
//   // managed side: one slot per call, bound on first use, then a plain indirect call
//   float Time::get_time() {
//     static quarn::InternalCall<float()> call("OmbraEngine.Time::get_time()");
//     return call();
//   }
//
// Lookup tries the full text, then the text before the first "(" (so the
// wrapper's full name finds the registration); a name without "(" matches
// only exactly. An unbound name raises MissingMethodException whose message
// is the full name, and leaves the slot empty so a later call tries again.

#include <atomic>
#include <typeinfo>

namespace quarn
{

namespace detail
{
void RegisterInternalCall(const char* name, void* function, const std::type_info& signature);
// The function registered for fullName with exactly this signature; raises
// MissingMethodException otherwise.
void* BindInternalCall(const char* fullName, const std::type_info& signature);
}  // namespace detail

template <class R, class... A>
void AddInternalCall(const char* name, R (*function)(A...))
{
    detail::RegisterInternalCall(name, reinterpret_cast<void*>(function), typeid(R(*)(A...)));
}

// The registered function for a full name (or its part before "("), or null.
void* LookupInternalCall(const char* fullName) noexcept;

template <class Signature>
class InternalCall;

template <class R, class... A>
class InternalCall<R(A...)>
{
public:
    using Function = R (*)(A...);

    explicit constexpr InternalCall(const char* fullName) noexcept : name_(fullName) {}

    R operator()(A... args) const
    {
        Function function = function_.load(std::memory_order_acquire);
        if (function == nullptr)
            function = Bind();
        return function(args...);
    }
    bool IsBound() const noexcept { return function_.load(std::memory_order_acquire) != nullptr; }
    const char* Name() const noexcept { return name_; }

private:
    Function Bind() const
    {
        auto function = reinterpret_cast<Function>(detail::BindInternalCall(name_, typeid(Function)));
        function_.store(function, std::memory_order_release);
        return function;
    }

    const char* name_;
    mutable std::atomic<Function> function_{nullptr};
};

}  // namespace quarn
