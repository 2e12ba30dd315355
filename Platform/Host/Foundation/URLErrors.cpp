/*
 * Turns error numbers, libcurl results and HTTP status codes into the platform's codes and texts
 * by scanning constant tables. URLErrorCodeForCurlResult maps a CURLcode to a platform code, which
 * MakeURLError can then pair with its text; status codes have a table of their own but share the
 * same scan. Nothing here changes after start-up, so the functions may be called from any thread
 * and in any order. The texts are string literals: a caller may keep a returned pointer and must
 * not free it.
 */
#include "Platform/Host/Foundation/URLErrors.h"

#include <curl/curl.h>

#include <iterator>

namespace host
{
namespace
{
// One row of a number-to-text table. URL error codes and HTTP statuses share this shape but stay
// in separate tables, and the caller of FindText picks the one to scan.
struct CodeText
{
    int code;
    const char* text;
};

// Each enumerator of URLErrorCode has a row here; a new one added without a row would be described
// as "unknown error". The kURLErrorUnknown row is also the fallback of GetURLErrorDescription,
// which could return null without it.
constexpr CodeText kErrorTexts[] = {
    {kURLErrorUnknown, "unknown error"},
    {kURLErrorCancelled, "cancelled"},
    {kURLErrorBadURL, "bad URL"},
    {kURLErrorTimedOut, "The connection timed out."},
    {kURLErrorUnsupportedURL, "unsupported URL"},
    {kURLErrorCannotFindHost, "A server with that host name could not be found."},
    {kURLErrorCannotConnectToHost, "Could not connect to the server."},
    {kURLErrorNetworkConnectionLost, "The network connection was lost."},
    {kURLErrorHTTPTooManyRedirects, "too many HTTP redirects"},
    {kURLErrorBadServerResponse, "bad server response"},
    {kURLErrorUserCancelledAuthentication, "authentication was cancelled"},
    {kURLErrorUserAuthenticationRequired, "authentication is required"},
    {kURLErrorCannotDecodeContentData, "cannot decode raw data"},
    {kURLErrorFileDoesNotExist, "The requested file does not exist."},
    {kURLErrorFileIsDirectory, "file is directory"},
    {kURLErrorNoPermissionsToReadFile, "no permission to read file"},
    {kURLErrorDataLengthExceedsMaximum, "resource exceeds maximum size"},
    {kURLErrorSecureConnectionFailed,
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {kURLErrorServerCertificateUntrusted, "The certificate for this server is invalid."},
};

struct CurlCode
{
    CURLcode result;
    int code;
};

// Several results fold into one code, so the curl result cannot be recovered from it:
// CURLE_SEND_ERROR and CURLE_RECV_ERROR both give -1005. Failures to set up TLS give -1200, while
// a server certificate that was refused gives -1202. A result without a row, such as
// CURLE_OUT_OF_MEMORY, ends as kURLErrorUnknown.
constexpr CurlCode kCurlResults[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, kURLErrorUnsupportedURL},
    {CURLE_URL_MALFORMAT, kURLErrorBadURL},
    {CURLE_COULDNT_RESOLVE_PROXY, kURLErrorCannotFindHost},
    {CURLE_COULDNT_RESOLVE_HOST, kURLErrorCannotFindHost},
    {CURLE_COULDNT_CONNECT, kURLErrorCannotConnectToHost},
    {CURLE_WEIRD_SERVER_REPLY, kURLErrorBadServerResponse},
    {CURLE_HTTP2, kURLErrorNetworkConnectionLost},
    {CURLE_HTTP2_STREAM, kURLErrorNetworkConnectionLost},
    {CURLE_PARTIAL_FILE, kURLErrorNetworkConnectionLost},
    {CURLE_GOT_NOTHING, kURLErrorNetworkConnectionLost},
    {CURLE_SEND_ERROR, kURLErrorNetworkConnectionLost},
    {CURLE_RECV_ERROR, kURLErrorNetworkConnectionLost},
    {CURLE_OPERATION_TIMEDOUT, kURLErrorTimedOut},
    {CURLE_TOO_MANY_REDIRECTS, kURLErrorHTTPTooManyRedirects},
    {CURLE_LOGIN_DENIED, kURLErrorUserAuthenticationRequired},
    {CURLE_BAD_CONTENT_ENCODING, kURLErrorCannotDecodeContentData},
    {CURLE_FILE_COULDNT_READ_FILE, kURLErrorFileDoesNotExist},
    {CURLE_FILESIZE_EXCEEDED, kURLErrorDataLengthExceedsMaximum},
    {CURLE_ABORTED_BY_CALLBACK, kURLErrorCancelled},
    {CURLE_SSL_CONNECT_ERROR, kURLErrorSecureConnectionFailed},
    {CURLE_SSL_CERTPROBLEM, kURLErrorSecureConnectionFailed},
    {CURLE_SSL_CIPHER, kURLErrorSecureConnectionFailed},
    {CURLE_SSL_CACERT_BADFILE, kURLErrorSecureConnectionFailed},
    {CURLE_SSL_ENGINE_NOTFOUND, kURLErrorSecureConnectionFailed},
    {CURLE_USE_SSL_FAILED, kURLErrorSecureConnectionFailed},
    {CURLE_PEER_FAILED_VERIFICATION, kURLErrorServerCertificateUntrusted},
    {CURLE_SSL_ISSUER_ERROR, kURLErrorServerCertificateUntrusted},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kURLErrorServerCertificateUntrusted},
    {CURLE_SSL_INVALIDCERTSTATUS, kURLErrorServerCertificateUntrusted},
};

// Only statuses with a wording of their own need a row; LocalizedStringForStatusCode words the
// others by their class.
constexpr CodeText kStatusTexts[] = {
    {100, "continue"},
    {101, "switching protocols"},
    {200, "no error"},
    {201, "created"},
    {202, "accepted"},
    {203, "non-authoritative information"},
    {204, "no content"},
    {205, "reset content"},
    {206, "partial content"},
    {300, "multiple choices"},
    {301, "moved permanently"},
    {302, "found"},
    {303, "see other"},
    {304, "not modified"},
    {305, "needs proxy"},
    {307, "temporarily redirected"},
    {308, "permanently redirected"},
    {400, "bad request"},
    {401, "unauthorized"},
    {402, "payment required"},
    {403, "forbidden"},
    {404, "not found"},
    {405, "method not allowed"},
    {406, "unacceptable"},
    {407, "proxy authentication required"},
    {408, "request timed out"},
    {409, "conflict"},
    {410, "no longer exists"},
    {411, "length required"},
    {412, "precondition failed"},
    {413, "request too large"},
    {414, "requested URL too long"},
    {415, "unsupported media type"},
    {416, "requested range not satisfiable"},
    {417, "expectation failed"},
    {500, "internal server error"},
    {501, "unimplemented"},
    {502, "bad gateway"},
    {503, "service unavailable"},
    {504, "gateway timed out"},
    {505, "unsupported version"},
};

// Scans from begin up to, but not including, end. Null means that no row has the code, and each
// caller supplies its own fallback.
const char* FindText(const CodeText* begin, const CodeText* end, int code)
{
    for (const CodeText* entry = begin; entry != end; ++entry)
        if (entry->code == code)
            return entry->text;
    return nullptr;
}
}  // namespace

