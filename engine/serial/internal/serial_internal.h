#pragma once
// Private to engine/serial: the parts the loaders, the libraries and the writer
// share. Nothing outside this folder includes it.

#include <initializer_list>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"

namespace engine {

namespace serial_detail {

// Parses JSON text. Nesting deeper than kMaxDepth is refused before parsing.
inline constexpr int kMaxDepth = 256;
struct JsonError {
    int line = 1, column = 1;  // of the offending character, from 1
    std::string message;
};
bool ParseJson(std::string_view text, Json& out, JsonError& error, bool allowComments);
// Reads and parses a content file; errors read "<path>:L:C: ..." or "<path>: ...".
bool ReadJsonFile(const std::string& path, Json& out, std::string& error);
bool FileExists(const std::string& path);

// Removes nlohmann's "[json.exception.type_error.302] " tags from a message.
std::string CleanMessage(std::string message);
// The first key of `j` (an object) not in `allowed`, or "" when there is none.
std::string UnknownKey(const Json& j, std::initializer_list<std::string_view> allowed);

// Field names a new component or asset of a type saves (its Reflect() keys).
const std::unordered_set<std::string>& ComponentFieldNames(const TypeInfo& info);
const std::unordered_set<std::string>& AssetFieldNames(const AssetTypeInfo& info);

}  // namespace serial_detail

// The loaders, friends of both libraries. A load session spans one outermost
// load (a scene, template or asset asked for from outside); templates and assets
// read during it are dropped again when it fails.
class SerialLoader {
  public:
    class Session {
      public:
        Session();
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        void Succeed() { ok_ = true; }

      private:
        bool outermost_;
        bool ok_ = false;
    };
    static void RecordTemplate(TemplateLibrary& lib, const std::string& name);
    static void RecordAsset(AssetLibrary& lib, const std::string& name);

    static GameObject* TemplateForRef(std::string_view name, std::string& error);
    static GameObject* TemplateComplete(std::string_view name, std::string& error);
    static Asset* AssetNested(std::string_view name, std::string& error);

    // Builds a scene file into `scene` (not loaded). Does not log.
    static bool LoadScene(const std::string& path, Scene& scene, std::string& error);
    // Builds the detached tree of a template file and adds it to `lib` (complete
    // once its fields have loaded). Does not log.
    static GameObject* BuildTemplate(TemplateLibrary& lib, const std::string& name,
                                     const std::string& path, std::string& error);
    // Creates an asset from its file, adds it to `lib` and loads its fields. Does
    // not log.
    static Asset* BuildAsset(AssetLibrary& lib, const std::string& name, const std::string& path,
                             std::string& error);
};

}  // namespace engine
