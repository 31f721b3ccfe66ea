// The menu and game samples, synthesised: clicks and chimes for the menus,
// impacts by material, rolling and wind loops, explosions, and voice-like
// cues (a buzzing source through two moving formants) for the spoken ones.
#include "Content.h"

#include "fixtures/Wav.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace content {
namespace {

// This rate sets the sample count, the time step, the filter coefficients and the rate given to
// the WAV layout, so all of them change together. Half of it, 11025 Hz, is the ceiling for a tone;
// the highest in the table is 2700 Hz, where the 900 Hz sweeps end or begin.
constexpr uint32_t RATE = 22050;
constexpr double TAU = 2 * std::numbers::pi;

// Each kind is a case in Synthesise, which has no default: a kind added here without a case there
// comes out silent.
enum class KIND { CLICK, CHIME, IMPACT, NOISE_LOOP, EXPLOSION, VOICE, SWEEP };

struct SOUND {
    const char* name; // under "Audio\\"
    KIND kind;
    // For a SWEEP the sign gives the direction, and for a NOISE_LOOP the value sets the filter's
    // cutoff instead of a tone.
    double pitch;     // Hz, the sound's main frequency
    double seconds;
    // IMPACT crossfades from ring to noise by it, NOISE_LOOP lowers its level with it, and CLICK,
    // VOICE and SWEEP add noise in proportion. CHIME and EXPLOSION sound the same whatever it is.
    double roughness; // 0 pure .. 1 noisy
};

// The order matters: all entries draw noise from one generator in turn, so inserting, removing or
// resizing one changes the noise in those after it.
const SOUND Sounds[] = {
    {"Menu\\MAccept", KIND::CHIME, 880, 0.25, 0}, {"Menu\\MBack", KIND::CHIME, 440, 0.2, 0},
    {"Menu\\MMove", KIND::CLICK, 1500, 0.05, 0.2}, {"Menu\\MToggle", KIND::CLICK, 1000, 0.08, 0.1},
    {"Menu\\Buy", KIND::CHIME, 1320, 0.4, 0},
    {"Game\\HitBall", KIND::IMPACT, 300, 0.25, 0.3}, {"Game\\OrbColid", KIND::IMPACT, 500, 0.2, 0.4},
    {"Game\\OrbFall", KIND::SWEEP, 600, 0.8, 0.1}, {"Game\\OrbLand", KIND::IMPACT, 120, 0.3, 0.5},
    {"Game\\OrbRoll", KIND::NOISE_LOOP, 90, 1.0, 0.6}, {"Game\\PCash", KIND::CHIME, 1760, 0.3, 0},
    {"Game\\Sp_NrgC", KIND::VOICE, 140, 0.7, 0.1}, {"Game\\Sp_NrgL", KIND::VOICE, 120, 0.7, 0.1},
    {"Game\\Sp_TOut", KIND::VOICE, 130, 0.6, 0.1}, {"Game\\Sp_GOver", KIND::VOICE, 100, 0.9, 0.1},
    {"Game\\Sp_LevC", KIND::VOICE, 150, 0.9, 0.1}, {"Game\\NrgBoost", KIND::SWEEP, 200, 0.6, 0.2},
    {"Game\\OutNrg", KIND::SWEEP, -400, 0.6, 0.2}, {"Game\\Explode", KIND::EXPLOSION, 60, 1.2, 1},
    {"Game\\Teleport", KIND::SWEEP, 300, 0.7, 0}, {"Game\\Gate", KIND::CHIME, 1046, 0.35, 0},
    {"Game\\Timer", KIND::CLICK, 2000, 0.06, 0}, {"Game\\Hit_Cart", KIND::IMPACT, 220, 0.2, 0.6},
    {"Game\\Hit_Met2", KIND::IMPACT, 1400, 0.4, 0.1}, {"Game\\Hit_Met", KIND::IMPACT, 900, 0.35, 0.15},
    {"Game\\Hit_Plas", KIND::IMPACT, 400, 0.15, 0.4}, {"Game\\Hit_Wood", KIND::IMPACT, 250, 0.18, 0.5},
    {"Game\\Hit_BigM", KIND::IMPACT, 180, 0.6, 0.2}, {"Game\\Hit_Rock", KIND::IMPACT, 90, 0.3, 0.8},
    {"Game\\Hit_Elec", KIND::IMPACT, 60, 0.3, 0.9}, {"Game\\AirBrake", KIND::NOISE_LOOP, 400, 1.0, 0.9},
    {"Game\\BonusMan", KIND::CHIME, 660, 0.6, 0}, {"Game\\Bumpers", KIND::IMPACT, 700, 0.25, 0.1},
    {"Game\\Suction", KIND::NOISE_LOOP, 250, 1.0, 0.7},
    {"Game2\\Bounce", KIND::IMPACT, 350, 0.2, 0.2}, {"Game2\\DeformCh", KIND::SWEEP, 150, 0.6, 0.3},
    {"Game2\\Disc", KIND::SWEEP, 900, 0.5, 0.2}, {"Game2\\Disc_I", KIND::IMPACT, 800, 0.3, 0.3},
    {"Game2\\EMP", KIND::SWEEP, -900, 0.7, 0.4}, {"Game2\\EnergyCh", KIND::SWEEP, 400, 0.6, 0.1},
    {"Game2\\Flare", KIND::NOISE_LOOP, 600, 0.5, 0.8}, {"Game2\\I_Deform", KIND::IMPACT, 150, 0.4, 0.5},
    {"Game2\\I_Expl", KIND::EXPLOSION, 70, 0.9, 1}, {"Game2\\I_Rocket", KIND::EXPLOSION, 90, 0.7, 1},
    {"Game2\\MattGren", KIND::SWEEP, -300, 0.5, 0.5}, {"Game2\\Mini_I", KIND::IMPACT, 1200, 0.1, 0.6},
    {"Game2\\MiniGuns", KIND::CLICK, 700, 0.3, 0.8}, {"Game2\\Repel", KIND::SWEEP, 500, 0.5, 0.2},
    {"Game2\\Rocket", KIND::NOISE_LOOP, 200, 0.8, 0.9}, {"Game2\\Shield", KIND::SWEEP, 250, 0.6, 0.05},
    {"Game2\\T_Locked", KIND::CHIME, 1568, 0.3, 0}, {"Game2\\W_Pickup", KIND::CHIME, 988, 0.3, 0},
    {"Game2\\X_Goal", KIND::VOICE, 150, 0.8, 0.1}, {"Game2\\X_Launch", KIND::SWEEP, 250, 0.5, 0.3},
    {"Game2\\X_Start", KIND::VOICE, 140, 0.6, 0.1},
    {"Game3\\win", KIND::CHIME, 784, 0.9, 0}, {"Game3\\lose", KIND::SWEEP, -300, 0.9, 0.1},
    {"Game3\\cool", KIND::VOICE, 150, 0.5, 0.1}, {"Game3\\welldone", KIND::VOICE, 140, 0.8, 0.1},
};

// Builds the sound sample by sample, adding a waveform, filtered noise or both under an envelope.
std::vector<int16_t> Synthesise(const SOUND& s, RANDOM& random)
{
    // The fraction is dropped: 0.25 s gives 5512 samples, not 5512.5.
    int frames = int(s.seconds * RATE);
    std::vector<int16_t> pcm(static_cast<size_t>(frames));
    // These carry over from sample to sample: phase counts cycles, not radians, and the others are
    // the memories of one-pole low-pass filters.
    double phase = 0, low = 0, band1 = 0, band2 = 0;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / RATE, u = t / s.seconds;
        // Drawn for every kind, even those that ignore it, so a sound uses up one number per
        // sample whatever its kind.
        double noise = random.Range(-1, 1), v = 0;
        switch (s.kind) {
        case KIND::CLICK:
            v = std::sin(TAU * s.pitch * t) * std::exp(-t * 60) + noise * s.roughness * std::exp(-t * 120);
            break;
        // The second partial's decay counts from its own start, so it enters at its full 0.6:
        // MAccept adds 1320 Hz to its 880 Hz after 0.075 s.
        case KIND::CHIME:
            // Two partials a fifth apart, the second starting later.
            v = std::sin(TAU * s.pitch * t) * std::exp(-t * 6) +
                (u > 0.3 ? 0.6 * std::sin(TAU * s.pitch * 1.5 * t) * std::exp(-(t - 0.3 * s.seconds) * 6) : 0);
            break;
        case KIND::IMPACT: {
            double ring = std::sin(TAU * s.pitch * t) * std::exp(-t * 25);
            // Smoothing takes white noise down to about a third of its level, which the factor 3
            // below makes up for.
            low += 0.2 * (noise - low);
            v = ring * (1 - s.roughness) + low * 3 * s.roughness * std::exp(-t * 30);
            break;
        }
        case KIND::NOISE_LOOP: {
            // Loops: the same level throughout and a wobble of whole cycles.
            double a = 1 - s.roughness + s.roughness * 0.5;
            // The 6 is close to two pi, which puts the cutoff near the pitch: 90 Hz gives a
            // coefficient of about 0.024, a low rumble.
            low += (s.pitch / RATE * 6) * (noise - low);
            v = low * 2.5 * a * (0.8 + 0.2 * std::sin(TAU * 4 * u));
            break;
        }
        case KIND::EXPLOSION:
            // The coefficient falls from 0.12 to 0.02, so the cutoff sinks from over 400 Hz to
            // about 70 Hz and the blast grows duller as it fades.
            low += (0.02 + 0.1 * (1 - u)) * (noise - low);
            v = low * 4 * std::exp(-t * 3) + std::sin(TAU * s.pitch * t) * 0.4 * std::exp(-t * 4);
            break;
        case KIND::VOICE: {
            // A buzz with a falling pitch through two formants that glide,
            // like a short spoken word.
            double f0 = s.pitch * (1.15 - 0.3 * u);
            // The pitch changes all the time, so cycles are summed step by step; multiplying the
            // current pitch by t would bend the glide.
            phase += f0 / RATE;
            double buzz = 2 * (phase - std::floor(phase)) - 1;
            double f1 = 500 + 300 * std::sin(TAU * u * 1.5), f2 = 1500 + 700 * std::cos(TAU * u * 2);
            band1 += (f1 / RATE * TAU) * (buzz - band1);
            // Follows what band1 leaves of the buzz, so band1 must be updated first.
            band2 += (f2 / RATE * TAU) * (buzz - band1 - band2);
            // A half sine, zero at both ends, with three swells that suggest syllables.
            double envelope = std::sin(std::numbers::pi * u) * (0.7 + 0.3 * std::sin(TAU * u * 3));
            v = (band1 + band2 * 0.6) * envelope * 1.5 + noise * s.roughness * 0.1 * envelope;
            break;
        }
        case KIND::SWEEP: {
            // A positive pitch rises to three times its value, a negative one falls from three
            // times to its size: 600 runs from 600 to 1800 Hz, -400 from 1200 to 400 Hz.
            double f = std::abs(s.pitch) * (s.pitch > 0 ? 1 + 2 * u : 3 - 2 * u);
            phase += f / RATE;
            v = std::sin(TAU * phase) * std::sin(std::numbers::pi * u) + noise * s.roughness * 0.3;
            break;
        }
        }
        // Short fades keep the ends from clicking (loops excepted).
        double edge = s.kind == KIND::NOISE_LOOP ? 1 : std::min(1.0, std::min(t, s.seconds - t) * 400);
        // The fade takes 2.5 ms, about 55 samples, at each end. Clamping before scaling keeps loud
        // peaks, such as those of the boosted noise, within 16 bits instead of wrapping round.
        pcm[size_t(i)] = int16_t(std::lround(std::clamp(v * edge * 0.6, -1.0, 1.0) * 32767));
    }
    return pcm;
}

} // namespace

void WriteSounds(OUTPUT& out)
{
    // One generator with a fixed seed serves the table and then the bowling calls.
    RANDOM random(0x50D5);
    fixtures::WAV_LAYOUT layout;
    layout.rate = RATE;
    // The name comes separately because SOUND holds only a bare pointer, which could not own a
    // name put together at run time like those of the calls.
    auto put = [&](const std::string& name, const SOUND& s) {
        out.Put("Audio\\" + name + ".wav", fixtures::WavBytes(layout, fixtures::Pcm16(Synthesise(s, random))));
    };
    for (const SOUND& s : Sounds) put(s.name, s);
    // The bowling calls "1togo" to "10togo": one voice rising a little with
    // each number, the two-syllable ten a little longer.
    for (int n = 1; n <= 10; ++n)
        put("Game3\\" + std::to_string(n) + "togo", {"", KIND::VOICE, 127.0 + 3 * n, n == 10 ? 0.7 : 0.6, 0.1});
}

} // namespace content
