/*
 * Turns short text scores into notes, renders the notes with synthesized instruments and mixes the
 * results into a loop. Melody, BassLine, Arpeggio and Pads yield notes timed in beats, which
 * RenderTrack converts to samples and plays through RenderVoice; RenderLane does the same for drum
 * patterns through RenderDrum. Both may return more samples than asked for, because tails are
 * kept, and MixLoop later folds these onto the loop's start. One Rng is passed through the
 * renderers, so the order of calls affects the noise each note gets. A malformed score ends the
 * process.
 */
#include "music.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace synth {

namespace {

// Exits with status 3 and never returns, so the parsers carry on after a check without an error
// path. The lengths are passed to the format because a string_view need not end in a zero byte.
[[noreturn]] void Fail(std::string_view what, std::string_view text) {
    std::fprintf(stderr, "soundsynth: %.*s in '%.*s'\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(text.size()), text.data());
    std::exit(3);
}

// Gives semitones above C for capital letters only; -1 lets callers tell a wrong letter from C,
// which is 0.
int PitchClass(char letter) {
    switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

// "C#5" -> 73; the whole token must be a pitch.
int ParsePitch(std::string_view t) {
    if (t.empty() || PitchClass(t[0]) < 0) Fail("not a pitch", t);
    int pc = PitchClass(t[0]);
    size_t i = 1;
    if (i < t.size() && (t[i] == '#' || t[i] == 'b')) pc += t[i++] == '#' ? 1 : -1;
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) Fail("no octave", t);
    const int octave = t[i] - '0';
    if (i + 1 != t.size()) Fail("not a pitch", t);
    // The octave is a single digit, with C4 at 60. An accidental may cross the octave without
    // wrapping: "Cb4" gives 12 * 5 - 1 = 59, the same pitch as "B3".
    return 12 * (octave + 1) + pc;
}

template <class F>
void ForEachToken(std::string_view text, F&& f) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // The token is empty only when the text ends in white space, so f can rely on at least one
        // character; Melody calls back() on it unchecked.
        if (j > i) f(text.substr(i, j - i));
        i = j;
    }
}

double ParseBeats(std::string_view t, std::string_view token) {
    const std::string s(t);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be one number, so "0.5" passes and "1/2" does not. Writing !(v > 0) also
    // refuses NaN, which v <= 0 would let through.
    if (end != s.c_str() + s.size() || !(v > 0)) Fail("not a length in beats", token);
    return v;
}

int Wrap12(int v) {
    // The remainder of a negative number is negative in C++, hence the second step: -3 gives -3,
    // then 9.
    return ((v % 12) + 12) % 12;
}

// A value recomputed at the start of each control block of samples.
class Held {
  public:
    template <class F>
    double At(size_t i, F&& f) {
        // Calls must start at i = 0 and go up one by one, or the value stays stale. Each modulated
        // quantity needs its own Held. At 16 samples a block lasts about 0.7 ms, short enough for
        // vibrato and filter sweeps.
        if (i % kControlStep == 0) value_ = f(static_cast<double>(i) / kRate);
        return value_;
    }

  private:
    double value_ = 0;
};

double Sec(double beats, double bpm) {
    return beats * 60.0 / bpm;
}

}  // namespace

// Reads tokens of the form pitch/beats with an optional "!" accent: "C#5/0.5!" becomes pitch 73
// for half a beat at velocity 1.1. Notes follow one another from startBeat, and transpose is in
// semitones.
std::vector<Note> Melody(std::string_view text, double startBeat, int transpose) {
    std::vector<Note> out;
    double beat = startBeat;
    ForEachToken(text, [&](std::string_view token) {
        std::string_view t = token;
        double velocity = 0.85;
        if (t.back() == '!') {
            velocity = 1.1;
            t.remove_suffix(1);
        }
        const size_t slash = t.find('/');
        if (slash == std::string_view::npos) Fail("a note needs /length", token);
        const double beats = ParseBeats(t.substr(slash + 1), token);
        const std::string_view pitch = t.substr(0, slash);
        // A rest adds no note but still moves the beat on below, which keeps the following notes
        // in time.
        if (pitch != "r")
            out.push_back({beat, beats, double(ParsePitch(pitch) + transpose), velocity});
        beat += beats;
    });
    return out;
}

