#pragma once
// The dispatcher of one chat turn: every tool call the model makes runs through it, to the
// turn's own handler of that name or, for a name without one, to a single tool run in the
// on-device helper. Around each call it keeps the turn's tool notes, writes the trace and the
// action log, and saves the chat so far, so that a turn the program does not live to finish
// reopens with what it did.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/tool_offer.h"
#include "agent/tool_types.h"
#include "agent/turn_context.h"
#include "base/guarded.h"
#include "base/json.h"
#include "base/regex.h"
#include "core/controller.h"

namespace agent {

// The turn's working records that its tool threads write side by side.
class TurnRecords {
 public:
  // One line per tool call: name, arguments and result, each cut.
  void note(std::string line);
  std::vector<std::string> used() const { return used_.get(); }
  // The notes joined by line breaks and cut to NOTES_ROOM.
  std::string notes() const;
  std::vector<std::string> checkpointed() const { return checkpointed_.get(); }
  // The last reply-so-far text passed on.
  void show(const std::string& text) { shown_.set(text); }
  std::string shown() const { return shown_.get(); }

  // Runs save (a checkpoint of the chat so far) unless the turn has closed, and records the
  // tool's name when it saved. Closing waits for a save under way, so no checkpoint of a
  // closed turn lands after the turn's own save.
  void checkpoint(const std::string& tool, const std::function<bool()>& save);
  void close();
  bool closed() const;

 private:
  base::Guarded<std::vector<std::string>> used_;
  base::Guarded<std::vector<std::string>> checkpointed_;
  base::Guarded<std::string> shown_;
  mutable std::mutex saving_;
  bool closed_ = false;  // guarded by saving_
};

// What the dispatcher works for. Everything is shared: a call that Esc abandoned runs on to
// its end, and what it touches must outlive the turn.
struct Dispatched {
  std::shared_ptr<const TurnContext> turn;
  std::shared_ptr<TurnTools> tools;  // the handler table and the tools offered
  std::shared_ptr<TurnRecords> records;
  std::shared_ptr<core::TextControl> control;
  std::shared_ptr<const core::ChatTurns> chat;  // the open chat's turns when the turn began
  std::string typed;                            // the user's message as typed
};

// The turn's run_tool. A handler that raises gives "Failed: " and its message as the result
// (noted and traced as a failure); Cancelled is raised on and stops the reply.
RunTool dispatcher(Dispatched d);

// A tool's text that tells a failure: it opens, after blanks and in any case, with "failed",
// "could not" or "couldn't" as whole words, or with "not made:". Match it at the start.
const base::Regex& TOOL_FAILED();

// The tool note of one call: name(arguments as JSON, cut to 300) → result, cut to NOTE_ROOM.
std::string note_line(const std::string& name, const base::Json& arguments, const std::string& result);

}  // namespace agent
