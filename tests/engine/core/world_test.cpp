// Lookups, hierarchy order and transforms.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "tests/support/temp_runtime.h"

using engine::Component;
using engine::Vec3;
using testing_support::TempRuntime;

namespace {

struct Marker : Component {
  int n = 0;
};
struct Other : Component {};

// Compares each component within 1e-4, since rotated positions carry rounding error that an exact
// comparison would trip over.
bool near(const Vec3& a, const Vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST(World, LookupsWalkTheHierarchyInOrderAndSkipInactive) {
  TempRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& root = w.create("Root");
  auto& a = w.create("A", &root);
  auto& a1 = w.create("A1", &a);
  auto& b = w.create("B", &root);
  int n = 0;
  for (auto* o : {&root, &a, &a1, &b}) o->addComponent<Marker>().n = n++;
  // A second Marker on B stands beside the first: B yields 3 and then 9, in the order they were
  // added.
  b.addComponent<Marker>().n = 9;
  b.setTag("Player");

  std::vector<int> order;
  for (auto* m : root.getComponentsInChildren<Marker>()) order.push_back(m->n);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 9})) << "the object first, then children depth-first";

  // Switching A off hides everything below it: 1 and 2 both drop out, although A1 itself was never
  // switched off.
  a.setActive(false);
  order.clear();
  for (auto* m : root.getComponentsInChildren<Marker>()) order.push_back(m->n);
  EXPECT_EQ(order, (std::vector<int>{0, 3, 9}));
  EXPECT_EQ(root.getComponentsInChildren<Marker>(true).size(), 5u);
  EXPECT_EQ(w.find("A1"), nullptr);
  EXPECT_EQ(w.find("A1", true), &a1);
  EXPECT_EQ(w.findWithTag("Player"), &b);
  EXPECT_EQ(w.findAll<Marker>().size(), 3u);
  EXPECT_EQ(w.findFirst<Other>(), nullptr);
  EXPECT_EQ(root.findChild("A/A1"), &a1);
  // The search starts at the object itself, so A1's own 2 comes back and not A's 1, even with A
  // switched off.
  EXPECT_EQ(a1.getComponentInParent<Marker>()->n, 2);
}

// The by-type index: exact types only, kept as components come and go (one at a time,
// with their object, with the whole scene).
TEST(World, FindOnlyServesTheComponentsOfOneTypeAsTheyComeAndGo) {
  struct Special : Marker {};
  TempRuntime t;
  t.start();
  auto& w = t.rt->world();
  EXPECT_EQ(w.findOnly<Marker>(), nullptr);
  auto& hidden = w.create("Hidden");
  hidden.setActive(false);
  auto& inside = hidden.addComponent<Marker>();
  EXPECT_EQ(w.findOnly<Marker>(), nullptr) << "inactive ones only when asked";
  EXPECT_EQ(w.findOnly<Marker>(true), &inside);

  auto& shown = w.create("Shown");
  auto& first = shown.addComponent<Marker>();
  auto& special = shown.addComponent<Special>();
  EXPECT_EQ(w.findOnly<Marker>(), &first);
  EXPECT_EQ(w.findOnly<Special>(), &special) << "a derived type is indexed under its own";
  EXPECT_EQ(w.findOnly<Other>(), nullptr);

  w.destroy(first);
  // The lookup comes a frame after destroy, so the test relies on the removal being done by then,
  // not inside the call itself.
  t.frames(1);
  // Special is still alive on the same object and derives from Marker, yet it must not be served
  // as one.
  EXPECT_EQ(w.findOnly<Marker>(), nullptr);
  EXPECT_EQ(w.findOnly<Special>(), &special);
  w.destroy(shown);
  t.frames(1);
  EXPECT_EQ(w.findOnly<Special>(), nullptr);
  // The Marker on the inactive object has lived until here. Asking with true afterwards shows that
  // it is gone and not merely hidden.
  w.clearScene();
  EXPECT_EQ(w.findOnly<Marker>(true), nullptr);
}

// State a layer above keeps per world: one per type, made on first use, its own in each world.
TEST(World, LocalStateBelongsToItsWorld) {
  struct Registry {
    std::vector<int> items;
  };
  TempRuntime one, two;
  one.start();
  two.start();
  one.rt->world().local<Registry>().items.push_back(1);
  EXPECT_EQ(one.rt->world().local<Registry>().items, std::vector<int>{1});
  EXPECT_TRUE(two.rt->world().local<Registry>().items.empty());
}

// The relation runs one way, upwards: A1 is inside A, but A is not inside A1, and neither a
// sibling branch nor a separate root counts.
TEST(World, IsInsideMeansTheObjectItselfOrBelowIt) {
  TempRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& root = w.create("Root");
  auto& a = w.create("A", &root);
  auto& a1 = w.create("A1", &a);
  auto& b = w.create("B", &root);
  EXPECT_TRUE(a1.isInside(a1));
  EXPECT_TRUE(a1.isInside(a));
  EXPECT_TRUE(a1.isInside(root));
  EXPECT_FALSE(a.isInside(a1));
  EXPECT_FALSE(a1.isInside(b));
  EXPECT_FALSE(root.isInside(w.create("Elsewhere")));
}

TEST(World, WarningsNameTheComponentAndObjectAndRepeatOnlyWhenAsked) {
  TempRuntime t;
  t.start();
  auto& m = t.rt->world().create("Crate").addComponent<Marker>();
  // Start-up may already have logged something, so only lines from this mark on are counted.
  const std::size_t before = t.rt->log().size();
  m.warnOnce("no target");
  m.warnOnce("no target");
  m.warnOnce("no path");
  // warnOnce goes by the text: the second "no target" is dropped while "no path" is new. warn logs
  // its text regardless, so four calls leave three lines.
  m.warn("no path");
  const auto lines = t.rt->log().lines(before);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("on 'Crate': no target"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Marker"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("on 'Crate': no path"), std::string::npos);
  EXPECT_EQ(lines[1], lines[2]);
}

TEST(World, TransformsComposeWithTheirParents) {
  TempRuntime t;
  t.start();
  auto& w = t.rt->world();
  auto& p = w.create("P");
  auto& c = w.create("C", &p);
  p.transform().setPosition({10, 0, 0});
  p.transform().setEulerAngles({0, 90, 0});  // yaw right: forward turns to +X
  // Two units along the parent's forward, which now points to +X: 10 + 2 puts the child at x = 12.
  c.transform().setLocalPosition({0, 0, 2});
  EXPECT_TRUE(near(p.transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(near(c.transform().position(), {12, 0, 0}));
  p.transform().setPosition({0, 5, 0});
  EXPECT_TRUE(near(c.transform().position(), {2, 5, 0})) << "children follow a moved parent";

  c.setParent(nullptr);  // keeps its world pose
  EXPECT_TRUE(near(c.transform().position(), {2, 5, 0}));
  EXPECT_TRUE(near(c.transform().forward(), {1, 0, 0}));
  // Without a parent the local pose equalled the world pose, so {2, 5, 0} is now read as an offset
  // from P and the child moves in the world.
  c.setParent(&p, false);  // keeps its local pose
  EXPECT_TRUE(near(c.transform().localPosition(), {2, 5, 0}));

  // The target is taken from the world position, so the expected direction is -Z in world space,
  // whatever yaw the parent still has.
  c.transform().lookAt(c.transform().position() + Vec3(0, 0, -3));
  EXPECT_TRUE(near(c.transform().forward(), {0, 0, -1}));
}

}  // namespace
