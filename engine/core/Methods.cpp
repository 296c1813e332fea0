/*
 * Finds a registered method by name, argument types and flags, and runs it on an object's
 * components. Tables chain through base_, and a lookup tries its own entries first, so a derived
 * class's entry hides an equal one in its base. The pointers returned lead into a table's vector
 * and hold only until something is added to it.
 */
#include "engine/core/Methods.h"

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace engine {

std::string_view typeName(ValueType t) {
  switch (t) {
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::String: return "string";
  }
  return "?";
}

bool MethodInfo::accepts(std::span<const Value> args) const {
  if (args.size() != params.size()) return false;
  // Types must match exactly: an Int argument does not fit a Float parameter.
  for (std::size_t i = 0; i < args.size(); ++i)
    if (typeOf(args[i]) != params[i]) return false;
  return true;
}

const MethodInfo* MethodTable::find(std::string_view name, std::span<const Value> args, unsigned flags) const {
  // The test on call passes over entries made by addRoutine, which fill only routine.
  for (const MethodInfo& m : methods_)
    if (m.call && m.name == name && (m.flags & flags) == flags && m.accepts(args)) return &m;
  return base_ ? base_->find(name, args, flags) : nullptr;
}

const MethodInfo* MethodTable::findRoutine(std::string_view name, std::span<const Value> args) const {
  for (const MethodInfo& m : methods_)
    if (m.routine && m.name == name && m.accepts(args)) return &m;
  return base_ ? base_->findRoutine(name, args) : nullptr;
}

int callByName(GameObject& object, std::string_view name, std::span<const Value> args, unsigned flags) {
  // Collect first: a method may add or remove components of this object.
  std::vector<std::pair<Ref<Component>, const MethodInfo*>> targets;
  for (auto& c : object.components()) {
    const MethodTable* table = c->methods();
    if (!table) continue;
    if (const MethodInfo* m = table->find(name, args, flags)) targets.emplace_back(Ref<Component>(c.get()), m);
  }
  int ran = 0;
  for (auto& [ref, m] : targets) {
    // A component destroyed by an earlier call reads as null here and is not counted.
    if (Component* c = ref.get()) {
      m->call(*c, args);
      ++ran;
    }
  }
  return ran;
}

}  // namespace engine
