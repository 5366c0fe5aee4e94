/*
 * Produces and shapes sound one sample at a time, then offers edits on whole buffers. Oscillators,
 * filters and delay lines carry state between calls, so one instance serves one signal and is
 * called once per sample, in order. Adsr keeps no state and works from the time it is given. The
 * buffer functions change their argument in place and run after a signal is rendered.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace synth {

uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and 1.0 never comes
    // out.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Range(double lo, double hi) {
    return lo + (hi - lo) * Uniform();
}

double NoteHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

namespace {

// The polynomial correction of a band-limited step at phase `t`, `dt` per sample.
double PolyBlep(double t, double dt) {
    // Just after the wrap the correction runs from -1 up to 0, and just before it from 0 up to 1.
    // Saw subtracts it, so at phase 0 the raw -1 becomes 0, the middle of the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

double Osc::Advance(double hz) {
    const double p = phase_;
    phase_ += hz / kRate;
    phase_ -= std::floor(phase_);
    return p;
}

double Osc::Sine(double hz) {
    return std::sin(2.0 * kPi * Advance(hz));
}

double Osc::Saw(double hz) {
    // The cap at half a cycle keeps PolyBlep's two correction zones from overlapping at very high
    // pitches.
    const double dt = std::min(hz / kRate, 0.5);
    const double p = Advance(hz);
    return 2.0 * p - 1.0 - PolyBlep(p, dt);
}

double Osc::Square(double hz, double duty) {
    const double dt = std::min(hz / kRate, 0.5);
    const double p = Advance(hz);
    double v = p < duty ? 1.0 : -1.0;
    v += PolyBlep(p, dt);
    // q is the phase measured from the falling edge: with duty 0.3, p = 0.3 gives q = 1, wrapped
    // to 0.
    double q = p + 1.0 - duty;
    q -= std::floor(q);
    v -= PolyBlep(q, dt);
    return v - (2.0 * duty - 1.0);  // a pulse is zero-mean only at half duty
}

double Osc::Triangle(double hz) {
    const double p = Advance(hz);
    return 4.0 * std::abs(p - 0.5) - 1.0;
}

Partial::Partial(double hz, double tau, double phase)
    : re_(std::cos(2 * kPi * phase)),
      im_(std::sin(2 * kPi * phase)),
      cr_(std::cos(2 * kPi * hz / kRate)),
      ci_(std::sin(2 * kPi * hz / kRate)),
      decay_(std::exp(-1.0 / (tau * kRate))) {}

double Partial::Next() {
    const double out = im_ * env_;
    // Both new coordinates need the old re_, so it is held in a local until im_ has been updated.
    const double re = re_ * cr_ - im_ * ci_;
    im_ = re_ * ci_ + im_ * cr_;
    re_ = re;
    env_ *= decay_;
    return out;
}

double Adsr(double t, double gate, double attack, double decay, double sustain, double release) {
    if (t < 0) return 0;
    auto held = [&](double u) {
        if (u < attack) return attack > 0 ? u / attack : 1.0;
        u -= attack;
        return decay > 0 ? sustain + (1.0 - sustain) * std::exp(-5.0 * u / decay) : sustain;
    };
    if (t < gate) return held(t);
    // Release starts from the level actually reached: with an attack of 0.1 s and a gate of 0.05 s
    // it falls from 0.5, not from 1.
    const double atGate = held(gate);
    return release > 0 ? atGate * std::exp(-5.0 * (t - gate) / release) : 0.0;
}

Svf::Out Svf::Process(double x, double hz, double q) {
    // The tangent is costly, so coefficients are recomputed only when hz or q changes; callers
    // that hold a cutoff for a block of samples gain from this.
    if (hz != hz_ || q != q_) {
        hz_ = hz;
        q_ = q;
        const double g = std::tan(kPi * std::clamp(hz, 10.0, 0.49 * kRate) / kRate);
        k_ = 1.0 / std::max(q, 0.05);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

double OnePole::Low(double x, double hz) {
    const double a = std::exp(-2.0 * kPi * std::clamp(hz, 1.0, 0.49 * kRate) / kRate);
    z_ = x * (1.0 - a) + z_ * a;
    return z_;
}

double Echo::Process(double x, double feedback, double damping_hz) {
    // A delay that rounds to zero samples yields silence and never reaches the modulo by zero
    // below.
    if (line_.empty()) return 0;
    const double out = line_[pos_];
    line_[pos_] = x + damp_.Low(out, damping_hz) * feedback;
    pos_ = (pos_ + 1) % line_.size();
    return out;
}

Reverb::Reverb(double size) {
    const int combs[4] = {558, 594, 638, 678};
    const int passes[2] = {278, 220};
    for (int i = 0; i < 4; ++i) combs_[i].line.assign(static_cast<size_t>(combs[i] * size), 0.0);
    for (int i = 0; i < 2; ++i) passes_[i].line.assign(static_cast<size_t>(passes[i] * size), 0.0);
}

double Reverb::Process(double x) {
    constexpr double kFeedback = 0.82, kDamp = 0.3;
    double out = 0;
    for (Comb& c : combs_) {
        const double y = c.line[c.pos];
        // The low-pass sits inside the feedback loop, so each trip round the comb loses more
        // treble.
        c.store = y * (1.0 - kDamp) + c.store * kDamp;
        c.line[c.pos] = x * 0.25 + c.store * kFeedback;
        c.pos = (c.pos + 1) % c.line.size();
        out += y;
    }
    for (AllPass& a : passes_) {
        const double b = a.line[a.pos];
        a.line[a.pos] = out + b * 0.5;
        a.pos = (a.pos + 1) % a.line.size();
        out = b - out;
    }
    return out;
}

void Mix(Buffer& dst, const Buffer& src, size_t offset, double gain) {
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0);
    for (size_t i = 0; i < src.size(); ++i) dst[offset + i] += src[i] * gain;
}

double Peak(const Buffer& b) {
    double p = 0;
    for (double v : b) p = std::max(p, std::abs(v));
    return p;
}

void Scale(Buffer& b, double gain) {
    for (double& v : b) v *= gain;
}

void Normalize(Buffer& b, double peak) {
    const double p = Peak(b);
    if (p > 0) Scale(b, peak / p);
}

void FadeOut(Buffer& b, double seconds) {
    const size_t n = std::min(b.size(), Samples(seconds));
    for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / n;
}

void FadeIn(Buffer& b, double seconds) {
    const size_t n = std::min(b.size(), Samples(seconds));
    for (size_t i = 0; i < n; ++i) b[i] *= static_cast<double>(i) / n;
}

void RemoveDc(Buffer& b, double hz) {
    OnePole lp;
    for (double& v : b) v -= lp.Low(v, hz);
}

void WrapTail(Buffer& b, size_t loopSamples) {
    if (b.size() <= loopSamples) {
        b.resize(loopSamples, 0.0);
        return;
    }
    // The modulo folds a tail longer than the loop more than once: with 4 loop samples, sample 9
    // lands on 1. loopSamples must be above zero here.
    for (size_t i = loopSamples; i < b.size(); ++i) b[(i - loopSamples) % loopSamples] += b[i];
    b.resize(loopSamples);
}

void SoftClip(Buffer& b, double drive) {
    const double norm = 1.0 / std::tanh(drive);
    for (double& v : b) v = std::tanh(v * drive) * norm * 0.999;
}

}  // namespace synth
