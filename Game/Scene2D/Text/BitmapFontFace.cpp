/*
 * Reads a text font description into glyph and kerning tables, and lays out strings against them
 * as lines of textured quads. Reading fills the glyph array, the code table and the kerning array
 * record by record. Layout reaches them through two derived indexes, a direct array for low codes
 * and a hash table for kerning pairs, which are rebuilt when the source object or its count has
 * changed. A layout run walks the text once with a pen, fills quad slots made beforehand and
 * closes each line with its bounds. The atlas region must be set before reading, because scale and
 * texture coordinates are derived from it.
 */
#include "Game/Scene2D/Text/BitmapFontFace.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/TextLayout.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"

// Sections: the face - layout - reading a description (lines, pieces,
// numbers, one function per record kind).

namespace Game
{

using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::String;

// --- the face --------------------------------------------------------------------

void BitmapFontFace::QuarnDescribe(quarn::ClassBuilder<BitmapFontFace>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(glyphs);
    QUARN_FIELD(glyphCount);
    QUARN_FIELD(glyphsByCode);
    QUARN_FIELD(kernings);
    QUARN_FIELD(kerningCount);
    QUARN_FIELD(defaultKerning);
    QUARN_FIELD(lineHeight);
    QUARN_FIELD(textureWidth);
    QUARN_FIELD(descriptionScale);
    QUARN_FIELD(m_KerningKeys, quarn::FieldFlags::Private);
    QUARN_FIELD(m_KerningAmounts, quarn::FieldFlags::Private);
    QUARN_FIELD(m_KerningIndexSource, quarn::FieldFlags::Private);
    QUARN_FIELD(m_KerningIndexCount, quarn::FieldFlags::Private);
    QUARN_FIELD(m_DirectGlyphs, quarn::FieldFlags::Private);
    QUARN_FIELD(m_DirectGlyphsSource, quarn::FieldFlags::Private);
    QUARN_FIELD(m_DirectGlyphsCount, quarn::FieldFlags::Private);
    QUARN_METHOD(LoadDescription);
    QUARN_METHOD(ReadDescription);
    QUARN_METHOD(GetGlyph, MethodFlags::Virtual);
    QUARN_METHOD_AS("LayoutText",
                    static_cast<Ref<LineArray> (BitmapFontFace::*)(Ref<String>, Ref<TextSpacing>, std::int32_t)>(
                        &BitmapFontFace::LayoutText),
                    MethodFlags::Virtual);
    QUARN_METHOD(GetCapitalHeight, MethodFlags::Virtual);
    QUARN_METHOD(get_LineHeight);
    QUARN_METHOD(GetKerningAmount);
}

BitmapFontFace::BitmapFontFace(Ref<String> faceName, Ref<AtlasRegion> faceRegion, Ref<String> descriptionPath,
                               Ref<TextSpacing> faceSpacing, float faceOffsetX, float faceOffsetY)
    : BitmapFontFace(faceName, faceRegion, faceSpacing, faceOffsetX, faceOffsetY)
{
    // The delegated constructor has already stored the region, whose atlas gives LoadDescription
    // the page size.
    LoadDescription(descriptionPath);
}

BitmapFontFace::BitmapFontFace(Ref<String> faceName, Ref<AtlasRegion> faceRegion, Ref<TextSpacing> faceSpacing,
                               float faceOffsetX, float faceOffsetY)
    : FontFace(faceName, faceSpacing, faceOffsetX, faceOffsetY), defaultKerning(quarn::New<KerningPair>())
{
    region = faceRegion;
}

void BitmapFontFace::LoadDescription(Ref<String> descriptionPath)
{
    Ref<OmbraEngine::Object> loaded =
        OmbraEngine::Resources::Load(descriptionPath, OmbraEngine::TypeOf<OmbraEngine::TextAsset>());
    if (!OmbraEngine::Object::op_Implicit(loaded))
        quarn::Throw<FrameworkException>("Font description not found: " +
                                         (descriptionPath ? descriptionPath->ToUtf8() : std::string()));
    Ref<OmbraEngine::TextAsset> asset = quarn::Cast<OmbraEngine::TextAsset>(loaded);
    ReadDescription(asset->get_text(), region->atlas->textureSize, descriptionPath);
    // ReadDescription works on its own copy of the text, so the asset can go as soon as it
    // returns.
    OmbraEngine::Resources::UnloadAsset(asset);
}

// Searches the full code table, not the direct array. The result is null for a code the face lacks
// and also before a description has been read.
Ref<GlyphInfo> BitmapFontFace::GetGlyph(std::int32_t code)
{
    Ref<GlyphInfo>* found = glyphsByCode ? glyphsByCode->Find(code) : nullptr;
    return found ? *found : nullptr;
}

float BitmapFontFace::GetCapitalHeight()
{
    return glyphsByCode->get_Item(kCapitalCode)->height;
}

// --- layout ------------------------------------------------------------------------

namespace
{

constexpr char16_t kNoBreakSpace = u'\u00A0';
// "T" and U+012B: kerned, never letter-spaced.
constexpr std::int32_t kCapitalT = 84;
constexpr std::int32_t kIWithMacron = 299;

// The empty slot of the kerning table, and the key of pairs it does not hold
// (codes outside UTF-16's range, or two U+FFFF noncharacters).
constexpr std::uint32_t kNoKerningKey = 0xFFFFFFFFu;

// Puts the first code in the high half, so order matters: 65 then 86 gives 0x00410056, while 86
// then 65 gives 0x00560041.
std::uint32_t KerningKey(std::int32_t first, std::int32_t second)
{
    if (first < 0 || first > 0xFFFF || second < 0 || second > 0xFFFF)
        return kNoKerningKey;
    return (static_cast<std::uint32_t>(first) << 16) | static_cast<std::uint32_t>(second);
}

// A slot of a power-of-two table for the key (its bits mixed, so that
// neighbouring code pairs spread).
std::uint32_t KerningSlot(std::uint32_t key, std::uint32_t mask)
{
    std::uint32_t h = key * 0x9E3779B1u;
    // The mask keeps low bits, and the low bits of the product depend on the low bits of the key
    // alone, which is the second code. Without this fold, pairs ending in the same letter would
    // land on one slot in a table of up to 65536 slots.
    h ^= h >> 15;
    return h & mask;
}

// One layout of a bitmap face: the pen, the line being placed and its quads.
class BitmapPlacement
{
public:
    // Taking the two lookups may rebuild the face's indexes, so it is done once per layout. They
    // point into the face's arrays, so the face's tables must not change while a placement is in
    // use.
    BitmapPlacement(BitmapFontFace& face, const Ref<String>& text, const Ref<TextSpacing>& labelSpacing,
                    bool rightToLeft)
        : m_Face(face), m_Text(text), m_Units(text->View()), m_Direction(rightToLeft ? -1.0f : 1.0f),
          m_RightToLeft(rightToLeft), m_Glyphs(face.GetGlyphLookup()), m_Kerning(face.GetKerningTable())
    {
        const float labelLine = labelSpacing ? labelSpacing->lineHeightOffset : 0.0f;
        const float labelLetter = labelSpacing ? labelSpacing->letterSpacingOffset : 0.0f;
        m_LineHeight = face.lineHeight + labelLine + face.spacing->lineHeightOffset;
        m_LineAdvance = m_LineHeight * face.lineHeightFactor;
        m_LetterSpacing = labelLetter + face.spacing->letterSpacingOffset;
    }

