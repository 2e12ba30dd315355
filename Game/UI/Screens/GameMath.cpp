/*
 * Wraps numbers and angles, tests and projects against rectangles, converts colours and vectors
 * from text, and writes labelled values to the debug log. The functions keep no state between
 * calls. Both angle-difference entry points share AngleDelta, and TriangleWave builds on
 * WrapFloat. Parsing raises an exception on bad input rather than returning a default, while the
 * log helpers assemble their whole line in a string builder before a single Debug.Log call.
 */
#include "Game/UI/Screens/GameMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "Game/App/Json/JsonNumberText.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// The debug texts of vectors, rectangles and arrays.
constexpr std::string_view kVectorOpen = "(";
constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kVectorClose = ")";
constexpr std::string_view kRectLeadIn = ": Rect(";
constexpr std::string_view kArrayLeadIn = ": ";
constexpr std::string_view kArrayCountEnd = " items: ";

void AppendText(quarn::StringBuilder& text, std::string_view utf8)
{
    text.Append(quarn::Str(utf8));
}

void AppendVector2(quarn::StringBuilder& text, float x, float y)
{
    AppendText(text, kVectorOpen);
    JsonNumberText::AppendSingle(text, x);
    AppendText(text, kSeparator);
    JsonNumberText::AppendSingle(text, y);
    AppendText(text, kVectorClose);
}

// Label, lead-in, count, the first element, then each further one after
// the separator; an empty array raises IndexOutOfRangeException.
template <class T, class AppendElement>
void LogArray(const Ref<quarn::String>& label, const Ref<quarn::Array<T>>& values, AppendElement appendElement)
{
    // For the label "ids" and the integers 4, 5, 6 the line reads "ids: 3 items: 4, 5, 6".
    auto text = quarn::New<quarn::StringBuilder>();
    text->Append(label);
    AppendText(*text, kArrayLeadIn);
    JsonNumberText::AppendInt64(*text, values->Length());
    AppendText(*text, kArrayCountEnd);
    // Taken outside the loop so that separators stand only between elements. On an empty array the
    // exception comes from here, before anything is logged.
    appendElement(*text, (*values)[0]);
    for (std::int32_t i = 1; i < values->Length(); ++i)
    {
        AppendText(*text, kSeparator);
        appendElement(*text, (*values)[i]);
    }
    OmbraEngine::Debug::Log(text->ToString());
}

}  // namespace

// ---- GameMath ----

std::int32_t GameMath::WrapInt(std::int32_t value, std::int32_t m)
{
    // The remainder by zero is undefined in C++, so this case has to leave first.
    if (m == 0)
        return value;
    const std::int64_t m64 = m;
    // The C++ remainder takes the sign of the dividend, hence the added m and the second
    // remainder: -7 with m = 5 gives -2, then 3. A negative m gives results in (m, 0], so 7 with m
    // = -5 gives -3. The sum can exceed 32 bits, which is why it is formed in 64.
    return static_cast<std::int32_t>(((value % m64) + m64) % m64);
}

float GameMath::WrapFloat(float value, float m)
{
    // The outer fmod brings non-negative values back below m after the addition, and also turns a
    // sum that rounded up to m into 0. An m of 0 gives NaN.
    return std::fmod(std::fmod(value, m) + m, m);
}

float GameMath::AngleDelta(float from, float to, float turn, float half)
{
    // The remainder lies strictly within one turn either way, so a single correction below is
    // enough. From 350 to 10 degrees the difference is -340, which becomes 20, the short way
    // round.
    const float c = std::fmod(to - from, turn);
    if (c > -half && c < half)
        return c;
    return c < 0.0f ? c + turn : c - turn;
}

float GameMath::TriangleWave(float value, float period)
{
    // The phase as a fraction of the period, so negative values work too: with a period of 4, both
    // 3 and -1 give 0.75 and a result of 0.5. A period of 0 gives NaN.
    const float f = WrapFloat(value, period) / period;
    return f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
}

// ---- GameUtil ----

bool GameUtil::RectsOverlap(Rect a, Rect b)
{
    // The rectangles overlap only if their intervals meet on both axes. This relies on each
    // minimum not exceeding its maximum; RectsOverlapAnySign establishes that order before calling
    // here.
    return a.get_xMax() >= b.get_xMin() && a.get_xMin() <= b.get_xMax() && a.get_yMax() >= b.get_yMin() &&
           a.get_yMin() <= b.get_yMax();
}

bool GameUtil::RectsOverlapAnySign(Rect a, Rect b)
{
    auto ordered = [](Rect r) {
        return Rect::MinMaxRect(std::min(r.get_xMin(), r.get_xMax()), std::min(r.get_yMin(), r.get_yMax()),
                                std::max(r.get_xMin(), r.get_xMax()), std::max(r.get_yMin(), r.get_yMax()));
    };
    return RectsOverlap(ordered(a), ordered(b));
}

Vector2 GameUtil::ClampToRect(Rect r, Vector2 point)
{
    // std::clamp requires the lower bound not to exceed the upper one, so the rectangle must not
    // have a negative width or height.
    return Vector2(std::clamp(point.x, r.get_xMin(), r.get_xMax()), std::clamp(point.y, r.get_yMin(), r.get_yMax()));
}

bool GameUtil::CircleTouchesRect(Circle circle, Rect r)
{
    return circle.IntersectsRect(r.get_x(), r.get_y(), r.get_width(), r.get_height());
}

