#include "core/debug_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/day_counts.h"

namespace core {
namespace {

std::atomic<bool>& debug_flag() {
  static std::atomic<bool> flag{debug_wanted(std::getenv("KELBRIN_DEBUG"))};
  return flag;
}

// Names under which a secret travels in requests, headers and token replies.
bool secret_key(std::string_view key) {
  static const base::Regex names(
      R"re(^(authorization|proxy-authorization|x-api-key|api[_-]?key|access_token|refresh_token|id_token|client_secret|password|token)$)re",
      base::re::IGNORECASE);
  return names.contains(key);
}

struct KnownSecrets {
  std::mutex lock;
  std::vector<std::string> values;
};

// Never destroyed, like the patterns below: daemon threads still log while the program exits.
KnownSecrets& known_secrets() {
  static auto* secrets = new KnownSecrets;
  return *secrets;
}

std::string hide_secrets_in_text(const std::string& text) {
  static const auto& bearer = *new base::Regex(R"re(\b(Bearer)\s+[A-Za-z0-9._~+/=-]{8,})re",
                                                base::re::IGNORECASE);
  static const auto& key = *new base::Regex(R"re(\bsk-[A-Za-z0-9_-]{16,})re");
  // Credentials in an address: a password before the host, a key or token in the query.
  static const auto& url_password = *new base::Regex(
      R"re((\b[a-z][a-z0-9+.-]*://[^/\s:@]*:)[^/\s@]+@)re", base::re::IGNORECASE);
  static const auto& query_secret = *new base::Regex(
      R"re(([?&](?:api[_-]?key|key|access[_-]?token|refresh[_-]?token|id[_-]?token|token|auth|client[_-]?secret|secret|password|passwd|sig|signature|code)=)[^&#\s"'<>]+)re",
      base::re::IGNORECASE);
  std::string out = key.sub(bearer.sub(text, "\\1 [hidden]"), "[hidden]");
  out = query_secret.sub(url_password.sub(out, "\\1[hidden]@"), "\\1[hidden]");
  KnownSecrets& secrets = known_secrets();
  std::lock_guard guard(secrets.lock);
  for (const std::string& secret : secrets.values) {
    if (out.find(secret) != std::string::npos) out = base::text::replace_all(out, secret, "[hidden]");
  }
  return out;
}

// The debug log never holds an API key or a token, whoever hands it a payload.
base::Json hide_secrets(const base::Json& value) {
  if (value.is_string()) return hide_secrets_in_text(value.get<std::string>());
  if (value.is_array()) {
    base::Json out = base::Json::array();
    for (const auto& item : value) out.push_back(hide_secrets(item));
    return out;
  }
  if (value.is_object()) {
    base::Json out = base::Json::object();
    for (const auto& [k, v] : value.items())
      out[k] = secret_key(k) && !v.is_null() ? base::Json("[hidden]") : hide_secrets(v);
    return out;
  }
  return value;
}

std::string render(const base::Json& payload) {
  if (payload.is_string()) return payload.get<std::string>();
  base::DumpOptions o;
  o.indent = 2;
  o.ensure_ascii = false;
  return base::dump(payload, o);
}

std::string stamp(double now) {
  long ms = std::clamp(static_cast<long>(std::floor((now - std::floor(now)) * 1000)), 0L, 999L);
  return base::format_local(now, "%m-%d %H:%M:%S") + fmt::format(".{:03d}", ms);
}

base::Json tool_names(const base::Json& tools) {
  base::Json names = base::Json::array();
  for (const auto& t : tools) {
    if (!t.is_object()) {
      names.push_back(nullptr);
    } else if (t.contains("name")) {
      names.push_back(t["name"]);
    } else if (t.contains("function") && t["function"].is_object() &&
               t["function"].contains("name")) {
      names.push_back(t["function"]["name"]);
    } else {
      names.push_back(t.value("type", base::Json(nullptr)));
    }
  }
  return names;
}

base::Json with_tool_names(const base::Json& body) {
  base::Json copy = body;
  if (copy.is_object() && copy.contains("tools") && copy["tools"].is_array())
    copy["tools"] = tool_names(copy["tools"]);
  return copy;
}

}  // namespace

std::filesystem::path DEBUG_PATH() { return base::files::home() / ".kelbrin_debug.log"; }
std::filesystem::path TRACE_PATH() { return base::files::home() / ".kelbrin_trace.jsonl"; }

bool debug_wanted(const char* kelbrin_debug) {
  return kelbrin_debug == nullptr || std::string_view(kelbrin_debug) != "0";
}

void hide_in_debug_log(std::string_view secret) {
  // A value this short would hide ordinary words too; no real key is.
  if (secret.size() < 8) return;
  KnownSecrets& secrets = known_secrets();
  std::lock_guard guard(secrets.lock);
  if (std::find(secrets.values.begin(), secrets.values.end(), secret) == secrets.values.end()) {
    secrets.values.emplace_back(secret);
  }
}

bool debug_on() { return debug_flag().load(); }

std::map<std::string, std::string> vimbry_debug_environment() {
  return {{"KELBRIN_DEBUG", debug_on() ? DEBUG_PATH().string() : std::string("0")}};
}
void set_debug(bool on) { debug_flag() = on; }

std::mutex& _TRACE_LOCK() {
  static std::mutex lock;
  return lock;
}

namespace detail {

base::Json unnest(const base::Json& payload, int depth) {
  if (payload.is_string()) {
    const std::string& text = payload.get_ref<const std::string&>();
    // Text nested in text nested in text could grow past any bound: deep down it stays text.
    if (depth < base::MAX_JSON_DEPTH && !text.empty() && (text[0] == '[' || text[0] == '{')) {
      if (auto parsed = base::try_parse_json(text)) return unnest(*parsed, depth);
    }
    return payload;
  }
  if (payload.is_array()) {
    base::Json out = base::Json::array();
    for (const auto& item : payload) out.push_back(unnest(item, depth + 1));
    return out;
  }
  if (payload.is_object()) {
    base::Json out = base::Json::object();
    for (const auto& [k, v] : payload.items()) out[k] = unnest(v, depth + 1);
    return out;
  }
  return payload;
}

}  // namespace detail

base::Json _logged(const base::Json& body) {
  base::Json copy = with_tool_names(body);
  if (copy.is_object() && copy.contains("response") && copy["response"].is_object())
    copy["response"] = with_tool_names(copy["response"]);
  return copy;
}

void debug(std::string_view head, const std::vector<base::Json>& payloads) {
  if (!debug_on()) return;
  std::string entry = stamp(base::clock().time()) + " " + hide_secrets_in_text(std::string(head)) + "\n";
  for (const auto& p : payloads) {
    // A value too deep to walk is named, never walked: the walk would exhaust the stack.
    if (!base::within_depth(p)) {
      entry += "[a value nested too deep to show]\n";
      continue;
    }
    base::Json shown = hide_secrets(detail::unnest(p));
    entry += (base::within_depth(shown) ? render(shown) : render(hide_secrets(p))) + "\n";
  }
  entry += "\n";
  try {
    std::lock_guard lock(_TRACE_LOCK());
    auto path = DEBUG_PATH();
    if (base::files::size_or_zero(path) > DEBUG_ROOM)
      std::filesystem::rename(path, path.string() + ".1");
    base::files::append(path, base::text::valid_utf8(entry), 0600);
  } catch (const std::exception& e) {
    base::log::failed("Debug log failed", e);
  }
}

void lap(std::vector<double>& times, std::string_view what) {
  double now = base::clock().monotonic();
  if (!times.empty()) {
    base::Json took = base::Json::object();
    took["ms"] = static_cast<long>(std::llround((now - times.back()) * 1000));
    took["since start ms"] = static_cast<long>(std::llround((now - times.front()) * 1000));
    debug("took " + std::string(what), {took});
  }
  times.push_back(now);
}

void trace(const base::Json& fields) {
  debug("trace", {fields});
  if (fields.contains("tool"))
    tally("tool");
  else if (fields.contains("model"))
    tally("chat");
  base::Json line = base::Json::object();
  line["ts"] = std::round(base::clock().time() * 1000) / 1000;
  for (const auto& [k, v] : fields.items()) line[k] = v;
  base::DumpOptions o;
  o.ensure_ascii = false;
  try {
    std::lock_guard lock(_TRACE_LOCK());
    auto path = TRACE_PATH();
    if (base::files::size_or_zero(path) > TRACE_ROOM) std::filesystem::remove(path);
    base::files::append(path, base::dump(line, o) + "\n", 0600);
  } catch (const std::exception& e) {
    base::log::failed("Tracing failed", e);
  }
}

}  // namespace core
