#pragma once
// Dictation and meeting transcription: the microphone heard by one analyzer per language until
// standard input ends, then the recognisers finish what they heard, within a time limit.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/speech.h"
#include "vimbry/heard.h"

namespace vimbry {

// One language's listening: its input stream, its analyzer and the thread that hands its
// results to Heard.
struct ListeningRun {
  std::string code;
  std::shared_ptr<platform::speech::SpeechModule> module;
  std::shared_ptr<platform::speech::AnalyzerInputStream> input;
  std::unique_ptr<platform::speech::SpeechAnalyzer> analyzer;
  std::thread results;
};

// Starts the thread that reads the module's results into heard; an error ends only it.
void startResults(ListeningRun& run, Heard& heard);

// Seconds the recognisers get to finish after standard input ends.
inline constexpr double DICTATION_FINISH_LIMIT = 3;
inline constexpr double MEETING_FINISH_LIMIT = 15;

// Once standard input has ended and the microphone is stopped: closes each run's input, waits
// for its analyzer and its results, and ends with status 0, a dictation after one last line.
// A watchdog on the process clock ends the same way when the limit passes first. end is the
// process's exit; it is called once.
void finishRuns(std::vector<ListeningRun>& runs, Heard& heard, bool meeting,
                const std::function<void(int status)>& end);

// --dictate and --meeting: runs until standard input ends, then ends the process.
[[noreturn]] void dictate();

}  // namespace vimbry
