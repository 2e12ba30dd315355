// External entries bound by library and entry name: the first call binds and
// the binding is kept; an entry nobody registered raises the entry-point
// exception naming the declared method, and binds nothing.

#include "Platform/Quarn/NativeEntries.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace native_entry_tests
{

// Returns a different number from Eight, so the result of a call shows which of the two functions
// an entry is bound to.
int Seven()
{
    return 7;
}
int Eight()
{
    return 8;
}

// Only resolves the entry and never calls the function behind it. The exception must also count as
// its base class, TypeLoadException. The fallback text equals none of the expected messages, so a
// binding that succeeds by surprise fails the comparison.
std::string RaisedMessage(quarn::NativeEntry<int (*)()>& entry)
{
    try
    {
        entry.Get();
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::EntryPointNotFoundException>()) << e.what();
        EXPECT_TRUE(e.Is<quarn::TypeLoadException>()) << e.what();
        return e.GetException()->get_Message()->ToUtf8();
    }
    return "(nothing raised)";
}

TEST(QuarnNativeEntries, AnUnregisteredEntryRaisesWithTheDeclaredName)
{
    quarn::NativeEntry<int (*)()> startup("entry-tests-absent", "Startup");
    // With a third argument the lookup name and the declared name differ; the message has to show
    // the declared one, IsServiceAvailable, and not IsLoaded.
    quarn::NativeEntry<int (*)()> renamed("entry-tests-absent", "IsLoaded", "IsServiceAvailable");
    EXPECT_EQ(RaisedMessage(startup), "Unable to find method for p/invoke: 'Startup'");
    EXPECT_EQ(RaisedMessage(renamed), "Unable to find method for p/invoke: 'IsServiceAvailable'");
    EXPECT_EQ(quarn::NativeEntries::Find("entry-tests-absent", "Startup"), nullptr);
}

// One entry goes through its whole life: a failed lookup, a binding to Seven, a replaced and then
// a removed registration that both leave it alone, and a reset that forces a new lookup.
TEST(QuarnNativeEntries, TheFirstCallBindsAndTheBindingIsKept)
{
    quarn::NativeEntry<int (*)()> entry("entry-tests-lib", "Number");
    EXPECT_EQ(RaisedMessage(entry), "Unable to find method for p/invoke: 'Number'") << "nothing bound yet";
    quarn::NativeEntries::Register("entry-tests-lib", "Number", reinterpret_cast<void*>(&Seven));
    EXPECT_EQ(entry.Get()(), 7) << "a failed binding is tried again";
    quarn::NativeEntries::Register("entry-tests-lib", "Number", reinterpret_cast<void*>(&Eight));
    EXPECT_EQ(entry.Get()(), 7) << "kept";
    // The same entry name under another library finds nothing, so the lookup key is the pair of
    // library and name.
    quarn::NativeEntry<int (*)()> other("entry-tests-other", "Number");
    EXPECT_EQ(RaisedMessage(other), "Unable to find method for p/invoke: 'Number'") << "another library";
    quarn::NativeEntries::Unregister("entry-tests-lib");
    EXPECT_EQ(entry.Get()(), 7) << "still kept";
    entry.ResetBinding();
    // The reset dropped the kept pointer and the library is no longer registered, so the new
    // lookup fails just as the first one did.
    EXPECT_EQ(RaisedMessage(entry), "Unable to find method for p/invoke: 'Number'");
}

}  // namespace native_entry_tests
}  // namespace QuarnTests
