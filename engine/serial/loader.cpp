// Reading scene, template and asset files: parsing, the two loading passes, the
// reference resolution of each kind of file, and the load session that undoes a
// failed load.

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/serial/content.h"
#include "engine/serial/internal/serial_internal.h"

namespace engine {

namespace serial_detail {

namespace {
// Counts bracket nesting outside strings (and comments), so that absurdly deep
// text is refused before a parser or a destructor recurses through it.
bool TooDeep(std::string_view t, bool comments) {
    // Runs on text that may not be valid JSON. An unmatched closing bracket just lowers the count;
    // the parser stops at it later and reports it.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and a bracket after
            // it is still taken as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (comments && c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            const size_t end = t.find('\n', i);
            // A comment that runs to the end of the text leaves no brackets to count. Otherwise
            // `i` lands on the line break and the loop steps past it.
            if (end == std::string_view::npos) break;
            i = end;
        } else if (comments && c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t end = t.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
        } else if (c == '[' || c == '{') {
            // The 256th open bracket still passes, the 257th is refused.
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

void LineAndColumn(std::string_view text, size_t offset, int& line, int& column) {
    offset = std::min(offset, text.size());
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = static_cast<int>(offset - lineStart) + 1;
}
}  // namespace

bool ParseJson(std::string_view text, Json& out, JsonError& error, bool allowComments) {
    // Comes before the parse, since the point is to keep deep text away from recursive code. The
    // position is given as 1:1 because the scan does not track one.
    if (TooDeep(text, allowComments)) {
        error = {1, 1, fmt::format("nesting deeper than {} levels", kMaxDepth)};
        return false;
    }
    static const char kEmpty[] = "";
    // An empty string_view may hold a null data pointer, so the parser gets a real, empty range in
    // that case and reports the missing value as a parse error.
    const char* begin = text.empty() ? kEmpty : text.data();
    try {
        // Parsing throws on bad text, so `out` is assigned only when the whole text was read.
        out = Json::parse(begin, begin + text.size(), nullptr, true, allowComments);
        return true;
    } catch (const Json::parse_error& e) {
        // e.byte counts the characters read, the offending one included.
        LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, error.line, error.column);
        std::string message = CleanMessage(e.what());
        if (message.rfind("parse error", 0) == 0) {
            const size_t colon = message.find(": ");
            if (colon != std::string::npos) message = message.substr(colon + 2);
        }
        error.message = std::move(message);
    } catch (const std::exception& e) {
        // Other failures, such as a number too large for a double, carry no byte offset, so they
        // are reported at the start of the text.
        error = {1, 1, CleanMessage(e.what())};
    }
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as missing instead of
    // throwing. A folder of that name is no file either.
    return std::filesystem::is_regular_file(path, ec);
}

bool ReadJsonFile(const std::string& path, Json& out, std::string& error) {
    // Binary mode keeps the bytes as stored, so line and column are worked out on the same text
    // the file holds.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: the file cannot be read", path);
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    JsonError e;
    if (!ParseJson(text, out, e, true)) {
        error = fmt::format("{}:{}:{}: {}", path, e.line, e.column, e.message);
        return false;
    }
    std::string why;
    // Checked on the parsed values, where the position in the text is no longer known; the message
    // therefore has the path but no line. `out` is already filled at this point, so a caller must
    // go by the return value.
    if (!NumbersWithinDocumentLimits(out, why)) {
        error = fmt::format("{}: {}", path, why);
        return false;
    }
    return true;
}

std::string CleanMessage(std::string message) {
    // Handles several tags in one message, as when one exception's text was wrapped in another.
    // The search goes on from the place of the cut. A tag without its closing "] " ends the loop,
    // as it would otherwise be found again without end.
    for (size_t at = message.find("[json.exception."); at != std::string::npos;
         at = message.find("[json.exception.", at)) {
        size_t end = message.find("] ", at);
        if (end == std::string::npos) break;
        message.erase(at, end + 2 - at);
    }
    // A reference of the wrong type is reported with the C++ type's mangled name.
    static const std::string kNotA = " is not a ";
    // The last match is used, and everything after it is taken as the type name. " is not a
    // N6engine5SceneE" becomes " is not a engine::Scene".
    if (const size_t at = message.rfind(kNotA); at != std::string::npos) {
        const std::string mangled = message.substr(at + kNotA.size());
        int status = 0;
        char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        // Text that does not demangle gives a non-zero status, and the message stays as it was.
        if (status == 0 && plain) message = message.substr(0, at + kNotA.size()) + plain;
        // __cxa_demangle allocates its result with malloc, so it is released with free; a null
        // pointer is fine there.
        std::free(plain);
    }
    return message;
}

std::string UnknownKey(const Json& j, std::initializer_list<std::string_view> allowed) {
    // Needs a JSON object, because key() throws on the iterator of an array or a plain value.
    // Callers check is_object() first.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (std::string_view a : allowed)
            if (it.key() == a) {
                known = true;
                break;
            }
        if (!known) return it.key();
    }
    return {};
}

const std::unordered_set<std::string>& ComponentFieldNames(const TypeInfo& info) {
    // Filled once per type and kept for the life of the program, across runtimes. The returned
    // reference stays valid while other types are added, because an unordered_map does not move
    // its elements when it grows.
    static std::unordered_map<std::type_index, std::unordered_set<std::string>> cache;
    auto it = cache.find(info.type);
    if (it != cache.end()) return it->second;
    std::unordered_set<std::string> names;
    {
        std::unique_ptr<Component> sample = info.create();
        // A load may be under way with its own reference context. The sample's references have
        // nothing to do with that file, so the context is set aside while the sample is saved.
        RefContext::Scope noRefs(nullptr);
        Json j = SaveComponent(*sample);
        for (auto f = j.begin(); f != j.end(); ++f) names.insert(f.key());
    }
    return cache.emplace(info.type, std::move(names)).first->second;
}

const std::unordered_set<std::string>& AssetFieldNames(const AssetTypeInfo& info) {
    static std::unordered_map<std::type_index, std::unordered_set<std::string>> cache;
    auto it = cache.find(info.type);
    if (it != cache.end()) return it->second;
    std::unordered_set<std::string> names;
    {
        std::unique_ptr<Asset> sample = info.create();
        RefContext::Scope noRefs(nullptr);
        Json j = Json::object();
        Reflector r(Reflector::Mode::Save, j);
        // Reflecting in Save mode writes each field under its key, so the keys of `j` are the
        // names an asset file may use. A field that Reflect() leaves out for a new asset would be
        // refused as unknown by BuildAsset.
        sample->Reflect(r);
        for (auto f = j.begin(); f != j.end(); ++f) names.insert(f.key());
    }
    return cache.emplace(info.type, std::move(names)).first->second;
}

}  // namespace serial_detail

