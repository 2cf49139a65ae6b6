// The window shell with a fixture page and the commands that only its tests need.

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/app_main.h"

namespace {

using namespace ruvo;

Result<void> add_fixture_commands(Registry& registry) {
  // Two sender threads, one per channel, each sending {"i": 0..count-1} in order.
  RUVO_TRY(registry.add({"fixture_flood",
                         {{"count", ArgType::U32}, {"a", ArgType::Channel}, {"b", ArgType::Channel}},
                         [](const Args& args, Host&) {
                           const std::uint32_t count = args.u32("count");
                           for (const char* key : {"a", "b"}) {
                             std::thread([channel = args.channel(key), count] {
                               for (std::uint32_t i = 0; i < count; ++i) channel.send(Json{{"i", i}});
                             }).detach();
                           }
                           return Answer::null();
                         }}));
  // Bytes 0, 1, ..., 255, 0, 1, ... of the given length.
  RUVO_TRY(registry.add({"fixture_bytes", {{"size", ArgType::U32}}, [](const Args& args, Host&) {
                           std::string bytes(args.u32("size"), '\0');
                           for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i & 0xff);
                           return Answer::bytes(std::move(bytes));
                         }}));
  // A JSON array of `count` strings "item 0", "item 1", ... as ready text, on a worker thread: the
  // shape of a big folder tree's answer.
  RUVO_TRY(registry.add({"fixture_json_text", {{"count", ArgType::U32}},
                         [](const Args& args, Host&) {
                           std::string text = "[";
                           for (std::uint32_t i = 0; i < args.u32("count"); ++i)
                             text += (i ? ",\"item " : "\"item ") + std::to_string(i) + "\"";
                           return Answer::raw_json(text + "]");
                         },
                         Affinity::AnyThread}));
  // Sleeps on a worker thread for the given milliseconds, then answers them: a slow command that
  // others must not wait for.
  RUVO_TRY(registry.add({"fixture_sleep", {{"ms", ArgType::U32}},
                         [](const Args& args, Host&) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(args.u32("ms")));
                           return Answer::value(args.u32("ms"));
                         },
                         Affinity::AnyThread}));
  // One more row under a name the environment chooses, so the tests can watch start-up stop on a
  // name that the core, a platform service or the shell already registered.
  if (const char* taken = std::getenv("RUVO_FIXTURE_DUPLICATE_ROW"))
    RUVO_TRY(registry.add({taken, {}, [](const Args&, Host&) { return Answer::null(); }}));
  return {};
}

}  // namespace

int main(int argc, char** argv) { return ruvo::platform::app_main(argc, argv, add_fixture_commands); }
