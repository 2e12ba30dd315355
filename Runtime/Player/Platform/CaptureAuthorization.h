#pragma once
// The platform side of the engine's request for permission to use the
// camera (mode bit 1) and the microphone (bit 2): an asynchronous operation
// that script code waits on, already done when the answer is known, pending
// until the platform answers otherwise. One request may be pending at a time.
//
// - RequestCaptureAuthorization: with a request pending, the error "A
//   RequestUserAuthorization is already pending." and null. A known answer
//   (OmbraHasUserAuthorization not 0; mode 0 counts as granted) gives an
//   AVCaptureAuthDoneOperation. An undetermined one gives an
//   AVCaptureAuthOperation recorded as pending (the record holds a reference
//   of its own) and asks the platform for each device, camera first.
// - The platform's answer (any thread) sets the answered flag; the player
//   loop's platform step takes it and runs CompleteCaptureAuthorization: the
//   finished flag is set for good, a pending operation resumes its waiting
//   coroutine and the pending record lets go of it. Since the finished flag
//   stays set, a later pending operation reports done at once.
// - Both operations report progress 0.
// - At shutdown (the platform services' removal) a request still pending is
//   cleaned up (its waiting coroutine released, not resumed) and its
//   reference given back.
//
// This build's platform answers "denied" for both devices, so every request
// naming a device is done at once; the pending path runs only with a test's
// permission source (DeviceInfo.h).
//
// Main thread, except OmbraCaptureAuthorizationAnswered.

#include "Runtime/Player/Preload/AsyncOperation.h"

class AVCaptureAuthOperation final : public AsyncOperation
{
public:
    explicit AVCaptureAuthOperation(int kindCount) : m_KindCount(kindCount) {}
    bool IsDone() override;
    float GetProgress() override { return 0.0f; }
    // The number of devices asked for (1 or 2).
    int GetKindCount() const { return m_KindCount; }

private:
    int m_KindCount;
};

class AVCaptureAuthDoneOperation final : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.0f; }
};

// A new operation (the caller's reference), or null after the error above.
AsyncOperation* RequestCaptureAuthorization(int mode);
void CompleteCaptureAuthorization();
// The pending request, or null.
AVCaptureAuthOperation* GetPendingCaptureAuthorization();
bool IsCaptureAuthorizationFinished();

// The platform answered a request (any thread).
void OmbraCaptureAuthorizationAnswered();
// Whether an answer came since the last call (clears it).
bool TakeCaptureAuthorizationAnswer();

// Shutdown: a pending request is cleaned up and released; the flags reset.
void CleanupCaptureAuthorization();
