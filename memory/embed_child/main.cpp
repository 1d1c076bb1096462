// The embedding child alone, for tests: what `Orvessa --embed` runs, without the rest of
// the program.
#include "memory/embedder.h"

int main() {
  memory::serve_embeddings();
  return 0;
}
