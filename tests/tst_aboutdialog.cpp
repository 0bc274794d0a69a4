/*
 * Checks the about dialog under the real application object: its texts, its exact layout and
 * window flags, and that OK accepts it. main points QSettings at a temporary folder, builds the
 * application object and lets QTest run the private slots one after another on a single test
 * object. The slots share the application's name and version, so the one that changes them has to
 * put them back.
 */
#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "AboutDialog.h"
#include "Quaymark2Application.h"

namespace {

// Finds a nested child by both type and name. A missing one aborts the run and names the child, so
// callers can use the result without a null check.
template <typename T>
T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// Runs on the real application object, which sets the name and the version
// text that the dialog shows.
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsNameAndVersion()
    {
        QCOMPARE(QCoreApplication::applicationName(), QString("Quaymark2"));
        AboutDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("About Quaymark2"));
        QCOMPARE(child<QLabel>(dialog, "labelProduct")->text(), QString("Quaymark2"));
        // Exactly as the application object built it, build date included.
        QCOMPARE(child<QLabel>(dialog, "labelVersion")->text(), Quaymark2Application::VersionText());
    }

    void followsTheApplicationName()
    {
        const QString saved = QCoreApplication::applicationName();
        // Values unlike the real ones, set before the dialog is built, so a text fixed in the
        // dialog would not pass.
        QCoreApplication::setApplicationName("Harbour Tool");
        QCoreApplication::setApplicationVersion("9.9");
        AboutDialog dialog(nullptr);
        const QString title = dialog.windowTitle();
        const QString product = child<QLabel>(dialog, "labelProduct")->text();
        const QString version = child<QLabel>(dialog, "labelVersion")->text();
        // Restored before the first comparison: a QCOMPARE that fails returns from the function at
        // once, and later tests would then run under the changed name.
        QCoreApplication::setApplicationName(saved);
        QCoreApplication::setApplicationVersion(Quaymark2Application::VersionText());
        QCOMPARE(title, QString("About Harbour Tool"));
        QCOMPARE(product, QString("Harbour Tool"));
        QCOMPARE(version, QString("9.9"));
    }

    void credits()
    {
        AboutDialog dialog(nullptr);
        QLabel *licence = child<QLabel>(dialog, "labelLicence");
        QCOMPARE(licence->text(),
                 QString("This application has been developed with the QT Framework 5\n"
                         "QT is provided under the LGPL 3 licence\n"
                         "The application is based in part on the work of the Qwt project\n"));
        QCOMPARE(licence->font().pixelSize(), 11);
        QCOMPARE(licence->alignment(), Qt::AlignCenter);
        QVERIFY(licence->wordWrap());
        QCOMPARE(licence->frameShape(), QFrame::StyledPanel);
        QCOMPARE(licence->frameShadow(), QFrame::Sunken);
    }

    void form()
    {
        QWidget mainWindow;
        AboutDialog dialog(&mainWindow);
        QVERIFY(dialog.isWindow());
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        QCOMPARE(dialog.parentWidget(), &mainWindow);
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QVERIFY(!dialog.windowIcon().isNull());
        QCOMPARE(dialog.size(), QSize(382, 183));

        QLabel *icon = child<QLabel>(dialog, "labelIcon");
        QCOMPARE(icon->geometry(), QRect(10, 10, 51, 51));
        const QPixmap picture = icon->pixmap(Qt::ReturnByValue);
        QVERIFY(!picture.isNull());
        // The picture may be smaller than its 51 by 51 label but must not be cut off by it.
        QVERIFY(picture.width() <= 51 && picture.height() <= 51);
        QCOMPARE(child<QLabel>(dialog, "labelProduct")->geometry(), QRect(70, 10, 221, 21));
        QCOMPARE(child<QLabel>(dialog, "labelVersion")->geometry(), QRect(70, 40, 231, 16));
        QCOMPARE(child<QLabel>(dialog, "labelLicence")->geometry(), QRect(10, 70, 361, 101));
        QCOMPARE(child<QPushButton>(dialog, "pushOK")->geometry(), QRect(294, 10, 81, 31));
        QCOMPARE(child<QPushButton>(dialog, "pushOK")->text(), QString("&OK"));
    }

    void okAccepts()
    {
        AboutDialog dialog(nullptr);
        // exec blocks, so the click is queued beforehand and runs inside the dialog's own loop.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(child<QPushButton>(dialog, "pushOK"), Qt::LeftButton);
            // If the click did not close the dialog, 99 ends exec with a result that is not
            // Accepted, and the test fails instead of hanging.
            if (dialog.isVisible())
                dialog.done(99);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }
};

int main(int argc, char **argv)
{
    // The application object reads the settings; keep it off the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.filePath("user"));
    // QSettings falls back to the system scope for keys the user scope lacks, so that path is
    // moved as well.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settings.filePath("system"));
    // Built after the paths are set, because it reads the settings, and declared after the
    // temporary folder, so it is gone before the folder is removed.
    Quaymark2Application app(argc, argv);
    TestAboutDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutdialog.moc"
