// The engine's sort: ordered output on every shape of input, insertion sort
// (which keeps ties in order) for short ranges, n log n comparisons where a
// plain quicksort degrades, and the exact order it leaves ties in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Runtime/RenderLoops/Common/EngineSort.h"

namespace engine_sort_tests
{
struct Element
{
    int key = 0;
    int id = 0;
};

struct ByKey
{
    std::int64_t* comparisons = nullptr;
    bool operator()(const Element& a, const Element& b) const
    {
        if (comparisons != nullptr)
            ++*comparisons;
        return a.key < b.key;
    }
};

std::vector<Element> Numbered(const std::vector<int>& keys)
{
    std::vector<Element> elements;
    for (std::size_t i = 0; i < keys.size(); ++i)
        elements.push_back({keys[i], int(i)});
    return elements;
}

struct Shape
{
    const char* name;
    std::function<int(int index, int count)> key;
};

const Shape kShapes[] = {
    {"random", [](int i, int) { return int((std::uint32_t(i) * 2654435761u) >> 16); }},
    {"sorted", [](int i, int) { return i; }},
    {"reversed", [](int i, int n) { return n - i; }},
    {"all equal", [](int, int) { return 7; }},
    {"few keys", [](int i, int) { return i % 3; }},
    {"organ pipe", [](int i, int n) { return std::min(i, n - i); }},
    {"sawtooth", [](int i, int) { return i % 64; }},
};

TEST(EngineSort, OrdersEveryShapeOfInputAtEverySize)
{
    for (const Shape& shape : kShapes)
        for (int count : {0, 1, 2, 3, 31, 32, 33, 64, 65, 66, 200, 1000, 4097})
        {
            std::vector<int> keys;
            for (int i = 0; i < count; ++i)
                keys.push_back(shape.key(i, count));
            std::vector<Element> elements = Numbered(keys);
            SortWithEngineSort(elements.begin(), elements.end(), ByKey{});
            std::vector<int> sortedKeys;
            std::vector<int> ids;
            for (const Element& element : elements)
            {
                sortedKeys.push_back(element.key);
                ids.push_back(element.id);
            }
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(sortedKeys, keys) << shape.name << ", " << count;
            std::sort(ids.begin(), ids.end());
            EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << shape.name << ", " << count;
        }
}

TEST(EngineSort, ThirtyOneOrFewerElementsKeepTheirTiesInOrder)
{
    std::vector<int> keys;
    for (int i = 0; i < 31; ++i)
        keys.push_back((i * 7) % 3);
    std::vector<Element> elements = Numbered(keys);
    SortWithEngineSort(elements.begin(), elements.end(), ByKey{});
    for (std::size_t i = 1; i < elements.size(); ++i)
    {
        if (elements[i - 1].key == elements[i].key)
        {
            EXPECT_LT(elements[i - 1].id, elements[i].id) << i;
        }
    }
}

// Inputs that send a median-of-three quicksort quadratic stay n log n: the
// budget hands the range to the heap sort.
TEST(EngineSort, ComparisonsStayNLogN)
{
    const int count = 20000;
    const double bound = 8.0 * count * std::log2(double(count));
    for (const Shape& shape : kShapes)
    {
        std::vector<int> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(shape.key(i, count));
        std::vector<Element> elements = Numbered(keys);
        std::int64_t comparisons = 0;
        SortWithEngineSort(elements.begin(), elements.end(), ByKey{&comparisons});
        EXPECT_LT(double(comparisons), bound) << shape.name;
    }
}

// The order ties end up in is part of the sort's contract: the render loops
// draw equal keys in this order on every platform and standard library.
TEST(EngineSort, TheExactPermutationOfATieHeavyList)
{
    std::vector<int> keys;
    for (int i = 0; i < 80; ++i)
        keys.push_back((i * 37 + 11) % 5);
    std::vector<Element> elements = Numbered(keys);
    SortWithEngineSort(elements.begin(), elements.end(), ByKey{});
    std::vector<int> ids;
    for (const Element& element : elements)
        ids.push_back(element.id);
    const std::vector<int> expected = {
        27, 77, 2,  72, 67, 7,  62, 57, 12, 52, 47, 17, 42, 37, 22, 32, 75, 70, 65, 60, 55, 50, 45, 0,  35, 30, 40,
        25, 5,  20, 15, 10, 28, 78, 33, 3,  23, 73, 38, 68, 43, 18, 8,  63, 48, 58, 53, 13, 56, 1,  76, 71, 6,  66,
        61, 11, 26, 51, 16, 46, 41, 21, 36, 31, 54, 14, 59, 49, 9,  64, 44, 19, 69, 39, 4,  74, 34, 24, 29, 79,
    };
    EXPECT_EQ(ids, expected);
}
}  // namespace engine_sort_tests
