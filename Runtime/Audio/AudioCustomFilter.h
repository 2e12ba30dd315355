#pragma once
// AudioCustomFilter: the native object behind a script component whose class
// has "OnAudioFilterRead". It owns one kit DSP unit whose read callback hands
// every mixed block to that method on the kit's mixer thread and takes the
// processed samples back. Listeners connect the unit to the "FX_IgnoreVol"
// mix; sources connect it into their own path.
//
// Contract:
// - Made and destroyed by the audio module (IAudio slots 12 and 13) for the
//   QuarnBehaviour that owns it; every entry point but the read callback runs
//   on the main thread.
// - The DSP is created bypassed (nothing is created while audio is disabled
//   or the kit is not running); its user data is the filter, which is how the
//   read callback, the listener and the audio manager find it.
// - Release and the destructor free the DSP through the kit's release, which
//   waits for the block being mixed: once it returned, no read callback of
//   this filter runs any more, so the filter's memory may go (a unit whose
//   System was released already went with it). A release the
//   kit refuses still leaves the unit bypassed and without user data, so its
//   callback can no longer reach the filter.
// - The read callback: a behaviour that is not enabled (read atomically)
//   leaves the block as the kit handed it. Otherwise the block's samples are
//   copied into a managed float array from the manager's ScriptSampleBuffers
//   (whose mutex is held until the result is copied back), the script's
//   OnAudioFilterRead(array, channels) runs, and its array becomes the
//   output. A script exception is logged with the behaviour's instance id and
//   leaves that block unchanged; the next block calls the script again.
// - The behaviour's managed instance and script cache are only replaced
//   while it has no filter (QuarnBehaviour destroys its filter first), so the
//   mixer thread reads them without a lock.

#include <atomic>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AudioListener;
class AudioSource;
class QuarnBehaviour;

class AudioCustomFilter
{
public:
    // Stores the behaviour and runs Init.
    explicit AudioCustomFilter(QuarnBehaviour* behaviour);
    // Release.
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Creates the DSP when there is none (and audio is on), bypassed; then
    // remembers the current scripting domain.
    void Init();
    // The DSP, running Init first when there is none; null while audio is
    // disabled or the kit refused the unit.
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // Frees the DSP (the source that uses it is stopped first); the source
    // and listener references stay.
    void Release();

    QuarnBehaviour* GetBehaviour() const { return m_Behaviour; }
    AudioSource* GetSource() const { return m_Source; }
    void SetSource(AudioSource* source) { m_Source = source; }
    AudioListener* GetListener() const { return m_Listener; }
    void SetListener(AudioListener* listener) { m_Listener = listener; }
    // True while the read callback runs the script.
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_acquire); }

    // The kit's read callback of the filter's DSP (mixer thread).
    static AudioKit::Result ReadCallback(AudioKit::DSPState* state, float* inbuffer, float* outbuffer,
                                         unsigned int length, int inchannels, int outchannels);
    // The description Init hands the kit: empty name, any channel count, the
    // read callback only, user data the filter.
    static AudioKit::DSPDescription MakeDescription(AudioCustomFilter* filter);

    // The DSP's bypass saved across a kit restart (AudioManager).
    bool m_SavedBypassState = false;

private:
    quarn::Domain* m_Domain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    QuarnBehaviour* m_Behaviour;
    std::atomic<bool> m_InCallback{false};
    AudioSource* m_Source = nullptr;
    AudioListener* m_Listener = nullptr;
};
