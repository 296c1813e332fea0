// Objects, handles, destruction, component look-up, transforms and copies of live objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "Recorder.h"
#include "engine/core/SceneEvent.h"
#include "engine/math/Print.h"

namespace engine::test {
namespace {

// Compares axis by axis within 1e-4, because turned parents leave rounding errors that an exact
// comparison would reject.
void expectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what << " " << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what << " " << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what << " " << a << " vs " << b;
}

// Member order matters: scope needs a built world, and since members end in reverse order it
// closes before the world goes. The journal ends first of all, but recorders still alive hold
// their own share of it.
struct Objects : ::testing::Test {
  World world;
  WorldScope scope{world};
  Journal j = makeJournal();
};

TEST_F(Objects, HandlesReadAbsentAfterTheEndOfTheFrame) {
  GameObject& a = world.createObject("a");
  GameObject& child = world.createObject("child", &a.transform());
  Ref<GameObject> ra(a), rchild(child);
  Ref<Recorder> rc(child.addComponent<Recorder>(j, "c"));
  Ref<Transform> rt(child.transform());
  // Only the parent is destroyed. The child, its recorder and its transform are never named, so
  // their handles turn absent only because destruction spreads down the hierarchy.
  world.destroy(a);
  EXPECT_TRUE(ra && rchild && rc) << "an object destroyed now reads as present until the end of the frame";
  EXPECT_EQ(child.getComponent<Recorder>(), rc.get());
  world.step(0.01f);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rchild) << "children go with their parent";
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rt);
  EXPECT_EQ(world.objectCount(), 0u);
  EXPECT_EQ(j->back(), "c:destroy");
}

TEST_F(Objects, AStepThatDestroysItsOwnObjectFinishes) {
  struct SelfDestroyer : Recorder {
    using Recorder::Recorder;
    void onUpdate() override {
      world().destroy(gameObject());
      note("after destroy, still " + gameObject().name());
    }
  };
  GameObject& o = world.createObject("me");
  o.addComponent<SelfDestroyer>(j, "s");
  auto& later = o.addComponent<Recorder>(j, "r");
  (void)later;
  // Drops the create and enable entries written by addComponent, so that the list below starts
  // with the frame.
  j->clear();
  world.step(0.01f);
  // Teardown waits until the late updates are done, so r still gets its update and late update
  // after s destroyed their object. Both components are disabled before either is destroyed.
  // SelfDestroyer replaces onUpdate, which is why no s:update appears.
  EXPECT_EQ(*j, (std::vector<std::string>{"s:start", "r:start", "s:after destroy, still me", "r:update", "s:late", "r:late",
                                          "s:disable", "r:disable", "s:destroy", "r:destroy"}));
}

// Destroy hooks that change the hierarchy being destroyed: a child added under the dying object
// goes with it (its hooks run), a child moved out of it still goes and leaves its new parent.
TEST_F(Objects, DestroyHooksThatChangeTheDyingHierarchyLeaveNoDanglingParent) {
  struct Spawner : Recorder {
    using Recorder::Recorder;
    Ref<GameObject> keep;
    Ref<GameObject> made;
    void onDestroy() override {
      note("destroy");
      // Runs while this object is being torn down, so the new child joins a hierarchy that is
      // already on its way out.
      GameObject& effect = world().createObject("effect", &transform());
      effect.addComponent<Recorder>(journal_, "effect");
      made = Ref<GameObject>(effect);
      // limb was attached before effect, so it comes first in the child order and is the one that
      // moves to the survivor.
      if (GameObject* k = keep.get()) transform().child(0)->setParent(&k->transform());
    }
  };
  GameObject& survivor = world.createObject("survivor");
  GameObject& dying = world.createObject("dying");
  GameObject& limb = world.createObject("limb", &dying.transform());
  Ref<GameObject> rlimb(limb);
  auto& s = dying.addComponent<Spawner>(j, "s");
  s.keep = Ref<GameObject>(survivor);
  j->clear();
  world.destroy(dying);
  world.step(0.01f);
  EXPECT_EQ(world.objectCount(), 1u) << "only the survivor is left";
  EXPECT_FALSE(rlimb);
  EXPECT_EQ(survivor.transform().childCount(), 0) << "the moved child left its new parent when it went";
  EXPECT_NE(std::find(j->begin(), j->end(), "effect:destroy"), j->end()) << "the added child's hooks ran";
  // A parent's move also changes the world pose of its children, so a pointer to the dead limb
  // left in the survivor's child list could be followed here.
  survivor.transform().setPosition({1, 0, 0});
  world.step(0.01f);
}

