// mkland's speed (goal: a map in under 50 ms, so that ./play can make one
// without a wait) and its peak memory on hostile pictures (goal: at most
// 64 MB for an input of a few KB, and never more than a small multiple of
// the picture it holds, which is one row).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tools/mkland/resample.h"
#include "tools/mkland/terrain.h"

namespace {

void BM_MakeTerrain(benchmark::State& state) {
  std::uint32_t seed = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(mkland::MakeTerrain(++seed, mkland::kDefaultRoughness));
}
BENCHMARK(BM_MakeTerrain)->Unit(benchmark::kMillisecond);

// A 16-bit height picture of the given width and height onto the map:
// larger ones are averaged down, smaller ones interpolated up; a tall thin
// one costs a row's widening for every picture row.
void BM_Resample(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  mkland::GreyPicture picture{width, height, 65535, {}};
  picture.samples.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < picture.samples.size(); ++i) {
    picture.samples[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  }
  for (auto _ : state) benchmark::DoNotOptimize(mkland::Resample(picture));
}
BENCHMARK(BM_Resample)
    ->Args({100, 100})
    ->Args({1024, 1024})
    ->Args({4096, 4096})
    ->Args({1, 1000000})
    ->Unit(benchmark::kMillisecond);

// The whole tool: start, make the default map, write LANDSCAP.DTA.
void BM_MklandRun(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tools_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string command = "cd '" + folder.string() + "' && " MKLAND_PROGRAM " --force";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("mkland failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MklandRun)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG chunk with its CRC-32.
std::string Chunk(const std::string& type, const std::string& data, std::uint32_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : type + data) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  const auto big = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  return big(length) + type + data + big(~crc);
}

void WritePng(const fs::path& path, int width, int height) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 7);
  testsupport::WritePng(path, width, height, PNG_FORMAT_GRAY, grey);
}

// A black interlaced 1-bit PNG of side x side pixels: a few KB that hold
// the most pixels mkland takes, and whose first six passes it must keep.
void WriteInterlacedPng(const fs::path& path, png_uint_32 side) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row((side + 7) / 8);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < side; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The inputs that once cost gigabytes, and two ordinary pictures: each
// makes its file in the folder and returns the --from argument.
struct MemoryCase {
  const char* name;
  std::function<std::string(const fs::path&)> make;
};

const MemoryCase kMemoryCases[] = {
    {"pgm_size_wraps",
     [](const fs::path& folder) {
       WriteFile(folder / "w.pgm", "P2 2147549185 4294836226 255 1 2 3 4");
       return (folder / "w.pgm").string();
     }},
    {"png_1x1000000",
     [](const fs::path& folder) {
       WritePng(folder / "tall.png", 1, 1000000);
       return (folder / "tall.png").string();
     }},
    {"pgm_1x4000000",
     [](const fs::path& folder) {
       WriteFile(folder / "tall.pgm", "P5 1 4000000 255\n" + std::string(4000000, '\x80'));
       return (folder / "tall.pgm").string();
     }},
    {"png_text_claims_2GB",
     [](const fs::path& folder) {
       const std::string header = std::string("\0\0\0\1\0\0\0\1\x08\0\0\0\0", 13);
       WriteFile(folder / "text.png",
                 "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header, 13) + Chunk("tEXt", "ab", 0x7fffffff));
       return (folder / "text.png").string();
     }},
    {"sparse_1GiB",
     [](const fs::path& folder) {
       WriteFile(folder / "sparse.bin", "");
       fs::resize_file(folder / "sparse.bin", std::uintmax_t{1} << 30);
       return (folder / "sparse.bin").string();
     }},
    {"dev_zero", [](const fs::path&) { return std::string("/dev/zero"); }},
    {"png_interlaced_8192x8192",
     [](const fs::path& folder) {
       WriteInterlacedPng(folder / "interlaced.png", 8192);
       return (folder / "interlaced.png").string();
     }},
    {"png_320x200",
     [](const fs::path& folder) {
       WritePng(folder / "map.png", 320, 200);
       return (folder / "map.png").string();
     }},
    {"pgm_1024x1024x16",
     [](const fs::path& folder) {
       WriteFile(folder / "deep.pgm", "P5 1024 1024 65535\n" + std::string(2 << 20, '\x33'));
       return (folder / "deep.pgm").string();
     }},
};

// Runs mkland on the case's input; its peak resident memory (the child's,
// from wait4) is the counter peak_MB. A forked child starts out with the
// bench's own resident pages, so the heap is handed back first; the figure
// is still at least the bench's own (about 3 MB), an upper bound for
// mkland's.
void BM_MklandPeakMemory(benchmark::State& state, const MemoryCase& memoryCase) {
  const fs::path folder = fs::temp_directory_path() / ("tools_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string from = "--from=" + memoryCase.make(folder);
  const std::string output = (folder / "out.dta").string();
  long peakKilobytes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const pid_t child = fork();
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);  // the refusals' messages
      dup2(quiet, STDERR_FILENO);
      execl(MKLAND_PROGRAM, MKLAND_PROGRAM, from.c_str(), "--force", "-o", output.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1) {
      state.SkipWithError("mkland did not run to its end");
      break;
    }
    peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
  fs::remove_all(folder);
}

const bool kMemoryRegistered = [] {
  for (const MemoryCase& memoryCase : kMemoryCases) {
    benchmark::RegisterBenchmark(("BM_MklandPeakMemory/" + std::string(memoryCase.name)).c_str(),
                                 BM_MklandPeakMemory, memoryCase)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
