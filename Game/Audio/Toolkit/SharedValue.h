#pragma once
// Fields the main thread and the audio thread share without a lock: every
// access is one sequentially consistent atomic load or store, so each is
// behind a full barrier. The field itself stays a plain member (registered
// with the runtime like any other).

#include <atomic>

namespace Game
{

template <class T>
T SharedLoad(T& field)
{
    return std::atomic_ref<T>(field).load(std::memory_order_seq_cst);
}

template <class T>
void SharedStore(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_seq_cst);
}

}  // namespace Game
