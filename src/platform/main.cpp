// ruvo: the desktop application, with its self-updater.

#include "platform/app_main.h"
#include "platform/updater_services.h"

int main(int argc, char** argv) {
  return ruvo::platform::app_main(argc, argv, ruvo::platform::register_updater_services,
                                  ruvo::platform::settle_unserved_start);
}
