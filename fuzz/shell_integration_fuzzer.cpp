// The terminal output parser over arbitrary bytes, cut into chunks at arbitrary places: it never
// crashes, and the events do not depend on where the chunks were cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "shell_integration/shell_integration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return -1;
  // The first byte chooses the chunk length, the rest is the output.
  const std::size_t chunk = static_cast<std::size_t>(data[0] % 16) + 1;
  const std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);

  ruvo::ShellIntegration whole;
  const std::vector<ruvo::ShellEvent> at_once = whole.feed(output);

  ruvo::ShellIntegration pieces;
  std::vector<ruvo::ShellEvent> chunked;
  for (std::size_t at = 0; at < output.size(); at += chunk)
    for (ruvo::ShellEvent& event : pieces.feed(output.substr(at, chunk))) chunked.push_back(std::move(event));
  if (chunked != at_once) std::abort();
  return 0;
}