// Counts rests and accented notes like Melody does, so "C4/1 r/0.5 E4/1.5!" gives 3. Pitches are
// not checked here, only lengths.
double MelodyBeats(std::string_view text) {
    double beats = 0;
    ForEachToken(text, [&](std::string_view token) {
        std::string_view t = token;
        if (t.back() == '!') t.remove_suffix(1);
        const size_t slash = t.find('/');
        if (slash == std::string_view::npos) Fail("a note needs /length", token);
        beats += ParseBeats(t.substr(slash + 1), token);
    });
    return beats;
}

Chord ParseChord(std::string_view name) {
    if (name.empty() || PitchClass(name[0]) < 0) Fail("not a chord", name);
    Chord c;
    c.root = PitchClass(name[0]);
    size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) c.root += name[i++] == '#' ? 1 : -1;
    // Accidentals can leave the octave: "Cb" gives -1, wrapped to 11, and "B#" gives 12, wrapped
    // to 0.
    c.root = Wrap12(c.root);
    // The order of the intervals matters to BassLine, which takes index 1 as the third and index 3
    // as the seventh.
    const std::string_view q = name.substr(i);
    if (q.empty())
        c.intervals = {0, 4, 7};
    else if (q == "m")
        c.intervals = {0, 3, 7};
    else if (q == "7")
        c.intervals = {0, 4, 7, 10};
    else if (q == "m7")
        c.intervals = {0, 3, 7, 10};
    else if (q == "maj7")
        c.intervals = {0, 4, 7, 11};
    else if (q == "dim")
        c.intervals = {0, 3, 6};
    else if (q == "sus4")
        c.intervals = {0, 5, 7};
    else if (q == "5")
        c.intervals = {0, 7};
    else
        Fail("unknown chord quality", name);
    return c;
}

std::vector<Chord> Progression(std::string_view names) {
    std::vector<Chord> out;
    ForEachToken(names, [&](std::string_view t) { out.push_back(ParseChord(t)); });
    return out;
}

std::vector<Note> BassLine(const std::vector<Chord>& bars, std::string_view pattern, int lowMidi,
                           double gate) {
    std::vector<Note> out;
    // A pattern spans one bar of four beats whatever its length, so 8 characters make half-beat
    // steps. It must not be empty.
    const double step = 4.0 / static_cast<double>(pattern.size());
    for (size_t b = 0; b < bars.size(); ++b) {
        const Chord& c = bars[b];
        // Picks the lowest pitch of the chord's root at or above lowMidi: for 28 and a C chord, 28
        // + 8 = 36. The line thus stays in one register as chords change.
        const int root = lowMidi + Wrap12(c.root - lowMidi);
        const int third = c.intervals.size() > 1 ? c.intervals[1] : 4;
        // A chord without a seventh falls back to 12, so an 'S' step plays the octave of the root.
        const int seventh = c.intervals.size() > 3 ? c.intervals[3] : 12;
        for (size_t s = 0; s < pattern.size(); ++s) {
            const char ch = pattern[s];
            const double beat = static_cast<double>(b) * 4 + static_cast<double>(s) * step;
            if (ch == '.') continue;
            if (ch == '-') {
                // A hold adds a full step to the last note, even across a bar line, where the
                // pitch of the earlier chord goes on. With half-beat steps and a gate of 0.9, "R-"
                // lasts 0.45 + 0.5 = 0.95 beats.
                if (!out.empty()) out.back().beats += step;
                continue;
            }
            int pitch = root;
            switch (std::toupper(static_cast<unsigned char>(ch))) {
                case 'R':
                    pitch = root;
                    break;
                case 'O':
                    pitch = root + 12;
                    break;
                case 'F':
                    pitch = root + 7;
                    break;
                case 'T':
                    pitch = root + third;
                    break;
                case 'S':
                    pitch = root + seventh;
                    break;
                default:
                    Fail("unknown bass step", pattern);
            }
            // Letter case carries the accent: 'R' and 'r' play the same pitch, the small one
            // softer.
            const double velocity = std::isupper(static_cast<unsigned char>(ch)) ? 1.0 : 0.7;
            out.push_back({beat, step * gate, double(pitch), velocity});
        }
    }
    // Held notes keep the gate of their last step only.
    return out;
}

