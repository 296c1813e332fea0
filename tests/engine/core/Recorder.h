/*
 * Lets tests compare the order of hooks across components as one list of text. Each hook goes
 * through note, which appends the tag and the hook's name, such as c:destroy. Shared ownership of
 * the journal keeps the entries readable after the component that wrote them is gone.
 */
#pragma once
// A component that writes every hook it receives into a shared journal.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Methods.h"
#include "engine/core/World.h"

namespace engine::test {

using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal makeJournal() { return std::make_shared<std::vector<std::string>>(); }

class Recorder : public Component {
 public:
  Recorder() = default;
  Recorder(Journal journal, std::string tag) : journal_(std::move(journal)), tag_(std::move(tag)) {}

  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onStart() override { note("start"); }
  void onUpdate() override { note("update"); }
  void onLateUpdate() override { note("late"); }
  void onFixedUpdate() override { note("fixed"); }
  void onDestroy() override { note("destroy"); }

  void note(const std::string& what) {
    // A default-built recorder has no journal and drops its notes.
    if (journal_) journal_->push_back(tag_ + ":" + what);
  }

  Journal journal_;
  std::string tag_;
};

}  // namespace engine::test
