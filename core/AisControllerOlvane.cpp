// The Olvane units' proprietary sentences and their test mode.

#include "AisController.h"

// Filled in with the Olvane protocol.
void AisController::HandleOlvaneNmeaProprietarySentence(cNmeaSentence) {}

void AisController::HandleOlvaneTestMode(QString line)
{
    // Filled in with the Olvane test mode.
    Q_UNUSED(line);
}

void AisController::ResetGPSFilter()
{
    // Filled in with the Olvane protocol (it also covers the shell units).
}

void AisController::SendOlvaneTestModeCommand(int code)
{
    // Filled in with the Olvane test mode.
    Q_UNUSED(code);
}
