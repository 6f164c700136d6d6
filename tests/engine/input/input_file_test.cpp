// content/input.json, the user's rebinding file, and the game's own file.
#include "engine/input/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/input/input.h"

namespace fs = std::filesystem;
using engine::InputSource;

namespace {

// The folder's name varies only by process id, so one process may hold just one of these at a
// time: a second would wipe the first one's files as it is constructed. Clearing the folder first
// also removes what an earlier run with the same id left behind.
class TempFolder {
 public:
  TempFolder() : path_(fs::temp_directory_path() / ("roarstrike-input-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  fs::path write(const std::string& name, const std::string& text) const {
    // The unnamed stream closes at the end of this statement, so the text is on disk before a
    // loader gets the path.
    std::ofstream(path_ / name) << text;
    return path_ / name;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Gives an empty string when the file cannot be opened, so a check that some text is present then
// fails, but a check that it is absent would pass.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The valid base that other cases start from. Jump, Fly, Horizontal and "k" are here to be rebound
// or left alone; "Dodge" is missing on purpose, so that rebinding it can be refused.
constexpr const char* kContent = R"({
  "axes": {
    "Horizontal": {"negative": ["a"], "positive": ["d"], "analog": ["pad leftx"]},
    "Mouse X": {"analog": [{"source": "mouse x", "scale": 0.1}]}
  },
  "buttons": {"Jump": ["space", "pad a"], "Fly": ["f"]},
  "keys": {"k": ["pad x"]}
})";

TEST(InputFile, BadEntriesNameTheFileAndThePath) {
  struct Case {
    const char* json;
    const char* message;
  };
  // A message gives the path to the bad entry, with list positions counted from 0: in ["d",
  // "spcae"] the second name is reported at /positive/1. Some cases hold only the start of the
  // message, because it is searched for as a substring.
  const Case cases[] = {
      {R"({"axes": {"Horizontal": {"positive": ["d", "spcae"]}}})",
       R"(/axes/Horizontal/positive/1: unknown input "spcae")"},
      {R"({"axes": {"Horizontal": {"deadZone": 2}}})", "/axes/Horizontal/deadZone: must be at least 0 and below 1"},
      {R"({"axes": {"Aim": {"analog": [{"source": "pad lefttrigger", "scale": "big"}]}}})",
       R"(/axes/Aim/analog/0/scale: expected a number, found "big")"},
      {R"({"axes": {"Aim": {"analog": [{"source": "mouse x", "scale": 1e300}]}}})",
       "/axes/Aim/analog/0/scale: must be from -100 to 100 and not 0"},
      {R"({"axes": {"Aim": {"analog": [{"source": "mouse x", "scale": 0}]}}})", "/axes/Aim/analog/0/scale: must be from"},
      {R"({"axes": {"Aim": {"positve": ["mouse right"]}}})", "/axes/Aim/positve: unknown member"},
      {R"({"buttons": {"Jump": "space"}})", R"(/buttons/Jump: expected a list of input names, found "space")"},
      {R"({"keys": {"kk": ["pad x"]}})", R"(/keys/kk: unknown key "kk")"},
      {R"({"buttons": {}, "touch": {"buttons": [{"id": "j", "rect": [0, 0, 10, 10], "button": "Jump"}]}})",
       R"(/touch/buttons/0/button: no button "Jump" in "buttons")"},
      {R"({"touch": {"stick": {"zone": [0, 0, 10]}}})", "/touch/stick/zone: expected [x, y, width, height]"},
      {R"({"touch": {"buttons": [{"id": "j", "rect": [0, 0, 10, 10]}]}})",
       R"(/touch/buttons/0: needs "key", "button" or "axis")"},
      {R"({"axis": {}})", R"(/axis: unknown member)"},
      {R"({"axes": {)", "not valid JSON"},
      {R"({"axes": {"Aim": {"deadZone": 1e400}}})", "not valid JSON: number overflow parsing '1e400'"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto file = dir.write("input.json", c.json);
    engine::Input in;
    std::string before;
    // A good load comes first so that there are bindings to lose: Jump must still be there after
    // the bad file is refused.
    ASSERT_TRUE(engine::loadInputContent(dir.write("good.json", kContent), in, before));
    std::string error;
    EXPECT_FALSE(engine::loadInputContent(file, in, error));
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file's path.
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(in.bindings().buttons.count("Jump"), 1u) << "a failed load leaves the bindings alone";
  }
  engine::Input in;
  std::string error;
  EXPECT_FALSE(engine::loadInputContent(dir.path() / "missing.json", in, error));
  EXPECT_NE(error.find("missing.json: missing file"), std::string::npos) << error;
}

TEST(InputFile, EveryBrokenEntryIsListed) {
  TempFolder dir;
  auto file = dir.write("input.json", R"({
    "axes": {"Horizontal": {"positive": ["spcae"]}, "Vertical": {"positive": ["w"]}},
    "buttons": {"Jump": "space", "Fly": ["f"]},
    "touch": {"buttons": [{"id": "a"}, {"id": "b", "rect": [0, 0, 1, 1], "key": "k"}, {"id": "c", "rect": 3}]}
  })");
  engine::Input in;
  std::vector<std::string> errors;
  EXPECT_FALSE(engine::loadInputContent(file, in, errors));
  std::string all;
  for (auto& e : errors) all += e + "\n";
  // One error each for "spcae", the Jump that is no list, button "a" and the rect of "c".
  // Vertical, Fly and button "b" are valid and add none, and "a" is reported once although it
  // lacks both a rect and something to drive.
  EXPECT_EQ(errors.size(), 4u) << all;
  for (const char* at : {"/axes/Horizontal/positive/0:", "/buttons/Jump:", "/touch/buttons/0:", "/touch/buttons/2/rect:"})
    EXPECT_NE(all.find(file.string() + ": " + at), std::string::npos) << at << "\n" << all;
}

TEST(InputFile, UserRebindingOverridesByNameAndRoundTrips) {
  TempFolder dir;
  auto content = dir.write("content.json", kContent);
  // Neither folder below the temporary one exists yet, so saving has to create them.
  const fs::path user = dir.path() / "config" / "roarstrike" / "input.json";

  engine::Input in;
  std::string error;
  ASSERT_TRUE(engine::loadInputContent(content, in, error)) << error;
  ASSERT_TRUE(in.rebindButton("Jump", {{*InputSource::parse("j"), *InputSource::parse("pad b")}}));
  // rebindAxis takes a whole binding, so the current one is copied and extended. Starting from an
  // empty one would lose the keys "a" and "d" and the left stick.
  engine::AxisBinding h = in.bindings().axes.at("Horizontal");
  h.analog.push_back({*InputSource::parse("pad rightx"), 0.5f, true});
  ASSERT_TRUE(in.rebindAxis("Horizontal", h));
  in.rebindKey('k', {});  // the pad's X no longer attacks
  EXPECT_FALSE(in.rebindButton("Dodge", {}));
  ASSERT_TRUE(engine::saveUserInput(user, in, error)) << error;

  // Only what changed is written, and no temp file is left behind.
  const std::string text = read(user);
  EXPECT_NE(text.find("\"Jump\""), std::string::npos);
  EXPECT_EQ(text.find("\"Fly\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Mouse X"), std::string::npos) << text;
  EXPECT_EQ(std::distance(fs::directory_iterator(user.parent_path()), fs::directory_iterator()), 1);

  engine::Input again;
  // The content goes in first because the user's file holds only the changes: on its own it has no
  // Fly or Mouse X to offer.
  ASSERT_TRUE(engine::loadInputContent(content, again, error));
  EXPECT_TRUE(engine::loadUserInput(user, again).empty());
  EXPECT_EQ(again.bindings(), in.bindings());
  // Rebinding must not touch the defaults, since resetBindings goes back to them and the save
  // leaves out what was not changed.
  EXPECT_EQ(again.defaultBindings(), in.defaultBindings());

  // And it plays: j jumps, space no longer does, pad X is no longer K.
  again.setKey('j', true);
  // Key changes are set before beginFrame and read after it; buttonDown then reports the press
  // that began in this frame.
  again.beginFrame();
  EXPECT_TRUE(again.buttonDown("Jump"));
  again.setKey('j', false);
  // Space goes down as j goes up, so Jump would still read as held if the old binding had
  // survived. The pad's X tests "k" in the same way.
  again.setKey(' ', true);
  again.devicePadButton(0, engine::PadButton::X, true);
  again.beginFrame();
  EXPECT_FALSE(again.button("Jump"));
  EXPECT_FALSE(again.key('k'));

  again.resetBindings();
  EXPECT_EQ(again.bindings(), again.defaultBindings());
}

TEST(InputFile, BrokenUserEntriesAreSkippedAndReported) {
  TempFolder dir;
  engine::Input in;
  std::string error;
  ASSERT_TRUE(engine::loadInputContent(dir.write("content.json", kContent), in, error));
  auto user = dir.write("user.json", R"({
    "buttons": {"Jump": ["j"], "Fly": ["nope"], "Dodge": ["d"]},
    "touch": {}
  })");
  auto messages = engine::loadUserInput(user, in);
  // One message each for Fly's unknown input, the button Dodge and "touch", which the content file
  // may have but the user's file may not. Jump is valid and is applied despite the others.
  ASSERT_EQ(messages.size(), 3u);
  std::string all;
  for (auto& m : messages) all += m + "\n";
  EXPECT_NE(all.find(user.string() + ": /buttons/Fly/0: unknown input \"nope\""), std::string::npos) << all;
  EXPECT_NE(all.find("/buttons/Dodge: the game has no such button"), std::string::npos) << all;
  EXPECT_NE(all.find("/touch: unknown member"), std::string::npos) << all;
  EXPECT_EQ(in.bindings().buttons.at("Jump").inputs, std::vector<InputSource>{*InputSource::parse("j")});
  // Fly's only input was bad, so it keeps the game's binding and does not end up with none.
  EXPECT_EQ(in.bindings().buttons.at("Fly"), in.defaultBindings().buttons.at("Fly"));

