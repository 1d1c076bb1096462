#pragma once
// The vector blocks copied once more into a file of their own beside the database, which the
// meaning search maps and reads in place. SQLite hands out a blob only as a copy, gathered from
// the pages it overflows into, which costs as much again as scoring the vectors; a file read in
// place costs what reading the vectors costs.
//
// The file is only ever appended to: a block made again is a new record, and the database's
// table `vector_copies` names each block's current record by its offset and a random stamp the
// record repeats. A reader trusts a record only when the database's snapshot it reads names it
// and the record's own header agrees; anything else (no file, a file another version wrote, a
// record cut short by a crash) is read from the database, so the file can be lost or damaged
// without changing what a search finds. When most of the file is records no block names any
// more, the next write writes the live blocks into a new file and the database names it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "memory/sqlite.h"

namespace memory::detail {

// A store made before the copies gains their (empty) tables; the next write that refreshes the
// blocks gives every block its record.
void ensure_vector_copies(Database& db);

// Whether the database names a copy file: a store that names none has blocks to copy.
bool names_vector_file(Database& db);

// A block's vectors as its record in the file holds them, or as the database held them.
struct BlockVectors {
  const unsigned char* ids = nullptr;   // 8 bytes each, little-endian
  const unsigned char* vecs = nullptr;  // `bytes` each
  std::size_t rows = 0;
};

struct LaidBlock {
  std::int64_t block;
  std::string model;
  std::int64_t bytes;  // of one vector
  const std::vector<unsigned char>* ids;
  const std::vector<unsigned char>* vecs;
};

// The writing side, inside a write transaction of the database, which also orders the writers
// of the file: appends the records of the blocks made again (a block's old record is forgotten
// with its row), and when the file is new to the store, lost, cut short or mostly dead records,
// writes every block into a new file. What it wrote reaches the disk before the commit.
class VectorFileWriter {
 public:
  explicit VectorFileWriter(Database& db);
  ~VectorFileWriter();
  VectorFileWriter(const VectorFileWriter&) = delete;
  VectorFileWriter& operator=(const VectorFileWriter&) = delete;

  void put(const LaidBlock& laid);
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The reading side: the file the snapshot of `db` names, mapped, and the records it names
// among blocks `first` to `last` of one model and vector size. A block whose record is not
// as named is absent, to be read from the database.
class VectorFileReader {
 public:
  VectorFileReader(Database& db, const std::string& model, std::int64_t bytes, std::int64_t first,
                   std::int64_t last);
  ~VectorFileReader();
  VectorFileReader(const VectorFileReader&) = delete;
  VectorFileReader& operator=(const VectorFileReader&) = delete;

  struct Found {
    std::int64_t block;
    BlockVectors vectors;
  };
  const std::vector<Found>& found() const { return found_; }

 private:
  std::shared_ptr<const void> mapping_;  // keeps the mapped file while its records are read
  std::vector<Found> found_;
};

// Removes the folder's copy files but the one named `keep` (those a failed or crashed write
// left); with nothing kept, every one, and lets go of the mapping kept for the next search.
void remove_vector_files(const std::string& keep);

}  // namespace memory::detail
