// The recorder: samples the refreshes that its format keeps, passes each
// picture that changed to the format on a worker thread, and ends the
// recording with the address that replays the run.
//
// A picture shows from the refresh that first showed it until the next
// picture's; the first from the start of the run. The machine as the
// program left it ends the recording: a text page printed after the last
// refresh is its last picture, which takes the place of the one before
// when that would show for less than the format's shortest time, and
// shows at least that long itself, and as long as the run held it: a
// window until the key or the close that ends it, other displays for 5 s
// (or --record-hold).
//
// The worker takes pictures through a short queue. When it falls behind,
// the run waits for it rather than lose a refresh, and a paced run (in a
// window or terminal) says so once.
#include "host/capture/record.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "host/run/address.h"
#include "host/run/so_far.h"
#include "host/run/values.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/session.h"

namespace host {
namespace {

// Pictures waiting for the worker: a few refreshes of slack.
constexpr std::size_t kQueueLength = 8;

// How long the last screen lasts when the display did not keep it.
constexpr std::int64_t kDefaultLastScreen = 5'000'000'000;
// A display that gives the last screen up within a refresh did not wait
// for anyone: only a window waits for a key.
constexpr std::int64_t kShownUntilDismissed = pc::PeriodStart(1);

// The command that started the program, each word quoted for the shell:
// ./play says how it was started (LOADERS_STARTED_AS, its words quoted as
// a shell reads them), else the name it was started by.
std::string StartedAs(const std::string& program) {
  const char* started = std::getenv("LOADERS_STARTED_AS");
  if (const std::optional<std::vector<std::string>> words =
          ShellWords(started != nullptr ? started : "");
      words && !words->empty()) {
    std::string command;
    for (const std::string& word : *words) {
      if (!command.empty()) command += ' ';
      command += ShellWord(word);
    }
    return command;
  }
  const std::string invoked = program_invocation_name;
  return ShellWord(invoked.find('/') != std::string::npos ? invoked : program);
}

// The options replay no speed change: they say up to where they hold.
std::string OptionsLimit(const pc::Run& run) {
  if (run.speedChanges.empty()) return "";
  return " (the speed changed at " + SecondsText(run.speedChanges.front().time) +
         " s, which no option replays: the same run up to there)";
}

// Where two pictures differ within `within` (the tracker's change, which
// can be larger: a palette write that changes no shown colour); the
// whole picture when their sizes differ.
Damage Differing(const pc::Picture& before, const pc::Picture& after, const Damage& within) {
  if (before.width != after.width || before.height != after.height)
    return {0, 0, after.width, after.height};
  const auto row = [&](const pc::Picture& p, int y) {
    return &p.pixels[static_cast<std::size_t>(y) * p.width];
  };
  const auto same = [&](int y) {
    return std::equal(row(before, y) + within.left, row(before, y) + within.right,
                      row(after, y) + within.left);
  };
  int top = within.top;
  while (top < within.bottom && same(top)) ++top;
  if (top == within.bottom) return {};
  int bottom = within.bottom;
  while (same(bottom - 1)) --bottom;
  int left = within.right;
  int right = within.left;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* a = row(before, y);
    const std::uint32_t* b = row(after, y);
    int x = within.left;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = within.right;
    while (x > right && a[x - 1] == b[x - 1]) --x;
    right = std::max(right, x);
  }
  return {left, top, std::max(left + 1, right), bottom};
}

// Signals are the machine thread's to take: threads started while this
// lives (the worker, an encoder's own) block them all.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

struct Job {
  pc::Picture picture;
  Damage changed;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

class Recorder final : public Recording {
 public:
  Recorder(const HostOptions& options, const std::string& program, std::unique_ptr<Encoder> encoder)
      : Recording(program), options_(options), encoder_(std::move(encoder)) {
    const SignalsBlocked blocked;
    worker_ = std::thread([this] { Work(); });
  }

  ~Recorder() override {
    // Never ended (the run did not start): nothing worth keeping.
    if (!worker_.joinable()) return;
    Stop(std::nullopt);
    encoder_->Remove();
  }

  void CutShort() override { cutShort_ = true; }
  void LastScreenShownFor(std::int64_t nanoseconds) override { lastScreenShown_ = nanoseconds; }

  void SayAgain() const override {
    if (!again_.empty()) std::fprintf(stderr, "%s\n", again_.c_str());
  }

  void Refresh(const pc::Machine& machine) override {
    if (Failed() || machine.refreshes % encoder_->keepEvery() != 0) return;
    // Frame times count from where the run is shown (--start-at).
    const std::int64_t now = pc::RetraceStart(machine.refreshes) - pc::session.showFrom;
    const Damage changed = changes_.Look(machine, false);
    if (changed.Empty()) return Renew(now);
    pc::Render(machine, false, next_);
    if (!pending_) {
      Begin(0, {0, 0, next_.width, next_.height});
    } else if (const Damage differing = ChangedSincePending(changed); !differing.Empty()) {
      Begin(now, differing);
    } else {
      Renew(now);
    }
  }

