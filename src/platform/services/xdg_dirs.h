#pragma once
// The per-user base folders of the XDG base-directory rules. A variable that is unset, empty or
// relative is ignored, as the rules require, and the default under $HOME applies.

#include <string>
#include <string_view>

namespace ruvo::platform {

std::string xdg_data_home();    // $XDG_DATA_HOME or ~/.local/share
std::string xdg_config_home();  // $XDG_CONFIG_HOME or ~/.config

// `base` + "/" + `name` without doubling the separator.
std::string join_path(std::string_view base, std::string_view name);

}  // namespace ruvo::platform
