#pragma once
// The scripts the `osascript` stand-in understands. The program only ever runs fixed scripts,
// each starting with a comment line that names it ("-- administrator shell"); the stand-in
// finds the script's handler by that name and leaves the rest of the text to it.
//
// A handler prints what osascript would and gives its exit status. To script one more
// application, add a file of handlers beside this one and its names to the table in main.cpp.
#include <string>
#include <vector>

namespace osascript {

struct Script {
  std::string name;               // the first line's comment
  std::string body;               // the lines after it
  std::string text;               // the whole script, as given
  std::vector<std::string> args;  // what follows the script on the command line (`on run argv`)
};

// Reports a script error the way osascript does, on stderr, and gives its status (1).
int execution_error(const Script& script, const std::string& message, int number);

// "-- administrator shell": `do shell script "<command>" with administrator privileges`. The
// simulated Mac's password prompt answers as sim_dir()/osascript.json says:
// {"administrator": "allow"} (the default) runs the command, "cancel" is the user cancelling.
int administrator_shell(const Script& script);

// "-- notes search": the first 10 notes whose name or text holds the one argument (every note
// when it is empty), each "<name>\t<date>\t<text>" and the character 30; a locked note's text
// is "(locked)", any other is cut at 1500 characters. The notes are sim_dir()/notes.json's.
int notes_search(const Script& script);

}  // namespace osascript
