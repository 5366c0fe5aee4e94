#pragma once
// Signal building blocks of the sound synthesizer: a seeded random source,
// oscillators, envelopes, filters and effects. Everything works on mono sample
// buffers of doubles at kRate; nothing reads the clock or global state, so a
// sound rendered twice from the same seed is the same sound, bit for bit.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int kRate = 22050;  // [Units: Hz] every buffer's sample rate
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

inline size_t Samples(double seconds) {
    return static_cast<size_t>(seconds * kRate + 0.5);
}

// splitmix64: small, fast and the same on every platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform();                          // [0, 1)
    double Range(double lo, double hi);        // [lo, hi)
    double Bipolar() { return Range(-1, 1); }  // [-1, 1)

  private:
    uint64_t state_;
};

// Frequency of a MIDI note number (A4 = 69 = 440 Hz).
double NoteHz(double midi);

// Band-limited oscillators (polyBLEP edges), one phase each. `hz` may change
// every sample; phases are in cycles [0, 1).
class Osc {
  public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    double Sine(double hz);
    double Saw(double hz);
    double Square(double hz, double duty = 0.5);
    double Triangle(double hz);

  private:
    double Advance(double hz);  // returns the phase before the step
    double phase_;
    double triState_ = 0;
};

// A decaying sine computed by rotation, for struck and rung partials: cheap and
// as exact as needed over a few seconds. [Units: hz Hz, tau s]
class Partial {
  public:
    Partial(double hz, double tau, double phase = 0);
    double Next();

  private:
    double re_, im_, cr_, ci_, env_ = 1, decay_;
};

// Attack / decay / sustain / release level at `t` seconds for a note held `gate`
// seconds (release starts at the gate). Linear attack, exponential-looking decays.
double Adsr(double t, double gate, double attack, double decay, double sustain, double release);

// Topology-preserving state-variable filter (stable under fast modulation).
class Svf {
  public:
    struct Out {
        double low, band, high;
    };
    Out Process(double x, double hz, double q);
    double Low(double x, double hz, double q = 0.7071) { return Process(x, hz, q).low; }
    double Band(double x, double hz, double q) { return Process(x, hz, q).band; }
    double High(double x, double hz, double q = 0.7071) { return Process(x, hz, q).high; }

  private:
    double ic1_ = 0, ic2_ = 0;
    double hz_ = -1, q_ = -1, k_ = 0, a1_ = 0, a2_ = 0, a3_ = 0;  // coefficients of hz_, q_
};

// Control rate: how many samples a modulated filter or pitch keeps one value.
inline constexpr size_t kControlStep = 16;

class OnePole {
  public:
    double Low(double x, double hz);
    double High(double x, double hz) { return x - Low(x, hz); }

  private:
    double z_ = 0;
};

// Feedback echo of `seconds`.
class Echo {
  public:
    explicit Echo(double seconds) : line_(Samples(seconds), 0.0) {}
    double Process(double x, double feedback, double damping_hz);

  private:
    Buffer line_;
    size_t pos_ = 0;
    OnePole damp_;
};

// A small room: four damped combs into two all-passes. Returns the wet signal.
class Reverb {
  public:
    explicit Reverb(double size = 1.0);
    double Process(double x);

  private:
    struct Comb {
        Buffer line;
        size_t pos = 0;
        double store = 0;
    };
    struct AllPass {
        Buffer line;
        size_t pos = 0;
    };
    Comb combs_[4];
    AllPass passes_[2];
};

// Buffer helpers.
void Mix(Buffer& dst, const Buffer& src, size_t offset, double gain = 1.0);
double Peak(const Buffer& b);
void Scale(Buffer& b, double gain);
void Normalize(Buffer& b, double peak);  // a silent buffer stays silent
void FadeOut(Buffer& b, double seconds);
void FadeIn(Buffer& b, double seconds);
// Removes what lies below `hz` (a first-order high-pass).
void RemoveDc(Buffer& b, double hz = 20.0);
// Adds the part of `b` past `loopSamples` onto its start and cuts it there, so
// that tails of the last notes ring into the first ones when the file loops.
void WrapTail(Buffer& b, size_t loopSamples);
// Gentle saturation keeping |x| < 1.
void SoftClip(Buffer& b, double drive);

}  // namespace synth
