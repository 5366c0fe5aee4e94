/*
 * Composes and synthesizes the music loops, jingles and effects that AllSounds lists by name. A
 * loop starts as text: Tune, Progression and the pattern helpers turn it into notes and drum
 * lanes, each rendered into a Part at one shared tempo and loop length, and MixLoop joins the
 * parts. The shorter sounds add up buffers, either from Phrase or computed sample by sample, and
 * leave through Finish, which adds room, trims and sets the level. Random numbers come from the
 * single Rng passed by reference, so reordering, adding or removing a draw changes what later
 * steps of that sound receive.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "music.h"

namespace synth {

namespace {

// ---------------------------------------------------------------- helpers

double Lerp(double a, double b, double u) {
    // u is not clamped, so a value outside 0..1 extrapolates past a or b. Callers that may
    // overshoot wrap u in Smooth first.
    return a + (b - a) * u;
}

// Eases from 0 to 1 with zero slope at both ends, so joined ramps have no corner: 0.25 gives
// 0.156, 0.5 gives 0.5. The clamp makes it hold 0 or 1 outside the range, which the envelopes and
// pitch curves below depend on.
double Smooth(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// Works on its own copy, so the caller's notes keep their times.
std::vector<Note> Shift(std::vector<Note> notes, double beats) {
    for (Note& n : notes) n.beat += beats;
    return notes;
}

// A melody that must fill exactly `bars` bars of 4/4.
std::vector<Note> Tune(std::string_view text, int bars, double startBeat = 0, int transpose = 0) {
    const double beats = MelodyBeats(text);
    // Beat lengths are summed as doubles, hence the tolerance instead of an exact comparison.
    if (std::abs(beats - bars * 4.0) > 1e-6) {
        std::fprintf(stderr, "soundsynth: a tune of %d bars spans %.3f beats\n", bars, beats);
        // A wrong total would leave the tune out of step with the chords, bass and drums, so the
        // whole tool stops with exit code 3 before rendering this loop.
        std::exit(3);
    }
    return Melody(text, startBeat, transpose);
}

// Chord hits on the steps of a 16-step pattern, every bar.
std::vector<Note> Hits(std::string_view pattern, int bars, const std::vector<int>& pitches,
                       double gateBeats) {
    std::vector<Note> out;
    for (int b = 0; b < bars; ++b)
        for (size_t s = 0; s < pattern.size(); ++s) {
            // Only '.' is silent here; any other character than 'X' sounds at 0.7, so '-' is no
            // quieter than 'x'.
            if (pattern[s] == '.') continue;
            const double vel = pattern[s] == 'X' ? 1.0 : 0.7;
            // The bar is divided by the pattern's own length: with 16 characters, step 3 of bar 1
            // falls at 4 + 3 * 4 / 16 = 4.75 beats. Every pitch of the chord gets the same start
            // and velocity.
            for (int p : pitches)
                out.push_back({b * 4.0 + s * 4.0 / pattern.size(), gateBeats, double(p), vel});
        }
    return out;
}

// Length of the loop body in samples, four beats a bar: 16 bars at 120 bpm are 64 beats of 0.5 s,
// so 32 s.
size_t LoopSamples(double bpm, int bars) {
    return Samples(bars * 4 * 60.0 / bpm);
}

// A slowly wandering value in [-1, 1]: random targets `hz` times a second,
// joined smoothly.
class Wander {
  public:
    // Draws two numbers at once, so even constructing a Wander advances the shared generator. The
    // period is kept at one sample or more, because Next divides by it.
    Wander(Rng& rng, double hz)
        : rng_(rng),
          period_(std::max<size_t>(1, Samples(1.0 / hz))),
          from_(rng.Bipolar()),
          to_(rng.Bipolar()) {}
    double Next() {
        // The old target becomes the new start, so the value is continuous across segments. Since
        // k_ restarts at 0, Smooth returns 0 there and the first sample is exactly from_.
        if (k_ == period_) {
            from_ = to_;
            to_ = rng_.Bipolar();
            k_ = 0;
        }
        return Lerp(from_, to_, Smooth(static_cast<double>(k_++) / period_));
    }

  private:
    // Held by reference: the generator must outlive this object, and draws made here interleave
    // with those of the caller.
    Rng& rng_;
    size_t period_;
    size_t k_ = 0;
    double from_, to_;
};

// ---------------------------------------------------------------- music

// Level music: a sneaking tune in A minor, 120 bpm, 16 bars (32 s).
Buffer LevelMelody1(Rng& rng) {
    constexpr double bpm = 120;
    constexpr int bars = 16;
    const size_t loop = LoopSamples(bpm, bars);
    // One chord per bar, so the number of names has to follow `bars` by hand; unlike the melody,
    // this list is not checked here.
    const auto chords = Progression("Am Am F G Am Am Dm E F G Am Am Dm E Am E");
    const auto lead = Tune(
        "A4/0.5 C5/0.5 E5/1 D5/0.5 C5/0.5 B4/1 "
        "A4/1.5 r/0.5 E4/0.5 A4/0.5 C5/0.5 B4/0.5 "
        "A4/0.5 C5/0.5 F5/1 E5/0.5 D5/0.5 C5/1 "
        "B4/0.5 D5/0.5 G5/1 F5/0.5 E5/0.5 D5/1 "
        "E5/1 A5/1! G5/0.5 E5/0.5 C5/1 "
        "D5/0.5 C5/0.5 B4/0.5 C5/0.5 A4/2 "
        "F5/0.5 E5/0.5 D5/0.5 F5/0.5 A5/1 F5/1 "
        "G#5/1.5 F5/0.5 E5/0.5 D5/0.5 B4/1 "
        "C5/0.5 F5/0.5 A5/1 G5/0.5 F5/0.5 E5/1 "
        "D5/0.5 G5/0.5 B5/1 A5/0.5 G5/0.5 F5/1 "
        "E5/1 C5/0.5 E5/0.5 A5/1! E5/1 "
        "C6/0.5 B5/0.5 A5/0.5 G5/0.5 E5/2 "
        "D5/0.5 F5/0.5 A5/0.5 D6/0.5 C6/1 A5/1 "
        "B5/0.5 G#5/0.5 E5/0.5 G#5/0.5 B5/1 D6/1 "
        "C6/1! B5/0.5 A5/0.5 E5/1 C5/1 "
        "B4/0.5 C5/0.5 D5/0.5 E5/0.5 G#4/1 r/1",
        bars);
    // Staccato: the sneaking steps.
    std::vector<Note> steps = lead;
    // Shortens the held time and leaves the start alone, so the rhythm stays put. A half-beat note
    // is held for 0.35 beats; below about 0.27 beats the second term is the smaller one and keeps
    // a gap of 0.08 beats.
    for (Note& n : steps) n.beats = std::min(n.beats * 0.7, n.beats - 0.08);
    const auto bass = BassLine(chords, "R.rOR.Fo", 45, 0.55);
    // The arpeggio joins only in the second half. It is built from the chords of bars 9 to 16 as
    // if they began at beat 0, then moved by 32 beats, which is 8 bars of 4. Both numbers must
    // change together.
    const std::vector<Chord> second(chords.begin() + 8, chords.end());
    const auto arp = Shift(Arpeggio(second, "0120", 0.5, 57, 0.6), 32);
    const auto pads = Pads(chords, 57, 0.5);

    std::vector<Part> parts;
    // The numbers after each signal are gain, reverb send and echo send, in the order of Part's
    // fields. Each signal uses the same bpm and loop, which keeps the parts aligned.
    parts.push_back({RenderTrack(steps, Voice::Lead, bpm, loop, rng), 0.55, 0.25, 0.35});
    parts.push_back({RenderTrack(bass, Voice::Bass, bpm, loop, rng), 0.75, 0.05, 0});
    parts.push_back({RenderTrack(arp, Voice::Pluck, bpm, loop, rng), 0.22, 0.3, 0.2});
    parts.push_back({RenderTrack(pads, Voice::Pad, bpm, loop, rng), 0.22, 0.4, 0});
    parts.push_back(
        {RenderLane(Drum::Kick, {"X.....x.X.......", "X.....x.X...x..."}, bars, bpm, loop, rng),
         0.8, 0, 0});
    // Eight patterns cycled over 16 bars put the closing fill in bars 8 and 16.
    parts.push_back({RenderLane(Drum::Snare,
                                {"....X.......X...", "....X.......X...", "....X.......X...",
                                 "....X.......X...", "....X.......X...", "....X.......X...",
                                 "....X.......X...", "....X.......X.xx"},
                                bars, bpm, loop, rng),
                     0.35, 0.12, 0});
    parts.push_back(
        {RenderLane(Drum::HatClosed, {"x-x-x-x-x-x-x-x-"}, bars, bpm, loop, rng), 0.3, 0, 0});
    // Moving the parts spares a copy of every rendered buffer. The echo is set in beats, so it
    // follows the tempo: 0.75 beats at 120 bpm is 0.375 s.
    return MixLoop(std::move(parts), loop, bpm, {.echoBeats = 0.75, .echoFeedback = 0.3});
}

// Level music, the other one: a flowing, mysterious tune in D minor, 108 bpm,
// 16 bars (35.6 s).
Buffer LevelMelody2(Rng& rng) {
    constexpr double bpm = 108;
    constexpr int bars = 16;
    const size_t loop = LoopSamples(bpm, bars);
    const auto chords = Progression("Dm Bb C A Dm Bb Gm A Dm F C Dm Gm Bb A A7");
    const auto flute = Tune(
        "D5/3 E5/1 "
        "F5/2 D5/1 Bb4/1 "
        "E5/1 G5/1 F5/1 E5/1 "
        "C#5/2 A4/2 "
        "A5/2 G5/1 F5/1 "
        "F5/1.5 E5/0.5 D5/2 "
        "G5/1 A5/1 Bb5/1 D5/1 "
        "C#5/4 "
        "D5/1 F5/1 A5/2 "
        "C6/2 A5/1 F5/1 "
        "G5/1.5 F5/0.5 E5/1 C5/1 "
        "D5/3 r/1 "
        "Bb5/2 A5/1 G5/1 "
        "F5/2 D5/1 F5/1 "
        "E5/1 C#5/1 E5/1 A5/1 "
        "G5/2 E5/1 C#5/1",
        bars);
    // Steps of a quarter beat make running sixteenths under the long flute notes; the melody
    // itself has nothing shorter than half a beat.
    const auto arp = Arpeggio(chords, "0121", 0.25, 62, 0.7);
    const auto bass = BassLine(chords, "R---F---", 38, 0.95);
    const auto pads = Pads(chords, 57, 0.6);

    std::vector<Part> parts;
    parts.push_back({RenderTrack(flute, Voice::Flute, bpm, loop, rng), 0.6, 0.45, 0.3});
    parts.push_back({RenderTrack(arp, Voice::Marimba, bpm, loop, rng), 0.22, 0.3, 0.15});
    parts.push_back({RenderTrack(bass, Voice::SoftBass, bpm, loop, rng), 0.6, 0, 0});
    parts.push_back({RenderTrack(pads, Voice::Pad, bpm, loop, rng), 0.3, 0.5, 0});
    parts.push_back(
        {RenderLane(Drum::Kick, {"X.......X.x.....", "X.......X.x...x."}, bars, bpm, loop, rng),
         0.7, 0, 0});
    parts.push_back(
        {RenderLane(Drum::Rim, {"....x.......x...", "....x.......x..-"}, bars, bpm, loop, rng),
         0.35, 0.3, 0});
    parts.push_back(
        {RenderLane(Drum::Shaker, {"x-x-x-x-x-x-x-x-"}, bars, bpm, loop, rng), 0.35, 0.1, 0});
    // A single open hat on step 15 of every fourth bar marks the end of the phrase. The three
    // empty patterns are needed as placeholders, since lanes cycle by bar.
    parts.push_back({RenderLane(Drum::HatOpen,
                                {"................", "................", "................",
                                 "..............x."},
                                bars, bpm, loop, rng),
                     0.25, 0.2, 0});
    return MixLoop(std::move(parts), loop, bpm,
                   {.echoBeats = 1.5, .echoFeedback = 0.35, .reverbSize = 1.3});
}

// The hub: a cheerful marimba tune in C major, 90 bpm, 12 bars (32 s).
Buffer HubMelody(Rng& rng) {
    constexpr double bpm = 90;
    constexpr int bars = 12;
    const size_t loop = LoopSamples(bpm, bars);
    const auto chords = Progression("C Am F G C Am Dm G F G C G7");
    const auto tune = Tune(
        "E5/0.5 G5/0.5 C6/1 G5/0.5 E5/0.5 G5/1 "
        "A5/0.5 G5/0.5 E5/1 C5/1 E5/1 "
        "F5/0.5 A5/0.5 C6/1 A5/0.5 F5/0.5 A5/1 "
        "G5/1.5 F5/0.5 E5/0.5 D5/0.5 B4/1 "
        "C5/0.5 E5/0.5 G5/0.5 C6/0.5 E6/1! D6/1 "
        "C6/0.5 B5/0.5 A5/1 E5/1 A5/1 "
        "D6/0.5 C6/0.5 A5/1 F5/1 D5/1 "
        "B4/0.5 D5/0.5 G5/1 F5/1 D5/1 "
        "A5/1 C6/1 F6/1! C6/1 "
        "B5/1 D6/1 G5/2 "
        "E6/0.5 D6/0.5 C6/0.5 G5/0.5 E5/1 G5/1 "
        "F5/0.5 E5/0.5 D5/0.5 B4/0.5 G4/2",
        bars);
    // The last four bars lift: a bell an octave above doubles the tune.
    std::vector<Note> bells;
    // Beat 32 is the start of bar 9 of 12. The copies take the tune's timing but a fixed velocity
    // of 0.5, so its accents do not carry over to the bells.
    for (const Note& n : tune)
        if (n.beat >= 32) bells.push_back({n.beat, n.beats, n.midi + 12, 0.5});
    const auto bass = BassLine(chords, "R.O.F.O.", 36, 0.7);
    const auto pads = Pads(chords, 60, 0.5);

    std::vector<Part> parts;
    parts.push_back({RenderTrack(tune, Voice::Marimba, bpm, loop, rng), 0.8, 0.35, 0.25});
    parts.push_back({RenderTrack(bells, Voice::Bell, bpm, loop, rng), 0.25, 0.4, 0});
    parts.push_back({RenderTrack(bass, Voice::Bass, bpm, loop, rng), 0.55, 0.05, 0});
    parts.push_back({RenderTrack(pads, Voice::Pad, bpm, loop, rng), 0.2, 0.4, 0});
    parts.push_back(
        {RenderLane(Drum::Kick, {"X.......x.......", "X.......x.....x."}, bars, bpm, loop, rng),
         0.55, 0, 0});
    parts.push_back(
        {RenderLane(Drum::Rim, {"....x.......x..."}, bars, bpm, loop, rng), 0.3, 0.3, 0});
    parts.push_back(
        {RenderLane(Drum::Shaker, {"x.x-x.x-x.x-x.x-"}, bars, bpm, loop, rng), 0.3, 0.1, 0});
    // Step 13 is the fourth beat, so the clap lands there in bars 4, 8 and 12.
    parts.push_back({RenderLane(Drum::Clap,
                                {"................", "................", "................",
                                 "............x..."},
                                bars, bpm, loop, rng),
                     0.3, 0.4, 0});
    return MixLoop(std::move(parts), loop, bpm,
                   {.echoBeats = 0.75, .echoFeedback = 0.25, .reverbSize = 1.1});
}

// The chase: driving sixteenths in E phrygian, 150 bpm, 8 bars (12.8 s).
Buffer ChaseLoop(Rng& rng) {
    constexpr double bpm = 150;
    constexpr int bars = 8;
    const size_t loop = LoopSamples(bpm, bars);
    // These are chord names, one per bar, not pitches as in a Tune: "E5" here does not mean the
    // note E in octave 5.
    const auto roots = Progression("E5 E5 F5 E5 E5 E5 G5 F#5");
    const auto bass = BassLine(roots, "RrrRrrRrRrrRrrRr", 40, 0.6);
    std::vector<Note> tremolo;
    // Eight notes a bar, half a beat apart. From i = 32, which is beat 16 or the start of bar 5,
    // the figure jumps up an octave to raise the tension.
    for (int i = 0; i < bars * 8; ++i) {
        const int lift = i >= 32 ? 12 : 0;
        // Alternates 71 and 72, a semitone apart, with the even notes louder. Holding 0.45 of each
        // 0.5 beat leaves a gap of 20 ms at 150 bpm, so the notes stay separate.
        tremolo.push_back({i * 0.5, 0.45, double((i % 2 ? 72 : 71) + lift), i % 2 ? 0.75 : 0.9});
    }
    // 64 and 65 are neighbouring semitones, which gives the stab its harsh clash; 71 is the fifth
    // above 64.
    const auto stabs = Hits("X..X..X...X..X..", bars, {64, 65, 71}, 0.4);
    // Each entry is beat, length, pitch, velocity. The blasts open bars 1, 5, 7 and 8; the last
    // two play 55 and 54, the G and F# that are the chord roots of those bars.
    const std::vector<Note> horns = {{0, 3.5, 52, 0.9},  {0, 3.5, 40, 0.9},  {16, 3.5, 52, 1.0},
                                     {16, 3.5, 40, 1.0}, {24, 3.5, 55, 1.0}, {28, 3.5, 54, 1.0}};

    std::vector<Part> parts;
    parts.push_back({RenderTrack(bass, Voice::Bass, bpm, loop, rng), 0.8, 0, 0});
    parts.push_back({RenderTrack(tremolo, Voice::Strings, bpm, loop, rng), 0.35, 0.3, 0});
    parts.push_back({RenderTrack(stabs, Voice::Stab, bpm, loop, rng), 0.35, 0.25, 0.15});
    parts.push_back({RenderTrack(horns, Voice::Brass, bpm, loop, rng), 0.4, 0.4, 0});
    parts.push_back(
        {RenderLane(Drum::Kick, {"X...X...X...X..."}, bars, bpm, loop, rng), 0.9, 0, 0});
    parts.push_back(
        {RenderLane(Drum::Snare, {"....X.......X...", "....X.......X..x"}, bars, bpm, loop, rng),
         0.55, 0.2, 0});
    parts.push_back(
        {RenderLane(Drum::HatClosed, {"xxXxxxXxxxXxxxXx"}, bars, bpm, loop, rng), 0.3, 0, 0});
    // Seven empty bars hold the fill back until bar 8, where it leads into the repeat of the loop.
    parts.push_back({RenderLane(Drum::Tom,
                                {"................", "................", "................",
                                 "................", "................", "................",
                                 "................", "........x.x.xXxX"},
                                bars, bpm, loop, rng),
                     0.6, 0.2, 0});
    return MixLoop(std::move(parts), loop, bpm,
                   {.echoBeats = 0.5, .echoFeedback = 0.2, .reverbSize = 0.9, .peak = 0.85});
}

// ---------------------------------------------------------------- jingles

// A short phrase of notes given in seconds: {start, length, midi, velocity}.
Buffer Phrase(const std::vector<Note>& notes, Voice v, Rng& rng) {
    // With a minimum of 0 samples the notes alone decide the length, so the result can be mixed at
    // any offset without padding.
    return RenderTrack(notes, v, 60.0, 0, rng);  // at 60 bpm a beat is a second
}

// Last stage of the one-shot sounds. The order matters: room first, then offset removal, trim,
// level and fade, each working on what the one before it left.
Buffer Finish(Buffer b, double peak, double reverb = 0.25) {
    if (reverb > 0) {
        // Extra silence gives the reverb 0.6 s to ring out past the end of the dry sound; whatever
        // stays silent is trimmed again below.
        b.resize(b.size() + Samples(0.6), 0.0);
        Reverb room(1.0);
        Buffer wet(b.size());
        // The wet signal goes to a separate buffer, so the room is fed only the dry sound.
        for (size_t i = 0; i < b.size(); ++i) wet[i] = room.Process(b[i]);
        Mix(b, wet, 0, reverb);
    }
    // Must come before the trim: a constant offset larger than the threshold would make the silent
    // end look like sound.
    RemoveDc(b);
    // Trim the silent end, then fade the last few milliseconds to avoid a click.
    size_t end = b.size();
    // The threshold is relative to this sound's own peak, so it works before the level is set. For
    // pure silence it is 0, nothing compares below it and the length stays as it is.
    const double floor = Peak(b) * 0.003;  // -50 dB
    while (end > 0 && std::abs(b[end - 1]) < floor) --end;
    // Keeps at least one sample, so the following steps do not get an empty buffer.
    b.resize(std::max<size_t>(end, 1));
    Normalize(b, peak);
    FadeOut(b, 0.01);
    return b;
}

Buffer WinJingle(Rng& rng) {
    const double t = 0.135;  // a triplet eighth at about 148 bpm
    // The pickup runs 67, 72, 76, 79, 76 and resolves on 84 at 6 * t = 0.81 s. The other layers
    // take their timing from that moment, so changing t moves them all together.
    const std::vector<Note> top = {{0, t, 67, 0.9},      {t, t, 72, 0.9},
                                   {2 * t, t, 76, 0.95}, {3 * t, 2 * t, 79, 1.0},
                                   {5 * t, t, 76, 0.9},  {6 * t, 1.6, 84, 1.1}};
    // Follows the rhythm of the top line a chord tone lower, then spreads into 79, 76 and 60 under
    // the final note to make a full C major chord.
    const std::vector<Note> low = {
        {0, t, 64, 0.7},     {t, t, 67, 0.7},       {2 * t, t, 72, 0.75},  {3 * t, 2 * t, 76, 0.8},
        {5 * t, t, 72, 0.7}, {6 * t, 1.6, 79, 0.9}, {6 * t, 1.6, 76, 0.8}, {6 * t, 1.6, 60, 0.8}};
    Buffer out = Phrase(top, Voice::Brass, rng);
    Mix(out, Phrase(low, Voice::Brass, rng), 0, 0.7);
    std::vector<Note> sparkle;
    // Six bells 60 ms apart climb evenly by four semitones: i % 3 adds 0, 4 or 8 and i / 3 adds an
    // octave, giving 84, 88, 92, 96, 100, 104.
    for (int i = 0; i < 6; ++i)
        sparkle.push_back({6 * t + 0.06 * i, 0.3, double(84 + (i % 3) * 4 + (i / 3) * 12), 0.6});
    Mix(out, Phrase(sparkle, Voice::Bell, rng), 0, 0.35);
    Mix(out, RenderDrum(Drum::Timpani, 1.0, rng), Samples(6 * t), 0.5);
    Mix(out, RenderDrum(Drum::HatOpen, 1.0, rng), Samples(6 * t), 0.35);
    // A small snare roll, one hit per t, growing from 0.3 to 0.8. Its last hit is at 5 * t, one
    // step before the timpani.
    for (int i = 0; i < 6; ++i)
        Mix(out, RenderDrum(Drum::Snare, 0.3 + 0.1 * i, rng), Samples(i * t), 0.25);
    return Finish(std::move(out), 0.85);
}

Buffer LoseJingle(Rng& rng) {
    const double beat = 0.55;
    // Four notes falling by a semitone each, 67 to 64. The first three fill 90% of their 0.55 s
    // beat; the last starts at 1.65 s and is held long.
    const std::vector<Note> wah = {{0, beat * 0.9, 67, 0.9},
                                   {beat, beat * 0.9, 66, 0.85},
                                   {2 * beat, beat * 0.9, 65, 0.85},
                                   {3 * beat, 1.7, 64, 0.95}};
    Buffer out = Phrase(wah, Voice::MutedTrumpet, rng);
    // Only the last note gets a bass, its root two octaves below (40) and the fifth above that
    // (47), with the tom on the same instant.
    const std::vector<Note> under = {{3 * beat, 1.7, 40, 0.8}, {3 * beat, 1.7, 47, 0.5}};
    Mix(out, Phrase(under, Voice::SoftBass, rng), 0, 0.45);
    Mix(out, RenderDrum(Drum::Tom, 0.8, rng), Samples(3 * beat), 0.4);
    return Finish(std::move(out), 0.85, 0.2);
}

// No noise is used, but the parameter stays because the recipes share one signature in AllSounds.
Buffer Coin(Rng& rng) {
    (void)rng;
    Buffer out(Samples(0.5), 0.0);
    Osc a, b;
    Svf f;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const bool high = t >= 0.075;
        const double hz = high ? NoteHz(88) : NoteHz(83);  // B5 then E6
        // The level is held at 1 through the first tone, and the decay starts from 1 at 75 ms, so
        // the change of pitch brings no jump in loudness.
        const double env = high ? std::exp(-(t - 0.075) / 0.13) : 1.0;
        const double x = 0.55 * a.Square(hz, 0.5) + 0.45 * b.Sine(hz);
        out[i] = f.Low(x, 6000, 0.7) * env * std::min(1.0, t / 0.002);
    }
    FadeOut(out, 0.15);
    return Finish(std::move(out), 0.6, 0.12);
}

Buffer PickKey(Rng& rng) {
    Buffer out;
    // The key ring jangles: a few quick metallic clinks...
    for (int i = 0; i < 5; ++i) {
        // Up to 15 ms of jitter on a 45 ms grid keeps neighbouring clinks between 30 and 60 ms
        // apart, so they cannot swap places. The last begins by 0.195 s, before the chime at 0.24
        // s.
        const double at = 0.045 * i + rng.Range(0, 0.015);
        const double hz = rng.Range(1500, 2300);
        Buffer clink = RenderVoice(Voice::Bell, hz, 0.05, 0.8 - 0.08 * i, rng);
        // A bell rings long, so each clink is cut to 0.3 s and faded over most of that, which
        // keeps the cut from clicking and the jangle from blurring.
        clink.resize(Samples(0.3));
        FadeOut(clink, 0.25);
        Mix(out, clink, Samples(at), 0.8);
    }
    // ...then a rising chime says "got it".
    const std::vector<Note> chime = {
        {0.24, 0.2, 88, 0.8}, {0.33, 0.2, 92, 0.85}, {0.42, 0.5, 95, 1.0}};
    Mix(out, Phrase(chime, Voice::Bell, rng), 0, 0.9);
    return Finish(std::move(out), 0.7, 0.2);
}

Buffer Star(Rng& rng) {
    const std::vector<Note> arp = {
        {0.0, 0.25, 84, 0.8}, {0.07, 0.25, 88, 0.85}, {0.14, 0.25, 91, 0.9}, {0.21, 0.6, 96, 1.0}};
    Buffer out = Phrase(arp, Voice::Bell, rng);
    // A bright whoosh rising under the arpeggio.
    Buffer whoosh(Samples(0.45), 0.0);
    Svf bp;
    for (size_t i = 0; i < whoosh.size(); ++i) {
        const double u = static_cast<double>(i) / whoosh.size();
        // Noise through a band-pass whose centre climbs from 1800 to 8500 Hz. The half sine is
        // zero at both ends, so the whoosh swells and dies without a click.
        whoosh[i] = bp.Band(rng.Bipolar(), Lerp(1800, 8500, u), 3) * std::sin(kPi * u) * 0.5;
    }
    Mix(out, whoosh, 0, 0.6);
    // A shimmer of two close tones beating on the last note.
    Buffer shimmer(Samples(0.8), 0.0);
    for (size_t i = 0; i < shimmer.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // 2093 Hz is the pitch of note 96, the arpeggio's last; the partner 8 Hz higher makes the
        // sum pulse eight times a second. It is mixed in at 0.21 s, when that note starts.
        shimmer[i] = (std::sin(2 * kPi * 2093 * t) + std::sin(2 * kPi * 2101 * t)) * 0.15 *
                     std::exp(-t / 0.25) * std::min(1.0, t / 0.01);
    }
    FadeOut(shimmer, 0.3);
    Mix(out, shimmer, Samples(0.21), 0.6);
    return Finish(std::move(out), 0.7, 0.25);
}

// "Not enough": two short muffled buzzes, the second lower, like a shaken head.
// Dull and brief so that it reads as a refusal, never as a reward.
Buffer Refuse(Rng& rng) {
    (void)rng;
    Buffer out;
    const double hz[2] = {NoteHz(50), NoteHz(45)};  // D3 then A2
    for (int k = 0; k < 2; ++k) {
        Buffer buzz(Samples(0.14), 0.0);
        // Declared inside the loop so that each buzz starts from fresh oscillators and an empty
        // filter, with nothing left from the first.
        Osc a, b;
        Svf f;
        for (size_t i = 0; i < buzz.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.07);
            const double x = 0.6 * a.Square(hz[k], 0.5) + 0.4 * b.Sine(hz[k] * 0.5);
            buzz[i] = f.Low(x, 900, 0.9) * env;
        }
        FadeOut(buzz, 0.03);
        // The second buzz starts at 0.16 s and each lasts 0.14 s, which leaves 20 ms of silence
        // between them.
        Mix(out, buzz, Samples(0.16 * k), 1.0);
    }
    return Finish(std::move(out), 0.6, 0.08);
}

// ---------------------------------------------------------------- doors

// A wooden hinge creak: stick-slip pulses at a wandering rate (Hz), each a tiny
// noisy click, ringing through the resonances of the door's wood.
Buffer Creak(Rng& rng, double seconds, const std::function<double(double)>& rate, double pitch) {
    Buffer out(Samples(seconds), 0.0);
    Wander wobble(rng, 3.0), level(rng, 3.0);
    const double modes[4] = {520 * pitch, 1150 * pitch, 1900 * pitch, 3100 * pitch};
    const double qs[4] = {6, 6, 5, 4};
    const double gains[4] = {1.0, 0.8, 0.5, 0.3};
    Svf body[4];
    OnePole grain;
    double phase = 0;
    size_t clickLeft = 0;
    double clickAmp = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The phase counts cycles, growing by rate / kRate per sample. `rate` receives the
        // position u from 0 up to 1, and the wobble bends its result by at most 8% either way.
        phase += rate(t / seconds) * (1 + 0.08 * wobble.Next()) / kRate;
        if (phase >= 1) {
            // Keeps the fraction past the whole cycle; resetting to 0 would lose part of a sample
            // at each slip and flatten the pitch.
            phase -= std::floor(phase);
            // The hinge does not slip on every cycle.
            clickAmp = rng.Uniform() < 0.95 ? rng.Range(0.7, 1.0) : 0.0;
            // A slip lasts six samples: the snap occupies the first two, at 1.0 and -0.5, and the
            // rest is grain alone.
            clickLeft = 6;
        }
        double exc = 0;
        if (clickLeft > 0) {
            // Each slip is nearly the same snap, so the train has a pitch; a
            // little grain keeps it from sounding like a buzzer.
            const double snap = clickLeft == 6 ? 1.0 : clickLeft == 5 ? -0.5 : 0.0;
            exc = (snap + 0.25 * grain.Low(rng.Bipolar(), 5000)) * clickAmp;
            --clickLeft;
        }
        double y = 0;
        // The resonators run in parallel on every sample, including the silent ones between slips,
        // because that is when they ring.
        for (int m = 0; m < 4; ++m) y += body[m].Band(exc, modes[m], qs[m]) * gains[m];
        y += 0.12 * exc;  // the dry rasp of the hinge itself
        // Fades in over 40 ms and out over the last 150 ms. The slow random level moves between
        // 0.5 and 1.
        const double env =
            Smooth(t / 0.04) * Smooth((seconds - t) / 0.15) * (0.75 + 0.25 * level.Next());
        out[i] = y * env;
    }
    return out;
}

// The leaf hitting the frame: a low boom, a dull knock and the latch.
Buffer Thud(Rng& rng, double weight) {
    Buffer out(Samples(0.5), 0.0);
    OnePole knock;
    Svf latch;
    double phase = 0;
    const double modes[3] = {180, 265, 410};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The frequency is summed into a phase because it changes: it drops from 90 towards 55 Hz.
        // Multiplying a moving frequency by t would bend the pitch wrongly.
        phase += (55 + 35 * std::exp(-t / 0.03)) / kRate;
        // Weight sets both how loud and how long the boom is: 1.2 decays over 0.144 s, while 0.35
        // leaves mostly the knock and latch, which do not depend on it.
        double x = std::sin(2 * kPi * phase) * std::exp(-t / (0.12 * weight)) * weight;
        x += knock.Low(rng.Bipolar(), 1200) * std::exp(-t / 0.025) * 1.2;
        for (int m = 0; m < 3; ++m)
            x += 0.25 * std::sin(2 * kPi * modes[m] * t) * std::exp(-t / 0.07);
        if (t > 0.012 && t < 0.02) x += latch.Band(rng.Bipolar(), 3200, 3) * 1.5;
        out[i] = x * std::min(1.0, t / 0.001);
    }
    FadeOut(out, 0.15);
    return out;
}

Buffer DoorOpen1(Rng& rng) {
    // Smooth clamps at u = 0.83, so the slip rate climbs from 30 Hz, heard as separate ticks, to
    // 260 Hz and then stays there.
    Buffer out = Creak(
        rng, 1.1, [](double u) { return Lerp(30, 260, Smooth(u * 1.2)); }, 1.0);
    return Finish(std::move(out), 0.8, 0.15);
}

Buffer DoorOpen2(Rng& rng) {
    Buffer out = Creak(
        rng, 0.95,
        [](double u) {
            // Both branches give 320 Hz at u = 0.6, so the rate peaks there and eases down without
            // a jump.
            return u < 0.6 ? Lerp(45, 320, Smooth(u / 0.6)) : Lerp(320, 200, (u - 0.6) / 0.4);
        },
        1.12);
    return Finish(std::move(out), 0.8, 0.15);
}

Buffer DoorClose1(Rng& rng) {
    Buffer out = Creak(
        rng, 0.55, [](double u) { return Lerp(240, 60, u); }, 0.95);
    // The creak ends at 0.55 s and the leaf lands 20 ms later; the two times must be changed
    // together.
    Mix(out, Thud(rng, 1.0), Samples(0.57), 1.2);
    return Finish(std::move(out), 0.8, 0.15);
}

Buffer DoorClose2(Rng& rng) {
    Buffer out = Creak(
        rng, 0.45, [](double u) { return Lerp(200, 50, Smooth(u)); }, 1.08);
    Mix(out, Thud(rng, 1.2), Samples(0.47), 1.2);
    return Finish(std::move(out), 0.8, 0.15);
}

// A monster's kick on a jammed door: a heavy thump, the crack of the wood, the
// panel ringing and the door rattling against what blocks it.
Buffer DoorHit(Rng& rng, double pitch) {
    Buffer out(Samples(0.9), 0.0);
    Svf crack;
    double phase = 0;
    const double modes[4] = {150 * pitch, 235 * pitch, 370 * pitch, 610 * pitch};
    double modePhase[4];
    // Random starting phases, in cycles, make the ringing differ from one hit to the next even at
    // the same pitch.
    for (double& p : modePhase) p = rng.Uniform();
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (45 + 85 * std::exp(-t / 0.035)) / kRate;
        double x = 1.3 * std::sin(2 * kPi * phase) * std::exp(-t / 0.18);
        x += crack.Band(rng.Bipolar(), 1600, 0.9) * std::exp(-t / 0.03) * 2.2;
        for (int m = 0; m < 4; ++m)
            x += 0.3 * std::sin(2 * kPi * (modes[m] * t + modePhase[m])) *
                 std::exp(-t / (0.28 / (1 + m * 0.4)));
        // The 0.8 ms ramp sits inside the tanh so the hit starts from zero, while the overdrive
        // squares off the loud peaks and keeps the output within 1.
        out[i] = std::tanh(1.6 * x * std::min(1.0, t / 0.0008));
    }
    FadeOut(out, 0.3);
    // Three light thuds, each up to 10 ms late, come ever closer together like a door settling
    // after the blow.
    for (double at : {0.11, 0.19, 0.245}) {
        Buffer rattle = Thud(rng, 0.35);
        Mix(out, rattle, Samples(at + rng.Range(0, 0.01)), 0.35);
    }
    return Finish(std::move(out), 0.95, 0.2);
}

Buffer DoorHit1(Rng& rng) {
    return DoorHit(rng, 1.0);
}

Buffer DoorHit2(Rng& rng) {
    // The factor lowers only the panel's ringing, for example 150 to 132 Hz; the thump and crack
    // keep their range.
    return DoorHit(rng, 0.88);
}

// ---------------------------------------------------------------- screams

struct Formants {
    // Centre frequencies in Hz of the three band-passes that shape the vowel.
    double f1, f2, f3;
};

// The screams below fill this by position, so the order of the fields must match their
// initializers.
struct ScreamDef {
    double seconds;
    std::function<double(double)> pitch;  // Hz over u = t / seconds
    double vibratoHz, vibratoDepth;       // depth as a fraction of the pitch
    double jitter;                        // random pitch wander, fraction
    double sub;                           // growl: the octave below
    double breath;                        // noise in the voice
    Formants from, to;                    // the vowel at the start and the end
    double drive;
};

// A throat: a sawtooth (with a rough sub-octave and breath noise) through three
// vowel formants, overdriven.
Buffer Scream(Rng& rng, const ScreamDef& d) {
    Buffer out(Samples(d.seconds), 0.0);
    Osc voice, subVoice;
    Wander wander(rng, 8.0), level(rng, 4.0);
    Svf f1, f2, f3, hp;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / d.seconds;
        // Vibrato and jitter are fractions of the pitch: at 520 Hz a depth of 0.05 swings 26 Hz
        // each way. The sub-octave uses the same value and so follows every bend.
        const double hz = d.pitch(u) * (1 + d.vibratoDepth * std::sin(2 * kPi * d.vibratoHz * t) +
                                        d.jitter * wander.Next());
        double x =
            voice.Saw(hz) + d.sub * subVoice.Square(hz * 0.5, 0.5) + d.breath * rng.Bipolar();
        const double v = Smooth(u);
        const double y = f1.Band(x, Lerp(d.from.f1, d.to.f1, v), 6) * 1.0 +
                         f2.Band(x, Lerp(d.from.f2, d.to.f2, v), 8) * 0.7 +
                         f3.Band(x, Lerp(d.from.f3, d.to.f3, v), 9) * 0.4;
        // Applied after the tanh; before it, the overdrive would flatten the fades and the slow
        // change of level.
        const double env =
            Smooth(t / 0.07) * Smooth((d.seconds - t) / 0.35) * (0.85 + 0.15 * level.Next());
        out[i] = hp.High(std::tanh(d.drive * y), 120) * env;
    }
    return out;
}

Buffer MonsterScream1(Rng& rng) {
    ScreamDef d{1.6,
                [](double u) {
                    // A quick rise to 520 Hz in the first 0.26 s, a middle that swings within 40
                    // Hz of it, then a fall to 300 Hz.
                    if (u < 0.16) return Lerp(180, 520, Smooth(u / 0.16));
                    if (u < 0.65) return 520 + 40 * std::sin(u * 9);
                    return Lerp(540, 300, Smooth((u - 0.65) / 0.35));
                },
                6.5,
                0.05,
                0.05,
                0.5,
                0.35,
                {800, 1250, 2600},
                {650, 1000, 2500},
                3.0};
    return Finish(Scream(rng, d), 0.95, 0.25);
}

Buffer MonsterScream2(Rng& rng) {
    ScreamDef d{1.8,
                [](double u) {
                    // A low growl, peaking at 125 Hz where the two branches meet. The strong
                    // sub-octave goes down to about 35 Hz, and the heavier drive roughens it.
                    return u < 0.3 ? Lerp(85, 125, Smooth(u / 0.3))
                                   : Lerp(125, 70, Smooth((u - 0.3) / 0.7));
                },
                4.0,
                0.04,
                0.08,
                0.9,
                0.5,
                {500, 850, 2400},
                {450, 800, 2300},
                4.0};
    return Finish(Scream(rng, d), 0.95, 0.3);
}

Buffer MonsterScream3(Rng& rng) {
    ScreamDef d{
        1.3,
        [](double u) { return Lerp(700, 1200, Smooth(u / 0.4)) - 250 * Smooth((u - 0.7) / 0.3); },
        12.0,
        0.07,
        0.04,
        0.2,
        0.25,
        {350, 2300, 3000},
        {400, 2100, 2900},
        2.5};
    return Finish(Scream(rng, d), 0.95, 0.25);
}

}  // namespace

// The only way to the recipes from outside, as they live in an unnamed namespace: a new sound
// needs a row here. The table is built on the first call and lives until the program ends, so the
// reference stays valid.
const std::vector<SoundRecipe>& AllSounds() {
    static const std::vector<SoundRecipe> all = {
        {"level_melody_1", LevelMelody1},
        {"level_melody_2", LevelMelody2},
        {"hub_melody", HubMelody},
        {"chase_loop", ChaseLoop},
        {"door_open_1", DoorOpen1},
        {"door_open_2", DoorOpen2},
        {"door_close_1", DoorClose1},
        {"door_close_2", DoorClose2},
        {"door_hit_1", DoorHit1},
        {"door_hit_2", DoorHit2},
        {"monster_scream_1", MonsterScream1},
        {"monster_scream_2", MonsterScream2},
        {"monster_scream_3", MonsterScream3},
        {"coin", Coin},
        {"pick_key", PickKey},
        {"star", Star},
        {"refuse", Refuse},
        {"win", WinJingle},
        {"lose", LoseJingle},
    };
    return all;
}

}  // namespace synth
