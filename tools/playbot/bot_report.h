#pragma once
// What the bot reports: one record per attempt at a level, and the run of
// attempts as one JSON line.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"

namespace playbot {

enum class AttemptResult {
    Win,         // Zorelle walked into the open exit; the win screen showed
    Lose,        // a monster caught her; the lose screen showed
    Timeout,     // the attempt ran out of game time
    Unfinished,  // the run ended (frame cap, no level) before the attempt did
};
constexpr auto EnumNamesOf(AttemptResult) {
    using enum AttemptResult;
    return engine::EnumNames<AttemptResult>(
        "AttemptResult",
        {{Win, "win"}, {Lose, "lose"}, {Timeout, "timeout"}, {Unfinished, "unfinished"}});
}
using engine::ToString;

struct AttemptReport {
    int attempt = 1;    // 1-based, in the run
    std::string level;  // the level scene ("Level_3")
    AttemptResult result = AttemptResult::Unfinished;
    float time = 0;        // [Units: game s] from the level's first frame to its end screen
    int coins = 0;         // coins collected
    int coinsInLevel = 0;  // coins the level started with
    int stars = 0;         // stars of a win (0 otherwise)
    bool key = false;      // the key was picked up (true in a level without one)
    std::string cause;     // why the attempt was not won; empty for a win
    // After this win the bot left by the win screen's shop button, went into the
    // hub and out by its exit.
    bool hub = false;
    // What the monsters did: screams begun (sightings and the screams of a
    // long pursuit), door kicks begun, jams (a door going from free to
    // jammed), and the monsters that had pursued Zorelle when the attempt was
    // won (chases escaped; 0 unless won).
    int screams = 0;
    int kicks = 0;
    int jams = 0;
    int chasesEscaped = 0;
};

struct RunReport {
    uint64_t seed = 0;
    std::vector<AttemptReport> attempts;
    int frames = 0;          // frames the bot saw
    float gameSeconds = 0;   // [Units: game s] game time the bot saw
    double wallSeconds = 0;  // [Units: s] wall-clock time over those frames
    // Game seconds simulated per wall-clock second; 0 when no time passed.
    double Speed() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
    int Wins() const;
    int Losses() const;
    int HubVisits() const;  // attempts followed by a visit of the hub
};

// {"attempt":1,"level":"Level_3","result":"win","time":41.23,...,"hub":false}
std::string ToJson(const AttemptReport& a);
// One line, no newline: {"seed":7,"frames":...,"wins":4,"hubVisits":0,"attempts":[{...}]}.
std::string ToJson(const RunReport& r);

}  // namespace playbot