    Ref<FontFace::LineArray> Run()
    {
        m_Lines = TextLayout::MakeLines(m_Text, TextLayout::kBitmapFaceMaxLines, m_Face.name);
        StartLine();
        const std::size_t length = m_Units.size();
        for (std::size_t l = 0; l < length;)
        {
            if (m_Units[l] == TextLayout::kLineBreak)
            {
                // A break that IsLineEnd refuses draws nothing and stays on the current line.
                // m_Line must not run past m_Lines, since StartLine indexes it directly.
                if (TextLayout::IsLineEnd(*m_Lines, m_Line))
                {
                    // The line is closed before m_LineTop moves, because its bounds are written
                    // from its own top.
                    EndLine();
                    m_LineTop -= m_LineAdvance;
                    ++m_Line;
                    StartLine();
                }
                ++l;
                continue;
            }
            l += PlaceCharacter(l);
        }
        // The last line has no break behind it to close it. An empty text also comes through here
        // and ends with zero quads.
        EndLine();
        // Right-to-left lines have been placed from x = 0 toward negative x, so the shift waits
        // until the last line is closed.
        if (m_RightToLeft)
            TextLayout::ShiftRightToLeft(*m_Lines);
        return m_Lines;
    }

private:
    // Resets what belongs to a single line, so kerning and the spacing rule don't reach across a
    // break. m_LineTop is left alone because it carries on from line to line. The slot pointer
    // must be fetched again here, since each line has its own quad array.
    void StartLine()
    {
        m_Pen = 0.0f;
        m_Placed = 0;
        m_PreviousCode = 0;
        m_PreviousUnspaced = false;
        m_Extent = TextLayout::LineExtent();
        // The line's slots, kept alive by m_Lines (the collector moves nothing).
        quarn::Array<LetterQuad>& quads = *(*m_Lines)[m_Line].quads;
        m_Quads = quads.Data();
        m_QuadSlots = quads.Length();
    }

    void EndLine()
    {
        LetterQuadLine& line = (*m_Lines)[m_Line];
        // The slot array can be longer than what was drawn; this count tells how many slots are
        // filled.
        line.quadCount = m_Placed;
        TextLayout::WriteBounds(line, m_Extent, m_LineTop, m_LineHeight);
    }

