#pragma once
// The description of an animator, built in code: parameters, and layers of states joined by
// transitions on parameter conditions. Shared by every animator that plays it.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Value.h"

namespace engine {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  float defaultValue = 0;  // bools and triggers: non-zero is set; integers are rounded
};

enum class ConditionMode {
  If,        // bool or trigger set
  IfNot,     // bool not set
  Greater,   // float or integer above the threshold
  Less,      // below it
  Equals,    // integer equal to it
  NotEqual,  // integer different from it
};

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

// Calls the method of that name on every component of the animator's object that has it.
struct AnimationEvent {
  float time = 0;  // seconds into the state
  std::string method;
  std::optional<Value> argument;
};

struct AnimatorState {
  std::string name;
  float length = 1;  // seconds at speed 1
  bool loop = false;
  float speed = 1;
  std::vector<AnimationEvent> events;
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  // Normalised time of the source state (1 = one length; cycles count on) from which the
  // transition may fire. A transition needs conditions, an exit time, or both.
  std::optional<float> exitTime;
  // Whether a transition from any state may restart the state it comes from.
  bool toSelf = false;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // tried in order; from-any-state ones first
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
};

}  // namespace engine
