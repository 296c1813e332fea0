// Scenes and templates built by builder functions: load order, survivors, the loaded notification,
// templates at a pose, batches, and per-world state.
//
// The builders below show the pattern the game's scenes follow: constructors give code defaults,
// the builder sets scene values and references, and no hook runs until all of it is built.

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/math/Print.h"

namespace engine::test {
namespace {

// A component whose creation hook reads a reference set by the builder.
class Door : public Recorder {
 public:
  using Recorder::Recorder;
  Ref<GameObject> key;  // set by the builder
  float speed = 1.0f;   // code default; the scene may change it
  void onCreate() override { note(std::string("create, key ") + (key ? key->name() : "missing")); }
};

struct Example {
  Journal j = makeJournal();
  Catalog catalog;

  Example() {
    catalog.addScene(1, "menu", [this](World& w) {
      GameObject& door = w.createObject("door");
      Door& d = door.addComponent<Door>(j, "door");
      GameObject& key = w.createObject("key");  // created after the door that refers to it
      key.addComponent<Recorder>(j, "key");
      d.key = Ref<GameObject>(key);
      d.speed = 2.5f;
    });
    catalog.addScene(2, "arena", [this](World& w) { w.createObject("floor").addComponent<Recorder>(j, "floor"); });
    catalog.addTemplate("Crate", [this](World& w) -> GameObject& {
      GameObject& root = w.createObject("Crate");
      root.addComponent<Recorder>(j, "crate");
      GameObject& lid = w.createObject("Lid", &root.transform());
      lid.transform().setLocalPosition({0, 1, 0});
      return root;
    });
  }
};

TEST(Scenes, NoHookRunsUntilTheWholeSceneIsBuilt) {
  Example ex;
  World world({.catalog = &ex.catalog});
  world.sceneLoaded().connect([&](int index) { ex.j->push_back("loaded " + std::to_string(index)); });
  world.loadSceneNow(1);
  EXPECT_EQ(*ex.j, (std::vector<std::string>{"door:create, key key", "key:create", "door:enable", "key:enable",
                                             "loaded 1"}));
  WorldScope scope(world);
  EXPECT_EQ(world.find("door")->getComponent<Door>()->speed, 2.5f);
}

TEST(Scenes, LoadHappensNextFrameAndSurvivorsStay) {
  Example ex;
  World world({.catalog = &ex.catalog});
  world.sceneLoaded().connect([&](int index) { ex.j->push_back("loaded " + std::to_string(index)); });
  world.loadSceneNow(1);
  WorldScope scope(world);
  GameObject& keeper = world.createObject("keeper");
  keeper.addComponent<Recorder>(ex.j, "keeper");
  world.keepAcrossLoads(keeper);
  world.step(0.01f);
  ex.j->clear();

  world.loadScene(2);
  EXPECT_NE(world.find("door"), nullptr) << "the load waits for the next frame";
  EXPECT_TRUE(ex.j->empty());
  world.step(0.01f);
  EXPECT_EQ(world.activeScene(), 2);
  EXPECT_EQ(world.find("door"), nullptr);
  EXPECT_NE(world.find("keeper"), nullptr);
  ASSERT_GE(ex.j->size(), 9u);
  // Old scene torn down, new one created and enabled, then the notification, then the frame.
  const std::vector<std::string> head(ex.j->begin(), ex.j->begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"door:disable", "door:destroy", "key:disable", "key:destroy",
                                            "floor:create", "floor:enable", "loaded 2", "floor:start"}));
  EXPECT_EQ(std::count(ex.j->begin(), ex.j->end(), "keeper:destroy"), 0);
}

TEST(Scenes, UnknownSceneOrTemplateIsAnErrorNotACrash) {
  Example ex;
  World world({.catalog = &ex.catalog});
  world.loadSceneNow(1);
  world.loadSceneNow(99);
  EXPECT_EQ(world.activeScene(), 1);
  EXPECT_EQ(world.instantiate("Nope", {}, Quat::identity()), nullptr);
}

TEST(Templates, InstantiatedAtAPoseUnderAParentAndInactiveWhenAsked) {
  Example ex;
  World world({.catalog = &ex.catalog});
  WorldScope scope(world);
  GameObject& holder = world.createObject("holder");
  holder.transform().setPosition({0, 10, 0});
  GameObject* crate = world.instantiate("Crate", {1, 0, 0}, Quat::identity(), &holder.transform());
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform().parent(), &holder.transform());
  EXPECT_EQ(crate->transform().position(), (Vec3{1, 0, 0}));
  EXPECT_EQ(crate->transform().find("Lid")->position(), (Vec3{1, 1, 0}));

  ex.j->clear();
  GameObject* sleeping = world.instantiate("Crate", {}, Quat::identity(), nullptr, false);
  EXPECT_TRUE(ex.j->empty()) << "an inactive template waits for activation";
  sleeping->setActive(true);
  EXPECT_EQ(*ex.j, (std::vector<std::string>{"crate:create", "crate:enable"}));
}

TEST(Batches, CreationForAllThenEnabling) {
  World world;
  WorldScope scope(world);
  auto j = makeJournal();
  world.beginBatch();
  world.createObject("a").addComponent<Recorder>(j, "a");
  world.createObject("b").addComponent<Recorder>(j, "b");
  EXPECT_TRUE(j->empty());
  world.endBatch();
  EXPECT_EQ(*j, (std::vector<std::string>{"a:create", "b:create", "a:enable", "b:enable"}));
}

TEST(PerWorldState, EachWorldHasItsOwn) {
  static PerWorld<int> counter;
  World one, two;
  {
    WorldScope s(one);
    *counter = 5;
  }
  {
    WorldScope s(two);
    EXPECT_EQ(*counter, 0);
    *counter = 9;
  }
  WorldScope s(one);
  EXPECT_EQ(*counter, 5);
}

}  // namespace
}  // namespace engine::test
