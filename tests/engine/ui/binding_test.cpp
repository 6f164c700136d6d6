// A button's bindings are checked when the file is read: the method must be one its
// target registers, and "arg" is given exactly when that method takes an int.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "tests/support/temp_runtime.h"

namespace {

// got records the calls in order: tick leaves -1 as its mark and add leaves its argument, so a
// test can see which method ran and with what. The order of registration in describe is also the
// order in which the error message lists the methods.
struct Counter : engine::Component {
  std::vector<int> got;
  void tick() { got.push_back(-1); }
  void add(int v) { got.push_back(v); }
  static void describe(engine::TypeBuilder<Counter>& t) { t.method("tick", &Counter::tick).method("add", &Counter::add); }
};

// Puts the binding under test second in onClick, after a sound one, so its errors must point at
// onClick/1 and not at the list as a whole. Object id 1 is Sink and component id 2 is its Counter;
// the button sits on the second object, hence objects/1.
std::string sceneWith(const std::string& binding) {
  return R"({"objects": [{"id": 1, "name": "Sink", "components": [{"type": "Counter", "id": 2}]},
    {"name": "Go", "components": [{"type": "Button", "fields": {"onClick": [{"target": 2, "method": "tick"}, )" +
         binding + "]}}]}]}";
}

struct Loaded {
  bool ok;
  std::vector<std::string> lines;
};

// The caller owns the runtime, so the loaded world is still there to press buttons in after this
// returns. Counter has to be registered before the scene that uses it is loaded.
Loaded load(const std::string& binding, testing_support::TempRuntime& t) {
  t.registry.add<Counter>("Counter");
  t.content.write("scenes/a.json", sceneWith(binding));
  t.start();
  return {t.rt->scenes().loadNow("a"), t.rt->log().lines()};
}

TEST(ButtonBinding, BindingsThatCannotCallAreRefusedWithTheirPath) {
  const std::string at = "/scenes/a.json: /objects/1/components/0/fields/onClick/1";  // under the real content folder
  struct Case {
    const char* what;
    // The path goes as deep as the fault allows. A wrong "arg" is pointed at directly, but a
    // missing one has no member to point at, so that message names the binding itself.
    std::string binding, expect;
  } cases[] = {
      {"a misspelt method", R"({"target": 2, "method": "tik"})",
       at + "/method: Counter on 'Sink' has no method 'tik' (methods: tick, add)"},
      {"a target without that method", R"({"target": 2, "method": "play"})", at + "/method: Counter on 'Sink' has no method 'play'"},
      {"an argument for a method that takes none", R"({"target": 2, "method": "tick", "arg": 3})",
       at + "/arg: method 'tick' takes no argument"},
      {"no argument for an int method", R"({"target": 2, "method": "add"})", at + ": method 'add' takes an int"},
      {"no target at all", R"({"method": "add", "arg": 1})", at + "/target: a click needs a target component"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh runtime for each row keeps one row's log lines from satisfying the next.
    testing_support::TempRuntime t;
    Loaded l = load(c.binding, t);
    EXPECT_FALSE(l.ok);
    bool found = false;
    for (auto& line : l.lines) found = found || line.find(c.expect) != std::string::npos;
    EXPECT_TRUE(found) << c.expect;
  }
}

TEST(ButtonBinding, SoundBindingsCallWithTheirArgument) {
  testing_support::TempRuntime t;
  // Target 1 is the id of the object Sink, not of its Counter.
  Loaded l = load(R"({"target": 1, "method": "add", "arg": 0})", t);
  ASSERT_TRUE(l.ok);
  auto* b = t.rt->world().find("Go")->getComponent<engine::Button>();
  ASSERT_TRUE(b->press());
  // The list order is the call order: the fixed tick binding adds -1, then add(0) adds 0.
  EXPECT_EQ(t.rt->world().find("Sink")->getComponent<Counter>()->got, (std::vector<int>{-1, 0}))
      << "an object id names its first component; arg 0 is an argument like any other";
}

}  // namespace