using namespace serial_detail;

// ---------------- load session ----------------

namespace {
// The state of the running outermost load: whether there is one, and the steps that take its
// templates and assets out of the libraries again.
struct SessionState {
    bool active = false;
    std::vector<std::function<void()>> undo;
};
// One per thread, so a load on one thread does not join the session of a load on another.
thread_local SessionState g_session;
}  // namespace

// The flag is read in the initialiser, before the body sets it. With a scene load running, a
// Load() call made from inside it finds active already true, so its session becomes an inner one
// that neither clears the undo list nor runs it.
SerialLoader::Session::Session() : outermost_(!g_session.active) {
    if (outermost_) {
        g_session.active = true;
        g_session.undo.clear();
    }
}

SerialLoader::Session::~Session() {
    if (!outermost_) return;
    // The list is taken out and the session closed before anything is undone. Dropping a template
    // runs destructors; a load started from one of those would get a session of its own instead of
    // changing the list being walked.
    std::vector<std::function<void()>> undo = std::move(g_session.undo);
    g_session.undo.clear();
    g_session.active = false;
    // Without Succeed() the steps run backwards: if A was listed first and B while A's fields
    // loaded, B is dropped first and then A.
    if (!ok_)
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
}

void SerialLoader::RecordTemplate(TemplateLibrary& lib, const std::string& name) {
    // The name is copied, but the library is held by reference and must outlive the session.
    // Outside a session nothing is recorded, so nothing would drop the entry after a failure.
    if (g_session.active) g_session.undo.push_back([&lib, name] { lib.Drop(name); });
}

void SerialLoader::RecordAsset(AssetLibrary& lib, const std::string& name) {
    if (g_session.active) g_session.undo.push_back([&lib, name] { lib.Drop(name); });
}

// This and the next two functions open no session and log nothing. An error inside a nested file
// travels up as text until the outermost load reports it. References go through here and accept a
// template that is still loading; instances go through TemplateComplete, which does not.
GameObject* SerialLoader::TemplateForRef(std::string_view name, std::string& error) {
    return TemplateLibrary::Current().LoadForRef(name, error);
}
GameObject* SerialLoader::TemplateComplete(std::string_view name, std::string& error) {
    return TemplateLibrary::Current().LoadComplete(name, error);
}
Asset* SerialLoader::AssetNested(std::string_view name, std::string& error) {
    return AssetLibrary::Current().LoadNested(name, error);
}

// ---------------- copying a template into a file's objects ----------------