    // Places the character at l (with the marks drawn with it); the number
    // of characters used. Each glyph is reached once through its reference.
    std::size_t PlaceCharacter(std::size_t l)
    {
        // A no-break space is looked up, kerned and advanced exactly as an ordinary space.
        const std::int32_t code = m_Units[l] == kNoBreakSpace ? BitmapFontFace::kSpaceCode : m_Units[l];
        // Most codes are in the direct table: no reference is copied for them.
        const Ref<GlyphInfo>* direct = m_Glyphs.FindDirect(code);
        Ref<GlyphInfo> other;
        if (!direct)
        {
            other = m_Glyphs.Find(code);
            direct = &other;
        }
        const Ref<GlyphInfo>& found = *direct;
        // A code the face lacks is left out; the debug log it would go to
        // prints nothing, so nothing is said.
        if (!found)
            return 1;
        GlyphInfo& glyph = *found;
        // m_Placed counts drawn quads, not characters. Until the line has its first quad, the pen
        // is set afresh for each glyph, so the advance of leading glyphs without area doesn't add
        // up. With an offsetX of 2 the pen starts at -2, which puts the left edge of the quad at
        // 0.
        if (m_Placed > 0)
        {
            float amount = m_PreviousCode != 0 ? m_Kerning.Find(m_PreviousCode, code) : m_Kerning.none;
            // Letter spacing is dropped when both neighbours are marked noSpacing; one marked
            // glyph beside an unmarked one still gets it. Kerning applies in either case: a
            // kerning of -1 with a spacing of 3 moves the pen by 2, or by -1 when unspaced.
            const bool unspaced =
                (glyph.noSpacing && m_PreviousUnspaced) || (m_PreviousCode == kCapitalT && code == kIWithMacron);
            if (!unspaced)
                amount += m_LetterSpacing;
            m_Pen += m_Direction * amount;
        }
        else
            m_Pen = -glyph.offsetX;
        // Quads are placed by their left edge, so going right to left the pen moves before
        // drawing. The first glyph moves by its width, which puts its right edge on 0: an offsetX
        // of 2 and a width of 10 give a pen of -12 and a quad from -10 to 0.
        if (m_RightToLeft)
            m_Pen -= m_Placed == 0 ? glyph.width : glyph.xAdvance;

        Ref<ContextGlyph> context = FindContext(glyph, l);
        Draw(found, glyph, glyph.offsetX, glyph.offsetY);
        std::size_t used = 1;
        if (context)
        {
            const ContextGlyph& cluster = *context;
            for (std::int32_t k = 0; k < cluster.codes->Count(); ++k)
            {
                // A mark code the face lacks draws nothing (the font tool
                // writes only codes it rendered).
                Ref<GlyphInfo> part = m_Glyphs.Find((*cluster.codes)[k]);
                if (!part)
                    continue;
                // The pen stays put between the parts of a cluster, so these offsets are measured
                // from the pen position of the base glyph.
                const OmbraEngine::Vector2 offset = (*cluster.offsets)[k];
                Draw(part, *part, offset.x + part->offsetX, offset.y + part->offsetY);
            }
            // The marks are consumed together with their base, so Run steps over them: a base with
            // two marks uses three characters.
            used += static_cast<std::size_t>(cluster.codes->Count());
        }
        // Left to right, the advance of a matched cluster replaces that of its base glyph. Right
        // to left, the pen has already moved above.
        if (!m_RightToLeft)
            m_Pen += context ? context->advance : glyph.xAdvance;
        // The base is remembered, not its marks, so the next character kerns against the base. A
        // character left out for lack of a glyph never gets here, and its successor kerns against
        // the last glyph found.
        m_PreviousCode = code;
        m_PreviousUnspaced = glyph.noSpacing;
        return used;
    }

    // The first of the glyph's context glyphs for exactly the Thai marks
    // after position l; null when there are no marks or none matches.
    Ref<ContextGlyph> FindContext(GlyphInfo& glyph, std::size_t l)
    {
        if (!glyph.contextGlyphs || l + 1 >= m_Units.size())
            return nullptr;
        // The base itself is counted, so two following marks give 3, and 1 means that no mark
        // follows.
        std::int32_t run = 1;
        while (l + static_cast<std::size_t>(run) < m_Units.size() && IsThaiCombiningMark(m_Units[l + run]))
            ++run;
        if (run == 1)
            return nullptr;
        // The first match wins, so the order in which ReadContext appended the entries decides
        // between equal ones.
        for (const Ref<ContextGlyph>& context : *glyph.contextGlyphs)
            if (context->Matches(m_Text, static_cast<std::int32_t>(l), run))
                return context;
        return nullptr;
    }

    // A part without area takes no slot and leaves the extent untouched, while the caller still
    // moves the pen for it. The size test is written as a negation so that NaN sizes are refused
    // as well.
    void Draw(const Ref<GlyphInfo>& ref, const GlyphInfo& part, float offsetX, float offsetY)
    {
        // The table has a slot per character and a character draws at most
        // one part: the test only guards the slots.
        if (!(part.width > 0.0f && part.height > 0.0f) || m_Placed >= m_QuadSlots)
            return;
        LetterQuad& quad = m_Quads[m_Placed++];
        quad.charInfo = ref;
        // y grows upward: offsetY counts down from the top of the line to the top of the glyph,
        // and the rect starts at the bottom. A line top of 0, an offset of 3 and a height of 12
        // give y = -15.
        quad.rect = Rect(m_Pen + offsetX, m_LineTop - offsetY - part.height, part.width, part.height);
        m_Extent.Take(quad.rect);
    }

    BitmapFontFace& m_Face;
    // A reference, not a copy: the string must outlive the placement, and m_Units is a view into
    // the same string.
    const Ref<String>& m_Text;
    std::u16string_view m_Units;
    const float m_Direction;
    const bool m_RightToLeft;
    const BitmapFontFace::GlyphLookup m_Glyphs;
    const BitmapFontFace::KerningTable m_Kerning;
    float m_LineHeight = 0.0f;
    float m_LineAdvance = 0.0f;
    float m_LetterSpacing = 0.0f;

