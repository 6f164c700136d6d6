// The one reader every JSON file goes through.
#include "engine/scene/json_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

// Checks the JSON reader on text, on files and on the paths it prints. A table feeds it text that
// is accepted or must be refused with a given fragment, a temporary folder supplies a good, a
// missing, a malformed and an unreadable file, and the last test pins how keys are escaped in
// paths.
std::string deepList(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RefusesWhatWouldCrashAndNamesWhere) {
  struct Case {
    std::string text;
    std::string reason;  // empty: accepted
  } cases[] = {
      {R"({"a": [1, {"b": 2}]})", ""},
      {deepList(engine::kMaxJsonDepth), ""},
      {deepList(engine::kMaxJsonDepth + 1), "nest deeper than 128 levels"},
      {std::string(100000, '['), "/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"},  // stops before it runs out of stack
      {R"({"objects": [{"children": [{"children": )" + deepList(200) + "}]}]}",
       "/objects/0/children/0/children/0/0/0/"},
      {R"({"x": 1e400})", "not valid JSON: number overflow parsing '1e400'"},
      {R"({"x": -1e400})", "number overflow"},
      {R"({"k": "secret-value)", "not valid JSON at line 1, column 20: syntax error"},
      {"", "not valid JSON at line 1, column 1"},
  };
  // Each reason is matched as a fragment of the message. The unterminated row holds 19 characters,
  // so its fault lies at column 20, one past the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    json out;
    const std::string why = engine::parseJson(c.text, out);
    if (c.reason.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      EXPECT_EQ(why.find("secret-value"), std::string::npos) << "the reader never quotes the text: " << why;
    }
  }
}

TEST(JsonReader, FilesSayMissingUnreadableOrWhyNotJson) {
  testing_support::TempDir dir;
  dir.write("good.json", R"({"a": 1})");
  dir.write("bad.json", "[1e999]");
  std::filesystem::create_directories(dir.path() / "folder.json");
  std::vector<std::string> errors;
  json out;
  EXPECT_TRUE(engine::readJsonFile(dir.path() / "good.json", "G", out, errors));
  EXPECT_EQ(out["a"], 1);
  EXPECT_FALSE(engine::readJsonFile(dir.path() / "none.json", "N", out, errors));
  EXPECT_FALSE(engine::readJsonFile(dir.path() / "bad.json", "B", out, errors));
  EXPECT_FALSE(engine::readJsonFile(dir.path() / "folder.json", "F", out, errors));
  // The list is not cleared between calls, so the good file must have added nothing and each
  // refusal exactly one message, in call order.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "N: missing file");
  EXPECT_EQ(errors[1].rfind("B: not valid JSON: number overflow", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("F: cannot be read: ", 0), 0u) << errors[2];
}

TEST(JsonReader, PathsEscapeKeys) {
  // Keys follow JSON Pointer: a tilde becomes ~0 and a slash ~1, so a slash inside a key is not
  // read as two steps.
  EXPECT_EQ(engine::jsonPath(engine::jsonPath("", "a/b"), "m~n"), "/a~1b/m~0n");
  EXPECT_EQ(engine::jsonPath("/list", std::size_t{3}), "/list/3");
}

}  // namespace