  void Exit(const pc::Machine& machine) override {
    // The recording's time starts where the run is shown from (--start-at).
    const std::int64_t end = machine.time - pc::session.showFrom;
    const Damage changed = changes_.Look(machine, false);
    pc::Render(machine, false, next_);
    if (!Failed()) {
      if (!pending_) {
        Begin(0, {0, 0, next_.width, next_.height});
      } else if (const Damage differing = ChangedSincePending(changed); !differing.Empty()) {
        if (end - pending_->start >= encoder_->shortest()) {
          Begin(end, differing);
        } else {
          // Too short to be seen: the last sample gives way.
          pending_->picture = next_;
          pending_->changed.Add(differing);
        }
      }
      pending_->end = std::max(end + LastScreenLength(), pending_->start + encoder_->shortest());
      Submit(std::move(*pending_));
    }
    // The run's address, then its options for a reader who wants them.
    const pc::Run run =
        RunSoFar(cutShort_ ? std::optional<std::int64_t>(machine.time) : std::nullopt);
    const std::string address = RunAddress(run);
    Stop(address + "\n" + program() + " " + ReplayOptions(run) + OptionsLimit(run));
    again_ = program() + ": to record this run again: " + StartedAs(program()) +
             " --replay=" + ShellWord(address) + AgainOptions();
  }

 private:
  // How long the last screen lasts after the run's end.
  std::int64_t LastScreenLength() const {
    if (options_.recordHold) return *options_.recordHold;
    if (cutShort_) return 0;
    return lastScreenShown_ >= kShownUntilDismissed ? lastScreenShown_ : kDefaultLastScreen;
  }

  // Where next_ differs from the pending picture, given the tracker's
  // `changed`.
  Damage ChangedSincePending(const Damage& changed) const {
    return changed.Empty() ? Damage{} : Differing(pending_->picture, next_, changed);
  }

  // A picture that has shown for the format's longest time ends at `now`
  // and shows on from there, unchanged.
  void Renew(std::int64_t now) {
    if (!pending_ || now - pending_->start < encoder_->longest()) return;
    Job same{pending_->picture, {}, now, 0};
    std::swap(same, *pending_);
    same.end = now;
    Submit(std::move(same));
  }

  // The picture in next_ shows from `start` on, differing from the one
  // before in `changed`: the pending picture ends there.
  void Begin(std::int64_t start, const Damage& changed) {
    std::optional<Job> ended = std::move(pending_);
    pending_ = Job{next_, changed, start, 0};
    if (!ended) return;
    ended->end = start;
    Submit(std::move(*ended));
  }

  void Submit(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.size() >= kQueueLength && !saidBehind_ && pc::session.display != nullptr &&
        pc::session.display->Paced()) {
      saidBehind_ = true;
      std::fprintf(stderr,
                   "%s: the recording cannot keep up: the run waits for it, slower than "
                   "real time\n",
                   program().c_str());
    }
    taken_.wait(lock, [this] { return queue_.size() < kQueueLength; });
    queue_.push_back(std::move(job));
    waiting_.notify_one();
  }

  // Ends the worker: with the recording finished and `comment` in it, or
  // (nullopt) abandoned.
  void Stop(std::optional<std::string> comment) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      comment_ = std::move(comment);
      stopping_ = true;
    }
    waiting_.notify_one();
    worker_.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      waiting_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      taken_.notify_one();
      if (!Failed() && !encoder_->Add(job.picture, job.changed, job.start, job.end))
        StopAfterFailure();
      lock.lock();
    }
    if (comment_ && !Failed() && !encoder_->Finish(*comment_)) StopAfterFailure();
  }

  // The first failed write ends the recording and its file at once; at
  // the end, the file as the run wrote it may stay.
  void StopAfterFailure() {
    Fail(options_.record, encoder_->why(),
         encoder_->KeptAsWritten()
             ? "the file stays as the run wrote it: it plays, but its index and metadata are "
               "missing"
             : "the recording stops; no file is left");
    encoder_->Remove();
  }

  // What makes the replay of the run record again: no display, a file
  // again.EXT of the same kind and size.
  std::string AgainOptions() const {
    std::string options = " --display=none --record=again";
    options += options_.recordFormat->ending;
    if (options_.recordSize) {
      options += " --record-size=" + std::to_string(options_.recordSize->width) + "x" +
                 std::to_string(options_.recordSize->height);
    }
    if (options_.recordHold) options += " --record-hold=" + SecondsText(*options_.recordHold);
    return options;
  }

  const HostOptions options_;
  std::unique_ptr<Encoder> encoder_;
  ChangeTracker changes_;       // against the last sample
  pc::Picture next_;            // the newest sample
  std::optional<Job> pending_;  // the picture waiting for its end
  bool cutShort_ = false;
  std::int64_t lastScreenShown_ = 0;  // wall ns the display showed the last screen
  bool saidBehind_ = false;
  std::string again_;  // the line SayAgain says

  std::mutex mutex_;
  std::condition_variable waiting_;  // the worker waits for a job
  std::condition_variable taken_;    // the run waits for room
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::optional<std::string> comment_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string& program,
                                        std::unique_ptr<Encoder> encoder) {
  return std::make_unique<Recorder>(options, program, std::move(encoder));
}

std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string& program,
                                        std::string& error) {
  std::unique_ptr<Encoder> encoder;
  {
    // An encoder's threads start with it.
    const SignalsBlocked blocked;
    encoder = options.recordFormat->make(*options.recordFormat, options.record,
                                         options.recordSize.value_or(kDefaultVideoSize), error);
  }
  if (!encoder) return nullptr;
  return MakeRecorder(options, program, std::move(encoder));
}

}  // namespace host