    Ref<FontFace::LineArray> m_Lines;
    std::int32_t m_Line = 0;
    // The top of the current line, starting at 0 and falling by m_LineAdvance with each new line.
    float m_LineTop = 0.0f;
    float m_Pen = 0.0f;
    // Both the number of quads drawn in the current line and the index of its next free slot.
    std::int32_t m_Placed = 0;
    std::int32_t m_PreviousCode = 0;
    // Whether the previous glyph of the line goes without letter spacing.
    bool m_PreviousUnspaced = false;
    TextLayout::LineExtent m_Extent;
    LetterQuad* m_Quads = nullptr;
    std::int32_t m_QuadSlots = 0;
};

}  // namespace

Ref<FontFace::LineArray> BitmapFontFace::LayoutText(Ref<String> text, Ref<TextSpacing> labelSpacing,
                                                    std::int32_t rightToLeft)
{
    if (!text)
        quarn::Throw<quarn::NullReferenceException>();
    // Everything from here on, kerning and mark matching included, works on the reordered string
    // and not on the caller's.
    Ref<String> placed = ReorderRightToLeft(text, rightToLeft);
    return BitmapPlacement(*this, placed, labelSpacing, rightToLeft != 0).Run();
}

// A change is recognised by the identity of the table and its number of entries. Keeping a
// reference to the indexed table also keeps it alive, so a new table can't turn up at the same
// address and pass for the old one.
BitmapFontFace::GlyphLookup BitmapFontFace::GetGlyphLookup()
{
    if (!m_DirectGlyphs || m_DirectGlyphsSource != glyphsByCode ||
        (glyphsByCode && m_DirectGlyphsCount != glyphsByCode->Count()))
    {
        m_DirectGlyphsSource = glyphsByCode;
        m_DirectGlyphsCount = glyphsByCode ? glyphsByCode->Count() : 0;
        m_DirectGlyphs = GlyphArray::New(kDirectCodes);
        if (glyphsByCode)
            for (const auto& [glyphCode, glyph] : *glyphsByCode)
                if (glyphCode >= 0 && glyphCode < kDirectCodes)
                    (*m_DirectGlyphs)[glyphCode] = glyph;
    }
    // The array is made even when there is no glyph table, so there is always one to point into.
    return GlyphLookup{this, m_DirectGlyphs->Data()};
}

// Builds an open-addressing hash table: a pair whose slot is taken moves on to the next free one,
// wrapping at the end. Without any kernings a small empty table is still made, so lookups need no
// special case.
void BitmapFontFace::IndexKernings()
{
    m_KerningIndexSource = kernings;
    m_KerningIndexCount = kerningCount;
    const std::int32_t stored = kernings ? std::min(kerningCount, kernings->Length()) : 0;
    // The size stays a power of two, so that size - 1 works as a mask, and at least twice the
    // number of pairs. Four pairs give 8 slots and five give 16. At least half the slots therefore
    // stay empty, which is what ends the probing loops here and in Find.
    std::int32_t size = 8;
    while (size < 2 * stored)
        size *= 2;
    const std::uint32_t mask = static_cast<std::uint32_t>(size - 1);
    m_KerningKeys = quarn::Array<std::uint32_t>::New(size);
    m_KerningAmounts = quarn::Array<float>::New(size);
    std::uint32_t* keys = m_KerningKeys->Data();
    float* amounts = m_KerningAmounts->Data();
    // Zero can't mark an empty slot, because it is the valid key of the pair 0, 0.
    std::fill(keys, keys + size, kNoKerningKey);
    for (std::int32_t i = 0; i < stored; ++i)
    {
        const Ref<KerningPair>& pair = (*kernings)[i];
        const std::uint32_t key = pair ? KerningKey(pair->first, pair->second) : kNoKerningKey;
        if (key == kNoKerningKey)
            continue;
        // The later of two pairs of the same codes wins.
        std::uint32_t slot = KerningSlot(key, mask);
        // Stopping at an equal key as well as at an empty slot makes a repeated pair overwrite its
        // slot instead of taking a second one.
        while (keys[slot] != kNoKerningKey && keys[slot] != key)
            slot = (slot + 1) & mask;
        keys[slot] = key;
        amounts[slot] = pair->amount;
    }
}

BitmapFontFace::KerningTable BitmapFontFace::GetKerningTable()
{
    if (!m_KerningKeys || m_KerningIndexSource != kernings || m_KerningIndexCount != kerningCount)
        IndexKernings();
    // The mask is right only because IndexKernings makes the length a power of two. The default
    // amount is copied, so a table taken earlier doesn't follow a later change of defaultKerning.
    return KerningTable{m_KerningKeys->Data(), m_KerningAmounts->Data(),
                        static_cast<std::uint32_t>(m_KerningKeys->Length() - 1), defaultKerning->amount};
}

float BitmapFontFace::KerningTable::Find(std::int32_t first, std::int32_t second) const
{
    const std::uint32_t key = KerningKey(first, second);
    if (key == kNoKerningKey)
        return none;
    // Follows the same path of slots that IndexKernings took when storing. Keys are never removed
    // from a finished table, so the first empty slot proves that the pair isn't held.
    for (std::uint32_t slot = KerningSlot(key, mask); keys[slot] != kNoKerningKey; slot = (slot + 1) & mask)
        if (keys[slot] == key)
            return amounts[slot];
    return none;
}

float BitmapFontFace::GetKerningAmount(std::int32_t first, std::int32_t second)
{
    if (KerningKey(first, second) != kNoKerningKey)
        return GetKerningTable().Find(first, second);
    // Codes no text unit has: the array itself, the last match.
    float amount = defaultKerning->amount;
    // The loop runs on after a match so that a later duplicate wins, as it does in the index.
    for (std::int32_t i = 0; kernings && i < kerningCount && i < kernings->Length(); ++i)
        if (const Ref<KerningPair>& pair = (*kernings)[i]; pair && pair->first == first && pair->second == second)
            amount = pair->amount;
    return amount;
}

// --- reading a description ---------------------------------------------------------

namespace
{

using Units = std::u16string_view;

// A record that cannot be read: why, for the face's one report.
struct BadRecord
{
    std::string reason;
};

// Units outside ASCII become a question mark. That suits messages, and it also makes ParseReal
// refuse such a value instead of misreading it.
std::string ToNarrow(Units units)
{
    std::string narrow;
    narrow.reserve(units.size());
    for (char16_t unit : units)
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return narrow;
}

// The returned view points into the storage, so it lasts only until the storage is changed or
// destroyed. Characters are widened one by one without decoding, which suits ASCII text.
Units Wide(std::string_view text, std::u16string& storage)
{
    storage.assign(text.begin(), text.end());
    return storage;
}

// Two separators in a row yield no empty part: "a", two spaces and "b" split at a space give "a"
// and "b". The parts are views into the text. The separator must not be empty, or start would
// never move on.
void SplitDropEmpty(Units text, Units separator, std::vector<Units>& parts)
{
    parts.clear();
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == Units::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
}

// A decimal whole number with an optional sign, read straight from the units.
std::int32_t ParseInteger(Units value, Units key)
{
    std::size_t at = value.empty() || (value[0] != u'-' && value[0] != u'+') ? 0 : 1;
    const bool negative = at == 1 && value[0] == u'-';
    std::int64_t number = 0;
    // An empty value and a lone sign have no digit left at this point and are refused.
    bool valid = at < value.size();
    for (; valid && at < value.size(); ++at)
    {
        const char16_t unit = value[at];
        valid = unit >= u'0' && unit <= u'9';
        number = number * 10 + (unit - u'0');
        // Checking the range after each digit stops a long number before it can overflow the
        // 64-bit sum. The extra 1 admits -2147483648, while 2147483648 is refused.
        valid = valid && number <= std::int64_t{INT32_MAX} + (negative ? 1 : 0);
    }
    if (!valid)
        throw BadRecord{ToNarrow(key) + "=" + ToNarrow(value) + " is not a whole number"};
    return static_cast<std::int32_t>(negative ? -number : number);
}

float ParseReal(Units value)
{
    const std::string text = ToNarrow(value);
    float number = 0.0f;
    // from_chars ignores the locale and accepts neither leading spaces nor a plus sign. The end
    // must be reached, so "1.5x" fails, and the finite test is needed because it also reads "inf"
    // and "nan".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        throw BadRecord{text + " is not a number"};
    return number;
}

struct Pair
{
    Units key;
    Units value;
    bool isPair = false;
};

// Cuts at the first separator, so the value may contain further ones. A piece without a separator
// becomes a key with isPair false, as the bare numbers of a context record do.
Pair SplitPair(Units piece)
{
    const std::size_t at = piece.find(static_cast<char16_t>(FontFormat::kPairSeparator));
    if (at == Units::npos)
        return Pair{piece, Units(), false};
    return Pair{piece.substr(0, at), piece.substr(at + 1), true};
}

bool IsKey(Units key, std::string_view name)
{
    // The sizes are compared first because std::equal reads as many characters of the name as the
    // key has.
    return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin());
}

// The pair of that key among the record's pieces; a missing key is a bad
// record unless `optional`.
const Pair* FindPair(const std::vector<Pair>& pairs, std::string_view name)
{
    // The first pair with the key wins. A miss is left to the caller: RequiredInteger throws,
    // while ReadKerning passes over the record.
    for (const Pair& pair : pairs)
        if (pair.isPair && IsKey(pair.key, name))
            return &pair;
    return nullptr;
}

std::int32_t RequiredInteger(const std::vector<Pair>& pairs, std::string_view name)
{
    const Pair* pair = FindPair(pairs, name);
    if (!pair)
        throw BadRecord{"no " + std::string(name)};
    return ParseInteger(pair->value, pair->key);
}

// The text of one code point at the start of the units (two units for a
// surrogate pair).
Ref<String> LetterAt(Units units)
{
    // A surrogate without its partner is taken as a single unit. The units must not be empty;
    // ReadGlyph passes at least two.
    const bool pair =
        units.size() >= 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF;
    return String::FromUtf16(units.data(), pair ? 2 : 1);
}

// Reads one description into a face: the state of one read.
class BitmapDescriptionReader
{
public:
    BitmapDescriptionReader(const Ref<BitmapFontFace>& face, Vector2 pageSize) : m_Face(face), m_PageSize(pageSize) {}

