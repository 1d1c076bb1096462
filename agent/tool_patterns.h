#pragma once
// The patterns that read a chat message for the tools it asks for: each searched anywhere in
// the text, case-insensitive, compiled once and shared by every turn and thread.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/regex.h"

namespace agent {

// What a message asks about.
const base::Regex& HISTORY_ASKED();     // pages visited, bookmarks, downloads
const base::Regex& CATCH_UP_ASKED();    // what a chat got since the user last wrote
const base::Regex& READ_LATER_ASKED();  // the read-later list
const base::Regex& TIME_ASKED();        // time spent in apps
const base::Regex& TABS_ASKED();        // open browser tabs
const base::Regex& INBOX_ASKED();       // cleaning up the inbox
const base::Regex& DAY_ASKED();         // what the user did on a day
const base::Regex& TEXTS_ASKED();       // text messages (the Messages database)
const base::Regex& FEED_ASKED();        // a social feed
const base::Regex& BROWSER_ASKED();     // driving a browser
const base::Regex& CONTROL_ASKED();     // driving another application
const base::Regex& WORKFLOW_ASKED();    // files, attachments, drafts, notes
const base::Regex& EVENT_ASKED();       // a task that waits for something to happen
const base::Regex& GIT_ASKED();         // commits and repositories
const base::Regex& PROMISED_WORDS();    // promises, where commits are also meant
const base::Regex& MAC_ASKED();         // what happened on the Mac
const base::Regex& TASK_ASKED();        // scheduling
const base::Regex& DOC_EDIT_ASKED();    // editing a document in place

// The words of a topic whose tools a cloud model is sent at once when they are in the message.
// Its pattern is its patterns joined by "|", each after the first without its case flag; a
// text holds the topic's words when it holds any of them, so a text is read by each shared
// pattern only once (AskedIn).
struct TopicWords {
  std::string topic;
  std::vector<const base::Regex*> patterns;
  std::string pattern() const;
};

// Every topic's words, in the order the topics are tried.
const std::vector<TopicWords>& TOPIC_WORDS();

// Whether a text holds a pattern or a topic's words, each pattern searched at most once.
// One per text and thread.
class AskedIn {
 public:
  explicit AskedIn(std::string text);
  bool operator()(const base::Regex& pattern);
  bool operator()(const TopicWords& topic);

 private:
  std::string text_;
  std::unordered_map<const base::Regex*, bool> found_;
};

// For each built-in remote tool server, its address and the words that name its business.
const std::vector<std::pair<std::string, base::Regex>>& MCP_WORDS();

}  // namespace agent
