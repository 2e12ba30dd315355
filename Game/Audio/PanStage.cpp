/*
 * Publishes the gain as one atomic word, relaxed because no other data depends on its order.
 */
#include "Game/Audio/PanStage.h"

#include <atomic>

namespace Game
{

PanStage::PanStage(std::int32_t channelIndex) : ChannelGain(channelIndex, kCentreGain) {}

void PanStage::set_Gain(float value)
{
    std::atomic_ref<float>(gain).store(value, std::memory_order_relaxed);
}

}  // namespace Game

QUARN_DEFINE(Game::PanStage);
