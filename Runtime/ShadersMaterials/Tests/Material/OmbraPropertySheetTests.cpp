// The saved property sheet's stored form: golden bytes of the current form,
// the readers of both byte orders, the checked read of older and partial
// layouts, and reference remapping.

#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/ShadersMaterials/Material/OmbraPropertySheet.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"
#include "Runtime/Textures/Texture.h"

namespace saved_sheet_tests
{
using namespace stored_form_test;

// The sheet as a material holds it: one field "m_SavedProperties", so that
// the checked read sees the sheet's own node and version.
template <class Sheet>
struct Holder
{
    // The type string equals the "Material" name that the tests pass as the root type when they
    // build a tree or open the root of a checked read.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Material")
    Sheet m_SavedProperties;
};
template <class Sheet>
template <class TransferFunction>
void Holder<Sheet>::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_SavedProperties);
}
using SavedHolder = Holder<OmbraPropertySheet>;

// Stored layouts the current code no longer writes, to read back.
struct OldKey  // version 2: a record with a "name"
{
    // Uses the key type name that version 2 trees carry. The tree then shows "FastPropertyName
    // first" with a "string name" below it, where the current form has a plain "string first".
    DECLARE_SERIALIZE_WITH_TYPE_NAME("FastPropertyName")
    core::string name;
};
template <class TransferFunction>
void OldKey::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
}

// A version 2 key whose record has no fields. Its node is present in the stored tree but has no
// children, so the reader finds a key and no name to take from it.
struct OldKeyWithoutName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// A texture entry stored without m_Scale. It keeps the type name of the current entry, so the
// difference the reader meets is the missing field and not another type.
struct TexEnvWithoutScale
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("OmbraTexEnv")
    PPtr<Texture> m_Texture;
    Vector2f m_Offset;
};
template <class TransferFunction>
void TexEnvWithoutScale::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Texture);
    TRANSFER(m_Offset);
}

// Writes a node called "map" with nothing below it, so a reader finds the field itself but no
// elements and no count.
struct MapWithoutArray
{
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

// Describes a sheet layout by its key type, texture entry type and float map type, so a test can
// vary one part and leave the others in the current form. Floats defaults to an ordinary map with
// the same key type.
template <class Key, class TexEnv, class Floats = StoredMap<StoredPair<Key, float>>>
struct StoredSheet
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("OmbraPropertySheet")
    int version = 3;
    // The maps are filled by appending to a list of entries, so a test can store the same key
    // twice and choose the order, which the id-keyed maps of the real sheet would not allow.
    StoredMap<StoredPair<Key, TexEnv>> m_TexEnvs;
    Floats m_Floats;
    StoredMap<StoredPair<Key, ColorRGBAf>> m_Colors;
};
template <class Key, class TexEnv, class Floats>
template <class TransferFunction>
void StoredSheet<Key, TexEnv, Floats>::Transfer(TransferFunction& transfer)
{
    // The version is a field and not a constant, so the same layout type can describe itself as
    // version 2 or 3. A test that uses old record keys has to set it to 2 before the tree is
    // built.
    transfer.SetVersion(version);
    TRANSFER(m_TexEnvs);
    TRANSFER(m_Floats);
    TRANSFER(m_Colors);
}

class SavedSheetStoredForm : public StoredFormTest
{
protected:
    // Gives the id of a name. The first call for a new name interns it, so the order of these
    // calls can decide how ids compare, which the name order test relies on.
    static std::int32_t Id(const char* name) { return ShaderPropertyId(name); }

    // Reads `stored` (another layout) into a holder that already has `before`.
    template <class Stored>
    static OmbraPropertySheet CheckedRead(Stored& stored, const OmbraPropertySheet& before = {})
    {
        Holder<Stored> storedHolder{stored};
        // The earlier contents go in before the read, so afterwards a test can tell fields the
        // read replaced from fields it left alone.
        SavedHolder holder{before};
        CheckedReadFrom(holder, storedHolder, "Material");
        return holder.m_SavedProperties;
    }
};

