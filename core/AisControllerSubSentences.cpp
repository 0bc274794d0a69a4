// The unit's short sub-sentences for files, the data log and the network
// module (no access code, no sequence number).

#include "AisController.h"

// Filled in with the file, log and network-module sub-sentences.
void AisController::handleTarvelNmeaProprietarySentencePdxvEpv(cNmeaSentence) {}
void AisController::handleTarvelNmeaProprietarySentencePdxvFta(cNmeaSentence) {}
void AisController::handleTarvelNmeaProprietarySentencePdxvUpd(cNmeaSentence) {}
void AisController::handleTarvelNmeaProprietarySentencePdxvVdq(cNmeaSentence) {}
