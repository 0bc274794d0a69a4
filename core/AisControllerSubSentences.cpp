// The unit's short sub-sentences for files, the data log and the network
// module (no access code, no sequence number): EPV reads a property of the
// network module or switches the user's logging, FTR and FTS announce a
// file transfer from or to the unit (both answered by FTA), VDQ asks the
// unit to build its data-log file and UPD resets the wireless module.

#include "AisController.h"


namespace {
// Reply fields are read into buffers of this size: at most 24 characters.
constexpr int kFieldSize = 25;

// The unit's data-log file.
const char kDataLogPath[] = "/log/Quaymark2.log";

// The property whose command form carries a value: the user's logging switch.
constexpr unsigned int kLoggingProperty = 10;

// The code of the module reset, sent and acknowledged.
constexpr int kWirelessResetCode = 5;

bool ReadField(const cNmeaSentence& sentence, int field, QString& text)
{
    char buffer[kFieldSize];
    if (!sentence.GetField(buffer, field, kFieldSize))
        return false;
    text = QString::fromLatin1(buffer);
    return true;
}

bool HasField(const cNmeaSentence& sentence, int field)
{
    QString ignored;
    return ReadField(sentence, field, ignored);
}

// The stored EPV answers, by property.
struct EpvProperty {
    int property;
    int answerIndex;  // into the engine's six EPV answers
    void (AisController::*signal)(QString);
};
}  // namespace

// ---- writers ---------------------------------------------------------------

void AisController::SendPdxvSubSentence(const QString& fields, ResultType type, int key, bool silent)
{
    const QString sentence = cNmeaSentence::Framed(QStringLiteral("$PDXV,") + fields);
    AppendPendingRequest(type, key, silent);
    emit Send(sentence);
}

void AisController::sendTarvelPdxvEpv(unsigned int property, QChar mode, QChar value, bool silent)
{
    if (!IsLinkAttached())
        return;
    QString fields = QStringLiteral("EPV,") + mode + QLatin1Char(',') + QString::number(property);
    if (property == kLoggingProperty && mode == QLatin1Char('C'))
        fields += QStringLiteral(",C,") + value;
    else
        fields += QStringLiteral(",S,");
    SendPdxvSubSentence(fields, ResultPdxvEPV, int(property), silent);
}

void AisController::sendTarvelPdxvFtr(QString path, bool forDataLog, bool silent)
{
    if (!IsLinkAttached())
        return;
    m_fileRequestWasFetch = true;
    // A fetch of another file also ends a data-log fetch left unanswered.
    m_fileFetchIsForLog = forDataLog;
    SendPdxvSubSentence(QStringLiteral("FTR,") + path, ResultPdxvFileTransfer, 0, silent);
}

void AisController::sendTarvelPdxvFts(QString path, int length, bool silent)
{
    if (!IsLinkAttached())
        return;
    m_fileRequestWasFetch = false;
    // A data-log fetch left unanswered must not claim the answer to this one.
    m_fileFetchIsForLog = false;
    SendPdxvSubSentence(QStringLiteral("FTS,") + QString::number(length) + QLatin1Char(',') + path,
                        ResultPdxvFileTransfer, 0, silent);
}

void AisController::sendTarvelPdxvVdq(int start, int end, int dataType, bool silent)
{
    if (!IsLinkAttached())
        return;
    // Data type 0 asks for the own vessel's reports alone.
    const QString kind = dataType == 0 ? QStringLiteral("VDO") : QString();
    SendPdxvSubSentence(QStringLiteral("VDQ,Q,") + QLatin1String(kDataLogPath) + QLatin1Char(',')
                            + QString::number(start) + QLatin1Char(',') + QString::number(end)
                            + QLatin1Char(',') + kind + QStringLiteral(",,"),
                        ResultPdxvVDQ, 0, silent);
}

void AisController::sendMorventWiFiReset()
{
    if (!IsLinkAttached())
        return;
    SendPdxvSubSentence(QStringLiteral("UPD,") + QString::number(kWirelessResetCode) + QLatin1Char(','),
                        ResultPdxvUPD, 0, false);
}

// ---- readers ---------------------------------------------------------------

void AisController::handleTarvelNmeaProprietarySentencePdxvEpv(cNmeaSentence sentence)
{
    // The unit repeats a command in mode C; only answers carry a value.
    QString mode;
    if (ReadField(sentence, 3, mode) && mode == QLatin1String("C"))
        return;
    int property = 0;
    QString value;
    if (!sentence.GetFieldAsInt(4, property) || !ReadField(sentence, 6, value))
        return;
    cNmeaSentence::RemoveEscapeCharacters(value);
    handlePdxvEpvResult(property, value);
}

void AisController::handlePdxvEpvResult(int property, QString value)
{
    static const EpvProperty properties[] = {
        {4, 0, &AisController::networkSerialNumber},
        {1, 1, &AisController::networkAppVersion},
        {2, 2, &AisController::networkBootVersion},
        {3, 3, &AisController::wirelessVersion},
        {9, 4, nullptr},
        {10, 5, nullptr},
    };

    bool silent = false;
    if (!IsExpectedResult(ResultPdxvEPV, property, silent)) {
        emit UnexpectedResult(QStringLiteral("PEPV"));
        return;
    }
    for (const EpvProperty& row : properties) {
        if (row.property != property)
            continue;
        m_epvAnswers[row.answerIndex] = value;
        if (row.signal)
            emit(this->*row.signal)(value);
        if (property == int(kLoggingProperty))
            emit userDisabledLogging(value == QLatin1String("1"));
        return;
    }
}

void AisController::handleTarvelNmeaProprietarySentencePdxvFta(cNmeaSentence sentence)
{
    bool silent = false;
    if (!IsExpectedResult(ResultPdxvFileTransfer, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("PFTA"));
        return;
    }
    int length = 0;
    sentence.GetFieldAsInt(3, length);
    if (m_fileFetchIsForLog) {
        if (HasField(sentence, 3))
            m_fileFetchIsForLog = false;
        emit morventFtaReceivedForVdr(length);
        return;
    }
    emit morventFtaReceived(length, m_fileRequestWasFetch);
}

void AisController::handleTarvelNmeaProprietarySentencePdxvUpd(cNmeaSentence sentence)
{
    bool silent = false;
    if (!IsExpectedResult(ResultPdxvUPD, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("PUPD"));
        return;
    }
    int code = 0;
    if (sentence.GetFieldAsInt(3, code) && code == kWirelessResetCode)
        emit morventWirelessResetAckReceived();
}

void AisController::handleTarvelNmeaProprietarySentencePdxvVdq(cNmeaSentence sentence)
{
    bool silent = false;
    if (!IsExpectedResult(ResultPdxvVDQ, 0, silent)) {
        emit UnexpectedResult(QStringLiteral("PVDQ"));
        return;
    }
    QString state;
    const bool ready = ReadField(sentence, 3, state) && state == QLatin1String("R") && HasField(sentence, 4);
    emit morventVdrLogFileCreationComplete(ready);
}
