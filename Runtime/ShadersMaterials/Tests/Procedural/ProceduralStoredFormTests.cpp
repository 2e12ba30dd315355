// The stored forms of procedural materials and textures: annotated golden
// bytes in both byte orders, the type trees, checked reads of older and
// sparser layouts (the size, mipmap, flag and loading-behaviour
// normalisations), the input flags, the altered-textures set, the texture
// format rule, bounded counts and reference remapping.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/ShadersMaterials/Tests/Procedural/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace procedural_stored_form_tests
{
using namespace procedural_test;

// Little-endian or byte-swapped pieces of golden bytes.
class Golden
{
public:
    // With swapped set, the multi-byte values are appended in reversed byte order, which gives the
    // big-endian form of the same data. The appending methods return the object, so a layout can
    // be written as one chain in stream order.
    explicit Golden(bool swapped) : m_Swapped(swapped) {}
    Golden& Word(uint32_t value)
    {
        m_Bytes.Word(m_Swapped ? __builtin_bswap32(value) : value);
        return *this;
    }
    // The bits are copied into an integer first, because the swap must act on the bit pattern and
    // not on the number. For example 0.5f is 0x3F000000.
    Golden& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Word(bits);
    }
    // All eight bytes are reversed as one value; swapping the two 32-bit halves separately would
    // leave them in the wrong order.
    Golden& Long(uint64_t value)
    {
        m_Bytes.Long(int64_t(m_Swapped ? __builtin_bswap64(value) : value));
        return *this;
    }
    // Single bytes have no byte order, so they are the same in both forms.
    Golden& Byte(uint8_t value)
    {
        m_Bytes.Byte(value);
        return *this;
    }
    Golden& Pad(size_t count)
    {
        m_Bytes.Pad(count);
        return *this;
    }
    // A text is its length, its bytes and filler up to a multiple of four. "Proto" takes 4 + 5 + 3
    // = 12 bytes. The outer remainder keeps a length that is already a multiple of four, such as
    // that of "Time", from gaining four filler bytes, and an empty text is just its length word.
    Golden& Text(const std::string& text)
    {
        Word(uint32_t(text.size()));
        m_Bytes.Raw(text.data(), text.size());
        return Pad((4 - text.size() % 4) % 4);
    }
    // A reference takes 12 bytes: a 32-bit file id and a 64-bit zero. The offsets summed in the
    // tests below count on this.
    Golden& Reference(uint32_t fileID) { return Word(fileID).Long(0); }
    // The result refers to the builder's own bytes, so it must be copied if it is to outlive the
    // builder.
    const Bytes& Get() const { return m_Bytes; }

private:
    bool m_Swapped;
    Bytes m_Bytes;
};

