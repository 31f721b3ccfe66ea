#pragma once
// The sound facet: a DirectSound-8-shaped device with primary and secondary
// buffers over one SDL2 audio device and a software mixer.
//
// Every secondary buffer is mixed into a 16-bit stereo output at the device
// rate. Volume and pan are in hundredths of a decibel with DirectSound's
// law; frequency is any rate from 100 to 200000 Hz. Results are HRESULTs:
// DS_OK, or one of the DSERR_ codes below. Calls may come from any thread.
//
// The output is pulled: SDL's audio callback calls MixSoundOutput, and so
// may a test, after choosing the manual output (no device is opened).
#include "platform/WaveFormat.h"

#include <cstdint>
#include <string>

namespace platform {

using HRESULT = int32_t;

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_NO_VIRTUALIZATION = 0x0878000A;
constexpr HRESULT DSERR_ALLOCATED = HRESULT(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = HRESULT(0x8878001E);
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032);
constexpr HRESULT DSERR_GENERIC = HRESULT(0x80004005);
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064);
constexpr HRESULT DSERR_UNSUPPORTED = HRESULT(0x80004001);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078);
constexpr HRESULT DSERR_NOAGGREGATION = HRESULT(0x80040110);

// Buffer description flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x01;
constexpr uint32_t DSBCAPS_STATIC = 0x02;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;

constexpr uint32_t DSBPLAY_LOOPING = 0x01;
constexpr uint32_t DSBSTATUS_PLAYING = 0x01;
constexpr uint32_t DSBSTATUS_LOOPING = 0x04;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x01;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x02;

constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// Speaker configurations (low byte of GetSpeakerConfig).
constexpr uint32_t DSSPEAKER_DIRECTOUT = 0;
constexpr uint32_t DSSPEAKER_HEADPHONE = 1;
constexpr uint32_t DSSPEAKER_MONO = 2;
constexpr uint32_t DSSPEAKER_QUAD = 3;
constexpr uint32_t DSSPEAKER_STEREO = 4;
constexpr uint32_t DSSPEAKER_SURROUND = 5;
constexpr uint32_t DSSPEAKER_5POINT1 = 6;
constexpr uint32_t DSSPEAKER_7POINT1 = 7;

// Device capabilities: 24 32-bit fields, 96 bytes; dwSize must be 96.
struct DSCAPS {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwMinSecondarySampleRate;
    uint32_t dwMaxSecondarySampleRate;
    uint32_t dwPrimaryBuffers;
    uint32_t dwMaxHwMixingAllBuffers;
    uint32_t dwMaxHwMixingStaticBuffers;
    uint32_t dwMaxHwMixingStreamingBuffers;
    uint32_t dwFreeHwMixingAllBuffers;
    uint32_t dwFreeHwMixingStaticBuffers;
    uint32_t dwFreeHwMixingStreamingBuffers;
    uint32_t dwMaxHw3DAllBuffers;
    uint32_t dwMaxHw3DStaticBuffers;
    uint32_t dwMaxHw3DStreamingBuffers;
    uint32_t dwFreeHw3DAllBuffers;
    uint32_t dwFreeHw3DStaticBuffers;
    uint32_t dwFreeHw3DStreamingBuffers;
    uint32_t dwTotalHwMemBytes;
    uint32_t dwFreeHwMemBytes;
    uint32_t dwMaxContigFreeHwMemBytes;
    uint32_t dwUnlockTransferRateHwBuffers;
    uint32_t dwPlayCpuOverheadSwBuffers;
    uint32_t dwReserved1;
    uint32_t dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96);
constexpr uint32_t DSCAPS_SIZE = 96;

// A buffer description. dwSize is the 36 that callers record; the
// 3D-algorithm identifier is carried but only the null identifier exists.
struct DSBUFFERDESC {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
    uint8_t guid3DAlgorithm[16];
};
constexpr uint32_t DSBUFFERDESC_SIZE = 36;

struct SOUND_BUFFER_STATE; // the mixer's view of one buffer

class IDirectSoundBuffer {
public:
    // Drops one reference; the buffer goes at 0. Returns the references left.
    uint32_t Release();
    uint32_t AddRef();

