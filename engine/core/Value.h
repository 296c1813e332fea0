/*
 * Pairs a variant with a matching tag enum and per-type traits, so that generic code can compare a
 * value's tag with a wanted type before unpacking it.
 */
#pragma once
// Plain values that cross name-based calls: remote calls, animation events, repeating calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

enum class ValueType : std::uint8_t { Bool, Int, Float, String };

using Value = std::variant<bool, std::int32_t, float, std::string>;

// The cast holds while ValueType lists its members in the variant's order: index 2 is float and
// also Float.
inline ValueType typeOf(const Value& v) { return static_cast<ValueType>(v.index()); }
std::string_view typeName(ValueType t);

// Left undefined, so that an unsupported type fails to compile.
template <class T>
struct ValueTraits;
template <>
struct ValueTraits<bool> {
  static constexpr ValueType type = ValueType::Bool;
  // std::get throws if the value holds another type, so check typeOf first.
  static bool get(const Value& v) { return std::get<bool>(v); }
};
template <>
struct ValueTraits<int> {
  static constexpr ValueType type = ValueType::Int;
  static int get(const Value& v) { return std::get<std::int32_t>(v); }
};
template <>
struct ValueTraits<float> {
  static constexpr ValueType type = ValueType::Float;
  static float get(const Value& v) { return std::get<float>(v); }
};
template <>
struct ValueTraits<std::string> {
  static constexpr ValueType type = ValueType::String;
  static const std::string& get(const Value& v) { return std::get<std::string>(v); }
};

template <class T>
using ValueTraitsOf = ValueTraits<std::remove_cvref_t<T>>;

}  // namespace engine
