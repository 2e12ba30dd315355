// Graphics as scripts call it: every shorter DrawTexture form fills in its
// defaults on the way to the one record the engine reads (whole texture, no
// borders, colour 128 in each channel, every pass), and the blits' defaults
// (pass -1, set the target). The engine's side is stood in for.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Rendering/Graphics.h"

namespace graphics_api_tests
{
using namespace OmbraEngine;

// Replaces the engine's draw and blit entry points with functions that record their arguments,
// then calls the short forms and checks what arrived. The fixture registers the recorders and
// empties both lists before each test, so an index in a list matches the order of calls in that
// test. Draw records are kept whole, while blits are kept as raw pointers and compared with
// objects the test holds.
quarn::GcVector<Internal_DrawTextureArguments> g_Draws;  // holds the records' references
// The pointers do not keep their objects alive, so they are only good for comparison while the
// test holds its references.
struct BlitCall
{
    quarn::Object* source;
    quarn::Object* destination;
    quarn::Object* material;
    std::int32_t pass;
    ScriptingBool setTarget;
};
std::vector<BlitCall> g_Blits;

// Copies the record, because the pointer belongs to the caller and need not stay valid after the
// call.
void RecordDraw(Internal_DrawTextureArguments* arguments)
{
    g_Draws.push_back(*arguments);
}
void RecordBlit(quarn::Object* source, quarn::Object* destination, quarn::Object* material, std::int32_t pass,
                ScriptingBool setTarget)
{
    g_Blits.push_back({source, destination, material, pass, setTarget});
}

class GraphicsApi : public testing::Test
{
protected:
    void SetUp() override
    {
        quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_DrawTexture", &RecordDraw);
        quarn::ScriptingAddInternalCall("OmbraEngine.Graphics::Internal_BlitMaterial", &RecordBlit);
        g_Draws.clear();
        g_Blits.clear();
    }
};

// Exact comparison is right here: the rectangles are handed through without arithmetic.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(GraphicsApi, TheShortDrawTextureFormsFillInTheirDefaults)
{
    const Rect screen(10, 20, 30, 40);
    // Differs from the whole texture in all four members, so a form that dropped its source
    // rectangle would be noticed.
    const Rect part(0.25f, 0.5f, 0.5f, 0.25f);
    auto texture = quarn::New<Texture>();
    auto material = quarn::New<Material>();

    // The borders are in the order left, right, top, bottom, matching the parameters of
    // DrawTexture. The material is a flag, turned into the real object or null when compared.
    struct Expected
    {
        const char* form;
        Rect source;
        std::int32_t borders[4];
        std::uint8_t color[4];
        bool material;
        std::int32_t pass;
    };
    // These calls and the table below must stay in the same order, since they are matched by
    // index.
    Graphics::DrawTexture(screen, texture);
    Graphics::DrawTexture(screen, texture, material, 2);
    Graphics::DrawTexture(screen, texture, 1, 2, 3, 4, nullptr, 0);
    Graphics::DrawTexture(screen, texture, part, 5, 6, 7, 8, material, 1);
    // The colour is converted by clamping and cutting: 0.5 * 255 is 127.5 and gives 127, -0.2
    // gives 0 and 2.0 gives 255. The default of 128 is therefore not what a colour of 0.5 would
    // produce.
    Graphics::DrawTexture(screen, texture, part, 0, 0, 0, 0, Color(1.0f, 0.5f, -0.2f, 2.0f), nullptr, -1);
    const Rect whole(0, 0, 1, 1);
    const Expected expected[] = {
        {"rectangle and texture", whole, {0, 0, 0, 0}, {128, 128, 128, 128}, false, -1},
        {"with material and pass", whole, {0, 0, 0, 0}, {128, 128, 128, 128}, true, 2},
        {"with borders", whole, {1, 2, 3, 4}, {128, 128, 128, 128}, false, 0},
        {"with a source rectangle", part, {5, 6, 7, 8}, {128, 128, 128, 128}, true, 1},
        {"with a colour (truncated, clamped)", part, {0, 0, 0, 0}, {255, 127, 0, 255}, false, -1},
    };
    // An ASSERT, because the loop indexes the recorded draws and would read past the end if one
    // were missing.
    ASSERT_EQ(g_Draws.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const Internal_DrawTextureArguments& draw = g_Draws[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.form);
        EXPECT_TRUE(SameRect(draw.screenRect, screen));
        EXPECT_TRUE(SameRect(draw.sourceRect, e.source));
        EXPECT_EQ(draw.leftBorder, e.borders[0]);
        EXPECT_EQ(draw.rightBorder, e.borders[1]);
        EXPECT_EQ(draw.topBorder, e.borders[2]);
        EXPECT_EQ(draw.bottomBorder, e.borders[3]);
        EXPECT_EQ(draw.color, Color32(e.color[0], e.color[1], e.color[2], e.color[3]));
        EXPECT_EQ(draw.pass, e.pass);
        EXPECT_EQ(draw.texture, texture);
        EXPECT_EQ(draw.material, e.material ? material : nullptr);
    }
}

TEST_F(GraphicsApi, AMaterialBlitWithoutAPassDrawsEveryPassIntoTheTarget)
{
    auto source = quarn::New<Texture>();
    auto destination = quarn::New<RenderTexture>();
    auto material = quarn::New<Material>();
    Graphics::Blit(source, destination, material);
    // Null source and destination are accepted, and the explicit pass must arrive unchanged.
    Graphics::Blit(nullptr, nullptr, material, 3);
    ASSERT_EQ(g_Blits.size(), 2u);
    EXPECT_EQ(g_Blits[0].source, source.Get());
    EXPECT_EQ(g_Blits[0].destination, destination.Get());
    EXPECT_EQ(g_Blits[0].material, material.Get());
    // The form without a pass sends -1, while the target flag is 1 in both forms.
    EXPECT_EQ(g_Blits[0].pass, -1);
    EXPECT_EQ(g_Blits[0].setTarget, 1);
    EXPECT_EQ(g_Blits[1].pass, 3);
    EXPECT_EQ(g_Blits[1].setTarget, 1);
}
}  // namespace graphics_api_tests
