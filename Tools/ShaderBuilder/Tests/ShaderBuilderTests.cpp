// The shader builder: source errors with their lines, what a source compiles
// to (passes, states, variants, entries of both platforms), byte-identical
// rebuilds and golden entry bytes, validation failures, and every shader
// under Assets/Shaders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Tools/ShaderBuilder/GlslValidator.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"
#include "Tools/ShaderBuilder/ShaderSource.h"

namespace shader_builder_tests
{
// A one-pass shader with a keyword group, a property-driven state and both
// stages.
constexpr char kFixture[] = R"(// fixture
#pragma shader "Test/Fixture"
#pragma property _Color Color "Color" 1 0.5 0.25 1
#pragma property _MainTex 2D "Texture" white
#pragma property _Cull Float "Cull" 2
#pragma fallback "Unlit/Color"
#pragma subshader
#pragma tags Queue=Transparent
#pragma lod 200
#pragma pass "MAIN"
#pragma tags LightMode=ForwardBase
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state Cull [_Cull]
#pragma state ZWrite Off
#pragma multi_compile _ TINT_ON
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 uv;
void main()
{
    gl_Position = in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 uv;
out vec4 color;
void main()
{
    color = texture(_MainTex, uv);
#ifdef TINT_ON
    color *= _Color;
#endif
}
#endif
#pragma usepass "Unlit/Color/MAIN"
)";

// The registries set up here are process-wide and shared by the tests of the suite, while each
// test builds into its own BuiltShader and error list. Sources given as text go through Compile,
// and the bytes of a finished blob come back through Entry.
class ShaderBuilder : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Property names, keywords and tags are looked up through these three registries, and the
        // tests query them directly with ShaderTag::GetID and GetOrCreateKeywordIndex. They
        // therefore have to exist before the first compile. The teardown releases them in reverse
        // order.
        InitializeFastPropertyNames();
        InitKeywordRegistry();
        InitializeShaderTags();
    }
    static void TearDownTestSuite()
    {
        CleanupShaderTags();
        CleanupKeywordRegistry();
        CleanupFastPropertyNames();
    }

    // The fixed name "Fixture.shader" is what the expected messages begin with, so changing it
    // here breaks the tests that compare whole error texts. No file of that name is needed,
    // because the text is passed directly.
    static bool Compile(const std::string& text, BuiltShader& built, std::vector<std::string>& errors,
                        const ShaderBuildOptions& options = ShaderBuildOptions())
    {
        return CompileShaderSource("Fixture.shader", text, options, built, errors);
    }
    static std::vector<std::uint8_t> Bytes(const dynamic_array<std::uint8_t>& bytes)
    {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    // Copies one entry out of the blob so that it can be compared as a whole or handed to the
    // reader as a pointer range. The lookup is checked with EXPECT_TRUE because the ASSERT macros
    // return without a value and cannot stand in a function that returns one. A failed lookup is
    // thus recorded but does not stop the calling test.
    static std::vector<std::uint8_t> Entry(const dynamic_array<std::uint8_t>& blob, std::uint32_t index)
    {
        const std::uint8_t* first = nullptr;
        const std::uint8_t* end = nullptr;
        EXPECT_TRUE(GetProgramBlobEntry(blob, index, first, end));
        return std::vector<std::uint8_t>(first, end);
    }
};

TEST_F(ShaderBuilder, SourceErrorsNameTheirLine)
{
    struct Row
    {
        const char* name;
        const char* source;
        const char* error;
    };
    const Row rows[] = {
        {"no name", "#pragma subshader\n", "Fixture.shader:1: the shader has no '#pragma shader \"<name>\"' line"},
        {"unknown pragma", "#pragma shader \"X\"\n#pragma frobnicate\n",
         "Fixture.shader:2: unknown or malformed #pragma 'frobnicate'"},
        {"pass outside a subshader", "#pragma shader \"X\"\n#pragma pass\n",
         "Fixture.shader:2: a pass belongs to a subshader"},
        {"code outside a pass", "#pragma shader \"X\"\nvoid main() {}\n", "Fixture.shader:2: code outside a pass"},
        {"bad property default", "#pragma shader \"X\"\n#pragma property _A Float \"A\" one\n",
         "Fixture.shader:2: 'one' is not a number"},
        {"short colour", "#pragma shader \"X\"\n#pragma property _A Color \"A\" 1 1\n",
         "Fixture.shader:2: a Color property takes 4 default value(s)"},
        {"bad range", "#pragma shader \"X\"\n#pragma property _A Range(0) \"A\" 1\n",
         "Fixture.shader:2: a range is written Range(<min>,<max>)"},
        {"unknown state value",
         "#pragma shader \"X\"\n#pragma subshader\n#pragma pass\n#pragma state ZTest Sometimes\n",
         "Fixture.shader:4: unknown render-state value 'Sometimes'"},
        {"state outside a pass", "#pragma shader \"X\"\n#pragma subshader\n#pragma state Cull Off\n",
         "Fixture.shader:3: render state belongs to a pass"},
        {"malformed tag", "#pragma shader \"X\"\n#pragma subshader\n#pragma tags Queue\n",
         "Fixture.shader:3: a tag is written <name>=<value>"},
    };
    for (const Row& row : rows)
    {
        // Names the row in the message of a failure, since the checks below are the same source
        // lines for all the rows.
        SCOPED_TRACE(row.name);
        BuiltShader built;
        std::vector<std::string> errors;
        EXPECT_FALSE(Compile(row.source, built, errors));
        // Guards the access to errors[0]. Being an ASSERT, it ends the whole test, so the rows
        // after a failing one are not tried. Just the first error is compared, and a source may
        // produce more.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], row.error);
    }
}

