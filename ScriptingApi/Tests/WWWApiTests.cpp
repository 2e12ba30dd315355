// The managed download object over a stand-in of its internal calls: header
// parsing, the character set of the text, the checks before the download is
// done, its release; URL escaping; the yield instruction's value; the
// type-inference attribute; delegates made from reflected methods.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/ScriptingUtils.h"
#include "ScriptingApi/Core/WWW.h"
#include "ScriptingApi/Core/WWWTexts.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace www_api_tests
{
namespace OE = OmbraEngine;
using Headers = std::map<std::string, std::string>;

// What the engine's download would answer, and what reached the engine.
struct FakeDownload
{
    // Finished by default, so only a test about waiting has to change it.
    bool done = true;
    std::string headers;
    // Raw bytes, not text: a body may hold zero bytes or bytes that are not valid UTF-8.
    std::string body;
};
FakeDownload g_Download;
std::vector<std::string> g_Calls;
std::vector<std::string> g_Logged;

void FakeInitWWW(quarn::Object* self, quarn::String* url, quarn::ArrayBase*, quarn::ArrayBase*)
{
    g_Calls.push_back("init " + url->ToUtf8());
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + sizeof(quarn::Object)) = &g_Download;
}
void FakeDestroyWWW(quarn::Object* self, ScriptingBool cancel)
{
    // The flag is recorded as a digit: 1 means the download was cancelled, 0 that it was merely
    // released. Clearing the same field afterwards is what the Dispose test sees.
    g_Calls.push_back("destroy " + std::to_string(cancel));
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + sizeof(quarn::Object)) = nullptr;
}
ScriptingBool FakeIsDone(quarn::Object*)
{
    return g_Download.done ? 1 : 0;
}
quarn::String* FakeHeaders(quarn::Object*)
{
    return quarn::Str(g_Download.headers).Get();
}
quarn::ArrayBase* FakeBytes(quarn::Object*)
{
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(g_Download.body.size()));
    // Copied byte by byte with no conversion, so the decoding under test gets exactly what the
    // case holds.
    std::copy(g_Download.body.begin(), g_Download.body.end(), bytes->Data());
    return bytes.Get();
}
// Stands in for the engine's log behind Debug's default logger.
class RecordingLogHandler final : public quarn::Object, public OE::ILogHandler
{
public:
    void LogFormat(OE::LogType, quarn::Ref<OE::Object>, quarn::Ref<quarn::String> format,
                   quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args) override
    {
        // The arguments are filled in at once, so a test compares the finished line. The log type
        // and the context object are not recorded.
        g_Logged.push_back(OE::EngineString::Format(format, args)->ToUtf8());
    }
    // Exceptions are swallowed here, so they never show up in the recorded lines.
    void LogException(quarn::Ref<quarn::Exception>, quarn::Ref<OE::Object>) override {}

    QUARN_CLASS("ScriptingApiTests", RecordingLogHandler, quarn::Object) { QUARN_IMPLEMENTS(OE::ILogHandler); }
};

class ManagedWWW : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using quarn::ScriptingAddInternalCall;
        ScriptingAddInternalCall("OmbraEngine.WWW::InitWWW", &FakeInitWWW);
        ScriptingAddInternalCall("OmbraEngine.WWW::DestroyWWW", &FakeDestroyWWW);
        ScriptingAddInternalCall("OmbraEngine.WWW::get_isDone", &FakeIsDone);
        ScriptingAddInternalCall("OmbraEngine.WWW::get_responseHeadersString", &FakeHeaders);
        ScriptingAddInternalCall("OmbraEngine.WWW::get_bytes", &FakeBytes);
        g_Download = FakeDownload();
        g_Calls.clear();
        g_Logged.clear();
        // The current handler has to be saved before the next line replaces it, or TearDown would
        // put the recorder back.
        m_EngineLog = OE::Debug::get_defaultLogger()->handler;
        OE::Debug::get_defaultLogger()->handler = quarn::New<RecordingLogHandler>();
    }
    void TearDown() override { OE::Debug::get_defaultLogger()->handler = m_EngineLog; }

    quarn::Handle<quarn::Object> m_EngineLog;
};

// Copies the headers into an ordinary map that respects case. The managed dictionary ignores case,
// so comparing through it would not show that the keys are stored in upper case.
Headers Parsed(const char* text)
{
    Headers headers;
    for (auto [key, value] : *OE::WWW::ParseHeaderString(quarn::Str(text)))
        headers[key->ToUtf8()] = value->ToUtf8();
    return headers;
}

