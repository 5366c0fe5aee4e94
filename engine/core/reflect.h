#pragma once
// Field reflection. A component lists its stored fields once, in Reflect():
//
//   void Reflect(Reflector& r) override {
//       r.Field("walkSpeed", walkSpeed);
//       r.Field("target", target);  // Ref<...> fields name other objects
//   }
//
// The same declaration saves fields to JSON, loads them (reporting the field and
// the expected type on a mismatch), and copies components when objects are
// instantiated. Values convert through nlohmann::json; engine math types, Color
// and Ref<T> have converters here. Component types are registered by name so
// scene files can create them.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

using Json = nlohmann::json;

// Turns references into JSON and back. Scene files, templates and instantiation
// each install their own while fields are read or written.
class RefContext {
  public:
    virtual ~RefContext() = default;
    virtual Json Save(const Object* target) = 0;
    // Returns the referenced GameObject, component or asset; nullptr with `error`
    // set when it cannot be found (null JSON is a valid empty reference).
    virtual Object* Load(const Json& j, std::string& error) = 0;

    static RefContext* Current();
    // Installs a context for the current scope.
    class Scope {
      public:
        explicit Scope(RefContext* ctx);
        ~Scope();

      private:
        RefContext* previous_;
    };
};

// Copies fields between live objects: a reference to an object in `map` is
// written as its copy, any other as itself (by handle). Instantiate and the
// template copies of scene files use it.
class RemapRefContext : public RefContext {
  public:
    std::unordered_map<const Object*, Object*> map;
    Json Save(const Object* target) override;
    Object* Load(const Json& j, std::string& error) override;
};

// Resolves what a RefContext returned to a T: a component of type T on a returned
// object, or the object of a returned component.
Object* ResolveRefTarget(Object* found, const std::type_info& wanted,
                         const std::function<Object*(Object*)>& cast);

// ---- numbers read from JSON ----
// A number goes into a field only when it fits the field's kind: outside, the
// conversion is undefined (a float beyond an int's range) or wraps silently.
// The limits by kind of field:
//   integer types (int, unsigned, int64_t, uint8_t, ...): whole numbers within
//     the type's range ("2.0" is whole; "2.5" is refused);
//   float: finite, within +-3.4e38;   double: finite;
//   bool: true or false only (never a number).
// False with `error` saying what was expected; `out` is then untouched.
template <class T>
bool NumberFromJson(const Json& j, T& out, std::string& error);

// What a whole content document may hold, checked before any field reads it:
// every number lies within +-kMaxDocumentNumber (a 32-bit int's range), so the
// conversions that nested values make on their own (lists, curves, records of
// data assets) are defined whatever field takes them. False with `error`
// naming the number's place (a JSON pointer such as /objects/3/components/0/width).
inline constexpr double kMaxDocumentNumber = 2147483647.0;
bool NumbersWithinDocumentLimits(const Json& j, std::string& error);

class Reflector {
  public:
    enum class Mode { Save, Load };
    Reflector(Mode mode, Json& json) : mode_(mode), json_(json) {}

    template <class T>
    void Field(const char* name, T& value) {
        if (mode_ == Mode::Save) {
            json_[name] = value;
            return;
        }
        auto it = json_.find(name);
        if (it == json_.end()) return;  // absent: keeps its default
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            std::string why;
            if (!NumberFromJson(*it, value, why))
                errors_.push_back(std::string("field '") + name + "': " + why);
            return;
        }
        try {
            value = it->template get<T>();
        } catch (const std::exception& e) {
            errors_.push_back(std::string("field '") + name + "': " + e.what());
        }
    }

    Mode mode() const { return mode_; }
    Json& json() { return json_; }
    const std::vector<std::string>& errors() const { return errors_; }
    void AddError(std::string e) { errors_.push_back(std::move(e)); }

  private:
    Mode mode_;
    Json& json_;
    std::vector<std::string> errors_;
};

struct TypeInfo {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> create;
};

class TypeRegistry {
  public:
    template <class T>
    static void Register(std::string name) {
        Add(TypeInfo{std::move(name), std::type_index(typeid(T)),
                     [] { return std::unique_ptr<Component>(std::make_unique<T>()); }});
    }
    static void Add(TypeInfo info);
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    static std::vector<std::string> Names();
};

