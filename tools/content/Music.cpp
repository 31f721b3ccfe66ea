// The music: one short loop per track the menus load ("Audio\\Music\\*.wav"),
// synthesised from a chord progression per theme — a pad holding the chords,
// a bass, a lead that arpeggiates or plays a tune over them, and drums. Every
// voice is written into the loop modulo its length, so a note ringing past
// the end sounds again at the start and the streamed loop has no seam.
#include "Content.h"

#include "fixtures/Wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace content {
namespace {

constexpr uint32_t RATE = 22050;
constexpr int TABLE_SIZE = 2048;
constexpr int BEATS_PER_BAR = 4;
constexpr double RELEASE = 0.08; // seconds a note takes to fall silent after its length

// Scales as semitones above the root.
using SCALE = std::array<int, 7>;
constexpr SCALE MAJOR = {0, 2, 4, 5, 7, 9, 11}, MINOR = {0, 2, 3, 5, 7, 8, 10}, DORIAN = {0, 2, 3, 5, 7, 9, 10},
                MIXOLYDIAN = {0, 2, 4, 5, 7, 9, 10}, LYDIAN = {0, 2, 4, 6, 7, 9, 11},
                PHRYGIAN = {0, 1, 3, 5, 7, 8, 10}, HARMONIC_MINOR = {0, 2, 3, 5, 7, 8, 11};

// Timbres: the strength of harmonics 1..8 of one wavetable.
enum class TONE { SINE, SOFT, HOLLOW, BRIGHT, ORGAN, BELL };
const std::array<double, 8> Harmonics[] = {
    {1, 0, 0, 0, 0, 0, 0, 0},                          // SINE
    {1, 0.35, 0.12, 0.05, 0, 0, 0, 0},                 // SOFT
    {1, 0, 0.33, 0, 0.2, 0, 0.14, 0},                  // HOLLOW: odd harmonics, reedy
    {1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12},       // BRIGHT: saw-like
    {1, 0.7, 0.5, 0.3, 0, 0.2, 0, 0.15},               // ORGAN: drawbars
    {1, 0, 0, 0.45, 0, 0, 0.2, 0},                     // BELL: bright upper partials
};

enum class LEAD { ARPEGGIO, TUNE, FANFARE };
enum class BASS { WHOLE, BEATS, EIGHTHS, OFFBEAT };
enum class DRUMS { NONE, HATS, STRAIGHT, HALF_TIME, BREAK, SWING };

struct TRACK {
    const char* name;
    double bpm;
    int root; // MIDI note of the key's root
    SCALE scale;
    std::array<int, 4> chords; // scale degrees, one chord a bar
    int bars;
    TONE pad, lead;
    LEAD leadStyle;
    BASS bass;
    DRUMS drums;
    uint64_t seed;
};

// In the menus' order: the title and customising screens, the eight career
// themes, the two arenas, bowling, then the win jingles.
const TRACK Tracks[] = {
    {"Title", 116, 60, MAJOR, {0, 4, 5, 3}, 8, TONE::SOFT, TONE::BELL, LEAD::TUNE, BASS::BEATS, DRUMS::STRAIGHT, 1},
    {"Customs", 96, 65, MAJOR, {1, 4, 0, 5}, 4, TONE::ORGAN, TONE::SOFT, LEAD::TUNE, BASS::WHOLE, DRUMS::HATS, 2},
    {"Metrop", 124, 55, MIXOLYDIAN, {0, 6, 3, 0}, 8, TONE::SOFT, TONE::HOLLOW, LEAD::TUNE, BASS::EIGHTHS,
     DRUMS::STRAIGHT, 3},
    {"Canyon", 104, 57, DORIAN, {0, 6, 5, 6}, 8, TONE::SOFT, TONE::BRIGHT, LEAD::TUNE, BASS::BEATS, DRUMS::HALF_TIME,
     4},
    {"Indust", 132, 50, MINOR, {0, 0, 5, 6}, 8, TONE::BRIGHT, TONE::HOLLOW, LEAD::ARPEGGIO, BASS::OFFBEAT,
     DRUMS::BREAK, 5},
    {"Space", 90, 63, LYDIAN, {0, 1, 0, 1}, 4, TONE::SOFT, TONE::SINE, LEAD::ARPEGGIO, BASS::WHOLE, DRUMS::HATS, 6},
    {"Ecos", 108, 57, DORIAN, {0, 3, 0, 3}, 8, TONE::SOFT, TONE::BELL, LEAD::TUNE, BASS::BEATS, DRUMS::SWING, 7},
    {"Hell", 140, 52, PHRYGIAN, {0, 1, 0, 6}, 8, TONE::BRIGHT, TONE::BRIGHT, LEAD::ARPEGGIO, BASS::EIGHTHS,
     DRUMS::BREAK, 8},
    {"Heaven", 84, 62, MAJOR, {0, 2, 3, 4}, 4, TONE::ORGAN, TONE::BELL, LEAD::ARPEGGIO, BASS::WHOLE, DRUMS::NONE, 9},
    {"Mystic", 96, 59, HARMONIC_MINOR, {0, 3, 4, 0}, 4, TONE::SOFT, TONE::BELL, LEAD::TUNE, BASS::WHOLE,
     DRUMS::HALF_TIME, 10},
    {"XBall", 128, 65, MAJOR, {0, 3, 4, 3}, 8, TONE::SOFT, TONE::HOLLOW, LEAD::TUNE, BASS::OFFBEAT,
     DRUMS::STRAIGHT, 11},
    {"XFight", 136, 48, MINOR, {0, 5, 2, 6}, 8, TONE::BRIGHT, TONE::BRIGHT, LEAD::ARPEGGIO, BASS::EIGHTHS,
     DRUMS::BREAK, 12},
    {"bowling", 120, 58, MAJOR, {0, 5, 1, 4}, 8, TONE::ORGAN, TONE::SOFT, LEAD::TUNE, BASS::BEATS, DRUMS::SWING, 13},
    {"Goal", 120, 60, MAJOR, {0, 3, 4, 0}, 2, TONE::SOFT, TONE::BRIGHT, LEAD::FANFARE, BASS::BEATS,
     DRUMS::STRAIGHT, 14},
    {"BowlWin", 126, 55, MAJOR, {0, 4, 3, 0}, 2, TONE::ORGAN, TONE::BELL, LEAD::FANFARE, BASS::BEATS,
     DRUMS::STRAIGHT, 15},
};

double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }
double Sine(double cycles) { return std::sin(2 * std::numbers::pi * cycles); }

