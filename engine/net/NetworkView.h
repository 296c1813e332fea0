#pragma once
// A network view: the identity of an object across the clients of a room. Remote calls travel
// through it and run on the components of its own object.
//
// Views of an instantiated template get ids from their owner's range in hierarchy order; scene
// views get fixed ids below proto::kViewIdsPerPlayer in scene code and have no owner.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Value.h"
#include "engine/net/NetworkTypes.h"

namespace engine::net {

class NetworkView : public Component {
 public:
  int viewId() const { return viewId_; }
  // For scene views, before the scene is built.
  void setViewId(int id) { viewId_ = id; }
  int ownerActorId() const { return owner_; }  // 0: a scene view
  bool isSceneView() const { return owner_ == 0; }
  // True when the local player owns this view.
  bool isMine() const;
  const Player* owner() const;

  // A remote call by method name: view.rpc("B", CallTarget::AllViaServer, 12.5f).
  template <class... A>
  bool rpc(std::string_view method, CallTarget target, A&&... args) {
    return call(method, target, std::vector<Value>{toValue(std::forward<A>(args))...});
  }
  bool call(std::string_view method, CallTarget target, std::vector<Value> args);

  void onCreate() override;
  void onDestroy() override;

 private:
  friend class NetworkClient;
  static Value toValue(bool v) { return v; }
  static Value toValue(int v) { return std::int32_t{v}; }
  static Value toValue(float v) { return v; }
  static Value toValue(double v) { return static_cast<float>(v); }
  static Value toValue(std::string v) { return v; }
  static Value toValue(const char* v) { return std::string(v); }
  static Value toValue(std::string_view v) { return std::string(v); }

  int viewId_ = 0;
  int owner_ = 0;
};

// A component that the owner's client sends to the others at its rate, on the sync channel.
// The client finds the first one on a view's object.
class SyncedComponent : public Component {
 public:
  float sendRate = 20;  // sends per second

  // The owner's state, at most proto::kMaxSyncBytes.
  virtual void writeSync(std::vector<std::uint8_t>& out) = 0;
  // A state from the owner, arrived at local time `now`; malformed data is ignored.
  virtual void readSync(std::span<const std::uint8_t> data, double now) = 0;
  // Each frame on the other clients' copies, in the network pump.
  virtual void applySync(double /*now*/) {}

 private:
  friend class NetworkClient;
  double nextSend_ = 0;
};

}  // namespace engine::net
