#include "workspace/workspace_commands.h"

#include <type_traits>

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

// Runs `fn(state, args)` with the managed RuvoState; a Result becomes the answer.
template <class F>
Handler with_state(F fn) {
  return [fn](const Args& args, Host& host) -> Answer {
    auto* state = host.state.find<RuvoState>();
    if (!state) return Answer::error("RuvoState is not managed");
    if constexpr (std::is_same_v<decltype(fn(*state, args)), Answer>)
      return fn(*state, args);
    else
      return Answer::from(fn(*state, args));
  };
}

void add(Registry& registry, Command command) {
  auto added = registry.add(std::move(command));
  (void)added;  // a duplicate name is a programming error caught by the registry's own tests
}

}  // namespace

void register_workspace_commands(Registry& registry) {
  // Folder tree; both answers go out as JSON text written straight from the nodes (see tree.h).
  add(registry, {"set_root_dir", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   auto opened = ws::set_root_dir(s, a.str("path"));
                   if (!opened) return Answer::error(opened.error());
                   return Answer::raw_json(ws::opened_folder_json_text(opened.value()));
                 })});
  add(registry, {"list_tree", {}, with_state([](RuvoState& s, const Args&) {
                   auto tree = ws::list_tree(s);
                   if (!tree) return Answer::error(tree.error());
                   return Answer::raw_json(ws::tree_json_text(tree.value()));
                 })});
  add(registry, {"list_folder", {kPath, {"recursive", ArgType::Bool, true}}, with_state([](RuvoState& s, const Args& a) {
                   auto nodes = ws::list_folder(s, a.str("path"), a.opt_bool("recursive").value_or(false));
                   if (!nodes) return Answer::error(nodes.error());
                   return Answer::raw_json(ws::tree_json_text(nodes.value()));
                 })});
  add(registry, {"clear_workspace", {}, with_state([](RuvoState& s, const Args&) {
                   return ws::clear_workspace(s);
                 })});

  // Documents.
  add(registry, {"open_file", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::open_file(s, a.str("path"));
                 })});
  add(registry, {"open_file_binary", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::open_file_binary(s, a.str("path"));
                 })});
  add(registry, {"read_file", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::read_file(s, a.str("path"));
                 })});
  add(registry, {"read_file_binary", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::read_file_binary(s, a.str("path"));
                 })});
  add(registry, {"stat_file", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::stat_file(s, a.str("path"));
                 })});
  add(registry, {"write_file", {kPath, kContent}, with_state([](RuvoState& s, const Args& a) {
                   return ws::write_file(s, a.str("path"), a.str("content"));
                 })});
  add(registry, {"save_file_as", {kPath, kContent}, with_state([](RuvoState& s, const Args& a) {
                   return ws::save_file_as(s, a.str("path"), a.str("content"));
                 })});
  add(registry, {"close_file", {}, with_state([](RuvoState& s, const Args&) { return ws::close_file(s); })});
  add(registry, {"take_pending_open_paths", {}, with_state([](RuvoState& s, const Args&) {
                   return s.take_pending_open_paths();
                 })});
  add(registry, {"quit_app", {}, [](const Args&, Host& host) {
                   host.request_quit();
                   return Answer::null();
                 }});

  // Entry operations.
  add(registry, {"create_file", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::create_file(s, a.str("path"));
                 })});
  add(registry, {"create_dir", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::create_dir(s, a.str("path"));
                 })});
  add(registry, {"delete_entry", {kPath}, with_state([](RuvoState& s, const Args& a) {
                   return ws::delete_entry(s, a.str("path"));
                 })});
  add(registry, {"move_entry", {kFrom, kTo}, with_state([](RuvoState& s, const Args& a) {
                   return ws::move_entry(s, a.str("from"), a.str("to"));
                 })});
  add(registry, {"copy_entry", {kFrom, kTo}, with_state([](RuvoState& s, const Args& a) {
                   return ws::copy_entry(s, a.str("from"), a.str("to"));
                 })});
}

}  // namespace ruvo
