/*
 * Checks core::string by where its characters live as much as by what they are: inside the object,
 * in a heap buffer charged to the string's memory label, or borrowed from someone else. The
 * helpers make this visible by viewing the characters, testing whether they lie inside the object,
 * and asking the memory manager which allocator owns them. Most edits are followed by checks of
 * text, capacity, label or address. Recurring themes are sources that overlap the target, and
 * borrowed text that must be copied before a change.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

namespace core_string_tests
{
using core::string;

// Takes the length from size(), so zero bytes inside the text are compared too. The view points
// into the string: use it before the string changes or, for a temporary, within the same
// statement.
std::string_view View(const string& s)
{
    return std::string_view(s.data(), s.size());
}

// True if the characters lie within the object's own bytes. Heap and borrowed characters both give
// false, so use owns_data() to tell those two apart.
bool IsInline(const string& s)
{
    const char* data = s.data();
    const char* self = reinterpret_cast<const char*>(&s);
    return data >= self && data < self + sizeof(s);
}

// Gives a fixed text instead of null when no allocator owns the address, so a failed comparison
// prints something readable.
const char* OwnerName(const void* ptr)
{
    BaseAllocator* owner = GetMemoryManager().FindOwningAllocator(ptr);
    return owner ? owner->GetName() : "(none)";
}

// Read-only characters: a write to them would crash the test.
const char kBorrowed[] = "characters that belong to someone else";
// Nine characters, few enough to fit inline once a borrower makes its own copy.
const char kShortBorrowed[] = "short one";

TEST(CoreString, LayoutIsPointerUnionSizeLabel)
{
    EXPECT_EQ(sizeof(string), 40u);
    string s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.capacity(), 15u);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.get_memory_label(), kMemString);
    EXPECT_EQ(string(kMemTexture).get_memory_label(), kMemTexture);
}

TEST(CoreString, FifteenCharactersStayInlineTheSixteenthMovesToTheHeap)
{
    string s;
    for (char c = 'a'; c < 'a' + 15; ++c)
        s += c;
    EXPECT_TRUE(IsInline(s));
    EXPECT_EQ(s.capacity(), 15u);
    // The inline capacity of 15 is used up, so this append doubles it to 30 and moves the text to
    // the heap.
    s += 'p';
    EXPECT_FALSE(IsInline(s));
    EXPECT_EQ(s.capacity(), 30u);
    EXPECT_EQ(View(s), "abcdefghijklmnop");
    EXPECT_STREQ(OwnerName(s.data()), "ALLOC_DEFAULT");
}

TEST(CoreString, AppendsDoubleTheCapacityUnlessOneNeedsMore)
{
    string s(15, 'x');
    // Capacity doubles only when the size passes it: 16 passes 15 and gives 30, 30 still fits, 31
    // gives 60, 60 fits, and 61 gives 120.
    const std::size_t expected[] = {30, 30, 60, 60, 120};
    const std::size_t sizes[] = {16, 30, 31, 60, 61};
    for (int i = 0; i < 5; ++i)
    {
        s.resize_uninitialized(sizes[i], true);
        EXPECT_EQ(s.capacity(), expected[i]) << "size " << sizes[i];
    }
    s.append(std::string(500, 'y'));
    // 61 + 500 is 561, more than twice 120, so the needed size is taken exactly.
    EXPECT_EQ(s.capacity(), 561u);
}

TEST(CoreString, AssignmentAndConstructionSizeExactly)
{
    const std::string forty(40, 'q');
    string a(forty.data(), forty.size());
    EXPECT_EQ(a.capacity(), 40u);
    string b;
    b = forty.c_str();
    EXPECT_EQ(b.capacity(), 40u);
    b = "short";  // fits: storage never shrinks
    EXPECT_EQ(b.capacity(), 40u);
    EXPECT_EQ(View(b), "short");
    // A request below the current capacity changes nothing; only deallocate() below returns the
    // string to its inline buffer.
    b.reserve(10);
    EXPECT_EQ(b.capacity(), 40u);
    b.reserve(100);
    EXPECT_EQ(b.capacity(), 100u);
    b.deallocate();
    EXPECT_TRUE(IsInline(b));
    EXPECT_TRUE(b.empty());
}

TEST(CoreString, LabelsChargeTheHeapBuffer)
{
    // The text must be longer than 15 characters, or there would be no heap buffer for an
    // allocator to own.
    string texture("a name long enough for the heap", kMemTexture);
    EXPECT_STREQ(OwnerName(texture.data()), "ALLOC_GFX");
    const string copy(texture);  // copy construction takes the label
    EXPECT_EQ(copy.get_memory_label(), kMemTexture);
    EXPECT_STREQ(OwnerName(copy.data()), "ALLOC_GFX");
    string plain;
    plain = texture;  // assignment keeps the target's label
    EXPECT_EQ(plain.get_memory_label(), kMemString);
    EXPECT_STREQ(OwnerName(plain.data()), "ALLOC_DEFAULT");
    EXPECT_EQ(texture.substr(2).get_memory_label(), kMemTexture);
    // An explicit label overrides the one that copy construction would take over.
    EXPECT_EQ(string(texture, kMemUtility).get_memory_label(), kMemUtility);
}

// A buffer belongs to the allocator of its label. A string with another label cannot adopt it
// without charging and freeing it in the wrong place, so the move falls back to a copy. With equal
// labels the pointer itself changes hands.
TEST(CoreString, MovingAcrossLabelsCopiesInsteadOfAdopting)
{
    string texture("a name long enough for the heap", kMemTexture);
    string plain;
    plain = std::move(texture);
    EXPECT_EQ(View(plain), "a name long enough for the heap");
    EXPECT_STREQ(OwnerName(plain.data()), "ALLOC_DEFAULT");

    string same("another name long enough for the heap");
    // Remembered before the move, since afterwards the source no longer has the buffer.
    const char* buffer = same.data();
    string target;
    target = std::move(same);
    EXPECT_EQ(target.data(), buffer);
    EXPECT_TRUE(same.empty());
}

TEST(CoreString, AssigningOwnCharactersMovesThemToTheFrontWithoutAllocating)
{
    string s("0123456789abcdefghij");
    const char* buffer = s.data();
    // Source bytes 5 to 14 overlap target bytes 0 to 9, so the copy must tolerate overlap. The
    // text fits the capacity of 20, so the buffer stays the same.
    s.assign(s.data() + 5, 10);
    EXPECT_EQ(View(s), "56789abcde");
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 20u);

    string small("abcdef");
    small.assign(small.c_str() + 2, 3);
    EXPECT_EQ(View(small), "cde");
}

TEST(CoreString, AppendingOwnCharactersSurvivesTheBufferMoving)
{
    string s("0123456789abcde");  // full inline buffer
    // 15 + 15 characters do not fit inline, so the source is left behind in the old buffer while
    // the text moves. It has to be read from there, or found again in the new buffer, before the
    // old one is reused.
    s.append(s.data(), s.size());
    EXPECT_EQ(View(s), "0123456789abcde0123456789abcde");
    EXPECT_EQ(s.capacity(), 30u);  // full again
    // The same from heap to heap: capacity 30 is full, and the source is the last 20 characters of
    // the buffer being replaced.
    s.append(s.data() + 10, 20);
    EXPECT_EQ(View(s), "0123456789abcde0123456789abcdeabcde0123456789abcde");
    s += s;
    EXPECT_EQ(s.size(), 100u);
    // Doubling 50 characters must give two equal halves.
    EXPECT_EQ(View(s).substr(50), View(s).substr(0, 50));
}

TEST(CoreString, BorrowedCharactersAreNeverWrittenOrFreed)
{
    string s;
    s.assign_external(kBorrowed);
    EXPECT_FALSE(s.owns_data());
    EXPECT_EQ(s.c_str(), kBorrowed);
    // No spare room is reported, so an append cannot take the borrowed characters for a buffer
    // with space at the end.
    EXPECT_EQ(s.capacity(), s.size());

    // A copy (or an assignment) borrows the same characters.
    string copy(s);
    string assigned;
    assigned = s;
    EXPECT_EQ(copy.c_str(), kBorrowed);
    EXPECT_EQ(assigned.c_str(), kBorrowed);

    // Changing a borrower makes it copy first.
    *copy.begin() = 'C';
    // Asking a non-const string for begin() is enough to make it copy, since the iterator allows
    // writes.
    EXPECT_TRUE(copy.owns_data());
    EXPECT_EQ(copy[0], 'C');
    EXPECT_STREQ(kBorrowed, "characters that belong to someone else");

    assigned += "!";
    EXPECT_EQ(View(assigned), "characters that belong to someone else!");

    // Shortening: storage of its own (inline here).
    string shortened(s);
    // Even a shorter text needs a new terminator, and writing that into the borrowed characters
    // would change them.
    shortened.resize(5);
    EXPECT_TRUE(shortened.owns_data());
    EXPECT_EQ(View(shortened), "chara");

    string cleared(s);
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(IsInline(cleared));

    string patched;
    patched.assign_external(kShortBorrowed);
    patched.replace(0, 5, "long");
    EXPECT_EQ(View(patched), "long one");
    patched.assign_external(kShortBorrowed);
    patched.erase(0, 6);
    EXPECT_EQ(View(patched), "one");
    patched.assign_external(kShortBorrowed);
    // The source lies in the borrowed text that the string is letting go: offset 6 of "short one"
    // is "one".
    patched.assign(patched.c_str() + 6, 3);
    EXPECT_EQ(View(patched), "one");
    EXPECT_STREQ(kShortBorrowed, "short one");
    // Destroying the borrowers frees nothing (the sanitizer build would stop
    // on a free of static memory).
}

TEST(CoreString, ReplaceBackslashesCopiesBorrowedCharacters)
{
    static const char path[] = "C:\\data\\levels\\level1";
    string s;
    s.assign_external(path);
    // Works in place, so the string must take its own copy first; the check on path shows the
    // original keeps its backslashes.
    core::ReplaceBackslashes(s);
    EXPECT_EQ(View(s), "C:/data/levels/level1");
    EXPECT_STREQ(path, "C:\\data\\levels\\level1");
}

TEST(CoreString, CompareIsUnsignedBytesThenLength)
{
    struct Row
    {
        const char* a;
        const char* b;
        int sign;
    };
    // The rows with \xff fail if bytes are compared as signed char, where 0xff is -1 and sorts
    // before 'a'. The sign is compared exactly, so compare() has to return -1, 0 or 1 and not just
    // some negative or positive number.
    const Row rows[] = {
        {"abc", "abcd", -1}, {"b", "abcd", 1}, {"abc", "abc", 0},  {"", "", 0},
        {"", "a", -1},       {"\xff", "a", 1}, {"a\xff", "ab", 1},
    };
    for (const Row& row : rows)
    {
        const string a(row.a);
        const string b(row.b);
        EXPECT_EQ(a.compare(b), row.sign) << row.a << " vs " << row.b;
        EXPECT_EQ(a < b, row.sign < 0);
        EXPECT_EQ(a > b, row.sign > 0);
        EXPECT_EQ(a == b, row.sign == 0);
        EXPECT_EQ(a == row.b, row.sign == 0);
    }
    // Both are three bytes long and agree up to the zero byte, so a comparison that stops at the
    // terminator would call them equal.
    EXPECT_NE(string("a\0b", 3), string("a\0c", 3));
}

TEST(CoreString, Searching)
{
    const string s("hello world, hello");
    const std::size_t npos = string::npos;
    EXPECT_EQ(s.find(""), 0u);
    EXPECT_EQ(s.find("", 5), 5u);
    EXPECT_EQ(s.find("hello"), 0u);
    EXPECT_EQ(s.find("hello", 1), 13u);
    // Five characters remain from position 13 and six are needed, so the search must not read past
    // the end.
    EXPECT_EQ(s.find("hello!", 13), npos);  // longer than the rest
    EXPECT_EQ(s.find('w'), 6u);
    EXPECT_EQ(s.find("x"), npos);
    EXPECT_EQ(s.find("o", 100), npos);
    EXPECT_EQ(s.rfind("hello"), 13u);
    // The position limits where a match may start: the one at 13 is too late, so the one at 0 is
    // found.
    EXPECT_EQ(s.rfind("hello", 12), 0u);
    EXPECT_EQ(s.rfind('o'), 17u);
    EXPECT_EQ(s.find_first_not_of("helo"), 5u);
    EXPECT_EQ(s.find_first_not_of("helo wrd,"), npos);
    EXPECT_EQ(s.find_first_not_of("h", 100), npos);
    EXPECT_EQ(s.find_last_not_of("helo"), 12u);
    // Looks only at positions 0 to 4, which are all in the set.
    EXPECT_EQ(s.find_last_not_of("helo", 4), npos);
    EXPECT_EQ(string().find_last_not_of("a"), npos);
    EXPECT_EQ(s.find_first_of(",w"), 6u);
    EXPECT_EQ(s.find_last_of(",w"), 11u);
}

TEST(CoreString, SubstrTakesWhatRemains)
{
    const string s("abcdef", kMemFile);
    EXPECT_EQ(View(s.substr(2, 100)), "cdef");
    EXPECT_EQ(View(s.substr(1, 2)), "bc");
    // A start equal to the size is valid and gives an empty string.
    EXPECT_EQ(View(s.substr(6)), "");
    EXPECT_EQ(s.substr(3).get_memory_label(), kMemFile);
}

TEST(CoreString, InsertEraseReplace)
{
    string s("0123456789");
    s.insert(0, "ab");
    EXPECT_EQ(View(s), "ab0123456789");
    s.insert(s.size(), "yz");
    EXPECT_EQ(View(s), "ab0123456789yz");
    s.erase(2, 10);
    EXPECT_EQ(View(s), "abyz");
    // Replaces 2 characters with 21, so the text grows from 4 to 23 and the tail has to move out
    // of the way first; the next replace closes the gap again.
    s.replace(1, 2, "BCDEFGHIJKLMNOPQRSTUV");
    EXPECT_EQ(View(s), "aBCDEFGHIJKLMNOPQRSTUVz");
    s.replace(1, 21, "-");
    EXPECT_EQ(View(s), "a-z");
    // Opening the gap at 1 shifts part of the source: "a" + "a-z" + "-z" gives "aa-z-z" only if
    // the original characters are inserted.
    s.insert(1, s);  // its own characters
    EXPECT_EQ(View(s), "aa-z-z");
    s.insert(2, 3, '.');
    EXPECT_EQ(View(s), "aa...-z-z");
    // An iterator erases one character, while a lone index, as in erase(5) below, erases
    // everything from there to the end.
    s.erase(s.begin());
    EXPECT_EQ(View(s), "a...-z-z");
    s.erase(5);
    EXPECT_EQ(View(s), "a...-");
    s.pop_back();
    s.push_back('!');
    EXPECT_EQ(View(s), "a...!");
}

// With two strings the left one decides the label, and with a literal on one side the string
// operand does. Concat ignores its operands' labels and uses the default one.
TEST(CoreString, JoiningPicksTheLabelOfTheStringOperand)
{
    const string left("left side of the join", kMemTexture);
    const string right("right", kMemFile);
    EXPECT_EQ((left + right).get_memory_label(), kMemTexture);
    EXPECT_EQ((left + "tail").get_memory_label(), kMemTexture);
    EXPECT_EQ(("head" + right).get_memory_label(), kMemFile);
    EXPECT_EQ(View("head" + right), "headright");
    EXPECT_EQ(core::Concat(left, "!").get_memory_label(), kMemString);
    EXPECT_EQ(View(core::Concat("a", "b")), "ab");
    const string joined = left + right;
    // 21 + 5 gives 26. Copying the left side and then appending would have doubled the capacity to
    // 42.
    EXPECT_EQ(joined.capacity(), joined.size());  // reserved once for the full length
}

TEST(CoreString, ResizeAssignSwapAndInterop)
{
    string s("ab");
    s.resize(5, 'z');
    EXPECT_EQ(View(s), "abzzz");
    s.resize(1);
    EXPECT_EQ(View(s), "a");
    s.assign(20, '*');
    EXPECT_EQ(View(s), std::string(20, '*'));

    string other("other", kMemFile);
    // Labels travel with the contents, so the heap buffer of 20 stars is still freed through the
    // allocator it came from.
    s.swap(other);
    EXPECT_EQ(View(s), "other");
    EXPECT_EQ(s.get_memory_label(), kMemFile);
    EXPECT_EQ(other.get_memory_label(), kMemString);
    EXPECT_STREQ(OwnerName(other.data()), "ALLOC_DEFAULT");

    const std::string standard("from std::string");
    const string fromStd(standard);
    EXPECT_EQ(View(fromStd), standard);
    // The view refers to the characters of fromStd and is valid only while that string lives
    // unchanged.
    const std::string_view view = fromStd;
    EXPECT_EQ(view, standard);
    EXPECT_TRUE(fromStd.starts_with("from"));
    EXPECT_TRUE(fromStd.ends_with("string"));

    std::map<string, int> ordered{{string("b"), 2}, {string("a"), 1}};
    EXPECT_EQ(ordered.begin()->second, 1);
    std::unordered_map<string, int> hashed{{string("key"), 3}};
    // The key is a separate object with the same text, so the hash must depend on the characters
    // and not on the address.
    EXPECT_EQ(hashed.at(string("key")), 3);
}
}  // namespace core_string_tests
