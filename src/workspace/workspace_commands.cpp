#include "workspace/workspace_commands.h"

#include "workspace/documents.h"
#include "workspace/entries.h"
#include "workspace/fingerprint.h"
#include "workspace/folder_listing.h"
#include "workspace/ruvo_state.h"
#include "workspace/tree.h"

namespace ruvo {
namespace {

using workspace::RuvoState;
namespace ws = workspace;

const ArgSpec kPath{"path", ArgType::String};
const ArgSpec kContent{"content", ArgType::String};
const ArgSpec kFrom{"from", ArgType::String};
const ArgSpec kTo{"to", ArgType::String};
const ArgSpec kData{"data", ArgType::String};
const ArgSpec kReason{"reason", ArgType::String, true};

// The keeper of earlier versions, if the host has one.
ws::VersionKeeper* keeper_of(Host& host) {
  const auto* keeping = host.state.find<ws::VersionKeeping>();
  return keeping == nullptr ? nullptr : keeping->keeper.get();
}

// A document write: runs `write` with the keeper of what it replaces and the reason the page gave
// ("reason", `fallback` when absent).
template <class F>
Answer keeping_versions(std::string_view command, const Args& args, Host& host, std::string_view fallback, F write) {
  auto* state = host.state.find<RuvoState>();
  if (state == nullptr) return Answer::error("the host manages no state for this command");
  const std::string reason = args.opt_str("reason").value_or(std::string(fallback));
  if (!ws::is_version_reason(reason)) return Answer::error(invalid_args(command, "reason", "an unknown reason"));
  ws::VersionKeeper* keeper = keeper_of(host);
  if (keeper == nullptr) return Answer::from(write(*state, nullptr));
  const ws::KeepVersion keep{*keeper, reason, host.events};
  return Answer::from(write(*state, &keep));
}

}  // namespace

Result<void> register_workspace_commands(Registry& registry) {
  // Folder tree; both answers go out as JSON text written straight from the nodes (see tree.h).
  // Listing only reads, so a walk of a big folder runs beside other commands.
  RUVO_TRY(registry.add({"set_root_dir", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           auto opened = ws::set_root_dir(s, a.str("path"));
                           if (!opened) return Answer::error(opened.error());
                           return Answer::raw_json(ws::opened_folder_json_text(opened.value()));
                         })}));
  RUVO_TRY(registry.add({"list_tree", {}, with_state<RuvoState>([](RuvoState& s, const Args&) {
                           auto tree = ws::list_tree(s);
                           if (!tree) return Answer::error(tree.error());
                           return Answer::raw_json(ws::tree_json_text(tree.value()));
                         }), Affinity::AnyThread}));
  RUVO_TRY(registry.add({"list_folder", {kPath, {"recursive", ArgType::Bool, true}}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           auto nodes = ws::list_folder(s, a.str("path"), a.opt_bool("recursive").value_or(false));
                           if (!nodes) return Answer::error(nodes.error());
                           return Answer::raw_json(ws::tree_json_text(nodes.value()));
                         }), Affinity::AnyThread}));
  RUVO_TRY(registry.add({"clear_workspace", {}, with_state<RuvoState>([](RuvoState& s, const Args&) {
                           return ws::clear_workspace(s);
                         })}));

  // Documents. Reads run on any thread (the scope is read under its locks, then the disk); writes
  // and scope changes keep the order the page sent them in.
  // An HTML export touches no state: it neither opens nor authorizes what it writes.
  RUVO_TRY(registry.add({"open_file", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::open_file(s, a.str("path"));
                         })}));
  RUVO_TRY(registry.add({"open_file_binary", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::open_file_binary(s, a.str("path"));
                         })}));
  RUVO_TRY(registry.add({"read_file", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::read_file(s, a.str("path"));
                         }), Affinity::AnyThread}));
  RUVO_TRY(registry.add({"read_file_binary", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::read_file_binary(s, a.str("path"));
                         }), Affinity::AnyThread}));
  RUVO_TRY(registry.add({"stat_file", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::stat_file(s, a.str("path"));
                         }), Affinity::AnyThread}));
  // Writes hand what they replace to the local history ("reason" says what made the version).
  RUVO_TRY(registry.add({"write_file", {kPath, kContent, kReason}, [](const Args& a, Host& host) {
                           return keeping_versions("write_file", a, host, "save", [&](RuvoState& s, const ws::KeepVersion* keep) {
                             return ws::write_file(s, a.str("path"), a.str("content"), keep);
                           });
                         }}));
  RUVO_TRY(registry.add({"save_file_as", {kPath, kContent, kReason}, [](const Args& a, Host& host) {
                           return keeping_versions("save_file_as", a, host, "saveAs", [&](RuvoState& s, const ws::KeepVersion* keep) {
                             return ws::save_file_as(s, a.str("path"), a.str("content"), keep);
                           });
                         }}));
  RUVO_TRY(registry.add({"export_html", {kPath, kContent}, [](const Args& a, Host&) -> Answer {
                           return Answer::from(ws::export_html(a.str("path"), a.str("content")));
                         }}));
  RUVO_TRY(registry.add({"close_file", {}, with_state<RuvoState>([](RuvoState& s, const Args&) {
                           return ws::close_file(s);
                         })}));
  RUVO_TRY(registry.add({"take_pending_open_paths", {}, with_state<RuvoState>([](RuvoState& s, const Args&) {
                           return s.take_pending_open_paths();
                         })}));

  // Entry operations.
  RUVO_TRY(registry.add({"create_file", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::create_file(s, a.str("path"));
                         })}));
  // A picture pasted or dropped into a document; the bytes come as base64 text. Decoding and
  // writing up to 64 MiB is kept off the main thread; creation is exclusive, so order does not matter.
  RUVO_TRY(registry.add({"create_image_file", {kPath, kData}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::create_image_file(s, a.str("path"), a.str("data"));
                         }), Affinity::AnyThread}));
  RUVO_TRY(registry.add({"create_dir", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::create_dir(s, a.str("path"));
                         })}));
  RUVO_TRY(registry.add({"delete_entry", {kPath}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::delete_entry(s, a.str("path"));
                         })}));
  // A move carries the moved documents' local history with them.
  RUVO_TRY(registry.add({"move_entry", {kFrom, kTo}, [](const Args& a, Host& host) -> Answer {
                           auto* state = host.state.find<RuvoState>();
                           if (state == nullptr) return Answer::error("the host manages no state for this command");
                           return Answer::from(ws::move_entry(*state, a.str("from"), a.str("to"), keeper_of(host)));
                         }}));
  RUVO_TRY(registry.add({"copy_entry", {kFrom, kTo}, with_state<RuvoState>([](RuvoState& s, const Args& a) {
                           return ws::copy_entry(s, a.str("from"), a.str("to"));
                         })}));
  return {};
}

}  // namespace ruvo