// A destroy hook that adds a component to its dying object: the added one ends with it, with
// its own disable and destroy hooks, and no later frame calls it.
TEST_F(Objects, ComponentAddedByADestroyHookEndsWithItsObject) {
  struct Adder : Recorder {
    using Recorder::Recorder;
    void onDestroy() override {
      note("destroy");
      gameObject().addComponent<Recorder>(journal_, "late");
    }
  };
  GameObject& o = world.createObject("o");
  o.addComponent<Adder>(j, "a");
  world.step(0.01f);
  j->clear();
  world.destroy(o);
  world.step(0.01f);
  // A second frame after the teardown, to show that the late component is not called again.
  world.step(0.01f);
  // late is created and enabled even though its object is dying, but it gets no start or update
  // before its own disable and destroy. The fixed entry appears because this is the second step of
  // 0.01 s; a first step that short brings none.
  EXPECT_EQ(*j, (std::vector<std::string>{"a:fixed", "a:update", "a:late", "a:disable", "a:destroy", "late:create",
                                          "late:enable", "late:disable", "late:destroy"}));
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(Objects, DelayedAndComponentDestruction) {
  GameObject& o = world.createObject("o");
  // a is never destroyed by itself, so its handle tells whether o is still there: present at 0.1 s
  // and 0.2 s, absent once the 0.25 s have passed.
  Ref<Recorder> a(o.addComponent<Recorder>(j, "a"));
  Ref<Recorder> b(o.addComponent<Recorder>(j, "b"));
  world.destroy(*b);
  world.destroy(o, 0.25f);
  world.step(0.1f);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b) << "a single component goes, its object stays";
  EXPECT_EQ(o.getComponents<Recorder>().size(), 1u);
  world.step(0.1f);
  EXPECT_TRUE(a);
  world.step(0.1f);  // 0.3 s: the first frame after the delay
  EXPECT_FALSE(a);
}

