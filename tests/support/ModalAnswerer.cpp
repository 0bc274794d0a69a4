#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer->start();
}

ModalAnswerer::~ModalAnswerer() = default;

QStringList ModalAnswerer::titles() const
{
    QStringList list;
    for (const Seen &s : seen)
        list << s.title;
    return list;
}

bool ModalAnswerer::waitForCount(int count, int timeoutMs)
{
    return QTest::qWaitFor([&]() { return seen.size() >= count; }, timeoutMs);
}

bool ModalAnswerer::clickButton(QWidget *modal, const QString &text)
{
    for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
        if (button->text().remove(QLatin1Char('&')) == text && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A box shown from a slot that this answer runs is handled on a later tick.
    if (!modal || modal == m_handling || !modal->isVisible())
        return;
    handle(modal);
}

void ModalAnswerer::handle(QWidget *modal)
{
    m_handling = modal;
    if (modal != m_lastSeen) {
        m_lastSeen = modal;
        Seen s{QString::fromLatin1(modal->metaObject()->className()), modal->objectName(), modal->windowTitle(), {}};
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            s.text = box->text();
        else if (auto *files = qobject_cast<QFileDialog *>(modal))
            s.text = files->nameFilters().join(QStringLiteral(";;"));
        seen.append(s);
    }

    if (auto *files = qobject_cast<QFileDialog *>(modal)) {
        if (chooseFile.isEmpty()) {
            files->reject();
        } else {
            // The dialog reads its folder in the background and may put its
            // own choice into the name field meanwhile: the path is typed
            // there and taken at once, as a user typing it and pressing
            // Enter would.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(chooseFile);
            else
                files->selectFile(chooseFile);
            static_cast<QDialog *>(files)->accept();  // QFileDialog::accept is protected
        }
    } else if (!(answer && answer(modal))) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const auto buttons = box->buttons();
            if (!buttons.isEmpty())
                buttons.first()->click();
            else
                box->done(0);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    m_handling = nullptr;
}
