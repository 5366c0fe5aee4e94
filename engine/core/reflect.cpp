/*
 * Turns components and their field values into JSON and back. SaveComponent and LoadComponent run
 * the same Component::Reflect with a Reflector in opposite modes, while a context set per thread
 * can translate object references and a registry finds types by name or C++ type. The converters
 * at the end throw std::runtime_error on malformed values; LoadComponent instead returns a list of
 * errors. The registry is shared without a lock, so registration must not overlap lookups.
 */
#include "engine/core/reflect.h"

#include <cmath>
#include <map>

#include "engine/core/log.h"

namespace engine {

namespace {
// One per thread, and null outside any Scope, so a context set on one thread is not seen by
// another.
thread_local RefContext* g_refContext = nullptr;

// byName owns the TypeInfo and byType holds only the name, so a lookup by type takes two steps.
// std::less<> lets Find search with a string_view without building a string.
struct Types {
    std::map<std::string, TypeInfo, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
Types& TypesTable() {
    static Types t;
    return t;
}
}  // namespace

RefContext* RefContext::Current() {
    return g_refContext;
}
// Scopes nest: each remembers the context it replaced and puts it back, so they must end in
// reverse order on the thread that opened them.
RefContext::Scope::Scope(RefContext* ctx) : previous_(g_refContext) {
    g_refContext = ctx;
}
RefContext::Scope::~Scope() {
    g_refContext = previous_;
}

// A target found in map is written as its counterpart, any other as itself, and null as JSON null.
// The result is the handle as [index, generation], such as [7, 2], which has meaning only within
// the running process.
Json RemapRefContext::Save(const Object* target) {
    if (!target) return nullptr;
    auto it = map.find(target);
    const Object* t = it == map.end() ? target : it->second;
    const Handle h = t->GetHandle();
    return Json::array({h.index, h.generation});
}

Object* RemapRefContext::Load(const Json& j, std::string& error) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_unsigned() ||
        !j[1].is_number_unsigned()) {
        error = "malformed copied reference";
        return nullptr;
    }
    // The generation check in Resolve tells a destroyed target from a new object that reuses its
    // slot.
    Object* o = Object::Resolve(Handle{j[0].get<uint32_t>(), j[1].get<uint32_t>()});
    if (!o) error = "reference to a destroyed object";
    return o;
}

// Tries three readings in turn: the object itself, the GameObject that owns a found component, and
// the first fitting component on a found GameObject. cast must return null for a type that does
// not fit, as that is what moves the search on.
Object* ResolveRefTarget(Object* found, const std::type_info& wanted,
                         const std::function<Object*(Object*)>& cast) {
    if (!found) return nullptr;
    if (Object* direct = cast(found)) return direct;
    if (wanted == typeid(GameObject)) {
        if (auto* c = dynamic_cast<Component*>(found)) return c->gameObject();
        return nullptr;
    }
    if (auto* go = dynamic_cast<GameObject*>(found)) {
        for (int i = 0; i < go->componentCount(); ++i)
            if (Object* t = cast(go->GetComponentAt(i))) return t;
    }
    return nullptr;
}

void TypeRegistry::Add(TypeInfo info) {
    auto& t = TypesTable();
    t.byType[info.type] = info.name;
    // Copied out first because info is moved in the same call below. Adding a name again replaces
    // its entry.
    std::string key = info.name;
    t.byName.insert_or_assign(std::move(key), std::move(info));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& t = TypesTable();
    auto it = t.byName.find(name);
    // Map nodes do not move, so the pointer stays good as more types are added; adding the same
    // name again overwrites what it points to.
    return it == t.byName.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& t = TypesTable();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : Find(it->second);
}

std::vector<std::string> TypeRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [n, info] : TypesTable().byName) out.push_back(n);
    return out;
}

namespace {
// Walks depth first and stops at the first bad number, with path spelling out where it is: in
// {"a": [1, 3e9]} the second element is reported at "/a/1", provided it exceeds the limit.
bool CheckDocumentNumbers(const Json& j, std::string& path, std::string& error) {
    if (j.is_number()) {
        const double v = j.get<double>();
        if (std::isfinite(v) && std::abs(v) <= kMaxDocumentNumber) return true;
        error = "the number " + j.dump() + " at " + (path.empty() ? "/" : path) +
                " is outside +-2147483647";
        return false;
    }
    // The length to cut path back to after each child, so one string serves the whole walk.
    const size_t mark = path.size();
    if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) {
            path += "/" + std::to_string(i);
            if (!CheckDocumentNumbers(j[i], path, error)) return false;
            path.resize(mark);
        }
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            path += "/" + it.key();
            if (!CheckDocumentNumbers(it.value(), path, error)) return false;
            path.resize(mark);
        }
    }
    return true;
}
}  // namespace