// The two static builders give complete stored objects as annotated bytes. Their defaults are
// values that a read leaves unchanged, so a read followed by a write must return exactly the same
// bytes. Tests of the normalisations pass other values through the parameters.
class ProceduralStoredForm : public ProceduralTest
{
protected:
    // A material named "M" without shader, then: size 8 x 10, mipmaps, one
    // texture (file id 7), flags 0x1004, loading behaviour 4, package 5, one
    // input, prototype "Proto", rate 42, hash bytes 0..15.
    static Bytes MaterialBytes(bool swapped, uint32_t inputFlags = 0x18, const std::string& prototype = "Proto")
    {
        Golden g(swapped);
        g.Text("M");                               // m_Name
        g.Reference(0);                            // m_Shader
        g.Text("");                                // m_ShaderKeywords
        g.Word(4);                                 // m_LightmapFlags
        g.Byte(0).Byte(0).Pad(2);                  // m_EnableInstancingVariants, m_DoubleSidedGI, align
        // All bits are set, so this word looks the same in both byte orders.
        g.Word(0xFFFFFFFFu);                       // m_CustomRenderQueue -1
        g.Word(0);                                 // stringTagMap
        g.Word(0);                                 // disabledShaderPasses
        g.Word(0).Word(0).Word(0);                 // m_SavedProperties: m_TexEnvs, m_Floats, m_Colors
        g.Word(8).Word(10);                        // m_Width, m_Height
        g.Byte(1).Pad(3);                          // m_GenerateMipmaps, align
        g.Word(1).Reference(7);                    // m_Textures: one PPtr<ProceduralTexture>
        g.Word(0x1004);                            // m_Flags: readable, animated
        g.Word(4);                                 // m_LoadingBehavior
        g.Reference(5);                            // m_SubstancePackage
        g.Word(1);                                 // m_Inputs: one SubstanceInput
        g.Text("$time").Text("Time");              //   name, label
        g.Text("").Text("");                       //   group, visibleIf
        g.Word(1);                                 //   type
        g.Float(0.5f).Float(0).Float(0).Float(0);  // value.scalar[0..3]
        g.Reference(0);                            //   value.texture
        g.Word(0).Word(2).Word(77);                //   internalType, internalIndex, internalIdentifier
        g.Word(1).Text("t");                       //   componentLabels
        g.Float(0.0f).Float(100.0f).Float(0.5f);   // minimum, maximum, step
        // The default 0x18 already has bit 3 set and bit 2 clear, so normalising the flags after a
        // read does not alter it.
        g.Word(inputFlags);                        //   flags
        // The elements are in ascending order, as a write puts them; any other order would break
        // the comparison after writing back.
        g.Word(2).Word(3).Word(5);                 //   alteredTexturesUID: {3, 5}
        g.Word(1).Word(2).Text("two");             //   enumValues: {2, "two"}
        // An empty name here is replaced by the object's name during a read, which is why a test
        // can pass its own text.
        g.Text(prototype);                         // m_PrototypeName
        g.Word(42);                                // m_AnimationUpdateRate
        // The copy lets the hash be appended outside the builder, as plain bytes for either byte
        // order.
        Bytes bytes = g.Get();
        for (uint8_t i = 0; i < 16; ++i)  // m_Hash: bytes[0..15], never swapped
            bytes.Byte(i);
        return bytes;
    }

    // A texture named "T": material file id 3, output 201 of type 2, no alpha
    // source (grayscale), 1 mip, the Format given, default settings, three
    // baked bytes (1 x 1 RGB24) padded, current parameters 4 x 4 RGBA32,
    // lightmap format 0, colour space 1.
    static Bytes TextureBytes(bool swapped, uint32_t format = 1)
    {
        Golden g(swapped);
        g.Text("T");                               // m_Name
        g.Reference(3);                            // m_SubstanceMaterial
        g.Long(0x000000C9000000C9ull);             // m_SubstanceTextureUID: package 201, linked 201
        g.Word(2).Word(0);                         // Type, AlphaSource
        g.Long(0);                                 // m_AlphaSourceUID
        g.Byte(1).Byte(0).Pad(2);                  // AlphaSourceIsGrayscale, m_AlphaSourceIsInverted, align
        // The default format 1 lies within 0 to 3, so reading keeps it.
        g.Word(1).Word(format);                    // m_Mipmaps, Format
        g.Word(1).Word(1).Float(0.0f).Word(0);     // m_TextureSettings: filter, aniso, mip bias, wrap
        // The count is 3, and one filler byte brings the data back to a multiple of four before
        // the next word.
        g.Word(3).Byte(7).Byte(8).Byte(9).Pad(1);  // m_BakedData, align
        g.Word(1).Word(1).Word(1).Word(3);         // m_BakedParameters
        g.Word(4).Word(4).Word(1).Word(4);         // m_TextureParameters
        g.Word(0).Word(1);                         // m_LightmapFormat, m_ColorSpace
        return g.Get();
    }

    // The flag must match the one the bytes were built with, because the stream itself does not
    // tell the reader its byte order.
    template <class T>
    T* ReadIn(bool swapped, const Bytes& bytes)
    {
        auto* object = Make<T>();
        if (swapped)
            Read<BinaryReadSwappedTransfer>(*object, bytes.Array());
        else
            Read<BinaryReadTransfer>(*object, bytes.Array());
        return object;
    }
};

