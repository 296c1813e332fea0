#pragma once
// An X server of this process's own for the window tests and benchmarks: Xvfb on a display
// number it picks itself (so processes side by side never share one), with Mesa's software
// OpenGL and SDL's disk audio driver set up for what this process opens afterwards.

#include <string>

#include <sys/types.h>

namespace engine::test {

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb() { stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Starts the server and points DISPLAY and SDL at it; the disk audio driver writes to
  // `soundFile`. False with the reason when it does not come up.
  bool start(std::string& error, const std::string& soundFile = "/dev/null");
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace engine::test
