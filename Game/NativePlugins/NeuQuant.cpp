/*
 * Reduces a picture's colours to a palette of kNeuQuantNetSize entries by training a
 * one-dimensional neural network on sampled pixels, then maps colours to palette entries. All
 * working data lives in the caller's NeuQuantState, and the functions build on each other:
 * NeuQuantStart, NeuQuantLearn, NeuQuantUnbias, NeuQuantBuildIndex, then NeuQuantMap.
 * NeuQuantColourMap needs the unbiased values but works before or after the sorting, because each
 * neuron carries its palette number in its fourth element. Arithmetic is in fixed-point integers
 * throughout, with colours scaled by 16 while learning.
 */
#include "Game/NativePlugins/NeuQuant.h"

#include <cstdlib>

namespace NativePlugins
{

namespace
{

constexpr std::int32_t kMaxNetPos = kNeuQuantNetSize - 1;
constexpr std::int32_t kNetBiasShift = 4;
constexpr std::int32_t kCycles = 100;

constexpr std::int32_t kIntBiasShift = 16;
constexpr std::int32_t kIntBias = 1 << kIntBiasShift;
constexpr std::int32_t kGammaShift = 10;
constexpr std::int32_t kBetaShift = 10;
// 65536 >> 10 = 64, the frequency a winner gains per contest; kBetaGamma below is 65536, the bias
// it loses.
constexpr std::int32_t kBeta = kIntBias >> kBetaShift;
constexpr std::int32_t kBetaGamma = kIntBias << (kGammaShift - kBetaShift);

constexpr std::int32_t kRadiusBiasShift = 6;
constexpr std::int32_t kRadiusBias = 1 << kRadiusBiasShift;
constexpr std::int32_t kInitRadius = kNeuQuantInitialRadius * kRadiusBias;
constexpr std::int32_t kRadiusDec = 30;

constexpr std::int32_t kAlphaBiasShift = 10;
constexpr std::int32_t kInitAlpha = 1 << kAlphaBiasShift;
constexpr std::int32_t kRadBiasShift = 8;
constexpr std::int32_t kRadBias = 1 << kRadBiasShift;
constexpr std::int32_t kAlphaRadBiasShift = kAlphaBiasShift + kRadBiasShift;
constexpr std::int32_t kAlphaRadBias = 1 << kAlphaRadBiasShift;

constexpr std::int32_t kPrimes[] = {499, 491, 487, 503};

// The weight falls with the square of the distance, scaled by alpha * 256. With rad 2 and alpha
// 1024, distance 1 gives 1024 * (3 * 256 / 4) = 196608, which is 0.75 of kAlphaRadBias. For rad 0
// the loop does not run, so there is no division by zero.
void SetRadiusPowers(const NeuQuantState& state, std::int32_t alpha, std::int32_t rad)
{
    for (std::int32_t i = 0; i < rad; ++i)
        state.radiusPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
}

// Moves the winner towards the colour by alpha / 1024.
void AlterSingle(const NeuQuantState& state, std::int32_t alpha, std::int32_t i, std::int32_t b, std::int32_t g,
                 std::int32_t r)
{
    // With alpha 512, a value of 100 and a target of 40, the step is 512 * 60 / 1024 = 30 and the
    // result 70. Division truncates towards zero, so the value does not overshoot and very small
    // differences stay.
    std::int32_t* n = state.network[i];
    n[0] -= (alpha * (n[0] - b)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - r)) / kInitAlpha;
}

// Moves the neighbours within rad by their radius power, the upper one first
// at each distance.
void AlterNeighbours(const NeuQuantState& state, std::int32_t rad, std::int32_t i, std::int32_t b, std::int32_t g,
                     std::int32_t r)
{
    // Both limits are exclusive, hence -1 and the net size: they keep j and k inside the network.
    // For i = 0 and rad 3 only neurons 1 and 2 move.
    std::int32_t lo = i - rad;
    if (lo < -1)
        lo = -1;
    std::int32_t hi = i + rad;
    if (hi > kNeuQuantNetSize)
        hi = kNeuQuantNetSize;
    std::int32_t j = i + 1;
    std::int32_t k = i - 1;
    // Starts at 1 because entry 0 belongs to the winner, which AlterSingle has already moved. Both
    // sides at one distance share an entry, so m advances once per round even when one side has
    // run out.
    std::int32_t m = 1;
    while (j < hi || k > lo)
    {
        const std::int32_t a = state.radiusPower[m++];
        if (j < hi)
        {
            std::int32_t* n = state.network[j++];
            n[0] -= (a * (n[0] - b)) / kAlphaRadBias;
            n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
            n[2] -= (a * (n[2] - r)) / kAlphaRadBias;
        }
        if (k > lo)
        {
            std::int32_t* n = state.network[k--];
            n[0] -= (a * (n[0] - b)) / kAlphaRadBias;
            n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
            n[2] -= (a * (n[2] - r)) / kAlphaRadBias;
        }
    }
}

// Finds the nearest neuron (which gains frequency) and returns the one with
// the best biased distance; every neuron ages. Ties keep the lower index.
std::int32_t Contest(const NeuQuantState& state, std::int32_t b, std::int32_t g, std::int32_t r)
{
    std::int32_t bestDistance = 0x7FFFFFFF;
    std::int32_t bestBiasDistance = bestDistance;
    std::int32_t bestPos = -1;
    std::int32_t bestBiasPos = -1;
    for (std::int32_t i = 0; i < kNeuQuantNetSize; ++i)
    {
        const std::int32_t* n = state.network[i];
        const std::int32_t dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
        if (dist < bestDistance)
        {
            bestDistance = dist;
            bestPos = i;
        }
        // The shift by 12 brings the bias to the scale of the colours. One win costs 65536, which
        // adds 65536 >> 12 = 16 to later distances, one unscaled colour step, so frequent winners
        // give way to others.
        const std::int32_t biasDistance = dist - (state.bias[i] >> (kIntBiasShift - kNetBiasShift));
        if (biasDistance < bestBiasDistance)
        {
            bestBiasDistance = biasDistance;
            bestBiasPos = i;
        }
        // A frequency of 4096 loses 4 and its bias gains 4096, making the neuron one unit nearer.
        // Below 1024 the shift gives 0 and nothing changes. This comes after the comparison, so
        // the contest uses the bias from before this round.
        const std::int32_t betaFrequency = state.frequency[i] >> kBetaShift;
        state.frequency[i] -= betaFrequency;
        state.bias[i] += betaFrequency << kGammaShift;
    }
    state.frequency[bestPos] += kBeta;
    state.bias[bestPos] -= kBetaGamma;
    return bestBiasPos;
}

}  // namespace