TEST_F(SavedSheetStoredForm, WritesEveryMapInNameOrder)
{
    // Interned in this order, so the ids run the other way from the names.
    const std::int32_t mainTex = Id("_MainTex"), control = Id("_Control"), alphaTex = Id("_AlphaTex");
    // The test proves something only if id order and name order differ. If _AlphaTex already had
    // the lower id, a writer that walked the maps by id could pass as well, so the test stops
    // here.
    ASSERT_LT(mainTex, alphaTex);
    OmbraPropertySheet sheet;
    // Setting one member per entry leaves the others at their defaults, and the expected bytes
    // below show them: scale (1, 1), offset (0, 0) and a null texture.
    sheet.m_TexEnvs[mainTex].m_Texture.SetInstanceID(12);
    sheet.m_TexEnvs[alphaTex].m_Scale = Vector2f(2, 3);
    sheet.m_TexEnvs[control].m_Offset = Vector2f(0.5f, 0.25f);
    sheet.m_Floats[Id("_Cutoff")] = 0.5f;
    sheet.m_Colors[Id("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);

    Bytes expected;
    expected.Word(3);                                                                  // m_TexEnvs
    expected.String("_AlphaTex").Word(0).Long(0).Float(2).Float(3).Float(0).Float(0);  // texture, scale, offset
    expected.String("_Control").Word(0).Long(0).Float(1).Float(1).Float(0.5f).Float(0.25f);
    expected.String("_MainTex").Word(12).Long(0).Float(1).Float(1).Float(0).Float(0);  // instance id 12 as file id
    expected.Word(1);                                                                  // m_Floats
    // These 16 bytes are spelled out by hand, so the length, the padding and the float are checked
    // without the String and Float helpers: 4 for the length, 7 characters, 1 of padding and 4 for
    // 0.5f, which is 0x3F000000 with its low byte first.
    const std::vector<std::uint8_t> cutoff = {0x07, 0, 0, 0, '_', 'C', 'u', 't', 'o', 'f', 'f', 0x00, 0, 0, 0, 0x3F};
    expected.Append(cutoff);  // length 7, the name, one byte of padding, 0.5f
    expected.Word(1).String("_Color").Float(1).Float(0.5f).Float(0.25f).Float(1);  // m_Colors
    EXPECT_EQ(ToVector(Write(sheet)), expected.Get());
    // Golden bytes cover the writer only. This call takes the same sheet back in through the
    // readers.
    ExpectRoundTripThroughEveryReader(sheet);

    OmbraPropertySheet empty;
    EXPECT_EQ(ToVector(Write(empty)), std::vector<std::uint8_t>(12, 0)) << "three counts of 0";
}

TEST_F(SavedSheetStoredForm, ReadsBothByteOrdersAndKeepsTheFirstOfADuplicateName)
{
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "big-endian" : "little-endian");
        // Swapping the value before it is appended low byte first gives big-endian bytes: 7
        // becomes 0x07000000 and lands as 00 00 00 07.
        auto word = [swapped](Bytes& bytes, std::uint32_t value) -> Bytes& {
            return bytes.Word(swapped ? __builtin_bswap32(value) : value);
        };
        // The length is a number and is swapped, but the characters are single bytes and keep
        // their order.
        auto text = [&](Bytes& bytes, const std::string& name) -> Bytes& {
            word(bytes, std::uint32_t(name.size())).Raw(name.data(), name.size());
            // The outer remainder turns a padding of 4 into 0. "_BumpMap" has 8 characters and
            // needs none; "_Glossiness" has 11 and gets one byte.
            return bytes.Pad((4 - name.size() % 4) % 4);
        };
        // The bits are copied into an integer and swapped there, because a swapped pattern held in
        // a float might be a NaN and need not survive being passed around.
        auto real = [&](Bytes& bytes, float value) -> Bytes& {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            return word(bytes, bits);
        };
        Bytes bytes;
        word(bytes, 1);
        text(bytes, "_BumpMap");
        word(bytes, 7).Long(0);  // file id 7; a zero path id reads the same in both orders
        real(bytes, 4);
        real(bytes, 4);
        real(bytes, 0);
        real(bytes, 0);
        // Two float entries with the same name follow, 0.75 and then 0.25, so the result shows
        // which one is kept.
        word(bytes, 2);
        text(bytes, "_Glossiness");
        real(bytes, 0.75f);
        text(bytes, "_Glossiness");
        real(bytes, 0.25f);
        word(bytes, 0);

        OmbraPropertySheet sheet;
        // An entry that is not in the data. It has to be gone afterwards, which shows that a read
        // replaces the map instead of adding to it.
        sheet.m_Floats[Id("_Stale")] = 9;
        if (swapped)
            ASSERT_TRUE(ReadStored<BinaryReadSwappedTransfer>(sheet, bytes.Array()));
        else
            ASSERT_TRUE(ReadStored<BinaryReadTransfer>(sheet, bytes.Array()));
        // Comparing the whole map checks two things at once: the first value, 0.75, was kept, and
        // _Stale was removed.
        EXPECT_EQ(sheet.m_Floats, (OmbraPropertySheet::FloatMap{{Id("_Glossiness"), 0.75f}}));
        ASSERT_EQ(sheet.m_TexEnvs.size(), 1u);
        const OmbraTexEnv& env = sheet.m_TexEnvs.at(Id("_BumpMap"));
        EXPECT_EQ(env.m_Texture.GetInstanceID(), 7);
        EXPECT_EQ(env.m_Scale, Vector2f(4, 4));
    }
}

