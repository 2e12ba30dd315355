#pragma once
// IAudio: how the rest of the engine reaches audio. The audio module
// (Runtime/Audio/AudioModule.h) implements it and installs itself in the
// module slot (GetAudioModule, ModuleInterfaces.h) at start-up; callers ask
// for the slot at the point of use and skip their audio work while it is
// empty (before start-up, after shutdown, in programs without audio).
//
// Contract:
// - 21 operations in slot order (the only virtual functions); main thread
//   only.
// - Slots 17-20 look the audio manager up anew and do nothing without one
//   (IsAudioDisabled then answers true); the others use the manager directly.
// - Slots 4-8 visit the video players of the video-playback registry; nothing
//   in this program adds one, so they do nothing.
// - A device identifier is 16 bytes (four 32-bit words); null or all zero
//   means the kit's default device.

#include <cstdint>

namespace AudioKit
{
class DSP;
}
class AudioClip;
class AudioCustomFilter;
class QuarnBehaviour;
class WWW;

struct AudioDeviceID
{
    std::uint32_t words[4] = {};

    bool IsDefault() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    friend bool operator==(const AudioDeviceID& a, const AudioDeviceID& b)
    {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
               a.words[3] == b.words[3];
    }
};
static_assert(sizeof(AudioDeviceID) == 16);

class IAudio
{
public:
    // 0, 1: the audio manager's listener pause and application pause; a
    // change re-derives every source's pause.
    virtual void SetPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    // 2: the fixed-step update of the listeners, then of the sources.
    virtual void FixedUpdate() = 0;
    // 3: the manager's per-frame update (and the sound layer's).
    virtual void Update() = 0;
    // 4-8: the video players' operations (player shutdown, the render-side
    // frame step, a scene load's main-thread part, two unused).
    virtual void VideoPlayersShutdown() = 0;
    virtual void VideoPlayersUpdate() = 0;
    virtual void VideoPlayersSceneLoaded() = 0;
    virtual void VideoPlayersHook7() = 0;
    virtual void VideoPlayersHook8() = 0;
    // 9: a clip fed from a download stream, or null.
    virtual AudioClip* CreateAudioClipFromStream(WWW* stream, const char* url, int flags) = 0;
    // 10: whether the URL names an audio type the engine can open.
    virtual bool IsAudioTypeKnown(const char* url) = 0;
    // 11-15: the script filters of QuarnBehaviours ("OnAudioFilterRead").
    virtual AudioKit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateScriptFilter(QuarnBehaviour* behaviour) = 0;
    // Null is ignored.
    virtual void DestroyScriptFilter(AudioCustomFilter* filter) = 0;
    virtual AudioKit::DSP* GetFilterDSP(AudioCustomFilter* filter) = 0;
    virtual void SetDSPBypass(AudioKit::DSP* dsp, bool bypass) = 0;
    // 16: the manager's AwakeFromLoad with that mode (re-applies the settings).
    virtual void ApplySettings(int awakeMode) = 0;
    // 17: selects the output driver with that identifier; false when none
    // matches or the kit refuses it.
    virtual bool SetOutputDevice(const AudioDeviceID* id) = 0;
    // 18: remembers the identifier (null clears it) without selecting.
    virtual void SetPreferredOutputDevice(const AudioDeviceID* id) = 0;
    // 19: the kit's number of output drivers (0 when not running).
    virtual int GetNumOutputDrivers() = 0;
    // 20: true without a manager or with its "m_DisableAudio" set.
    virtual bool IsAudioDisabled() = 0;

protected:
    // The module is destroyed as what it is, never through this interface,
    // so the table holds the 21 operations and nothing else.
    IAudio() = default;
    ~IAudio() = default;
    IAudio(const IAudio&) = default;
    IAudio& operator=(const IAudio&) = default;
};
