#pragma once
// MusicContext: what a sound module sees of the world it plays for while it
// is attached: the world (events of other worlds are not its own), the
// sample-name tables of the world's bank index, the map's id and number of
// line colours, the variant a module may pick for it, and the object the
// music plays for. The world's line weights implement it; a module without
// a context (or attached to an owner that does not implement it) hears
// every event and names no samples.
//
// ModuleVoices: how modules start and steer their voices. Every playback a
// module starts goes through the installed object: the real one plays named
// bank slices through the sample player, tests install one that records.
// A start time below 0 plays at once; pan and level are clamped to 0..1 by
// the player. A play returns the voice, or null (no free voice, no sample of
// that name). A loop length above 0 makes the voice loop for that long; an
// output is the pan gains the voice is mixed through instead of its own pan.
//
// Main thread only.

#include <cstdint>

#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MusicContext
{
public:
    virtual quarn::Ref<WorldController> GetWorld() = 0;
    // The name kind of each sample index (1: the second table, else the
    // first), and the two name tables.
    virtual quarn::Ref<quarn::Array<std::int32_t>> GetSampleKinds() = 0;
    virtual quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> GetSampleNames(std::int32_t table) = 0;
    virtual quarn::Ref<quarn::String> GetMapId() = 0;
    virtual std::int32_t GetLineColourCount() = 0;
    virtual void SetVariant(std::int32_t variant) = 0;
    // The object the world's music plays for (the menu, for the menu's
    // preview), or null.
    virtual quarn::Ref<quarn::Object> GetOwner() = 0;

    QUARN_INTERFACE("Game", MusicContext)
    {
        QUARN_METHOD(GetWorld);
        QUARN_METHOD(GetSampleKinds);
        QUARN_METHOD(GetSampleNames);
        QUARN_METHOD(GetMapId);
        QUARN_METHOD(GetLineColourCount);
        QUARN_METHOD(SetVariant);
        QUARN_METHOD(GetOwner);
    }

protected:
    ~MusicContext() = default;
};

class ModuleVoices : public quarn::Object
{
public:
    // A one-shot voice (no loop).
    virtual quarn::Ref<quarn::Object> PlayNamed(quarn::Ref<quarn::String> name, float pan, double start, float level,
                                                float pitch);
    // A one-shot note of the line modules: played at volume x level; the
    // extra value (the stop's crowding, a held length) goes with it to the
    // player, which plays the sample as it is.
    virtual quarn::Ref<quarn::Object> PlayNote(quarn::Ref<quarn::String> name, float pan, double start, float volume,
                                               float level, double extra);
    // A voice at a pan, looping when loopLength > 0; the output is the
    // module's and does not change the voice.
    virtual quarn::Ref<quarn::Object> PlayNamed(quarn::Ref<quarn::Object> output, quarn::Ref<quarn::String> name,
                                                float pan, double start, float level, float pitch, double loopLength);
    // A voice mixed through the output's gains (a vehicle's, a page's):
    // once for loopLength 0, looping for that long when above, until stopped
    // when below.
    virtual quarn::Ref<quarn::Object> PlayOnOutput(quarn::Ref<quarn::String> name, quarn::Ref<quarn::Object> output,
                                                   double start, float level, float pitch, double loopLength);
    // A looping voice, faded in over fadeIn seconds (none for 0).
    virtual quarn::Ref<quarn::Object> PlayLooped(quarn::Ref<quarn::String> name, float pan, double start, double fadeIn,
                                                 float level, float pitch);
    // Fades the voice out over that long from now (a voice not yet started
    // is cancelled).
    virtual void FadeOut(quarn::Ref<quarn::Object> voice, double seconds);
    // Fades it out from a time of the audio clock over duration seconds.
    virtual void ScheduleFadeOut(quarn::Ref<quarn::Object> voice, double time, double duration);
    // Stops the voice at once.
    virtual void Stop(quarn::Ref<quarn::Object> voice);
    // Whether the voice has finished (VoiceHandle::IsFinished).
    virtual bool IsFinished(quarn::Ref<quarn::Object> voice);
    // Removes the finished voices (IsFinished) from the list in place,
    // keeping the order of the others.
    void DropFinished(quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> voices);
    // The module told when the voice is reclaimed.
    virtual void SetOwner(quarn::Ref<quarn::Object> voice, quarn::Ref<quarn::Object> owner);
    // The sample name the voice was started with.
    virtual quarn::Ref<quarn::String> GetName(quarn::Ref<quarn::Object> voice);

    // The installed voices (made on first use); Install(null) puts the real
    // ones back.
    static quarn::Ref<ModuleVoices> Get();
    static void Install(quarn::Ref<ModuleVoices> voices);

    QUARN_CLASS("Game", ModuleVoices, quarn::Object)
    {
        using quarn::MethodFlags;
        QUARN_METHOD(PlayNote, MethodFlags::Virtual);
        QUARN_METHOD_AS("PlayNamed",
                        static_cast<quarn::Ref<quarn::Object> (ModuleVoices::*)(
                            quarn::Ref<quarn::String>, float, double, float, float)>(&ModuleVoices::PlayNamed),
                        MethodFlags::Virtual);
        QUARN_METHOD(PlayOnOutput, MethodFlags::Virtual);
        QUARN_METHOD(Stop, MethodFlags::Virtual);
        QUARN_METHOD(IsFinished, MethodFlags::Virtual);
        QUARN_METHOD(PlayLooped, MethodFlags::Virtual);
        QUARN_METHOD(FadeOut, MethodFlags::Virtual);
        QUARN_METHOD(ScheduleFadeOut, MethodFlags::Virtual);
        QUARN_METHOD(SetOwner, MethodFlags::Virtual);
        QUARN_METHOD(GetName, MethodFlags::Virtual);
        QUARN_METHOD(Get);
        QUARN_METHOD(Install);
    }

private:
    static inline quarn::Ref<ModuleVoices> s_Installed;
};

}  // namespace Game
