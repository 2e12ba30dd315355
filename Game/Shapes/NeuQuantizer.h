#pragma once
// NeuQuantizer: the NeuQuant colour quantiser for managed callers, reducing an
// image to 255 colours (index 255 stays free) and mapping colours to palette
// indices. The same core as the plug-in's frame quantiser (NeuQuant.h), so
// both give the same palette for the same bytes and sampling factor; the
// network's arrays live on the collected heap, which never moves them.
//
// Contract:
// - The image is `length` bytes, three per pixel, taken as components 0, 1,
//   2 in stored order; Process and Map keep that order.
// - A length below 0, above the array, or not a multiple of 3, and a sample
//   factor below 1, raise ArgumentOutOfRangeException at construction.
// - Process learns and returns the 765-byte colour map; Map answers the index
//   (0-254) of the nearest palette colour and is meaningful after Process.

#include <cstdint>

#include "Game/NativePlugins/NeuQuant.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class NeuQuantizer final : public quarn::Object
{
public:
    NeuQuantizer(quarn::Ref<quarn::Array<std::uint8_t>> image, std::int32_t length, std::int32_t sampleFactor);

    quarn::Ref<quarn::Array<std::uint8_t>> Process();
    std::int32_t Map(std::int32_t c0, std::int32_t c1, std::int32_t c2);

private:
    NativePlugins::NeuQuantState State() const;

    quarn::Ref<quarn::Array<std::uint8_t>> picture;
    std::int32_t lengthCount = 0;
    std::int32_t sampleFactor = 1;
    quarn::Ref<quarn::Array<std::int32_t>> network;
    quarn::Ref<quarn::Array<std::int32_t>> netIndex;
    quarn::Ref<quarn::Array<std::int32_t>> bias;
    quarn::Ref<quarn::Array<std::int32_t>> frequency;
    quarn::Ref<quarn::Array<std::int32_t>> radiusPower;

public:
    QUARN_CLASS("Game", NeuQuantizer, quarn::Object)
    {
        QUARN_FIELD(picture, quarn::FieldFlags::Private);
        QUARN_FIELD(lengthCount, quarn::FieldFlags::Private);
        QUARN_FIELD(sampleFactor, quarn::FieldFlags::Private);
        QUARN_FIELD(network, quarn::FieldFlags::Private);
        QUARN_FIELD(netIndex, quarn::FieldFlags::Private);
        QUARN_FIELD(bias, quarn::FieldFlags::Private);
        QUARN_FIELD(frequency, quarn::FieldFlags::Private);
        QUARN_FIELD(radiusPower, quarn::FieldFlags::Private);
        QUARN_METHOD(Process);
        QUARN_METHOD(Map);
    }
};

}  // namespace Game
