// Finding the content without --content: the installed layout beside the binary first,
// then the build's own folders, and a message naming every place tried when none has it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/content_location.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ContentLocation, ThisBinaryKnowsItsOwnPath) {
  fs::path self = engine::executablePath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(fs::is_regular_file(self)) << self;
  EXPECT_EQ(self.filename(), "engine_scene_tests");
}

TEST(ContentLocation, InstalledLayoutBeforeTheBuildsFolders) {
  testing_support::TempDir root;
  root.write("usr/share/games/rs/content/project.json", "{}");
  root.write("src/content/project.json", "{}");
  const engine::ContentPlace built{root.path() / "src/content", root.path() / "build/generated"};
  auto places = engine::contentPlaces(root.path() / "usr/games", "../share/games/rs/content",
                                      "../share/games/rs/generated", built);
  ASSERT_EQ(places.size(), 2u);
  const engine::ContentPlace* found = engine::firstWithContent(places);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->content, root.path() / "usr/share/games/rs/content");  // normalised, no ".."
  EXPECT_EQ(found->generated, root.path() / "usr/share/games/rs/generated");

  fs::remove_all(root.path() / "usr");  // the build tree's binary: nothing installed beside it
  found = engine::firstWithContent(places);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->content, built.content);
  EXPECT_EQ(found->generated, built.generated);
}

TEST(ContentLocation, NoneHasContentNamesEveryPlaceTried) {
  testing_support::TempDir root;
  root.write("usr/share/games/rs/content/readme.txt", "a folder without project.json");
  auto places = engine::contentPlaces(root.path() / "usr/games", "../share/games/rs/content", "",
                                      {root.path() / "gone/content", {}});
  EXPECT_EQ(engine::firstWithContent(places), nullptr);
  std::string msg = engine::noContentMessage(places);
  EXPECT_NE(msg.find((root.path() / "usr/share/games/rs/content").string()), std::string::npos) << msg;
  EXPECT_NE(msg.find((root.path() / "gone/content").string()), std::string::npos) << msg;
  EXPECT_NE(msg.find("--content"), std::string::npos) << msg;

  // A binary whose folder is unknown and a build without a source tree: nowhere to look.
  auto none = engine::contentPlaces("", "../share/content", "", {});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(engine::firstWithContent(none), nullptr);
  EXPECT_NE(engine::noContentMessage(none).find("unknown"), std::string::npos);
}

}  // namespace
