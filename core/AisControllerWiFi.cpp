// The network module's command mode and its replies.

#include "AisController.h"

void AisController::handelWiFiExit()
{
    // Filled in with the network-module command mode.
}

void AisController::handelWiFiResponse(QString line)
{
    // Filled in with the network-module replies.
    Q_UNUSED(line);
}
