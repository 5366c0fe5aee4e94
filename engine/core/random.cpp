/*
 * Draws everything from one shared generator with a fixed starting seed, so within one build the
 * same seed and order of calls repeat the same values.
 */
#include "engine/core/random.h"

namespace engine {

namespace {
std::mt19937_64& Gen() {
    static std::mt19937_64 g(12345);
    return g;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Gen().seed(seed);
}
std::mt19937_64& Random::Engine() {
    return Gen();
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(Gen());
}

float Random::Range(float lo, float hi) {
    if (hi <= lo) return lo;
    // The distribution excludes its upper bound, so that is moved one float step up to make hi
    // reachable.
    std::uniform_real_distribution<float> d(lo, std::nextafter(hi, hi + 1.0f));
    float v = d(Gen());
    return v > hi ? hi : v;
}

float Random::value() {
    return Range(0.0f, 1.0f);
}

Vec3 Random::insideUnitSphere() {
    // Rejecting points outside the ball keeps the spread even, but the number of draws varies per
    // call.
    for (;;) {
        Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
