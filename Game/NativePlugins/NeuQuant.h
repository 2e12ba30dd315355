#pragma once
// NeuQuant, the self-organising neural-network colour quantiser, with a
// network of 255 neurons so that palette index 255 stays free for the GIF
// encoder's "unchanged pixel" marker. One core serves both the native frame
// quantiser and the managed NeuQuantizer: the caller owns every array (the
// managed class keeps them on its collected heap, which never moves them) and
// hands them here as a NeuQuantState. Integer arithmetic throughout, divisions
// truncating toward zero, so both forms give the same palette bit for bit.
//
// Usage: NeuQuantStart, NeuQuantLearn, NeuQuantUnbias, NeuQuantBuildIndex,
// then NeuQuantColourMap and NeuQuantMap as often as needed.

#include <cstdint>

namespace NativePlugins
{

constexpr std::int32_t kNeuQuantNetSize = 255;
constexpr std::int32_t kNeuQuantInitialRadius = kNeuQuantNetSize >> 3;  // 31 neurons
constexpr std::int32_t kNeuQuantMinPictureBytes = 3 * 503;
constexpr std::int32_t kNeuQuantPaletteBytes = 3 * kNeuQuantNetSize;

// The caller's arrays; every pointer must be valid for the sizes noted.
struct NeuQuantState
{
    const std::uint8_t* picture;  // length bytes, three per pixel
    std::int32_t length;
    std::int32_t sampleFactor;   // 1 (every pixel) ... 30
    std::int32_t (*network)[4];  // [kNeuQuantNetSize]: components 0-2, then initial index
    std::int32_t* index;         // [256]: first sorted neuron for a component-1 value
    std::int32_t* bias;          // [kNeuQuantNetSize]
    std::int32_t* frequency;     // [kNeuQuantNetSize]
    std::int32_t* radiusPower;   // [kNeuQuantInitialRadius]
};

// The sampling step through the picture in bytes: 3 below the minimum size,
// else three times the first of 499, 491, 487 that does not divide the
// length, or 3 x 503.
std::int32_t NeuQuantStep(std::int32_t length);

// Neuron i starts grey at (i << 12) / 255 in all components, frequency 257,
// bias 0.
void NeuQuantStart(const NeuQuantState& state);
void NeuQuantLearn(const NeuQuantState& state);
// Drops the four fraction bits and records each neuron's initial index.
void NeuQuantUnbias(const NeuQuantState& state);
// Sorts the neurons by component 1 and fills the search index.
void NeuQuantBuildIndex(const NeuQuantState& state);
// palette[3k..3k+2] = the components of the neuron whose initial index is k.
void NeuQuantColourMap(const NeuQuantState& state, std::uint8_t* palette);
// The initial index (0 ... 254) of the neuron nearest to the colour.
std::int32_t NeuQuantMap(const NeuQuantState& state, std::int32_t c0, std::int32_t c1, std::int32_t c2);

}  // namespace NativePlugins
