#pragma once
// ClipSampleImporter: an engine AudioClip's samples as toolkit sample
// buffers, in one of the allocation modes (SampleAllocationMode: 1 pooled
// from the toolkit's allocator, 2 a fixed named window of it, any other
// value a buffer over an array of its own).
//
// Contract:
// - Main thread. A null clip raises NullReferenceException; a pool that
//   cannot serve the request raises what the allocator raises.
// - ImportClip reads as many values as the clip has samples per channel from
//   the start of its interleaved data: it is meant for single-channel clips
//   (a stereo clip gives its first values, left and right alternating, not a
//   mix). Fixed windows are named with kImportedClipPrefix and the clip's
//   name.
// - ImportClipChannels gives one buffer per channel (an empty array for a
//   clip without channels); fixed windows are named "<clip> channel <i>".
// - The buffers carry no reference: the caller retains what it keeps.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Audio/AudioClip.h"

namespace Game
{

class ClipSampleImporter final : public quarn::Object
{
public:
    using Buffers = quarn::Array<quarn::Ref<SampleBuffer>>;

    static quarn::Ref<SampleBuffer> ImportClip(quarn::Ref<OmbraEngine::AudioClip> clip, std::int32_t mode);
    static quarn::Ref<Buffers> ImportClipChannels(quarn::Ref<OmbraEngine::AudioClip> clip, std::int32_t mode);

    QUARN_CLASS("Game", ClipSampleImporter, quarn::Object)
    {
        QUARN_METHOD(ImportClip);
        QUARN_METHOD(ImportClipChannels);
    }
};

}  // namespace Game