// Gives the class name without its namespace, then the message, so one comparison checks both.
// Being a template, it also takes lambdas that capture locals.
template <class Body>
std::string Raised(Body body)
{
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        quarn::Ref<quarn::Exception> exception = e.GetException();
        return std::string(quarn::ScriptingClassGetName(exception->GetClass())) + ": " +
               exception->get_Message()->ToUtf8();
    }
    return "no exception";
}

TEST_F(ManagedWWW, HeaderLinesBecomeOneUpperCaseKeyEach)
{
    struct Case
    {
        const char* what;
        const char* text;
        Headers headers;
    };
    // Lines may end in \n, \r or both. In the cookie case the three spellings fold into SET-COOKIE
    // and the values join with a comma and a space. The separator is a colon followed by a space,
    // so "X:1" is skipped, and "A:  x " keeps its second space as part of the value.
    const Case cases[] = {
        {"the engine's header text",
         "Status: HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n",
         {{"STATUS", "HTTP/1.1 404 Not Found"}, {"CONTENT-TYPE", "text/plain"}}},
        {"names differing in case are one",
         "Set-Cookie: a=1\nSET-cookie: b=2\rset-cookie: c=3",
         {{"SET-COOKIE", "a=1, b=2, c=3"}}},
        {"lines without the separator are skipped", "Plain line\nX:1\nY: 2", {{"Y", "2"}}},
        {"a first status line stays whole",
         "HTTP/1.1 200 OK: fine\r\nA: 1",
         {{"STATUS", "HTTP/1.1 200 OK: fine"}, {"A", "1"}}},
        {"a status line later is an ordinary line", "A: 1\r\nHTTP/1.1 200 OK", {{"A", "1"}}},
        {"values stay untrimmed", "A:  x ", {{"A", " x "}}},
        {"an empty name", ": v", {{"", "v"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parsed(c.text), c.headers);
    }
    auto parsed = OE::WWW::ParseHeaderString(quarn::Str("Content-Type: text/html"));
    EXPECT_EQ((*parsed->Find(quarn::Str("content-type")))->ToUtf8(), "text/html") << "looked up ignoring case";
    // Null is an error, unlike the empty text above, which gives no headers.
    EXPECT_EQ(Raised([] { OE::WWW::ParseHeaderString(nullptr); }),
              std::string("ArgumentException: ") + OE::WWWTexts::kNoHeaderTextMessage);
}

TEST_F(ManagedWWW, TheTextIsDecodedInTheCharacterSetTheResponseNames)
{
    // When a semicolon follows the closing quote, that quote stays in the name. The name is then
    // unknown, and the log message shows it with the quote.
    const std::string unsupportedQuote =
        std::string(OE::WWWTexts::kUnknownCharsetBefore) + "iso-8859-1\"" + OE::WWWTexts::kUnknownCharsetAfter;
    struct Case
    {
        const char* contentType;  // null: no such header
        std::string body;
        std::string text;
        std::string logged;
    };
    // An unknown name falls back to UTF-8 and logs one line. The single byte e9 is not valid
    // UTF-8, so it becomes the replacement character ef bf bd, while in ISO-8859-1 it is an e with
    // an acute accent, c3 a9. The UTF-16 body needs its explicit length because it begins with a
    // zero byte.
    const Case cases[] = {
        {"text/plain; charset=\"iso-8859-1\"", "caf\xe9", "caf\xc3\xa9", ""},
        {"text/plain; charset=iso-8859-1; format=flowed", "caf\xe9", "caf\xc3\xa9", ""},
        {"text/plain; CHARSET = ' UTF-16BE ' ", std::string("\0O\0k", 4), "Ok", ""},
        {"text/plain; charset=\"iso-8859-1\"; format=flowed", "caf\xe9", "caf\xef\xbf\xbd", unsupportedQuote},
        {"text/plain; charset=\"iso-8859-1\";", "caf\xe9", "caf\xef\xbf\xbd", unsupportedQuote},
        {"text/plain; charset=koi8-r", "ok", "ok",
         std::string(OE::WWWTexts::kUnknownCharsetBefore) + "koi8-r" + OE::WWWTexts::kUnknownCharsetAfter},
        {"text/plain; charset", "caf\xc3\xa9", "caf\xc3\xa9", ""},
        {"text/plain", "caf\xc3\xa9", "caf\xc3\xa9", ""},
        {nullptr, "caf\xc3\xa9", "caf\xc3\xa9", ""},
    };
    auto www = quarn::New<OE::WWW>(quarn::Str("https://example.com/"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentType != nullptr ? c.contentType : "no content type");
        g_Logged.clear();
        // Without a content type there is still one other header, so the case tests a missing
        // entry and not empty header text.
        g_Download.headers = c.contentType != nullptr ? std::string("Content-Type: ") + c.contentType : "X: 1";
        g_Download.body = c.body;
        EXPECT_EQ(www->get_text()->ToUtf8(), c.text);
        // The whole list is compared, so a second message fails the case as well.
        EXPECT_EQ(g_Logged, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    }
    // Without this the finaliser could run during a later test and add a "destroy" entry to the
    // shared list.
    www->Dispose();
}

TEST_F(ManagedWWW, HeadersAndTextWaitForTheDownload)
{
    auto www = quarn::New<OE::WWW>(quarn::Str("https://example.com/slow"));
    // Set after the object exists, since the getters ask for the state at the time of the call.
    g_Download.done = false;
    EXPECT_EQ(Raised([&] { www->get_responseHeaders(); }),
              std::string("OmbraException: ") + OE::WWWTexts::kHeadersNotReadyMessage);
    EXPECT_EQ(Raised([&] { www->get_text(); }), std::string("OmbraException: ") + OE::WWWTexts::kTextNotReadyMessage);
    g_Download.done = true;
    g_Download.headers = "Status: HTTP/1.1 200 OK";
    // The header text writes the name as "Status", while the lookup goes through the constant, so
    // the two have to agree apart from case.
    EXPECT_EQ((*www->get_responseHeaders()->Find(quarn::Str(OE::WWWTexts::kStatusKey)))->ToUtf8(), "HTTP/1.1 200 OK");
    www->Dispose();
}

// Kept out of line so that the only reference to the object sits in a stack frame that is gone
// when the collection starts.
[[gnu::noinline]] void DropUndisposed()
{
    quarn::New<OE::WWW>(quarn::Str("https://example.com/dropped"));
}

// Dispose releases the download (cancelling it) and clears the field, so
// the finaliser has nothing left to do; a download nobody disposed is
// released by the finaliser, without cancelling.
TEST_F(ManagedWWW, DisposeAndTheFinaliserReleaseOnce)
{
    // The object lives in a function of its own for the same reason: it should be collectable
    // further down, where a second release would be noticed.
    [] {
        auto www = quarn::New<OE::WWW>(quarn::Str("https://example.com/a"));
        www->Dispose();
        EXPECT_EQ(www->m_Ptr, nullptr);
    }();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init https://example.com/a", "destroy 1"}));
    g_Calls.clear();
    DropUndisposed();
    // The finaliser runs at some point after a collection, so the test waits for its entry.
    // Without that entry the rest would mean nothing, so a failure ends the test here.
    ASSERT_TRUE(quarn::testing::CollectUntil([] { return g_Calls.size() >= 2; }));
    // The condition never holds, so the collector gets all its tries. A second release of the
    // dropped object, or a late one of the disposed object, would then appear in the list.
    quarn::testing::CollectUntil([] { return false; });
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"init https://example.com/dropped", "destroy 0"}));
}

