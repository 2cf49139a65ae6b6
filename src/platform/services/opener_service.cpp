// opener:open_url: a web or mail address the user clicked, handed to the desktop's default
// program for it through GIO (which goes through the desktop portal inside a sandbox).
#include <gio/gio.h>

#include "platform/gobject_ptr.h"
#include "platform/services/service_rows.h"
#include "platform/services/web_links.h"

namespace ruvo::platform {

Result<void> register_opener_service(Registry& registry, ShellContext&) {
  return add_rows(registry, {{"opener:open_url", {{"url", ArgType::String}}, [](const Args& args, Host&) {
    const std::string& url = args.str("url");
    if (!is_web_link(url)) return Answer::error("notAWebLink");
    GErrorSlot err;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, err.out()))
      return Answer::error(std::string("openFailed: ") + (err ? err.message() : "no program opens this address"));
    return Answer::null();
  }}});
}

}  // namespace ruvo::platform
