// A recording format, as the recorder drives it: pictures one after the
// other with the emulated times they show, then the end.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "host/capture/formats.h"
#include "host/shared/screen.h"
#include "platform/picture.h"

namespace host {

class Encoder {
 public:
  virtual ~Encoder() = default;

  // The recorder samples every keepEvery-th refresh; a last picture shows
  // for at least `shortest` emulated ns (less would not be seen).
  virtual std::int64_t keepEvery() const = 0;
  virtual std::int64_t shortest() const = 0;
  // A picture that stays longer than `longest` emulated ns is added again
  // (with nothing changed) each time it has: a format written as it goes
  // then holds the screen up to a moment ago when the run is killed.
  virtual std::int64_t longest() const { return std::numeric_limits<std::int64_t>::max(); }

  // `picture` shows from `start` to `end` (emulated ns); `changed` is the
  // part of it that differs from the picture before (all of it at first).
  // False when writing failed.
  virtual bool Add(const pc::Picture& picture, const Damage& changed, std::int64_t start,
                   std::int64_t end) = 0;

  // The last picture has been added: completes the file, with `comment` in
  // its metadata. False when writing failed.
  virtual bool Finish(const std::string& comment) = 0;

  // After a Finish that failed: true when the file written during the run
  // is still there and plays (without what the end adds to it).
  virtual bool KeptAsWritten() const { return false; }

  // Removes what was written (after a failure, or when nothing was),
  // unless it was kept.
  virtual void Remove() = 0;

  // Why the last call failed.
  virtual const std::string& why() const = 0;
};

// The writers and readers of the formats' table (formats.h), where this
// build has them; elsewhere their stand-ins say why not.
// An animated GIF at `path` (which must not exist); nullptr with `error`.
std::unique_ptr<Encoder> MakeGifEncoder(const RecordingFormat& format, const std::string& path,
                                        VideoSize size, std::string& error);

// A video of `format`'s codec at `path` with pictures of `size` (the
// archive at the machine's own size) through FFmpeg's libraries; nullptr
// with `error`.
std::unique_ptr<Encoder> MakeVideoEncoder(const RecordingFormat& format, const std::string& path,
                                          VideoSize size, std::string& error);

// The comment a recording open at `descriptor` carries: a GIF's comment
// extensions, a video's container "comment" tag (read with FFmpeg's
// libraries, loaded as the recorder loads them); nullopt with `why` when
// it cannot be read or is longer than kLongestComment.
std::optional<std::string> GifComment(int descriptor, std::string& why);
std::optional<std::string> VideoComment(int descriptor, std::string& why);

}  // namespace host