namespace {

// While a template's components are copied, references into the template point
// to the copy; everything else (other templates, assets) stays as it is.
using CopyContext = RemapRefContext;

// Makes the objects and empty components of the copy and notes which copy belongs to which
// original. Field values wait until the whole tree stands, because a field may refer to an object
// further down. The name of `dst` is left alone: the caller has chosen it.
bool CopyStructure(const GameObject& src, GameObject& dst, CopyContext& ctx,
                   std::vector<std::pair<Component*, Component*>>& pairs, TemplateLibrary& lib,
                   std::string& error) {
    dst.SetActive(src.activeSelf());
    dst.SetLayer(src.layer());
    dst.transform().SetLocalPosition(src.transform().localPosition());
    dst.transform().SetLocalRotation(src.transform().localRotation());
    dst.transform().SetLocalScale(src.transform().localScale());
    ctx.map[&src] = &dst;
    // A template may itself hold instances of other templates. Their marks are kept per object in
    // the library, so they have to be carried over by hand.
    const std::string nested = lib.InstanceOf(src);
    if (!nested.empty()) lib.MarkInstance(dst, nested);
    for (int i = 0; i < src.componentCount(); ++i) {
        Component* c = src.GetComponentAt(i);
        // Looks up the component's actual class, not a base, because the registry entry has to
        // create an object of the same class.
        const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*c)));
        if (!info) {
            error = fmt::format("its object '{}' has a component of the unregistered type {}",
                                src.name(), typeid(*c).name());
            return false;
        }
        Component* copy = dst.AddComponent(info->create());
        // Components are mapped as well as objects, since a field can refer to either.
        ctx.map[c] = copy;
        pairs.emplace_back(c, copy);
    }
    for (int i = 0; i < src.childCount(); ++i) {
        const GameObject* ch = src.GetChild(i);
        if (!CopyStructure(*ch, *dst.CreateChild(ch->name()), ctx, pairs, lib, error)) return false;
    }
    return true;
}

// Copies field values by saving each original component to JSON and loading that into its copy.
// One context serves both directions, so a reference into the template comes out pointing at the
// matching object of the copy. The template must be complete, or half-loaded values would be
// copied.
bool CopyTemplate(const GameObject& src, GameObject& dst, TemplateLibrary& lib,
                  std::string& error) {
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> pairs;
    if (!CopyStructure(src, dst, ctx, pairs, lib, error)) return false;
    // Installed only now that ctx.map holds the whole tree; a reference looked up earlier could
    // miss its copy.
    RefContext::Scope scope(&ctx);
    for (auto& [from, to] : pairs) {
        const Json j = SaveComponent(*from);
        const std::vector<std::string> errors = LoadComponent(*to, j);
        if (!errors.empty()) {
            error = fmt::format("copying {} on '{}': {}", from->TypeName(), from->name(),
                                CleanMessage(errors.front()));
            return false;
        }
    }
    return true;
}

const char* JsonTypeName(const Json& j) {
    return j.type_name();
}

// ---------------- one scene or template file ----------------

// Creates the objects of one file (pass 1), then loads their fields (pass 2)
// while resolving the file's references.
class FileLoader : public RefContext {
  public:
    // Decides what a plain path in a reference is looked up in: the scene, or the tree under the
    // template's root.
    enum class Kind { Scene, Template };
    using Place = std::function<GameObject*(const std::string& name)>;

    FileLoader(std::string file, Kind kind, Scene* scene)
        : file_(std::move(file)), kind_(kind), scene_(scene), lib_(TemplateLibrary::Current()) {}

    const std::string& error() const { return error_; }
    // To be called between BuildNode and LoadFields. Until then a template file has no root and a
    // plain path in it resolves to nothing.
    void SetTemplateRoot(GameObject* root) { root_ = root; }

