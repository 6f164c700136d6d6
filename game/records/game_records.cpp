/*
 * Turns the two content files into checked records and gathers the problems it finds as messages
 * instead of stopping at the first. The GameRecords constructor runs one reading function per
 * file; each hands readRecords a callback that fills one record through a RecordReader. The reader
 * remembers which keys were asked for, so the check for unknown keys has to come after the reads.
 * Values that fail a check come back as zero or empty text and reading goes on, but a single fault
 * withholds that file's whole list.
 */
#include "game/records/game_records.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/runtime/runtime.h"
#include "engine/scene/content.h"
#include "engine/scene/json_file.h"
#include "engine/scene/quoted.h"

namespace game {

namespace {

using nlohmann::json;
using engine::jsonPath;

// The members of one record, each read once, with a fault naming the file, the record and
// the member for anything missing, of the wrong kind or out of range.
class RecordReader {
 public:
  RecordReader(const json& record, std::string prefix, std::string at, std::vector<std::string>& faults)
      : record_(record), prefix_(std::move(prefix)), at_(std::move(at)), faults_(faults) {}

  // Clears ok_ for this reader alone; object() carries an inner failure up to the outer one. The
  // group's cross-checks test ok() first, so they don't run on the zeros that failed reads return.
  void fault(const std::string& path, const std::string& what) {
    faults_.push_back(prefix_ + " (" + path + "): " + what);
    ok_ = false;
  }
  bool ok() const { return ok_; }

  // Marks the key as seen even when it is absent, since seen_ holds what the format knows, not
  // what the record contains. The pointer leads into the JSON record and is null for an absent
  // key.
  const json* member(const std::string& key, bool required = true) {
    seen_.insert(key);
    auto it = record_.find(key);
    if (it == record_.end()) {
      if (required) fault(jsonPath(at_, key), "missing");
      return nullptr;
    }
    return &*it;
  }

  std::string text(const std::string& key, bool required = true) {
    const json* v = member(key, required);
    if (!v) return "";
    if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
      fault(jsonPath(at_, key), "must be a text that is not empty, not " + engine::clipped(v->dump()));
      return "";
    }
    return v->get<std::string>();
  }