// Gives a stride in bytes, a multiple of 3 so that it lands on whole pixels. A prime that does not
// divide the length shares no factor with the pixel count, so the wrapping walk reaches each pixel
// before repeating. A length of 1497000 is 499 * 3000, so 499 is passed over and 491 gives 1473.
// The fourth prime is taken untested.
std::int32_t NeuQuantStep(std::int32_t length)
{
    if (length < kNeuQuantMinPictureBytes)
        return 3;
    for (std::int32_t k = 0; k < 3; ++k)
    {
        if (length % kPrimes[k] != 0)
            return 3 * kPrimes[k];
    }
    return 3 * kPrimes[3];
}

// Spreads the neurons evenly along the grey diagonal, from 0 to just under 4096 (256 in colour
// units times 16), and gives each an equal share of the frequency total.
void NeuQuantStart(const NeuQuantState& state)
{
    for (std::int32_t i = 0; i < kNeuQuantNetSize; ++i)
    {
        std::int32_t* n = state.network[i];
        n[0] = n[1] = n[2] = (i << (kNetBiasShift + 8)) / kNeuQuantNetSize;
        n[3] = 0;
        state.frequency[i] = kIntBias / kNeuQuantNetSize;
        state.bias[i] = 0;
    }
}

void NeuQuantLearn(const NeuQuantState& state)
{
    // A negative length is treated as 0, which gives no samples: the network then stays as
    // NeuQuantStart left it.
    const std::int32_t length = state.length > 0 ? state.length : 0;
    std::int32_t factor = state.sampleFactor;
    if (length < kNeuQuantMinPictureBytes)
        factor = 1;
    // A larger sample factor means fewer samples and a slower decay of alpha: factor 1 gives 30,
    // factor 10 gives 33. The factor must not be 0, since it divides the length below.
    const std::int32_t alphaDec = 30 + (factor - 1) / 3;
    const std::int32_t samples = length / (3 * factor);
    // Alpha and the radius shrink about 100 times over the run. Under 100 samples delta would be 0
    // and the modulo below would divide by zero, so they shrink after each sample instead.
    std::int32_t delta = samples / kCycles;
    if (delta == 0)
        delta = 1;
    std::int32_t alpha = kInitAlpha;
    std::int32_t radius = kInitRadius;
    std::int32_t rad = radius >> kRadiusBiasShift;
    // Neighbours are moved at distances below rad, so a radius of 1 reaches none; 0 lets the loop
    // skip that work.
    if (rad <= 1)
        rad = 0;
    SetRadiusPowers(state, alpha, rad);

    const std::int32_t step = NeuQuantStep(length);
    std::int32_t pos = 0;
    for (std::int32_t i = 0; i < samples;)
    {
        const std::uint8_t* p = state.picture + pos;
        const std::int32_t b = p[0] << kNetBiasShift;
        const std::int32_t g = p[1] << kNetBiasShift;
        const std::int32_t r = p[2] << kNetBiasShift;
        const std::int32_t winner = Contest(state, b, g, r);
        AlterSingle(state, alpha, winner, b, g, r);
        if (rad != 0)
            AlterNeighbours(state, rad, winner, b, g, r);

        pos += step;
        // Wraps to the start, shifted by the remainder, so the next round meets other pixels. One
        // subtraction is enough as long as the stride is not longer than the picture.
        if (pos >= length)
            pos -= length;

        ++i;
        if (i % delta == 0)
        {
            // The first decay with alphaDec 30 takes 1024 / 30 = 34 off and leaves 990. The power
            // table depends on both alpha and rad, so it has to be rebuilt after each change.
            alpha -= alpha / alphaDec;
            radius -= radius / kRadiusDec;
            rad = radius >> kRadiusBiasShift;
            if (rad <= 1)
                rad = 0;
            SetRadiusPowers(state, alpha, rad);
        }
    }
}

