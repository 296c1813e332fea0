#pragma once
// A per-class table of methods that can be reached by name: repeating calls, routines started by
// name, animation events, scene-bound events and remote calls. Nothing else is looked up by string.

#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Value.h"

namespace engine {

class Component;
class GameObject;
class Routine;

enum MethodFlags : unsigned {
  kByName = 1u << 0,     // repeating calls, animation events, scene-bound events
  kRemote = 1u << 1,     // may run from a remote call
  kOwnerOnly = 1u << 2,  // remote calls from anyone but the view's owner are ignored
};

struct MethodInfo {
  std::string name;
  std::vector<ValueType> params;
  unsigned flags = 0;
  std::function<void(Component&, std::span<const Value>)> call;      // plain methods
  std::function<Routine(Component&, std::span<const Value>)> routine;  // routine factories

  bool accepts(std::span<const Value> args) const;
};

class MethodTable {
 public:
  MethodTable() = default;
  explicit MethodTable(const MethodTable* base) : base_(base) {}

  // Registers a plain method: `table.add("a", &Footstep::a, kByName)`.
  template <class T, class... Args>
  MethodTable& add(std::string name, void (T::*fn)(Args...), unsigned flags = kByName) {
    MethodInfo m{std::move(name), {ValueTraitsOf<Args>::type...}, flags, {}, {}};
    m.call = [fn](Component& c, std::span<const Value> args) {
      invokeWith(static_cast<T&>(c), fn, args, std::index_sequence_for<Args...>{});
    };
    methods_.push_back(std::move(m));
    return *this;
  }

  // Registers a routine factory, so that the routine can be started by name.
  template <class T, class R, class... Args>
  MethodTable& addRoutine(std::string name, R (T::*fn)(Args...)) {
    MethodInfo m{std::move(name), {ValueTraitsOf<Args>::type...}, kByName, {}, {}};
    m.routine = [fn](Component& c, std::span<const Value> args) -> R {
      return invokeWith(static_cast<T&>(c), fn, args, std::index_sequence_for<Args...>{});
    };
    methods_.push_back(std::move(m));
    return *this;
  }

  // The method of that name whose parameters accept the arguments and that has every flag asked.
  const MethodInfo* find(std::string_view name, std::span<const Value> args, unsigned flags) const;
  const MethodInfo* findRoutine(std::string_view name, std::span<const Value> args) const;

 private:
  template <class T, class F, std::size_t... I>
  static decltype(auto) invokeWith(T& self, F fn, [[maybe_unused]] std::span<const Value> args, std::index_sequence<I...>) {
    return (self.*fn)(ValueTraitsOf<std::tuple_element_t<I, ArgsOf<F>>>::get(args[I])...);
  }
  template <class F>
  struct ArgsOfImpl;
  template <class T, class R, class... Args>
  struct ArgsOfImpl<R (T::*)(Args...)> {
    using type = std::tuple<Args...>;
  };
  template <class F>
  using ArgsOf = typename ArgsOfImpl<F>::type;

  const MethodTable* base_ = nullptr;
  std::vector<MethodInfo> methods_;
};

// Calls every component of the object that registered a matching method with all `flags`,
// enabled or not, in component order. Returns how many ran.
int callByName(GameObject& object, std::string_view name, std::span<const Value> args,
               unsigned flags = kByName);

}  // namespace engine
