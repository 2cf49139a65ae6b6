// One request line into the headless host's session: whatever the bytes, the session answers and
// the process lives on. The registry holds the harmless application commands and one probe that
// takes every argument type, so argument decoding is reached without touching files or shells.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "headless/session.h"
#include "lib/app_commands.h"
#include "workspace/ruvo_state.h"

namespace {

struct Host {
  Host() {
    (void)ruvo::register_app_commands(registry);
    (void)registry.add({"probe",
                        {{"s", ruvo::ArgType::String, true},
                         {"b", ruvo::ArgType::Bool, true},
                         {"n", ruvo::ArgType::U16, true},
                         {"m", ruvo::ArgType::U32, true},
                         {"c", ruvo::ArgType::Channel, true},
                         {"j", ruvo::ArgType::Any, true}},
                        [](const ruvo::Args& args, ruvo::Host&) {
                          const ruvo::Json* any = args.opt_json("j");
                          return ruvo::Answer::from(ruvo::Result<ruvo::Json>(any ? *any : ruvo::Json(nullptr)));
                        }});
    (void)state.manage(std::make_unique<ruvo::workspace::RuvoState>(), "RuvoState");
  }

  ruvo::Registry registry;
  ruvo::ManagedState state;
  std::shared_ptr<ruvo::headless::LineWriter> writer =
      std::make_shared<ruvo::headless::LineWriter>(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  ruvo::headless::Session session{registry, state, writer};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  // The host splits its input at line feeds; a line never holds one.
  if (line.find('\n') != std::string_view::npos) return -1;
  // quit_app would end a real host; here it only sets a flag, so the fuzzer keeps going.
  host.session.handle_line(line);
  return 0;
}
