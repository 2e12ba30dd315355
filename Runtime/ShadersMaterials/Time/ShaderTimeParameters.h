#pragma once
// The time values shaders read: five built-in vectors of the device
// ("_Time", "_SinTime", "_CosTime", "_PiTime", "ombra_DeltaTime").
//
// Contract:
// - SetShaderTimeParameters writes them into the process-wide device's
//   built-in values directly (no command is recorded for the render thread).
//   Main thread. Without a device it does nothing.
// - A time override of 0 or more is the time in seconds; a negative one takes
//   the time manager's time since the level was loaded. Delta times are the
//   time manager's, clamped to [0.005, 0.2]; without a time manager time and
//   delta times are 0.
// - The shader system calls it once after graphics start-up; cameras call it
//   whenever they set their shader globals.

void SetShaderTimeParameters(float timeOverride);
