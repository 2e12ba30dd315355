#pragma once
// StreamSourceComponent: the base of the toolkit's components that work on
// the audio of another component: a track of a voice player, or one of the
// streams a MultiChannelSource offers (a stream splitter's channels, a source
// capture's output). It holds the source, the track-or-channel choice and an
// index, and resolves them once to the stream to work on.
//
// Contract:
// - Bind: a source that is not a live engine object is replaced by the voice
//   player on the component's own game object (null when there is none).
//   With useTrack the source must be a live VoicePlayer and index one of its
//   tracks: the stream is that track's output stream. Otherwise the source is
//   taken as a MultiChannelSource and index must lie below its channel count:
//   the stream is its channel stream of that index. A source that is not a
//   player, or an index outside the tracks or channels (negative included),
//   raises ToolkitException; in channel mode a missing source raises
//   NullReferenceException and one that offers no channels
//   InvalidCastException (scene errors that are not the toolkit's to turn
//   into a disabled component).
// - EnsureBound: nothing once a stream is bound; otherwise Bind, and a
//   ToolkitException disables the component (any other error propagates).
//   There is no unbinding.
// - StartSource: what each subclass's start runs first: EnsureBound, then
//   false (and the component disabled) when no stream came of it.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class StreamSourceComponent : public OmbraEngine::QuarnBehaviour
{
public:
    void EnsureBound();
    void Bind();

    // The bound stream (an object implementing AudioStream), or null.
    quarn::Ref<quarn::Object> get_Stream() const { return stream; }

    quarn::Ref<OmbraEngine::Component> source;
    bool useTrack = false;
    std::int32_t index = 0;
    quarn::Ref<quarn::Object> stream;
    bool started = false;

    QUARN_CLASS("Game", StreamSourceComponent, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(source);
        QUARN_FIELD(useTrack);
        QUARN_FIELD(index);
        QUARN_FIELD(stream, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(started, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(EnsureBound);
        QUARN_METHOD(Bind);
        QUARN_METHOD(get_Stream);
    }

protected:
    bool StartSource();
    // The bound stream's interface; only after a successful StartSource.
    AudioStream& Stream();
};

}  // namespace Game
