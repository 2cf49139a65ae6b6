/*
 * Exposes the browse functions as registry rows whose handlers fetch their string arguments by
 * name and wrap the outcome as an answer, so a failed result reaches the caller as an error.
 * Registration stops at the first refused row, and rows added before it stay in the registry.
 */
#include "browse/browse_commands.h"

#include "browse/browse.h"

namespace ruvo {

Result<void> register_browse_commands(Registry& registry) {
  RUVO_TRY(registry.add({"fs_home_dir", {}, [](const Args&, Host&) { return Answer::value(browse::home_dir()); }}));
  // Listing and reading hold no state: a big folder or a slow disk delays no other command.
  RUVO_TRY(registry.add({"fs_list_dir", {{"path", ArgType::String}}, [](const Args& a, Host&) {
                           return Answer::from(browse::list_dir(a.str("path")));
                         }, Affinity::AnyThread}));
  RUVO_TRY(registry.add({"fs_read_file", {{"path", ArgType::String}}, [](const Args& a, Host&) {
                           return Answer::from(browse::read_file(a.str("path")));
                         }, Affinity::AnyThread}));
  // Unlike the two reads, the write does not ask for AnyThread and takes the registry's default
  // affinity.
  RUVO_TRY(registry.add({"fs_write_file", {{"path", ArgType::String}, {"content", ArgType::String}},
                         [](const Args& a, Host&) {
                           return Answer::from(browse::write_file(a.str("path"), a.str("content")));
                         }}));
  return {};
}

}  // namespace ruvo
