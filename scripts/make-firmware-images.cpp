// Writes the two sample firmware images, setup.bin and program.bin, into a
// folder. They are deterministic: the same bytes on every run and machine.
// The emulated controller recognises them by the descriptor described in
// sim/firmware_image.h.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sim/model/firmware_image.h"

namespace {

// Realistic but small, and not multiples of the DFU transfer size.
constexpr std::size_t kSetupLength = 180 * 1024 + 777;
constexpr std::size_t kProgramLength = 421 * 1024 + 210;

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  using kelo::sim::ImageKind;
  for (const auto& [name, kind, length] : {std::tuple{"setup.bin", ImageKind::Setup, kSetupLength},
                                           std::tuple{"program.bin", ImageKind::Program, kProgramLength}}) {
    const auto path = folder / name;
    if (!write_file(path, kelo::sim::make_sample_image(kind, length))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), length);
  }
  return 0;
}