TEST_F(SavedSheetStoredForm, CorruptCountsReadNothingAndNeverHang)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> words;
    };
    // The words are laid out as the three maps in order. The first case breaks the count of
    // m_TexEnvs, the second that of m_Floats, which is -1 as a signed number. The third has a
    // valid count of one float, but its name claims 1000 bytes where 4 are left.
    const Case cases[] = {
        {"a count far past the bytes", {0x7FFFFFFF, 0, 0}},
        {"a negative count", {0, 0xFFFFFFFF, 0}},
        {"a name longer than the data", {0, 1, 1000, 0}},
    };
    ReportCapture capture;  // the reader reports the corruption
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        for (std::uint32_t word : c.words)
            bytes.Word(word);
        OmbraPropertySheet sheet;
        EXPECT_FALSE(ReadStored<BinaryReadTransfer>(sheet, bytes.Array()));
        // In the third case the count itself is fine, so this also checks that no half-read entry
        // is left in the map.
        EXPECT_TRUE(sheet.m_TexEnvs.empty() && sheet.m_Floats.empty() && sheet.m_Colors.empty());
    }

    // The checked read bounds the stored count the same way.
    StoredSheet<core::string, OmbraTexEnv> stored;
    // One real entry makes the buffer valid before its count is overwritten, so the count is the
    // single thing wrong with it.
    stored.m_Floats.entries.push_back({"_A", 1});
    Holder<decltype(stored)> storedHolder{stored};
    dynamic_array<std::uint8_t> bytes = Write(storedHolder);
    const std::uint32_t huge = 0x10000000;
    // m_TexEnvs is empty and takes just its 4-byte count, which puts the count of m_Floats at
    // offset 4. An entry added to m_TexEnvs would move it.
    std::memcpy(bytes.data() + 4, &huge, 4);  // the count of m_Floats
    // The tree describes the layout and not the number of elements, so it still fits the patched
    // bytes.
    const TypeTree tree = TreeOfValue(storedHolder, "Material");
    MemoryCacheReader cacher(bytes);
    CheckedReadTransfer transfer(tree, 0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    SavedHolder holder;
    // The read is driven by hand here so that the cache reader can be asked about failure
    // afterwards. Holder::Transfer visits the fields below the root, so the root itself has to be
    // opened and closed around it.
    transfer.BeginTransfer("Base", "Material", nullptr, 0);
    holder.Transfer(transfer);
    transfer.EndTransfer();
    EXPECT_TRUE(transfer.GetCacheReader().HasFailed());
    EXPECT_TRUE(holder.m_SavedProperties.m_Floats.empty());
    // Ended after the failure check, since the check needs the state of the read still in
    // progress.
    transfer.GetCacheReader().End();
}