std::vector<Note> Arpeggio(const std::vector<Chord>& bars, std::string_view steps, double stepBeats,
                           int lowMidi, double gate) {
    std::vector<Note> out;
    const double total = static_cast<double>(bars.size()) * 4;
    size_t k = 0;
    // The margin stops rounding in the summed beats from adding one more step at the very end. k
    // is not reset at bar lines, so a pattern of 6 half-beat steps shifts against the 8 in a bar.
    // stepBeats must be above zero or the loop would not end.
    for (double beat = 0; beat < total - 1e-9; beat += stepBeats, ++k) {
        const char ch = steps[k % steps.size()];
        if (ch == '.') continue;
        if (!std::isdigit(static_cast<unsigned char>(ch))) Fail("unknown arpeggio step", steps);
        const Chord& c = bars[static_cast<size_t>(beat / 4)];
        const int base = lowMidi + Wrap12(c.root - lowMidi);
        const size_t idx = static_cast<size_t>(ch - '0');
        const size_t n = c.intervals.size();
        // Digits past the chord's size climb by octaves: in a triad, '4' is interval 4 % 3 = 1
        // raised by 12 * (4 / 3) = 12 semitones.
        const int pitch = base + c.intervals[idx % n] + 12 * static_cast<int>(idx / n);
        out.push_back({beat, stepBeats * gate, double(pitch), 0.8});
    }
    return out;
}

std::vector<Note> Pads(const std::vector<Chord>& bars, int lowMidi, double velocity) {
    std::vector<Note> out;
    for (size_t b = 0; b < bars.size(); ++b)
        for (int interval : bars[b].intervals) {
            // Each tone is wrapped on its own into the octave from lowMidi, which inverts chords
            // instead of moving them: from 60, G7 becomes 67, 71, 62 and 65.
            const int pitch = lowMidi + Wrap12(bars[b].root + interval - lowMidi);
            out.push_back({static_cast<double>(b) * 4, 4.0, double(pitch), velocity});
        }
    return out;
}

