#pragma once
// A simple bot for a client without a player at it (headless play): while the client's own body
// is in the match it walks forwards, jumps now and then, and takes turns between wandering
// (turning one way and then the other) and hunting: turning its view onto the nearest other body
// it can see and holding the fire key while it is on target. It acts through the input layer's
// scripted source, as a player at the keyboard and mouse would. Out of a match it gives the axes
// and keys back to the devices and touches nothing. It counts its body's deaths and respawns.

namespace engine {
class World;
}

namespace game {

class HeadlessBot {
 public:
  // A new turn, a jump and a change between wandering and hunting this often, in unscaled seconds.
  static constexpr double kChangeSeconds = 2;
  // "Mouse X" while turning.
  static constexpr float kTurn = 0.3f;
  // Fires while the view is within this many degrees of its target.
  static constexpr float kOnTarget = 2;

  // Called once a frame, before the world steps.
  void drive(engine::World& world);
  // Whether the bot is steering a body.
  bool driving() const { return driving_; }
  bool firing() const { return firing_; }
  int deaths() const { return deaths_; }
  int respawns() const { return respawns_; }

 private:
  void setFiring(engine::World& world, bool on, double now);

  bool driving_ = false;
  bool turnRight_ = true;
  bool hunting_ = true;  // flips at the first change, so the bot wanders first
  bool firing_ = false;
  bool wasDead_ = false;
  int deaths_ = 0;
  int respawns_ = 0;
  double nextChange_ = 0;
};

}  // namespace game