TEST_F(ProceduralStoredForm, MaterialGoldenBytesReadInBothByteOrdersAndWriteBackTheSame)
{
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
        auto* material = ReadIn<ProceduralMaterial>(swapped, MaterialBytes(swapped));
        EXPECT_STREQ(material->GetName(), "M");
        EXPECT_EQ(material->GetWidth(), 8);
        EXPECT_EQ(material->GetHeight(), 10);
        EXPECT_TRUE(material->GetGenerateMipmaps());
        // The check must stop the test here, since the next line indexes the first element.
        ASSERT_EQ(material->GetTextures().size(), 1u);
        EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), 7);
        EXPECT_EQ(material->GetFlags(), 0x1004u);
        EXPECT_EQ(material->GetLoadingBehavior(), 4);
        EXPECT_EQ(material->GetPackage().instanceID, 5);
        const ProceduralMaterialData& data = material->GetData();
        ASSERT_EQ(data.inputs.size(), 1u);
        const SubstanceInput& input = data.inputs[0];
        EXPECT_EQ(input.name, "$time");
        EXPECT_EQ(input.label, "Time");
        EXPECT_EQ(input.value.scalar[0], 0.5f);
        EXPECT_EQ(input.internalIndex, 2u);
        EXPECT_EQ(input.internalIdentifier, 77u);
        ASSERT_EQ(input.componentLabels.size(), 1u);
        EXPECT_EQ(input.componentLabels[0], "t");
        EXPECT_EQ(input.maximum, 100.0f);
        EXPECT_EQ(input.step, 0.5f);
        EXPECT_EQ(input.flags, 0x18u);
        EXPECT_EQ(input.alteredTexturesUID, (std::set<uint32_t>{3, 5}));
        ASSERT_EQ(input.enumValues.size(), 1u);
        EXPECT_EQ(input.enumValues[0].text, "two");
        EXPECT_EQ(data.prototypeName, "Proto");
        EXPECT_EQ(material->GetAnimationUpdateRate(), 42);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(data.hash.Bytes()[i], i);

        // Writing uses the little-endian form for both passes, so the swapped pass compares with
        // the unswapped bytes too. A field that was read without being swapped would show up here.
        EXPECT_EQ(ToVector(Write(*material)), MaterialBytes(false).Get());
    }
}

TEST_F(ProceduralStoredForm, TextureGoldenBytesReadInBothByteOrdersAndWriteBackTheSame)
{
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
        auto* texture = ReadIn<ProceduralTexture>(swapped, TextureBytes(swapped));
        const ProceduralOutputDescriptor& output = texture->GetOutput();
        EXPECT_EQ(texture->GetMaterialReference().GetInstanceID(), 3);
        EXPECT_EQ(output.GetPackageID(), 201u);
        EXPECT_EQ(output.type, 2);
        EXPECT_TRUE(output.alphaSourceIsGrayscale);
        EXPECT_EQ(output.format, 1);
        EXPECT_EQ(texture->GetBakedData().size(), 3u);
        EXPECT_EQ(texture->GetBakedParameters(), (TextureParameters{1, 1, 1, 3}));
        EXPECT_EQ(texture->GetTextureParameters(), (TextureParameters{4, 4, 1, 4}));
        EXPECT_EQ(texture->GetColorSpace(), 1);
        // As with the material, the expected bytes are the unswapped ones in both passes.
        EXPECT_EQ(ToVector(Write(*texture)), TextureBytes(false).Get());
    }
}

