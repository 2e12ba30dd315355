// The internal calls of OmbraEngine.Font reached through the wrapper frame,
// as the managed Font reaches them: metrics truncated to integers, character
// requests and glyph records, the material, and null fonts.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/MeshRendering/Tests/FontTestSupport.h"
#include "Runtime/MeshRendering/Text/FontBindings.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace FontBindingsTests
{
// An empty managed class that plays the part of the managed Font. The internal calls reach the
// native font through the link made in Twin, so it needs no members of its own.
class FontTwin final : public OmbraEngine::Object
{
public:
    QUARN_CLASS("FontBindingsTests", FontTwin, OmbraEngine::Object) {}
};

using Managed = quarn::Object*;

int32_t get_ascent(Managed font)
{
    // The macro takes the native signature and the registered name and provides the local "call".
    // The name has to match the registration letter for letter, and the signature has to match the
    // native function. The wrappers below work the same way.
    OMBRA_INTERNAL_CALL(int32_t(Managed), "OmbraEngine.Font::get_ascent()");
    return call(font);
}
int32_t get_lineHeight(Managed font)
{
    OMBRA_INTERNAL_CALL(int32_t(Managed), "OmbraEngine.Font::get_lineHeight()");
    return call(font);
}
int32_t get_fontSize(Managed font)
{
    OMBRA_INTERNAL_CALL(int32_t(Managed), "OmbraEngine.Font::get_fontSize()");
    return call(font);
}
Managed get_material(Managed font)
{
    OMBRA_INTERNAL_CALL(Managed(Managed), "OmbraEngine.Font::get_material()");
    return call(font);
}
void RequestCharactersInTexture(Managed font, quarn::String* characters, int32_t size, int32_t style)
{
    OMBRA_INTERNAL_CALL(void(Managed, quarn::String*, int32_t, int32_t),
                        "OmbraEngine.Font::RequestCharactersInTexture(System.String,System.Int32,OmbraEngine."
                        "FontStyle)");
    call(font, characters, size, style);
}
// The character is a single UTF-16 unit, the record is filled through the pointer, and the style
// travels as a plain integer although the name says FontStyle. The ScriptingBool result is turned
// into a C++ bool by comparing it with 0.
bool GetCharacterInfo(Managed font, uint16_t character, OmbraEngine::CharacterInfo* info, int32_t size, int32_t style)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(Managed, uint16_t, OmbraEngine::CharacterInfo*, int32_t, int32_t),
                        "OmbraEngine.Font::GetCharacterInfo(System.Char,OmbraEngine.CharacterInfo&,System.Int32,"
                        "OmbraEngine.FontStyle)");
    return call(font, character, info, size, style) != 0;
}
}  // namespace FontBindingsTests

// The binary's managed runtime (stress mode) is started by the mesh bindings' environment.
QUARN_IMAGE("FontBindingsTests.dll", "FontBindingsTests");

namespace font_bindings_tests
{
using TextRendering::Font;
using namespace font_test_support;
namespace font_managed = ::FontBindingsTests;
class FontBindings : public FontFixture
{
protected:
    // The tests create managed objects, so the base fixture is asked to start up to the scripting
    // runtime.
    FontBindings() : FontFixture(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        FontFixture::SetUp();
        mesh_test_support::AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        // The fixture takes its own objects down first, and the class tables are released only
        // after that.
        FontFixture::TearDown();
        ReleaseScriptingClassTables();
    }

