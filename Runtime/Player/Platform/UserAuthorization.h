#pragma once
// Camera and microphone authorisation as the engine asks for it (mode bits:
// 1 camera, 2 microphone). Answers combine the platform's statuses: 0 not
// determined, 1 granted, 2 denied. This build uses neither device: both
// statuses are 2, so asking for either gives 2 and the managed
// HasUserAuthorization is false; mode 0 gives 1. Main thread.

// 0, 1 or 2 for the devices of `mode`.
int OmbraHasUserAuthorization(int mode);
// The same from given statuses (the rule behind it).
int CombineAuthorization(int mode, int cameraStatus, int microphoneStatus);
// Asks the platform for the camera (bit 1), then the microphone (bit 2).
void OmbraRequestUserAuthorization(int mode);
