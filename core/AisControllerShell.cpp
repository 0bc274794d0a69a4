// The command sentence of the unit's shell: every shell command travels
// inside one proprietary sentence with access level, access code, return
// type and sequence number; the unit answers with a reply that repeats the
// command (the echo), the sequence number and the value.

#include "AisController.h"


#include "Quaymark2Application.h"

namespace {
// Replies are read into buffers of this size, so each field counts with
// at most its first 24 characters.
constexpr int kReplyFieldSize = 25;

constexpr int kResultExecuted = 255;
constexpr int kResultIgnored = 254;

enum ReplyField { AddressField = 1, ResultCodeField = 2, EchoField = 3, SequenceField = 4, ValueField = 5 };

QString ReadTextField(const cNmeaSentence& sentence, int field, bool* present = nullptr)
{
    char buffer[kReplyFieldSize];
    const bool ok = sentence.GetField(buffer, field, kReplyFieldSize);
    if (present)
        *present = ok;
    return ok ? QString::fromLatin1(buffer) : QString();
}

// The sub-sentences that carry no sequence number, by the word in field 2.
struct SubSentenceRow {
    const char* word;
    void (AisController::*reader)(cNmeaSentence);
};
}  // namespace

QString AisController::AccessCode(AccessLevel level) const
{
    switch (level) {
    case AccessLevel1:
        return m_accessCodes.level1;
    case AccessLevel2:
        return m_accessCodes.level2;
    case AccessLevel3:
        return m_accessCodes.level3;
    case AccessLevel0:
        break;
    }
    return QStringLiteral("0");
}

bool AisController::RefuseUnsafeText(const QString& text)
{
    // A line break would end the sentence early and hand the rest of the
    // text to the unit as a line of its own.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return false;
    emit Error(tr("The text cannot be sent: it contains a line break."));
    return true;
}

void AisController::SendTarvelCommand(AisController::AccessLevel level,
                                      AisController::ReturnType returnType, QString command,
                                      bool silent)
{
    if (wifiCommandMode || !IsLinkAttached())
        return;
    if (RefuseUnsafeText(command))
        return;

    cNmeaSentence::EscapeReservedCharacters(command);
    const QString sentence = cNmeaSentence::Framed(
        QStringLiteral("$PDXV,0,") + QString::number(int(level)) + QLatin1Char(',') + AccessCode(level)
        + QLatin1Char(',') + QString::number(int(returnType)) + QLatin1Char(',') + command
        + QLatin1Char(',') + QString::number(m_sequenceNumber));

    AppendPendingRequest(ResultShellCommand, int(m_sequenceNumber), silent);
    ++m_sequenceNumber;
    emit Send(sentence);
}

bool AisController::IsValidTarvelProprietaryVendor(char const* addressField) const
{
    if (!IsValidProprietaryField(addressField))
        return false;
    const QString vendor = QString::fromLatin1(addressField + 1);
    if (vendor.compare(QLatin1String("DXV"), Qt::CaseInsensitive) == 0)
        return true;
    // The vendor code of the settings is a further accepted one; without
    // the program's application object (a bare core application) only DXV is.
    const Quaymark2Application* application = Quaymark2Application::instance();
    return application && !application->VendorID().isEmpty()
        && vendor.compare(application->VendorID(), Qt::CaseInsensitive) == 0;
}

bool AisController::IsAck(int code) const
{
    return code == kResultExecuted;
}

bool AisController::HandleTarvelNmeaProprietarySentence(cNmeaSentence sentence)
{
    static const SubSentenceRow subSentences[] = {
        {"EPV", &AisController::handleTarvelNmeaProprietarySentencePdxvEpv},
        {"FTA", &AisController::handleTarvelNmeaProprietarySentencePdxvFta},
        {"UPD", &AisController::handleTarvelNmeaProprietarySentencePdxvUpd},
        {"VDQ", &AisController::handleTarvelNmeaProprietarySentencePdxvVdq},
    };

    char address[kReplyFieldSize];
    if (!sentence.GetField(address, AddressField, kReplyFieldSize)) {
        emit Error(tr("Couldn't read NMEA sentence"));
        return true;
    }
    if (!IsValidProprietaryField(address) || !IsValidTarvelProprietaryVendor(address))
        return false;

    const QString word = ReadTextField(sentence, ResultCodeField);
    if (word.isEmpty())
        return true;
    for (const SubSentenceRow& row : subSentences) {
        if (word.contains(QLatin1String(row.word))) {
            (this->*row.reader)(sentence);
            return true;
        }
    }
    return handleTarvelNmeaProprietarySentenceCommand(sentence);
}

bool AisController::handleTarvelNmeaProprietarySentenceCommand(cNmeaSentence sentence)
{
    int resultCode = 0;
    if (!sentence.GetFieldAsInt(ResultCodeField, resultCode))
        return false;
    // A vendor file's command that the unit did not carry out ends the
    // update at once, with what happened, rather than by its time-out.
    if (m_updateByFileMode && resultCode != kResultExecuted && HandleUpdateByFileRefusal(sentence))
        return true;
    // Ignored by the unit: the request stays pending and expires.
    if (resultCode == kResultIgnored)
        return false;
    if (resultCode != kResultExecuted) {
        ReportFailedShellRequest(sentence);
        emit Error(tr("The AIS could not execute the command"));
        return false;
    }

    bool hasEcho = false;
    QString echo = ReadTextField(sentence, EchoField, &hasEcho);
    if (!hasEcho) {
        ReportFailedShellRequest(sentence);
        emit Error(tr("Invalid response from the AIS"));
        return false;
    }
    int sequenceNumber = 0;
    if (!sentence.GetFieldAsInt(SequenceField, sequenceNumber))
        return false;
    QString value = ReadTextField(sentence, ValueField);
    cNmeaSentence::RemoveEscapeCharacters(echo);
    cNmeaSentence::RemoveEscapeCharacters(value);

    if (m_updateByFileMode) {
        HandleUpdateByFileReply(echo, unsigned(sequenceNumber), value);
        return true;
    }
    HandleTarvelResult(echo, unsigned(sequenceNumber), value);
    return true;
}

void AisController::ReportFailedShellRequest(const cNmeaSentence& sentence)
{
    // The request stays pending, as it always has; the report only names it.
    int sequenceNumber = 0;
    if (!sentence.GetFieldAsInt(SequenceField, sequenceNumber))
        return;
    for (const PendingRequest& entry : m_pending) {
        if (entry.type == ResultShellCommand && entry.key == sequenceNumber) {
            emit RequestFailed(ResultShellCommand, sequenceNumber, entry.number);
            return;
        }
    }
}
