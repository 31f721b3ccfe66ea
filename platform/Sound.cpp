#include "platform/Sound.h"
#include "platform/SoundMixer.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace platform {

struct SOUND_BUFFER_STATE {
    std::atomic<uint32_t> references{1};
    std::shared_ptr<SOUND_MIXER> mixer;
    bool primary = false;
    uint32_t flags = 0;
    SOUND_VOICE voice;

    // The staging copy handed out by Lock (one lock at a time).
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockFirst = 0;  // bytes from lockOffset to the end at most
    uint32_t lockSecond = 0; // bytes wrapped to the start
    std::vector<uint8_t> staging;
};

struct DEVICE {
    std::atomic<uint32_t> references{1};
    std::shared_ptr<SOUND_MIXER> mixer;
    SDL_AudioDeviceID output = 0;
    void* window = nullptr;
    uint32_t level = 0;
};

namespace {

std::atomic<bool> ManualOutput{false};
std::atomic<uint32_t> SpeakerConfig{DSSPEAKER_STEREO};

// The mixer of the live device, for MixSoundOutput and the focus switch.
std::mutex LiveLock;
std::shared_ptr<SOUND_MIXER> LiveMixer;
bool Focused = true;

std::shared_ptr<SOUND_MIXER> CurrentMixer()
{
    std::lock_guard<std::mutex> hold(LiveLock);
    return LiveMixer;
}

void OutputCallback(void* userdata, Uint8* stream, int length)
{
    static_cast<SOUND_MIXER*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream),
                                             length / int(2 * sizeof(int16_t)));
}

// Leaves SDL altogether when sound was its last user, so that what SDL set
// up for itself on the way (its session-bus connection) goes as well.
void QuitAudio()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool FormatIsPlayable(const WAVEFORMATEX* f)
{
    return f && SoundFormatRefusal(*f).empty();
}

uint32_t BufferBytes(const SOUND_BUFFER_STATE& s)
{
    return s.voice.memory ? uint32_t(s.voice.memory->bytes.size()) : 0;
}

IDirectSoundBuffer* NewBuffer(const std::shared_ptr<SOUND_MIXER>& mixer)
{
    auto* buffer = new IDirectSoundBuffer;
    buffer->state = new SOUND_BUFFER_STATE;
    buffer->state->mixer = mixer;
    return buffer;
}

} // namespace

// --- Formats ---

std::string SoundFormatRefusal(const WAVEFORMATEX& f)
{
    constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
    constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
    char text[160];
    // The most telling reason first: a file of many channels is most often
    // written in the extensible format as well, and its channels are what
    // has to change.
    if (f.nChannels != 1 && f.nChannels != 2)
        std::snprintf(text, sizeof(text), "%u channels; 1 or 2 are played", unsigned(f.nChannels));
    else if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        std::snprintf(text, sizeof(text), "%u-bit float samples; 8- or 16-bit PCM is played",
                      unsigned(f.wBitsPerSample));
    else if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        std::snprintf(text, sizeof(text),
                      "the extensible format (tag 0xFFFE); plain 8- or 16-bit PCM (tag 1) is played");
    else if (f.wFormatTag != WAVE_FORMAT_PCM)
        std::snprintf(text, sizeof(text), "format tag %u, not PCM; 8- or 16-bit PCM is played",
                      unsigned(f.wFormatTag));
    else if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        std::snprintf(text, sizeof(text), "%u-bit samples; 8- or 16-bit PCM is played", unsigned(f.wBitsPerSample));
    else if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
        std::snprintf(text, sizeof(text), "%u Hz; %u to %u Hz are played", unsigned(f.nSamplesPerSec),
                      unsigned(DSBFREQUENCY_MIN), unsigned(DSBFREQUENCY_MAX));
    else if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        std::snprintf(text, sizeof(text), "%u bytes a frame; %u for %u channel%s of %u bits",
                      unsigned(f.nBlockAlign), unsigned(f.nChannels * f.wBitsPerSample / 8),
                      unsigned(f.nChannels), f.nChannels == 1 ? "" : "s", unsigned(f.wBitsPerSample));
    else
        return "";
    return text;
}

