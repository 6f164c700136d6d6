// The one reader every JSON file goes through.
#include "engine/scene/json_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

// deepList(3) is "[[[]]]": the argument is the nesting depth, with nothing inside.
std::string deepList(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RefusesWhatWouldCrashAndNamesWhere) {
  // Rows sit on both sides of the limit: kMaxJsonDepth levels pass, one more is refused. 1e400 is
  // well formed but beyond a double, so it is refused as an overflow and not turned into infinity.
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    json out;
    const std::string why = engine::parseJson(c.text, out);
    if (c.reason.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      // Checked for each refused row, though just the unclosed string contains the word. A
      // parser's own message may quote what it last read, and that would show up here.
      EXPECT_EQ(why.find("secret-value"), std::string::npos) << "the reader never quotes the text: " << why;
    }
  }
}

// Only a regular file within its kind's size is read: a link loop, a device that never
// ends, a pipe with no writer or an oversized file is refused before any of it is read.
TEST(JsonReader, FilesSayMissingUnreadableOrWhyNotJson) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  dir.write("good.json", R"({"a": 1})");
  dir.write("bad.json", "[1e999]");
  fs::create_directories(dir.path() / "folder.json");
  fs::create_symlink(dir.path() / "loop.json", dir.path() / "loop.json");
  fs::create_symlink("/dev/zero", dir.path() / "zero.json");
  // A blocking open of a pipe for reading waits until someone opens it for writing, so a reader
  // that opened first and checked the kind later would hang here.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.json").c_str(), 0600), 0);
  dir.write("huge.json", "");
  fs::resize_file(dir.path() / "huge.json", engine::kMaxContentFileBytes + 1);  // sparse: no disk used
  // Valid JSON: 1,048,576 spaces and two brackets, 1,048,578 bytes in all. The same file is read
  // under the content limit and refused under the player limit, so the limit passed in decides,
  // not the text.
  dir.write("big.json", "[" + std::string(engine::kMaxPlayerFileBytes, ' ') + "]");
  struct Case {
    const char* file;
    std::size_t limit;
    const char* error;  // the start of the message; null: read
  } cases[] = {
      {"good.json", engine::kMaxContentFileBytes, nullptr},
      {"big.json", engine::kMaxContentFileBytes, nullptr},
      {"none.json", engine::kMaxContentFileBytes, "F: missing file"},
      {"bad.json", engine::kMaxContentFileBytes, "F: not valid JSON: number overflow"},
      {"folder.json", engine::kMaxContentFileBytes, "F: is not a regular file (a folder)"},
      {"loop.json", engine::kMaxContentFileBytes, "F: cannot be read: Too many levels of symbolic links"},
      {"zero.json", engine::kMaxContentFileBytes, "F: is not a regular file (a device)"},
      {"pipe.json", engine::kMaxContentFileBytes, "F: is not a regular file (a pipe)"},
      {"huge.json", engine::kMaxContentFileBytes, "F: is 67108865 bytes, more than the 64 MiB a file of this kind may hold"},
      {"big.json", engine::kMaxPlayerFileBytes, "F: is 1048578 bytes, more than the 1 MiB a file of this kind may hold"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    json out;
    const bool read = engine::readJsonFile(dir.path() / c.file, "F", out, errors, c.limit);
    EXPECT_EQ(read, c.error == nullptr) << c.file;
    if (!c.error) continue;
    ASSERT_EQ(errors.size(), 1u) << c.file;
    // rfind from position 0 can match at the start alone, so this is a prefix test: "F", the name
    // passed for display, has to lead the message.
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << c.file << ": " << errors[0];
  }
}

TEST(JsonReader, PathsEscapeKeys) {
  // A slash inside a key becomes ~1 and a tilde ~0, so a/b stays one step of the path and cannot
  // be taken for b inside a.
  EXPECT_EQ(engine::jsonPath(engine::jsonPath("", "a/b"), "m~n"), "/a~1b/m~0n");
  EXPECT_EQ(engine::jsonPath("/list", std::size_t{3}), "/list/3");
}

}  // namespace
