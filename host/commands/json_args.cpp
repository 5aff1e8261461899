/*
 * Parses argument text into a JSON value while noting object members given more than once.
 * parse_json_args refuses text nested too deeply, then has the JSON library report its parse
 * events to a RepeatTracker, which keeps a stack of open containers and writes the pointer of a
 * repeat straight into the result. member and is_repeated read that list later, member re-rooting
 * it for the nested value.
 */
#include "host/commands/json_args.h"

#include <algorithm>
#include <set>

#include "host/commands/json_nesting.h"

namespace kelo::host {

namespace {

// A JSON pointer separates its tokens by '/', so the key `a/b~` becomes `a~1b~0` and cannot be
// mistaken for two levels.
std::string escape_pointer_token(std::string_view token) {
  std::string escaped;
  for (char c : token) {
    if (c == '~') escaped += "~0";
    else if (c == '/') escaped += "~1";
    else escaped += c;
  }
  return escaped;
}

// Tracks where the parser is, so that a repeated key can be named by its
// JSON pointer.
class RepeatTracker {
 public:
  explicit RepeatTracker(std::vector<std::string>& repeated) : repeated_(repeated) {}

  bool on_event(nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
        begin_element();
        frames_.push_back(Frame{true, {}, {}, -1});
        break;
      case Event::array_start:
        begin_element();
        frames_.push_back(Frame{false, {}, {}, -1});
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Event::key:
        if (!frames_.empty()) {
          auto& frame = frames_.back();
          frame.key = parsed.get<std::string>();
          // In `{"port":{"isDfu":1,"isDfu":2}}` the second insert fails while the open frames hold
          // `port` and `isDfu`, giving `/port/isDfu`; a third occurrence would add the same
          // pointer again.
          if (!frame.keys.insert(frame.key).second) repeated_.push_back(pointer());
        }
        break;
      case Event::value:
        begin_element();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string key;
    long index;
  };

  void begin_element() {
    // An array's index starts at -1, so its first element becomes 0; object members are named by
    // their key instead.
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
  }

  std::string pointer() const {
    std::string path;
    for (const auto& frame : frames_) {
      path += '/';
      path += frame.object ? escape_pointer_token(frame.key) : std::to_string(frame.index);
    }
    return path;
  }

  std::vector<Frame> frames_;
  std::vector<std::string>& repeated_;
};

}  // namespace

JsonArgs JsonArgs::member(std::string_view key) const {
  JsonArgs sub;
  sub.value = nullptr;
  if (value.is_object()) {
    if (auto it = value.find(key); it != value.end()) sub.value = *it;
  }
  const std::string prefix = "/" + escape_pointer_token(key);
  for (const auto& pointer : repeated_members) {
    // The added slash keeps `/portal/x` out of `port` and leaves out a repeat of `port` itself;
    // `/port/isDfu` becomes `/isDfu`.
    if (pointer.starts_with(prefix + "/")) sub.repeated_members.push_back(pointer.substr(prefix.size()));
  }
  return sub;
}

bool JsonArgs::is_repeated(std::string_view pointer) const {
  return std::ranges::find(repeated_members, pointer) != repeated_members.end();
}

std::expected<JsonArgs, std::string> parse_json_args(std::string_view text) {
  if (json_nests_deeper_than(text, kMaxJsonNesting)) {
    return std::unexpected("nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
  }
  JsonArgs args;
  RepeatTracker tracker(args.repeated_members);
  try {
    args.value = nlohmann::json::parse(
        text, [&tracker](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return tracker.on_event(event, parsed);
        });
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("out of memory"));
  }
  return args;
}

}  // namespace kelo::host
