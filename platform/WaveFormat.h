#pragma once
// The wave-format record that sound buffers and audio readers share. Its
// field order and widths are those of the RIFF "fmt " chunk, so the first
// 18 bytes of a chunk map onto it field by field.
#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    uint16_t wFormatTag;      // 1 for integer PCM
    uint16_t nChannels;       // 1 mono, 2 stereo
    uint32_t nSamplesPerSec;  // frames per second
    uint32_t nAvgBytesPerSec; // nSamplesPerSec * nBlockAlign
    uint16_t nBlockAlign;     // bytes per frame
    uint16_t wBitsPerSample;  // 8 or 16
    uint16_t cbSize;          // bytes of extra format data after the record
};