TEST_F(ManagedWWW, EscapeURLEscapesTheTextsBytes)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // Each byte of the UTF-8 text is handled by itself, so one accented letter becomes two
    // escapes, in lower-case hex. A space turns into a plus, and therefore a real plus has to be
    // escaped as %2b.
    const Case cases[] = {
        {"", ""},
        {"a b \xc3\xa9", "a+b+%c3%a9"},
        {"path/to?q=1&r=2#s", "path%2fto%3fq%3d1%26r%3d2%23s"},
        {"line\nfeed\x7f", "line%0afeed%7f"},
        {"safe-._~*()", "safe-._~*()"},
        {"100%+", "100%25%2b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OE::WWW::EscapeURL(quarn::Str(c.text))->ToUtf8(), c.escaped) << c.text;
    // In Latin-1 the same letter is a single byte, so the encoding argument decides the number of
    // escapes.
    EXPECT_EQ(OE::WWW::EscapeURL(quarn::Str("\xc3\xa9"), quarn::Encoding::GetEncoding(quarn::Str("latin1")))->ToUtf8(),
              "%e9");
    // A null text or a null encoding gives null and no exception. An empty text returns before the
    // encoding is looked at, so there the null encoding does no harm.
    EXPECT_EQ(OE::WWW::EscapeURL(nullptr), nullptr);
    EXPECT_EQ(OE::WWW::EscapeURL(quarn::Str("a"), nullptr), nullptr);
    EXPECT_EQ(OE::WWW::EscapeURL(quarn::String::Empty(), nullptr)->Length(), 0) << "empty before the encoding check";
    EXPECT_EQ(OE::WWW::get_DefaultEncoding()->get_CodePage(), 20127);
}

std::string Text(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<std::size_t>(bytes->Length()));
}

