#pragma once
// Single documents: opening one by itself (which makes it the authorized document), reading and
// writing inside the scope, saving under a new name, and the queue of documents the operating
// system asked to open.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/registry.h"
#include "lib/result.h"
#include "workspace/ruvo_state.h"
#include "workspace/versions.h"

namespace ruvo::workspace {

// Size limits, checked against the size the file system reports and again while reading.
inline constexpr std::uint64_t kTextLimit = 2097152;     // 2 MiB
inline constexpr std::uint64_t kBinaryLimit = 52428800;  // 50 MiB

struct OpenedFile {
  std::string path;
  std::string content;
};
void to_json(Json& out, const OpenedFile& file);
// Moves the document's text instead of copying it: it may be 2 MiB.
void to_json(Json& out, OpenedFile&& file);

// The whole text document at a canonical path, decoded lossily; at most kTextLimit bytes.
Result<std::string> read_document(const Path& path);

Result<OpenedFile> open_file(RuvoState& state, std::string_view path);
Result<std::string> open_file_binary(RuvoState& state, std::string_view path);
Result<std::string> read_file(RuvoState& state, std::string_view path);
// Also reads the images beside a document opened by itself, for its preview (authorize_read).
Result<RawBytes> read_file_binary(RuvoState& state, std::string_view path);
// With `keep`, the bytes a write replaces (a text file of at most kTextLimit bytes) go to the
// keeper once the write has succeeded; reading them is the only cost the write bears.
Result<void> write_file(RuvoState& state, std::string_view path, std::string_view content,
                        const KeepVersion* keep = nullptr);
Result<std::string> save_file_as(RuvoState& state, std::string_view path, std::string_view content,
                                 const KeepVersion* keep = nullptr);
// Writes an exported copy of the document (a standalone HTML page) where the user picked, with
// the same atomic save as a document. Exporting is not opening: the authorized document and the
// folder stay as they are. Answers the path written.
Result<std::string> export_html(std::string_view path, std::string_view content);
Result<void> close_file(RuvoState& state);

}  // namespace ruvo::workspace
