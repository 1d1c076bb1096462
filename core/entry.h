#pragma once
// Orvessa's entry point: what the process is (the script runner, the embedding child or the
// application) and the application's start-up.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/features.h"
#include "core/services.h"

namespace core {

class TextControl;

struct Startup {
  Services services;
  Features features;
  // The back end, made on the main thread before any other thread starts; none leaves the
  // one already set (without one the application cannot start).
  std::shared_ptr<Backend> backend;
  // The running executable; a development run keeps its terminal, a run from the bundle
  // writes to the capped log.
  std::filesystem::path executable;
  // Whether start-up takes the process's standard streams over (the capped log, the noise
  // filter); a host that runs start-up inside itself, such as a test program, keeps them.
  bool take_streams = true;
};

// What loading the core does in every mode, before the command line is read.
void load_core(const Services& services);

// Loads the core, then: "--python" anywhere runs the script after it; else "--embed"
// anywhere serves embeddings; else the application starts. Returns the exit status.
int entry(const std::vector<std::string>& args, Startup startup);

// The application's start-up; returns when the menu-bar application quits.
int main(Startup& startup);

}  // namespace core
