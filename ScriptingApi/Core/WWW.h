#pragma once
// OmbraEngine.WWW: a download started from a script, and WWWTranscoder, the
// escaping of texts for URLs.
//
//   auto www = quarn::New<OmbraEngine::WWW>(quarn::Str("https://example.org/news.txt"));
//   co_yield www;                                   // the coroutine resumes once it is done
//   quarn::Ref<quarn::String> text = www->get_text();
//
// Contract:
// - m_Ptr, the first field, holds the engine's download object (the
//   coroutine scheduler reads it there). The constructor starts the download
//   (a GET, no extra headers); Dispose or, failing that, the finaliser
//   releases it -- whichever comes first, the other does nothing. The
//   finaliser never cancels: a coroutine may still wait for the download.
// - isDone, bytes and error pass the engine's answers through. A disposed
//   object raises NullReferenceException from them.
// - responseHeaders and text raise OmbraException until isDone; after it
//   they parse and decode again on every read (nothing is cached).
// - The texts of the parsing and the messages are in WWWTexts.h.
// - Main thread, as every engine call.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class WWW final : public quarn::Object
{
public:
    // Header names to values; names compare ignoring case.
    using HeaderDictionary = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::String>>;

    explicit WWW(quarn::Ref<quarn::String> url);
    // The finaliser: releases the download without cancelling it.
    ~WWW() noexcept(false);

    // Cancels the download and releases it.
    void Dispose();

    bool get_isDone();
    // The body; empty while nothing failed and the download goes on.
    quarn::Ref<quarn::Array<std::uint8_t>> get_bytes();
    // The error text, or null.
    quarn::Ref<quarn::String> get_error();
    quarn::Ref<HeaderDictionary> get_responseHeaders();
    // The body decoded in the character set the response announces.
    quarn::Ref<quarn::String> get_text();
    // The announced character set ("charset=" in Content-Type) when the
    // runtime has it; otherwise (logged when it was named) UTF-8.
    quarn::Ref<quarn::Encoding> GetTextEncoder();

    // ASCII.
    static quarn::Ref<quarn::Encoding> get_DefaultEncoding();
    // The text's UTF-8 bytes escaped for a URL: a space as '+', control,
    // non-ASCII and URL delimiter bytes as "%xx" (lower-case hex digits).
    static quarn::Ref<quarn::String> EscapeURL(quarn::Ref<quarn::String> s);
    // The same in the given encoding. Null text or encoding: null.
    static quarn::Ref<quarn::String> EscapeURL(quarn::Ref<quarn::String> s, quarn::Ref<quarn::Encoding> e);
    // "Name: value" lines (LF, CR or CR LF) into a dictionary: the name in
    // upper case, the value as it stands; a repeated name gets the values
    // joined; a line without the separator is skipped. A first line that
    // begins with the protocol prefix is the status line. Null raises
    // ArgumentException.
    static quarn::Ref<HeaderDictionary> ParseHeaderString(quarn::Ref<quarn::String> input);

    // The internal calls behind the members above. InitWWW takes the post
    // data (null: a GET) and the request headers as alternating names and
    // values (null: none).
    void InitWWW(quarn::Ref<quarn::String> url, quarn::Ref<quarn::Array<std::uint8_t>> postData,
                 quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> iHeaders);
    void DestroyWWW(bool cancel);
    quarn::Ref<quarn::String> get_responseHeadersString();

    void* m_Ptr = nullptr;

    QUARN_CLASS("OmbraEngine", WWW, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(get_isDone);
        QUARN_METHOD(get_bytes);
        QUARN_METHOD(get_error);
        QUARN_METHOD(get_responseHeaders);
        QUARN_METHOD(get_text);
        QUARN_METHOD(GetTextEncoder, quarn::MethodFlags::Private);
        QUARN_METHOD(get_DefaultEncoding);
        QUARN_METHOD_AS("EscapeURL",
                        static_cast<quarn::Ref<quarn::String> (*)(quarn::Ref<quarn::String>)>(&WWW::EscapeURL));
        QUARN_METHOD_AS(
            "EscapeURL",
            static_cast<quarn::Ref<quarn::String> (*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::Encoding>)>(
                &WWW::EscapeURL));
        QUARN_METHOD(ParseHeaderString);
        QUARN_METHOD(InitWWW, quarn::MethodFlags::Private);
        QUARN_METHOD(DestroyWWW, quarn::MethodFlags::Private);
        QUARN_METHOD(get_responseHeadersString, quarn::MethodFlags::Private);
    }
};

// Escaping of bytes for URLs and, with another escape byte and forbidden
// set, for the quoted form of mail header words. The tables are made once,
// on first use.
class WWWTranscoder final : public quarn::Object
{
public:
    using Bytes = quarn::Array<std::uint8_t>;

    // Encode of the text's bytes in the encoding with '%', '+', the URL
    // forbidden set and lower-case hex digits, read back as ASCII.
    static quarn::Ref<quarn::String> URLEncode(quarn::Ref<quarn::String> toEncode, quarn::Ref<quarn::Encoding> e);
    // Each byte in turn: a space becomes the space byte; a byte below 32,
    // above 126 or in the forbidden set the escape byte and its two hex
    // digits (upper case with the flag); any other byte stays.
    static quarn::Ref<Bytes> Encode(quarn::Ref<Bytes> input, std::uint8_t escapeChar, std::uint8_t space,
                                    quarn::Ref<Bytes> forbidden, bool uppercase);
    // The hex digits of the byte's high and low four bits, from the table.
    static quarn::Ref<Bytes> Byte2Hex(std::uint8_t b, quarn::Ref<Bytes> hexChars);
    static bool ByteArrayContains(quarn::Ref<Bytes> array, std::uint8_t b);

    // The escaping values, as the URL and the quoted scheme use them.
    struct Tables
    {
        quarn::Ref<Bytes> ucHexChars;
        quarn::Ref<Bytes> lcHexChars;
        std::uint8_t urlEscapeChar;
        std::uint8_t urlSpace;
        quarn::Ref<Bytes> urlForbidden;
        std::uint8_t qpEscapeChar;
        std::uint8_t qpSpace;
        quarn::Ref<Bytes> qpForbidden;
    };
    static const Tables& GetTables();

    QUARN_CLASS("OmbraEngine", WWWTranscoder, quarn::Object)
    {
        QUARN_METHOD(URLEncode);
        QUARN_METHOD(Encode);
        QUARN_METHOD(Byte2Hex);
        QUARN_METHOD(ByteArrayContains);
    }
};

}  // namespace OmbraEngine
