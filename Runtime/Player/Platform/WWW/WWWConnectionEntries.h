#pragma once
// The platform's URL connection as the engine's web request driver
// (iPhoneWWWRequest) reaches it: a table of six entries that the application
// shell installs at start-up, and the five hand-offs through which the
// shell's connection reports back.
//
// Contract:
// - The shell installs its table in g_WWWConnectionEntries when the engine
//   starts and removes it when the engine stops. A request keeps the table it
//   started with for its whole life (tests install a recording table).
// - Entries, called from the request's owner (the main thread for the
//   download object, a job for its cancel and destruction):
//     createConnection   the connection for one request: the request record
//                        (handed back to every hand-off), the method, the
//                        request headers (or null) and the URL; owned by
//                        the caller until destroyConnection
//     startConnection    sends it: the body (null and 0 for none), the
//                        synchronous flag (returns once the connection has
//                        ended), the time-out in whole seconds
//                        (kWWWConnectionNoTimeout for none)
//     waitForConnection  returns once the connection has ended
//     isConnectionDone   whether it has ended
//     abortConnection    ends it: when it returns, no hand-off for it runs
//                        on another thread and none will come
//     destroyConnection  gives the caller's reference back
// - Hand-offs run on the connection's thread, one at a time, for a started
//   connection until it has ended: the response (status, the expected length
//   with 0 for unknown, the header text or null), each block of the body
//   (false: not every byte was taken, and the connection stops), a failure
//   or an HTTP error status (code and message), the body bytes sent so far,
//   and the end (after a success and after a failure).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"

// A connection of the shell, opaque to the engine.
struct WWWConnection;

inline constexpr uint64_t kWWWConnectionNoTimeout = ~uint64_t(0);

struct WWWConnectionEntries
{
    WWWConnection* (*createConnection)(void* request, const char* method, const WWWHeaders* headers, const char* url);
    void (*startConnection)(WWWConnection* connection, const void* body, size_t bodyLength, bool synchronous,
                            uint64_t timeoutSeconds);
    void (*waitForConnection)(WWWConnection* connection);
    bool (*isConnectionDone)(WWWConnection* connection);
    void (*abortConnection)(WWWConnection* connection);
    void (*destroyConnection)(WWWConnection* connection);
};

extern InstalledSlot<const WWWConnectionEntries> g_WWWConnectionEntries;

// --- hand-offs (the connection's thread) -----------------------------------------------------------

void OmbraWWWReportResponse(void* request, int32_t status, int64_t expectedLength, const char* headerText);
bool OmbraWWWReportData(void* request, const uint8_t* bytes, size_t length, int64_t expectedLength);
void OmbraWWWReportError(void* request, int32_t code, const char* message);
void OmbraWWWReportFinished(void* request);
void OmbraWWWReportBytesSent(void* request, int64_t bytesWritten, int64_t bytesExpected);