  // A number written as 5.0 is refused even though its value is whole. The closing cast to 32 bits
  // keeps the value only while lo and hi themselves fit in 32 bits, as the bounds used here do;
  // the largest is 100000000.
  std::int32_t whole(const std::string& key, std::int64_t lo, std::int64_t hi, const std::string& unit = "") {
    const json* v = member(key);
    if (!v) return 0;
    if (!v->is_number_integer() || v->get<std::int64_t>() < lo || v->get<std::int64_t>() > hi) {
      fault(jsonPath(at_, key), "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                    unit + ", not " + engine::clipped(v->dump()));
      return 0;
    }
    return static_cast<std::int32_t>(v->get<std::int64_t>());
  }

  // A number in [lo, hi], or (lo, hi] when `aboveLo`.
  float number(const std::string& key, double lo, double hi, const std::string& unit, bool aboveLo = false) {
    const json* v = member(key);
    if (!v) return 0;
    const double d = v->is_number() ? v->get<double>() : NAN;
    // With lo 0 and hi 200, a value of 0 passes for squadGap but fails for firstRow, which sets
    // aboveLo; 200 passes for both. A value that is not a number arrives here as NAN and fails
    // isfinite.
    if (!std::isfinite(d) || d > hi || (aboveLo ? d <= lo : d < lo)) {
      fault(jsonPath(at_, key), std::string("must be a number ") + (aboveLo ? "above " : "from ") +
                                    engine::shortNumber(lo) + (aboveLo ? " and at most " : " to ") +
                                    engine::shortNumber(hi) + unit + ", not " + engine::clipped(v->dump()));
      return 0;
    }
    return static_cast<float>(d);
  }

  // A nested object read by `read` with a reader of its own (same record, deeper path).
  void object(const std::string& key, const std::function<void(RecordReader&)>& read, bool required = true) {
    const json* v = member(key, required);
    if (!v) return;
    if (!v->is_object()) {
      fault(jsonPath(at_, key), "must be an object, not " + engine::clipped(v->dump()));
      return;
    }
    // The inner reader writes to the same fault list but has its own set of seen keys, so it needs
    // its own unknownKeys call once `read` is done. Without the merge of ok_, a fault inside the
    // object would not show in the outer reader's ok().
    RecordReader inner(*v, prefix_, jsonPath(at_, key), faults_);
    read(inner);
    inner.unknownKeys();
    ok_ = ok_ && inner.ok();
  }

  // Every member nothing read is a fault: a misspelt key would otherwise be a default.
  void unknownKeys() {
    for (auto& [key, value] : record_.items())
      if (!seen_.count(key)) fault(jsonPath(at_, key), "unknown key");
  }

  const std::string& at() const { return at_; }

 private:
  const json& record_;
  std::string prefix_, at_;
  std::vector<std::string>& faults_;
  std::set<std::string> seen_;
  bool ok_ = true;
};

// Placeholders in `text` ("{word}") that are not among `known`.
void checkPlaceholders(RecordReader& r, const std::string& path, const std::string& text,
                       const std::vector<std::string>& known) {
  // The search resumes one character after the opening brace, so a brace inside a word is looked
  // at too. In a level's description "{a{score}" gives the whole text as its first word, a fault,
  // and then "{score}", which is known. A brace that is not closed takes the rest of the text as
  // its word and is a fault.
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    const std::string word = close == std::string::npos ? text.substr(open) : text.substr(open, close - open + 1);
    bool ok = false;
    std::string list;
    for (auto& k : known) {
      ok = ok || word == "{" + k + "}";
      list += (list.empty() ? "" : ", ") + ("{" + k + "}");
    }
    if (!ok)
      r.fault(path, "unknown placeholder " + engine::shortQuote(word) +
                        (list.empty() ? " (this text takes none)" : " (this text takes " + list + ")"));
  }
}

std::optional<AdRecord> readAd(RecordReader& r, const std::vector<std::string>& placeholders) {
  std::optional<AdRecord> ad;
  r.object(
      "ad",
      [&](RecordReader& a) {
        AdRecord out{a.text("title"), a.text("text")};
        checkPlaceholders(a, jsonPath(a.at(), "text"), out.text, placeholders);
        ad = std::move(out);
      },
      false);
  return ad;
}

bool isColour(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The list under `key` of the file's object; null (with a fault) when the file is no such thing.
const json* recordList(const json& file, const std::string& shown, const char* key, std::vector<std::string>& faults) {
  auto it = file.is_object() ? file.find(key) : file.end();
  if (it == file.end() || !it->is_array()) {
    faults.push_back(shown + ": /: expected {\"" + std::string(key) + "\": [records…]}");
    return nullptr;
  }
  for (auto& [k, v] : file.items())
    if (k != key) faults.push_back(shown + ": " + jsonPath("", k) + ": unknown key");
  return &*it;
}

// How messages name record i: by its name when it has one, else by its place.
std::string recordName(const char* kind, const json& record, std::size_t i) {
  auto it = record.is_object() ? record.find("name") : record.end();
  if (it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    return std::string(kind) + " " + engine::shortQuote(it->get<std::string>());
  return std::string(kind) + " " + std::to_string(i + 1);
}

// Reads the named list of `file`, one record at a time through `read`; names must differ.
template <class Record>
bool readRecords(const engine::Content& content, const char* file, const char* listKey, const char* kind,
                 std::size_t most, const std::function<void(RecordReader&, Record&, std::size_t)>& read,
                 std::vector<Record>& out, std::vector<std::string>& faults) {
  // The result says whether the file exists, not whether it is good: a file that can't be parsed
  // still gives true. `out` is assigned at the very end and otherwise stays as the caller passed
  // it.
  const std::string shown = content.shown(file);
  json j;
  std::string reason;
  switch (engine::readJson(content.root() / file, j, reason)) {
    case engine::JsonRead::Missing: return false;
    case engine::JsonRead::Ok: break;
    default: faults.push_back(shown + ": " + reason); return true;
  }
  // The caller's list may already hold faults, so success is judged by whether it grew here, not
  // by its being empty.
  const std::size_t before = faults.size();
  const json* list = recordList(j, shown, listKey, faults);
  if (!list) return true;
  if (list->empty()) faults.push_back(shown + ": " + jsonPath("", listKey) + ": no records");
  if (list->size() > most)
    faults.push_back(shown + ": " + jsonPath("", listKey) + ": " + std::to_string(list->size()) + " records, more than the " +
                     std::to_string(most) + " the game lays out");
  std::vector<Record> records;
  std::set<std::string> names;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& item = (*list)[i];
    const std::string at = jsonPath(jsonPath("", listKey), i);
    const std::string prefix = shown + ": " + recordName(kind, item, i);
    if (!item.is_object()) {
      faults.push_back(prefix + " (" + at + "): expected an object, not " + engine::clipped(item.dump()));
      continue;
    }
    RecordReader r(item, prefix, at, faults);
    Record rec;
    read(r, rec, i);
    r.unknownKeys();
    // An empty name was reported by text() already and would otherwise clash with another empty
    // one. insert fails for a name seen before, so the later record gets the fault, not the first.
    if (!rec.name.empty() && !names.insert(rec.name).second)
      r.fault(jsonPath(at, "name"), "a second " + std::string(kind) + " of this name (names must differ)");
    records.push_back(std::move(rec));
  }
  // All or nothing: with ten levels and one bad score, `out` receives none of the ten.
  if (faults.size() == before) out = std::move(records);
  return true;
}

}  // namespace

std::string filledIn(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (auto& [key, value] : values) {
    const std::string word = "{" + key + "}";
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // cannot loop forever. "Get {score} points" with 500 matches at 4, becomes "Get 500 points"
    // and continues at 7. Pairs are applied in order, so a value that contains the word of a later
    // pair is itself filled in.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + value.size()))
      text.replace(at, word.size(), value);
  }
  return text;
}

std::string LevelRecord::caption(std::size_t index) const { return "Level " + std::to_string(index + 1) + ": " + name; }

std::string LevelRecord::objective() const { return filledIn(description, {{"score", std::to_string(score)}}); }

bool readLevelRecords(const engine::Content& content, std::vector<LevelRecord>& out, std::vector<std::string>& faults) {
  std::function<void(RecordReader&, LevelRecord&, std::size_t)> read = [](RecordReader& r, LevelRecord& l, std::size_t) {
    l.name = r.text("name");
    l.description = r.text("description");
    checkPlaceholders(r, jsonPath(r.at(), "description"), l.description, {"score"});
    l.winMessage = r.text("winMessage");
    l.score = r.whole("score", 1, 100000, " points");
    l.seconds = r.number("seconds", 1, 3600, " s");
    if (const json* start = r.member("start")) {
      const bool pair = start->is_array() && start->size() == 2 && (*start)[0].is_number() && (*start)[1].is_number() &&
                        std::abs((*start)[0].get<double>()) <= 1000 && std::abs((*start)[1].get<double>()) <= 1000;
      if (!pair) r.fault(jsonPath(r.at(), "start"), "must be [x, z] in m, each within 1000, not " + engine::clipped(start->dump()));
      else {
        l.startX = (*start)[0].get<float>();
        l.startZ = (*start)[1].get<float>();
      }
    }
    r.object("group", [&](RecordReader& g) {
      auto& out = l.group;
      out.soldiers = g.whole("soldiers", 0, 64);
      out.robots = g.whole("robots", 0, 64);
      out.rear = g.whole("rear", 0, 64);
      out.firstRow = g.number("firstRow", 0, 200, " m", true);
      out.rowGap = g.number("rowGap", 0, 50, " m", true);
      out.across = g.number("across", 0, 8, " m");
      out.robotGap = g.number("robotGap", 0, 50, " m", true);
      out.squadGap = g.number("squadGap", 0, 200, " m");
      // number() treats an absent key as a fault, so an optional number is asked for with
      // member(..., false) first. Left out, spacing keeps its 0, which means soldiers in pairs.
      if (g.member("spacing", false)) out.spacing = g.number("spacing", 0, 50, " m");
      if (const json* far = g.member("far", false)) {
        const bool pair = far->is_array() && far->size() == 2 && (*far)[0].is_number() && (*far)[1].is_number() &&
                          std::abs((*far)[0].get<double>()) <= 1000 && std::abs((*far)[1].get<double>()) <= 1000;
        if (!pair) g.fault(jsonPath(g.at(), "far"), "must be [x, z] in m, each within 1000, not " + engine::clipped(far->dump()));
        else {
          // Set only with a valid pair. The flag is needed because 0, 0 is a valid point too, so
          // the coordinates alone can't tell whether one was given.
          out.far = true;
          out.farX = (*far)[0].get<float>();
          out.farZ = (*far)[1].get<float>();
        }
      }
      // Leaving the key out is the one way to get 0, the soldier's own pace: a written 0 fails
      // because the lower bound is exclusive.
      if (g.member("farPace", false)) out.farPace = g.number("farPace", 0, 20, " m/s", true);
      // Both checks need values that were read well: soldiers of a wrong kind come back as 0 and
      // could add a misleading second fault here. With 4 soldiers, a rear of 5 fails the second
      // check and a rear of 4 passes.
      if (g.ok() && out.soldiers + out.robots == 0) g.fault(g.at(), "no soldiers and no robots: nothing to score");
      if (g.ok() && out.rear > out.soldiers)
        g.fault(jsonPath(g.at(), "rear"), std::to_string(out.rear) + " soldiers in the second squad, but the group has " +
                                              std::to_string(out.soldiers));
    });
    r.object("soldier", [&](RecordReader& s) {
      l.soldierHealth = s.number("health", 0, 100000, "", true);
      l.soldierDamage = s.number("damage", 0, 100, " per 1/60 s");
    });
    if (r.member("boss", false)) l.boss = r.text("boss");
    // Has to follow the read of "boss", since l.boss decides whether these keys make sense. Both
    // are optional and leave 0, the template's value, when absent; a written 0 is refused by the
    // exclusive bound.
    for (auto [key, into, most, unit] : {std::tuple{"bossHealth", &l.bossHealth, 100000.0, ""},
                                         std::tuple{"bossReach", &l.bossReach, 50.0, " m"}})
      if (r.member(key, false)) {
        *into = static_cast<float>(r.number(key, 0, most, unit, true));
        if (l.boss.empty()) r.fault(jsonPath(r.at(), key), "a level without a \"boss\" has no super soldier to give it to");
      }
    r.object("sky", [&](RecordReader& s) {
      for (auto [key, into] : {std::pair{"top", &l.skyTop}, std::pair{"bottom", &l.skyBottom}}) {
        *into = s.text(key);
        if (!into->empty() && !isColour(*into))
          s.fault(jsonPath(s.at(), key), "must be a colour \"#rrggbb\", not " + engine::shortQuote(*into));
      }
    });
    l.ad = readAd(r, {"number", "levels"});
  };
  return readRecords<LevelRecord>(content, GameRecords::kLevelsFile, "levels", "level", kMaxLevels, read, out, faults);
}

bool readHeroRecords(const engine::Content& content, std::vector<HeroRecord>& out, std::vector<std::string>& faults) {
  std::function<void(RecordReader&, HeroRecord&, std::size_t)> read = [&content](RecordReader& r, HeroRecord& h,
                                                                                 std::size_t i) {
    h.name = r.text("name");
    h.price = r.whole("price", 0, 100000000, " coins");
    // A missing or refused price reads as 0, so the first hero doesn't get a second fault for it.
    if (i == 0 && h.price != 0)
      r.fault(jsonPath(r.at(), "price"), "the first hero is every player's own; its price must be 0, not " +
                                             std::to_string(h.price));
    h.look = r.text("template");
    if (!h.look.empty()) {
      // The shop's plinth shows the template's "Rig" child, as the level does.
      json t;
      std::string reason;
      const auto read = engine::readJson(content.root() / h.look, t, reason);
      bool rig = false;
      // Each test guards the next: value() throws on JSON that isn't an object, and contains must
      // come before t["object"], which would add a null member to an object without that key.
      if (read == engine::JsonRead::Ok && t.is_object() && t.contains("object") && t["object"].is_object())
        for (auto& child : t["object"].value("children", json::array()))
          rig = rig || (child.is_object() && child.value("name", "") == "Rig");
      if (read == engine::JsonRead::Missing) r.fault(jsonPath(r.at(), "template"), "no file " + content.shown(h.look));
      else if (read != engine::JsonRead::Ok) r.fault(jsonPath(r.at(), "template"), content.shown(h.look) + ": " + reason);
      else if (!rig)
        r.fault(jsonPath(r.at(), "template"), content.shown(h.look) + " has no child \"Rig\" (the look the hero shop shows)");
    }
    h.ad = readAd(r, {"price"});
  };
  // SIZE_MAX switches the upper limit off: the selection grid bounds the levels, but heroes have
  // no such bound here.
  return readRecords<HeroRecord>(content, GameRecords::kHeroesFile, "heroes", "hero", SIZE_MAX, read, out, faults);
}

const GameRecords* gameRecords(const engine::Runtime& rt) {
  // Null also when the service holds no records. The pointer is borrowed from the service's
  // shared_ptr; code that may outlive the services has to copy that shared_ptr instead.
  const auto* s = rt.service<RecordsService>();
  return s ? s->records().get() : nullptr;
}

GameRecords::GameRecords(const engine::Content& content)
    : levelsShown_(content.shown(kLevelsFile)), heroesShown_(content.shown(kHeroesFile)) {
  hasLevels_ = readLevelRecords(content, levels_, levelFaults_);
  hasHeroes_ = readHeroRecords(content, heroes_, heroFaults_);
}

}  // namespace game
