#pragma once
// SortWithEngineSort: the engine's sort of the render loops' lists, an
// introspective sort whose exact order of equal elements the loops rely on
// (two runs over the same list give the same order on every platform,
// unlike std::sort, whose tie order belongs to the standard library).
//
// - Ranges of 31 elements or fewer are insertion sorted.
// - Pivot: median of three (first, middle, last), or above 64 elements the
//   median of three medians of three taken with a step of count / 8.
// - The larger side of a partition is looped on, the smaller recursed into,
//   so the stack stays logarithmic.
// - A depth budget starts at the element count and becomes budget / 2 +
//   budget / 4 after each partition; when it runs out the range is heap
//   sorted, so the worst case stays n log n.
// - Not stable. Runs on the calling thread and touches only the range.

#include <cstddef>
#include <utility>

namespace engine_sort_detail
{
inline constexpr std::ptrdiff_t kInsertionSortLimit = 32;
inline constexpr std::ptrdiff_t kNintherLimit = 65;

template <class It, class Less>
void InsertionSort(It first, It last, Less& less)
{
    if (first == last)
        return;
    for (It i = first + 1; i != last; ++i)
    {
        auto value = std::move(*i);
        It j = i;
        while (j != first && less(value, *(j - 1)))
        {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

// Orders *a, *b, *c so that *b is their median.
template <class It, class Less>
void MedianOfThree(It a, It b, It c, Less& less)
{
    using std::swap;
    if (less(*b, *a))
        swap(*a, *b);
    if (less(*c, *b))
    {
        swap(*b, *c);
        if (less(*b, *a))
            swap(*a, *b);
    }
}

// Puts the pivot at `mid`.
template <class It, class Less>
void ChoosePivot(It first, It mid, It last, Less& less)
{
    const std::ptrdiff_t count = last - first;
    if (count >= kNintherLimit)
    {
        const std::ptrdiff_t step = count / 8;
        MedianOfThree(first, first + step, first + 2 * step, less);
        MedianOfThree(mid - step, mid, mid + step, less);
        MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1, less);
        MedianOfThree(first + step, mid, last - 1 - step, less);
    }
    else
    {
        MedianOfThree(first, mid, last - 1, less);
    }
}

template <class It, class Less>
void SiftDown(It first, std::ptrdiff_t start, std::ptrdiff_t count, Less& less)
{
    using std::swap;
    std::ptrdiff_t root = start;
    for (;;)
    {
        std::ptrdiff_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && less(first[child], first[child + 1]))
            ++child;
        if (!less(first[root], first[child]))
            return;
        swap(first[root], first[child]);
        root = child;
    }
}

template <class It, class Less>
void HeapSort(It first, It last, Less& less)
{
    using std::swap;
    const std::ptrdiff_t count = last - first;
    for (std::ptrdiff_t start = count / 2 - 1; start >= 0; --start)
        SiftDown(first, start, count, less);
    for (std::ptrdiff_t end = count - 1; end > 0; --end)
    {
        swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

// Hoare partition around the pivot at `mid`; answers the first element of
// the right side (every element before it is not greater than the pivot,
// every element from it on not less).
template <class It, class Less>
It Partition(It first, It mid, It last, Less& less)
{
    using std::swap;
    swap(*first, *mid);  // the pivot waits at the front
    It left = first + 1;
    It right = last - 1;
    for (;;)
    {
        while (left <= right && less(*left, *first))
            ++left;
        while (left <= right && less(*first, *right))
            --right;
        if (left >= right)
            break;
        swap(*left, *right);
        ++left;
        --right;
    }
    swap(*first, *right);
    return right + 1;
}

template <class It, class Less>
void Sort(It first, It last, std::ptrdiff_t budget, Less& less)
{
    while (last - first >= kInsertionSortLimit)
    {
        if (budget <= 0)
        {
            HeapSort(first, last, less);
            return;
        }
        budget = budget / 2 + budget / 4;
        It mid = first + (last - first) / 2;
        ChoosePivot(first, mid, last, less);
        It split = Partition(first, mid, last, less);
        // The pivot sits at split - 1, in its final place.
        if (split - 1 - first < last - split)
        {
            Sort(first, split - 1, budget, less);
            first = split;
        }
        else
        {
            Sort(split, last, budget, less);
            last = split - 1;
        }
    }
    InsertionSort(first, last, less);
}
}  // namespace engine_sort_detail

template <class It, class Less>
void SortWithEngineSort(It first, It last, Less less)
{
    engine_sort_detail::Sort(first, last, last - first, less);
}
