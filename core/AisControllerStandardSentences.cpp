// Standard sentences: the GNSS, AIS and answer sentences the unit sends,
// and the queries and settings the engine sends with standard sentences.

#include "AisController.h"

// Filled in with the standard-sentence handlers.
void AisController::HandleNmeaGSASentence(cNmeaSentence) {}
void AisController::HandleNmeaGSVSentence(cNmeaSentence) {}
void AisController::HandleNmeaRMCSentence(cNmeaSentence) {}
void AisController::HandleNmeaVDMSentence(cNmeaSentence) {}
void AisController::HandleNmeaVDOSentence(cNmeaSentence) {}
void AisController::HandleNmeaTXTSentence(cNmeaSentence) {}
void AisController::HandleNmeaALRSentence(cNmeaSentence) {}
void AisController::HandleNmeaSSDSentence(cNmeaSentence) {}
void AisController::HandleNmeaSMMSentence(cNmeaSentence) {}
void AisController::HandleNmeaVSDSentence(cNmeaSentence) {}
void AisController::HandleNmeaEPVSentence(cNmeaSentence) {}

void AisController::SendAIQ(AisController::AIQType subject)
{
    // Filled in with the standard-sentence writers.
    Q_UNUSED(subject);
}