    // Pass 1: the object `j` and its descendants, with components created and
    // their field values set aside. nullptr on error.
    GameObject* BuildNode(const Json& j, const Place& place, const std::string& parentPath) {
        // Until the name is known, errors can only say where the object sits. Later messages use
        // its full path.
        const std::string where = parentPath.empty() ? std::string("an object at the top level")
                                                     : fmt::format("a child of '{}'", parentPath);
        if (!j.is_object()) return Fail("{} is not a JSON object", where);
        const auto tmplIt = j.find("template");
        const bool isInstance = tmplIt != j.end();
        // Found here but reported further down, once the object's path is known. "overrides" is
        // accepted for instances only.
        const std::string unknown =
            isInstance ? UnknownKey(j, {"name", "template", "id", "active", "layer", "position",
                                        "rotation", "scale", "components", "overrides", "children"})
                       : UnknownKey(j, {"name", "id", "active", "layer", "position", "rotation",
                                        "scale", "components", "children"});
        std::string name;
        if (auto n = j.find("name"); n != j.end()) {
            if (!n->is_string() || n->get<std::string>().empty())
                return Fail("{}: \"name\" must be a non-empty string", where);
            name = n->get<std::string>();
        } else if (!isInstance) {
            return Fail("{} has no \"name\"", where);
        }

        GameObject* tmpl = nullptr;
        std::string tmplName;
        if (isInstance) {
            if (!tmplIt->is_string())
                return Fail("{}: \"template\" must be a template name", where);
            tmplName = tmplIt->get<std::string>();
            std::string err;
            // The template is loaded before the new object is made, as its whole tree is copied,
            // and its root supplies the name when the file gives none.
            tmpl = SerialLoader::TemplateComplete(tmplName, err);
            const std::string shown = name.empty() ? tmplName : name;
            if (!tmpl) return Fail("object '{}': {}", Join(parentPath, shown), err);
            if (name.empty()) name = tmpl->name();
        }
        const std::string path = Join(parentPath, name);
        if (!unknown.empty()) return Fail("object '{}': unknown key \"{}\"", path, unknown);

        // `place` decides where the object goes: into the scene, as the root of a template, or
        // under a parent. From here on the object exists, even if a later step fails.
        GameObject* o = place(name);
        if (tmpl) {
            std::string err;
            // The copy gets its field values now, in pass 1, while the file's own component
            // entries load in pass 2. That order lets the file's values win over the template's.
            if (!CopyTemplate(*tmpl, *o, lib_, err))
                return Fail("object '{}': template '{}': {}", path, tmplName, err);
            // Done after the copy: if the template's root is itself an instance of another
            // template, CopyStructure has marked the object with that name, and this replaces it
            // with the template the file names.
            lib_.MarkInstance(*o, tmplName);
        }
        if (!ApplyKeys(j, *o, path, isInstance)) return nullptr;
        if (isInstance) {
            if (auto ov = j.find("overrides"); ov != j.end()) {
                if (!ov->is_object())
                    return Fail("object '{}': \"overrides\" must map paths to objects", path);
                for (auto it = ov->begin(); it != ov->end(); ++it) {
                    const std::string& rel = it.key();
                    // Paths are relative to the instance. An empty path or "." is refused, because
                    // the instance's own keys already serve for its root.
                    GameObject* target = rel.empty() || rel == "." ? nullptr : o->Find(rel);
                    if (!target)
                        return Fail("object '{}': override \"{}\" names no object of template '{}'",
                                    path, rel, tmplName);
                    const std::string targetPath = path + "/" + rel;
                    if (!it->is_object())
                        return Fail("object '{}': the override is not a JSON object", targetPath);
                    const std::string bad =
                        UnknownKey(*it, {"id", "active", "layer", "position", "rotation", "scale",
                                         "components", "children"});
                    if (!bad.empty())
                        return Fail("object '{}': unknown override key \"{}\"", targetPath, bad);
                    if (!ApplyKeys(*it, *target, targetPath, true)) return nullptr;
                    // An override can add children to an object inside the instance, besides
                    // changing it.
                    if (!BuildChildren(*it, *target, targetPath)) return nullptr;
                }
            }
        }
        // The instance's own children come last, so the override paths above were looked up
        // without them.
        if (!BuildChildren(j, *o, path)) return nullptr;
        return o;
    }

    // Pass 2: every field of the file, with its references resolved.
    bool LoadFields() {
        // Makes this loader the one that resolves references while fields load. A nested template
        // or asset load installs its own context for its own fields.
        RefContext::Scope scope(this);
        for (const Pending& p : pending_) {
            // Runs in the order the entries were met in pass 1. Loading stops at the first
            // component with errors, and just its first message is reported.
            const std::vector<std::string> errors = LoadComponent(*p.component, p.fields);
            if (!errors.empty()) {
                Fail("object '{}', component {}: {}", p.path, p.type, CleanMessage(errors.front()));
                return false;
            }
        }
        return true;
    }

    // The context serves loading alone; a reference saved through it would come out as null.
    Json Save(const Object*) override { return nullptr; }

