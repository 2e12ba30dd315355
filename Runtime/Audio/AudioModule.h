#pragma once
// AudioModule: the engine's one implementation of IAudio, and the audio
// module's registration among the statically linked modules.
//
// Contract:
// - The module registers its initialise callback into the list the engine's
//   start-up without graphics runs, its clean-up into the shutdown list and
//   an empty callback into the remaining one.
// - InitializeAudioModule makes the one AudioModule (label "Audio"),
//   installs it as the audio module and fills the player-loop slots 36
//   (fixed step, while the world plays), 72 (every frame) and 86 (render
//   frames with a usable device); the loop checks those conditions.
//   CleanupAudioModule empties the three slots, frees the module and leaves
//   the slot null. Both are idempotent.
// - Main thread.

#include "Runtime/ObjectModel/Modules/IAudio.h"

class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void VideoPlayersShutdown() override {}
    void VideoPlayersUpdate() override {}
    void VideoPlayersSceneLoaded() override {}
    void VideoPlayersHook7() override {}
    void VideoPlayersHook8() override {}
    // Clips fed from download streams do not occur in this program: null.
    AudioClip* CreateAudioClipFromStream(WWW* stream, const char* url, int flags) override;
    // WAV, Ogg Vorbis and FLAC (".wav", ".ogg", ".flac", any case).
    bool IsAudioTypeKnown(const char* url) override;
    AudioKit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateScriptFilter(QuarnBehaviour* behaviour) override;
    void DestroyScriptFilter(AudioCustomFilter* filter) override;
    AudioKit::DSP* GetFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(AudioKit::DSP* dsp, bool bypass) override;
    void ApplySettings(int awakeMode) override;
    bool SetOutputDevice(const AudioDeviceID* id) override;
    void SetPreferredOutputDevice(const AudioDeviceID* id) override;
    int GetNumOutputDrivers() override;
    bool IsAudioDisabled() override;
};

void InitializeAudioModule();
void CleanupAudioModule();
