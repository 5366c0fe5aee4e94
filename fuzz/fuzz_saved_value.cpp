// Saved values as the saved record reads them back from the preference store:
// JSON text of records and lists, and the plain text of list elements.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/serial/json_text.h"
#include "game/save/value_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetStderr(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> ints;
    game::ValueFromJsonText(text, ints, "fuzz");
    std::vector<float> floats;
    game::ValueFromJsonText(text, floats, "fuzz");
    std::map<std::string, int> named;
    game::ValueFromJsonText(text, named, "fuzz");
    std::vector<std::vector<int>> nested;
    engine::FromJsonText(text, nested);
    int i = 0;
    game::ElementFromText(text, i);
    float f = 0;
    game::ElementFromText(text, f);
    bool b = false;
    game::ElementFromText(text, b);
    return 0;
}
