#pragma once
// The exchange sort the controller list and each controller's objects are
// ordered with. Its order among equal keys is part of the contract (it
// decides which of two equal joysticks comes first), so no library sort
// may stand in for it.
#include "core/Containers.h"

// For each position i, compares with every later position j in turn and
// swaps the two when key(i) > key(j) (ascending) or key(i) < key(j).
template <typename T, typename KEY_OF>
void ExchangeSort(ARRAY<T*>& list, bool ascending, KEY_OF keyOf)
{
    for (int i = 0; i < list.count - 1; ++i)
        for (int j = i + 1; j < list.count; ++j) {
            const auto a = keyOf(list[i]), b = keyOf(list[j]);
            if (ascending ? a > b : a < b) {
                T* swap = list[i];
                list[i] = list[j];
                list[j] = swap;
            }
        }
}
