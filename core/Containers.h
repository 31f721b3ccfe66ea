#pragma once
// The engine's growable containers.
//
// ARRAY owns a list of object pointers, STRUCT_ARRAY holds plain records
// copied as bytes, SPARSE_ARRAY hands out slot indices that other records
// store as resource numbers. All three take their memory through Realloc and
// Free, grow and never shrink, and do not check indices on element access.
// Growth fails only through Realloc's own fatal error; a request whose byte
// size cannot be expressed ends the same way instead of wrapping round.
#include "core/Memory.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace container_detail {

// The larger of twice the capacity and count + n, or the old capacity when
// that already covers count + n. Doubling stops at the largest block Realloc
// can be asked for; a count + n beyond it is out of memory.
inline int GrownCapacity(int count, int capacity, int n, size_t size)
{
    int64_t needed = int64_t(count) + int64_t(n);
    if (needed <= capacity) return capacity;
    int64_t limit = int64_t(INT_MAX / size);
    if (needed > limit) FatalError("Realloc, Out of memory\n");
    int64_t grown = int64_t(capacity) * 2;
    if (grown < needed) grown = needed;
    return int(grown < limit ? grown : limit);
}

// Reallocates block to count elements of size bytes each.
inline void* ReallocElements(void* block, int64_t count, size_t size)
{
    if (count < 0 || uint64_t(count) > uint64_t(INT_MAX) / size)
        FatalError("Realloc, Out of memory\n");
    return Realloc(block, int(count * int64_t(size)));
}

} // namespace container_detail

// An owning list of object pointers: removing or clearing deletes the
// elements (through their virtual destructor where they have one).
template <typename T>
class ARRAY {
    static_assert(std::is_pointer_v<T>, "ARRAY holds object pointers");

public:
    int count = 0;
    int capacity = 0;
    T* items = nullptr;
    char name[256] = "NO NAME"; // diagnostics only

    ARRAY() = default;
    ARRAY(const ARRAY&) = delete;
    ARRAY& operator=(const ARRAY&) = delete;
    ~ARRAY() { Clear(); }

    // Makes room for n more elements; count is unchanged.
    void Allocate(int n)
    {
        int grown = container_detail::GrownCapacity(count, capacity, n, sizeof(T));
        if (grown == capacity) return;
        items = static_cast<T*>(container_detail::ReallocElements(items, grown, sizeof(T)));
        capacity = grown;
    }

    T Add(T element)
    {
        Allocate(1);
        items[count++] = element;
        return element;
    }

    // Deletes the n elements from index and closes the gap.
    void DeleteRange(int index, int n)
    {
        if (n == 0) return;
        for (int i = index; i < index + n; ++i) {
            T element = items[i];
            items[i] = nullptr;
            delete element;
        }
        int after = count - (index + n);
        if (after > 0) std::memmove(items + index, items + index + n, size_t(after) * sizeof(T));
        count -= n;
    }

    void Clear()
    {
        DeleteRange(0, count);
        Free(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
};

// A list of plain records, moved and copied as bytes; no constructor or
// destructor ever runs on an element.
template <typename T>
class STRUCT_ARRAY {
    static_assert(std::is_trivially_copyable_v<T>, "STRUCT_ARRAY copies its records as bytes");

public:
    int count = 0;
    int capacity = 0;
    T* items = nullptr;

    STRUCT_ARRAY() = default;
    STRUCT_ARRAY(const STRUCT_ARRAY&) = delete;
    STRUCT_ARRAY& operator=(const STRUCT_ARRAY&) = delete;
    ~STRUCT_ARRAY() { Free(); }

    // Makes room for n more records; count is unchanged.
    void Allocate(int n)
    {
        int grown = container_detail::GrownCapacity(count, capacity, n, sizeof(T));
        if (grown == capacity) return;
        items = static_cast<T*>(container_detail::ReallocElements(items, grown, sizeof(T)));
        capacity = grown;
    }

    // Appends n records with whatever contents the block held; returns the
    // first of them, or null for n = 0.
    T* Add(int n)
    {
        if (n == 0) return nullptr;
        Allocate(n);
        T* first = items + count;
        count += n;
        return first;
    }

    T* Push(const T& value)
    {
        T copy = value; // value may live inside the block that moves
        Allocate(1);
        std::memcpy(static_cast<void*>(items + count), &copy, sizeof(T));
        return items + count++;
    }

    // Opens n places at index; returns the address of element index.
    T* InsertAt(int index, int n)
    {
        Allocate(n);
        if (index != count)
            std::memmove(static_cast<void*>(items + index + n), items + index,
                         size_t(count - index) * sizeof(T));
        count += n;
        return items + index;
    }

    void RemoveAt(int index, int n)
    {
        if (n == 0) return;
        if (index + n < count)
            std::memmove(static_cast<void*>(items + index), items + index + n,
                         size_t(count - index - n) * sizeof(T));
        count -= n;
    }

    void RemoveLast(int n)
    {
        if (n == 0) return;
        count -= n;
    }

    T* Get(int i) { return items + i; }
    const T* Get(int i) const { return items + i; }
    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }

    void Free()
    {
        ::Free(items);
        items = nullptr;
        count = 0;
        capacity = 0;
    }
};

// A table of pointer slots that may be empty. A slot's index is a resource
// number stored elsewhere, so slots never move and the table never shrinks;
// it is always exactly count slots long.
template <typename T>
class SPARSE_ARRAY {
    static_assert(std::is_pointer_v<T>, "SPARSE_ARRAY holds object pointers");

public:
    int count = 0;
    T* items = nullptr;

    SPARSE_ARRAY() = default;
    SPARSE_ARRAY(const SPARSE_ARRAY&) = delete;
    SPARSE_ARRAY& operator=(const SPARSE_ARRAY&) = delete;
    // Frees the slot block only: the owner empties its slots with DeleteRange
    // while the resources' own systems still stand.
    ~SPARSE_ARRAY() { ::Free(items); }

    // The first of n consecutive empty slots: the first fitting run of empty
    // slots, else n new slots at the end (exactly n, no doubling).
    int Add(int n)
    {
        if (n < 0) n = 0;
        for (int i = 0; i < count; ++i) {
            if (items[i]) continue;
            int run = 0;
            while (i + run < count && !items[i + run] && run < n) ++run;
            if (run >= n) return i;
        }
        int first = count;
        items = static_cast<T*>(container_detail::ReallocElements(items, int64_t(count) + n, sizeof(T)));
        for (int i = 0; i < n; ++i) items[first + i] = nullptr;
        count = first + n;
        return first;
    }

    // Releases and deletes the elements of n slots from index and empties the
    // slots. A Release that takes the element out of its slot itself has
    // handed the object on, so it is not deleted here.
    void DeleteRange(int index, int n)
    {
        for (int i = index; i < index + n; ++i) {
            T element = items[i];
            if (!element) continue;
            element->Release();
            if (items[i] == element) delete element;
            items[i] = nullptr;
        }
    }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
};