    // Turns one reference into an object, component or asset of this file, a template or the asset
    // library. Objects are found among those made in pass 1, so a reference may point forwards in
    // the file.
    Object* Load(const Json& j, std::string& error) override {
        if (j.is_string()) return FindPath(j.get<std::string>(), error);
        if (!j.is_object()) {
            error = fmt::format(
                "a reference is null, a path, or an object with \"path\", \"id\", \"template\" or "
                "\"asset\", not {}",
                JsonTypeName(j));
            return nullptr;
        }
        const std::string bad =
            UnknownKey(j, {"path", "id", "template", "asset", "component", "index"});
        if (!bad.empty()) {
            error = fmt::format("unknown reference key \"{}\"", bad);
            return nullptr;
        }
        const bool hasPath = j.contains("path"), hasId = j.contains("id");
        const bool hasTemplate = j.contains("template"), hasAsset = j.contains("asset");
        // "template" and "path" together count once, because the path then looks inside the
        // template. {"template", "path"} gives 0 + 0 + 1 = 1 and passes; {"id", "path"} gives 1 +
        // 0 + 1 = 2 and is refused; {"component"} alone gives 0 and is refused too.
        const int kinds = int(hasId) + int(hasAsset) + int(hasTemplate || hasPath);
        if (kinds != 1) {
            error = fmt::format("reference {} must name exactly one object or asset", j.dump());
            return nullptr;
        }
        if (hasAsset) {
            if (j.contains("component") || j.contains("index")) {
                error = "an asset reference takes no \"component\"";
                return nullptr;
            }
            const Json& a = j["asset"];
            if (!a.is_string()) {
                error = "\"asset\" must be an asset name";
                return nullptr;
            }
            return SerialLoader::AssetNested(a.get<std::string>(), error);
        }
        GameObject* go = nullptr;
        if (hasTemplate) {
            const Json& t = j["template"];
            if (!t.is_string()) {
                error = "\"template\" must be a template name";
                return nullptr;
            }
            // Yields the library's own template object, not a copy of it. Its fields may still be
            // loading, which does not matter to a reference.
            GameObject* root = SerialLoader::TemplateForRef(t.get<std::string>(), error);
            if (!root) return nullptr;
            go = root;
            if (hasPath) {
                const Json& p = j["path"];
                if (!p.is_string()) {
                    error = "\"path\" must be a string";
                    return nullptr;
                }
                const std::string rel = p.get<std::string>();
                // "." means the template's root. An empty path names nothing, so it ends in the
                // error below instead of quietly meaning the root.
                go = rel == "." ? root : rel.empty() ? nullptr : root->Find(rel);
                if (!go) {
                    error = fmt::format("template '{}' has no object at path '{}'",
                                        t.get<std::string>(), rel);
                    return nullptr;
                }
            }
        } else if (hasPath) {
            const Json& p = j["path"];
            if (!p.is_string()) {
                error = "\"path\" must be a string";
                return nullptr;
            }
            go = FindPath(p.get<std::string>(), error);
        } else {
            const Json& id = j["id"];
            if (!id.is_string()) {
                error = "\"id\" must be a string";
                return nullptr;
            }
            // Holds the ids of this file alone. An id written inside a template file belongs to
            // that file's loader and is not known here, even when the file has an instance of the
            // template.
            auto it = ids_.find(id.get<std::string>());
            if (it == ids_.end()) {
                error = fmt::format("no object has the id '{}'", id.get<std::string>());
                return nullptr;
            }
            go = it->second;
        }
        // FindPath has already set the error.
        if (!go) return nullptr;
        auto comp = j.find("component");
        if (comp == j.end()) {
            // An index alone would be ambiguous: it counts components of one type, not all
            // components of the object.
            if (j.contains("index")) {
                error = "\"index\" needs \"component\"";
                return nullptr;
            }
            return go;
        }
        if (!comp->is_string()) {
            error = "\"component\" must be a component type name";
            return nullptr;
        }
        const TypeInfo* info = TypeRegistry::Find(comp->get<std::string>());
        if (!info) {
            error = fmt::format("unknown component type '{}'", comp->get<std::string>());
            return nullptr;
        }
        int index = 0;
        if (auto ix = j.find("index"); ix != j.end()) {
            std::string why;
            // The type test comes first so that 1.0 or "1" is refused; NumberFromJson then does
            // the conversion to int, and negative values are refused last.
            if (!ix->is_number_integer() || !NumberFromJson(*ix, index, why) || index < 0) {
                error = "\"index\" must be a whole number from 0";
                return nullptr;
            }
        }
        int seen = 0;
        for (int i = 0; i < go->componentCount(); ++i) {
            Component* c = go->GetComponentAt(i);
            // Compares exact classes, so a component of a derived class does not match. `seen`
            // grows on matching components only: for index 1 the first match compares 0 with 1 and
            // moves on, the second compares 1 with 1 and is returned.
            if (std::type_index(typeid(*c)) == info->type && seen++ == index) return c;
        }
        error = index == 0 ? fmt::format("object '{}' has no {} component", go->name(), info->name)
                           : fmt::format("object '{}' has no {} component number {}", go->name(),
                                         info->name, index);
        return nullptr;
    }

  private:
    // One component entry put aside in pass 1. The path and type are kept just for error messages;
    // the component belongs to its object, which must stay alive until LoadFields has run.
    struct Pending {
        Component* component;
        Json fields;
        std::string path;
        std::string type;
    };