// `seconds` is the held time; most voices return a longer buffer that includes the release, and a
// few set their own length. The flute, marimba and bell draw from rng, so adding one of their
// notes changes the noise of later ones.
Buffer RenderVoice(Voice v, double hz, double seconds, double velocity, Rng& rng) {
    Buffer out;
    // Pitch and filter movements are computed once per control block.
    Held vib, ctl;
    // Returns a factor for the frequency, with depth in semitones: 0.15 reaches at most 2^(0.15 /
    // 12), about 1.0087. The sine starts at zero when the delay ends and grows over 0.25 s, so the
    // pitch does not jump.
    auto vibrato = [](double t, double delay, double rate, double depth) {
        if (t < delay) return 1.0;
        const double ramp = std::min(1.0, (t - delay) / 0.25);
        return std::pow(2.0, depth * ramp * std::sin(2 * kPi * rate * (t - delay)) / 12.0);
    };
    switch (v) {
        case Voice::Lead: {
            const double rel = 0.12;
            Osc a, b(0.3);
            Svf f;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double h =
                    hz * vib.At(i, [&](double tb) { return vibrato(tb, 0.22, 5.5, 0.15); });
                const double x = 0.6 * a.Square(h, 0.3) + 0.4 * b.Saw(h * 1.003);
                // Harder notes start brighter: at velocity 0.85 the cutoff begins at 4020 Hz and
                // sinks towards 1300 Hz.
                const double cut = 1300 + 3200 * ctl.At(i, [](double tb) {
                    return std::exp(-tb / 0.08);
                }) * velocity;
                out[i] = f.Low(x, cut, 1.1) * Adsr(t, seconds, 0.004, 0.2, 0.55, rel) * velocity;
            }
            break;
        }
        case Voice::Flute: {
            const double rel = 0.18;
            Osc a, b;
            Svf breath, tone;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double h =
                    hz * vib.At(i, [&](double tb) { return vibrato(tb, 0.3, 5.0, 0.18); });
                double x = 0.8 * a.Triangle(h) + 0.2 * b.Sine(2 * h);
                // The noise is filtered around twice the note's frequency, so the breath follows
                // the pitch. It is strongest at the onset, 0.48, and settles to 0.18.
                x += breath.Band(rng.Bipolar(), 2 * h, 1.5) * (0.18 + 0.3 * std::exp(-t / 0.06));
                out[i] = tone.Low(x, 3200, 0.7) * Adsr(t, seconds, 0.05, 0.4, 0.8, rel) * velocity;
            }
            break;
        }
        case Voice::Pluck: {
            // Notes longer than 0.6 s are cut to that; the quick damping after it has time to die
            // away in the extra 0.25 s.
            const double held = std::min(seconds, 0.6);
            Osc a;
            Svf f;
            out.resize(Samples(held + 0.25));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double env =
                    std::exp(-t / 0.2) * (t < held ? 1.0 : std::exp(-(t - held) / 0.03));
                const double cut =
                    500 + 4500 * ctl.At(i, [](double tb) { return std::exp(-tb / 0.04); });
                out[i] = f.Low(a.Square(hz, 0.5), cut, 0.9) * env * velocity;
            }
            break;
        }
        case Voice::Marimba: {
            // The length depends on pitch and ignores `seconds`: 440 Hz rings for 1.1 s, while 110
            // Hz would reach about 1.9 s and is limited to 1.6 s.
            const double ring = std::clamp(1.1 * std::pow(440.0 / hz, 0.4), 0.35, 1.6);
            OnePole click;
            Partial body(hz, ring * 0.28), overtone(4 * hz, ring * 0.05);
            // The overtone lies two octaves up and is dropped once it passes 9922.5 Hz, near the
            // half of the sample rate above which it would fold back as a false tone.
            const bool withOvertone = 4 * hz < 0.45 * kRate;
            out.resize(Samples(ring));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                double x = body.Next();
                if (withOvertone) x += 0.3 * overtone.Next();
                if (t < 0.004) x += 0.25 * click.Low(rng.Bipolar(), 3000);
                out[i] = x * std::min(1.0, t / 0.0015) * velocity;
            }
            break;
        }
        case Voice::Bass: {
            const double rel = 0.06;
            Osc a, b;
            Svf f;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double x = 0.6 * a.Saw(hz) + 0.7 * b.Sine(hz);
                const double cut = 280 + 1500 * ctl.At(i, [](double tb) {
                    return std::exp(-tb / 0.07);
                }) * velocity;
                out[i] = f.Low(x, cut, 1.0) * Adsr(t, seconds, 0.004, 0.25, 0.65, rel) * velocity;
            }
            break;
        }
        case Voice::SoftBass: {
            const double rel = 0.12;
            Osc a, b;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                // Saturation comes before the envelope, so the added harmonics stay in proportion
                // while the note fades.
                const double x = std::tanh(1.4 * (a.Sine(hz) + 0.3 * b.Triangle(2 * hz)));
                out[i] = x * Adsr(t, seconds, 0.012, 0.5, 0.7, rel) * velocity;
            }
            break;
        }
        case Voice::Pad: {
            const double rel = 0.9;
            Osc a(0.0), b(0.33), c(0.66);
            Svf f;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                // Spread starting phases and slight detuning keep the three saws from lining up at
                // the onset, and their beating gives the slow movement.
                const double x = a.Saw(hz) + b.Saw(hz * 1.0045) + c.Saw(hz * 0.9955);
                const double cut =
                    1100 + 300 * ctl.At(i, [](double tb) { return std::sin(2 * kPi * 0.25 * tb); });
                out[i] =
                    f.Low(x, cut, 0.8) * 0.33 * Adsr(t, seconds, 0.35, 0.7, 0.75, rel) * velocity;
            }
            break;
        }
        case Voice::Bell: {
            static const double ratio[] = {1.0, 2.01, 2.76, 4.17, 5.43, 6.79};
            static const double level[] = {1.0, 0.45, 0.35, 0.25, 0.14, 0.08};
            const double ring = std::max(seconds, 1.2);
            out.assign(Samples(ring * 2.2), 0.0);
            for (int p = 0; p < 6; ++p) {
                const double f = hz * ratio[p];
                // This test comes before rng.Uniform(), so a partial that is too high draws no
                // number; moving it would change the phases of every bell note with dropped
                // partials and of what follows.
                if (f > 0.45 * kRate) continue;
                Partial partial(f, ring * 0.35 / std::pow(ratio[p], 0.7), rng.Uniform());
                for (double& v : out) v += level[p] * partial.Next();
            }
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                // Partials start at random phases, so the first sample is rarely zero; the 1 ms
                // ramp removes the click.
                out[i] *= std::min(1.0, t / 0.001) * velocity * 0.5;
            }
            FadeOut(out, ring * 0.5);
            break;
        }
        case Voice::Brass: {
            const double rel = 0.15;
            Osc a, b(0.5), c(0.25);
            Svf f;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double h =
                    hz * vib.At(i, [&](double tb) { return vibrato(tb, 0.35, 5.2, 0.2); });
                const double env = Adsr(t, seconds, 0.035, 0.3, 0.75, rel);
                // The cutoff follows the same envelope as the loudness, so louder moments are
                // brighter: at velocity 1 it goes from 350 to 3650 Hz and back.
                const double bright =
                    ctl.At(i, [&](double tb) { return Adsr(tb, seconds, 0.035, 0.3, 0.75, rel); });
                const double x = a.Saw(h) + b.Saw(h * 1.005) + 0.5 * c.Saw(h * 0.5);
                out[i] = f.Low(x, 350 + 3300 * bright * velocity, 0.9) * env * velocity * 0.4;
            }
            break;
        }
        case Voice::MutedTrumpet: {
            const double rel = 0.12;
            Osc a;
            Svf wah, body;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double h =
                    hz * vib.At(i, [&](double tb) { return vibrato(tb, 0.45, 5.5, 0.45); });
                const double x = a.Saw(h);
                // The mute opens and closes once per note: the band centre rises from 450 to 1550
                // Hz halfway and returns, then stays there through the release. The lower bound on
                // the length avoids dividing by zero.
                const double open = ctl.At(i, [&](double tb) {
                    return std::sin(kPi * std::min(tb / std::max(seconds, 0.05), 1.0));
                });
                const double y = wah.Band(x, 450 + 1100 * open, 3.0) * 1.6 + body.Low(x, 800) * 0.3;
                out[i] = y * Adsr(t, seconds, 0.025, 0.3, 0.8, rel) * velocity;
            }
            break;
        }
        case Voice::Strings: {
            const double rel = 0.1;
            Osc a, b(0.5);
            Svf f;
            out.resize(Samples(seconds + rel));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double h =
                    hz * vib.At(i, [&](double tb) { return vibrato(tb, 0.1, 6.0, 0.1); });
                const double x = a.Saw(h) + b.Saw(h * 1.006);
                out[i] =
                    f.Low(x, 2800, 0.8) * 0.5 * Adsr(t, seconds, 0.015, 0.1, 0.85, rel) * velocity;
            }
            break;
        }
        case Voice::Stab: {
            Osc a, b;
            Svf f;
            out.resize(Samples(std::min(seconds, 0.4) + 0.1));
            for (size_t i = 0; i < out.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double x = a.Saw(hz) + 0.6 * b.Square(hz * 1.002, 0.5);
                const double cut =
                    500 + 3500 * ctl.At(i, [](double tb) { return std::exp(-tb / 0.05); });
                // The saturation sees the filter's output before the decay, so the stab keeps its
                // bite as it fades.
                out[i] = std::tanh(2.2 * f.Low(x, cut, 1.3)) * std::exp(-t / 0.12) * velocity * 0.6;
            }
            break;
        }
    }
    FadeOut(out, 0.02);  // whatever still rings at the cut ends without a click
    return out;
}

