#pragma once
// Handles that read as absent once their target is destroyed.
//
// Every object and component owns a small liveness record; handles share it. Destroying the
// target clears the record, so a handle never dangles. The engine runs its game logic on one
// thread, so the counts are plain integers.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class Trackable;

struct Tracker {
  Trackable* target = nullptr;  // null once the target is gone
  std::uint32_t refs = 0;       // handles, plus one for the target while it lives
};

namespace detail {
void noteRefCopy(Tracker** slot);  // reference remapping while a hierarchy is copied
extern thread_local bool cloneActive;
}  // namespace detail

class Trackable {
 public:
  Trackable() : tracker_(new Tracker{this, 1}) {}
  // A copy is a new identity: handles to the original keep pointing at the original.
  Trackable(const Trackable&) : Trackable() {}
  Trackable& operator=(const Trackable&) { return *this; }
  virtual ~Trackable() {
    tracker_->target = nullptr;
    if (--tracker_->refs == 0) delete tracker_;
  }
  Tracker* tracker() const { return tracker_; }

 private:
  Tracker* tracker_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { assign(target ? target->tracker() : nullptr); }
  Ref(T& target) { assign(target.tracker()); }
  Ref(const Ref& other) {
    assign(other.t_);
    if (detail::cloneActive && t_) detail::noteRefCopy(&t_);
  }
  Ref(Ref&& other) noexcept : t_(other.t_) { other.t_ = nullptr; }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    assign(other.tracker());
    if (detail::cloneActive && t_) detail::noteRefCopy(&t_);
  }
  ~Ref() { release(); }

  Ref& operator=(const Ref& other) {
    if (this != &other) {
      Tracker* t = other.t_;
      if (t) ++t->refs;
      release();
      t_ = t;
    }
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      release();
      t_ = other.t_;
      other.t_ = nullptr;
    }
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    release();
    return *this;
  }

  T* get() const { return t_ && t_->target ? static_cast<T*>(t_->target) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  Tracker* tracker() const { return t_; }

 private:
  void assign(Tracker* t) {
    t_ = t;
    if (t_) ++t_->refs;
  }
  void release() {
    if (t_ && --t_->refs == 0) delete t_;
    t_ = nullptr;
  }
  Tracker* t_ = nullptr;
};

}  // namespace engine
