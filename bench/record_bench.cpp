// What a recording costs: the recorder at one refresh for each format,
// whole headless runs of the programs with and without --record, against
// the emulated time they record, and the recorder's peak memory and speed
// against FFmpeg's command-line encoder coding the same frames with the
// same settings.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/capture/record.h"
#include "host/capture/video/codec.h"
#include "host/shared/scale.h"
#include "host/shared/scaler.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/picture.h"
#include "tests/support/enlarged.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  const fs::path folder = fs::temp_directory_path() / ("record_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder;
}

// How a machine changes from one refresh to the next.
enum class Change { kScatteredPixels, kWholeFrame, kTextLine };

void Step(pc::Machine& machine, Change change, std::uint32_t& random) {
  const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  switch (change) {
    case Change::kScatteredPixels:  // falling drops: a few hundred pixels anywhere
      for (int i = 0; i < 300; ++i)
        machine.frame[next() % pc::kFrameSize] = static_cast<std::uint8_t>(next() >> 24);
      break;
    case Change::kWholeFrame:  // a palette rotation recolours every pixel
      for (std::uint8_t& component : machine.dac)
        component = static_cast<std::uint8_t>((component + 1) % 64);
      break;
    case Change::kTextLine: {  // a line of text on a page
      const int row = static_cast<int>(next() % pc::kTextRows);
      for (int column = 0; column < pc::kTextColumns; ++column) {
        machine.text[static_cast<std::size_t>(pc::TextOffset(column, row))] =
            static_cast<std::uint8_t>('A' + next() % 26);
      }
      break;
    }
  }
}

// The formats: a GIF, and videos at the default size and a smaller one.
struct Format {
  const char* file;
  host::VideoSize size;
};
constexpr Format kFormats[] = {
    {"refresh.gif", {}},          {"refresh.mp4", {1440, 1080}},
    {"refresh.mp4", {960, 720}},  {"refresh.webm", {1440, 1080}},
    {"refresh.webm", {960, 720}},
};

