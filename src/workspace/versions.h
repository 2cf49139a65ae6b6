#pragma once
// What a document write replaces, handed to whoever keeps the earlier versions of documents (the
// local history). The workspace only reads the bytes it is about to replace and says what it moved;
// keeping them is the keeper's business and never delays the write.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/channel.h"
#include "workspace/ruvo_state.h"

namespace ruvo::workspace {

// What made a version: the write that replaced it, or a change by another program.
// "save", "saveAs", "autosave", "overwrite" (a save the user let replace a newer file), "draft"
// (the first save of text restored from a draft), "external".
bool is_version_reason(std::string_view reason);

class VersionKeeper {
 public:
  virtual ~VersionKeeper() = default;

  // False while versions are not kept: a write then does not even read what it replaces.
  virtual bool keeping() const = 0;
  // `bytes` were the content of the document at the canonical `path` until a write of
  // `replacement` (nullopt: not known, another program wrote it). Returns at once; a failure to
  // keep them is reported through `events`, never to the write.
  virtual void replaced(const Path& path, std::string bytes, std::optional<std::string_view> replacement,
                        std::string_view reason, EventSink& events) = 0;
  // Ruvo renamed or moved the file or folder `from` to `to` (both canonical).
  virtual void moved(const Path& from, const Path& to) = 0;
  // The process is about to end: finishes the work handed over so far, then reports nothing more
  // (the events' receiver may be gone after this).
  virtual void finish() = 0;
};

// The managed state through which the workspace commands find the keeper; none is a host without
// a history.
struct VersionKeeping {
  std::shared_ptr<VersionKeeper> keeper;
};

// One write's keeper and the reason it gives.
struct KeepVersion {
  VersionKeeper& keeper;
  std::string_view reason;
  EventSink& events;
};

}  // namespace ruvo::workspace
