#pragma once
// A simple bot for a client without a player at it (headless play): while the client's own body
// is in the match it walks forwards, turns one way and then the other, and jumps now and then,
// through the input layer's scripted source, as a player at the keyboard and mouse would. Out of
// a match it gives the axes back to the devices and touches nothing.

namespace engine {
class World;
}

namespace game {

class HeadlessBot {
 public:
  // A new turn and a jump this often, in unscaled seconds.
  static constexpr double kChangeSeconds = 2;
  // "Mouse X" while turning.
  static constexpr float kTurn = 0.3f;

  // Called once a frame, before the world steps.
  void drive(engine::World& world);
  // Whether the bot is steering a body.
  bool driving() const { return driving_; }

 private:
  bool driving_ = false;
  bool turnRight_ = true;
  double nextChange_ = 0;
};

}  // namespace game
