// Snapshots: the machine written field by field in the .state format, with
// a picture of what a person would see beside it.
#include "host/capture/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "host/capture/file.h"
#include "host/capture/png.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "platform/session.h"

namespace host {

namespace {

// Turns a running machine into pairs of files, and a .state file back into a machine that can be
// drawn. Snapshotter reacts to the run's events, picks the moments and names them;
// WriteSnapshotFiles makes the bytes and the picture from the same machine. EncodeSnapshot and
// DecodeSnapshot share one fixed layout, so a change to one must be matched in the other and in
// kSnapshotSize. Once Failed() holds, Snapshotter starts no further write or removal.
constexpr char kMagic[4] = {'P', 'C', 'S', 'T'};
constexpr std::uint16_t kFormatVersion = 1;

// Lowest byte first, whatever the host's own order: 0x1234 in 2 bytes gives 34 12.
void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Goes from the highest byte down, each shift making room for the next: 34 12 gives 0x12, then
// 0x1234. The caller must know that `bytes` bytes are there.
std::uint64_t GetLittle(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
  return value;
}

// `format` must take exactly one long long. The buffer holds even the longest number: "mode-" with
// 20 characters and the ending zero takes 26 of the 32 bytes.
std::string Name(const char* format, long long number) {
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

class Snapshotter final : public Output {
 public:
  Snapshotter(const HostOptions& options, const std::string& program)
      : Output(program), dir_(options.snapshotDir), every_(options.snapshotEvery) {
    for (const SnapshotTime& at : options.snapshotAt)
      refreshes_.insert(at.time ? pc::FirstRefreshFrom(*at.time) : at.refresh);
  }

  void Refresh(const pc::Machine& machine) override {
    const std::int64_t n = machine.refreshes;
    // The test of every_ comes first, since a remainder by zero is undefined. With every_ at 70,
    // refreshes 70 and 140 give f000070 and f000140; a refresh that is also in the set is still
    // written once.
    if (refreshes_.count(n) != 0 || (every_ > 0 && n % every_ == 0))
      Write(Name("f%06lld", n), machine);
  }

  // Named by the run's own count of mode switches, so that a switch has
  // the same name however the run came to it (straight, after a seek,
  // started later).
  void BeforeModeSwitch(const pc::Machine& machine) override {
    Write(Name("mode-%lld", pc::session.modeSwitches), machine);
  }

  void Exit(const pc::Machine& machine) override { Write("exit", machine); }

  // The snapshots of the future that a new run replaced go: the folder
  // holds one run.
  void RunBranched(std::int64_t at) override {
    // A snapshot taken exactly at `at` stays. Later entries are forgotten even when Failed()
    // holds, though their files are then left alone.
    for (auto written = written_.begin(); written != written_.end();) {
      if (written->second > at && !Failed()) Remove(written->first);
      written = written->second > at ? written_.erase(written) : std::next(written);
    }
  }

 private:
  void Write(const std::string& name, const pc::Machine& machine) {
    if (Failed()) return;
    if (const std::optional<WriteFailure> failure = WriteSnapshotFiles(dir_, name, machine)) {
      Fail(failure->file, failure->why, "no more snapshots are written");
      return;
    }
    // Recorded only after a successful write, so RunBranched considers only names this run has
    // written. A name written again takes its new instant.
    written_[name] = machine.time;
  }

  void Remove(const std::string& name) {
    for (const char* ending : {".state", ".png"}) {
      const std::string path = dir_ + "/" + name + ending;
      std::error_code failed;
      // A file already gone also makes remove return false, but with no error code set, so it does
      // not count as a failure.
      if (!std::filesystem::remove(path, failed) && failed)
        Fail(path, failed.message(), "no more snapshots are written or removed");
    }
  }

  std::string dir_;
  std::int64_t every_;
  std::set<std::int64_t> refreshes_;
  std::map<std::string, std::int64_t> written_;  // each snapshot written, by the instant it shows
};

}  // namespace

Snapshot TakeSnapshot(const pc::Machine& machine) {
  Snapshot snapshot;
  snapshot.mode = machine.mode;
  snapshot.cursorColumn = machine.cursorColumn;
  snapshot.cursorRow = machine.cursorRow;
  snapshot.keysWaiting = static_cast<std::uint8_t>(machine.keys.Count());
  snapshot.time = machine.time;
  snapshot.refreshes = machine.refreshes;
  snapshot.frame = machine.frame;
  snapshot.dac = machine.dac;
  snapshot.text = machine.text;
  return snapshot;
}

std::vector<std::uint8_t> EncodeSnapshot(const Snapshot& snapshot) {
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.reserve(kSnapshotSize);
  PutLittle(out, kFormatVersion, 2);
  out.push_back(snapshot.mode);
  out.push_back(snapshot.cursorColumn);
  out.push_back(snapshot.cursorRow);
  out.push_back(snapshot.keysWaiting);
  // Two zero bytes fill the header up to offset 12: the time then starts at 12, the refreshes at
  // 20 and the frame at 28. DecodeSnapshot skips them unread.
  PutLittle(out, 0, 2);
  PutLittle(out, static_cast<std::uint64_t>(snapshot.time), 8);
  PutLittle(out, static_cast<std::uint64_t>(snapshot.refreshes), 8);
  out.insert(out.end(), snapshot.frame.begin(), snapshot.frame.end());
  out.insert(out.end(), snapshot.dac.begin(), snapshot.dac.end());
  out.insert(out.end(), snapshot.text.begin(), snapshot.text.end());
  return out;
}

std::optional<Snapshot> DecodeSnapshot(const std::vector<std::uint8_t>& bytes) {
  // The size is tested first: the tests after it and the fixed offsets below read without further
  // bounds checks.
  if (bytes.size() != kSnapshotSize ||
      !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
      GetLittle(&bytes[4], 2) != kFormatVersion)
    return std::nullopt;
  Snapshot snapshot;
  snapshot.mode = bytes[6];
  snapshot.cursorColumn = bytes[7];
  snapshot.cursorRow = bytes[8];
  snapshot.keysWaiting = bytes[9];
  snapshot.time = static_cast<std::int64_t>(GetLittle(&bytes[12], 8));
  snapshot.refreshes = static_cast<std::int64_t>(GetLittle(&bytes[20], 8));
  auto at = bytes.begin() + 28;
  // The offsets count from byte 28: 64000 of frame, 768 of dac (to 64768) and 4000 of text (to
  // 68768), which ends at byte 68796, the whole file.
  std::copy(at, at + 64000, snapshot.frame.begin());
  std::copy(at + 64000, at + 64768, snapshot.dac.begin());
  std::copy(at + 64768, at + 68768, snapshot.text.begin());
  return snapshot;
}

std::optional<Snapshot> ReadSnapshotFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as the declaration of a function.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return DecodeSnapshot(bytes);
}

pc::Machine MachineOf(const Snapshot& snapshot) {
  pc::Machine machine;
  machine.mode = snapshot.mode;
  machine.cursorColumn = snapshot.cursorColumn;
  machine.cursorRow = snapshot.cursorRow;
  machine.time = snapshot.time;
  machine.refreshes = snapshot.refreshes;
  machine.frame = snapshot.frame;
  machine.dac = snapshot.dac;
  machine.text = snapshot.text;
  // A snapshot holds how many keys waited, not which, so zeros take their places.
  for (int i = 0; i < snapshot.keysWaiting; ++i) machine.keys.Push(0);
  return machine;
}

std::optional<WriteFailure> WriteSnapshotFiles(const std::string& dir, const std::string& name,
                                               const pc::Machine& machine) {
  const std::string base = dir + "/" + name;
  const std::vector<std::uint8_t> bytes = EncodeSnapshot(TakeSnapshot(machine));
  // Both files whole before either takes its name: a failure leaves the
  // earlier pair of that name as it was.
  OutputFile state;
  if (!state.Create(base + ".state", OutputFile::Existing::kReplace) ||
      !state.Write(bytes.data(), bytes.size()) || !state.Flush()) {
    state.Remove();
    return WriteFailure{base + ".state", state.why()};
  }
  std::string why;
  if (!WritePng(base + ".png", pc::Render(machine), &why)) {
    state.Remove();
    return WriteFailure{base + ".png", why};
  }
  // The state was flushed before the picture was begun, but takes its name only here, once the
  // picture is written.
  if (!state.Place()) {
    state.Remove();
    return WriteFailure{base + ".state", state.why()};
  }
  return std::nullopt;
}

std::unique_ptr<Output> MakeSnapshotter(const HostOptions& options, const std::string& program) {
  if (options.snapshotDir.empty()) return nullptr;
  return std::make_unique<Snapshotter>(options, program);
}

}  // namespace host
