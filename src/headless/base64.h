#pragma once
// Standard base64 (RFC 4648, with padding) for raw byte answers on a text protocol.

#include <string>
#include <string_view>

namespace ruvo::headless {

std::string base64_encode(std::string_view bytes);

}  // namespace ruvo::headless
