/*
 * Holds the buffers of the NeuQuant functions and runs them in order. The constructor checks the
 * input, allocates the tables and starts the network; Process trains it and derives the palette,
 * and Map then searches the same tables.
 */
#include "Game/Shapes/NeuQuantizer.h"

namespace Game
{

NeuQuantizer::NeuQuantizer(quarn::Ref<quarn::Array<std::uint8_t>> image, std::int32_t length, std::int32_t factor)
    : picture(std::move(image)), lengthCount(length), sampleFactor(factor)
{
    const std::int32_t available = picture ? picture->Length() : 0;
    if (length < 0 || length > available || length % 3 != 0)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("length");
    if (factor < 1)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("sampleFactor");
    // Four integers per neuron, viewed by State as rows of four.
    network = quarn::Array<std::int32_t>::New(NativePlugins::kNeuQuantNetSize * 4);
    netIndex = quarn::Array<std::int32_t>::New(256);
    bias = quarn::Array<std::int32_t>::New(NativePlugins::kNeuQuantNetSize);
    frequency = quarn::Array<std::int32_t>::New(NativePlugins::kNeuQuantNetSize);
    radiusPower = quarn::Array<std::int32_t>::New(NativePlugins::kNeuQuantInitialRadius);
    NativePlugins::NeuQuantStart(State());
}

// Only borrows pointers into the arrays this object holds, so the result must not outlive it. An
// empty image passes null and never touches picture, which may itself be null.
NativePlugins::NeuQuantState NeuQuantizer::State() const
{
    return {lengthCount > 0 ? picture->Data() : nullptr,
            lengthCount,
            sampleFactor,
            reinterpret_cast<std::int32_t(*)[4]>(network->Data()),
            netIndex->Data(),
            bias->Data(),
            frequency->Data(),
            radiusPower->Data()};
}

quarn::Ref<quarn::Array<std::uint8_t>> NeuQuantizer::Process()
{
    const NativePlugins::NeuQuantState state = State();
    // The order is fixed: unbiasing needs the learned network, and the index that Map searches is
    // built from the unbiased one.
    NativePlugins::NeuQuantLearn(state);
    NativePlugins::NeuQuantUnbias(state);
    NativePlugins::NeuQuantBuildIndex(state);
    auto colourMap = quarn::Array<std::uint8_t>::New(NativePlugins::kNeuQuantPaletteBytes);
    NativePlugins::NeuQuantColourMap(state, colourMap->Data());
    return colourMap;
}

std::int32_t NeuQuantizer::Map(std::int32_t c0, std::int32_t c1, std::int32_t c2)
{
    return NativePlugins::NeuQuantMap(State(), c0, c1, c2);
}

}  // namespace Game

QUARN_DEFINE(Game::NeuQuantizer);