Buffer RenderDrum(Drum d, double velocity, Rng& rng) {
    Buffer out;
    // Calls fn once per sample in ascending time, which the phases, filters and random draws
    // captured by the lambdas depend on.
    auto each = [&](double seconds, auto&& fn) {
        out.resize(Samples(seconds));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = fn(static_cast<double>(i) / kRate) * velocity;
    };
    switch (d) {
        case Drum::Kick: {
            double phase = 0;
            OnePole click;
            each(0.4, [&](double t) {
                const double f = 48 + 110 * std::exp(-t / 0.03);
                // As the frequency falls from 158 to 48 Hz, the phase is summed step by step;
                // sin(2 * pi * f * t) with a moving f would give the wrong pitch.
                phase += f / kRate;
                double x = std::sin(2 * kPi * phase) * std::exp(-t / 0.16);
                if (t < 0.004) x += 0.5 * click.Low(rng.Bipolar(), 2500);
                return std::tanh(1.5 * x);
            });
            break;
        }
        case Drum::Snare: {
            Svf hp;
            each(0.28, [&](double t) {
                const double tone =
                    (std::sin(2 * kPi * 185 * t) + 0.5 * std::sin(2 * kPi * 330 * t)) *
                    std::exp(-t / 0.05);
                const double noise = hp.High(rng.Bipolar(), 1400) * std::exp(-t / 0.07);
                return 0.45 * tone + 0.8 * noise;
            });
            break;
        }
        case Drum::HatClosed:
        case Drum::HatOpen: {
            Svf hp, bp;
            const double tau = d == Drum::HatClosed ? 0.025 : 0.18;
            each(d == Drum::HatClosed ? 0.09 : 0.45, [&](double t) {
                const double n = rng.Bipolar();
                return (0.6 * hp.High(n, 6500) + 0.5 * bp.Band(n, 9000, 2)) * std::exp(-t / tau) *
                       0.6;
            });
            break;
        }
        case Drum::Rim: {
            Svf bp;
            each(0.08, [&](double t) {
                return (bp.Band(rng.Bipolar(), 1700, 4) + 0.6 * std::sin(2 * kPi * 820 * t)) *
                       std::exp(-t / 0.015);
            });
            break;
        }
        case Drum::Shaker: {
            Svf bp;
            each(0.12, [&](double t) {
                const double env = std::min(1.0, t / 0.012) * std::exp(-t / 0.04);
                return bp.Band(rng.Bipolar(), 6000, 1.2) * env * 0.7;
            });
            break;
        }
        case Drum::Tom: {
            double phase = 0;
            OnePole lp;
            each(0.45, [&](double t) {
                phase += (95 + 50 * std::exp(-t / 0.05)) / kRate;
                return std::sin(2 * kPi * phase) * std::exp(-t / 0.18) +
                       0.3 * lp.Low(rng.Bipolar(), 1200) * std::exp(-t / 0.03);
            });
            break;
        }
        case Drum::Clap: {
            Svf bp;
            each(0.3, [&](double t) {
                double env = std::exp(-std::max(0.0, t - 0.02) / 0.09);
                for (double burst : {0.0, 0.01, 0.02})
                    if (t >= burst && t < burst + 0.01)
                        env = std::max(env, std::exp(-(t - burst) / 0.004));
                return bp.Band(rng.Bipolar(), 1200, 1.5) * env * 1.4;
            });
            break;
        }
        case Drum::Timpani: {
            double phase = 0;
            OnePole lp;
            each(1.6, [&](double t) {
                phase += (98 * (1 + 0.04 * std::exp(-t / 0.08))) / kRate;
                // The upper partial uses the same running phase times 1.5, so it keeps its ratio
                // to the fundamental during the pitch glide.
                const double body =
                    std::sin(2 * kPi * phase) + 0.35 * std::sin(2 * kPi * phase * 1.5);
                return body * std::exp(-t / 0.5) +
                       0.4 * lp.Low(rng.Bipolar(), 800) * std::exp(-t / 0.04);
            });
            break;
        }
    }
    // The fade covers the last quarter of the hit, for instance the final 0.1 s of the 0.4 s kick.
    FadeOut(out, 0.25 * static_cast<double>(out.size()) / kRate);
    return out;
}

