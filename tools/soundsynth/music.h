#pragma once
// Notes, voices and a small sequencer for the synthesizer's tunes. Tunes are
// written as text: a melody is "A4/0.5 C5/0.5 E5/1 r/2", each token a pitch (or
// r for a rest) and a length in beats, '!' after it marks an accent; chords are
// named "Am", "F", "G7", "C#dim"; drum lanes are 16 steps a bar, 'x' a hit, 'X'
// an accent, '-' a ghost note, '.' nothing.

#include <string_view>
#include <vector>

#include "dsp.h"

namespace synth {

struct Note {
    double beat = 0;      // start, in beats from the tune's start
    double beats = 1;     // held length, in beats
    double midi = 60;     // pitch, MIDI note number
    double velocity = 1;  // [Range: 0..1.5]
};

// Melody text from `startBeat`, shifted by `transpose` semitones.
std::vector<Note> Melody(std::string_view text, double startBeat = 0, int transpose = 0);
// Beats a melody text spans (for checking that bars add up).
double MelodyBeats(std::string_view text);

struct Chord {
    int root = 0;                // pitch class, C = 0
    std::vector<int> intervals;  // semitones above the root, ascending, root first
};
Chord ParseChord(std::string_view name);
// One chord name per bar, separated by spaces.
std::vector<Chord> Progression(std::string_view names);

// A bass line: one pattern of eighths per bar ("R.O.F.O."; R root, O octave, F
// fifth, T third, S seventh or octave, '-' holds the previous note, '.' rests),
// roots placed between `lowMidi` and lowMidi + 11.
std::vector<Note> BassLine(const std::vector<Chord>& bars, std::string_view pattern, int lowMidi,
                           double gate = 0.85);
// Chord tones by index per step (digits; '.' rests), `stepBeats` apart, from the
// chord's tones stacked upward from `lowMidi`.
std::vector<Note> Arpeggio(const std::vector<Chord>& bars, std::string_view steps, double stepBeats,
                           int lowMidi, double gate = 0.9);
// The chord held for each bar, voiced close above `lowMidi`.
std::vector<Note> Pads(const std::vector<Chord>& bars, int lowMidi, double velocity = 1);

enum class Voice {
    Lead,          // pulse-and-saw lead with a filter envelope and late vibrato
    Flute,         // breathy triangle, soft attack
    Pluck,         // short filtered square
    Marimba,       // struck bar: fundamental and its fourth harmonic
    Bass,          // saw bass with a sine sub-octave
    SoftBass,      // round sine bass
    Pad,           // three detuned saws, slow attack
    Bell,          // inharmonic partials, long ring
    Brass,         // detuned saws whose brightness follows loudness
    MutedTrumpet,  // saw through a moving band-pass "wah"
    Strings,       // bowed saws, fast attack
    Stab,          // short bright chord hit, overdriven
};
// One note of a voice: `seconds` held, plus its release tail.
Buffer RenderVoice(Voice v, double hz, double seconds, double velocity, Rng& rng);

enum class Drum { Kick, Snare, HatClosed, HatOpen, Rim, Shaker, Tom, Clap, Timpani };
Buffer RenderDrum(Drum d, double velocity, Rng& rng);

// Every note of a track rendered by one voice at `bpm` into a buffer of at least
// `samples`.
Buffer RenderTrack(const std::vector<Note>& notes, Voice v, double bpm, size_t samples, Rng& rng);
// A drum lane: one 16-step pattern per bar (cycled when fewer than `bars`).
Buffer RenderLane(Drum d, const std::vector<std::string_view>& patterns, int bars, double bpm,
                  size_t samples, Rng& rng, double velocity = 1);

struct Part {
    Buffer signal;
    double gain = 1;
    double reverb = 0;  // send to the shared room
    double echo = 0;    // send to the shared echo
};
struct MixSettings {
    double echoBeats = 0.75;  // echo delay in beats
    double echoFeedback = 0.35;
    double reverbSize = 1.0;
    double peak = 0.85;  // of the final loop
};
// Sums the parts with their effects, folds the tail past `loopSamples` onto the
// start (so the file loops seamlessly), normalizes and saturates gently.
Buffer MixLoop(std::vector<Part> parts, size_t loopSamples, double bpm, const MixSettings& s);

}  // namespace synth
