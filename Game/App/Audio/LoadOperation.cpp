#include "Game/App/Audio/LoadOperation.h"

#include <atomic>

namespace Game
{

// Status and error are written on the loader's thread and read on the main
// thread, so they go through atomic accesses.
std::int32_t LoadOperation::get_Status() const
{
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(status)).load(std::memory_order_acquire);
}

void LoadOperation::set_Status(std::int32_t value)
{
    std::atomic_ref<std::int32_t>(status).store(value, std::memory_order_release);
}

std::int32_t LoadOperation::get_Error() const
{
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(error)).load(std::memory_order_acquire);
}

void LoadOperation::set_Error(std::int32_t value)
{
    std::atomic_ref<std::int32_t>(error).store(value, std::memory_order_release);
}

}  // namespace Game

QUARN_DEFINE(Game::LoadOperation);
