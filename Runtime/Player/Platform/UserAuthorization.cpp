/*
 * Folds the statuses of the requested devices into one answer and passes permission requests on,
 * camera before microphone.
 */
#include "Runtime/Player/Platform/UserAuthorization.h"

#include "Runtime/Player/Platform/DeviceInfo.h"

int CombineAuthorization(int mode, int cameraStatus, int microphoneStatus)
{
    int result = 1;
    if ((mode & 1) != 0)
        result = cameraStatus == 2 ? 2 : cameraStatus != 0 ? 1 : 0;
    // Denied outranks undetermined, which outranks granted: mode 3 with camera 1 and microphone 0
    // gives 0, with camera 0 and microphone 2 gives 2.
    if ((mode & 2) != 0)
        result = result == 2 || microphoneStatus == 2 ? 2 : (microphoneStatus != 0 && result != 0) ? 1 : 0;
    return result;
}

int OmbraHasUserAuthorization(int mode)
{
    const int status = OmbraGetCaptureAuthorizationStatus();
    return CombineAuthorization(mode, status, status);
}

void OmbraRequestUserAuthorization(int mode)
{
    if ((mode & 1) != 0)
        OmbraRequestCaptureAuthorization(1, nullptr);
    if ((mode & 2) != 0)
        OmbraRequestCaptureAuthorization(2, nullptr);
}
