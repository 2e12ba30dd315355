#pragma once
// Audio clips: SampleClip (class 271) holds a clip's settings and its sound
// handle and does the work; AudioClip (class 83) is the stored asset, with
// the stored form and the loading steps.
//
// Contract:
// - A clip names a byte range of a resource file (m_Resource) and knows how
//   the kit should open it (GetMode, GetSoundFlags). Its sound is made on
//   demand: on the loading thread while a preloaded clip is read
//   (AwakeFromLoadThreaded keeps it in m_PreparedSound), joined to the sound
//   manager in AwakeFromLoad; otherwise in AwakeFromLoad, LoadAudioData or
//   the first CreateChannel.
// - A streamed clip opens a kit stream per play: a second simultaneous play
//   opens a second stream, and when a stream's channel ends the clip lets go
//   of its sound, so the next play opens it anew.
// - With the audio manager's m_DisableAudio set every operation returns at
//   once: GetLoadState None, Load/UnloadAudioData true, CreateChannel empty,
//   GetData false; the sample and channel counts are the stored ones.
// - Main thread, except AwakeFromLoadThreaded (the loading thread), which
//   only makes the kit sound.
// - Stored form (after "m_Name"): m_LoadType, m_Channels, m_Frequency,
//   m_BitsPerSample (int), m_Length (float), m_IsTrackerFormat (bool, aligned
//   after), m_SubsoundIndex (int), m_PreloadAudioData, m_LoadInBackground,
//   m_Legacy3D (bools, aligned after), m_Resource (StreamedResource),
//   m_CompressionFormat (int, aligned after).

#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/FileSystem/Async/StreamedResource.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

// m_LoadType.
enum AudioClipLoadType : std::int32_t
{
    kDecompressOnLoad = 0,  // decoded into memory
    kKeepCompressed = 1,    // kept compressed in memory
    kStreamFromDisk = 2,    // streamed
};

// m_CompressionFormat: 0 is uncompressed PCM; the builder writes 1 for Ogg
// Vorbis and 2 for FLAC. 4, 5 and 8 are decoded by hardware (GetMode) and 7
// gets the fixed loop points of its encoder's delay; none of them is made
// here.
inline constexpr std::int32_t kAudioCompressionPCM = 0;
inline constexpr std::int32_t kAudioCompressionVorbis = 1;
inline constexpr std::int32_t kAudioCompressionFLAC = 2;
inline constexpr std::int32_t kAudioCompressionWithEncoderDelay = 7;
// The encoder delay those sounds start with, in PCM frames.
inline constexpr std::uint32_t kAudioEncoderDelayFrames = 2112;

class SampleClip : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(SampleClip, NamedObject)

    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;

    // Leaves the modified-clip list and gives up the clip's shared record.
    void CleanupBeforeDestroy() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(SampleClip)

    // None with audio disabled; otherwise the state of the clip's sound.
    virtual SoundHandle::LoadState GetLoadState() const;

    AudioKit::Mode GetMode() const;
    std::uint32_t GetSoundFlags() const;
    // (Re)makes the sound from m_Resource (nothing for an empty source).
    void CreateSoundFromResource();
    bool LoadAudioData();
    bool UnloadAudioData();
    // A channel of the clip's sound (made when missing), started at the DSP
    // clock frame `startTime` unless it is 0.
    SoundChannel CreateChannel(bool paused, std::uint64_t startTime = 0);
    void ReleaseSound();
    // (uint32)(m_Length × m_Frequency).
    std::uint32_t GetSampleCount() const;
    int GetChannelCount() const { return m_Channels; }
    // SoundHandleAPI::GetData of the clip's sound.
    bool GetData(float* out, std::uint32_t count, std::uint32_t offset) const;

    const SoundHandle& GetSound() const { return m_Sound; }
    SoundHandle& GetSound() { return m_Sound; }
    WeakPtr<SampleClip>::SharedData* GetWeakSharedData() const { return m_WeakShared; }
    ListNode<SampleClip>& GetModifiedNode() { return m_ModifiedNode; }

    std::int32_t m_Frequency = 0;
    std::int32_t m_Channels = 0;
    std::int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    std::int32_t m_LoadType = kDecompressOnLoad;

protected:
    SoundHandle m_Sound;

public:
    std::int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    std::int32_t m_CompressionFormat = kAudioCompressionPCM;

private:
    // The load type the kit is asked for: a short stereo stream is kept
    // compressed instead; a compressed clip of 3 or more channels streams.
    std::int32_t GetEffectiveLoadType() const;

    WeakPtr<SampleClip>::SharedData* m_WeakShared;
    ListNode<SampleClip> m_ModifiedNode;
};

class AudioClip final : public SampleClip
{
public:
    OMBRA_OBJECT_CLASS(AudioClip, SampleClip)

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    // ReleaseSound, then the SampleClip clean-up.
    void CleanupBeforeDestroy() override;
    // Mode bit 1 (read, and AwakeFromLoadThreaded ran): the prepared sound
    // joins the sound manager. Otherwise a preloaded clip that does not
    // stream loads its sound.
    void AwakeFromLoad(int awakeMode) override;
    // On the thread that read the clip: a preloaded clip that does not stream
    // gets its kit sound made into m_PreparedSound.
    void AwakeFromLoadThreaded() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(AudioClip)

    // ReleaseSound, then CreateSound; true when the clip then has a sound.
    bool ReloadSound();
    SoundHandle CreateSound();

    SoundHandle::Instance* GetPreparedSound() const { return m_PreparedSound; }

private:
    SoundHandle::Instance* m_PreparedSound = nullptr;
};

// The body of the managed AudioClip.GetData(float[] data, int offset): as many
// frames as the array holds over the clip's channel count, from frame
// `offset`; a clip without channels is reported and answers false.
bool GetAudioClipDataForScripts(SampleClip& clip, float* data, std::size_t arrayLength, std::uint32_t offset);

template <class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
