#include <cstdio>

int main() {
  std::fputs("kelo-factory-reset: the window host is not built yet\n", stderr);
  return 1;
}