void NeuQuantUnbias(const NeuQuantState& state)
{
    for (std::int32_t i = 0; i < kNeuQuantNetSize; ++i)
    {
        std::int32_t* n = state.network[i];
        n[0] >>= kNetBiasShift;
        n[1] >>= kNetBiasShift;
        n[2] >>= kNetBiasShift;
        // Records the palette number before NeuQuantBuildIndex reorders the neurons; afterwards
        // this element alone tells which entry a neuron stands for.
        n[3] = i;
    }
}

void NeuQuantBuildIndex(const NeuQuantState& state)
{
    std::int32_t previous = 0;
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < kNeuQuantNetSize; ++i)
    {
        // Selection sort by the second channel. Whole neurons are swapped, all four elements, so
        // the palette number travels with its colour.
        std::int32_t smallestPos = i;
        std::int32_t smallest = state.network[i][1];
        for (std::int32_t j = i + 1; j < kNeuQuantNetSize; ++j)
        {
            if (state.network[j][1] < smallest)
            {
                smallestPos = j;
                smallest = state.network[j][1];
            }
        }
        if (smallestPos != i)
        {
            for (std::int32_t c = 0; c < 4; ++c)
            {
                const std::int32_t t = state.network[i][c];
                state.network[i][c] = state.network[smallestPos][c];
                state.network[smallestPos][c] = t;
            }
        }
        // A new value closes the run of the previous one. Sorted values 5, 5, 9 give index[5] = (0
        // + 2) >> 1 = 1, the middle of the run, and index[6] to index[8] = 2, the first neuron
        // above the gap.
        if (smallest != previous)
        {
            state.index[previous] = (start + i) >> 1;
            for (std::int32_t j = previous + 1; j < smallest; ++j)
                state.index[j] = i;
            previous = smallest;
            start = i;
        }
    }
    // No larger value follows to close the last run, so it is closed here, and the values above it
    // point to the last neuron.
    state.index[previous] = (start + kMaxNetPos) >> 1;
    for (std::int32_t j = previous + 1; j < 256; ++j)
        state.index[j] = kMaxNetPos;
}

void NeuQuantColourMap(const NeuQuantState& state, std::uint8_t* palette)
{
    for (std::int32_t i = 0; i < kNeuQuantNetSize; ++i)
    {
        const std::int32_t* n = state.network[i];
        // Writes by palette number, not by position in the network, so the sorting has no effect
        // on the palette. The buffer must hold 3 * kNeuQuantNetSize bytes.
        std::uint8_t* out = palette + 3 * n[3];
        out[0] = static_cast<std::uint8_t>(n[0]);
        out[1] = static_cast<std::uint8_t>(n[1]);
        out[2] = static_cast<std::uint8_t>(n[2]);
    }
}

std::int32_t NeuQuantMap(const NeuQuantState& state, std::int32_t c0, std::int32_t c1, std::int32_t c2)
{
    // Above the largest possible distance between byte colours, 3 * 255 = 765, so the first neuron
    // examined replaces it.
    std::int32_t bestDistance = 1000;
    std::int32_t best = 0;
    // Searches outwards from the indexed position, i upwards and j downwards, one neuron from each
    // side per round.
    std::int32_t i = state.index[c1 & 0xFF];
    std::int32_t j = i - 1;
    while (i < kNeuQuantNetSize || j >= 0)
    {
        if (i < kNeuQuantNetSize)
        {
            const std::int32_t* n = state.network[i];
            std::int32_t dist = n[1] - c1;
            // The neurons are sorted by this channel, so once it alone is as far away as the best
            // match, the rest of this direction cannot be nearer. Moving i to the end stops this
            // side while the other goes on.
            if (dist >= bestDistance)
                i = kNeuQuantNetSize;
            else
            {
                ++i;
                dist = std::abs(dist) + std::abs(n[0] - c0);
                // The third channel is added only if two channels still beat the best. The strict
                // comparison keeps the earlier match on a tie.
                if (dist < bestDistance)
                {
                    dist += std::abs(n[2] - c2);
                    if (dist < bestDistance)
                    {
                        bestDistance = dist;
                        best = n[3];
                    }
                }
            }
        }
        if (j >= 0)
        {
            const std::int32_t* n = state.network[j];
            // The difference is reversed because values fall on the way down, which keeps it
            // growing and lets the same test end this side.
            std::int32_t dist = c1 - n[1];
            if (dist >= bestDistance)
                j = -1;
            else
            {
                --j;
                dist = std::abs(dist) + std::abs(n[0] - c0);
                if (dist < bestDistance)
                {
                    dist += std::abs(n[2] - c2);
                    if (dist < bestDistance)
                    {
                        bestDistance = dist;
                        best = n[3];
                    }
                }
            }
        }
    }
    return best;
}

}  // namespace NativePlugins