TEST_F(ShaderBuilder, AFixtureCompilesToPassesStatesVariantsAndEntriesOfBothPlatforms)
{
    BuiltShader built;
    std::vector<std::string> errors;
    // The message is built even when there is no error text, hence the test for an empty list
    // before errors[0] is read.
    ASSERT_TRUE(Compile(kFixture, built, errors)) << (errors.empty() ? "" : errors[0]);
    const SerializedShader& parsed = built.parsedForm;
    EXPECT_EQ(parsed.m_Name, core::string("Test/Fixture"));
    EXPECT_EQ(parsed.m_FallbackName, core::string("Unlit/Color"));
    ASSERT_EQ(parsed.m_PropInfo.m_Props.size(), 3u);
    // The second number of the default "1 0.5 0.25 1". A float holds 0.5 exactly, so comparing
    // with EXPECT_EQ is sound.
    EXPECT_EQ(parsed.m_PropInfo.m_Props[0].m_DefValue[1], 0.5f);
    EXPECT_EQ(parsed.m_PropInfo.m_Props[1].m_DefTexture.m_DefaultName, core::string("white"));
    EXPECT_EQ(parsed.m_PropInfo.m_Props[1].m_DefTexture.m_TexDim, 2);
    ASSERT_EQ(parsed.m_SubShaders.size(), 1u);
    const SerializedSubShader& subShader = parsed.m_SubShaders[0];
    EXPECT_EQ(subShader.m_LOD, 200);
    EXPECT_EQ(subShader.m_Tags.tags.Find(ShaderTag::GetID("Queue")), ShaderTag::GetID("Transparent"));
    // The "MAIN" pass and the usepass line, which takes a place of its own in the pass list, after
    // the pass it follows in the source.
    ASSERT_EQ(subShader.m_Passes.size(), 2u);

    const SerializedPass& pass = subShader.m_Passes[0];
    EXPECT_EQ(pass.m_State.m_Name, core::string("MAIN"));
    EXPECT_EQ(pass.m_State.m_Tags.tags.Find(ShaderTag::GetID("LightMode")), ShaderTag::GetID("ForwardBase"));
    // The state words are stored as numbers in float fields: SrcAlpha becomes 5 and
    // OneMinusSrcAlpha becomes 10.
    EXPECT_EQ(pass.m_State.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(pass.m_State.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
    // The fixture sets no ZTest, so this 4 is the default that a pass gets when its source is
    // silent.
    EXPECT_EQ(pass.m_State.zTest.val, 4.0f);
    // A value in brackets is a reference to a property. "Cull [_Cull]" keeps the property's name,
    // to be resolved later, where "ZWrite Off" above keeps a number.
    EXPECT_STREQ(pass.m_State.culling.name.GetName(), "_Cull");
    // 0x6 has bits 1 and 2 set, one for each of the two stages that the pass has code for.
    EXPECT_EQ(pass.m_ProgramMask, 0x6u);
    const auto& vertexVariants = pass.m_Programs[kProgramSlotVertex].m_SubPrograms;
    // "multi_compile _ TINT_ON" makes two variants in the order written. The underscore stands for
    // no keyword, so variant 0 has an empty set and variant 1 has TINT_ON.
    ASSERT_EQ(vertexVariants.size(), 2u);
    EXPECT_TRUE(vertexVariants[0].m_KeywordSet.IsEmpty());
    EXPECT_TRUE(vertexVariants[1].m_KeywordSet.IsEnabled(GetOrCreateKeywordIndex("TINT_ON")));
    EXPECT_EQ(subShader.m_Passes[1].m_Type, kSerializedPassUse);
    EXPECT_EQ(subShader.m_Passes[1].m_UseName, core::string("Unlit/Color/MAIN"));
    // The first name comes from the fallback, the second from the usepass line with its pass name
    // "/MAIN" taken off. A shader used twice is listed twice; the list is not reduced to distinct
    // names.
    EXPECT_EQ(built.usedShaders, (std::vector<core::string>{"Unlit/Color", "Unlit/Color"}));

    // Entries: vertex, fragment of the first variant, then of the second.
    ASSERT_EQ(GetProgramBlobEntryCount(built.glesBlob), 4u);
    // Both blobs hold two stages times two variants. The entries stand in the same order in both,
    // so one m_BlobIndex finds a variant's program in either blob; the tests below rely on this.
    ASSERT_EQ(GetProgramBlobEntryCount(built.metalBlob), 4u);
    const std::vector<std::uint8_t> glesVertex = Entry(built.glesBlob, vertexVariants[1].m_BlobIndex);
    auto gles = ReadSubProgramFromBlobEntry(glesVertex.data(), glesVertex.data() + glesVertex.size());
    ASSERT_NE(gles, nullptr);
    EXPECT_EQ(gles->m_GpuProgramType, 4);
    const std::string code(gles->m_Code.begin(), gles->m_Code.end());
    // rfind with position 0 can match just at the start, which makes this a test for a prefix.
    // GLSL ES wants #version ahead of everything else, so the keyword's #define has to follow it
    // and still precede the shader's own text.
    EXPECT_EQ(code.rfind("#version 300 es\n#define TINT_ON 1\n", 0), 0u) << code;
    // One channel for each vertex input that the source declares, the position first.
    ASSERT_EQ(gles->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(gles->m_Channels.m_Channels[1].source, 3);   // in_TEXCOORD0
    EXPECT_EQ(gles->m_Channels.m_Channels[1].target, 15);  // vertex input 3
    // A bit mask of the sources in use: 1 << 0 for the position and 1 << 3 for the texture
    // coordinate, so 1 + 8 = 9. It has to agree with the channel list above.
    EXPECT_EQ(gles->m_Channels.m_SourceMap, 0x9);

    const std::uint32_t fragmentIndex = pass.m_Programs[kProgramSlotFragment].m_SubPrograms[1].m_BlobIndex;
    const std::vector<std::uint8_t> metalFragment = Entry(built.metalBlob, fragmentIndex);
    auto metal = ReadSubProgramFromBlobEntry(metalFragment.data(), metalFragment.data() + metalFragment.size());
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->m_GpuProgramType, 24);
    // The Metal back end's program form: the source's offset, the entry
    // point's name, a source that declares it as a fragment function.
    const std::string metalCode(metal->m_Code.begin(), metal->m_Code.end());
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. The offset takes 4 bytes, the name 11 and its terminator 1, so the source starts at 16,
    // which is the 0x10 in front. The source's 30 characters bring the total to 46.
    EXPECT_EQ(metalCode, std::string("\x10\0\0\0xlatMtlMain\0fragment half4 xlatMtlMain();\n", 46));
    ASSERT_EQ(metal->m_TextureParams.size(), 1u);
    EXPECT_EQ(metal->m_TextureParams[0].m_Name, core::string("_MainTex"));
    // Its values in the one constant buffer the Metal back end binds.
    EXPECT_TRUE(metal->m_VectorParams.empty());
    ASSERT_EQ(metal->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& globals = metal->m_ConstantBuffers[0];
    EXPECT_EQ(globals.m_Name, core::string("$Globals"));
    // One vec4 of four 4-byte floats, already a multiple of 16. A uniform added to the fixture's
    // fragment stage would change this size and the golden bytes further down.
    EXPECT_EQ(globals.m_Size, 16);
    ASSERT_EQ(globals.m_VectorParams.size(), 1u);
    EXPECT_EQ(globals.m_VectorParams[0].m_Name, core::string("_Color"));
    EXPECT_EQ(globals.m_VectorParams[0].m_Dim, 4);
    EXPECT_EQ(globals.m_VectorParams[0].m_Index, 0);
    ASSERT_EQ(metal->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(metal->m_ConstantBufferBindings[0].m_Index, 0);
}

// The Metal entry's values at the offsets their alignment gives, in
// declaration order; arrays with their elements 16 bytes apart; the buffer's
// size rounded to 16. The OpenGL ES entry keeps them as plain uniforms.
TEST_F(ShaderBuilder, MetalEntriesLayTheirValuesOutInOneConstantBuffer)
{
    // The uniforms are ordered so that alignment leaves gaps: a takes bytes 0 to 3, b needs a
    // multiple of 8 and goes to 8, and c needs a multiple of 16 and goes to 16. The array d
    // follows at 32, its two elements taking 32 bytes, m takes 64 bytes from 64, and e comes at
    // 128.
    const std::string source = R"(#pragma shader "Test/Layout"
#pragma subshader
#pragma pass
#ifdef VERTEX
in vec4 in_POSITION0;
uniform float a;
uniform vec2 b;
uniform vec3 c;
uniform vec4 d[2];
uniform mat4 m;
uniform float e;
void main() { gl_Position = m * in_POSITION0 * a + vec4(b, 0.0, 0.0) + vec4(c, e) + d[1]; }
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
#endif
)";
    BuiltShader built;
    std::vector<std::string> errors;
    ASSERT_TRUE(Compile(source, built, errors)) << (errors.empty() ? "" : errors[0]);
    const std::uint32_t index =
        built.parsedForm.m_SubShaders[0].m_Passes[0].m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_BlobIndex;
    const std::vector<std::uint8_t> bytes = Entry(built.metalBlob, index);
    auto metal = ReadSubProgramFromBlobEntry(bytes.data(), bytes.data() + bytes.size());
    ASSERT_NE(metal, nullptr);
    ASSERT_EQ(metal->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& globals = metal->m_ConstantBuffers[0];
    // Vectors are collected first and matrices after them, so the expected list is not sorted by
    // offset: e at 128 stands before m at 64.
    std::vector<std::pair<std::string, int>> offsets;
    for (const VectorParameter& v : globals.m_VectorParams)
        offsets.emplace_back(v.m_Name.c_str(), v.m_Index);
    for (const MatrixParameter& matrix : globals.m_MatrixParams)
        offsets.emplace_back(matrix.m_Name.c_str(), matrix.m_Index);
    EXPECT_EQ(offsets, (std::vector<std::pair<std::string, int>>{
                           {"a", 0}, {"b", 8}, {"c", 16}, {"d", 32}, {"e", 128}, {"m", 64}}));
    // The last value, e, ends at 128 + 4 = 132, which rounded up to a multiple of 16 gives 144.
    EXPECT_EQ(globals.m_Size, 144);

    // The same index as for the Metal blob, since the entries of the two platforms run in
    // parallel.
    const std::vector<std::uint8_t> glesBytes = Entry(built.glesBlob, index);
    auto gles = ReadSubProgramFromBlobEntry(glesBytes.data(), glesBytes.data() + glesBytes.size());
    ASSERT_NE(gles, nullptr);
    EXPECT_TRUE(gles->m_ConstantBuffers.empty());
    // These are a, b, c, d and e. The array d counts once whatever its length, and m is a matrix
    // and so not among them.
    EXPECT_EQ(gles->m_VectorParams.size(), 5u);
}

// A uniform block is a constant buffer of the variants that compile it, its
// members at their std140 offsets; a pass with an "INSTANCING_ON" variant
// can be drawn instanced.
TEST_F(ShaderBuilder, UniformBlocksAreConstantBuffersOfTheVariantsThatHaveThem)
{
    // The block sits behind a compound #if, so it may be reported just for a variant in which the
    // whole condition holds. The #else branch gives the other variant a plain mat4 instead. The
    // members mix scalars, arrays and matrices so that each std140 alignment step shows in the
    // offsets.
    const std::string source = R"(#pragma shader "Test/Blocks"
#pragma subshader
#pragma pass
#pragma multi_compile _ INSTANCING_ON
#ifdef VERTEX
in vec4 in_POSITION0;
#if defined(INSTANCING_ON) && !defined(NOT_DEFINED)
layout(std140) uniform OmbraInstancing_PerDraw
{
    float f;
    vec2 v;
    vec4 c[2];
    mat4 ombra_ObjectToWorldArray[3];
    vec3 t;
};
uniform float ombra_BaseInstanceID;
#define WORLD ombra_ObjectToWorldArray[int(ombra_BaseInstanceID) + gl_InstanceID]
#else
uniform mat4 m;
#define WORLD m
#endif
void main()
{
#ifdef INSTANCING_ON
    gl_Position = WORLD * in_POSITION0 * f + vec4(v, t.x, 0.0) + c[1];
#else
    gl_Position = WORLD * in_POSITION0;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
#endif
)";
    BuiltShader built;
    std::vector<std::string> errors;
    ASSERT_TRUE(Compile(source, built, errors)) << (errors.empty() ? "" : errors[0]);
    const SerializedPass& pass = built.parsedForm.m_SubShaders[0].m_Passes[0];
    // The flag belongs to the pass, not to a variant: one variant with the keyword is enough to
    // set it.
    EXPECT_TRUE(pass.m_HasInstancingVariant);
    const auto& variants = pass.m_Programs[kProgramSlotVertex].m_SubPrograms;
    ASSERT_EQ(variants.size(), 2u);
    struct Platform
    {
        const char* name;
        // A reference, so the rows below view the blobs inside the built shader, which outlives
        // the loop.
        const dynamic_array<std::uint8_t>& blob;
        std::size_t blockIndex;  // where the block is among the entry's buffers
    };
    // The block is expected at position 0 on both platforms. The instanced variant also has the
    // loose uniform ombra_BaseInstanceID, which Metal keeps in a buffer too, so the block has to
    // come ahead of that one.
    for (const Platform& platform : {Platform{"gles", built.glesBlob, 0}, Platform{"metal", built.metalBlob, 0}})
    {
        SCOPED_TRACE(platform.name);
        const std::vector<std::uint8_t> plainBytes = Entry(platform.blob, variants[0].m_BlobIndex);
        auto plain = ReadSubProgramFromBlobEntry(plainBytes.data(), plainBytes.data() + plainBytes.size());
        ASSERT_NE(plain, nullptr);
        // The names are checked, not the number of buffers, because the plain Metal entry still
        // has a buffer for the loose uniform m.
        for (const ConstantBuffer& buffer : plain->m_ConstantBuffers)
            EXPECT_NE(std::string(buffer.m_Name.c_str()), "OmbraInstancing_PerDraw") << "the plain variant has none";

        const std::vector<std::uint8_t> bytes = Entry(platform.blob, variants[1].m_BlobIndex);
        auto instanced = ReadSubProgramFromBlobEntry(bytes.data(), bytes.data() + bytes.size());
        ASSERT_NE(instanced, nullptr);
        ASSERT_FALSE(instanced->m_ConstantBuffers.empty());
        const ConstantBuffer& block = instanced->m_ConstantBuffers[platform.blockIndex];
        EXPECT_STREQ(block.m_Name.c_str(), "OmbraInstancing_PerDraw");
        // The offsets follow from std140: f at 0, v at 8, and c at 16 with two elements of 16
        // bytes. The three matrices start at 48 and take 3 * 64 = 192 bytes, which puts t at 240.
        // As the vectors are listed before the matrices, t comes ahead of the array.
        std::vector<std::pair<std::string, int>> offsets;
        for (const VectorParameter& v : block.m_VectorParams)
            offsets.emplace_back(v.m_Name.c_str(), v.m_Index);
        for (const MatrixParameter& matrix : block.m_MatrixParams)
            offsets.emplace_back(matrix.m_Name.c_str(), matrix.m_Index);
        EXPECT_EQ(offsets, (std::vector<std::pair<std::string, int>>{
                               {"f", 0}, {"v", 8}, {"c", 16}, {"t", 240}, {"ombra_ObjectToWorldArray", 48}}));
        // t is a vec3 and ends at 240 + 12 = 252, rounded up to 256.
        EXPECT_EQ(block.m_Size, 256);
        ASSERT_FALSE(instanced->m_ConstantBufferBindings.empty());
        // The index is 1 on OpenGL ES as well, although that entry has no buffer of its own to
        // keep clear of. Code that binds the block can thus use one number for both platforms.
        EXPECT_EQ(instanced->m_ConstantBufferBindings[0].m_Index, 1) << "buffer 0 is the Metal entry's own";
    }
}

TEST_F(ShaderBuilder, RebuildsAreByteIdenticalAndAnEntryHasItsGoldenBytes)
{
    // Two separate results from the same text, so anything that varies from run to run, such as an
    // uninitialised byte or an unstable order, shows up as a difference.
    BuiltShader first, second;
    std::vector<std::string> errors;
    ASSERT_TRUE(Compile(kFixture, first, errors));
    ASSERT_TRUE(Compile(kFixture, second, errors));
    EXPECT_EQ(Bytes(first.glesBlob), Bytes(second.glesBlob));
    EXPECT_EQ(Bytes(first.metalBlob), Bytes(second.metalBlob));
    // The compressed form is compared too, since equal blobs would not by themselves show that the
    // table built from them is equal.
    EXPECT_EQ(Bytes(first.blobTable.compressedBlob.bytes), Bytes(second.blobTable.compressedBlob.bytes));

    // The Metal fragment entry of the variant without keywords.
    const std::uint32_t index =
        first.parsedForm.m_SubShaders[0].m_Passes[0].m_Programs[kProgramSlotFragment].m_SubPrograms[0].m_BlobIndex;
    // The entry is written out by hand, without the builder's own writer, so that a change of the
    // stored format fails here even if writer and reader change together. Such a change also
    // affects blobs that were stored earlier.
    std::vector<std::uint8_t> expected;
    // Words are little-endian whatever the host: the low byte goes first, so 24 becomes 18 00 00
    // 00 in hexadecimal.
    auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(std::uint8_t(value >> (8 * i)));
    };
    // A string is its length as a word, its characters, then zeros up to the next multiple of 4.
    // "_Color" takes 4 + 6 + 2 = 12 bytes, "$Globals" needs no padding, and an empty string is
    // just a zero word. Padding by the total size works because whatever is written before it ends
    // on a multiple of 4.
    auto text = [&](const char* value) {
        word(std::uint32_t(std::strlen(value)));
        for (const char* c = value; *c != '\0'; ++c)
            expected.push_back(std::uint8_t(*c));
        while (expected.size() % 4 != 0)
            expected.push_back(0);
    };
    word(201609010);  // stamp
    word(24);         // Metal fragment program
    for (int i = 0; i < 4; ++i)
        word(0);  // words the reader skips
    word(0);      // keywords
    // code: the source at 16, the entry point's name, the source
    const char code[] = "\x10\0\0\0xlatMtlMain\0fragment half4 xlatMtlMain();\n";
    // sizeof counts the terminating zero of the literal, which is not part of the code, hence the
    // - 1. The stored length is the unpadded 46. Seven words and this one make 32 bytes, the code
    // ends at 78, and two zeros bring it to 80.
    word(std::uint32_t(sizeof(code) - 1));
    expected.insert(expected.end(), code, code + sizeof(code) - 1);
    while (expected.size() % 4 != 0)
        expected.push_back(0);
    // A fragment program has no vertex inputs, so the map and the channel list are both empty.
    word(0);   // source map
    word(0);   // channel bindings
    // The count includes the nameless first buffer, although the reader returns just "$Globals" in
    // m_ConstantBuffers, as the fixture test shows with its size of 1.
    word(2);   // constant buffers: the program's own values (none), then "$Globals"
    text("");  //   name
    word(0);   //   size
    word(0);   //   parameters
    text("$Globals");
    word(16);  //   size
    word(1);   //   parameters
    // _Color is listed although this variant has no code that uses it: its use is inside the
    // TINT_ON branch, while its declaration is outside. Uniforms count by declaration here.
    text("_Color");
    word(0);  //     type float
    word(1);  //     rows
    word(4);  //     components
    word(0);  //     not a matrix
    word(0);  //     array size
    word(0);  //     offset
    // One binding for the texture and one for the buffer. Each is a name followed by three words,
    // of which the first tells the two kinds apart, 0 for a texture and 1 for a constant buffer.
    word(2);  // bindings
    text("_MainTex");
    word(0);             // texture
    word(0);             // unit
    // Two numbers share this word: the dimension in the low byte and the sampler from bit 8 up.
    // Sampler 3 with dimension 2 would give 0x302.
    word(2 | (0 << 8));  // dimension 2, sampler 0
    text("$Globals");
    word(1);  // constant buffer
    word(0);  // buffer index 0
    word(0);
    EXPECT_EQ(Entry(first.metalBlob, index), expected);
}

TEST_F(ShaderBuilder, GlslErrorsFailTheBuildWithTheirFileAndLine)
{
    std::string broken = kFixture;
    // The pattern begins with "uv = ", so it meets the assignment and not the declaration of the
    // input. The replacement has no line break, which keeps the line numbers of the fixture
    // unchanged.
    broken.replace(broken.find("uv = in_TEXCOORD0;"), std::strlen("uv = in_TEXCOORD0;"), "uv = undeclared;");
    BuiltShader built;
    std::vector<std::string> errors;
    EXPECT_FALSE(Compile(broken, built, errors));
    ASSERT_FALSE(errors.empty());
    // The assignment is on line 23 of the fixture; both variants fail there.
    EXPECT_EQ(errors[0], "Fixture.shader:23: 'undeclared' : undeclared identifier (vertex stage of pass 'MAIN')");
    // The text given to the validator has a #version line in front, and for this variant a #define
    // as well, yet both messages say 23. Its line numbers have to be mapped back to the source
    // file. The error's place in the list is left open, so it is searched for.
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "Fixture.shader:23: 'undeclared' : undeclared identifier (vertex stage of pass 'MAIN', "
                        "keywords TINT_ON)"),
              errors.end());
    // A failed build leaves no partial output: neither the blob nor the platform table holds
    // anything, though the fragment stage is valid.
    EXPECT_TRUE(built.glesBlob.empty());
    EXPECT_TRUE(built.blobTable.platforms.empty());
}

TEST_F(ShaderBuilder, AMissingValidatorFailsNamingItsPackage)
{
    ShaderBuildOptions options;
    options.validator = "ombra-no-such-validator";
    BuiltShader built;
    std::vector<std::string> errors;
    EXPECT_FALSE(Compile(kFixture, built, errors, options));
    // The fixture has four stage texts to validate, two stages in two variants, but a validator
    // that cannot be started is reported once and not four times.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("install the Debian package glslang-tools"), std::string::npos) << errors[0];
}

// The validator runs once per program, stage and text in a process; one
// that could not be started is tried again. A stand-in validator counts its
// runs in a file of its own temporary folder.
TEST_F(ShaderBuilder, TheValidatorRunsOncePerProgramStageAndText)
{
    // The process id keeps test processes that run at the same time out of one another's counts.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-validator-count-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string counter = (folder / "runs").string();
    const std::string validator = (folder / "count-and-pass").string();
    {
        // The inner scope closes the stream before the script is run. Until then its text may
        // still be in the buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(validator);
        script << "#!/bin/sh\necho run >> '" << counter << "'\nexit 0\n";
    }
    // A file made by ofstream has no execute permission, so without this line the validator could
    // not be started.
    std::filesystem::permissions(validator, std::filesystem::perms::owner_all);
    // Each start of the script appends one line, so the number of newlines is the number of runs.
    // If the file does not exist yet, the stream yields nothing and the count is 0.
    const auto runs = [&] {
        std::ifstream file(counter);
        return int(std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
    };

    EXPECT_TRUE(ValidateGlslStage(validator, GlslStage::Vertex, "void main() {}").ok);
    EXPECT_TRUE(ValidateGlslStage(validator, GlslStage::Vertex, "void main() {}").ok);
    EXPECT_EQ(runs(), 1) << "the same text again is answered from the first run";
    EXPECT_TRUE(ValidateGlslStage(validator, GlslStage::Fragment, "void main() {}").ok);
    // Differs from the first text by one space within the braces. The comparison is of characters,
    // not of meaning, so this is a new question.
    EXPECT_TRUE(ValidateGlslStage(validator, GlslStage::Vertex, "void main() { }").ok);
    EXPECT_EQ(runs(), 3) << "another stage or another text runs the validator";

    const std::string missing = (folder / "not-there-yet").string();
    EXPECT_TRUE(ValidateGlslStage(missing, GlslStage::Vertex, "void main() {}").validatorMissing);
    // The copy takes the permissions along, so the path that could not be started a moment ago now
    // names a program that can. An answer remembered from the failed try would still say
    // validatorMissing.
    std::filesystem::copy_file(validator, missing);
    EXPECT_TRUE(ValidateGlslStage(missing, GlslStage::Vertex, "void main() {}").ok)
        << "a program that could not be started is tried again";
    // The fourth run is for a stage and text already answered under the other path, which shows
    // that the program's path is part of the question.
    EXPECT_EQ(runs(), 4);
    std::filesystem::remove_all(folder);
}

// Answers kept in a cache folder serve the next process: a stand-in
// validator counts its runs and fails texts that say "bad". A damaged file,
// a changed program or a folder that cannot be written runs the validator
// again, and gives its answer.
TEST_F(ShaderBuilder, AnswersKeptInACacheFolderAreReusedWhileWholeAndFromTheSameProgram)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("ombra-validator-cache-" + std::to_string(::getpid()));
    // A process id can come round again, and a folder left under the same name would bring old
    // counts and kept answers into this run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string counter = (folder / "runs").string();
    const std::string validator = (folder / "count-and-judge").string();
    const std::string cache = (folder / "cache").string();
    // Rewrites the script with extra lines in it, which changes the program without changing its
    // verdicts. The script searches its third argument, so it depends on the validator being
    // called with the text's file in that place.
    const auto writeValidator = [&](const char* extra) {
        std::ofstream script(validator, std::ios::trunc);
        script << "#!/bin/sh\necho run >> '" << counter << "'\n"
               << extra
               << "if grep -q bad \"$3\"; then echo \"ERROR: 0:1: 'bad' : undeclared identifier\"; exit 1; fi\n"
                  "exit 0\n";
        script.close();
        fs::permissions(validator, fs::perms::owner_all);
    };
    writeValidator("");
    const auto runs = [&] {
        std::ifstream file(counter);
        return int(std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
    };
    // This goes through the cache folder on each call. The damage rounds below count on that: an
    // answer remembered in memory would hide a damaged file, and the run counts would not rise.
    const auto validate = [&](GlslStage stage, const std::string& text, const std::string& where) {
        return ValidateGlslStageThroughCache(validator, stage, text, where);
    };
    const std::string good = "void main() {}";
    const std::string bad = "void main() { bad = 1; }";
    // The line break is the one echo adds. Output is expected unchanged, both straight from the
    // validator and from the cache.
    const std::string error = "ERROR: 0:1: 'bad' : undeclared identifier\n";

    EXPECT_TRUE(validate(GlslStage::Vertex, good, cache).ok);
    EXPECT_TRUE(validate(GlslStage::Vertex, good, cache).ok);
    EXPECT_EQ(runs(), 1) << "the kept answer serves the same question";
    const GlslValidation failed = validate(GlslStage::Vertex, bad, cache);
    const GlslValidation keptFailure = validate(GlslStage::Vertex, bad, cache);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(keptFailure.ok);
    EXPECT_EQ(failed.output, error);
    EXPECT_EQ(keptFailure.output, error);
    EXPECT_TRUE(validate(GlslStage::Fragment, good, cache).ok);
    // The three runs are the good vertex text, the bad vertex text and the good fragment text; the
    // two repeated calls add none.
    EXPECT_EQ(runs(), 3) << "a failure is kept too; another stage is another question";

    // Each kept file damaged in turn: the validator runs again, answers, and
    // its answer is kept again.
    struct Damage
    {
        const char* name;
        std::string (*apply)(const std::string& bytes);
    };
    const Damage damages[] = {
        {"emptied", [](const std::string&) { return std::string(); }},
        {"last byte cut", [](const std::string& b) { return b.substr(0, b.size() - 1); }},
        {"a byte added", [](const std::string& b) { return b + "x"; }},
        {"question cut", [](const std::string& b) { return b.substr(0, b.size() / 3); }},
        // Both texts end with the brace; the answer's flag follows it.
        {"answer flag garbled",
         [](const std::string& b) {
             std::string d = b;
             d[d.rfind('}') + 1] = '7';
             return d;
         }},
    };
    for (const Damage& damage : damages)
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(cache))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            // The whole file is read and closed before it is opened again with trunc, which
            // empties it. The extra parentheses around the first iterator keep the line from being
            // parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << damage.apply(bytes);
        }
        // Counted afresh in each round, as the runs add up over the test. Three questions were
        // damaged, so three runs are due; the repeated call after them must add none.
        const int before = runs();
        EXPECT_TRUE(validate(GlslStage::Vertex, good, cache).ok) << damage.name;
        EXPECT_EQ(validate(GlslStage::Vertex, bad, cache).output, error) << damage.name;
        EXPECT_TRUE(validate(GlslStage::Fragment, good, cache).ok) << damage.name;
        EXPECT_EQ(runs(), before + 3) << damage.name;
        EXPECT_TRUE(validate(GlslStage::Vertex, good, cache).ok) << damage.name;
        EXPECT_EQ(runs(), before + 3) << damage.name << ": the answer written again serves the next call";
    }

    // "true" does nothing in a shell, so the answers stay the same and just the program's file
    // differs. Kept answers have to be tied to the program that gave them, or an upgraded
    // validator would go on giving its old verdicts.
    writeValidator("true\n");
    const int beforeChange = runs();
    EXPECT_TRUE(validate(GlslStage::Vertex, good, cache).ok);
    EXPECT_EQ(runs(), beforeChange + 1) << "a changed program answers anew";

    // "runs" is an ordinary file, so no folder can be made beneath it. This holds for the root
    // user too, whom missing write permissions would not stop.
    const std::string blocked = (folder / "runs").string();
    const int beforeBlocked = runs();
    EXPECT_TRUE(validate(GlslStage::Vertex, good, blocked + "/cache").ok);
    EXPECT_EQ(validate(GlslStage::Vertex, bad, blocked + "/cache").output, error);
    EXPECT_TRUE(validate(GlslStage::Vertex, good, blocked + "/cache").ok);
    // All three calls run the validator, the repeated good text included, so a folder that fails
    // costs time but not the right answer.
    EXPECT_EQ(runs(), beforeBlocked + 3) << "a folder that cannot be made keeps nothing";

    const std::string missing = (folder / "not-there").string();
    const std::string missingCache = (folder / "missing-cache").string();
    // Keeping this result would make the absence permanent: a validator installed later would be
    // answered for from the cache.
    EXPECT_TRUE(ValidateGlslStageThroughCache(missing, GlslStage::Vertex, good, missingCache).validatorMissing);
    EXPECT_FALSE(fs::exists(missingCache)) << "a program that could not be started leaves no answer";
    fs::remove_all(folder);
}

