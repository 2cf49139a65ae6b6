#pragma once
// A document's fingerprint on disk: modification time, size and a hash of the content. The editor
// keeps the fingerprint of what it loaded or last saved and compares a fresh one to tell whether
// another program changed the file. A touch that leaves the bytes alone changes the time but not
// the hash, so callers that care about content compare `hash` (and `size`) and treat the time as a
// hint only.
//
// There is no compare-and-write: a save over a newer file is caught by taking a fingerprint just
// before writing and comparing it with the remembered one. The window left between the two calls
// is one command round trip.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

struct Fingerprint {
  double mtime_ms = 0;     // milliseconds since the epoch, with the file system's sub-millisecond part
  std::uint64_t size = 0;  // bytes
  std::string hash;        // BLAKE2b-128 of the bytes, 32 lowercase hex digits
};
// {"mtimeMs": <number>, "size": <number>, "hash": "<hex>"}
void to_json(Json& out, const Fingerprint& fingerprint);

// The fingerprint of the regular file at a canonical path, hashed from the same open file the
// time and size come from; a file that changes while it is read is read again. At most `limit`
// bytes are hashed, a larger file answers "tooLarge".
Result<Fingerprint> fingerprint_file(const Path& path, std::uint64_t limit);

// The hash `fingerprint_file` would report for these bytes.
std::string content_hash(std::string_view bytes);

// The fingerprint of a document inside the scope, authorized as reading it is: a folder answers
// "isDirectory", a type the editor does not open "unsupported", and a document that is not there
// "notFound", also when its folder or the target of its link is gone. The images beside a document
// opened by itself count as read_file_binary counts them, so the preview can tell a changed one.
Result<Fingerprint> stat_file(RuvoState& state, std::string_view path);

}  // namespace ruvo::workspace
