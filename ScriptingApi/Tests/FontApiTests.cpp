// The font's texture-rebuilt notification as the text module raises it:
// the static event first, then the font's own callback; handlers added and
// removed as a multicast delegate; a null font after the event.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "ScriptingApi/Rendering/Font.h"

namespace font_api_tests
{
using OmbraEngine::Font;
using quarn::testing::Raises;

// What the handlers saw, in order ("event:<n>" for a font numbered n, "own").
class Journal final : public quarn::Object
{
public:
    quarn::Ref<quarn::String> text = quarn::Str("");
    void Add(const char* entry) { text = quarn::String::Concat(text, quarn::Str(entry)); }
    std::string Get() const { return text->ToUtf8(); }

    QUARN_CLASS("ScriptingApiTests", Journal, quarn::Object) {}
};

class FontEvents : public testing::Test
{
protected:
    void TearDown() override { Font::textureRebuilt = nullptr; }

    static quarn::Ref<Font::TextureRebuiltHandler> Listener(quarn::Ref<Journal> journal)
    {
        return quarn::MakeDelegate<void(quarn::Ref<Font>)>(
            [journal](quarn::Ref<Font> font) { journal->Add(font == nullptr ? "event:null " : "event "); });
    }
};

TEST_F(FontEvents, TheEventRunsBeforeTheFontsOwnCallback)
{
    auto journal = quarn::New<Journal>();
    auto font = quarn::New<Font>();
    Font::InvokeTextureRebuilt_Internal(font);  // nobody listens: nothing happens
    EXPECT_EQ(journal->Get(), "");

    font->m_FontTextureRebuildCallback = quarn::MakeDelegate<void()>([journal] { journal->Add("own "); });
    Font::add_textureRebuilt(Listener(journal));
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(journal->Get(), "event own ");
}

TEST_F(FontEvents, AHandlerAddedTwiceRunsTwiceAndOneRemovalLeavesOne)
{
    auto journal = quarn::New<Journal>();
    auto font = quarn::New<Font>();
    const auto handler =
        quarn::MakeDelegate<void(quarn::Ref<Font>)>([journal](quarn::Ref<Font>) { journal->Add("h "); });
    Font::add_textureRebuilt(handler);
    Font::add_textureRebuilt(handler);
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(journal->Get(), "h h ");

    Font::remove_textureRebuilt(handler);
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(journal->Get(), "h h h ");
    Font::remove_textureRebuilt(handler);
    EXPECT_EQ(Font::textureRebuilt, nullptr);
}

TEST_F(FontEvents, ANullFontRaisesAfterTheEventHasRun)
{
    auto journal = quarn::New<Journal>();
    Font::add_textureRebuilt(Listener(journal));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Font::InvokeTextureRebuilt_Internal(nullptr); }));
    EXPECT_EQ(journal->Get(), "event:null ");
}
}  // namespace font_api_tests

QUARN_DEFINE(font_api_tests::Journal);
