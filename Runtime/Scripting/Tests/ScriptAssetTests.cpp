// Text and script assets: class ids, stored layouts, bytes that are not text,
// stored layouts that lack a field, and old script data naming its assembly
// by identifier.

#include <string>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;
using namespace object_transfer_test;

namespace script_asset_tests
{
using ScriptAssets = ScriptingTest;

// A text asset stored before it had a path.
struct StoredTextWithoutPath
{
    // Taking the real asset's type name lets the tree and bytes written from this struct pass as
    // those of a stored TextAsset.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("TextAsset")
    core::string name{"notes"};
    core::string script{"hello"};
};

// Writes the name and then the text under the names the asset itself uses. No m_PathName is
// written, which is the point of the struct.
template <class TransferFunction>
void StoredTextWithoutPath::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(script, "m_Script");
}

// Script data of version 1: the assembly named by identifier.
struct StoredOldScript
{
    // Uses the script asset's type name, so the data below is read as a QuarnScript.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("QuarnScript")
    core::string name{"Mover"};
    // Neither zero nor the value of another test, so finding 5 after loading shows that the order
    // came from the stored data.
    int32_t executionOrder = 5;
    core::string className{"Mover"};
    core::string namespaze;
    // This and the namespace are empty until the test fills them in for each case.
    core::string assemblyIdentifier;
};

template <class TransferFunction>
void StoredOldScript::Transfer(TransferFunction& transfer)
{
    // Marks the data as version 1, by which the reader can tell it from the current layout,
    // version 4. The assembly goes out as m_AssemblyIdentifier, where current data has
    // m_AssemblyName.
    transfer.SetVersion(1);
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(executionOrder, "m_ExecutionOrder");
    transfer.Transfer(className, "m_ClassName");
    transfer.Transfer(namespaze, "m_Namespace");
    transfer.Transfer(assemblyIdentifier, "m_AssemblyIdentifier");
}

TEST_F(ScriptAssets, ClassIdsAndBases)
{
    EXPECT_EQ(TypeOf<TextAsset>()->classId, 49);
    EXPECT_EQ(TypeOf<TextAsset>()->base, TypeOf<NamedObject>());
    EXPECT_EQ(TypeOf<QuarnScript>()->classId, 115);
    // Being a TextAsset, a script also has a text and a path, although it stores neither of them
    // the way its base does.
    EXPECT_EQ(TypeOf<QuarnScript>()->base, TypeOf<TextAsset>());
    TextAsset* text = Make<TextAsset>();
    EXPECT_TRUE(text->GetScriptText().empty());
    EXPECT_TRUE(text->GetPathName().empty());
    EXPECT_TRUE(text->SetScriptText(core::string("abc")));
    EXPECT_EQ(text->GetScriptText(), "abc");
    // Setting the text does not give a plain text asset a class text; for a script that function
    // returns the class name.
    EXPECT_TRUE(text->GetScriptClassText().empty());
}

TEST_F(ScriptAssets, TextAssetStoresItsBytesThenItsPath)
{
    TextAsset* text = Make<TextAsset>();
    text->SetName("notes");
    // Starts with a zero byte and holds 0xFF and 0x80, neither of which is valid UTF-8 here, so
    // the bytes survive only if nothing treats them as text.
    const char raw[] = {'\0', '\xff', 'a', '\n', '\x80'};
    // The length is passed along, because the leading zero would otherwise end the string at once.
    text->SetScriptText(core::string(raw, sizeof raw));
    text->SetPathName(core::string("Assets/notes.bytes"));

    // Pins the order of the fields as well as their flags. Each node of m_Script has 67108864 more
    // than the matching node of m_PathName, for example 67141633 against 32769.
    EXPECT_EQ(Shape(TreeOf(*text)), "TextAsset Base flags 32768\n"
                                    "  string m_Name flags 32768\n"
                                    "    Array Array flags 16385\n"
                                    "      int size flags 1\n"
                                    "      char data flags 1\n"
                                    "  string m_Script flags 67141633\n"
                                    "    Array Array flags 67125249\n"
                                    "      int size flags 67108865\n"
                                    "      char data flags 67108865\n"
                                    "  string m_PathName flags 32769\n"
                                    "    Array Array flags 16385\n"
                                    "      int size flags 1\n"
                                    "      char data flags 1\n");

    const dynamic_array<uint8_t> bytes = Write(*text);
    // Each string is a four-byte length followed by its bytes, padded to a multiple of four: 5
    // becomes 8 for the name and for the raw bytes, 18 becomes 20 for the path. That makes 12 + 12
    // + 24 = 48 bytes.
    ASSERT_EQ(bytes.size(), (4u + 8u) + (4u + 8u) + (4u + 20u));
    // Offset 12 follows the name and holds the length of the text, 5. Offset 24 follows the text
    // and holds the length of the path, 18. Both are lengths without padding.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 12), 5);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 24), 18);

    TextAsset* plain = Make<TextAsset>();
    Read<BinaryReadTransfer>(*plain, bytes);
    // Compared with explicit sizes, since a comparison as C strings would stop at the leading zero
    // and prove nothing.
    EXPECT_EQ(std::string(plain->GetScriptText().c_str(), plain->GetScriptText().size()), std::string(raw, sizeof raw));
    EXPECT_EQ(plain->GetPathName(), "Assets/notes.bytes");
    EXPECT_STREQ(plain->GetName(), "notes");

    TextAsset* checked = Make<TextAsset>();
    // Reads the same bytes again, this time guided by the stored layout, and must reach the same
    // result as the direct read.
    CheckedRead(*checked, TreeOf(*text), bytes);
    EXPECT_EQ(checked->GetScriptText().size(), sizeof raw);
    EXPECT_EQ(checked->GetPathName(), "Assets/notes.bytes");
}