TEST_F(ProceduralStoredForm, TheTypeTreesNameTheFieldsInOrder)
{
    // The head must be the very start of the printed tree. The fields are a selection in stream
    // order, and other lines may lie between them.
    struct Case
    {
        Object* object;
        const char* head;
        std::vector<const char*> fields;
    };
    // Array elements are printed one by one with their index, so "float scalar[3]" is the last of
    // four and "UInt8 bytes[15]" the last of sixteen.
    const Case cases[] = {
        {Make<ProceduralMaterial>(),
         "ProceduralMaterial Base v6\n",
         {"PPtr<Shader> m_Shader",
          "OmbraPropertySheet m_SavedProperties v3",
          "int m_Width",
          "int m_Height",
          "bool m_GenerateMipmaps",
          "vector m_Textures",
          "PPtr<ProceduralTexture> data",
          "unsigned int m_Flags",
          "int m_LoadingBehavior",
          "PPtr<SubstanceArchive> m_SubstancePackage",
          "vector m_Inputs",
          "SubstanceInput data",
          "string name",
          "string visibleIf",
          "SubstanceValue value",
          "float scalar[3]",
          "PPtr<Texture2D> texture",
          "unsigned int internalIdentifier",
          "vector componentLabels",
          "float step",
          "unsigned int flags",
          "set alteredTexturesUID",
          "vector enumValues",
          "SubstanceEnumItem data",
          "string m_PrototypeName",
          "int m_AnimationUpdateRate",
          "Hash128 m_Hash",
          "UInt8 bytes[15]"}},
        {Make<ProceduralTexture>(),
         "ProceduralTexture Base\n",
         {"string m_Name", "PPtr<ProceduralMaterial> m_SubstanceMaterial", "UInt64 m_SubstanceTextureUID", "int Type",
          "int AlphaSource", "UInt64 m_AlphaSourceUID", "bool AlphaSourceIsGrayscale", "bool m_AlphaSourceIsInverted",
          "int m_Mipmaps", "int Format", "GLTextureSettings m_TextureSettings", "vector m_BakedData",
          "TextureParameters m_BakedParameters", "int textureFormat", "TextureParameters m_TextureParameters",
          "int m_LightmapFormat", "int m_ColorSpace"}},
    };
    for (const Case& c : cases)
    {
        const std::string shape = TypeTreeShape(TreeOf(*c.object), kShapeVersion);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(shape.rfind(c.head, 0), 0u) << shape;
        size_t position = 0;
        for (const char* field : c.fields)
        {
            // The leading space and the closing newline tie the match to a whole type and name, so
            // a longer name that merely begins with the field's name is not taken for it.
            const size_t found = shape.find(std::string(" ") + field + "\n", position);
            ASSERT_NE(found, std::string::npos) << field << " in\n" << shape;
            // The next search begins at this match, so a field that stands earlier in the tree
            // than its predecessor in the list is not found.
            position = found;
        }
        // The old size field is accepted in checked reads, but it is no longer part of the layout.
        EXPECT_EQ(shape.find("m_MaximumSize"), std::string::npos);
    }
}

// Older and sparser layouts of the material, for checked reads.
struct StoredLayout
{
    // The type name is that of the real material, so the tree made from this struct passes as the
    // stored form of one.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ProceduralMaterial")
    int version = 6;
    // The four switches choose which fields are transferred and are not stored themselves. A field
    // that is left out is missing from both the tree and the data.
    bool withMaximumSize = false;
    bool withSize = false;
    bool withMipmaps = false;
    bool withBehavior = false;
    int32_t m_MaximumSize = 512;
    // Width and height differ from each other, so a read that mixed them up would be noticed.
    int32_t m_Width = 6;
    int32_t m_Height = 7;
    bool m_GenerateMipmaps = false;
    // Bits 0 and 17 are set, and the cases below expect both to be gone after a read.
    uint32_t m_Flags = 0x20001;
    int32_t m_LoadingBehavior = 2;
};

// The version is set before the fields. The flags are the one field stored in every layout.
template <class TransferFunction>
void StoredLayout::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(version);
    if (withMaximumSize)
        TRANSFER(m_MaximumSize);
    if (withSize)
    {
        TRANSFER(m_Width);
        TRANSFER(m_Height);
    }
    if (withMipmaps)
        TRANSFER(m_GenerateMipmaps);
    TRANSFER(m_Flags);
    if (withBehavior)
        TRANSFER(m_LoadingBehavior);
}