// --- Buffers ---

uint32_t IDirectSoundBuffer::AddRef()
{
    return ++state->references;
}

uint32_t IDirectSoundBuffer::Release()
{
    const uint32_t left = --state->references;
    if (left == 0) {
        if (!state->primary) state->mixer->RemoveVoice(&state->voice);
        delete state;
        delete this;
    }
    return left;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write)
{
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    const SOUND_VOICE& v = state->voice;
    const uint32_t offset = v.frame * v.format.nBlockAlign;
    if (play) *play = offset;
    if (write) *write = offset;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t offset)
{
    if (state->primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    if (offset >= BufferBytes(*state)) return DSERR_INVALIDPARAM;
    state->voice.frame = offset / state->voice.format.nBlockAlign;
    state->voice.remainder = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status)
{
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    *status = 0;
    if (state->voice.playing) {
        *status |= DSBSTATUS_PLAYING;
        if (state->voice.looping) *status |= DSBSTATUS_LOOPING;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags)
{
    if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    SOUND_VOICE& v = state->voice;
    v.looping = (flags & DSBPLAY_LOOPING) != 0;
    v.playing = true;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop()
{
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    state->voice.playing = false;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume)
{
    if (!(state->flags & DSBCAPS_CTRLVOLUME) && !state->primary) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    state->voice.volume = volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume)
{
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    *volume = state->voice.volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(int32_t pan)
{
    if (!(state->flags & DSBCAPS_CTRLPAN) && !state->primary) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    state->voice.pan = pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(int32_t* pan)
{
    if (!pan) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    *pan = state->voice.pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(uint32_t frequency)
{
    if (state->primary) return DSERR_CONTROLUNAVAIL;
    if (!(state->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = state->voice.format.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    state->voice.frequency = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* frequency)
{
    if (!frequency) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    *frequency = state->voice.frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, uint32_t size, uint32_t* written)
{
    if (format && size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    if (format) *format = state->voice.format;
    if (written) *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                                 void** region2, uint32_t* bytes2, uint32_t flags)
{
    if (state->primary) return DSERR_INVALIDCALL;
    if (!region1 || !bytes1) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    if (state->locked) return DSERR_INVALIDCALL;
    const uint32_t size = BufferBytes(*state);
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;

    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = bytes - first;
    if (second != 0 && (!region2 || !bytes2)) return DSERR_INVALIDPARAM;

    // Hand out a copy, so that the caller writes while the mixer keeps
    // reading; Unlock puts it in place between two mixed blocks.
    const uint8_t* memory = state->voice.memory->bytes.data();
    state->staging.resize(bytes);
    std::memcpy(state->staging.data(), memory + offset, first);
    std::memcpy(state->staging.data() + first, memory, second);
    state->locked = true;
    state->lockOffset = offset;
    state->lockFirst = first;
    state->lockSecond = second;

    *region1 = state->staging.data();
    *bytes1 = first;
    if (region2) *region2 = second ? state->staging.data() + first : nullptr;
    if (bytes2) *bytes2 = second;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* region1, uint32_t bytes1, void* region2, uint32_t bytes2)
{
    std::lock_guard<std::recursive_mutex> hold(state->mixer->Lock());
    SOUND_BUFFER_STATE& s = *state;
    if (!s.locked || region1 != s.staging.data()) return DSERR_INVALIDPARAM;
    if (region2 && region2 != s.staging.data() + s.lockFirst) return DSERR_INVALIDPARAM;
    // Only the bytes the caller says it wrote go back.
    uint8_t* memory = s.voice.memory->bytes.data();
    std::memcpy(memory + s.lockOffset, s.staging.data(), std::min(bytes1, s.lockFirst));
    if (region2) std::memcpy(memory, s.staging.data() + s.lockFirst, std::min(bytes2, s.lockSecond));
    s.locked = false;
    return DS_OK;
}

// --- The device ---

uint32_t IDirectSound8::Release()
{
    const uint32_t left = --device->references;
    if (left == 0) {
        if (device->output) {
            SDL_CloseAudioDevice(device->output);
            QuitAudio();
        }
        {
            std::lock_guard<std::mutex> hold(LiveLock);
            if (LiveMixer == device->mixer) LiveMixer.reset();
        }
        delete device;
        delete this;
    }
    return left;
}

HRESULT IDirectSound8::SetCooperativeLevel(void* window, uint32_t level)
{
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    device->window = window;
    device->level = level;
    return DS_OK;
}

HRESULT IDirectSound8::GetCaps(DSCAPS* caps)
{
    if (!caps || caps->dwSize != DSCAPS_SIZE) return DSERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = DSCAPS_SIZE;
    caps->dwFlags = 0x0F00; // continuous rate, emulated, 8/16-bit mono/stereo secondaries
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

HRESULT IDirectSound8::GetSpeakerConfig(uint32_t* config)
{
    if (!config) return DSERR_INVALIDPARAM;
    *config = SpeakerConfig.load();
    return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                         void* outer)
{
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || !buffer || desc->dwSize != DSBUFFERDESC_SIZE) return DSERR_INVALIDPARAM;
    *buffer = nullptr;

    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        IDirectSoundBuffer* primary = NewBuffer(device->mixer);
        primary->state->primary = true;
        primary->state->flags = desc->dwFlags;
        primary->state->voice.format = {WAVE_FORMAT_PCM, 2, SOUND_OUTPUT_RATE,
                                        SOUND_OUTPUT_RATE * 4, 4, 16, 0};
        *buffer = primary;
        return DS_OK;
    }

    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!FormatIsPlayable(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;

    auto memory = std::make_shared<SOUND_MEMORY>();
    memory->bytes.assign(desc->dwBufferBytes, 0);
    IDirectSoundBuffer* created = NewBuffer(device->mixer);
    SOUND_BUFFER_STATE& s = *created->state;
    s.flags = desc->dwFlags;
    s.voice.format = *desc->lpwfxFormat;
    s.voice.format.cbSize = 0;
    s.voice.memory = std::move(memory);
    s.voice.frames = desc->dwBufferBytes / s.voice.format.nBlockAlign;
    s.voice.frequency = s.voice.format.nSamplesPerSec;
    device->mixer->AddVoice(&s.voice);
    *buffer = created;
    return DS_OK;
}

HRESULT IDirectSound8::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!original || !duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    if (original->state->primary) return DSERR_INVALIDCALL;

    IDirectSoundBuffer* copy = NewBuffer(device->mixer);
    SOUND_BUFFER_STATE& s = *copy->state;
    {
        std::lock_guard<std::recursive_mutex> hold(original->state->mixer->Lock());
        const SOUND_VOICE& from = original->state->voice;
        s.flags = original->state->flags;
        s.voice.format = from.format;
        s.voice.memory = from.memory;
        s.voice.frames = from.frames;
        s.voice.frequency = from.frequency;
        s.voice.volume = from.volume;
        s.voice.pan = from.pan;
    }
    device->mixer->AddVoice(&s.voice);
    *duplicate = copy;
    return DS_OK;
}

namespace {

// The default output device of the started audio driver, or 0.
SDL_AudioDeviceID OpenDefaultOutput(SOUND_MIXER* mixer)
{
    SDL_AudioSpec want = {};
    want.freq = int(SOUND_OUTPUT_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = OutputCallback;
    want.userdata = mixer;
    SDL_AudioSpec have = {};
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

// The sound library under SDL's ALSA driver writes its errors to stderr. On
// a machine without a sound card, opening the output makes it explain at
// length why its default device does not open, before the dummy driver
// takes over and one line of ours says so. It says nothing while the output
// is being opened; a real failure ends in the caller's own message.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class ALSA_ERRORS_UNSAID {
public:
    ALSA_ERRORS_UNSAID() { snd_lib_error_set_handler(IgnoreAlsaError); }
    ~ALSA_ERRORS_UNSAID() { snd_lib_error_set_handler(nullptr); } // the library's own again
    ALSA_ERRORS_UNSAID(const ALSA_ERRORS_UNSAID&) = delete;
    ALSA_ERRORS_UNSAID& operator=(const ALSA_ERRORS_UNSAID&) = delete;
};

// A machine with no audio output at all (no driver starts, or the driver
// lists no output device) still plays, silently, on SDL's dummy driver. A
// driver the user chose, or a device that is there and refuses, is a real
// failure: 0.
SDL_AudioDeviceID OpenOutput(SOUND_MIXER* mixer)
{
    const ALSA_ERRORS_UNSAID quiet;
    bool chosen = SDL_getenv("SDL_AUDIODRIVER") != nullptr;
    bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    bool noOutput = !started || SDL_GetNumAudioDevices(0) <= 0;
    SDL_AudioDeviceID output = started ? OpenDefaultOutput(mixer) : 0;
    if (output == 0) QuitAudio();
    if (output == 0 && noOutput && !chosen) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) output = OpenDefaultOutput(mixer);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (output == 0) QuitAudio();
        else std::fprintf(stderr, "Sound: no audio output found, playing silently\n");
    }
    if (output != 0) SDL_PauseAudioDevice(output, 0);
    return output;
}

} // namespace

HRESULT DirectSoundCreate8(const void* deviceId, IDirectSound8** sound, void* outer)
{
    if (!sound) return DSERR_INVALIDPARAM;
    *sound = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (deviceId) return DSERR_NODRIVER; // only the default output exists

    auto* device = new DEVICE;
    device->mixer = std::make_shared<SOUND_MIXER>(SOUND_OUTPUT_RATE);
    {
        std::lock_guard<std::mutex> hold(LiveLock);
        device->mixer->SetFocus(Focused);
    }

    if (!ManualOutput.load()) {
        device->output = OpenOutput(device->mixer.get());
        if (device->output == 0) {
            delete device;
            return DSERR_NODRIVER;
        }
    }
    {
        std::lock_guard<std::mutex> hold(LiveLock);
        LiveMixer = device->mixer;
    }
    auto* object = new IDirectSound8;
    object->device = device;
    *sound = object;
    return DS_OK;
}

// --- Outside the DirectSound shape ---

void SetSoundOutputManual(bool manual)
{
    ManualOutput = manual;
}

void MixSoundOutput(int16_t* out, int frames)
{
    std::shared_ptr<SOUND_MIXER> mixer = CurrentMixer();
    if (mixer) mixer->Mix(out, frames);
    else if (frames > 0) std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
}

void SetSpeakerConfigForTesting(uint32_t config)
{
    SpeakerConfig = config;
}

void SetSoundFocus(bool focused)
{
    std::lock_guard<std::mutex> hold(LiveLock);
    Focused = focused;
    if (LiveMixer) LiveMixer->SetFocus(focused);
}

// The lock is taken on the live mixer; with no device there is nothing to
// keep apart.
namespace {
thread_local std::vector<std::shared_ptr<SOUND_MIXER>> HeldMixers;
}

SOUND_MIXER_LOCK::SOUND_MIXER_LOCK()
{
    std::shared_ptr<SOUND_MIXER> mixer = CurrentMixer();
    if (mixer) mixer->Lock().lock();
    HeldMixers.push_back(std::move(mixer));
}

SOUND_MIXER_LOCK::~SOUND_MIXER_LOCK()
{
    std::shared_ptr<SOUND_MIXER> mixer = std::move(HeldMixers.back());
    HeldMixers.pop_back();
    if (mixer) mixer->Lock().unlock();
}

} // namespace platform
