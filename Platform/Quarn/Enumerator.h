#pragma once
// Iterator methods: C++20 coroutines that are managed enumerators
// (System.Collections.IEnumerator), for coroutines of script components and
// anything else the engine steps with MoveNext and get_Current.
//
//   quarn::Ref<quarn::Enumerator> Enemy::Blink() {
//     for (int i = 0; i < 3; ++i) {
//       visible = !visible;
//       co_yield quarn::New<OmbraEngine::WaitForSeconds>(0.5f);
//     }
//   }
//
// Calling the method creates the enumerator and runs nothing; each MoveNext
// runs to the next co_yield (true) or to the end (false); get_Current is the
// last yielded object (co_yield nullptr yields null). A managed exception
// raised inside leaves through MoveNext. The coroutine's frame lives on the
// collected heap, so Refs held in its local variables stay alive across
// yields; when the enumerator is collected its frame is destroyed (local
// destructors run) as the enumerator's finaliser.

#include <coroutine>
#include <exception>
#include <utility>

#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/Corlib.h"

namespace quarn
{

class Enumerator final : public Object, public IEnumerator
{
public:
    struct promise_type
    {
        Ref<Object> current;
        std::exception_ptr failure;

        static void* operator new(std::size_t bytes) { return detail::AllocateGcBlock(bytes, false); }
        static void operator delete(void*) noexcept {}  // the collector reclaims the frame

        Ref<Enumerator> get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        template <class T>
        std::suspend_always yield_value(const Ref<T>& value) noexcept
        {
            current = value;
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            current = nullptr;
            return {};
        }
        void return_void() noexcept { current = nullptr; }
        void unhandled_exception() noexcept { failure = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    bool MoveNext() override;
    Ref<Object> get_Current() override { return frame_ ? frame_.promise().current : nullptr; }
    void Reset() override { Throw<NotSupportedException>(); }

    ~Enumerator()
    {
        if (frame_)
            frame_.destroy();
    }

    QUARN_CLASS_NAMED("System.Runtime.CompilerServices", "IteratorEnumerator", Enumerator, Object)
    {
        QUARN_IMPLEMENTS(IEnumerator);
        QUARN_METHOD(MoveNext);
        QUARN_METHOD(get_Current);
        QUARN_METHOD(Reset);
    }

private:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    explicit Enumerator(Handle frame) : frame_(frame) {}

    Handle frame_;
};

inline Ref<Enumerator> Enumerator::promise_type::get_return_object()
{
    return detail::NewSized<Enumerator>(ClassOf<Enumerator>(), 0, false, Handle::from_promise(*this));
}

inline bool Enumerator::MoveNext()
{
    if (!frame_ || frame_.done())
        return false;
    frame_.resume();
    if (frame_.promise().failure)
        std::rethrow_exception(std::exchange(frame_.promise().failure, nullptr));
    return !frame_.done();
}

}  // namespace quarn

// A function returning Ref<Enumerator> that uses co_yield is an iterator method.
template <class... Args>
struct std::coroutine_traits<quarn::Ref<quarn::Enumerator>, Args...>
{
    using promise_type = quarn::Enumerator::promise_type;
};
