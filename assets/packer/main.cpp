// kelo-pack-assets: packs the built page into C++ source when the program
// is built.
//   kelo-pack-assets <input folder> <output .cpp> <function name>
// Every file below the input folder becomes one entry, compressed with
// Brotli at quality 11; every script (.js) also gives a content-security
// hash. The output is rewritten only when it changes.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/packer/table_source.h"

namespace fs = std::filesystem;
using kelo::assets::PackedFile;

namespace {

// Binary mode keeps the bytes exact, which matters because the recorded size and the script hash
// are both taken from them.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path.string());
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

std::expected<std::vector<std::uint8_t>, std::string> compress(const std::vector<std::uint8_t>& bytes) {
  // The bound is 0 when it would overflow, hence the test for an empty buffer. size goes in as the
  // capacity and comes back as the compressed length.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (out.empty() || !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                            bytes.size(), bytes.data(), &size, out.data())) {
    return std::unexpected(std::string("Brotli compression failed"));
  }
  out.resize(size);
  return out;
}

// Returns true without touching a file that already holds the text, so its modification time stays
// and a build that depends on it has nothing to redo.
bool write_if_changed(const fs::path& path, const std::string& text) {
  if (std::ifstream in(path, std::ios::binary); in) {
    const std::string current{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (current == text) return true;
  }
  // The text goes to a neighbour of the output first, so a failed write leaves the old output in
  // place.
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  // The block above has closed the stream by now, so the rename moves a finished file.
  fs::rename(temporary, path, error);
  return !error;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "kelo-pack-assets: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: kelo-pack-assets <input folder> <output .cpp> <function name>");
  const fs::path input = argv[1];
  const fs::path output = argv[2];
  const std::string function_name = argv[3];

  std::error_code error;
  if (!fs::is_directory(input, error)) return fail("no such folder: " + input.string());

  std::vector<fs::path> sources;
  // increment(error) reports a failure through error instead of throwing; the check after the loop
  // then tells a broken listing from a complete one.
  for (fs::recursive_directory_iterator it(input, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) sources.push_back(it->path());
  }
  if (error) return fail("cannot list " + input.string() + ": " + error.message());
  if (sources.empty()) return fail("no files in " + input.string());
  // Slots store an entry index + 1 in 16 bits with 0 meaning empty, so at most 65534 files are
  // accepted.
  if (sources.size() >= 0xffff) return fail("too many files in " + input.string());
  // Directory order is unspecified. Sorting gives the same input the same output text, which
  // write_if_changed relies on.
  std::ranges::sort(sources);

  std::vector<PackedFile> files;
  std::vector<std::string> script_hashes;
  for (const fs::path& source : sources) {
    auto bytes = read_file(source);
    if (!bytes) return fail(bytes.error());
    auto compressed = compress(*bytes);
    if (!compressed) return fail(compressed.error() + " for " + source.string());
    // With the input "dist", the file "dist/assets/app.js" becomes "/assets/app.js", with forward
    // slashes on every platform.
    const std::string path = "/" + source.lexically_relative(input).generic_string();
    // The hash covers the uncompressed script, because that is what a browser compares.
    if (source.extension() == ".js") script_hashes.push_back(kelo::assets::script_hash_source(*bytes));
    files.push_back(PackedFile{path, std::move(*compressed), bytes->size()});
  }

  if (!write_if_changed(output, kelo::assets::asset_table_source(files, script_hashes, function_name))) {
    return fail("cannot write " + output.string());
  }
  return 0;
}
