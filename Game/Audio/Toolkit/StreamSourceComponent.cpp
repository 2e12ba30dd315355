/*
 * Turns a source component, a mode flag and an index into one audio stream and keeps the result in
 * stream. A subclass calls StartSource, which goes through EnsureBound to Bind. Stream() may be
 * used only after StartSource has returned true, because it dereferences the interface without a
 * null check.
 */
#include "Game/Audio/Toolkit/StreamSourceComponent.h"

#include <string>

#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"

namespace Game
{

using quarn::Ref;

void StreamSourceComponent::EnsureBound()
{
    // Bind assigns stream as its last step, so a failed attempt leaves it null and the next call
    // tries again.
    if (stream)
        return;
    try
    {
        Bind();
    }
    catch (const quarn::ManagedException& error)
    {
        if (!error.Is<ToolkitException>())
            throw;
        set_enabled(false);
    }
}

void StreamSourceComponent::Bind()
{
    if (!OmbraEngine::Object::op_Implicit(source))
        source = GetComponent<VoicePlayer>();
    if (useTrack)
    {
        Ref<VoicePlayer> player = quarn::As<VoicePlayer>(source);
        if (!OmbraEngine::Object::op_Implicit(player))
            quarn::Throw<ToolkitException>(ToolkitTexts::kStreamSourceNotAPlayer);
        if (index < 0 || index >= player->get_TrackCount())
            quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kStreamSourceNoTrack) + std::to_string(index));
        stream = player->GetTrack(index)->get_OutputStream();
        return;
    }
    if (!source)
        quarn::Throw<quarn::NullReferenceException>();
    MultiChannelSource* channels = quarn::AsInterface<MultiChannelSource>(source);
    if (channels == nullptr)
        quarn::Throw<quarn::InvalidCastException>();
    if (index < 0 || index >= channels->GetChannelCount())
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kStreamSourceNoChannel) + std::to_string(index));
    stream = channels->GetChannelStream(index);
}

bool StreamSourceComponent::StartSource()
{
    EnsureBound();
    if (quarn::Is<AudioStream>(stream))
        return true;
    // Also reached when the bound object does not implement AudioStream. Dropping it lets a later
    // call bind afresh instead of stopping at the early return in EnsureBound.
    stream = nullptr;
    set_enabled(false);
    return false;
}

AudioStream& StreamSourceComponent::Stream()
{
    return *quarn::AsInterface<AudioStream>(stream);
}

}  // namespace Game

QUARN_DEFINE(Game::StreamSourceComponent);
