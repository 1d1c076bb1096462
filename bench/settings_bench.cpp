// The settings reads the key handler makes on every key and every word end, against the file
// read whole on a cold start.
#include <benchmark/benchmark.h>

#include "core/settings.h"
#include "testing/fixtures/temp_home.h"

namespace {

// A home holding a settings file as a user's Settings window leaves it.
class SavedHome {
 public:
  SavedHome() {
    core::drop_caches();
    core::save_config(base::Json{{"english_apps", base::Json{"Terminal", "iTerm2", "Xcode"}},
                                 {"dictionary", base::Json{"Orvessa", "שלום"}}});
  }
  ~SavedHome() { core::drop_caches(); }

 private:
  testing::TempHome home_;
};

void BM_SettingsCached(benchmark::State& state) {
  SavedHome home;
  core::settings();
  for (auto _ : state) benchmark::DoNotOptimize(core::settings()->at("auto_spell"));
}
BENCHMARK(BM_SettingsCached);

void BM_IsEnglishAppCached(benchmark::State& state) {
  SavedHome home;
  core::is_english_app("Safari", "");
  for (auto _ : state) benchmark::DoNotOptimize(core::is_english_app("Safari", "Message body"));
}
BENCHMARK(BM_IsEnglishAppCached);

void BM_LoadConfigFromFile(benchmark::State& state) {
  SavedHome home;
  for (auto _ : state) benchmark::DoNotOptimize(core::load_config());
}
BENCHMARK(BM_LoadConfigFromFile);

}  // namespace
