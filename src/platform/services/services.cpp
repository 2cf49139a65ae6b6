#include "platform/services/services.h"

namespace ruvo::platform {

Result<void> register_platform_services(Registry&, ShellContext&) { return {}; }

}  // namespace ruvo::platform