    void Read(Units text, const std::string& path)
    {
        const std::vector<Units> lines = SplitLines(text, path);
        m_LineCount = static_cast<std::int32_t>(lines.size());
        // A new table object, not a cleared one, is also what makes GetGlyphLookup notice that its
        // direct array is out of date.
        m_Face->glyphsByCode = quarn::New<BitmapFontFace::GlyphTable>(BitmapFontFace::kGlyphTableCapacity);
        // Code 0 has an entry from the start, which a record with id 0 replaces. This glyph isn't
        // added to the glyph array.
        m_Face->glyphsByCode->Set(0, quarn::New<GlyphInfo>());
        // The scale in force when a record is read is the one applied to it, so glyphs and
        // kernings ahead of the common record are read at scale 1.
        m_Face->descriptionScale = 1.0f;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            // Caught line by line, so a bad record costs that record alone and reading goes on.
            try
            {
                ReadRecord(lines[i]);
            }
            catch (const BadRecord& bad)
            {
                // The first reason is kept and the rest are counted. The line number counts
                // non-empty lines, since SplitLines drops the empty ones.
                if (m_BadRecords++ == 0)
                    m_FirstBad = "line " + std::to_string(i + 1) + ": " + bad.reason;
            }
        }
        Finish();
        if (m_BadRecords > 0)
            OmbraEngine::Debug::LogError(quarn::Str("Font description " + path + ": " + std::to_string(m_BadRecords) +
                                                    " record(s) could not be read and were skipped (the first at " +
                                                    m_FirstBad + ")"));
    }

private:
    static std::vector<Units> SplitLines(Units text, const std::string& path)
    {
        for (std::string_view separator : FontFormat::kLineSeparators)
        {
            std::u16string wide;
            std::vector<Units> lines;
            // The separator's storage ends with this turn of the loop, but the lines are views
            // into the text and can be returned.
            SplitDropEmpty(text, Wide(separator, wide), lines);
            if (lines.size() > 1)
                return lines;
        }
        quarn::Throw<FrameworkException>("Font description " + path + " has fewer than two lines");
    }