class WAVETABLE {
public:
    explicit WAVETABLE(TONE tone)
    {
        const std::array<double, 8>& h = Harmonics[int(tone)];
        double peak = 0;
        for (int i = 0; i < TABLE_SIZE; ++i) {
            double v = 0;
            for (int k = 0; k < 8; ++k) v += h[size_t(k)] * std::sin(2 * std::numbers::pi * (k + 1) * i / TABLE_SIZE);
            table[size_t(i)] = v;
            peak = std::max(peak, std::abs(v));
        }
        for (double& v : table) v /= peak;
    }
    double At(double phase) const // phase in cycles
    {
        double x = (phase - std::floor(phase)) * TABLE_SIZE;
        int i = int(x);
        double f = x - i;
        return table[size_t(i)] * (1 - f) + table[size_t((i + 1) % TABLE_SIZE)] * f;
    }

private:
    std::array<double, TABLE_SIZE> table;
};

// A loop being written: every sample index wraps.
class LOOP {
public:
    LOOP(const TRACK& track) : beat(60.0 * RATE / track.bpm), samples(size_t(std::lround(beat * BEATS_PER_BAR * track.bars)))
    {
    }
    size_t Length() const { return samples.size(); }
    size_t At(double beats) const { return size_t(std::lround(beats * beat)); }
    void Add(size_t index, double value) { samples[index % samples.size()] += value; }

    // A pitched note: attack, then a decay towards the sustain level, and a
    // release after its length. The decay and the phase advance by a factor
    // and a step per sample rather than from the time.
    void Note(const WAVETABLE& tone, double startBeat, double beats, double midi, double level, double attack,
              double decay, double sustain)
    {
        const double step = NoteHz(midi) / RATE, fall = std::exp(-1.0 / (decay * RATE));
        const size_t start = At(startBeat);
        const int length = int(beats * beat), tail = int(RELEASE * RATE), rise = std::max(1, int(attack * RATE));
        double phase = 0, excess = 1 - sustain;
        for (int i = 0; i < length + tail; ++i, phase += step) {
            double envelope = sustain + excess;
            if (i < rise) envelope = double(i) / rise;
            else excess *= fall;
            if (i >= length) envelope *= 1 - double(i - length) / tail;
            Add(start + size_t(i), level * envelope * tone.At(phase));
        }
    }

