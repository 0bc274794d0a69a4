// The engine's side of an update from a vendor configuration file: the
// file's commands go to the unit at access level 3, one at a time, and the
// unit's acknowledgement of each is handed back to the updater. At the end
// the notice tells the user to reconnect.

#include "AisController.h"

#include <QCoreApplication>

#include "cNmeaSentence.h"
#include "mmsiChangeNotice.h"

namespace {
// The field of a shell reply that repeats the command's sequence number.
const int kReplySequenceField = 4;
}

void AisController::SetUpdateNoticeRunner(UpdateNoticeRunner runner)
{
    m_updateNoticeRunner = std::move(runner);
}

void AisController::onSendUpdateByFileCommand(QString command)
{
    m_updateByFileMode = true;
    SendFileConfigCommand(command);
}

void AisController::SendFileConfigCommand(QString command)
{
    const quint32 sequence = m_sequenceNumber;
    SendTarvelCommand(AccessLevel3, ReturnNumber, command, false);
    // A dropped command (no link, or the network module in command mode)
    // leaves nothing to wait for; the updater's own time-out ends the update.
    m_updateByFileAwaiting = m_sequenceNumber != sequence;
    m_updateByFileSequence = sequence;
}

void AisController::HandleUpdateByFileReply(QString const& echo, unsigned int sequenceNumber,
                                            QString const& value)
{
    // Only the reply to the update's own command acknowledges it. A reply to
    // anything else sent meanwhile, a late one or a duplicate, must not move
    // the update on before the unit has taken its command: it is read as at
    // any other time.
    bool silent = false;
    if (m_updateByFileAwaiting && sequenceNumber == m_updateByFileSequence
        && IsExpectedResult(ResultShellCommand, int(sequenceNumber), silent)) {
        m_updateByFileAwaiting = false;
        emit updateByFileResponse(true);
        return;
    }
    HandleTarvelResult(echo, sequenceNumber, value);
}

bool AisController::HandleUpdateByFileRefusal(const cNmeaSentence& sentence)
{
    int sequenceNumber = 0;
    if (!m_updateByFileAwaiting || !sentence.GetFieldAsInt(kReplySequenceField, sequenceNumber)
        || unsigned(sequenceNumber) != m_updateByFileSequence)
        return false;
    bool silent = false;
    if (!IsExpectedResult(ResultShellCommand, sequenceNumber, silent))
        return false;
    m_updateByFileAwaiting = false;
    emit updateByFileResponse(false);
    return true;
}

void AisController::onEndUpdateByFile(bool completed, QString failure)
{
    m_updateByFileMode = false;
    m_updateByFileAwaiting = false;

    mmsiChangeNotice notice;
    if (!completed)
        notice.SetFailure(failure);
    const int result = m_updateNoticeRunner ? m_updateNoticeRunner(notice) : notice.exec();
    // The ordinary way out, so that the settings are written as at any exit.
    if (result == QDialog::Accepted)
        QCoreApplication::exit(0);
}