Buffer RenderTrack(const std::vector<Note>& notes, Voice v, double bpm, size_t samples, Rng& rng) {
    Buffer out(samples, 0.0);
    for (const Note& n : notes) {
        const Buffer b = RenderVoice(v, NoteHz(n.midi), Sec(n.beats, bpm), n.velocity, rng);
        // Notes may overlap, since Mix adds. A note ringing past `samples` makes the buffer longer
        // instead of being cut.
        Mix(out, b, Samples(Sec(n.beat, bpm)));
    }
    return out;
}

Buffer RenderLane(Drum d, const std::vector<std::string_view>& patterns, int bars, double bpm,
                  size_t samples, Rng& rng, double velocity) {
    Buffer out(samples, 0.0);
    for (int b = 0; b < bars; ++b) {
        // Patterns repeat in turn over the bars, so two patterns alternate; the list must not be
        // empty.
        const std::string_view p = patterns[static_cast<size_t>(b) % patterns.size()];
        for (size_t s = 0; s < p.size(); ++s) {
            double vel = 0;
            switch (p[s]) {
                case 'x':
                    vel = 0.75;
                    break;
                case 'X':
                    vel = 1.0;
                    break;
                case '-':
                    vel = 0.35;
                    break;
                case '.':
                    // This continues the loop over steps, so a silent step renders nothing and
                    // draws no random numbers.
                    continue;
                default:
                    Fail("unknown drum step", p);
            }
            // Each pattern fills its bar whatever its length: step 6 of 16 in the second bar falls
            // on beat 4 + 1.5 = 5.5.
            const double beat =
                b * 4.0 + static_cast<double>(s) * 4.0 / static_cast<double>(p.size());
            Mix(out, RenderDrum(d, vel * velocity, rng), Samples(Sec(beat, bpm)));
        }
    }
    return out;
}

