#pragma once
// Plays an animator controller on its object: parameters by name, layers with weights, states
// advanced in the frame's animation phase, and animation events called by name on the object's
// components, disabled ones included.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/media/anim/AnimatorController.h"

namespace engine {

class Animator : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller) { setController(std::move(controller)); }

  // Resets parameters, weights and states to the controller's defaults.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  // Parameters. Unknown names, and names of a parameter of another type, are ignored; reads of
  // them give false or 0.
  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  void setTrigger(std::string_view name);  // stays set until a transition uses it
  void resetTrigger(std::string_view name);
  bool getBool(std::string_view name) const;
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool getTrigger(std::string_view name) const;
  bool hasParameter(std::string_view name) const { return findParameter(name) >= 0; }

  // Layers. Weights pass through as given, unclamped; an unknown index is ignored.
  int layerCount() const { return static_cast<int>(layers_.size()); }
  int layerIndex(std::string_view name) const;
  float layerWeight(int layer) const;
  void setLayerWeight(int layer, float weight);

  // A factor on every state's speed.
  float speed = 1;

  // Switches a layer to a state at once, at a normalised time. Layer -1: the first layer that
  // has the state. An unknown state or layer is ignored with a warning.
  void play(std::string_view state, int layer = -1, float normalizedTime = 0);

  // The state a layer plays and how far it is, in lengths (cycles count on: 2.5 is half way
  // through the third cycle). Empty and 0 for an unknown layer.
  std::string currentState(int layer = 0) const;
  float normalizedTime(int layer = 0) const;
  bool isInState(int layer, std::string_view state) const { return currentState(layer) == state; }

  // One step of the animation phase: transitions, then time and events.
  void advance(float dt);

  void onEnable() override;
  void onDisable() override;

  // Enabled animators of a world, in the order they were enabled; the animation phase steps them.
  static std::vector<Animator*> enabledAnimators(World& world);

 private:
  struct Param {
    AnimatorParameterType type;
    float value;
  };
  struct Layer {
    int state = -1;
    double time = 0;  // seconds into the state
    float weight = 1;
  };
  struct PendingEvent {
    const AnimationEvent* event;
  };

  int findParameter(std::string_view name) const;
  int findParameter(std::string_view name, AnimatorParameterType type) const;
  int findState(int layer, std::string_view name) const;
  bool holds(const AnimatorCondition& c) const;
  bool tryTransition(int layer);
  void advanceLayer(int layer, float dt, std::vector<PendingEvent>& events);
  void enter(int layer, int state, float normalizedTime);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Param> params_;
  std::vector<Layer> layers_;
};

}  // namespace engine
