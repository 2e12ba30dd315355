#include "Runtime/Player/Platform/CaptureAuthorization.h"

#include <atomic>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Player/Platform/UserAuthorization.h"

namespace
{
AVCaptureAuthOperation* s_AVCaptureAuthPending = nullptr;
bool s_AVCaptureAuthFinished = false;
std::atomic<bool> s_AnswerArrived{false};
}  // namespace

bool AVCaptureAuthOperation::IsDone()
{
    return s_AVCaptureAuthFinished;
}

AsyncOperation* RequestCaptureAuthorization(int mode)
{
    if (s_AVCaptureAuthPending != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return nullptr;
    }
    if (OmbraHasUserAuthorization(mode) != 0)
        return new AVCaptureAuthDoneOperation;

    auto* operation = new AVCaptureAuthOperation((mode & 1) + ((mode >> 1) & 1));
    operation->AddRef();  // the pending record's
    s_AVCaptureAuthPending = operation;
    OmbraRequestUserAuthorization(mode);
    return operation;
}

void CompleteCaptureAuthorization()
{
    s_AVCaptureAuthFinished = true;
    AVCaptureAuthOperation* pending = s_AVCaptureAuthPending;
    if (pending == nullptr)
        return;
    s_AVCaptureAuthPending = nullptr;
    pending->InvokeCoroutine();
    pending->Release();
}

AVCaptureAuthOperation* GetPendingCaptureAuthorization()
{
    return s_AVCaptureAuthPending;
}

bool IsCaptureAuthorizationFinished()
{
    return s_AVCaptureAuthFinished;
}

void OmbraCaptureAuthorizationAnswered()
{
    s_AnswerArrived.store(true, std::memory_order_release);
}

bool TakeCaptureAuthorizationAnswer()
{
    return s_AnswerArrived.exchange(false, std::memory_order_acq_rel);
}

void CleanupCaptureAuthorization()
{
    if (AVCaptureAuthOperation* pending = s_AVCaptureAuthPending)
    {
        s_AVCaptureAuthPending = nullptr;
        pending->CleanupCoroutine();
        pending->Release();
    }
    s_AVCaptureAuthFinished = false;
    s_AnswerArrived.store(false);
}
