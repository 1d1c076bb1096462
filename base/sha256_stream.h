#pragma once
// A SHA-256 digest fed piece by piece, for data too large to hold at once (downloads).
#include <memory>
#include <string>
#include <string_view>

namespace base::digest {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view data);
  // Lowercase hex of everything given so far; the stream is finished afterwards.
  std::string hex();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base::digest
