#include "agent/mcp_choice.h"

#include <algorithm>
#include <future>
#include <unordered_map>

#include <fmt/format.h>

#include "agent/apple_helper.h"
#include "agent/tool_patterns.h"
#include "agent/tool_topics.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "core/worker.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

// Only this many of a server's tool names are put to the on-device model.
constexpr std::size_t NAMES_ASKED = 20;

std::string singular(std::string word) {
  if (text::length(word) > 2 && word.back() == 's') word.pop_back();
  return word;
}

std::string message_and_previous(const std::string& message, const std::string& previous) {
  return message + "\n" + previous;
}

bool shares_word(const std::vector<std::string>& words, const std::set<std::string>& word_set) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return word_set.count(w) > 0; });
}

// The built-in server's business words, or none for a server the user added.
const base::Regex* business_words(const std::string& url) {
  for (const auto& [address, pattern] : MCP_WORDS())
    if (address == url) return &pattern;
  return nullptr;
}

std::string tool_name(const ToolSpec& tool) { return tool.value("name", ""); }

// The part of a remote tool's name before the first "__".
std::string server_of(const std::string& name) { return name.substr(0, name.find("__")); }

// The tool's own name on its server: after the last "__".
std::string own_name(const std::string& name) {
  const std::size_t last = name.rfind("__");
  return last == std::string::npos ? name : name.substr(last + 2);
}

std::vector<ToolSpec> required_only(std::vector<ToolSpec> tools) {
  for (ToolSpec& tool : tools) tool = _required_only(tool);
  return tools;
}

bool needed(const std::string& message, const std::string& server, const std::vector<std::string>& names,
            double limit) {
  const std::vector<std::string> asked(names.begin(), names.begin() + std::min(names.size(), NAMES_ASKED));
  const std::string prompt =
      fmt::format(fmt::runtime(NEEDS_SERVER_PROMPT), message, server, text::join(asked, ", "));
  std::string reply;
  try {
    reply = apple_run({}, prompt, limit);
  } catch (const std::exception& e) {
    reply = e.what();
    core::debug("Needs the " + server + " MCP server? (counted yes)", {prompt, reply});
    return true;
  }
  core::debug("Needs the " + server + " MCP server?", {prompt, reply});
  return text::lower(text::strip(reply)).rfind("yes", 0) == 0;
}

}  // namespace

std::set<std::string> word_tokens(const std::string& text_in) {
  static const base::Regex token(R"(\w+)");
  std::set<std::string> tokens;
  const std::string lowered = text::lower(text_in);
  for (const base::Match& m : token.find_all(lowered)) tokens.insert(m.group());
  return tokens;
}

std::set<std::string> word_set(const std::set<std::string>& tokens) {
  std::set<std::string> words;
  for (const std::string& token : tokens)
    if (text::length(token) >= 3) words.insert(singular(token));
  return words;
}

std::vector<std::string> name_words(const std::string& name) {
  static const base::Regex word("[A-Z]?[a-z0-9]{2,}");
  const std::string spaced = text::replace_all(name, "_", " ");
  std::vector<std::string> words;
  for (const base::Match& m : word.find_all(spaced)) words.push_back(singular(text::lower(m.group())));
  return words;
}

bool names_business(const std::string& url, const std::string& message) {
  const base::Regex* business = business_words(url);
  return business != nullptr && business->contains(message);
}

std::vector<mcp::Server> chat_servers(const Json& config, const std::set<std::string>& off) {
  std::vector<mcp::Server> servers;
  const auto found = config.find("mcp_servers");
  if (found == config.end() || !found->is_array()) return servers;
  for (const Json& entry : *found) {
    if (!entry.is_object()) continue;
    mcp::Server server{entry.value("name", ""), entry.value("url", "")};
    if (server.url.empty() || off.count("mcp:" + server.url)) continue;
    servers.push_back(std::move(server));
  }
  return servers;
}

std::vector<mcp::Server> _mcp_now(const std::vector<mcp::Server>& servers, const std::string& message,
                                  const std::string& previous, bool cloud) {
  const std::string both = message_and_previous(message, previous);
  const std::string lowered = text::lower(both);
  const std::set<std::string> tokens = word_tokens(both);
  const std::set<std::string> words = word_set(tokens);
  std::vector<mcp::Server> now;
  for (const mcp::Server& server : servers) {
    const std::string name = text::lower(server.name);
    bool named = tokens.count(text::lower(mcp::slug(server.name))) > 0 ||
                 (!name.empty() && lowered.find(name) != std::string::npos) ||
                 names_business(server.url, message);
    if (!named && !cloud) {
      const std::vector<std::string> known = mcp::known(server.url);
      named = known.empty() || std::any_of(known.begin(), known.end(), [&](const std::string& tool) {
                return shares_word(name_words(tool), words);
              });
    }
    if (named) now.push_back(server);
  }
  return now;
}