TEST_F(ManagedWWW, TheTranscoderEscapesWithEitherSchemeAndHexTable)
{
    const OE::WWWTranscoder::Tables& tables = OE::WWWTranscoder::GetTables();
    // The sample holds the characters on which the two schemes differ: the space, the equals sign
    // and the underscore.
    auto input = quarn::Encoding::get_UTF8()->GetBytes(quarn::Str("a b=\xc3\xa9_?"));
    // Here a space is written as an underscore, so a real underscore must be escaped as =5F. The
    // URL form below leaves it alone. The last argument also shows in the case of the digits, C3
    // against c3.
    EXPECT_EQ(Text(OE::WWWTranscoder::Encode(input, tables.qpEscapeChar, tables.qpSpace, tables.qpForbidden, true)),
              "a_b=3D=C3=A9=5F=3F");
    EXPECT_EQ(Text(OE::WWWTranscoder::Encode(input, tables.urlEscapeChar, tables.urlSpace, tables.urlForbidden, false)),
              "a+b%3d%c3%a9_%3f");
    EXPECT_EQ(Text(OE::WWWTranscoder::Byte2Hex(0xab, tables.ucHexChars)), "AB");
    // A value below 16 keeps its leading zero, so an escape has two digits for any byte.
    EXPECT_EQ(Text(OE::WWWTranscoder::Byte2Hex(0x0f, tables.lcHexChars)), "0f");
    EXPECT_TRUE(OE::WWWTranscoder::ByteArrayContains(tables.urlForbidden, '&'));
    EXPECT_FALSE(OE::WWWTranscoder::ByteArrayContains(tables.urlForbidden, 'a'));
}

TEST(ManagedYieldInstructions, WaitForSecondsKeepsWhatItWasGiven)
{
    // Negative and infinite times are stored unchanged; the constructor neither clamps nor rejects
    // them.
    for (float seconds : {1.5f, 0.0f, -3.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(quarn::New<OE::WaitForSeconds>(seconds)->m_Seconds, seconds);
    // NaN needs its own check, because comparing it for equality would fail even if it was stored
    // correctly.
    EXPECT_TRUE(std::isnan(quarn::New<OE::WaitForSeconds>(std::numeric_limits<float>::quiet_NaN())->m_Seconds));
}

TEST(ManagedAttributes, TheTypeInferenceRuleIsKeptAsText)
{
    EXPECT_EQ(quarn::New<OE::TypeInferenceRuleAttribute>(OE::TypeInferenceRules::TypeReferencedBySecondArgument)
                  ->ToString()
                  ->ToUtf8(),
              "TypeReferencedBySecondArgument");
    // A value without a name in the enumeration is kept as its number.
    EXPECT_EQ(quarn::New<OE::TypeInferenceRuleAttribute>(static_cast<OE::TypeInferenceRules>(9))->ToString()->ToUtf8(),
              "9");
    EXPECT_EQ(quarn::New<OE::TypeInferenceRuleAttribute>(quarn::Str("any text"))->ToString()->ToUtf8(), "any text");
}

TEST(ManagedScriptingUtils, DelegatesOfATypeKnownAtRunTimeCallTheReflectedMethod)
{
    using Parse = quarn::Delegate<quarn::Ref<quarn::Object>(quarn::Ref<quarn::String>)>;
    const quarn::MethodInfo* method =
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<OE::WWW>(), "ParseHeaderString", 1);
    ASSERT_NE(method, nullptr);
    // The delegate type is passed as a run-time type object, so the result has to be cast back
    // before it can be called. The method is static and takes no target. Parse returns a plain
    // object although the method returns a dictionary, hence the second cast.
    auto parse = quarn::Cast<Parse>(OE::ScriptingUtils::CreateDelegateFor(method, quarn::TypeOf<Parse>(), nullptr));
    auto headers = quarn::Cast<OE::WWW::HeaderDictionary>(parse->Invoke(quarn::Str("A: 1")));
    EXPECT_EQ(headers->Get(quarn::Str("a"))->ToUtf8(), "1");
    // A target together with a static method is refused instead of being ignored.
    EXPECT_THROW(OE::ScriptingUtils::CreateDelegateFor(method, quarn::TypeOf<Parse>(), quarn::Str("a target")),
                 quarn::ManagedException);
}

}  // namespace www_api_tests

// Belongs to the QUARN_CLASS entry in the class and stands outside the namespace, so it needs the
// qualified name.
QUARN_DEFINE(www_api_tests::RecordingLogHandler);