    void Kick(double atBeat, double level)
    {
        const size_t start = At(atBeat);
        const double sweep = std::exp(-30.0 / RATE), fade = std::exp(-9.0 / RATE);
        double phase = 0, bend = 90, envelope = level;
        for (int i = 0; i < int(0.3 * RATE); ++i, bend *= sweep, envelope *= fade) {
            phase += (45 + bend) / RATE;
            Add(start + size_t(i), envelope * Sine(phase));
        }
    }

    // Noise bursts: a snare (hiss and a short tone) or a hat (only the
    // highs of the hiss).
    void Noise(double atBeat, double level, double seconds, bool snare, RANDOM& random)
    {
        const size_t start = At(atBeat);
        const double fade = std::exp(-5.0 / (seconds * RATE)), toneFade = std::exp(-25.0 / RATE);
        double previous = 0, envelope = level, toneLevel = level * 0.5;
        for (int i = 0; i < int(seconds * RATE); ++i, envelope *= fade) {
            double n = random.Range(-1, 1);
            double hiss = snare ? n : n - previous; // a first difference keeps only the highs
            previous = n;
            double v = hiss * envelope;
            if (snare) {
                v = 0.6 * v + toneLevel * Sine(190.0 * i / RATE);
                toneLevel *= toneFade;
            }
            Add(start + size_t(i), v);
        }
    }

    // A fading echo round the loop, a dotted eighth behind: the loop is
    // periodic, so repeats shifted by whole delays wrap into its start.
    void Echo(double gain, int repeats)
    {
        const size_t delay = size_t(beat * 0.75), n = samples.size();
        const std::vector<double> dry = samples;
        double g = 1;
        for (int k = 1; k <= repeats; ++k) {
            g *= gain;
            size_t shift = (delay * size_t(k)) % n;
            for (size_t i = 0; i < n; ++i) samples[i] += g * dry[(i + n - shift) % n];
        }
    }

    void Mix(const LOOP& other, double gain)
    {
        for (size_t i = 0; i < samples.size(); ++i) samples[i] += gain * other.samples[i];
    }