// Saves a component's fields (and its enabled flag as "enabled").
Json SaveComponent(Component& c);
// Loads fields into a component; returns the errors (empty on success).
std::vector<std::string> LoadComponent(Component& c, const Json& j);

template <class T>
bool NumberFromJson(const Json& j, T& out, std::string& error) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using Limits = std::numeric_limits<T>;
    if (!j.is_number()) {
        error = "expected a number, not " + j.dump();
        return false;
    }
    if constexpr (std::is_integral_v<T>) {
        const auto outside = [&] {
            error = j.dump() + " is outside " + std::to_string(Limits::min()) + ".." +
                    std::to_string(Limits::max());
            return false;
        };
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(Limits::max())) return outside();
            out = static_cast<T>(v);
        } else if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if (v < 0 ? (!Limits::is_signed || v < static_cast<int64_t>(Limits::min()))
                      : static_cast<uint64_t>(v) > static_cast<uint64_t>(Limits::max()))
                return outside();
            out = static_cast<T>(v);
        } else {
            const double v = j.get<double>();
            if (!std::isfinite(v) || v != std::trunc(v)) {
                error = "expected a whole number, not " + j.dump();
                return false;
            }
            // min is 0 or a power of two and max + 1 one, so both bounds are exact doubles.
            const double lo = static_cast<double>(Limits::min());
            const double hiExclusive = (static_cast<double>(Limits::max() / 2) + 1) * 2;
            if (!(v >= lo && v < hiExclusive)) return outside();
            out = static_cast<T>(v);
        }
    } else {
        const double v = j.get<double>();
        if (!std::isfinite(v) || std::abs(v) > static_cast<double>(Limits::max())) {
            error = j.dump() + " is outside the range of a " +
                    (sizeof(T) == sizeof(float) ? "float (+-3.4e38)" : "number");
            return false;
        }
        out = static_cast<T>(v);
    }
    return true;
}

}  // namespace engine

// ---- JSON converters for engine types ----
namespace nlohmann {
template <>
struct adl_serializer<glm::vec2> {
    static void to_json(json& j, const glm::vec2& v) { j = json::array({v.x, v.y}); }
    static void from_json(const json& j, glm::vec2& v);
};
template <>
struct adl_serializer<glm::vec3> {
    static void to_json(json& j, const glm::vec3& v) { j = json::array({v.x, v.y, v.z}); }
    static void from_json(const json& j, glm::vec3& v);
};
template <>
struct adl_serializer<glm::vec4> {
    static void to_json(json& j, const glm::vec4& v) { j = json::array({v.x, v.y, v.z, v.w}); }
    static void from_json(const json& j, glm::vec4& v);
};
// Quaternions are written as Euler angles in degrees.
template <>
struct adl_serializer<glm::quat> {
    static void to_json(json& j, const glm::quat& q);
    static void from_json(const json& j, glm::quat& q);
};
// Colours: [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct adl_serializer<engine::Color> {
    static void to_json(json& j, const engine::Color& c) { j = json::array({c.r, c.g, c.b, c.a}); }
    static void from_json(const json& j, engine::Color& c);
};
template <class T>
struct adl_serializer<engine::Ref<T>> {
    static void to_json(json& j, const engine::Ref<T>& r) {
        auto* ctx = engine::RefContext::Current();
        j = ctx ? ctx->Save(r.Get()) : json(nullptr);
    }
    static void from_json(const json& j, engine::Ref<T>& r) {
        if (j.is_null()) {
            r.Reset();
            return;
        }
        auto* ctx = engine::RefContext::Current();
        if (!ctx) throw std::runtime_error("reference outside a scene");
        std::string error;
        engine::Object* found = ctx->Load(j, error);
        if (!found)
            throw std::runtime_error(error.empty() ? "dangling reference " + j.dump() : error);
        engine::Object* t = engine::ResolveRefTarget(
            found, typeid(T),
            [](engine::Object* o) -> engine::Object* { return dynamic_cast<T*>(o); });
        if (!t) throw std::runtime_error("reference " + j.dump() + " is not a " + typeid(T).name());
        r = engine::Ref<T>(static_cast<T*>(t));
    }
};
}  // namespace nlohmann