std::set<std::string> _needs_servers(const std::string& message,
                                     const std::map<std::string, std::vector<std::string>>& servers,
                                     double limit) {
  std::vector<std::pair<std::string, std::future<bool>>> checks;
  for (const auto& [server, names] : servers)
    checks.emplace_back(server, std::async(std::launch::async, needed, message, server, names, limit));
  std::set<std::string> yes;
  for (auto& [server, check] : checks)
    if (check.get()) yes.insert(server);
  return yes;
}

std::vector<ToolSpec> _apple_mcp(const std::vector<ToolSpec>& offered, const std::string& message,
                                 const std::string& previous) {
  if (offered.size() <= APPLE_MCP_TOOLS) return required_only(offered);
  const std::set<std::string> tokens = word_tokens(message_and_previous(message, previous));
  const std::set<std::string> words = word_set(tokens);
  const auto words_of = [](const ToolSpec& tool) {
    const std::vector<std::string> all = name_words(text::replace_all(tool_name(tool), "__", " "));
    return std::set<std::string>(all.begin(), all.end());
  };

  std::vector<ToolSpec> picked;
  for (const ToolSpec& tool : offered)
    if (tokens.count(text::lower(server_of(tool_name(tool))))) picked.push_back(tool);
  if (picked.empty()) {
    std::map<std::string, std::vector<std::string>> servers;  // of the tools that share a word
    for (const ToolSpec& tool : offered) {
      const std::set<std::string> own = words_of(tool);
      if (std::any_of(own.begin(), own.end(), [&](const std::string& w) { return words.count(w) > 0; }))
        servers.emplace(server_of(tool_name(tool)), std::vector<std::string>{});
    }
    for (const ToolSpec& tool : offered) {
      const auto server = servers.find(server_of(tool_name(tool)));
      if (server != servers.end()) server->second.push_back(own_name(tool_name(tool)));
    }
    const std::set<std::string> yes = _needs_servers(message, servers);
    for (const ToolSpec& tool : offered) {
      const std::set<std::string> own = words_of(tool);
      const bool shares = std::any_of(own.begin(), own.end(), [&](const std::string& w) { return words.count(w) > 0; });
      if (shares && yes.count(server_of(tool_name(tool)))) picked.push_back(tool);
    }
  }

  // A word that many picked tools carry tells them apart less than a rare one.
  std::vector<std::set<std::string>> picked_words;
  std::unordered_map<std::string, int> carried;
  for (const ToolSpec& tool : picked) {
    picked_words.push_back(words_of(tool));
    for (const std::string& w : picked_words.back()) ++carried[w];
  }
  std::vector<std::pair<double, std::size_t>> ranked;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    double score = 0;
    for (const std::string& w : picked_words[i])
      if (words.count(w)) score += 1.0 / carried[w];
    ranked.emplace_back(score, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ToolSpec> best;
  for (std::size_t i = 0; i < ranked.size() && best.size() < APPLE_MCP_TOOLS; ++i)
    best.push_back(_required_only(picked[ranked[i].second]));
  return best;
}

std::vector<ToolSpec> apple_remote_tools(const mcp::Offer& listed, const std::string& message,
                                         const std::string& previous) {
  std::vector<ToolSpec> tools = _apple_mcp(listed.specs, message, previous);
  for (ToolSpec& tool : tools) {
    const auto entry = listed.run.find(tool_name(tool));
    if (entry != listed.run.end() && names_business(entry->second.url, message)) tool = replacing_web(tool);
  }
  return tools;
}

mcp::Offer list_servers(const std::vector<mcp::Server>& servers) {
  mcp::Offer offer = mcp::tools(servers);
  for (const auto& [name, why] : offer.failed) {
    const std::string line = "MCP server " + name + " left out: " + why;
    base::log::line(line);
    core::debug(line);
  }
  return offer;
}

McpForMessage mcp_for_message(const std::vector<mcp::Server>& servers, const std::string& message,
                              const std::string& previous, bool cloud,
                              const std::shared_ptr<base::Event>& cancel) {
  McpForMessage out;
  if (servers.empty()) return out;
  out.now = _mcp_now(servers, message, previous, cloud);
  if (cloud) {
    for (const mcp::Server& server : servers) {
      const bool listed = std::any_of(out.now.begin(), out.now.end(),
                                      [&](const mcp::Server& s) { return s.url == server.url && s.name == server.name; });
      if (!listed) out.lazy.emplace_back(mcp::slug(server.name), server);
    }
  }
  if (out.now.empty()) return out;
  std::optional<mcp::Offer> listed = core::wait_for(cancel, [now = out.now] { return list_servers(now); });
  if (!listed) return out;  // Esc: no tools
  out.listed = std::move(*listed);
  if (!out.listed.failed.empty()) {
    std::vector<std::string> failures;
    for (const auto& [name, why] : out.listed.failed) failures.push_back(name + " (" + why + ")");
    out.note = "\n\nMCP servers the user turned on but whose tools are missing: " + text::join(failures, "; ") +
               ". Asked to use one, tell the user this instead of doing it another way.";
  }
  return out;
}

}  // namespace agent
