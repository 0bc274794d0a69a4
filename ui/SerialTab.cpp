#include "SerialTab.h"

#include "ui_SerialTab.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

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
    // Plain Latin-1 traffic needs no text shaping, and it is most of what
    // laying out and painting the display costs.
    font.setStyleStrategy(QFont::PreferNoShaping);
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
    // Traffic lines fit the display's width; breaking them into screen lines
    // would only cost the search for break points on every line laid out and
    // drawn. A longer run of text scrolls sideways instead.
    ui->textEditReceived->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui->labelSendError->hide();
    m_batchTimer = new QTimer(this);
    m_batchTimer->setObjectName(QStringLiteral("batchTimer"));
    m_batchTimer->setSingleShot(true);
    m_batchTimer->setInterval(BatchIntervalMs);
    connect(m_batchTimer, &QTimer::timeout, this, &SerialTab::AppendToDisplay);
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
    Queue(text);
}

void SerialTab::Queue(const QString &text)
{
    m_pending.append(text);
    m_pendingCharacters += text.size();
    if (!isVisible()) {
        // Nobody looks: gather until the tab is shown, but not without bound.
        if (m_pendingCharacters >= HiddenBatchCharacters)
            AppendToDisplay();
        return;
    }
    if (!m_batchTimer->isActive())
        m_batchTimer->start();
}

void SerialTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AppendToDisplay();
}

void SerialTab::AppendToDisplay()
{
    m_batchTimer->stop();
    if (m_pending.isEmpty())
        return;
    QTextDocument *document = ui->textEditReceived->document();
    QTextCursor end(document);
    // Placed without moving through the text: moving would lay out lines
    // that may never be shown. Inserting keeps it at the end.
    const int firstAdded = document->characterCount() - 1;
    end.setPosition(firstAdded);
    // One edit: the document lays itself out and the view repaints once
    // for the whole batch.
    end.beginEditBlock();
    // Each piece is inserted on its own: joined, a CR ending one piece and
    // the LF starting the next would become one line end instead of two.
    // The document counts its characters as it changes, so asking is cheap;
    // it counts one paragraph separator more than it shows. Trimming after
    // every piece beyond the limit, sent lines and released pauses included,
    // keeps the display bounded whatever the mix of traffic. Cutting from
    // the front and appending at the end do not disturb each other, so the
    // cuts are summed and made once.
    int trimmed = 0;
    for (const QString &text : qAsConst(m_pending)) {
        end.insertText(text);
        if (document->characterCount() - 1 - trimmed > DisplayLimit)
            trimmed += TrimCharacters;
    }
    if (trimmed > 0) {
        QTextCursor oldest(document);
        oldest.setPosition(trimmed, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
    // Text added at the end leaves what is above it as it was: the view
    // moves the pixels it shows when it scrolls and needs to paint only the
    // new lines, where the layout would have the whole display painted after
    // an edit of more than one line. A cut at the front moves everything,
    // and then everything is painted.
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const bool onlyAdded = trimmed == 0;
    const bool wasBlocked = layout->blockSignals(onlyAdded);
    end.endEditBlock();
    layout->blockSignals(wasBlocked);
    if (onlyAdded)
        emit layout->documentSizeChanged(layout->documentSize());  // the scroll bar follows
    m_pending.clear();
    m_pendingCharacters = 0;
    MoveViewToEnd();
    if (onlyAdded) {
        QTextCursor first(document);
        first.setPosition(firstAdded);
        QWidget *viewport = ui->textEditReceived->viewport();
        const int top = ui->textEditReceived->cursorRect(first).top();
        viewport->update(QRect(0, top, viewport->width(), viewport->height() - top));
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
    if (ui->toolButtonPause->isChecked()) {
        // What came before the pause is shown before the display freezes.
        AppendToDisplay();
        return;
    }
    if (!m_pauseBuffer.isEmpty())
        m_pending.append(m_pauseBuffer);
    AppendToDisplay();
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