Vector2 GameUtil::ProjectToRectBorder(Rect r, Vector2 point)
{
    // This test uses the rectangle where it really lies, whereas the projection below uses only
    // its size, around the origin. The two agree for a rectangle centred on the origin.
    if (point.x >= r.get_xMin() && point.x <= r.get_xMax() && point.y >= r.get_yMin() && point.y <= r.get_yMax())
        return point;
    const Vector2 d = point.get_normalized();
    const float hw = r.width / 2.0f;
    const float hh = r.height / 2.0f;
    // Picks the side the ray from the origin meets first, that is the smaller of hw/|d.x| and
    // hh/|d.y|. Cross-multiplying compares them without a division, so for a positive size a
    // direction along one axis never divides by its zero component. In a 4 by 2 rectangle the
    // point (4, 1) lands on the right side at (2, 0.5).
    const float scale = hw * std::fabs(d.y) <= std::fabs(d.x) * hh ? hw / std::fabs(d.x) : hh / std::fabs(d.y);
    return Vector2(d.x * scale, d.y * scale);
}

float GameUtil::AngleDegrees(float x, float y)
{
    // Negating y makes angles grow counter-clockwise on a screen whose y points down: (0, -1),
    // straight up, gives 90. The factor is 180 / pi, and results lie between -180 and 180.
    return std::atan2(-y, x) * 57.295776f;
}

float GameUtil::AngleRadians(float x, float y)
{
    return std::atan2(-y, x);
}

Color GameUtil::ColorFromRgb(std::uint32_t value)
{
    // Bits 24 to 31 are ignored, so an eight-digit value loses its top two digits. 0xFF8000 gives
    // red 1, green about 0.5 and blue 0.
    return Color(static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(value & 0xFF) / 255.0f, 1.0f);
}

Color GameUtil::ColorFromHexText(Ref<quarn::String> text)
{
    std::string utf8 = text->ToUtf8();
    // Only the ASCII blanks are trimmed: space and the range from tab to carriage return.
    const auto isWhite = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto first = std::find_if_not(utf8.begin(), utf8.end(), isWhite);
    const auto last = std::find_if_not(utf8.rbegin(), utf8.rend(), isWhite).base();
    const char* begin = utf8.data() + (first - utf8.begin());
    const char* end = utf8.data() + (last - utf8.begin());
    std::uint32_t value = 0;
    auto [stop, error] = std::from_chars(begin, end, value, 16);
    // Parsing must consume the whole trimmed text. "0xFF" fails because from_chars knows no prefix
    // and stops at the x, and a value beyond 32 bits fails through the error code.
    if (begin >= end || error != std::errc() || stop != end)
        quarn::Throw<quarn::FormatException>("'" + utf8 + "' is not a hexadecimal 32-bit number");
    return ColorFromRgb(value);
}

Vector2 GameUtil::ParseVector2(Ref<quarn::String> text)
{
    const std::u16string_view view = text->View();
    const std::size_t comma = view.find(u',');
    if (comma == std::u16string_view::npos)
        quarn::Throw<quarn::IndexOutOfRangeException>("A vector text needs two parts separated by a comma");
    const std::size_t secondEnd = view.find(u',', comma + 1);
    float parts[2];
    // Without a second comma secondEnd is npos, and the huge count makes substr run to the end of
    // the text. With one, whatever follows it is ignored: "1,2,3" gives (1, 2).
    const std::u16string_view texts[2] = {view.substr(0, comma), view.substr(comma + 1, secondEnd - (comma + 1))};
    for (int i = 0; i < 2; ++i)
    {
        // The parts are parsed in order, so when both are bad the exception names the first.
        switch (JsonNumberText::ParseSingle(texts[i], parts[i]))
        {
        case JsonNumberText::Result::Parsed: break;
        case JsonNumberText::Result::NotANumber:
            quarn::Throw<quarn::FormatException>("'" + quarn::Utf16ToUtf8(texts[i]) + "' is not a number");
        case JsonNumberText::Result::OutOfRange:
            quarn::Throw<quarn::OverflowException>("'" + quarn::Utf16ToUtf8(texts[i]) + "' is out of range");
        }
    }
    return Vector2(parts[0], parts[1]);
}

Ref<quarn::String> GameUtil::Vector2Text(float x, float y)
{
    auto text = quarn::New<quarn::StringBuilder>();
    AppendVector2(*text, x, y);
    return text->ToString();
}

void GameUtil::LogRect(Ref<quarn::String> label, Rect r)
{
    auto text = quarn::New<quarn::StringBuilder>();
    text->Append(label);
    AppendText(*text, kRectLeadIn);
    // Logged as position and then size, not as minimum and maximum corners.
    const float values[] = {r.x, r.y, r.width, r.height};
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            AppendText(*text, kSeparator);
        JsonNumberText::AppendSingle(*text, values[i]);
    }
    AppendText(*text, kVectorClose);
    OmbraEngine::Debug::Log(text->ToString());
}

void GameUtil::LogIntArray(Ref<quarn::String> label, Ref<quarn::Array<std::int32_t>> values)
{
    LogArray(label, values, [](quarn::StringBuilder& text, std::int32_t v) { JsonNumberText::AppendInt64(text, v); });
}

void GameUtil::LogVector3Array(Ref<quarn::String> label, Ref<quarn::Array<OmbraEngine::Vector3>> values)
{
    // Elements use the engine's own Vector3 text, unlike the integer and Vector2 versions, which
    // format through JsonNumberText.
    LogArray(label, values, [](quarn::StringBuilder& text, OmbraEngine::Vector3 v) { text.Append(v.ToString()); });
}

void GameUtil::LogVector2Array(Ref<quarn::String> label, Ref<quarn::Array<Vector2>> values)
{
    // Shares AppendVector2 with Vector2Text, so a vector reads the same in both.
    LogArray(label, values, [](quarn::StringBuilder& text, Vector2 v) { AppendVector2(text, v.x, v.y); });
}

}  // namespace Game

QUARN_DEFINE(Game::GameMath);
QUARN_DEFINE(Game::GameUtil);