const char* GetURLErrorDescription(int code)
{
    const char* text = FindText(std::begin(kErrorTexts), std::end(kErrorTexts), code);
    // The second lookup finds the row of -1, so the result is never null: code -5, which has no
    // row, gives "unknown error".
    return text != nullptr ? text : FindText(std::begin(kErrorTexts), std::end(kErrorTexts), kURLErrorUnknown);
}

URLError MakeURLError(int code)
{
    // The code is kept as given even when the table lacks it; only the text falls back.
    return URLError{code, GetURLErrorDescription(code)};
}

int URLErrorCodeForCurlResult(int curlResult)
{
    // Success has to be answered before the scan: CURLE_OK has no row and would otherwise come out
    // as kURLErrorUnknown.
    if (curlResult == CURLE_OK)
        return 0;
    for (const CurlCode& entry : kCurlResults)
        if (entry.result == curlResult)
            return entry.code;
    return kURLErrorUnknown;
}

const char* LocalizedStringForStatusCode(int statusCode)
{
    if (const char* text = FindText(std::begin(kStatusTexts), std::end(kStatusTexts), statusCode))
        return text;
    // Integer division leaves the class: 418 has no row, 418 / 100 is 4, so it reads "client
    // error".
    switch (statusCode / 100)
    {
    case 1: return "informational";
    case 2: return "success";
    case 3: return "redirected";
    case 4: return "client error";
    // Takes 5xx and also every number below 100 or from 600 up, so the function never returns
    // null.
    default: return "server error";
    }
}

}  // namespace host
