// ruvo: the desktop application.

#include "platform/app_main.h"

int main(int argc, char** argv) { return ruvo::platform::app_main(argc, argv); }