    std::vector<int16_t> Pcm(double peak) const
    {
        double loudest = 1e-9;
        for (double v : samples) loudest = std::max(loudest, std::abs(v));
        std::vector<int16_t> pcm(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            pcm[i] = int16_t(std::lround(samples[i] / loudest * peak * 32767));
        return pcm;
    }

    const double beat; // samples per beat
private:
    std::vector<double> samples;
};

// The chord of a degree: root, third and fifth of the scale, as semitones.
std::array<int, 3> Chord(const TRACK& track, int degree)
{
    std::array<int, 3> notes{};
    for (int k = 0; k < 3; ++k) {
        int step = degree + 2 * k;
        notes[size_t(k)] = track.scale[size_t(step % 7)] + 12 * (step / 7);
    }
    return notes;
}

int ScaleNote(const TRACK& track, int step)
{
    int octave = step >= 0 ? step / 7 : (step - 6) / 7;
    return track.scale[size_t(step - octave * 7)] + 12 * octave;
}

void Pad(LOOP& loop, const TRACK& track)
{
    WAVETABLE tone(track.pad);
    for (int bar = 0; bar < track.bars; ++bar)
        for (int note : Chord(track, track.chords[size_t(bar % 4)]))
            loop.Note(tone, bar * BEATS_PER_BAR, BEATS_PER_BAR, track.root + note, 0.11, 0.25, 1.5, 0.7);
}

void Bass(LOOP& loop, const TRACK& track)
{
    WAVETABLE tone(TONE::SOFT);
    for (int bar = 0; bar < track.bars; ++bar) {
        std::array<int, 3> chord = Chord(track, track.chords[size_t(bar % 4)]);
        // The bass's root in the octave from C2, whatever the key's register.
        double root = 36 + track.root % 12 + chord[0], fifth = root + chord[2] - chord[0];
        double at = bar * BEATS_PER_BAR;
        switch (track.bass) {
        case BASS::WHOLE: loop.Note(tone, at, 4, root, 0.4, 0.02, 1.2, 0.5); break;
        case BASS::BEATS:
            for (int b = 0; b < 4; ++b) loop.Note(tone, at + b, 0.9, b == 2 ? fifth : root, 0.4, 0.01, 0.25, 0.4);
            break;
        case BASS::EIGHTHS:
            for (int e = 0; e < 8; ++e)
                loop.Note(tone, at + e * 0.5, 0.45, e % 4 == 3 ? root + 12 : root, 0.35, 0.005, 0.12, 0.3);
            break;
        case BASS::OFFBEAT:
            for (int b = 0; b < 4; ++b) loop.Note(tone, at + b + 0.5, 0.45, b % 2 ? fifth : root, 0.4, 0.005, 0.15, 0.3);
            break;
        }
    }
}

// Chord tones rising and falling in sixteenths.
void Arpeggio(LOOP& loop, const TRACK& track, const WAVETABLE& tone)
{
    const int order[] = {0, 1, 2, 3, 2, 1};
    int n = 0;
    for (int bar = 0; bar < track.bars; ++bar) {
        std::array<int, 3> chord = Chord(track, track.chords[size_t(bar % 4)]);
        for (int s = 0; s < 16; ++s, ++n) {
            int k = order[n % 6];
            int note = k == 3 ? chord[0] + 12 : chord[size_t(k)];
            loop.Note(tone, bar * BEATS_PER_BAR + s * 0.25, 0.22, track.root + 12 + note, 0.2, 0.004, 0.15, 0.25);
        }
    }
}

// A tune from the seed: a four-bar phrase, played twice with its last bar
// changed the second time. Strong beats land on chord tones, the notes
// between walk the scale.
void Tune(LOOP& loop, const TRACK& track, const WAVETABLE& tone)
{
    RANDOM random(track.seed * 7919);
    const double rhythms[][4] = {{1, 1, 1, 1}, {1.5, 0.5, 1, 1}, {0.5, 0.5, 1, 2}, {2, 1, 0.5, 0.5}, {1, 0.5, 0.5, 2}};
    int phrases = std::max(1, track.bars / 4);
    std::vector<int> rhythmOfBar;
    for (int bar = 0; bar < 4; ++bar) rhythmOfBar.push_back(random.Int(0, 4));
    int step = 7; // an octave over the root, in scale steps
    for (int phrase = 0; phrase < phrases; ++phrase)
        for (int bar = 0; bar < 4 && phrase * 4 + bar < track.bars; ++bar) {
            bool varied = phrase > 0 && bar == 3;
            const double* rhythm = rhythms[varied ? (rhythmOfBar[3] + 2) % 5 : rhythmOfBar[size_t(bar)]];
            std::array<int, 3> chord = Chord(track, track.chords[size_t(bar)]);
            double at = (phrase * 4 + bar) * BEATS_PER_BAR;
            RANDOM barRandom(track.seed * 131 + uint64_t(bar) * 17 + (varied ? 5 : 0));
            for (int k = 0; k < 4; ++k) {
                if (k == 0 || rhythm[k] >= 1) {
                    // A chord tone near the last note.
                    int best = step, distance = 99;
                    for (int candidate = step - 4; candidate <= step + 4; ++candidate) {
                        int semis = ScaleNote(track, candidate) % 12;
                        for (int c : chord)
                            if ((c % 12) == semis && std::abs(candidate - step) < distance) {
                                best = candidate;
                                distance = std::abs(candidate - step);
                            }
                    }
                    step = best;
                } else {
                    step += barRandom.Int(0, 1) ? 1 : -1;
                }
                step = std::clamp(step, 4, 12);
                loop.Note(tone, at, rhythm[k] * 0.9, track.root + ScaleNote(track, step), 0.28, 0.01, 0.4, 0.45);
                at += rhythm[k];
            }
        }
}

// Rising chord tones, then the root held: a short win call.
void Fanfare(LOOP& loop, const TRACK& track, const WAVETABLE& tone)
{
    std::array<int, 3> chord = Chord(track, 0);
    const double at[] = {0, 0.5, 1, 1.5, 2.5};
    const int notes[] = {chord[0], chord[1], chord[2], chord[0] + 12, chord[2]};
    for (int k = 0; k < 5; ++k) loop.Note(tone, at[k], k == 3 ? 1.0 : 0.45, track.root + 12 + notes[k], 0.3, 0.01, 0.5, 0.5);
    loop.Note(tone, 4, 3.5, track.root + 12 + chord[0] + 12, 0.3, 0.02, 1.0, 0.4);
    loop.Note(tone, 4, 3.5, track.root + 12 + chord[2], 0.2, 0.02, 1.0, 0.4);
}

void Drums(LOOP& loop, const TRACK& track, RANDOM& random)
{
    for (int bar = 0; bar < track.bars; ++bar) {
        double at = bar * BEATS_PER_BAR;
        bool fill = bar % 4 == 3;
        switch (track.drums) {
        case DRUMS::NONE: break;
        case DRUMS::HATS:
            for (int e = 0; e < 8; ++e) loop.Noise(at + e * 0.5, e % 2 ? 0.05 : 0.09, 0.05, false, random);
            break;
        case DRUMS::STRAIGHT:
            for (int b = 0; b < 4; ++b) {
                if (b % 2 == 0) loop.Kick(at + b, 0.6);
                else loop.Noise(at + b, 0.3, 0.18, true, random);
            }
            for (int e = 0; e < 8; ++e) loop.Noise(at + e * 0.5, 0.07, 0.04, false, random);
            if (fill) loop.Noise(at + 3.5, 0.22, 0.12, true, random);
            break;
        case DRUMS::HALF_TIME:
            loop.Kick(at, 0.6);
            loop.Kick(at + 1.5, 0.4);
            loop.Noise(at + 2, 0.3, 0.25, true, random);
            for (int e = 0; e < 8; ++e) loop.Noise(at + e * 0.5, 0.06, 0.05, false, random);
            break;
        case DRUMS::BREAK:
            for (double k : {0.0, 0.75, 2.5}) loop.Kick(at + k, 0.6);
            loop.Noise(at + 1, 0.32, 0.16, true, random);
            loop.Noise(at + 3, 0.32, 0.16, true, random);
            for (int s = 0; s < 16; ++s) loop.Noise(at + s * 0.25, s % 2 ? 0.03 : 0.07, 0.035, false, random);
            if (fill)
                for (double k : {3.25, 3.5, 3.75}) loop.Noise(at + k, 0.2, 0.1, true, random);
            break;
        case DRUMS::SWING:
            loop.Kick(at, 0.5);
            loop.Kick(at + 2, 0.45);
            loop.Noise(at + 1, 0.22, 0.15, true, random);
            loop.Noise(at + 3, 0.22, 0.15, true, random);
            for (int b = 0; b < 4; ++b) {
                loop.Noise(at + b, 0.07, 0.06, false, random);
                loop.Noise(at + b + 2.0 / 3, 0.05, 0.04, false, random); // the swung off-beat
            }
            break;
        }
    }
}

std::vector<int16_t> Compose(const TRACK& track)
{
    RANDOM random(0x3C0DE + track.seed);
    LOOP mix(track), lead(track);
    Pad(mix, track);
    Bass(mix, track);
    WAVETABLE leadTone(track.lead);
    switch (track.leadStyle) {
    case LEAD::ARPEGGIO: Arpeggio(lead, track, leadTone); break;
    case LEAD::TUNE: Tune(lead, track, leadTone); break;
    case LEAD::FANFARE: Fanfare(lead, track, leadTone); break;
    }
    lead.Echo(0.3, 3);
    mix.Mix(lead, 1.0);
    Drums(mix, track, random);
    return mix.Pcm(0.8);
}

} // namespace

void WriteMusic(OUTPUT& out)
{
    fixtures::WAV_LAYOUT layout;
    layout.rate = RATE;
    for (const TRACK& track : Tracks)
        out.Put(std::string("Audio\\Music\\") + track.name + ".wav", fixtures::WavBytes(layout, fixtures::Pcm16(Compose(track))));
}

} // namespace content