TEST_F(ShaderBuilder, ShaderPathsStayInsideTheAssetsFolder)
{
    // A path that climbs out at once, an absolute one, one that starts inside but goes down one
    // folder and up two, and an empty one.
    for (const char* path : {"../Shaders/Standard.shader", "/etc/passwd", "Shaders/../../x.shader", ""})
    {
        SCOPED_TRACE(path);
        BuiltShader built;
        std::vector<std::string> errors;
        EXPECT_FALSE(CompileShaderFile(OMBRA_ASSETS_FOLDER, path, ShaderBuildOptions(), built, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("must stay inside the assets folder"), std::string::npos);
    }
}

// A link inside the folder that leads out of it is refused too; what stands
// where a source should and is no regular file of a source's size is
// refused at once (a FIFO is never waited on, a 3 GB file never read).
TEST_F(ShaderBuilder, SourcesAreReadOnlyFromRegularFilesInsideTheFolder)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-shader-sources-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The path itself has no ".." and is not absolute, so a check of its text alone would let it
    // through. The link has to be resolved before the place is judged.
    std::filesystem::create_symlink("/etc/passwd", folder / "escape.shader");
    {
        BuiltShader built;
        std::vector<std::string> errors;
        EXPECT_FALSE(CompileShaderFile(folder.string(), "escape.shader", ShaderBuildOptions(), built, errors));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "escape.shader: a shader path must stay inside the assets folder (it leads out through a "
                             "link)");
    }
    const std::string fifo = (folder / "fifo.shader").string();
    // Opening a FIFO for reading normally waits until someone opens it for writing, so a reader
    // that opened first and checked later would hang this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (folder / "big.shader").string();
    std::ofstream(big) << "x";
    // The value is widened before the shift because 3 << 30 does not fit a 32-bit int. It gives
    // the 3221225472 bytes in the message below. The limit named there, 4194304, is 4 MiB.
    std::filesystem::resize_file(big, std::uintmax_t(3) << 30);
    const std::string missing = (folder / "missing.shader").string();
    struct Row
    {
        std::string path;
        std::string error;
    };
    const Row rows[] = {
        {fifo, fifo + ": cannot be read: " + fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero: cannot be read: /dev/zero is not a regular file"},
        {big, big + ": cannot be read: " + big + " holds 3221225472 bytes, more than the 4194304 it may"},
        {missing, missing + ": cannot be read: there is no such file"},
    };
    for (const Row& row : rows)
    {
        std::string text;
        std::vector<std::string> errors;
        // The path is passed both as the file to read and as the name for messages, so it can
        // appear twice in one error: in front as the name, and again within the reason.
        EXPECT_FALSE(ReadShaderSource(row.path, row.path, text, errors)) << row.path;
        // Compares the whole list, so a second error beside the expected one fails the row as
        // well.
        EXPECT_EQ(errors, std::vector<std::string>{row.error});
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ShaderBuilder, EveryShaderOfTheAssetsCompiles)
{
    int count = 0;
    // Lists the folder itself and not its subfolders, so a shader placed deeper is not covered by
    // this test.
    for (const auto& file : std::filesystem::directory_iterator(std::string(OMBRA_ASSETS_FOLDER) + "/Shaders"))
    {
        if (file.path().extension() != ".shader")
            continue;
        SCOPED_TRACE(file.path().filename().string());
        BuiltShader built;
        std::vector<std::string> errors;
        // The path is given relative to the assets folder, as CompileShaderFile refuses absolute
        // ones.
        EXPECT_TRUE(CompileShaderFile(OMBRA_ASSETS_FOLDER, "Shaders/" + file.path().filename().string(),
                                      ShaderBuildOptions(), built, errors))
            << (errors.empty() ? "" : errors[0]);
        ++count;
    }
    // A folder without shaders would pass the loop with nothing checked; this makes such an empty
    // run fail.
    EXPECT_GT(count, 0);
}
}  // namespace shader_builder_tests
