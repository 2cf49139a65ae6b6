#pragma once
// The JSON value of every command, answer, channel message and event. Objects keep their keys in
// the order they were built (insertion order), so a record reaches the page with its fields in the
// order its to_json writes them ({"name","version","os","arch"}, "type" first in terminal
// messages) instead of sorted by name. Parsed objects keep the order of the text.

#include <nlohmann/json.hpp>

namespace ruvo {

using Json = nlohmann::ordered_json;

}  // namespace ruvo