bool NumbersWithinDocumentLimits(const Json& j, std::string& error) {
    std::string path;
    return CheckDocumentNumbers(j, path, error);
}

Json SaveComponent(Component& c) {
    Json j = Json::object();
    Reflector r(Reflector::Mode::Save, j);
    c.Reflect(r);
    // Written after Reflect, so it replaces any field of that name the component saved itself.
    j["enabled"] = c.enabled();
    return j;
}

std::vector<std::string> LoadComponent(Component& c, const Json& j) {
    // The Reflector works on a copy, leaving the caller's document untouched.
    Json copy = j;
    Reflector r(Reflector::Mode::Load, copy);
    c.Reflect(r);
    std::vector<std::string> errors = r.errors();
    // Applied after the fields, so callbacks set off by SetEnabled see loaded values. A missing
    // key leaves the state as it was, and errors in other fields do not prevent this step.
    if (auto it = j.find("enabled"); it != j.end()) {
        if (it->is_boolean())
            c.SetEnabled(it->get<bool>());
        else
            errors.push_back("field 'enabled': expected a boolean");
    }
    return errors;
}

}  // namespace engine

namespace nlohmann {

namespace {
// Throws unless j is an array of exactly n acceptable numbers. Callers run it before they assign,
// so a refused value leaves their target unchanged.
void ExpectNumbers(const json& j, size_t n, const char* what) {
    if (!j.is_array() || j.size() != n)
        throw std::runtime_error(std::string("expected ") + what + " as an array of " +
                                 std::to_string(n) + " numbers");
    for (auto& e : j) {
        float f;
        std::string why;
        if (!e.is_number())
            throw std::runtime_error(std::string("expected ") + what + " as numbers");
        // Run only for its verdict: f is dropped and the caller reads the element again.
        if (!engine::NumberFromJson(e, f, why)) throw std::runtime_error(why);
    }
}
}  // namespace

void adl_serializer<glm::vec2>::from_json(const json& j, glm::vec2& v) {
    ExpectNumbers(j, 2, "a 2-vector");
    v = {j[0].get<float>(), j[1].get<float>()};
}
void adl_serializer<glm::vec3>::from_json(const json& j, glm::vec3& v) {
    ExpectNumbers(j, 3, "a 3-vector");
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
void adl_serializer<glm::vec4>::from_json(const json& j, glm::vec4& v) {
    ExpectNumbers(j, 4, "a 4-vector");
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}
void adl_serializer<glm::quat>::to_json(json& j, const glm::quat& q) {
    // Stored as three angles in degrees, each in [0, 360), so a pitch of -30 is saved as about
    // 330. Near straight up or down, the roll is folded into y: other numbers, same rotation.
    const glm::vec3 e = engine::math::ToEuler(q);
    j = json::array({e.x, e.y, e.z});
}
void adl_serializer<glm::quat>::from_json(const json& j, glm::quat& q) {
    ExpectNumbers(j, 3, "Euler angles");
    q = engine::math::Euler({j[0].get<float>(), j[1].get<float>(), j[2].get<float>()});
}
void adl_serializer<engine::Color>::from_json(const json& j, engine::Color& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Every digit is checked: stoi alone would accept "#12345g" as far as it reads.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            throw std::runtime_error("expected a colour as \"#rrggbb\" or \"#rrggbbaa\"");
        // Reads the two hex digits at i, already checked above. "#ff8000" gives 1, 128/255 (about
        // 0.502) and 0, with alpha 1 because no fourth pair is present.
        auto byte = [&](size_t i) {
            return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw std::runtime_error("expected a colour as [r, g, b] or [r, g, b, a]");
    // All channels are checked before c is assigned, so a bad one leaves the colour as it was.
    for (auto& e : j) {
        float f;
        std::string why;
        if (!e.is_number()) throw std::runtime_error("expected colour channels as numbers");
        if (!engine::NumberFromJson(e, f, why)) throw std::runtime_error(why);
    }
    c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
         j.size() == 4 ? j[3].get<float>() : 1.0f};
}

}  // namespace nlohmann