  // Text that is cut off and a number too large for a double both make the whole file unreadable,
  // which gives a single message and not one per entry.
  for (const char* text : {"{", R"({"buttons": {"Jump": [1e400]}})"}) {
    auto garbage = dir.write("garbage.json", text);
    messages = engine::loadUserInput(garbage, in);
    ASSERT_EQ(messages.size(), 1u) << text;
    EXPECT_NE(messages[0].find("garbage.json: not valid JSON"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("the input bindings from the game are used"), std::string::npos) << messages[0];
  }
  // A user who never rebound anything has no such file, so its absence is not reported, whereas a
  // missing content file is an error.
  EXPECT_TRUE(engine::loadUserInput(dir.path() / "none.json", in).empty());
}

TEST(InputFile, UserPathFollowsXdgThenHome) {
  std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}};
  // Stands in for the real getenv, null for an unset name included, so the test does not depend on
  // the machine's environment. The pointer belongs to the map's entry and is valid only until that
  // entry is erased.
  auto getenv = [&](const char* n) -> const char* {
    auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(engine::userInputPath(getenv), fs::path("/x/cfg/roarstrike/input.json"));
  env.erase("XDG_CONFIG_HOME");
  EXPECT_EQ(engine::userInputPath(getenv), fs::path("/home/u/.config/roarstrike/input.json"));
}

TEST(InputFile, SourceNamesRoundTrip) {
  for (const char* name : {"k", "space", "escape", "up", "f5", "shift", "mouse right", "mouse x", "pad a",
                           "pad dpleft", "pad lefttrigger", "touch stick y", "touch drag x", "key1073741907"}) {
    auto s = InputSource::parse(name);
    ASSERT_TRUE(s) << name;
    // Compares the sources and not the texts, so name() may spell an input differently as long as
    // parse reads it back as the same one.
    EXPECT_EQ(InputSource::parse(s->name()), s) << name;
  }
  EXPECT_EQ(InputSource::parse("Pad A"), InputSource::parse("pad a"));
  // A device without a control and a stick without an axis are refused just like an unknown name.
  for (const char* bad : {"", "pad", "pad z", "mouse", "mouse side", "keyx", "touch stick"})
    EXPECT_FALSE(InputSource::parse(bad)) << bad;
}

// The game's own file loads and has what the game reads.
TEST(InputFile, ShippedFileLoads) {
  engine::Input in;
  std::string error;
  ASSERT_TRUE(engine::loadInputContent(fs::path(ROARSTRIKE_CONTENT_DIR) / "input.json", in, error)) << error;
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Aim"})
    EXPECT_EQ(in.bindings().axes.count(axis), 1u) << axis;
  for (const char* button : {"Jump", "Aim Shoulder", "Fly", "Sprint"})
    EXPECT_EQ(in.bindings().buttons.count(button), 1u) << button;
  // Key bindings are stored by key code, for example 107 for "k", the code gameplay asks for.
  for (int attack : {107, 120, 114, 108}) EXPECT_EQ(in.bindings().keys.count(attack), 1u) << attack;
  EXPECT_TRUE(in.touchControls().layout().stick.enabled);
  EXPECT_TRUE(in.touchControls().layout().drag.enabled);

  // No two on-screen buttons overlap at the reference size.
  const auto& b = in.touchControls().layout().buttons;
  // Starting j at i + 1 compares each pair once and never a button with itself.
  for (std::size_t i = 0; i < b.size(); ++i)
    for (std::size_t j = i + 1; j < b.size(); ++j) {
      const auto &p = b[i].rect, &q = b[j].rect;
      // Two rectangles are apart when one ends at or before the start of the other on either axis.
      // Shared edges pass: x from 0 to 10 beside x from 10 to 20 gives 10 <= 10.
      bool apart = p.pos.x + p.size.x <= q.pos.x || q.pos.x + q.size.x <= p.pos.x || p.pos.y + p.size.y <= q.pos.y ||
                   q.pos.y + q.size.y <= p.pos.y;
      EXPECT_TRUE(apart) << b[i].id << " overlaps " << b[j].id;
    }
}

}  // namespace