Buffer MixLoop(std::vector<Part> parts, size_t loopSamples, double bpm, const MixSettings& s) {
    size_t total = loopSamples;
    for (const Part& p : parts) total = std::max(total, p.signal.size());
    total += Samples(3.0);  // room for the effects to ring out before folding
    Buffer dry(total, 0.0), reverbIn(total, 0.0), echoIn(total, 0.0);
    for (const Part& p : parts) {
        Mix(dry, p.signal, 0, p.gain);
        // The sends are taken after the part's gain, so turning a part down lowers its echo and
        // reverb with it.
        if (p.reverb > 0) Mix(reverbIn, p.signal, 0, p.gain * p.reverb);
        if (p.echo > 0) Mix(echoIn, p.signal, 0, p.gain * p.echo);
    }
    Echo echo(Sec(s.echoBeats, bpm));
    Reverb room(s.reverbSize);
    Buffer out(total, 0.0);
    for (size_t i = 0; i < total; ++i) {
        const double e = echo.Process(echoIn[i], s.echoFeedback, 3500);
        // Part of the echo feeds the reverb, so repeats sound in the same room as the notes.
        const double r = room.Process(reverbIn[i] + 0.4 * e);
        out[i] = dry[i] + 0.55 * e + 0.6 * r;
    }
    RemoveDc(out);
    // Folding must follow the effects, so that echo and reverb tails also ring into the loop's
    // start.
    WrapTail(out, loopSamples);
    // Bringing the peak to 1 first makes the drive act equally on quiet and loud mixes. Clipping
    // leaves the peak at 0.999, and the last step sets the level asked for.
    Normalize(out, 1.0);
    SoftClip(out, 1.3);
    Normalize(out, s.peak);
    return out;
}

}  // namespace synth
