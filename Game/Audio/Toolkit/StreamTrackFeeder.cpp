/*
 * Joins a push to a pull: the stream pushes blocks in through HandleStream, which just remembers
 * the newest one, and the mix track pulls it out through Fill. Start takes both the track claim
 * and the stream subscription and Stop gives up both, while set_Track moves only the claim.
 */
#include "Game/Audio/Toolkit/StreamTrackFeeder.h"

#include <string>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"

namespace Game
{

using quarn::Ref;

StreamTrackFeeder::StreamTrackFeeder(Ref<MixTrack> target, Ref<quarn::Object> source, bool overwriteTrack)
    : track(target), stream(source), overwrite(overwriteTrack)
{
    // Checking the source here lets Stream() dereference the interface without a test.
    if (!stream)
        quarn::Throw<quarn::ArgumentNullException>("source");
    if (!quarn::AsInterface<AudioStream>(stream))
        quarn::Throw<quarn::InvalidCastException>();
}

AudioStream& StreamTrackFeeder::Stream()
{
    return *quarn::AsInterface<AudioStream>(stream);
}

void StreamTrackFeeder::ThrowTrackTaken()
{
    quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kFeederTrackTakenPrefix) +
                                   std::to_string(track->get_Number()) + ToolkitTexts::kFeederTrackTakenSuffix);
}

void StreamTrackFeeder::set_Track(Ref<MixTrack> value)
{
    if (OmbraEngine::Object::op_Equality(track, value))
        return;
    if (track)
        track->ReleaseExclusive(Ref<quarn::Object>(this));
    // Otherwise the new track could play a block received for the old one. The track is assigned
    // before the claim because ThrowTrackTaken reads the number from it.
    latestData = nullptr;
    track = value;
    if (track && !track->ClaimExclusive(Ref<quarn::Object>(this)))
        ThrowTrackTaken();
}

void StreamTrackFeeder::Start()
{
    // Claiming first means that a refused track throws before the stream has gained a client.
    if (!track->ClaimExclusive(Ref<quarn::Object>(this)))
        ThrowTrackTaken();
    Stream().AddClient(Ref<quarn::Object>(this));
}

void StreamTrackFeeder::Stop()
{
    if (track)
        track->ReleaseExclusive(Ref<quarn::Object>(this));
    Stream().RemoveClient(Ref<quarn::Object>(this));
}

void StreamTrackFeeder::HandleStream(Ref<quarn::Array<float>> data, std::int32_t offset, bool empty, Ref<quarn::Object>)
{
    latestData = data;
    latestOffset = offset;
    latestEmpty = empty;
}

bool StreamTrackFeeder::FillTrackBuffer(Ref<SampleBuffer> target)
{
    // Returning here leaves target untouched, even in overwrite mode.
    if (!latestData || latestEmpty)
        return false;
    const std::int32_t n = AudioOutputInfo::DspBufferSize;
    if (overwrite)
        target->CopyFrom(latestData, 0, latestOffset, n);
    else
        target->MixFrom(latestData, 0, latestOffset, n);
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::StreamTrackFeeder);
