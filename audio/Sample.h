#pragma once
// One sound: its wave format, its PCM in memory when loaded whole, the
// sound buffer it plays from and the reader it was loaded with. A
// STREAMED_SAMPLE plays from a buffer of two halves that the audio-stream
// thread refills from the still-open file.
#include "platform/Sound.h"
#include "platform/WaveFormat.h"

#include <cstdint>
#include <string>

class AUDIO_FILE;

constexpr int32_t SAMPLE_NO_DATA = 0x7FFFFFFF; // data size after a load that kept nothing

class SAMPLE {
public:
    SAMPLE() = default;
    // A copy for a second channel: shares the source's sound memory through
    // a duplicated buffer; no data, no reader, not in use.
    SAMPLE(const SAMPLE& source);
    SAMPLE& operator=(const SAMPLE&) = delete;
    virtual ~SAMPLE();

    // A format the sound layer does not play ends the program with a text
    // that names the file and the format (FormatFault).
    virtual void Load(const char* path, bool keep);
    // Load, streamed (the reader stays open and is read in pieces), of a
    // file the program can do without: one that cannot be found, opened or
    // played loads nothing and answers the text Load would have ended the
    // program with, naming the file; "" when it loaded. WAVE and Ogg only.
    virtual std::string LoadPlayable(const char* path);
    virtual void FreeData();
    virtual void CreateBuffer();
    virtual void Release();
    virtual bool Update();          // always false
    virtual void Play();
    virtual void Stop();
    virtual bool Pause();           // true when it was not paused yet
    virtual void Resume();
    virtual platform::IDirectSoundBuffer* DuplicateBuffer();

    void LoadWav(const char* path, bool keep);
    void LoadOgg(const char* path, bool keep);
    void LoadMp3(const char* path, bool keep);

    bool IsPlaying();               // true while paused
    void SetVolume(float volume);   // 0..1
    void SetPan(float pan);         // -1..1
    void SetFrequency(float factor);

    int32_t type = 0;               // 0 plain, 1 streamed
    int32_t loop = 0;
    WAVEFORMATEX format = {};
    int32_t dataSize = 0;
    uint8_t* data = nullptr;
    uint8_t inUse = 0;
    platform::IDirectSoundBuffer* buffer = nullptr;
    uint8_t paused = 0;
    AUDIO_FILE* reader = nullptr;

    // "" when the sound layer plays the format; else the text that names
    // the file and why it is not played.
    static std::string FormatFault(const char* path, const WAVEFORMATEX& format);

protected:
    void LoadThroughReader(AUDIO_FILE* newReader, const char* path, bool keep);
    platform::IDirectSoundBuffer* CreateSoundBuffer(uint32_t bytes);
};

class STREAMED_SAMPLE : public SAMPLE {
public:
    STREAMED_SAMPLE();
    // A copy with its own buffer and its own open reader on the same file.
    STREAMED_SAMPLE(const STREAMED_SAMPLE& source);
    ~STREAMED_SAMPLE() override;

    void Load(const char* path, bool keep) override;
    std::string LoadPlayable(const char* path) override;
    void CreateBuffer() override;
    void Release() override;
    bool Update() override;
    void Play() override;
    platform::IDirectSoundBuffer* DuplicateBuffer() override;

    // Run by the audio-stream thread for one queued request.
    void Fill(int32_t offset, int32_t length);
    void QueueFill(int32_t offset, int32_t length);

    // Bytes of one half: bits x rate / 8 (half a second of 16-bit stereo),
    // rounded down to whole frames so that every half starts on a frame.
    static int32_t HalfSize(const WAVEFORMATEX& format);

    int32_t state = 0;              // 0 not started, 1 waiting for the 2nd half, 2 for the 1st
    int32_t bufferSize = 0;
    char path[256] = {};
};

// Hundredths of a decibel for volume k/32, k = 0..32 (entry 0 is silence).
int32_t SampleVolumeLevel(int k);
