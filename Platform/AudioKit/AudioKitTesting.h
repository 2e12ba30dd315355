#pragma once
// What tests (and benchmarks) use of the audio kit beyond its API: mixing on
// the caller's thread with the manual output, and a recorder of the calls
// made into the kit.
//
// Contract:
// - MixBlocks mixes `blocks` whole blocks on the calling thread, exactly as
//   the kit's own outputs do, and copies them (interleaved floats, blocks ×
//   block length × output channels) into `out` when it is not null. Only a
//   System initialised with OUTPUTTYPE_MANUAL mixes this way; others get
//   ERR_BAD_COMMAND. Queued channel callbacks still wait for System::update.
// - SetDeviceList and SetWavDataLimit are process-wide; a test that sets one
//   restores it before it ends.
// - KitCallRecorder: while one exists, every call of the kit's API (global
//   functions and members) is recorded, from every thread, with its name
//   ("System::setSoftwareFormat"), its object and its input arguments and the
//   result it returned, in the order the calls began (so a call made from
//   inside another, by a callback or by the kit itself, follows it). Handles
//   appear as their kind and index ("group#2"); out parameters are not shown.
//   An injected result makes the chosen occurrence of a call return that
//   result at once, without doing anything. One recorder at a time per
//   process; it must outlive every call in flight (release the systems
//   first).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKitTesting
{
AudioKit::Result MixBlocks(AudioKit::System* system, int blocks, float* out);

// Replaces SDL's list of output devices, for every system, with `names` (in
// that order; null reads SDL's own list again). Systems read it when they
// first need drivers and, while they run, at their next update (which makes
// the device-list callback when it changed). A device of the injected list
// opens through SDL by its name.
void SetDeviceList(const std::vector<std::string>* names);

// What a system's output has handed on since init.
struct OutputStats
{
    std::uint64_t framesDelivered = 0;  // SDL: frames copied to the device; WAV: frames written
    std::uint64_t underruns = 0;        // SDL: callbacks that found the ring empty
};
AudioKit::Result GetOutputStats(AudioKit::System* system, OutputStats* stats);

// The largest data chunk (bytes) the WAV outputs write; 0 restores the
// format's own limit, 4 GiB less the header.
void SetWavDataLimit(std::uint64_t bytes);

class KitCallRecorder
{
public:
    struct Call
    {
        std::string name;       // "Channel::setVolume"
        std::string arguments;  // "channel#0, 0.5"
        AudioKit::Result result = AudioKit::OK;
        bool injected = false;
    };

    KitCallRecorder();
    ~KitCallRecorder();
    KitCallRecorder(const KitCallRecorder&) = delete;
    KitCallRecorder& operator=(const KitCallRecorder&) = delete;

    // The `occurrence`-th call (counting from 1, from now on) of `name`
    // returns `result` without running.
    void Inject(const std::string& name, AudioKit::Result result, int occurrence = 1);
    // Every call of `name` returns `result` without running, until cleared.
    void InjectAlways(const std::string& name, AudioKit::Result result);
    void ClearInjections();

    std::vector<Call> Calls() const;
    // "name(arguments) -> result" per call, injected ones marked " (injected)".
    std::vector<std::string> Lines() const;
    // The lines of the calls whose name starts with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const;
    int Count(const std::string& name) const;
    void Clear();

    // Used by the kit's entry points.
    struct Injection
    {
        bool injected = false;
        AudioKit::Result result = AudioKit::OK;
        std::size_t record = 0;
    };
    Injection Enter(const char* name, std::string arguments);
    void Leave(std::size_t record, AudioKit::Result result);

private:
    struct Rule
    {
        std::string name;
        AudioKit::Result result;
        int occurrence;  // 0: always
        int seen;
    };
    mutable std::mutex m_Lock;
    std::vector<Call> m_Calls;
    std::vector<Rule> m_Rules;
};
}  // namespace AudioKitTesting