TEST_F(ProceduralStoredForm, CheckedReadsNormaliseOlderAndSparserLayouts)
{
    struct Case
    {
        const char* name;
        StoredLayout stored;
        int width, height;
        bool mipmaps;
        uint32_t flags;
        int behavior;
    };
    // The booleans follow the order of the fields in the stream: maximum size, sizes, mipmaps,
    // behaviour.
    auto layout = [](int version, bool maximumSize, bool size, bool mipmaps, bool behavior) {
        StoredLayout stored;
        stored.version = version;
        stored.withMaximumSize = maximumSize;
        stored.withSize = size;
        stored.withMipmaps = mipmaps;
        stored.withBehavior = behavior;
        return stored;
    };
    // In the first case the single maximum size 512 becomes both width and height. What a layout
    // leaves out takes a default: 9 for each size, true for mipmaps and 1 for the behaviour. The
    // stored flags 0x20001 come out as 0 in all three cases.
    const Case cases[] = {
        {"version 2 with m_MaximumSize", layout(2, true, false, false, false), 512, 512, true, 0, 1},
        {"version 6 with the sizes and mipmaps off", layout(6, false, true, true, false), 6, 7, false, 0, 1},
        {"flags 0x20001 and behaviour 2", layout(6, false, false, false, true), 9, 9, true, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* material = Make<ProceduralMaterial>();
        // The sparse layouts hold no name, so this one stays in place and is the one the prototype
        // name falls back to.
        material->SetName("Stored");
        // The table is const, while transferring needs an object it may change, so a copy is used.
        StoredLayout stored = c.stored;
        CheckedRead(*material, TreeOfValue(stored, "ProceduralMaterial"), Write(stored));
        EXPECT_EQ(material->GetWidth(), c.width);
        EXPECT_EQ(material->GetHeight(), c.height);
        EXPECT_EQ(material->GetGenerateMipmaps(), c.mipmaps);
        EXPECT_EQ(material->GetFlags(), c.flags);
        EXPECT_EQ(material->GetLoadingBehavior(), c.behavior);
        EXPECT_EQ(material->GetData().prototypeName, "Stored");  // none stored: the object's name

        // Written back, the sizes are m_Width and m_Height.
        auto* copy = Make<ProceduralMaterial>();
        Read<BinaryReadTransfer>(*copy, Write(*material));
        EXPECT_EQ(copy->GetWidth(), c.width);
        EXPECT_EQ(copy->GetHeight(), c.height);
    }
}

TEST_F(ProceduralStoredForm, WritingKeepsBit17InTheDataAndClearsItInTheObject)
{
    auto* material = ReadIn<ProceduralMaterial>(false, MaterialBytes(false));
    // 0x21004 is bit 17 (0x20000) on top of the 0x1004 that was read.
    material->SetFlags(0x21004);
    const dynamic_array<uint8_t> written = Write(*material);
    // The write leaves bit 17 in the stream but takes it out of the object, so the object must be
    // checked after writing.
    EXPECT_EQ(material->GetFlags(), 0x1004u);
    auto* copy = Make<ProceduralMaterial>();
    {
        // The written value: read it back with a plain read of the same layout.
        MemoryCacheReader cacher(written);
        BinaryReadTransfer transfer(0, kMemTest);
        transfer.SetCacheReader(cacher, 0, written.size());
        copy->VirtualTransfer(transfer);
        transfer.GetCacheReader().End();
    }
    EXPECT_EQ(copy->GetFlags(), 0x1004u);  // reads clear it again
    // The terms follow MaterialBytes field by field: 8 for the name, 12 for the shader reference
    // and so on, up to 16 for the texture count and its one reference. They add up to 84, where
    // m_Flags starts. A new field before the flags changes this sum.
    const size_t flagsOffset = 4 + 4 + 12 + 4 + 4 + 4 + 4 + 4 + 4 + 12 + 8 + 4 + 16;
    // The raw word has to be looked at, because a read into an object clears the bit and would
    // hide it.
    EXPECT_EQ(ReadAt<uint32_t>(written, flagsOffset), 0x21004u);
}

TEST_F(ProceduralStoredForm, AnEmptyPrototypeNameBecomesTheObjectsName)
{
    auto* material = Make<ProceduralMaterial>();
    material->SetName("Named");
    // The name set above is replaced by the stored "M" before the prototype name is filled in, so
    // the fallback sees "M" and not "Named".
    Read<BinaryReadTransfer>(*material, MaterialBytes(false, 0x18, "").Array());
    EXPECT_EQ(material->GetData().prototypeName, "M");  // the stored m_Name came first

    // This repeats the empty case for writing, where the fallback changes the object although the
    // stream keeps the empty text.
    material->GetData().prototypeName.clear();
    material->SetName("Written");
    const dynamic_array<uint8_t> written = Write(*material);
    EXPECT_EQ(material->GetData().prototypeName, "Written");
    // The stream kept the empty text: another object reads its own name.
    auto* copy = Make<ProceduralMaterial>();
    Read<BinaryReadTransfer>(*copy, written);
    EXPECT_EQ(copy->GetData().prototypeName, "Written");
    // "Written" takes 8 bytes with its filler and "M" takes 4, hence 4 more. Had the prototype
    // name been stored as well, the data would have grown by another 8.
    EXPECT_EQ(written.size(), MaterialBytes(false, 0x18, "").Get().size() + 4);  // "Written" over "M"
}

TEST_F(ProceduralStoredForm, InputFlagsAreNormalisedAfterEveryRead)
{
    struct Case
    {
        uint32_t stored;
        uint32_t loaded;
    };
    // Reading clears bit 2 and sets bit 3. So 4 loses its only bit and becomes 8, 0x12 gains 8 and
    // becomes 0x1A, and 0x1F loses 4 and becomes 0x1B.
    const Case cases[] = {{4, 8}, {1, 9}, {0, 8}, {0xC, 8}, {0x12, 0x1A}, {0x1F, 0x1B}};
    for (const Case& c : cases)
    {
        SubstanceInput input;
        input.flags = c.stored;
        // The flags are stored as given, not normalised. The altered textures and the enum values
        // that follow are empty and take one 4-byte count each, so the flags start 12 bytes before
        // the end.
        const dynamic_array<uint8_t> bytes = Write(input);
        SubstanceInput plain;
        EXPECT_TRUE(ReadStored<BinaryReadTransfer>(plain, bytes));
        EXPECT_EQ(plain.flags, c.loaded) << "stored " << c.stored;
        SubstanceInput swapped;
        // The data is written in swapped order as well, so this reader meets the same value as the
        // plain one.
        EXPECT_TRUE(ReadStored<BinaryReadSwappedTransfer>(swapped, Write(input, kSwapEndianess)));
        EXPECT_EQ(swapped.flags, c.loaded) << "stored " << c.stored;
        // The third path matches fields through a type tree and must apply the same rule.
        SubstanceInput checked;
        CheckedReadFrom(checked, input, "SubstanceInput");
        EXPECT_EQ(checked.flags, c.loaded) << "stored " << c.stored;
        // Writes store the flags as they are.
        EXPECT_EQ(ReadAt<uint32_t>(Write(plain), bytes.size() - 12), c.loaded);
    }
}

// A std::set cannot hold duplicates or keep an unsorted order, so the list supplies such data for
// the stream while the set receives what is read.
struct StoredSet
{
    DECLARE_SERIALIZE(StoredSet)
    std::vector<uint32_t> values;
    std::set<uint32_t> set;
};

template <class TransferFunction>
void StoredSet::Transfer(TransferFunction& transfer)
{
    // A filled list is written as it stands, under the field name and type that the set uses.
    // Reads, and writes with an empty list, go through the set's own transfer.
    if (transfer.IsWriting() && !values.empty())
        transfer.TransferWithTypeString(values, "alteredTexturesUID", "set", kNoTransferFlags);
    else
        TransferStoredSet(set, "alteredTexturesUID", transfer);
}

TEST_F(ProceduralStoredForm, ASetMergesDuplicatesAndWritesInAscendingOrder)
{
    StoredSet stored;
    // The stream gets three elements, 5, 3 and 5, including the duplicate.
    stored.values = {5, 3, 5};
    const dynamic_array<uint8_t> bytes = Write(stored);
    StoredSet read;
    EXPECT_TRUE(ReadStored<BinaryReadTransfer>(read, bytes));
    EXPECT_EQ(read.set, (std::set<uint32_t>{3, 5}));
    // The list in this object is empty, so the write takes the set path.
    const dynamic_array<uint8_t> again = Write(read);
    // That is a 4-byte count and two 4-byte elements. The check also guards the reads at offsets 4
    // and 8.
    ASSERT_EQ(again.size(), 12u);
    EXPECT_EQ(ReadAt<uint32_t>(again, 0), 2u);
    EXPECT_EQ(ReadAt<uint32_t>(again, 4), 3u);
    EXPECT_EQ(ReadAt<uint32_t>(again, 8), 5u);
}

TEST_F(ProceduralStoredForm, ATextureFormatOutsideZeroToThreeLoadsAsZero)
{
    // The last value reads as -1 in a signed field, so the lower bound is tested as well as the
    // upper one.
    const struct
    {
        uint32_t stored;
        int32_t loaded;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases)
        for (const bool swapped : {false, true})
        {
            auto* texture = ReadIn<ProceduralTexture>(swapped, TextureBytes(swapped, c.stored));
            EXPECT_EQ(texture->GetOutput().format, c.loaded) << c.stored;
        }
    // Writes (and type trees) apply it too, after the field.
    auto* texture = Make<ProceduralTexture>();
    // The value is set directly in the object, so no read has had the chance to correct it.
    texture->GetOutput().format = 9;
    // The written bytes are not needed; what counts is the change the write makes to the object.
    Write(*texture);
    EXPECT_EQ(texture->GetOutput().format, 0);
}

TEST_F(ProceduralStoredForm, CountsBeyondTheBytesLeftFailTheReadWithoutSizing)
{
    // The material's bytes up to m_Inputs, then a count no data can hold.
    const Bytes full = MaterialBytes(false);
    // This is the offset of the flags, 84, plus 4 for the flags, 4 for the loading behaviour and
    // 12 for the package reference, so the count of m_Inputs starts at 104.
    const size_t inputsOffset = 4 + 4 + 12 + 4 + 4 + 4 + 4 + 4 + 4 + 12 + 8 + 4 + 16 + 4 + 4 + 12;
    Bytes truncated;
    // The count claims 2147483647 inputs while only one more word follows. A reader that sized the
    // vector first would try to allocate for all of them.
    truncated.Raw(full.Get().data(), inputsOffset).Word(0x7FFFFFFF).Word(1);
    auto* material = Make<ProceduralMaterial>();
    const dynamic_array<uint8_t> bytes = truncated.Array();
    MemoryCacheReader cacher(bytes);
    BinaryReadTransfer transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    material->VirtualTransfer(transfer);
    // The failure is reported by the transfer, so it has to be asked for after the read.
    EXPECT_TRUE(transfer.HasFailed());
    transfer.GetCacheReader().End();
    EXPECT_TRUE(material->GetData().inputs.empty());
}

TEST_F(ProceduralStoredForm, RemappingVisitsTexturesPackageAndInputImages)
{
    auto* material = ReadIn<ProceduralMaterial>(false, MaterialBytes(false));
    // The golden bytes hold an empty reference here. A distinct id makes a visit to the input's
    // image recognisable.
    material->GetData().inputs[0].value.texture.SetInstanceID(11);
    Remapper remapper;
    // Only the id 7, the material's texture, is exchanged. The remapper also records the ids it is
    // given, which shows that the other references were reached.
    remapper.from = 7;
    remapper.to = 70;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    material->VirtualTransfer(transfer);
    // Only the presence of these ids is checked, so neither their order nor further visited
    // references matter.
    for (int32_t id : {7, 5, 11})
        EXPECT_NE(std::find(remapper.seen.begin(), remapper.seen.end(), id), remapper.seen.end()) << id;
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), 70);

    auto* texture = ReadIn<ProceduralTexture>(false, TextureBytes(false));
    // A format outside 0 to 3 shows that the format rule runs in a remapping pass too, although no
    // bytes are read or written there.
    texture->GetOutput().format = 5;
    Remapper textureRemapper;
    textureRemapper.from = 3;
    textureRemapper.to = 30;
    PPtrRemapTransfer textureTransfer(0, true);
    textureTransfer.SetGenerateIDFunctor(&textureRemapper);
    texture->VirtualTransfer(textureTransfer);
    // The whole list is compared this time, so the material is the one reference a texture hands
    // over.
    EXPECT_EQ(textureRemapper.seen, (std::vector<int32_t>{3}));
    EXPECT_EQ(texture->GetMaterialReference().GetInstanceID(), 30);
    EXPECT_EQ(texture->GetMaterialID(), 30);
    EXPECT_EQ(texture->GetOutput().format, 0);
}

TEST_F(ProceduralStoredForm, EveryReaderGivesTheInputBack)
{
    SubstanceInput input;
    // The texts used here are 1, 3, 4 and 11 bytes long, so they need different amounts of filler,
    // including none.
    input.name = "$outputsize";
    input.label = "Size";
    input.internalType = kSubstanceKitInteger2;
    // The two integers are kept in the same scalar slots that a float input uses.
    input.value.scalar[0] = 9;
    input.value.scalar[1] = 10;
    input.componentLabels = {"w", "h"};
    // Both ids are in ascending order already, and two elements in each collection show that the
    // counts and the strides between elements hold.
    input.alteredTexturesUID = {201, 202};
    input.enumValues = {SubstanceEnumItem{1, "one"}, SubstanceEnumItem{2, "two"}};
    input.flags = kSubstanceInputChanged | kSubstanceInputClamp;
    ExpectRoundTripThroughEveryReader(input);
}
}  // namespace procedural_stored_form_tests