TEST_F(Objects, ComponentLookUp) {
  GameObject& root = world.createObject("root");
  GameObject& mid = world.createObject("mid", &root.transform());
  GameObject& hidden = world.createObject("hidden", &mid.transform());
  auto& onHidden = hidden.addComponent<Recorder>(j, "h");
  auto& onRoot = root.addComponent<Recorder>(j, "r");
  // Only hidden is switched off, so a downward search from mid skips its recorder unless the
  // argument true asks for inactive objects as well.
  hidden.setActive(false);

  EXPECT_EQ(mid.getComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(mid.getComponentInChildren<Recorder>(true), &onHidden);
  // The search includes the object it starts from: root's own recorder and the one on hidden make
  // 2, and without the inactive one 1 is left.
  EXPECT_EQ(root.getComponentsInChildren<Recorder>(true).size(), 2u);
  EXPECT_EQ(root.getComponentsInChildren<Recorder>().size(), 1u);
  // The upward search also begins at the object itself and finds the recorder there although
  // hidden is inactive. mid has none of its own, so its search goes on to root.
  EXPECT_EQ(hidden.getComponentInParent<Recorder>(), &onHidden);
  EXPECT_EQ(mid.getComponentInParent<Recorder>(), &onRoot);
  EXPECT_FALSE(hidden.activeInHierarchy());
  EXPECT_TRUE(mid.activeInHierarchy());
  root.setActive(false);
  // Switching root off changes what mid is in the hierarchy but not its own flag, so mid would be
  // active again as soon as root is.
  EXPECT_FALSE(mid.activeInHierarchy());
  EXPECT_TRUE(mid.activeSelf());
}

TEST_F(Objects, TagsLayersAndNames) {
  GameObject& o = world.createObject("o");
  EXPECT_EQ(o.tag(), "Untagged");
  o.setTag("3");
  EXPECT_TRUE(o.compareTag("3"));
  o.setLayer(31);
  o.setLayer(32);
  o.setLayer(-1);
  EXPECT_EQ(o.layer(), 31) << "layers outside 0-31 are ignored";
  GameObject& child = world.createObject("Head", &o.transform());
  world.createObject("Eyes", &child.transform());
  // A path is followed name by name from the children of o, so Head/Eyes reaches a grandchild, and
  // one unmatched part gives null. World::find below takes the bare name and finds it at that
  // depth.
  ASSERT_NE(o.transform().find("Head/Eyes"), nullptr);
  EXPECT_EQ(o.transform().find("Head/Ears"), nullptr);
  EXPECT_EQ(world.find("Eyes")->name(), "Eyes");
}

TEST_F(Objects, TransformHierarchy) {
  GameObject& p = world.createObject("p");
  p.transform().setPosition({10, 0, 0});
  // This turn maps the local z axis to world x and the local x axis to world -z. The expected
  // values below all follow from that.
  p.transform().setEulerAngles({0, 90, 0});
  GameObject& c = world.createObject("c");
  c.transform().setPosition({10, 0, 5});

  // Keeping the world pose: the child stays where it was, its local pose changes.
  ASSERT_TRUE(c.transform().setParent(&p.transform(), true));
  expectNear(c.transform().position(), {10, 0, 5}, "kept world position");
  // The child is 5 along world z from the parent. Local x points along world -z here, so that
  // offset reads as -5 on local x.
  expectNear(c.transform().localPosition(), {-5, 0, 0}, "local position under a turned parent");
  expectNear(p.transform().inverseTransformPoint({10, 0, 5}), {-5, 0, 0}, "inverse transform");

  // Not keeping it: the local pose stays, the world pose follows the parent.
  GameObject& d = world.createObject("d");
  d.transform().setLocalPosition({0, 0, 1});
  d.transform().setParent(&p.transform(), false);
  // One unit along local z becomes one unit along world x, added to the parent's x of 10.
  expectNear(d.transform().position(), {11, 0, 0}, "local pose kept");

  // d is already a child of p, so p under d would close a loop. The refused call leaves p without
  // a parent.
  EXPECT_FALSE(p.transform().setParent(&d.transform())) << "a cycle is refused";
  EXPECT_EQ(p.transform().parent(), nullptr);

  EXPECT_EQ(p.transform().child(0), &c.transform());
  // Children are kept in the order they were attached, c at 0 and d at 1, until a sibling call
  // changes it. An index past the end, such as 5, gives null.
  EXPECT_EQ(d.transform().siblingIndex(), 1);
  d.transform().setAsFirstSibling();
  EXPECT_EQ(p.transform().child(0), &d.transform());
  EXPECT_EQ(p.transform().child(5), nullptr);

  // c is not touched between the two readings, so the higher stamp can come only from its parent's
  // move.
  const auto before = c.transform().changeStamp();
  p.transform().setPosition({0, 0, 0});
  EXPECT_GT(c.transform().changeStamp(), before) << "a parent's move changes the child's world pose";

  GameObject& eye = world.createObject("eye");
  eye.transform().lookAt({0, 0, -10});
  expectNear(eye.transform().forward(), {0, 0, -1}, "look-at");
  eye.transform().setPosition({NAN, 0, 0});
  // eye still stands at the origin where it was created, and a stored NaN would fail this
  // comparison.
  expectNear(eye.transform().position(), {0, 0, 0}, "non-finite positions are ignored");
}

// Carries one reference of each kind a copy has to tell apart: an object inside the copied
// hierarchy, a component inside it and an object outside it. The plain counter shows whether
// current values are copied.
struct Holder : Component {
  Ref<GameObject> inside;
  Ref<Component> sibling;
  Ref<GameObject> outside;
  int counter = 0;
};

TEST_F(Objects, InstantiatingALiveObjectRemapsInnerReferences) {
  GameObject& outsider = world.createObject("outsider");
  GameObject& root = world.createObject("root");
  GameObject& arm = world.createObject("arm", &root.transform());
  auto& h = root.addComponent<Holder>();
  auto& r = arm.addComponent<Recorder>(j, "arm");
  h.inside = Ref<GameObject>(arm);
  h.sibling = Ref<Component>(r);
  h.outside = Ref<GameObject>(outsider);
  // Differs from the default 0, so a copy that was merely constructed afresh would be noticed.
  h.counter = 7;
  arm.setActive(false);

  GameObject& copy = world.instantiate(root, {1, 2, 3}, Quat::identity());
  auto* hc = copy.getComponent<Holder>();
  ASSERT_NE(hc, nullptr);
  // root has a single child, so child 0 of the copy is the copy of arm.
  GameObject* armCopy = &copy.transform().child(0)->gameObject();
  EXPECT_EQ(hc->counter, 7) << "the copy has the current state";
  EXPECT_EQ(hc->inside.get(), armCopy) << "a reference into the hierarchy points into the copy";
  EXPECT_EQ(hc->sibling.get(), armCopy->getComponent<Recorder>());
  EXPECT_EQ(hc->outside.get(), &outsider) << "a reference outside stays";
  EXPECT_FALSE(armCopy->activeSelf());
  EXPECT_EQ(h.inside.get(), &arm) << "the original is untouched";
  expectNear(copy.transform().position(), {1, 2, 3}, "pose of the copy");
}

TEST_F(Objects, SceneEventsCallInOrderAndSkipWhatIsGone) {
  struct Target : Component {
    std::vector<std::string>* log = nullptr;
    void take(std::string s) { log->push_back("take " + s); }
    void ping() { log->push_back("ping"); }
    // The table is a function-local static, built on the first call and shared by all Targets.
    // Events find a method by the text given here, so a name that is not added cannot be called.
    const MethodTable* methods() const override {
      static const MethodTable t = MethodTable().add("Take", &Target::take).add("Ping", &Target::ping);
      return &t;
    }
  };
  std::vector<std::string> log;
  GameObject& o = world.createObject("o");
  auto& t = o.addComponent<Target>();
  t.log = &log;
  t.setEnabled(false);  // scene calls reach disabled components
  GameObject& gone = world.createObject("gone");
  auto& g = gone.addComponent<Target>();
  g.log = &log;

  SceneEvent<std::string> ev;
  ev.addCall(t, "Take");
  ev.addCall(g, "Take");
  ev.addListener([&](std::string s) { log.push_back("code " + s); });
  // Ping takes no argument, so the text given to invoke does not reach it.
  ev.addCall(t, "Ping", {});
  ev.addCall(t, "Missing");
  world.destroy(gone);
  world.step(0.01f);
  ev.invoke("x");
  // Five entries were added, but g is destroyed and Missing is not in the method table. The other
  // three run in the order they were added, with the code listener between the two scene calls.
  EXPECT_EQ(log, (std::vector<std::string>{"take x", "code x", "ping"}));
}

// A process can run several worlds; a hook reads its own world's per-world state, so it runs
// with its own world current whichever world (or none) is current where the change is made.
TEST(WorldHooks, RunWithTheirOwnWorldCurrent) {
  // Notes for each hook whether the current world is the one the component belongs to. A null log
  // turns the notes off.
  struct WhereAmI : Component {
    explicit WhereAmI(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    void note(const char* hook) {
      if (log) log->push_back(std::string(hook) + (World::currentOrNull() == &world() ? " own" : " other"));
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
  };
  World mine;
  World other;
  for (World* current : {static_cast<World*>(nullptr), &other}) {
    // The optional lets the scope last for the whole pass when there is a world to make current,
    // and stay empty when there is none.
    std::optional<WorldScope> scope;
    if (current) scope.emplace(*current);
    std::vector<std::string> log;
    GameObject& o = mine.createObject("o");
    auto& c = o.addComponent<WhereAmI>(&log);
    o.setActive(false);
    o.setActive(true);
    c.setEnabled(false);
    c.setEnabled(true);
    // Create comes once. The object switch and the component switch then give one disable and
    // enable pair each.
    EXPECT_EQ(log, (std::vector<std::string>{"create own", "enable own", "disable own", "enable own", "disable own",
                                             "enable own"}))
        << (current ? "inside another world's scope" : "outside any scope");
    // log ends with this pass while c lives on in mine, so a later hook would write through a
    // dangling pointer if this were not cleared.
    c.log = nullptr;
  }
}

}  // namespace
}  // namespace engine::test