    // The play cursor is the byte the mixer will read next, so everything
    // before it (back to the previous wrap) has been mixed and may be
    // rewritten. The write cursor is the same byte.
    HRESULT GetCurrentPosition(uint32_t* play, uint32_t* write);
    // Moves the play cursor to a byte offset (rounded down to a frame).
    // Beyond the buffer: DSERR_INVALIDPARAM.
    HRESULT SetCurrentPosition(uint32_t offset);
    // DSBSTATUS_PLAYING, with DSBSTATUS_LOOPING when looping.
    HRESULT GetStatus(uint32_t* status);
    // Starts from the play cursor; flags DSBPLAY_LOOPING or 0. Playing an
    // already playing buffer only changes its looping.
    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags);
    // Stops; the play cursor stays.
    HRESULT Stop();

    // Volume -10000..0, pan -10000..10000, frequency 100..200000 or
    // DSBFREQUENCY_ORIGINAL. Outside: DSERR_INVALIDPARAM; a buffer made
    // without the matching DSBCAPS_CTRL flag: DSERR_CONTROLUNAVAIL.
    HRESULT SetVolume(int32_t volume);
    HRESULT GetVolume(int32_t* volume);
    HRESULT SetPan(int32_t pan);
    HRESULT GetPan(int32_t* pan);
    HRESULT SetFrequency(uint32_t frequency);
    HRESULT GetFrequency(uint32_t* frequency);
    HRESULT GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written);

    // Locks bytes from offset (or the write cursor, or the whole buffer) as
    // one or two regions: the second is the part that wraps to the start.
    // The regions are a staging copy of the sound memory; Unlock writes them
    // back under the mixer's lock. One lock at a time per buffer.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                 void** region2, uint32_t* bytes2, uint32_t flags);
    HRESULT Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);

    SOUND_BUFFER_STATE* state; // owned through the reference count
};

class IDirectSound8 {
public:
    uint32_t Release();
    // The window handle is recorded, never used.
    HRESULT SetCooperativeLevel(void* window, uint32_t level);
    HRESULT GetCaps(DSCAPS* caps);
    HRESULT GetSpeakerConfig(uint32_t* config);
    // Format: PCM, 1 or 2 channels, 8 or 16 bits, 100..200000 Hz, block
    // alignment = channels * bits / 8 (SoundFormatRefusal), else
    // DSERR_BADFORMAT. Size
    // DSBSIZE_MIN..DSBSIZE_MAX, else DSERR_INVALIDPARAM. The new buffer is
    // stopped at 0, volume 0, pan 0, the format's own rate; its memory is 0.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer);
    // A new buffer over the same sound memory (which lives until the last
    // buffer over it goes), stopped at 0, with the original's settings.
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate);

    struct DEVICE* device;
};

// Opens the default output (device must be null, outer null). No audio
// driver, or no device that opens: DSERR_NODRIVER.
HRESULT DirectSoundCreate8(const void* device, IDirectSound8** sound, void* outer);

// --- Outside the DirectSound shape: the output and the mixer's lock ---

// Why a secondary buffer of this format would be refused, in words that
// name what the format holds and what is played instead (for example "6
// channels; 1 or 2 are played"); "" when CreateSoundBuffer accepts it.
// Loaders ask it before they make a buffer, so that they can name the file.
std::string SoundFormatRefusal(const WAVEFORMATEX& format);

// The output rate of the mixer and of the device it opens.
constexpr uint32_t SOUND_OUTPUT_RATE = 44100;

// With manual output, DirectSoundCreate8 opens no SDL device and the caller
// pulls the mix with MixSoundOutput. Set before DirectSoundCreate8.
void SetSoundOutputManual(bool manual);
// Mixes frames of 16-bit stereo into out from the live device's buffers.
// Without a device, writes silence.
void MixSoundOutput(int16_t* out, int frames);
// The value GetSpeakerConfig reports; tests set other values.
void SetSpeakerConfigForTesting(uint32_t config);

// While the window lacks focus the output is silent; buffers keep moving.
void SetSoundFocus(bool focused);

// Holds the mixer's lock (re-entrant) so that a run of buffer calls takes
// effect between two mixed blocks.
class SOUND_MIXER_LOCK {
public:
    SOUND_MIXER_LOCK();
    ~SOUND_MIXER_LOCK();
    SOUND_MIXER_LOCK(const SOUND_MIXER_LOCK&) = delete;
    SOUND_MIXER_LOCK& operator=(const SOUND_MIXER_LOCK&) = delete;
};

} // namespace platform
