#include "commands/commands.h"

#include "lib/app_commands.h"

namespace ruvo {

void register_all_commands(Registry& registry) {
  register_app_commands(registry);
}

}  // namespace ruvo
