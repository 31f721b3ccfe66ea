#pragma once
// A byte-packed bit array: bit i lives in byte i / 8 under 1 << (i % 8).
// The save data writes its bytes raw, so the layout is fixed. Only SetAt and
// GetAt check their position, against the byte count times 8: the spare bits
// of the last byte are accepted.
#include <cstdint>

class CBoolArray {
public:
    int bytes = 0; // always (bits + 7) / 8
    int bits = 0;
    uint8_t* data = nullptr; // null while bits is 0

    CBoolArray() = default;
    // Copies own their bytes, so a copied record never frees them twice.
    CBoolArray(const CBoolArray& other);
    CBoolArray& operator=(const CBoolArray& other);
    ~CBoolArray();

    // Drops the old bits and takes bits zeroed ones; a negative count counts
    // as none.
    void Resize(int bits);
    void Clear();
    void SetAt(int position, bool value);
    bool GetAt(int position) const;
    // Raw copies of the bytes; each returns the pointer advanced past them.
    uint8_t* Save(uint8_t* destination) const;
    const uint8_t* Load(const uint8_t* source);
};