    void ReadRecord(Units line)
    {
        // The piece and pair lists are reused from line to line.
        std::vector<Units>& pieces = m_Pieces;
        std::vector<Pair>& pairs = m_Pairs;
        SplitDropEmpty(line, Units(u" ", 1), pieces);
        if (pieces.empty())
            return;
        const Units keyword = pieces[0];
        pairs.clear();
        // The keyword isn't among the pairs, so pairs[i] comes from pieces[i + 1]; ReadContext
        // depends on this shift.
        for (std::size_t i = 1; i < pieces.size(); ++i)
            pairs.push_back(SplitPair(pieces[i]));
        if (IsKey(keyword, FontFormat::kInfo))
            return;
        // The declared counts merely size the arrays ahead of time; ReadGlyph and ReadKerning grow
        // them as needed, so a count that is too low loses nothing. Unknown keywords are passed
        // over.
        if (IsKey(keyword, FontFormat::kCommon))
            ReadCommon(pairs);
        else if (IsKey(keyword, FontFormat::kChars))
            ReserveGlyphs(BoundedCount(RequiredInteger(pairs, FontFormat::kCount), "chars") + 1);
        else if (IsKey(keyword, FontFormat::kChar))
            ReadGlyph(pairs);
        else if (IsKey(keyword, FontFormat::kKernings))
            ReserveKernings(BoundedCount(RequiredInteger(pairs, FontFormat::kCount), "kernings") +
                            BitmapFontFace::kKerningSlack);
        else if (IsKey(keyword, FontFormat::kKerning))
            ReadKerning(pairs);
        else if (IsKey(keyword, FontFormat::kContext))
            ReadContext(pieces, pairs);
    }

    // A declared count (below 0: none); one above the description's lines is
    // refused: no description can hold that many records.
    std::int32_t BoundedCount(std::int32_t declared, const char* what) const
    {
        if (declared > m_LineCount)
            throw BadRecord{std::string(what) + " count " + std::to_string(declared) + " is more than the " +
                            std::to_string(m_LineCount) + " lines of the description hold"};
        return std::max(declared, 0);
    }

    // With a description scale of 0.5 and 0.5 points per asset pixel, 40 description pixels become
    // 10.
    float ToScene(float descriptionPixels) const
    {
        return descriptionPixels * m_Face->descriptionScale * SceneFramework::pointsPerAssetPixel;
    }

    void ReadCommon(const std::vector<Pair>& pairs)
    {
        // Both numbers are read before the face is touched, so a bad common record changes
        // nothing.
        const std::int32_t width = RequiredInteger(pairs, FontFormat::kScaleW);
        const std::int32_t height = RequiredInteger(pairs, FontFormat::kLineHeight);
        m_Face->textureWidth = width;
        // Fits the description to the region's real size: a region 1024 pixels wide described as
        // 2048 gives 0.5. It must be set before the line height, which goes through ToScene.
        m_Face->descriptionScale = width == 0 ? 1.0f : m_Face->region->sourcePixelSize.x / static_cast<float>(width);
        m_Face->lineHeight = ToScene(static_cast<float>(height));
    }

