// Command lines as every program's main parses them: the input is split into
// arguments at NUL bytes; the app adds a flag and an option with a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::AppConfig app = [] {
        engine::AppConfig a;
        a.name = "fuzzed";
        a.dataFolder = "fuzzed";
        a.options.push_back({.name = "--fast",
                             .help = "a flag",
                             .take = [](const std::string&, std::string&) { return true; }});
        a.options.push_back({.name = "--style",
                             .valueName = "S",
                             .help = "a value",
                             .take = [](const std::string& v, std::string& error) {
                                 if (v == "a" || v == "b") return true;
                                 error = "takes a or b";
                                 return false;
                             }});
        return a;
    }();
    std::vector<std::string> argv{"fuzzed"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            argv.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    argv.push_back(current);
    engine::AppArgs args;
    std::string error;
    engine::ParseArgs(app, argv, args, error);
    (void)engine::UsageText(app);
    return 0;
}
