// The program's start-up as at a first launch: the real Orvessa, built beside this benchmark, in
// a fresh home, held to one processor so that other cores cannot hide what its threads cost.
// Timed in processor time (all its threads together) to the points its log marks: each
// language's "Spell checker ...: corrects from now", then the whole start-up, the time at which
// it falls quiet. Beside them, the same run's anchors: hunspell's own load of each dictionary on
// that processor, and a bare program's start.
//
// Targets: to English corrections < 0.15 s, to Hebrew < 0.5 s, the whole start-up < 0.6 s; at
// rest < 120 MB resident, at its peak < 160 MB.
#include <benchmark/benchmark.h>
#include <hunspell/hunspell.hxx>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "base/temporary_folder.h"
#include "vimbry_binary.h"

namespace {

using namespace std::chrono_literals;

// The processors this benchmark may run on: the program gets the last, the benchmark itself
// the others, so that its reading of the program's log takes none of the program's time.
struct Processors {
  cpu_set_t all;
  int program = -1;
  cpu_set_t others;
};
Processors processors() {
  Processors p;
  CPU_ZERO(&p.all);
  sched_getaffinity(0, sizeof p.all, &p.all);
  p.others = p.all;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &p.all)) {
      p.program = cpu;
      break;
    }
  if (CPU_COUNT(&p.all) > 1) CPU_CLR(p.program, &p.others);
  return p;
}
void run_on(const cpu_set_t& cpus) { sched_setaffinity(0, sizeof cpus, &cpus); }
void run_on(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  run_on(one);
}

double clock_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM").
double status_mb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// The processor time of the children the program has waited for (its helpers), from
// /proc/<pid>/stat: in clock ticks, so to the hundredth of a second.
double waited_children_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto after_name = all.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(all.substr(after_name + 2));
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
  // Counted from the state, the third field: cutime is the 16th, cstime the 17th.
  if (f.size() < 15) return 0;
  return (std::stod(f[13]) + std::stod(f[14])) / double(sysconf(_SC_CLK_TCK));
}

// hunspell's load of one dictionary, in this thread's processor time on the program's processor.
double hunspell_load_seconds(const std::string& name, const Processors& p) {
  run_on(p.program);
  const std::string base = "/usr/share/hunspell/" + name;
  const double start = clock_seconds(CLOCK_THREAD_CPUTIME_ID);
  std::optional<Hunspell> hunspell(std::in_place, (base + ".aff").c_str(), (base + ".dic").c_str());
  const double loaded = clock_seconds(CLOCK_THREAD_CPUTIME_ID) - start;
  hunspell.reset();
  run_on(p.all);
  return loaded;
}

// A program that does nothing, started and waited for on the program's processor: the median
// of a few starts.
double bare_start_seconds(const Processors& p) {
  run_on(p.program);
  base::ProcessOptions o;
  o.argv = {"true"};
  std::vector<double> starts;
  for (int i = 0; i < 9; ++i) {
    const double before = children_cpu_seconds();
    base::run_process(o);
    starts.push_back(children_cpu_seconds() - before);
  }
  run_on(p.all);
  std::nth_element(starts.begin(), starts.begin() + starts.size() / 2, starts.end());
  return starts[starts.size() / 2];
}

struct Start {
  double english = 0, hebrew = 0, whole = 0, helpers = 0;  // processor seconds
  double english_wall = 0, hebrew_wall = 0;               // seconds
  double resting_mb = 0, peak_mb = 0;
};

// One launch, read to the point where the program falls quiet: its processor time grows by
// under a millisecond in QUIET.
std::optional<Start> start_once(const std::string& program, const Processors& p,
                                std::string& error) {
  constexpr auto QUIET = 500ms, STEP = 25ms;
  constexpr double QUIET_SECONDS = 0.001;
  base::files::TemporaryFolder home(std::filesystem::temp_directory_path(), "orvessa-start-");
  base::ProcessOptions o;
  o.argv = {program};
  o.env_set["HOME"] = home.path().string();
  o.merge_stderr = true;  // the log's lines come on standard error
  run_on(p.program);
  const auto started = std::chrono::steady_clock::now();
  base::Child child(o);  // its standard input stays open: no keys, and it never ends by itself
  run_on(p.others);
  clockid_t cpu;
  if (clock_getcpuclockid(child.pid(), &cpu) != 0) {
    error = "cannot read the program's processor time";
    return std::nullopt;
  }
  auto wall = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  Start s;
  bool english = false, hebrew = false;
  while (!english || !hebrew) {
    const auto line = child.read_line(60);
    if (!line) {
      error = "the program ended or went silent before both languages corrected";
      return std::nullopt;
    }
    if (line->starts_with("Spell checker en_US: corrects")) {
      s.english = clock_seconds(cpu);
      s.english_wall = wall();
      english = true;
    } else if (line->starts_with("Spell checker he_IL: corrects")) {
      s.hebrew = clock_seconds(cpu);
      s.hebrew_wall = wall();
      hebrew = true;
    }
  }
  double last = clock_seconds(cpu);
  for (auto quiet_since = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - quiet_since < QUIET;) {
    std::this_thread::sleep_for(STEP);
    const double now = clock_seconds(cpu);
    if (now - last >= QUIET_SECONDS) {
      quiet_since = std::chrono::steady_clock::now();
      last = now;
    }
    if (wall() > 60) {
      error = "the program never fell quiet";
      return std::nullopt;
    }
  }
  s.whole = last;
  s.helpers = waited_children_seconds(child.pid());
  s.resting_mb = status_mb(child.pid(), "VmRSS");
  s.peak_mb = status_mb(child.pid(), "VmHWM");
  child.kill();
  child.wait(10);
  return s;
}

void BM_ProgramStart(benchmark::State& state) {
  const std::string program = bench::builtProgram("app/Orvessa");
  if (program.empty()) {
    state.SkipWithError("build the Orvessa target first");
    return;
  }
  const Processors p = processors();
  Start sum;
  for (auto _ : state) {
    std::string error;
    const auto s = start_once(program, p, error);
    if (!s) {
      state.SkipWithError(error.c_str());
      return;
    }
    sum.english += s->english, sum.hebrew += s->hebrew, sum.whole += s->whole;
    sum.helpers += s->helpers;
    sum.english_wall += s->english_wall, sum.hebrew_wall += s->hebrew_wall;
    sum.resting_mb += s->resting_mb, sum.peak_mb += s->peak_mb;
  }
  run_on(p.all);
  auto each = [](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["cpu_s_to_english"] = each(sum.english);
  state.counters["cpu_s_to_hebrew"] = each(sum.hebrew);
  state.counters["cpu_s_whole"] = each(sum.whole);
  state.counters["cpu_s_helpers_waited"] = each(sum.helpers);
  state.counters["wall_s_to_english"] = each(sum.english_wall);
  state.counters["wall_s_to_hebrew"] = each(sum.hebrew_wall);
  state.counters["resting_MB"] = each(sum.resting_mb);
  state.counters["peak_MB"] = each(sum.peak_mb);
  state.counters["anchor_cpu_s_hunspell_en"] = hunspell_load_seconds("en_US", p);
  state.counters["anchor_cpu_s_hunspell_he"] = hunspell_load_seconds("he_IL", p);
  state.counters["anchor_cpu_s_bare_start"] = bare_start_seconds(p);
}
BENCHMARK(BM_ProgramStart)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
