#pragma once
// The scripted on-device model for tests that run the real helper program: while one lives,
// KELBRIN_FM_SCRIPT names its script file, and the helpers started meanwhile record beside it
// every request they answered. Header-only, so it pulls in nothing of the main program.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "base/files.h"
#include "base/json.h"

namespace testing {

class ModelScript {
 public:
  explicit ModelScript(std::filesystem::path dir) : dir_(std::move(dir)) {
    setenv("KELBRIN_FM_SCRIPT", (dir_ / "script.json").c_str(), 1);
    play(base::Json::array());
  }
  ~ModelScript() { unsetenv("KELBRIN_FM_SCRIPT"); }
  ModelScript(const ModelScript&) = delete;
  ModelScript& operator=(const ModelScript&) = delete;

  // The model's turns (and other script keys) for every helper started from now on.
  void play(const base::Json& turns, base::Json script = base::Json::object()) const {
    script["turns"] = turns;
    script["record"] = (dir_ / "requests.jsonl").string();
    base::files::write_atomic(dir_ / "script.json", base::dump(script));
  }
  // Every request recorded so far, one JSON line each.
  std::string recorded() const { return base::files::read(dir_ / "requests.jsonl").value_or(""); }

 private:
  std::filesystem::path dir_;
};

}  // namespace testing