    // Converts to false and to a null pointer, so every pass-1 step can return it.
    struct Failed {
        operator bool() const { return false; }
        template <class T>
        operator T*() const {
            return nullptr;
        }
    };
    // Keeps the first error only: that is the one the author has to fix.
    template <class... A>
    Failed Fail(fmt::format_string<A...> f, A&&... a) {
        if (error_.empty()) error_ = file_ + ": " + fmt::format(f, std::forward<A>(a)...);
        return {};
    }

    static std::string Join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    GameObject* FindPath(const std::string& path, std::string& error) {
        GameObject* go = nullptr;
        if (kind_ == Kind::Scene) {
            // An empty path is refused in both kinds of file, with the same message as a path that
            // leads nowhere.
            if (!path.empty()) go = scene_->Find(path);
        } else if (root_) {
            go = path == "." ? root_ : path.empty() ? nullptr : root_->Find(path);
        }
        if (!go) error = fmt::format("no object at path '{}'", path);
        return go;
    }

    // The keys an object, an instance and an override share. With `merge`,
    // component entries change the components the template gave the object.
    bool ApplyKeys(const Json& j, GameObject& o, const std::string& path, bool merge) {
        // Shared by plain objects, instances and override targets. Keys that are absent leave the
        // object as it is, which for an instance means as the template made it.
        if (auto it = j.find("id"); it != j.end()) {
            if (!it->is_string() || it->get<std::string>().empty())
                return Fail("object '{}': \"id\" must be a non-empty string", path);
            const std::string id = it->get<std::string>();
            // emplace does not replace an existing id, so a repeated one is noticed here and
            // reported instead of changing what earlier references mean.
            auto [at, added] = ids_.emplace(id, &o);
            if (!added) return Fail("object '{}': the id '{}' is used twice", path, id);
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean())
                return Fail("object '{}': \"active\" must be true or false", path);
            o.SetActive(it->get<bool>());
        }
        if (auto it = j.find("layer"); it != j.end()) {
            int layer = -1;
            if (it->is_string()) {
                layer = Layers::NameToLayer(it->get<std::string>());
                if (layer < 0)
                    return Fail("object '{}': unknown layer '{}'", path, it->get<std::string>());
            } else if (it->is_number_integer()) {
                std::string why;
                // The number has to fit an int and lie within 0..kCount - 1. A name goes through
                // the layer table instead, where a negative result means unknown.
                if (!NumberFromJson(*it, layer, why) || layer < 0 || layer >= Layers::kCount)
                    return Fail("object '{}': layer {} is outside 0..{}", path, it->dump(),
                                Layers::kCount - 1);
            } else {
                return Fail("object '{}': \"layer\" must be a layer name or number", path);
            }
            o.SetLayer(layer);
        }
        Vec3 v;
        if (!ReadVec3(j, "position", path, v)) return false;
        // ReadVec3 leaves `v` alone when the key is absent, and `v` is shared by all three keys.
        // Without the contains() tests a file with just a position would have that vector applied
        // as its rotation and scale too.
        if (j.contains("position")) o.transform().SetLocalPosition(v);
        if (!ReadVec3(j, "rotation", path, v)) return false;
        // The file holds Euler angles; the transform takes the rotation made from them.
        if (j.contains("rotation")) o.transform().SetLocalRotation(math::Euler(v));
        if (!ReadVec3(j, "scale", path, v)) return false;
        if (j.contains("scale")) o.transform().SetLocalScale(v);
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return Fail("object '{}': \"components\" must be an array", path);
            if (!AddComponents(*it, o, path, merge)) return false;
        }
        return true;
    }

    bool ReadVec3(const Json& j, const char* key, const std::string& path, Vec3& out) {
        auto it = j.find(key);
        // A missing key is no error, so the caller has to check for it before using `out`.
        if (it == j.end()) return true;
        try {
            // The conversion throws when the value has the wrong shape; that becomes an ordinary
            // load error with the object's path.
            out = it->get<Vec3>();
            return true;
        } catch (const std::exception& e) {
            return Fail("object '{}': \"{}\": {}", path, key, CleanMessage(e.what()));
        }
    }

    bool AddComponents(const Json& list, GameObject& o, const std::string& path, bool merge) {
        // Counted before the loop, so components added by this list are not mistaken for the
        // template's when a later entry of the same type is matched.
        const int given = o.componentCount();  // the components the template gave
        std::unordered_map<std::type_index, int> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& e = list[i];
            if (!e.is_object())
                return Fail("object '{}': component #{} is not a JSON object", path, i + 1);
            auto t = e.find("type");
            if (t == e.end() || !t->is_string())
                return Fail("object '{}': component #{} has no \"type\"", path, i + 1);
            const std::string type = t->get<std::string>();
            const TypeInfo* info = TypeRegistry::Find(type);
            if (!info) return Fail("object '{}': unknown component type '{}'", path, type);
            const auto& names = ComponentFieldNames(*info);
            // A misspelled field is an error here, during pass 1, instead of being ignored. "type"
            // is the entry's own key and not a field.
            for (auto f = e.begin(); f != e.end(); ++f)
                if (f.key() != "type" && !names.count(f.key()))
                    return Fail("object '{}', component {}: unknown field '{}'", path, type,
                                f.key());
            Component* target = nullptr;
            if (merge) {
                // The nth entry of a type changes the nth component of that type from the
                // template. With two such components and three entries, `wanted` is 0, 1 and 2:
                // the first two entries find their component, the third finds none and adds a new
                // one below.
                const int wanted = seen[info->type]++;
                int count = 0;
                for (int c = 0; c < given && !target; ++c) {
                    Component* have = o.GetComponentAt(c);
                    if (std::type_index(typeid(*have)) == info->type && count++ == wanted)
                        target = have;
                }
            }
            if (!target) target = o.AddComponent(info->create());
            Json fields = e;
            fields.erase("type");
            // The values are not loaded yet, because their references may name objects or ids that
            // come later in the file.
            pending_.push_back({target, std::move(fields), path, type});
        }
        return true;
    }

    bool BuildChildren(const Json& j, GameObject& o, const std::string& path) {
        auto it = j.find("children");
        if (it == j.end()) return true;
        if (!it->is_array()) return Fail("object '{}': \"children\" must be an array", path);
        GameObject* parent = &o;
        // Handed on to BuildNode, so each child is created under this object. BuildNode calls
        // BuildChildren again for the child's own children; the depth limit in ParseJson bounds
        // this recursion.
        const Place under = [parent](const std::string& n) { return parent->CreateChild(n); };
        for (const Json& child : *it)
            if (!BuildNode(child, under, path)) return false;
        return true;
    }

    std::string file_;
    Kind kind_;
    Scene* scene_ = nullptr;
    GameObject* root_ = nullptr;
    TemplateLibrary& lib_;
    // Filled in pass 1 by ApplyKeys, read in pass 2 by Load.
    std::unordered_map<std::string, GameObject*> ids_;
    // Raw component pointers in file order. Nothing may remove these components between BuildNode
    // and LoadFields.
    std::vector<Pending> pending_;
    std::string error_;
};

