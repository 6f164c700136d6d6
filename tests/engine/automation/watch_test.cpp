// The log follows watched objects: shown, hidden, and their label's text, once per change.
#include "engine/automation/watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "tests/support/temp_runtime.h"

namespace {

std::vector<std::string> watchLines(engine::Runtime& rt, std::size_t& cursor) {
  std::vector<std::string> out;
  for (auto& l : rt.log().lines(cursor))
    if (l.starts_with("watch: ")) out.push_back(l);
  cursor = rt.log().size();
  return out;
}

TEST(Watch, LogsShowingAndLabelChangesOncePerChange) {
  testing_support::TempRuntime t;
  t.start();
  t.rt->addService(std::make_unique<engine::WatchService>(*t.rt, std::vector<std::string>{"Panel", "Clock", "Later"}));
  auto& panel = t.rt->world().create("Panel");
  panel.setActive(false);
  auto& clock = t.rt->world().create("Clock", &panel);
  auto& label = clock.addComponent<engine::Text>();
  label.text = "90";
  std::size_t cursor = 0;

  t.frames(2);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Panel hidden", "watch: Clock hidden",
                                                                  "watch: Clock \"90\"", "watch: Later hidden"}));
  panel.setActive(true);
  t.frames(2);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Panel shown", "watch: Clock shown"}));
  label.text = "89";
  t.frames(1);
  label.text = "89";
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Clock \"89\""}));
  t.rt->world().create("Later");  // an object that comes with a later scene
  t.frames(1);
  EXPECT_EQ(watchLines(*t.rt, cursor), (std::vector<std::string>{"watch: Later shown"}));
}

}  // namespace