    // A managed twin of the font.
    static quarn::Ref<font_managed::FontTwin> Twin(Font& font)
    {
        quarn::Ref<font_managed::FontTwin> twin = quarn::New<font_managed::FontTwin>();
        LinkScriptingObject(twin.Get(), &font);
        return twin;
    }
};

TEST_F(FontBindings, MetricsAreTruncatedToIntegers)
{
    Font& font = MakeFont();
    // The fractions are chosen so that rounding would show: 18.9 must give 18, not 19, and 15.99
    // must give 15, not 16.
    font.SetLineSpacing(18.9f);
    font.SetFontSize(17);
    font.GetImpl().m_Ascent = 15.99f;
    quarn::Ref<font_managed::FontTwin> twin = Twin(font);
    EXPECT_EQ(font_managed::get_lineHeight(twin.Get()), 18);
    EXPECT_EQ(font_managed::get_ascent(twin.Get()), 15);
    EXPECT_EQ(font_managed::get_fontSize(twin.Get()), 17);
    EXPECT_EQ(font_managed::get_material(twin.Get()), nullptr);
}

TEST_F(FontBindings, GlyphRecordsComeOnlyForRequestedCharacters)
{
    Font& font = MakeDynamicFont(SystemFontPath("Liberation Sans"), 24);
    quarn::Ref<font_managed::FontTwin> twin = Twin(font);

    OmbraEngine::CharacterInfo info;
    // A marker value: the failed lookup below must leave the record as it was, so 1234 has to
    // survive.
    info.charCode = 1234;
    EXPECT_FALSE(font_managed::GetCharacterInfo(twin.Get(), 'Q', &info, 0, 0));
    EXPECT_EQ(info.charCode, 1234);

    // Characters are requested at size 0, and the last check finds e-acute at size 24, the size
    // the font was made with, so both sizes lead to the same glyph. The two UTF-8 bytes C3 A9
    // become the one unit 0xE9.
    font_managed::RequestCharactersInTexture(twin.Get(), quarn::ScriptingStringNew("Q\xC3\xA9"), 0, 0);
    ASSERT_TRUE(font_managed::GetCharacterInfo(twin.Get(), 'Q', &info, 0, 0));
    EXPECT_EQ(info.charCode, 'Q');
    // The record repeats the size that was asked for, 0, and not the font's own 24.
    EXPECT_EQ(info.fontSize, 0);
    EXPECT_EQ(info.fontStyle, 0);
    Rectf vert, uv;
    bool flipped = true;
    // The native font is asked for the same character, size and style, so the record is checked
    // against its source and not against fixed glyph numbers.
    font.GetImpl().GetCharacterRects('Q', 0, 0, vert, uv, flipped);
    EXPECT_EQ(info.texCoords.x, uv.x);
    EXPECT_EQ(info.texCoords.height, uv.height);
    EXPECT_EQ(info.glyphRect.width, vert.width);
    EXPECT_EQ(info.flipped, flipped);
    EXPECT_EQ(info.advanceWidth, font.GetImpl().GetCharacterAdvance('Q', 0, 0));
    EXPECT_GT(info.advanceWidth, 0.0f);
    // The string arrives as UTF-16: e-acute is one character.
    EXPECT_TRUE(font_managed::GetCharacterInfo(twin.Get(), 0xE9, &info, 24, 0));
}

TEST_F(FontBindings, ANullOrDestroyedFontRaisesNullReference)
{
    Font& font = MakeFont();
    quarn::Ref<font_managed::FontTwin> twin = Twin(font);
    // Only the native font is destroyed. The twin is still a valid managed object, yet a call
    // through it has to raise the same exception as a null argument.
    DestroySingleObject(&font);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { font_managed::get_ascent(twin.Get()); }));
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { font_managed::get_fontSize(nullptr); }));
    OmbraEngine::CharacterInfo info;
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>(
        [&] { font_managed::GetCharacterInfo(nullptr, 'A', &info, 0, 0); }));
}

TEST_F(FontBindings, TheFontFamilyRegistersEveryNameOfItsClass)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    // Counts by the prefix including "::", so names of other classes that merely begin with Font
    // are left out. The total of 6 equals the wrappers above, and a call added to or removed from
    // the class changes it.
    int fontNames = 0;
    for (size_t i = 0; i < count; ++i)
        if (std::string(names[i]).rfind("OmbraEngine.Font::", 0) == 0)
        {
            ++fontNames;
            EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << names[i];
        }
    EXPECT_EQ(fontNames, 6);
}

TEST_F(FontBindings, TheScriptingClassRecordLeavesMissingClassesNull)
{
    const TextRendering::TextRenderingScriptingClasses& classes = TextRendering::GetTextRenderingScriptingClasses();
    EXPECT_NE(classes.characterInfo, nullptr);
    // A class that the loaded images don't have is left null in the record and doesn't make the
    // lookup of the others fail, so code using an entry has to check it first.
    EXPECT_EQ(classes.textGenerator, nullptr);
    TextRendering::ReleaseTextRenderingScriptingClasses();
}
}  // namespace font_bindings_tests

// Completes the QUARN_CLASS declaration of the twin. It stands outside the namespaces and
// therefore uses the qualified name.
QUARN_DEFINE(FontBindingsTests::FontTwin);
