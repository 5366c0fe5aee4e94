/*
 * Holds the key counter beside the one saved record, because the record's keys depend on the count
 * at which its construction starts.
 */
#include "game/save/sdata.h"

namespace game {

namespace {
int g_count = 0;
std::unique_ptr<SData> g_data;
}  // namespace

std::string SDataCounter::Peek() {
    return std::to_string(g_count);
}
void SDataCounter::Take() {
    ++g_count;
}
int SDataCounter::value() {
    return g_count;
}
void SDataCounter::ResetForTests() {
    g_count = 0;
}

SData::SData() {
    AvalibeSkin = std::make_unique<SList<int>>(std::vector<int>(skin.begin(), skin.end()));
}

SData& SLS::Data() {
    if (!g_data) g_data = std::make_unique<SData>();
    return *g_data;
}

void SLS::Unload() {
    g_data.reset();
    // Back to 0 so that the next record's first field takes key "0" again.
    g_count = 0;
}

void SLS::ResetForTests() {
    Unload();
}

}  // namespace game