// An asset's references: templates and other assets only.
class AssetContext : public RefContext {
  public:
    Json Save(const Object*) override { return nullptr; }
    Object* Load(const Json& j, std::string& error) override {
        // The plain string form is refused as well: it is a path within a file's object tree, and
        // an asset has no tree.
        if (!j.is_object()) {
            error =
                "an asset refers only to templates and assets ({\"template\": ...} or "
                "{\"asset\": ...})";
            return nullptr;
        }
        // "id" is missing from this list on purpose of the same rule: ids belong to the objects of
        // a scene or template file.
        const std::string bad = UnknownKey(j, {"template", "asset", "path", "component", "index"});
        if (!bad.empty()) {
            error = fmt::format("unknown reference key \"{}\"", bad);
            return nullptr;
        }
        if (!j.contains("template") && !j.contains("asset")) {
            error = "an asset refers only to templates and assets";
            return nullptr;
        }
        // Template references resolve as in a scene file; nothing else in one can apply.
        FileLoader loader("", FileLoader::Kind::Template, nullptr);
        // The fresh loader has no root and no ids, so just the template and asset branches can
        // succeed. It still rejects mixed keys, such as "asset" together with "path".
        return loader.Load(j, error);
    }
};

}  // namespace

// ---------------- whole files ----------------

bool SerialLoader::LoadScene(const std::string& path, Scene& scene, std::string& error) {
    // Declared outside the try block, so it ends after the error text is set. It covers the
    // templates and assets read for this scene, not the objects already created in `scene`.
    Session session;
    try {
        if (scene.isLoaded()) {
            error = fmt::format("{}: the scene '{}' is already loaded", path, scene.name());
            return false;
        }
        Json j;
        if (!ReadJsonFile(path, j, error)) return false;
        if (!j.is_object()) {
            error = fmt::format("{}: a scene file is a JSON object with \"objects\"", path);
            return false;
        }
        if (const std::string bad = UnknownKey(j, {"objects"}); !bad.empty()) {
            error = fmt::format("{}: unknown key \"{}\"", path, bad);
            return false;
        }
        auto objects = j.find("objects");
        if (objects == j.end() || !objects->is_array()) {
            error = fmt::format("{}: \"objects\" must be an array of objects", path);
            return false;
        }
        FileLoader loader(path, FileLoader::Kind::Scene, &scene);
        Scene* target = &scene;
        const FileLoader::Place atRoot = [target](const std::string& n) {
            return target->CreateObject(n);
        };
        // All objects are created before any field loads, so objects may refer to each other in
        // either direction. The loader's messages already begin with the file path and are passed
        // on unchanged.
        for (const Json& o : *objects)
            if (!loader.BuildNode(o, atRoot, "")) {
                error = loader.error();
                return false;
            }
        if (!loader.LoadFields()) {
            error = loader.error();
            return false;
        }
        // Reached only after both passes; every earlier return leaves the session to undo its
        // work.
        session.Succeed();
        return true;
    } catch (const std::exception& e) {
        error = fmt::format("{}: {}", path, CleanMessage(e.what()));
    } catch (...) {
        error = fmt::format("{}: unknown exception while loading", path);
    }
    return false;
}