TEST_F(SavedSheetStoredForm, AVersion2SheetReadsItsRecordKeysAndIsWrittenInTheCurrentForm)
{
    StoredSheet<OldKey, OmbraTexEnv> old;
    old.version = 2;
    // The initialiser of OmbraTexEnv takes the texture last, although the stored form writes it
    // first.
    old.m_TexEnvs.entries.push_back(
        {OldKey{"_MainTex"}, OmbraTexEnv{Vector2f(2, 2), Vector2f(0, 0), PPtr<Texture>(5)}});
    old.m_Floats.entries.push_back({OldKey{"_Metallic"}, 0.25f});
    old.m_Floats.entries.push_back({OldKey{"_Glossiness"}, 0.5f});
    // A second _Metallic with another value. The expected sheet has 0.25 from the first one.
    old.m_Floats.entries.push_back({OldKey{"_Metallic"}, 0.75f});
    old.m_Colors.entries.push_back({OldKey{"_Color"}, ColorRGBAf(1, 0, 0, 1)});
    const std::string shape = TypeTreeShape(TreeOfValue(old, "OmbraPropertySheet"), kShapeVersion);
    // Checks the test's own input: the stored tree must really have record keys, or the read below
    // would prove nothing about version 2.
    EXPECT_NE(shape.find("        FastPropertyName first\n          string name\n"), std::string::npos) << shape;

    const OmbraPropertySheet read = CheckedRead(old);
    OmbraPropertySheet expected;
    expected.m_TexEnvs[Id("_MainTex")] = OmbraTexEnv{Vector2f(2, 2), Vector2f(0, 0), PPtr<Texture>(5)};
    expected.m_Floats = {{Id("_Metallic"), 0.25f}, {Id("_Glossiness"), 0.5f}};
    expected.m_Colors[Id("_Color")] = ColorRGBAf(1, 0, 0, 1);
    EXPECT_EQ(read, expected) << "the first _Metallic wins";

    OmbraPropertySheet rewritten = read;
    // Equal bytes mean that nothing of the old form stays with the sheet after loading; it writes
    // as one built from scratch does.
    EXPECT_EQ(ToVector(Write(rewritten)), ToVector(Write(expected)));
    const std::string current = TypeTreeShape(TreeOfValue(rewritten, "OmbraPropertySheet"), kShapeVersion);
    // With a start position of 0, rfind can match only at the beginning, so this tests that the
    // root line carries version 3.
    EXPECT_EQ(current.rfind("OmbraPropertySheet Base v3\n", 0), 0u) << current;
    EXPECT_NE(current.find("        string first\n          Array Array\n"), std::string::npos) << current;
}

TEST_F(SavedSheetStoredForm, TheCheckedReadKeepsWhatFieldsMissingFromTheStoredLayoutLeave)
{
    OmbraPropertySheet before;
    before.m_Floats[Id("_Kept")] = 3;

    // Floats stored without their "Array": the floats the material had stay.
    StoredSheet<core::string, TexEnvWithoutScale, MapWithoutArray> partial;
    // The keys are plain strings and the version stays at its default of 3, so the missing scale
    // is the one difference in this map.
    partial.m_TexEnvs.entries.push_back({"_First", TexEnvWithoutScale{PPtr<Texture>(0), Vector2f(0.5f, 0)}});
    partial.m_Colors.entries.push_back({"_Color", ColorRGBAf(0, 1, 0, 1)});
    const OmbraPropertySheet read = CheckedRead(partial, before);
    // With no "Array" to read, the map is not even cleared, so _Kept is still 3.
    EXPECT_EQ(read.m_Floats, before.m_Floats);
    EXPECT_EQ(read.m_TexEnvs.at(Id("_First")).m_Scale, Vector2f(1, 1)) << "a missing scale reads (1, 1)";
    EXPECT_EQ(read.m_TexEnvs.at(Id("_First")).m_Offset, Vector2f(0.5f, 0));
    EXPECT_EQ(read.m_Colors.at(Id("_Color")), ColorRGBAf(0, 1, 0, 1));

    // Old-form keys without "name": the first element goes in under -1, the
    // later ones under the key the element before left, dropped as duplicates.
    StoredSheet<OldKeyWithoutName, OmbraTexEnv> nameless;
    // Version 2 goes with record keys; here the record is empty.
    nameless.version = 2;
    for (float value : {1.0f, 2.0f, 3.0f})
        nameless.m_Floats.entries.push_back({OldKeyWithoutName(), value});
    const OmbraPropertySheet keys = CheckedRead(nameless, before);
    // _Kept is gone this time. The stored map has its "Array", so the old contents are replaced,
    // unlike in the partial layout above.
    EXPECT_EQ(keys.m_Floats, (OmbraPropertySheet::FloatMap{{-1, 1.0f}}));
}

