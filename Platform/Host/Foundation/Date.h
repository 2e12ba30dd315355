#pragma once
// Dates of the host: seconds since the platform's reference date,
// 2001-01-01 00:00:00 UTC, as a double (what Value::Date carries), and the
// host's calendar clock.
//
// Contract:
// - CurrentDate outside a run of the application is the system's real-time
//   clock. During a run it is the real time at the run's start plus the run
//   loop's clock, so the dates a headless run sees advance with its virtual
//   display refreshes: a date one second ahead comes after 60 refreshes,
//   however fast they run.
// - Main thread for the run's origin; CurrentDate from any thread.

namespace host
{

inline constexpr double kSecondsFrom1970ToReferenceDate = 978'307'200.0;

double CurrentDate();

// --- for the application loop ---------------------------------------------------------
// From here on CurrentDate follows the run loop's clock (started at the
// current real time); EndRunDates goes back to the real-time clock.
void BeginRunDates();
void EndRunDates();

}  // namespace host