GameObject* SerialLoader::BuildTemplate(TemplateLibrary& lib, const std::string& name,
                                        const std::string& path, std::string& error) {
    // Opens no session itself but relies on the caller's, which drops the entry again if the load
    // fails after the template was listed.
    try {
        Json j;
        if (!ReadJsonFile(path, j, error)) return nullptr;
        FileLoader loader(path, FileLoader::Kind::Template, nullptr);
        std::unique_ptr<GameObject> root;
        // Called once, for the root; the objects below it are created through BuildChildren. Until
        // the tree is listed, the local unique_ptr owns it and frees it if pass 1 fails.
        const FileLoader::Place detached = [&root](const std::string& n) {
            root = std::make_unique<GameObject>(n);
            return root.get();
        };
        GameObject* raw = loader.BuildNode(j, detached, "");
        if (!raw) {
            error = loader.error();
            return nullptr;
        }
        // Listed before its fields load, so references to the template (or into it)
        // from the templates and assets it names resolve.
        auto& entry = lib.entries_[name];
        // `entry` is used again after LoadFields, which may add other templates, so entries_ must
        // be a container that keeps references valid on insertion.
        entry.root = std::move(root);
        entry.complete = false;
        lib.rootNames_[raw] = name;
        // Recorded before the fields load, so that a failure in pass 2 is undone as well.
        RecordTemplate(lib, name);
        loader.SetTemplateRoot(raw);
        if (!loader.LoadFields()) {
            error = loader.error();
            return nullptr;
        }
        // From now on LoadComplete hands the template out and instances of it can be made.
        entry.complete = true;
        return raw;
    } catch (const std::exception& e) {
        error = fmt::format("{}: {}", path, CleanMessage(e.what()));
    } catch (...) {
        error = fmt::format("{}: unknown exception while loading", path);
    }
    return nullptr;
}

Asset* SerialLoader::BuildAsset(AssetLibrary& lib, const std::string& name, const std::string& path,
                                std::string& error) {
    try {
        Json j;
        if (!ReadJsonFile(path, j, error)) return nullptr;
        if (!j.is_object()) {
            error = fmt::format("{}: an asset file is a JSON object with \"type\"", path);
            return nullptr;
        }
        auto t = j.find("type");
        if (t == j.end() || !t->is_string()) {
            error = fmt::format("{}: the asset has no \"type\"", path);
            return nullptr;
        }
        const AssetTypeInfo* info = AssetRegistry::Find(t->get<std::string>());
        if (!info) {
            error = fmt::format("{}: unknown asset type '{}'", path, t->get<std::string>());
            return nullptr;
        }
        const auto& names = AssetFieldNames(*info);
        // Checked before the asset is created and listed, so a misspelled field leaves nothing to
        // undo.
        for (auto f = j.begin(); f != j.end(); ++f)
            if (f.key() != "type" && !names.count(f.key())) {
                error = fmt::format("{}: {}: unknown field '{}'", path, info->name, f.key());
                return nullptr;
            }
        std::unique_ptr<Asset> asset = info->create();
        asset->SetName(name);
        Asset* raw = asset.get();
        // Listed before its fields load, so assets that refer to each other resolve.
        lib.assets_[name] = std::move(asset);
        // Follows the listing at once: from here an error return leaves the asset in the library
        // until the session drops it.
        RecordAsset(lib, name);
        Json fields = j;
        fields.erase("type");
        AssetContext ctx;
        // Replaces the context of the file that asked for this asset, so that the asset's
        // references follow the asset rules and not that file's paths and ids.
        RefContext::Scope scope(&ctx);
        Reflector r(Reflector::Mode::Load, fields);
        raw->Reflect(r);
        // Reflect collects its errors instead of stopping, and the first one is reported.
        if (!r.errors().empty()) {
            error = fmt::format("{}: {}: {}", path, info->name, CleanMessage(r.errors().front()));
            return nullptr;
        }
        return raw;
    } catch (const std::exception& e) {
        error = fmt::format("{}: {}", path, CleanMessage(e.what()));
    } catch (...) {
        error = fmt::format("{}: unknown exception while loading", path);
    }
    return nullptr;
}

}  // namespace engine
