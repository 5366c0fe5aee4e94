/*
 * Turns the bot's attempt records into compact JSON text. One helper builds the object for an
 * attempt, and both the single-attempt and the whole-run output go through it, so the two forms
 * agree. The totals are counted afresh from the attempt list on each call.
 */
#include "tools/playbot/bot_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace playbot {

namespace {
// Times are reported to the hundredth; more digits only make the lines noisy.
double Round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// ordered_json writes keys in the order they are first assigned, so moving a line here moves its
// field in the output.
nlohmann::ordered_json AttemptJson(const AttemptReport& a) {
    nlohmann::ordered_json j;
    j["attempt"] = a.attempt;
    j["level"] = a.level;
    j["result"] = ToString(a.result);
    j["time"] = Round2(a.time);
    j["coins"] = a.coins;
    j["coinsInLevel"] = a.coinsInLevel;
    j["stars"] = a.stars;
    j["key"] = a.key;
    j["cause"] = a.cause;
    j["hub"] = a.hub;
    j["screams"] = a.screams;
    j["chasesEscaped"] = a.chasesEscaped;
    j["jams"] = a.jams;
    j["kicks"] = a.kicks;
    return j;
}
}  // namespace

int RunReport::Wins() const {
    int n = 0;
    // The comparison adds 1 for a win and 0 for any other result.
    for (const AttemptReport& a : attempts) n += a.result == AttemptResult::Win;
    return n;
}

int RunReport::Losses() const {
    int n = 0;
    for (const AttemptReport& a : attempts) n += a.result == AttemptResult::Lose;
    return n;
}

int RunReport::HubVisits() const {
    int n = 0;
    for (const AttemptReport& a : attempts) n += a.hub;
    return n;
}

std::string ToJson(const AttemptReport& a) {
    return AttemptJson(a).dump();
}

std::string ToJson(const RunReport& r) {
    nlohmann::ordered_json j;
    j["seed"] = r.seed;
    j["frames"] = r.frames;
    j["gameSeconds"] = Round2(r.gameSeconds);
    j["wallSeconds"] = Round2(r.wallSeconds);
    // Divides the unrounded seconds, then rounds to a whole number: 100 game seconds in 3 wall
    // seconds give 33.
    j["speed"] = std::round(r.Speed());
    j["wins"] = r.Wins();
    j["hubVisits"] = r.HubVisits();
    auto list = nlohmann::ordered_json::array();
    for (const AttemptReport& a : r.attempts) list.push_back(AttemptJson(a));
    j["attempts"] = std::move(list);
    return j.dump();
}

}  // namespace playbot