    void ReadGlyph(const std::vector<Pair>& pairs)
    {
        const Ref<AtlasRegion>& region = m_Face->region;
        // Sizes stay in asset pixels until the texture coordinates are worked out, hence the bare
        // scale here instead of ToScene.
        const float scale = m_Face->descriptionScale;
        auto glyph = quarn::New<GlyphInfo>();
        for (const Pair& pair : pairs)
        {
            if (!pair.isPair || IsKey(pair.key, FontFormat::kSkippedGlyphKey))
                continue;
            if (IsKey(pair.key, FontFormat::kLetter))
            {
                // The first unit of the value is passed over and the code point after it is taken.
                // Values of one or two units leave the letter unset.
                if (pair.value.size() > 2)
                    glyph->letter = LetterAt(pair.value.substr(1));
                continue;
            }
            // Unknown keys are dropped before parsing, so a value that isn't a number doesn't
            // spoil the record. It also means that the last branch below can only be the page.
            if (!IsGlyphKey(pair.key))
                continue;
            // A float holds whole numbers exactly up to 16777216, well above the highest Unicode
            // code point, so the id survives the round trip.
            const float value = static_cast<float>(ParseInteger(pair.value, pair.key));
            // Positions are made relative to the region's source rect, which is first turned from
            // points into pixels: 100 at scale 1, with a source x of 10 and 2 pixels per point,
            // gives 80.
            if (IsKey(pair.key, FontFormat::kId))
                glyph->charID = static_cast<std::int32_t>(value);
            else if (IsKey(pair.key, FontFormat::kX))
                glyph->x = value * scale - region->sourceRect.x * SceneFramework::assetPixelsPerPoint;
            else if (IsKey(pair.key, FontFormat::kY))
                glyph->y = value * scale - region->sourceRect.y * SceneFramework::assetPixelsPerPoint;
            else if (IsKey(pair.key, FontFormat::kWidth))
                glyph->width = value * scale;
            else if (IsKey(pair.key, FontFormat::kHeight))
                glyph->height = value * scale;
            else if (IsKey(pair.key, FontFormat::kXOffset))
                glyph->offsetX = value * scale;
            else if (IsKey(pair.key, FontFormat::kYOffset))
                glyph->offsetY = value * scale;
            else if (IsKey(pair.key, FontFormat::kXAdvance))
                glyph->xAdvance = value * scale;
            else
                glyph->page = static_cast<std::int32_t>(value);
        }
        const std::int32_t code = glyph->charID;
        glyph->noSpacing = IsCjk(code) || IsArabic(code) || IsDevanagari(code) || IsThai(code);
        const float w = m_PageSize.x;
        const float h = m_PageSize.y;
        // Glyph y counts down from the top, texture y up from the bottom. On a page 512 high, y =
        // 100 and a height of 28 give 384 / 512 = 0.75; for a region whose top lies at 0.5, half
        // is taken off, leaving 0.25.
        const Rect uv(region->uvRect.x + glyph->x / w,
                      (h - glyph->y - glyph->height) / h - (1.0f - region->uvRect.get_yMax()), glyph->width / w,
                      glyph->height / h);
        // Checked before anything is stored, so a refused glyph leaves the face's tables as they
        // were.
        if (!IsOnThePage(uv, glyph->width, glyph->height))
            throw BadRecord{"glyph " + std::to_string(code) + " does not lie on its " + std::to_string(int(w)) + " x " +
                            std::to_string(int(h)) + " page"};
        glyph->SetUvRect(uv);
        // From here on the sizes, offsets and advance are in points. x and y aren't converted and
        // stay in asset pixels.
        const float points = SceneFramework::pointsPerAssetPixel;
        glyph->width *= points;
        glyph->height *= points;
        glyph->offsetX *= points;
        glyph->offsetY *= points;
        glyph->xAdvance *= points;
        // A repeated id replaces the entry in the table, while the array keeps both glyphs.
        m_Face->glyphsByCode->Set(code, glyph);
        ReserveGlyphs(m_Face->glyphCount + 1);
        (*m_Face->glyphs)[m_Face->glyphCount++] = glyph;
    }

    // Texture coordinates inside the page (half a pixel of rounding aside),
    // of a glyph whose sizes are not negative.
    bool IsOnThePage(const Rect& uv, float width, float height) const
    {
        // On a page 1024 pixels wide the slack is about 0.0005. ReadDescription has already
        // refused page sizes that aren't positive, so the division is sound.
        const float slackX = 0.5f / m_PageSize.x;
        const float slackY = 0.5f / m_PageSize.y;
        return width >= 0.0f && height >= 0.0f && uv.x >= -slackX && uv.y >= -slackY &&
               uv.x + uv.width <= 1.0f + slackX && uv.y + uv.height <= 1.0f + slackY;
    }

    static bool IsGlyphKey(Units key)
    {
        for (std::string_view name :
             {FontFormat::kId, FontFormat::kX, FontFormat::kY, FontFormat::kWidth, FontFormat::kHeight,
              FontFormat::kXOffset, FontFormat::kYOffset, FontFormat::kXAdvance, FontFormat::kPage})
            if (IsKey(key, name))
                return true;
        return false;
    }

    void ReadKerning(const std::vector<Pair>& pairs)
    {
        // A record without a first code is passed over in silence, while a missing second code or
        // amount makes it a bad record.
        const Pair* first = FindPair(pairs, FontFormat::kFirst);
        if (!first)
            return;
        auto kerning = quarn::New<KerningPair>();
        kerning->first = ParseInteger(first->value, first->key);
        kerning->second = RequiredInteger(pairs, FontFormat::kSecond);
        kerning->amount = ToScene(static_cast<float>(RequiredInteger(pairs, FontFormat::kAmount)));
        // Reached once all three numbers are parsed, so a bad record adds nothing to the array.
        ReserveKernings(m_Face->kerningCount + 1);
        (*m_Face->kernings)[m_Face->kerningCount++] = kerning;
    }