TEST_F(SavedSheetStoredForm, RemappingVisitsTheTexturesOnly)
{
    OmbraPropertySheet sheet;
    sheet.m_TexEnvs[Id("_MainTex")].m_Texture.SetInstanceID(40);
    sheet.m_TexEnvs[Id("_DetailTex")].m_Texture.SetInstanceID(0);
    // The float has the same value as the id being remapped, so a transfer that treated floats as
    // references would turn it into 41.
    sheet.m_Floats[Id("_Mode")] = 40;
    Remapper remapper;
    remapper.from = 40;
    remapper.to = 41;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    sheet.Transfer(transfer);
    // Two visits for two textures: the null reference with id 0 is passed to the remapper as well.
    EXPECT_EQ(remapper.seen.size(), 2u);
    EXPECT_EQ(remapper.flags, std::vector<TransferMetaFlags>(2, kNoTransferFlags));
    EXPECT_EQ(sheet.m_TexEnvs.at(Id("_MainTex")).m_Texture.GetInstanceID(), 41);
    EXPECT_EQ(sheet.m_Floats.at(Id("_Mode")), 40.0f);
}

TEST_F(SavedSheetStoredForm, TheTypeTreeDescribesThreeMapsOfNamedPairs)
{
    SavedHolder holder;
    const std::string shape = TypeTreeShape(TreeOfValue(holder, "Material"), kShapeVersion | kShapeMetaFlags);
    // Indentation is two spaces a level, and the text starts one level in because the "Material"
    // root comes before it. The first map is spelled out in full, down to the name's characters
    // and the texture's two ids.
    const std::string texEnvs = "  OmbraPropertySheet m_SavedProperties v3 flags 32768\n"
                                "    map m_TexEnvs flags 32768\n"
                                "      Array Array flags 32768\n"
                                "        int size\n"
                                "        pair data flags 32768\n"
                                "          string first flags 32768\n"
                                "            Array Array flags 16385\n"
                                "              int size flags 1\n"
                                "              char data flags 1\n"
                                "          OmbraTexEnv second\n"
                                "            PPtr<Texture> m_Texture\n"
                                "              int m_FileID flags 1\n"
                                "              SInt64 m_PathID flags 1\n"
                                "            Vector2f m_Scale flags 2097152\n"
                                "              float x flags 2097152\n"
                                "              float y flags 2097152\n"
                                "            Vector2f m_Offset flags 2097152\n";
    EXPECT_NE(shape.find(texEnvs), std::string::npos) << shape;
    // The line break straight after "second" means the float value has no flags, and m_Colors
    // following it means the value has no children.
    EXPECT_NE(shape.find("          float second\n    map m_Colors"), std::string::npos) << shape;
    // The tree calls the colour type ColorRGBA, without the "f" of the C++ name.
    EXPECT_NE(shape.find("          ColorRGBA second flags 2097152\n            float r flags 2097152\n"),
              std::string::npos)
        << shape;
}
}  // namespace saved_sheet_tests
