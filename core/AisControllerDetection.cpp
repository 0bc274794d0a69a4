// Unit detection: the probes that find the unit's baud rate and kind.

#include "AisController.h"

void AisController::DetectAISType()
{
    // Filled in with the unit detection.
}

void AisController::HandleDetectAISTypeResponse(QString line)
{
    // Filled in with the unit detection.
    Q_UNUSED(line);
}
