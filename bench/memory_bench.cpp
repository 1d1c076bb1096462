// The message memory at the sizes years of use give it: messages of realistic length in 5,000
// chats with as many people, each with a 768-wide half-float vector. Every benchmark runs at
// each size in MEMORY_BENCH_ROWS (a comma-separated list; 30,000, 100,000 and 300,000 rows
// unless set), each size a database of its own, with its anchors timed in the same run: a flat
// scan of the same vectors in memory, and SQLite's own queries of the plain search.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/elapsed.h"
#include "bench/lasting_home.h"
#include "memory/memory.h"
#include "memory/half_vectors.h"
#include "memory/store.h"
#include "memory/vector_blocks.h"

namespace {

constexpr int CHATS = 5'000;  // one person each; a tenth of them groups
constexpr int WIDTH = 768;
constexpr const char* MODEL = "bench-model";

// Words of one language ranked by frequency: the most common real words first, then a long
// tail of made-up words, drawn by Zipf's law as words of real messages are.
struct Language {
  std::vector<std::string> words;
  std::discrete_distribution<std::size_t> pick;

  Language(std::vector<std::string> common, const std::vector<std::string>& letters, std::mt19937& rng,
           int tail) {
    words = std::move(common);
    std::uniform_int_distribution<int> length(3, 9);
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    for (int i = 0; i < tail; ++i) {
      std::string w;
      for (int n = length(rng); n > 0; --n) w += letters[letter(rng)];
      words.push_back(w);
    }
    std::vector<double> weights;
    for (std::size_t r = 0; r < words.size(); ++r) weights.push_back(1.0 / static_cast<double>(r + 1));
    pick = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }
};

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text + " ") {
    if (c == ' ') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

Language& english(std::mt19937& rng) {
  static Language l(
      split_words("the to and you i a it is that of in for me on my we be have this your do so "
                  "are not with at was just can will but get what all if know about up out there "
                  "they be one like he she time good no yes ok thanks please tomorrow today "
                  "meeting call send back when see let think need going now here how did"),
      {"a", "e", "i", "o", "u", "b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s",
       "t", "v", "w", "y", "th", "sh", "ch", "st", "er", "in", "an", "on"},
      rng, 20000);
  return l;
}

Language& hebrew(std::mt19937& rng) {
  static Language l(
      split_words("את של על זה לא אני מה יש עם אבל כן גם הוא היא אם רק כל אז מחר היום תודה "
                  "בסדר עכשיו פגישה שלום אולי טוב צריך אפשר בבית לעבודה הילדים ערב"),
      {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ",
       "ק", "ר", "ש", "ת", "ם", "ן", "ך"},
      rng, 12000);
  return l;
}

// A chat message: mostly a few words, now and then a long one; English or Hebrew.
std::string sentence(std::mt19937& rng) {
  Language& language = std::bernoulli_distribution(0.7)(rng) ? english(rng) : hebrew(rng);
  std::geometric_distribution<int> extra(0.08);
  int n = std::min(2 + extra(rng), 150);
  std::string text;
  for (int i = 0; i < n; ++i) {
    if (!text.empty()) text += ' ';
    text += language.words[language.pick(rng)];
  }
  return text;
}

// People's names as chats and senders show them: most in Latin letters, some in Hebrew.
std::vector<std::string> people(std::mt19937& rng) {
  const auto latin_first = split_words(
      "Dana Noa David Michael Sarah Daniel Yael Tom Ron Maya Adam Rachel Chaim Alex Lior Tal Gal "
      "Omer Shira Avi Eli Yosef Hannah Ben Emma Olivia Liam Noah James Sophia Mia Lucas Ethan Ava "
      "Isabella Jacob Chloe Nathan Leah Ruth Miriam Tamar Itai Yoav Amit Roni Shai Eden Neta");
  const auto latin_last = split_words(
      "Cohen Levi Mizrahi Peretz Biton Dahan Friedman Katz Azoulay Shapiro Goldberg Smith Johnson "
      "Brown Miller Davis Wilson Taylor Anderson Thomas Moore Martin Jackson White Harris Clark "
      "Lewis Walker Young Allen King Wright Scott Green Baker Adams Nelson Hill Campbell Mitchell");
  const auto hebrew_first = split_words(
      "דנה נועה דוד מיכאל שרה דניאל יעל תום רון מאיה אדם רחל חיים ליאור טל גל עומר שירה אבי אלי "
      "יוסף חנה בן תמר איתי יואב עמית רוני שי עדן נטע מרים רות לאה");
  const auto hebrew_last = split_words(
      "כהן לוי מזרחי פרץ ביטון דהן פרידמן כץ אזולאי שפירא גולדברג אברהם חדד גבאי עמר יוסף");
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;
  while (names.size() < CHATS) {
    bool hebrew = std::bernoulli_distribution(0.3)(rng);
    const auto& first = hebrew ? hebrew_first : latin_first;
    const auto& last = hebrew ? hebrew_last : latin_last;
    std::string name = first[rng() % first.size()] + " " + last[rng() % last.size()];
    if (!taken.insert(name).second) name += " " + std::to_string(names.size());  // a namesake
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

std::vector<double> unit_vector(std::mt19937& rng) {
  std::normal_distribution<double> normal;
  std::vector<double> v(WIDTH);
  double norm = 0;
  for (auto& x : v) {
    x = normal(rng);
    norm += x * x;
  }
  for (auto& x : v) x /= std::sqrt(norm);
  return v;
}

// One database of `rows` messages, in a temporary home of its own removed at exit; HOME points
// at it while a benchmark of its size runs.
struct BenchMemory {
  bench::LastingHome home{"memory-bench"};
  std::mt19937 rng{7};
  int serial = 0;
  std::vector<std::string> persons = people(rng);
  // Some chats are busy, most quiet.
  std::discrete_distribution<int> chat = [] {
    std::vector<double> weights;
    for (int c = 0; c < CHATS; ++c) weights.push_back(1.0 / (c + 10));
    return std::discrete_distribution<int>(weights.begin(), weights.end());
  }();

  explicit BenchMemory(int rows) {
    for (int done = 0; done < rows; done += 1000) memory::add(new_rows(std::min(1000, rows - done)));
    for (auto pending = memory::unembedded(2000); !pending.empty(); pending = memory::unembedded(2000)) {
      std::vector<std::pair<std::int64_t, std::optional<memory::Vector>>> vectors;
      for (const auto& [id, text] : pending) vectors.emplace_back(id, memory::Vector{MODEL, unit_vector(rng)});
      memory::set_vectors(vectors);
    }
  }

  // Messages of the chats: a third the user's own, the rest received; in a group (every tenth
  // chat) from any of its people, else from the chat's one person.
  std::vector<memory::MessageRow> new_rows(int n) {
    std::vector<memory::MessageRow> rows;
    for (int i = 0; i < n; ++i, ++serial) {
      int c = chat(rng);
      bool group = c % 10 == 0;
      std::string channel = group ? "Group " + persons[c] : persons[c];
      bool sent = std::bernoulli_distribution(0.33)(rng);
      std::string sender = sent ? "" : group ? persons[rng() % persons.size()] : persons[c];
      rows.push_back({c % 3 ? "WhatsApp" : "Telegram", channel, sender, sent ? "sent" : "received",
                      sentence(rng) + " #" + std::to_string(serial), 1.7e9 + serial, nullptr});
    }
    return rows;
  }
};

// The memory of a benchmark's size, made at its first use and entered.
BenchMemory& bench_memory(const benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<BenchMemory>> made;
  auto& m = made[state.range(0)];
  if (!m) m = std::make_unique<BenchMemory>(static_cast<int>(state.range(0)));
  m->home.enter();
  return *m;
}

std::vector<std::int64_t> bench_sizes() {
  const char* listed = std::getenv("MEMORY_BENCH_ROWS");
  std::string text = listed && *listed ? listed : "30000,100000,300000";
  std::vector<std::int64_t> sizes;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t comma = std::min(text.find(',', at), text.size());
    sizes.push_back(std::stoll(text.substr(at, comma - at)));
    at = comma + 1;
  }
  return sizes;
}

void at_every_size(benchmark::internal::Benchmark* b) {
  for (auto rows : bench_sizes()) b->Arg(rows);
}

// The word search as SQLite runs the plain query of a question: every term, bm25 order.
void plain_word_query(const std::string& question) {
  memory::Connection db;
  memory::Statement st = db.prepare(
      "SELECT rowid FROM messages_fts WHERE messages_fts MATCH ?1 ORDER BY bm25(messages_fts) LIMIT 50");
  st.bind(1, memory::_terms(question));
  std::size_t n = 0;
  while (st.step()) ++n;
  benchmark::DoNotOptimize(n);
}

// Times each question's search, and beside it SQLite's plain query of the same question.
void word_search(benchmark::State& state, const std::vector<std::string>& questions) {
  double plain_total = 0, search_total = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& question = questions[i++ % questions.size()];
    plain_total += bench::seconds_of([&] { plain_word_query(question); });
    double took = bench::seconds_of([&] { benchmark::DoNotOptimize(memory::search(question)); });
    search_total += took;
    state.SetIterationTime(took);
  }
  state.counters["plain_ms"] = plain_total / static_cast<double>(state.iterations()) * 1000;
  state.counters["x_plain"] = search_total / plain_total;
}

// What recall asks: two or three of a question's less common words.
void BM_MemoryWordSearch(benchmark::State& state) {
  auto& m = bench_memory(state);
  std::vector<std::string> questions;
  std::uniform_int_distribution<std::size_t> rank(500, 5000);
  for (int i = 0; i < 20; ++i) {
    Language& language = i % 3 ? english(m.rng) : hebrew(m.rng);
    questions.push_back(language.words[rank(m.rng)] + " " + language.words[rank(m.rng)] +
                        (i % 2 ? " " + language.words[rank(m.rng)] : ""));
  }
  word_search(state, questions);
}
BENCHMARK(BM_MemoryWordSearch)->Apply(at_every_size)->UseManualTime()->Unit(benchmark::kMillisecond);

// A question typed as it is, common words and all: the trigram lists are at their longest.
void BM_MemoryWordSearchCommonWords(benchmark::State& state) {
  bench_memory(state);
  word_search(state, {"what did they say about the meeting tomorrow", "מה אמרו על הפגישה מחר בבית",
                      "what was that about"});
}
BENCHMARK(BM_MemoryWordSearchCommonWords)->Apply(at_every_size)->UseManualTime()->Unit(benchmark::kMillisecond);

double process_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The anchor of the meaning search: the same vectors one after another in memory, scored on
// one thread and the best 50 kept, as the search keeps them.
struct FlatVectors {
  std::vector<unsigned char> halves;
  std::vector<std::int64_t> ids;

  FlatVectors() {
    memory::Connection db;
    memory::Statement st = db.prepare("SELECT id, vec FROM messages WHERE lang = ?1");
    st.bind(1, std::string_view(MODEL));
    while (st.step()) {
      auto blob = st.blob(1);
      ids.push_back(st.int64(0));
      halves.insert(halves.end(), blob.begin(), blob.end());
    }
  }

  std::size_t scan(const std::vector<float>& query) const {
    std::vector<memory::Scored> top;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      memory::Scored s{memory::dot_half(halves.data() + i * WIDTH * 2, query.data(), WIDTH), ids[i]};
      if (top.size() < 50) {
        top.push_back(s);
        std::push_heap(top.begin(), top.end(), memory::better);
      } else if (memory::better(s, top.front())) {
        std::pop_heap(top.begin(), top.end(), memory::better);
        top.back() = s;
        std::push_heap(top.begin(), top.end(), memory::better);
      }
    }
    return top.size();
  }
};

