// The `say` program's stand-in: reads text aloud through espeak-ng.
//   say -v '?'                          the voices, one a line: name, locale, "#", a sample
//   say [-v voice] [-r rate] [--] text  speaks, and lasts as long as the speech does
// Text after `--` is never taken for an option; without text, standard input is read.
//
// The voices come from sim_dir()/voices.json, {"voices": [{"name": "...", "locale": "he_IL",
// "espeak": "<espeak-ng voice>"}]}, by default espeak-ng's English and Hebrew voices. Each
// reading goes into sim_dir()/say/<pid>.wav, and once it has played to its end it is recorded
// in sim_dir()/spoken.jsonl: {"voice": "<name or empty>", "text": "...", "wav": "<path>"}.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "platform/speech/microphone.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace {

struct Voice {
  std::string name;
  std::string locale;  // "en_US"
  std::string espeak;  // espeak-ng's voice
};

std::vector<Voice> voices() {
  auto table = platform::read_sim_object(platform::sim_dir() / "voices.json");
  auto listed = table.find("voices");
  if (listed == table.end() || !listed->is_array())
    return {{"English (America)", "en_US", "en-us"},
            {"English (Great Britain)", "en_GB", "en-gb"},
            {"Hebrew", "he_IL", "he"}};
  std::vector<Voice> out;
  for (const auto& v : *listed)
    if (v.is_object())
      out.push_back({v.value("name", std::string()), v.value("locale", std::string()),
                     v.value("espeak", std::string())});
  return out;
}

int list_voices() {
  for (const auto& v : voices()) {
    std::string sample = v.locale.rfind("he", 0) == 0 ? "שלום! שמי " + v.name + "."
                                                      : "Hello! My name is " + v.name + ".";
    std::printf("%s", fmt::format("{:<20} {:<8} # {}\n", v.name, v.locale, sample).c_str());
  }
  return 0;
}

double seconds_of(const std::filesystem::path& wav) {
  auto sound = platform::audio::read_wav(wav);
  if (!sound || !sound->format.valid()) return 0;
  return static_cast<double>(sound->samples.size()) / sound->format.channels /
         sound->format.sampleRate;
}

int speak(const std::optional<Voice>& voice, const std::string& rate, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path folder = platform::sim_dir() / "say";
  const fs::path wav = folder / (std::to_string(::getpid()) + ".wav");
  base::ProcessOptions options;
  options.argv = {"espeak-ng"};
  if (voice) options.argv.insert(options.argv.end(), {"-v", voice->espeak});
  if (!rate.empty()) options.argv.insert(options.argv.end(), {"-s", rate});
  options.argv.insert(options.argv.end(), {"-w", wav.string(), "--stdin"});
  try {
    base::files::make_private_dir(folder);
    auto made = base::run_process(options, text);
    if (!made.ok()) throw base::ProcessError(made.err);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "say: cannot speak: %s\n", e.what());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds_of(wav)));
  base::Json said{{"voice", voice ? voice->name : ""}, {"text", text}, {"wav", wav.string()}};
  try {
    base::files::append(platform::sim_dir() / "spoken.jsonl", base::dump(said) + "\n");
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("say", args);
  std::optional<std::string> voice_name;
  std::string rate;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-v" && i + 1 < args.size()) {
      voice_name = args[++i];
    } else if (a == "-r" && i + 1 < args.size()) {
      rate = args[++i];
    } else if (a.rfind("-", 0) == 0) {
      std::fprintf(stderr, "say: unknown option %s\n", a.c_str());
      return 1;
    } else {
      break;
    }
  }
  if (voice_name == "?") return list_voices();
  std::optional<Voice> voice;
  if (voice_name) {
    for (const auto& v : voices())
      if (v.name == *voice_name) voice = v;
    if (!voice) {
      std::fprintf(stderr, "Voice `%s' not found.\n", voice_name->c_str());
      return 1;
    }
  }
  std::string text;
  for (std::size_t j = i; j < args.size(); ++j) text += (j > i ? " " : "") + args[j];
  if (i >= args.size())
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return speak(voice, rate, text);
}