TEST_F(ScriptAssets, ATextAssetStoredWithoutAPathLoadsWithAnEmptyOne)
{
    StoredTextWithoutPath stored;
    TextAsset* text = Make<TextAsset>();
    // The stored layout has no path, so the reader must go by field name, take over the text and
    // leave the path empty.
    CheckedRead(*text, TreeOfValue(stored, "TextAsset"), Write(stored));
    EXPECT_EQ(text->GetScriptText(), "hello");
    EXPECT_TRUE(text->GetPathName().empty());
}

TEST_F(ScriptAssets, ScriptStoresItsClassAndNoText)
{
    QuarnScript* script = Make<QuarnScript>();
    script->SetName("Mover");
    // Set only to show that the text is dropped: the copy read back further down has an empty one.
    script->SetScriptText(core::string("never stored"));
    script->SetScriptClass(core::string("Game.dll"), core::string("Game"), core::string("Mover"));
    script->SetExecutionOrder(-3);

    // The full name joins namespace and class with a dot, while the class text is the bare class
    // name.
    EXPECT_EQ(script->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(script->GetScriptClassText(), "Mover");
    const std::string shape = Shape(TreeOf(*script));
    // The first line describes the root, so this checks the type name and the layout version, 4,
    // without spelling out the whole tree.
    EXPECT_EQ(shape.substr(0, shape.find('\n')), "QuarnScript Base v4 flags 32768");
    EXPECT_EQ(shape.find("m_Script\n"), std::string::npos);
    // The field's name is streamed into the message, because a failed search would otherwise not
    // tell which field is absent.
    for (const char* field : {"int m_ExecutionOrder", "Hash128 m_PropertiesHash", "string m_ClassName",
                              "string m_Namespace", "string m_AssemblyName", "bool m_IsEditorScript"})
        EXPECT_NE(shape.find(field), std::string::npos) << field;

    const dynamic_array<uint8_t> bytes = Write(*script);
    // Name, order, hash, three strings (padded), the flag byte.
    ASSERT_EQ(bytes.size(), (4u + 8u) + 4u + 16u + (4u + 8u) + (4u + 4u) + (4u + 8u) + 1u);
    // The name takes 4 + 8 bytes, so the execution order starts at offset 12.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 12), -3);

    QuarnScript* copy = Make<QuarnScript>();
    Read<BinaryReadTransfer>(*copy, bytes);
    EXPECT_EQ(copy->GetScriptFullClassName(), "Game.Mover");
    EXPECT_EQ(copy->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(copy->GetExecutionOrder(), -3);
    EXPECT_TRUE(copy->GetScriptText().empty());

    QuarnScript* bare = Make<QuarnScript>();
    // With an empty namespace the full name is the class name alone, without a dot in front.
    bare->SetScriptClass(core::string("Game.dll"), core::string(), core::string("Mover"));
    EXPECT_EQ(bare->GetScriptFullClassName(), "Mover");
}

TEST_F(ScriptAssets, OldScriptDataNamesItsAssemblyByIdentifier)
{
    // The first two fields are what the old data holds; the last two are what the loaded script
    // must report.
    struct Case
    {
        const char* identifier;
        const char* namespaze;
        const char* assembly;
        const char* expectedNamespace;
    };
    // The two special identifiers stand for the engine's own assemblies and also fill in the
    // namespace that was stored empty. Another identifier is wrapped, so "Game" becomes "Assembly
    // - Game.dll", and the stored namespace stays.
    const Case cases[] = {
        {"Ombra Engine Special", "", "OmbraEngine.dll", "OmbraEngine"},
        {"Ombra Editor Special", "", "OmbraEditor.dll", "OmbraEditor"},
        {"Game", "Game", "Assembly - Game.dll", "Game"},
    };
    for (const Case& c : cases)
    {
        StoredOldScript stored;
        stored.namespaze = c.namespaze;
        stored.assemblyIdentifier = c.identifier;
        QuarnScript* script = Make<QuarnScript>();
        // The tree and the bytes come from the same old struct, so the script sees exactly the
        // fields and the version that such data has.
        CheckedRead(*script, TreeOfValue(stored, "QuarnScript"), Write(stored));
        EXPECT_EQ(script->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(script->GetNamespace(), c.expectedNamespace) << c.identifier;
        // Order and class name take no part in the conversion and must come through as stored.
        EXPECT_EQ(script->GetExecutionOrder(), 5);
        EXPECT_EQ(script->GetScriptClassName(), "Mover");
    }
}
}  // namespace script_asset_tests
