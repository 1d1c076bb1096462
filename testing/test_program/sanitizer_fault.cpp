// A checked build's child with a deliberate fault its sanitizer reports: a read past the end of
// a heap block under AddressSanitizer, two threads writing one plain number under
// ThreadSanitizer.
#include <thread>

#include "base/checked_build.h"

int main([[maybe_unused]] int argc, char**) {
#ifdef ORVESSA_THREAD_CHECKED
  int shared = 0;
  std::thread other([&] { shared = 1; });
  shared = 2;
  other.join();
  return shared == 3;
#else
  int* block = new int[argc];
  const int past_the_end = block[argc];
  delete[] block;
  return past_the_end == 42;
#endif
}