// The meaning search at each size on 1 and 4 scanning threads, beside the flat scan of the
// same vectors on one thread, timed in the same run.
void BM_MemoryMeaningSearch(benchmark::State& state) {
  auto& m = bench_memory(state);
  static std::map<std::int64_t, std::unique_ptr<FlatVectors>> flats;
  auto& flat = flats[state.range(0)];
  if (!flat) flat = std::make_unique<FlatVectors>();
  memory::set_scan_threads(static_cast<unsigned>(state.range(1)));
  memory::Vector query{MODEL, unit_vector(m.rng)};
  const std::vector<float> query32(query.numbers.begin(), query.numbers.end());
  // The process's first search of a database opens the scanning connections and maps the file;
  // later ones find both ready.
  const double first_seconds = bench::seconds_of([&] { benchmark::DoNotOptimize(memory::search("", query)); });
  double flat_total = 0, search_total = 0;
  double cpu_seconds = 0;
  for (auto _ : state) {
    flat_total += bench::seconds_of([&] { benchmark::DoNotOptimize(flat->scan(query32)); });
    const double cpu_start = process_cpu_seconds();
    const double took = bench::seconds_of([&] { benchmark::DoNotOptimize(memory::search("", query)); });
    cpu_seconds += process_cpu_seconds() - cpu_start;
    search_total += took;
    state.SetIterationTime(took);
  }
  memory::set_scan_threads(0);
  const double n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(n * static_cast<double>(flat->halves.size())));
  state.counters["flat_ms"] = flat_total / n * 1000;
  state.counters["x_flat"] = search_total / flat_total;
  state.counters["first_ms"] = first_seconds * 1000;
  // The scan's work summed over its threads: what it costs when the cores are not shared.
  state.counters["cpu_ms_all_threads"] = cpu_seconds / n * 1000;
}
BENCHMARK(BM_MemoryMeaningSearch)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (auto rows : bench_sizes()) {
        for (int threads : {1, 4}) b->Args({rows, threads});
      }
    })
    ->ArgNames({"rows", "threads"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What recall asks for every chat message: the rows of the people three of its words name,
// beside SQLite's own read of the names the search compares, timed in the same run.
void BM_MemoryPersonSearch(benchmark::State& state) {
  bench_memory(state);
  const std::vector<std::vector<std::string>> questions = {
      {"dana", "meeting", "tomorrow"}, {"לדוד", "מחר", "פגישה"}, {"chaim", "send", "file"},
      {"cohen", "דנה", "call"},         {"ruth", "שלום", "today"}};
  double names_total = 0, search_total = 0;
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    names_total += bench::seconds_of([] {
      memory::Connection db;
      memory::Statement st = db.prepare("SELECT name FROM names");
      std::size_t bytes = 0;
      while (st.step()) bytes += st.text_view(0).size();
      benchmark::DoNotOptimize(bytes);
    });
    double took = bench::seconds_of([&] { found += memory::by_person(questions[i++ % questions.size()]).hits.size(); });
    search_total += took;
    state.SetIterationTime(took);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["names_ms"] = names_total / n * 1000;
  state.counters["x_names"] = search_total / names_total;
  state.counters["hits"] = static_cast<double>(found) / n;
}
BENCHMARK(BM_MemoryPersonSearch)->Apply(at_every_size)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bytes this process has handed to write calls so far: the database and its journal.
double written_bytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

// Registered last: the rows it adds would otherwise grow the tables the searches above run over.
void BM_MemoryAddBatchOf100(benchmark::State& state) {
  auto& m = bench_memory(state);
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rows = m.new_rows(100);
    double before = written_bytes();
    state.ResumeTiming();
    memory::add(rows);
    state.PauseTiming();
    written += written_bytes() - before;
    state.ResumeTiming();
  }
  // What the commit must wait for the disk to take: the wall time's share beyond the CPU's.
  state.counters["written_kb"] = written / 1024 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MemoryAddBatchOf100)->Apply(at_every_size)->Unit(benchmark::kMillisecond);

}  // namespace
