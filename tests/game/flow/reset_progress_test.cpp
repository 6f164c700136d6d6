// Starting over: asked first, refused when nobody can be asked, and never a silent loss.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/flow/reset_progress.h"
#include "tests/support/temp_dir.h"

namespace {

// Code 0 means the reset was done, 1 that the answer was not a yes, 2 that nobody could be asked.
// " Y" passes, so a leading blank and the case do not matter; with canAsk false even a waiting
// "yes" is not accepted.
TEST(ResetProgress, AsksThenDeletesEveryKey) {
  struct Case {
    const char* what;
    bool yes, canAsk;
    const char* typed;
    int code;
    bool reset;
  } cases[] = {
      {"typed yes", false, true, "yes\n", 0, true},
      {"typed Y", false, true, " Y\n", 0, true},
      {"typed no", false, true, "no\n", 1, false},
      {"nothing typed", false, true, "", 1, false},
      {"no terminal", false, false, "yes\n", 2, false},
      {"--yes", true, false, "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    {
      // This block ends the first Prefs before resetProgress works on the same directory.
      engine::Log log;
      log.setEcho(false);
      engine::Prefs p(log, dir.path());
      p.setInt("coins", 900);
      p.setString("Tessa Vale", "purchased");
      ASSERT_TRUE(p.save());
    }
    std::istringstream in(c.typed);
    std::ostringstream out;
    EXPECT_EQ(game::resetProgress(dir.path(), c.yes, c.canAsk, in, out), c.code) << out.str();
    engine::Log log;
    log.setEcho(false);
    // A new Prefs reads the directory afresh, so the checks see what is stored and not values held
    // in memory.
    engine::Prefs after(log, dir.path());
    EXPECT_EQ(after.hasKey("coins"), !c.reset);
    EXPECT_EQ(after.hasKey("Tessa Vale"), !c.reset);
    if (c.reset) EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.prev.json")) << "the old file is kept";
  }
}

TEST(ResetProgress, NothingSavedIsNothingToDo) {
  testing_support::TempDir dir;
  std::istringstream in;
  std::ostringstream out;
  // Nobody can be asked here, yet the code is 0 and not 2: having nothing saved is decided before
  // the question.
  EXPECT_EQ(game::resetProgress(dir.path(), false, false, in, out), 0);
  EXPECT_NE(out.str().find("nothing to reset"), std::string::npos);
}

}  // namespace
