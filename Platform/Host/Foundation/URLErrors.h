#pragma once
// The platform's URL-loading error codes with their texts, the mapping from
// libcurl's results to them, and the texts of HTTP status codes.
//
// Codes are negative, as the platform's URL error domain numbers them; a text
// never holds a URL (a URL may carry a password). Status texts are lower
// case, as the platform words them ("not found"); a code the table does not
// know gets the text of its class ("client error" for 4xx, ...).

#include <string>

namespace host
{

enum URLErrorCode : int
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorUserAuthenticationRequired = -1013,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorFileDoesNotExist = -1100,
    kURLErrorFileIsDirectory = -1101,
    kURLErrorNoPermissionsToReadFile = -1102,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
};

struct URLError
{
    int code = kURLErrorUnknown;
    std::string description;
};

// The error with its code's text.
URLError MakeURLError(int code);
const char* GetURLErrorDescription(int code);
// The platform code for a libcurl result (CURLcode); 0 for CURLE_OK.
int URLErrorCodeForCurlResult(int curlResult);

const char* LocalizedStringForStatusCode(int statusCode);

}  // namespace host
