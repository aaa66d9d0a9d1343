// arvseed DATA SEED: builds the tables of the system folder from the text
// sources under DATA (system/, checklist/) into the folder SEED.
#include <cstdio>
#include <exception>

#include "app/store/system_seed.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/storage/corvane_engine_instance.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: arvseed DATA-FOLDER SEED-FOLDER\n");
    return 2;
  }
  int status = 0;
  try {
    arv::SeedSystemFolder(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "arvseed: %s\n", e.what());
    status = 1;
  }
  corvane::FreeEngine();
  corvane::FreeEngineInstance();
  return status;
}
