#include "text/json.h"

namespace ruvo::text {

Result<Json> parse_json(std::string_view text) {
  // The nlohmann parser reports faults by exception only when asked to; the callback-less,
  // non-throwing form loses the reason, so catch the one exception type it raises here instead.
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    return make_error(e.what());
  }
}

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace ruvo::text
