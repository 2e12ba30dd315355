#pragma once
// The fixed texts of the managed download object and the URL escaping, in
// one place: the keys and words its header parsing and character-set
// detection look for, the escaping tables, and what it logs and raises.

#include <string_view>

namespace OmbraEngine::WWWTexts
{

// --- response headers ----------------------------------------------------------------------------

// The key of the status line. The engine's header text holds the status as
// "Status: HTTP/1.1 200 OK", which parses to the same key; a raw first line
// that begins with the protocol prefix is stored under it whole.
inline constexpr const char* kStatusKey = "STATUS";
inline constexpr const char* kProtocolPrefix = "HTTP/";
// A header's name and value are separated as an exception's class and
// message are in stack traces: StackTraceUtility::kMessageSeparator.
// Between the values of a header that occurs more than once.
inline constexpr const char* kJoiningText = ", ";

// --- character set ---------------------------------------------------------------------------------

inline constexpr const char* kContentTypeKey = "CONTENT-TYPE";
inline constexpr const char* kCharsetWord = "charset";
// Taken off both ends of the charset's name.
inline constexpr std::u16string_view kCharsetQuotes = u"'\"";

// --- URL escaping ------------------------------------------------------------------------------------

inline constexpr const char* kUpperCaseHexDigits = "0123456789ABCDEF";
inline constexpr const char* kLowerCaseHexDigits = "0123456789abcdef";
// Escaped in URL text besides the bytes below 32 and above 126: the
// delimiters of URLs and their queries and the characters unsafe in them.
inline constexpr const char* kUrlForbidden = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
// The second scheme ('=' escapes, '_' for a space: the quoted form of mail
// header words): its delimiters and the characters unsafe in such a word.
inline constexpr const char* kQuotedForbidden = "=_?\"'()<>@,;:\\/[].";

// --- messages ------------------------------------------------------------------------------------------

// Logged (Debug.Log) around the name of a character set the runtime does not have.
inline constexpr const char* kUnknownCharsetBefore = "The response's character set '";
inline constexpr const char* kUnknownCharsetAfter = "' is not supported; its text is read as UTF-8.";

// OmbraException messages: headers and text asked for before the download is done.
inline constexpr const char* kHeadersNotReadyMessage =
    "The response headers are not available until the download is done (WWW.isDone).";
inline constexpr const char* kTextNotReadyMessage =
    "The response text is not available until the download is done (WWW.isDone).";
// ArgumentException message of ParseHeaderString without a text.
inline constexpr const char* kNoHeaderTextMessage = "The header text to parse is null.";

}  // namespace OmbraEngine::WWWTexts
