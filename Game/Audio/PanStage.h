#pragma once
// PanStage: one output channel of a voice's pan pair (PanPair): the channel
// and the gain the pair's mix multiplies that channel's samples by.
//
// Contract:
// - Made with a channel and gain 0.5 (the centre).
// - set_Gain stores the gain alone, as one relaxed atomic word: the main
//   thread sets it while the audio thread reads it (get_Gain) for each
//   buffer it mixes, so a change is heard whole from the next buffer on.
//   Unlike the smoothed channel gains of the toolkit's pan gains, a stage
//   keeps no previous gain and never ramps.

#include <cstdint>

#include "Game/Audio/Toolkit/ChannelGain.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PanStage final : public ChannelGain
{
public:
    static constexpr float kCentreGain = 0.5f;

    explicit PanStage(std::int32_t channelIndex);

    void set_Gain(float value) override;

    QUARN_CLASS("Game", PanStage, ChannelGain) {}
};

}  // namespace Game