// The run waits for the recording when it falls behind, so a refresh
// costs what the slower of the run and the recording's worker takes.
void BM_RecordRefresh(benchmark::State& state) {
  const auto change = static_cast<Change>(state.range(0));
  const Format& format = kFormats[state.range(1)];
  const fs::path path = BenchFolder() / format.file;
  host::HostOptions options;
  options.record = path.string();
  options.recordFormat = host::FormatOfFile(path.string());
  if (format.size.width > 0) options.recordSize = format.size;
  std::string error;
  std::unique_ptr<host::Recording> recorder = host::MakeRecorder(options, "bench", error);
  if (!recorder) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = change == Change::kTextLine ? pc::kTextMode : pc::kGraphicsMode;
  for (std::size_t i = 0; i < pc::kFrameSize; ++i)
    machine->frame[i] = static_cast<std::uint8_t>(i % 251);
  for (std::size_t i = 0; i < machine->dac.size(); ++i)
    machine->dac[i] = static_cast<std::uint8_t>(i % 64);
  for (std::size_t i = 0; i < pc::kTextSize; i += 2) machine->text[i + 1] = 0x07;
  std::uint32_t random = 1;
  for (auto _ : state) {
    Step(*machine, change, random);
    machine->refreshes += 2;  // every refresh a GIF keeps
    machine->time = pc::RetraceStart(machine->refreshes);
    recorder->Refresh(*machine);
  }
  recorder->Exit(*machine);
  recorder.reset();
  state.counters["bytes_per_frame"] =
      static_cast<double>(fs::file_size(path)) / static_cast<double>(state.iterations());
  fs::remove_all(path.parent_path());
}
BENCHMARK(BM_RecordRefresh)
    ->ArgNames({"change", "format"})
    ->ArgsProduct({{static_cast<int>(Change::kScatteredPixels),
                    static_cast<int>(Change::kWholeFrame), static_cast<int>(Change::kTextLine)},
                   {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMicrosecond);

// Peak memory (MB) and wall time (s) of a child from its start.
struct Cost {
  double megabytes = -1;
  double seconds = -1;
};
Cost Reap(pid_t child, std::chrono::steady_clock::time_point start) {
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  return {static_cast<double>(usage.ru_maxrss) / 1024,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// A shell command line run to its end, its cost (the memory of the shell,
// or of the program it executes in its place).
Cost Measured(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return Reap(child, start);
}

double Seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = testsupport::SecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The emulated time at the end of the run, from its exit snapshot.
double EmulatedSeconds(const std::string& run, const fs::path& folder) {
  if (Seconds(run + " --snapshot-dir=timing") < 0) return -1;
  std::ifstream in(folder / "timing" / "exit.state", std::ios::binary);
  char time[8] = {};
  in.seekg(12);
  in.read(time, sizeof time);
  std::int64_t nanoseconds = 0;
  for (int i = 7; i >= 0; --i) nanoseconds = nanoseconds << 8 | static_cast<unsigned char>(time[i]);
  return static_cast<double>(nanoseconds) / 1e9;
}

// A whole headless run with a recording (on the CPUs `cpus` lists, all
// when empty); the counters give the same run without one, the factor
// between them, how many times faster than its emulated time the recorded
// run went (above 1: faster than the PC), and its peak memory.
void RecordedRun(benchmark::State& state, const char* binary, const char* options,
                 const char* record, const char* cpus) {
  const fs::path folder = BenchFolder();
#ifdef MKLAND_PROGRAM
  Seconds("cd '" + folder.string() + "' && " MKLAND_PROGRAM " --force");
#endif
  const std::string pinned = *cpus != '\0' ? std::string("taskset -c ") + cpus + " " : "";
  const std::string run = std::string(binary) + " --display=none --seed=1 " + options;
  const std::string here = "cd '" + folder.string() + "' && ";
  const std::string file =
      fs::path(std::string(record).substr(0, std::string(record).find(' '))).filename().string();
  const double emulated = EmulatedSeconds(here + run + " </dev/null >/dev/null", folder);
  double plain = 0;
  double recorded = 0;
  double megabytes = 0;
  for (auto _ : state) {
    fs::remove(folder / file);
    const double without = Seconds(here + pinned + run + " </dev/null >/dev/null");
    const Cost with = Measured(here + "exec " + pinned + run + " --record=" + record +
                               " </dev/null >/dev/null 2>/dev/null");
    if (emulated < 0 || without < 0 || with.seconds < 0) {
      state.SkipWithError("the run failed");
      break;
    }
    plain += without;
    recorded += with.seconds;
    megabytes = std::max(megabytes, with.megabytes);
    state.SetIterationTime(with.seconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plain / n;
  state.counters["recorded_ms"] = 1000 * recorded / n;
  state.counters["slowdown"] = recorded / plain;
  state.counters["x_emulated"] = emulated * n / recorded;
  state.counters["peak_MB"] = megabytes;
  std::error_code missing;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(folder / file, missing)) / 1e6;
  fs::remove_all(folder);
}

#ifdef LANDSCAPE_PROGRAM
// Intro, a few seconds of flight, finale and closing page (about 16 s emulated).
#define LANDSCAPE_RUN(name, record)                                                            \
  BENCHMARK_CAPTURE(RecordedRun, landscape_##name, LANDSCAPE_PROGRAM, "--keys=12", record, "") \
      ->Unit(benchmark::kMillisecond)                                                          \
      ->UseManualTime()                                                                        \
      ->Iterations(2)
LANDSCAPE_RUN(gif, "run.gif");
LANDSCAPE_RUN(mp4_1440, "run.mp4");
LANDSCAPE_RUN(mp4_960, "run.mp4 --record-size=960x720");
LANDSCAPE_RUN(webm_1440, "run.webm");
LANDSCAPE_RUN(webm_960, "run.webm --record-size=960x720");
// WebM's goals: at 1440x1080, twice the run's pace on 2 CPUs (x_emulated
// at least 2); at 3840x2160, its pace on 4 (at least 1); within 160 MB at
// the default size (peak_MB). Measured while other work shares the
// machine, so the CPUs listed may be busy.
#define LANDSCAPE_ON(name, record, cpus)                                                         \
  BENCHMARK_CAPTURE(RecordedRun, landscape_##name, LANDSCAPE_PROGRAM, "--keys=12", record, cpus) \
      ->Unit(benchmark::kMillisecond)                                                            \
      ->UseManualTime()                                                                          \
      ->Iterations(2)
LANDSCAPE_ON(webm_1440_on_2_cpus, "run.webm", "0,1");
LANDSCAPE_ON(webm_3840_on_4_cpus, "run.webm --record-size=3840x2160", "0-3");
LANDSCAPE_ON(mkv_on_2_cpus, "run.mkv", "0,1");
#endif
#ifdef MEMORIAL_PROGRAM
// Scene, rain until 20 s, parade, closing page (about 27 s emulated).
#define MEMORIAL_RUN(name, record)                                                                \
  BENCHMARK_CAPTURE(RecordedRun, memorial_##name, MEMORIAL_PROGRAM, "--keys=20 --console=screen", \
                    record, "")                                                                   \
      ->Unit(benchmark::kMillisecond)                                                             \
      ->UseManualTime()                                                                           \
      ->Iterations(2)
MEMORIAL_RUN(gif, "run.gif");
MEMORIAL_RUN(mp4_1440, "run.mp4");
MEMORIAL_RUN(mp4_960, "run.mp4 --record-size=960x720");
MEMORIAL_RUN(webm_1440, "run.webm");
MEMORIAL_RUN(webm_960, "run.webm --record-size=960x720");
#endif

// The recorder against `ffmpeg`: 700 refreshes (10 s at 70 Hz) of falling
// drops on a mode 13h picture, each refresh a new frame. The recorder
// codes the machine's pictures in a process of its own; ffmpeg codes the
// same pictures, scaled as the recorder scales them, read as raw frames
// from a pipe, with the recorder's codec settings. Counters: each one's
// peak resident memory (ru_maxrss) and wall time, and the idle fork's
// memory the recorder's figure includes.
constexpr int kComparedRefreshes = 700;

struct Compared {
  const char* file;
  host::Size size;       // of the coded frames
  const char* pixels;    // ffmpeg's name for them as the pipe carries them
  const char* settings;  // the recorder's, as ffmpeg's options
};
const Compared kCompared[] = {
    {"compare.mp4",
     {1440, 1080},
     "bgr0",
     "-c:v libx264 -preset veryfast -tune zerolatency -crf 23 -g 350 -pix_fmt yuv420p "
     "-vf scale=out_color_matrix=bt709:out_range=tv -colorspace bt709"},
    {"compare.webm",
     {1440, 1080},
     "bgr0",
     "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -lag-in-frames 0 -row-mt 1 -tile-columns 2 "
     "-crf 36 -b:v 0 -g 350 -pix_fmt yuv420p -vf scale=out_color_matrix=bt709:out_range=tv "
     "-colorspace bt709"},
    {"compare.mkv", {2880, 400}, "bgr0", "-c:v ffv1 -level 3 -slicecrc 1 -slices 4 -g 1"},
};

// The machine at every compared refresh, the same for both; the last.
template <typename Visit>
std::unique_ptr<pc::Machine> EachRefresh(Visit visit) {
  auto machine = std::make_unique<pc::Machine>();
  machine->mode = pc::kGraphicsMode;
  for (std::size_t i = 0; i < pc::kFrameSize; ++i)
    machine->frame[i] = static_cast<std::uint8_t>(i % 251);
  for (std::size_t i = 0; i < machine->dac.size(); ++i)
    machine->dac[i] = static_cast<std::uint8_t>(i % 64);
  std::uint32_t random = 1;
  for (int refresh = 1; refresh <= kComparedRefreshes; ++refresh) {
    Step(*machine, Change::kScatteredPixels, random);
    machine->refreshes = refresh;
    machine->time = pc::RetraceStart(refresh);
    visit(*machine);
  }
  return machine;
}

Cost Recorder(const Compared& compared, const fs::path& path) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    host::HostOptions options;
    options.record = path.string();
    options.recordFormat = host::FormatOfFile(compared.file);
    options.recordHold = 0;
    std::string error;
    std::unique_ptr<host::Recording> recorder = host::MakeRecorder(options, "bench", error);
    if (!recorder) _exit(1);
    const std::unique_ptr<pc::Machine> last =
        EachRefresh([&](const pc::Machine& machine) { recorder->Refresh(machine); });
    recorder->Exit(*last);
    _exit(recorder->Failed() ? 1 : 0);
  }
  return Reap(child, start);
}

// The frames the recorder codes, as 0xRRGGBB rows of `size`.
void ScaledFrame(const pc::Machine& machine, host::Size size, bool exact,
                 std::vector<std::uint32_t>& frame, host::Scaler& scaler) {
  const pc::Picture picture = pc::Render(machine);
  frame.assign(static_cast<std::size_t>(size.width) * size.height, 0);
  const host::Size pictureSize{picture.width, picture.height};
  if (exact) {
    frame = testsupport::Enlarged(picture, size.width, size.height);
    return;
  }
  const host::Rect area = host::AspectRect(size);
  const host::Size areaSize{area.width, area.height};
  if (scaler.picture() != pictureSize || scaler.target() != areaSize)
    scaler.Prepare(pictureSize, areaSize, host::UpscaleFactor(pictureSize, areaSize, 1 << 16));
  scaler.Draw(picture.pixels.data(),
              reinterpret_cast<std::uint8_t*>(
                  &frame[static_cast<std::size_t>(area.y) * size.width + area.x]),
              size.width * 4);
}

Cost CommandLine(const Compared& compared, const fs::path& path) {
  const std::string command =
      "exec ffmpeg -v error -y -f rawvideo -pix_fmt " + std::string(compared.pixels) + " -s " +
      std::to_string(compared.size.width) + "x" + std::to_string(compared.size.height) +
      " -framerate 125875/1796 -i - -threads 2 " + compared.settings + " '" + path.string() + "'";
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[0]);
  std::vector<std::uint32_t> frame;
  host::Scaler scaler;
  bool written = true;
  EachRefresh([&](const pc::Machine& machine) {
    if (!written) return;
    ScaledFrame(machine, compared.size, host::FormatOfFile(compared.file)->codec->archive, frame,
                scaler);
    const auto* bytes = reinterpret_cast<const char*>(frame.data());
    std::size_t left = frame.size() * sizeof(std::uint32_t);
    while (written && left > 0) {
      const ssize_t wrote = write(pipeEnds[1], bytes, left);
      written = wrote > 0;
      bytes += wrote;
      left -= static_cast<std::size_t>(std::max<ssize_t>(wrote, 0));
    }
  });
  close(pipeEnds[1]);
  return Reap(child, start);
}

Cost IdleFork() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  return Reap(child, start);
}

void BM_RecorderAgainstCommandLine(benchmark::State& state) {
  const Compared& compared = kCompared[state.range(0)];
  const fs::path folder = BenchFolder();
  Cost ours;
  Cost theirs;
  for (auto _ : state) {
    fs::remove(folder / compared.file);
    ours = Recorder(compared, folder / compared.file);
    fs::remove(folder / compared.file);
    theirs = CommandLine(compared, folder / compared.file);
    if (ours.seconds < 0 || theirs.seconds < 0) {
      state.SkipWithError("a coder failed (is Debian's ffmpeg installed?)");
      break;
    }
    state.SetIterationTime(ours.seconds);
  }
  state.counters["recorder_MB"] = ours.megabytes;
  state.counters["ffmpeg_MB"] = theirs.megabytes;
  state.counters["fork_MB"] = IdleFork().megabytes;
  state.counters["recorder_s"] = ours.seconds;
  state.counters["ffmpeg_s"] = theirs.seconds;
  fs::remove_all(folder);
}
BENCHMARK(BM_RecorderAgainstCommandLine)
    ->ArgName("format")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
