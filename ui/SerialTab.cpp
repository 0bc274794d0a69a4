#include "SerialTab.h"

#include "ui_SerialTab.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include "Quaymark2Application.h"
#include "SerialController.h"
#include "cNmeaSentence.h"

namespace {

const QString kRawModeEntry = QStringLiteral("+++");

QFont DisplayFont()
{
    QFont font(QStringLiteral("Courier New"));
    // Where that family is missing, a fixed-pitch one rather than the default.
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    return font;
}

} // namespace

SerialTab::SerialTab(QWidget *parent)
    : QWidget(parent),
      ui(new Ui::SerialTab)
{
    ui->setupUi(this);
    resize(775, 475);
    ui->textEditReceived->setFont(DisplayFont());
    ui->lineSend->setFont(DisplayFont());
    ui->labelSendError->hide();
    if (const Quaymark2Application *app = Quaymark2Application::instance())
        m_showSent = app->ShowTransmit();
    UpdateTab();
}

SerialTab::~SerialTab() = default;

void SerialTab::UpdateTab()
{
    const bool attached = m_link != nullptr;
    ui->lineSend->setEnabled(attached);
    ui->toolButtonPause->setEnabled(attached);
    ui->toolButtonSaveToLog->setEnabled(attached);
    ui->toolButtonSend->setEnabled(attached && !ui->lineSend->text().isEmpty());
}

void SerialTab::OnSerialOpened(SerialController *serialController)
{
    if (!serialController)
        return;
    if (m_link && m_link != serialController)
        OnSerialClosed(m_link);
    if (m_link != serialController) {
        connect(this, &SerialTab::Send, serialController, &SerialController::OnSend);
        connect(serialController, &SerialController::Sent, this, &SerialTab::OnDataSent);
        // The display form of each line: the raw one may carry secrets.
        connect(serialController, &SerialController::ReceivedForDisplay, this,
                &SerialTab::OnDataReceived);
        m_link = serialController;
    }
    UpdateTab();
}

void SerialTab::OnSerialClosed(SerialController *serialController)
{
    if (serialController) {
        disconnect(this, &SerialTab::Send, serialController, &SerialController::OnSend);
        disconnect(serialController, &SerialController::Sent, this, &SerialTab::OnDataSent);
        disconnect(serialController, &SerialController::ReceivedForDisplay, this,
                   &SerialTab::OnDataReceived);
    }
    m_link = nullptr;
    UpdateTab();
}

void SerialTab::OnDataReceived(QString received)
{
    Show(received);
}

void SerialTab::OnDataSent(QString sent)
{
    if (m_showSent)
        Show(sent);
}

void SerialTab::Show(const QString &text)
{
    if (ui->toolButtonPause->isChecked()) {
        // Beyond the limit the traffic is lost rather than held.
        if (m_pauseBuffer.size() <= PauseBufferLimit)
            m_pauseBuffer += text;
        return;
    }
    AppendToDisplay(text);
}

void SerialTab::AppendToDisplay(const QString &text)
{
    QTextDocument *document = ui->textEditReceived->document();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    MoveViewToEnd();
    // The document counts its characters as it changes, so asking is cheap;
    // it counts one paragraph separator more than it shows. Trimming every
    // append beyond the limit, sent lines and released pauses included,
    // keeps the display bounded whatever the mix of traffic.
    if (document->characterCount() - 1 > DisplayLimit) {
        QTextCursor oldest(document);
        oldest.setPosition(TrimCharacters, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
        MoveViewToEnd();
    }
}

void SerialTab::MoveViewToEnd()
{
    ui->textEditReceived->moveCursor(QTextCursor::End);
}

void SerialTab::OnSend()
{
    const QString typed = ui->lineSend->text();
    if (typed.isEmpty()) {
        UpdateTab();
        return;
    }
    QString line = typed;
    if (typed == kRawModeEntry) {
        // The unit's shell reads plain lines from now on.
        m_rawMode = true;
    } else if (!m_rawMode) {
        // The link sends Latin-1; the checksum is that of the bytes it sends.
        const QByteArray bytes = typed.toLatin1();
        cNmeaSentence sentence;
        if (!sentence.set(bytes.constData(), bytes.size())) {
            QChar high;
            QChar low;
            sentence.calculateChecksum(bytes.constData(), bytes.size(), high, low);
            const QByteArray completed = bytes + '*' + char(high.unicode()) + char(low.unicode());
            cNmeaSentence check;
            if (!check.set(completed.constData(), completed.size())) {
                ui->labelSendError->setText(tr("The NMEA Sentence is invalid. It has not been sent."));
                ui->labelSendError->show();
                ui->lineSend->setFocus();
                UpdateTab();
                return;
            }
            line = typed + QLatin1Char('*') + high + low;
        }
    }
    emit Send(line + QLatin1Char('\n'));
    ui->lineSend->clear();
    UpdateTab();
}

void SerialTab::OnSendEditFinished()
{
    OnSend();
}

void SerialTab::OnSendEdited(QString text)
{
    Q_UNUSED(text);
    ui->labelSendError->hide();
    UpdateTab();
}

void SerialTab::OnPause()
{
    if (ui->toolButtonPause->isChecked())
        return;
    if (!m_pauseBuffer.isEmpty())
        AppendToDisplay(m_pauseBuffer);
    MoveViewToEnd();
    // Gives the memory back as well: the buffer may have held half a million characters.
    m_pauseBuffer = QString();
}

void SerialTab::OnSaveToLog()
{
    emit Save(!ui->toolButtonSaveToLog->isChecked());
}

void SerialTab::setSaveToLogChecked(bool checked)
{
    ui->toolButtonSaveToLog->setChecked(checked);
    ui->toolButtonSaveToLog->setText(checked ? tr("Stop Log") : tr("Log To File"));
}