    // id, xadvance and count (pieces 1 to 3), then count triples of a mark
    // code and its offset: appended to the base glyph's context glyphs when
    // the face has the base, whole or not at all.
    void ReadContext(const std::vector<Units>& pieces, const std::vector<Pair>& pairs)
    {
        // The triples start at piece 4, so the three pairs have to come first. This test also
        // guarantees at least four pieces, without which the unsigned subtraction below would
        // wrap.
        if (pairs.size() < 3 || !pairs[0].isPair || !pairs[1].isPair || !pairs[2].isPair)
            throw BadRecord{"a context record needs id, xadvance and count"};
        const std::int32_t base = RequiredInteger(pairs, FontFormat::kId);
        const std::int32_t advance = RequiredInteger(pairs, FontFormat::kXAdvance);
        const std::int32_t declared = RequiredInteger(pairs, FontFormat::kCount);
        Ref<GlyphInfo> glyph = m_Face->GetGlyph(base);
        // The base must already have been read, so a context record belongs after the record of
        // its base glyph; otherwise it is ignored.
        if (!glyph)
            return;
        auto context = quarn::New<ContextGlyph>();
        context->advance = ToScene(static_cast<float>(advance));
        // Counts whole triples: 12 pieces give (12 - 4) / 3 = 2, and the two left over are
        // ignored. A declared count of 5 is then cut to 2, which keeps the indexes below inside
        // the pieces.
        const std::int32_t present = static_cast<std::int32_t>((pieces.size() - 4) / 3);
        const std::int32_t count = std::clamp(declared, 0, present);
        for (std::int32_t k = 0; k < count; ++k)
        {
            const std::size_t at = 4 + static_cast<std::size_t>(k) * 3;
            context->codes->Add(ParseInteger(pieces[at], Units(u"code", 4)));
            const Vector2 offset(ParseReal(pieces[at + 1]), ParseReal(pieces[at + 2]));
            context->offsets->Add(Vector2(ToScene(offset.x), ToScene(offset.y)));
        }
        if (!glyph->contextGlyphs)
            glyph->contextGlyphs = quarn::New<GlyphInfo::ContextList>();
        glyph->contextGlyphs->Add(context);
    }

    // Grows the glyph array to at least `slots` (never shrinks it).
    void ReserveGlyphs(std::int32_t slots) { m_Face->glyphs = Grown(m_Face->glyphs, slots); }
    void ReserveKernings(std::int32_t slots) { m_Face->kernings = Grown(m_Face->kernings, slots); }

    template <class T>
    static Ref<quarn::Array<T>> Grown(const Ref<quarn::Array<T>>& array, std::int32_t slots)
    {
        const std::int32_t length = array ? array->Length() : 0;
        // The same array comes back when it is large enough, and that may be null when no slots
        // are asked for.
        if (slots <= length)
            return array;
        // At least doubling keeps one-by-one appends cheap: asking for 11 slots of an array of 10
        // gives 20. The array can thus be longer than its contents, and the face's counts tell how
        // much is used.
        auto grown = quarn::Array<T>::New(std::max(slots, length * 2));
        for (std::int32_t i = 0; i < length; ++i)
            (*grown)[i] = (*array)[i];
        return grown;
    }

    void Finish()
    {
        // A description without such records leaves these null; empty arrays take their place.
        if (!m_Face->kernings)
            m_Face->kernings = BitmapFontFace::KerningArray::New(0);
        if (!m_Face->glyphs)
            m_Face->glyphs = BitmapFontFace::GlyphArray::New(0);
        // Done after the last record, because a later record for the space would bring its own
        // offsets back.
        if (Ref<GlyphInfo> space = m_Face->GetGlyph(BitmapFontFace::kSpaceCode))
        {
            space->offsetX = 0.0f;
            space->offsetY = 0.0f;
        }
    }

    Ref<BitmapFontFace> m_Face;
    Vector2 m_PageSize;
    std::int32_t m_LineCount = 0;
    std::int32_t m_BadRecords = 0;
    std::string m_FirstBad;
    // Kept between lines to reuse their memory. They hold views into the text given to Read, so
    // that text must outlive them.
    std::vector<Units> m_Pieces;
    std::vector<Pair> m_Pairs;
};

}  // namespace

void BitmapFontFace::ReadDescription(Ref<String> text, Vector2 pageSize, Ref<String> descriptionPath)
{
    const std::string path = descriptionPath ? descriptionPath->ToUtf8() : std::string();
    // Texture coordinates divide by the page size.
    if (!(pageSize.x > 0.0f && pageSize.y > 0.0f))
        quarn::Throw<FrameworkException>("Font description " + path + " belongs to a page without pixels");
    // Cleared first, so a second read replaces the earlier glyphs and kernings instead of
    // appending to them.
    glyphs = nullptr;
    glyphCount = 0;
    kernings = nullptr;
    kerningCount = 0;
    // The reader keeps views of its lines and pieces, which the collector
    // does not see: they point into a copy of the text of its own.
    const std::u16string units(text->View());
    BitmapDescriptionReader(this, pageSize).Read(units, path);
}

}  // namespace Game

QUARN_DEFINE(Game::BitmapFontFace);
