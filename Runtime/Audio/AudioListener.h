#pragma once
// AudioListener (class 81): the ears of the scene. Every frame it hands the
// kit its game object's position, velocity and orientation as the kit's 3-D
// listener 0, and it routes the script filters of its own game object into
// the audio manager's "FX_IgnoreVol" group, so that those scripts process
// the whole effect mix.
//
// Contract:
// - Stored form: the Behaviour's only.
// - While enabled on an active game object it is in the audio manager's
//   listener list, at the head when it joined last: sources measure against
//   the head (the latest added), while the kit keeps the attributes of the
//   earliest added one (each listener sets listener 0 in its update, in list
//   order).
// - Joining: the last position becomes the current one (the first velocity
//   is zero), the filters are applied, then one update. Leaving takes it out
//   of the list; its filters keep running in the group until the manager's
//   shutdown or the filters' own release.
// - ApplyFilters walks the game object's components in order: every script
//   component with "OnAudioFilterRead" gets its filter (created when
//   missing) moved onto the "FX_IgnoreVol" group, unless an AudioSource
//   already uses that filter: then it stays with the source and a warning
//   names the listener. "OnDidAddComponent" runs it again, so a script added
//   later is attached at once.
// - Without a running kit the update still computes and keeps position and
//   velocity but sets nothing in the kit.
// - Main thread only; the filters it attaches run on the kit's mixer thread.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManagerEntries.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class AudioListener final : public AudioBehaviour, public AudioListenerEntry
{
public:
    OMBRA_OBJECT_CLASS(AudioListener, AudioBehaviour)

    AudioListener(MemoryLabel label, ObjectCreationMode mode);

    // --- manager membership (Behaviour) ------------------------------------------------
    void AddToManager() override;
    void RemoveFromManager() override;

    // --- the audio manager's calls (AudioListenerEntry) -------------------------------
    // The per-frame update: DoUpdate.
    void Update() override;
    // The fixed step updates nothing.
    void FixedUpdate() override {}
    void ApplyFilters() override;
    // The transform's position now (the last one without a transform), and
    // the velocity of the last update.
    Vector3f GetListenerPosition() const override;
    Vector3f GetListenerVelocity() const override { return m_Velocity; }

    // Position, matrix, velocity and orientation from the transform; the kit's
    // listener 0 gets them when the kit runs.
    void DoUpdate();
    // Every script filter of the game object releases its kit DSP.
    void ReleaseFilters();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }

    // A world direction of the listener as the kit gets it: of unit length,
    // or zero when it is not longer than 0.00001.
    static Vector3f NormalizeDirection(const Vector3f& direction);

    // Registers "OnDidAddComponent".
    static void InitializeClass();

private:
    Vector3f m_LastPosition = Vector3f::zero;
    Vector3f m_Velocity = Vector3f::zero;
    Matrix4x4f m_ListenerMatrix = Matrix4x4f::identity;
};
