#include <QtTest>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "Quaymark2Application.h"

// Each case builds the real application object over a settings store that
// lives in a temporary directory, runs its event loop to the end where the
// case needs the write at exit, and then reads the store back as a file.
class TestApplication : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_argc = 1;
    char m_arg0[16] = "quaymark2";
    char *m_argv[2] = {m_arg0, nullptr};

    QString userFile() const { return m_dir.filePath("user/Quaymark/Quaymark2.conf"); }
    QString systemFile() const { return m_dir.filePath("system/Quaymark/Quaymark2.conf"); }

    static void runToEnd(Quaymark2Application &app)
    {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_dir.filePath("system"));
    }

    void cleanup()
    {
        QFile::remove(userFile());
        QFile::remove(systemFile());
    }

    void namesAndVersion()
    {
        Quaymark2Application app(m_argc, m_argv);
        QCOMPARE(QCoreApplication::organizationName(), QString("Quaymark"));
        QCOMPARE(QCoreApplication::applicationName(), QString("Quaymark2"));
        QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
        // Two blanks between the number and the parenthesis; the date as the
        // compiler writes it, the day padded with a blank.
        const QRegularExpression form("^01\\.20\\.00  \\( [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} \\)$");
        QVERIFY2(form.match(QCoreApplication::applicationVersion()).hasMatch(),
                 qPrintable(QCoreApplication::applicationVersion()));
        QCOMPARE(Quaymark2Application::instance(), &app);
    }

    void emptyStoreGivesDefaults()
    {
        Quaymark2Application app(m_argc, m_argv);
        QCOMPARE(app.OpenFilename(), QString());
        QCOMPARE(app.SaveFilename(), QString());
        QCOMPARE(app.UpdateFilename(), QString());
        QCOMPARE(app.PortName(), QString());
        QCOMPARE(app.AisBeep(), false);
        QCOMPARE(app.ShowTransmit(), false);
        QCOMPARE(app.ShowOwnVessel(), false);
        QCOMPARE(app.FCCAccept(), false);
        QCOMPARE(app.VendorID(), QString("DXV"));
        runToEnd(app);
        QVERIFY(!QFile::exists(userFile()));
    }

    void readsStoredValues()
    {
        {
            QSettings s(userFile(), QSettings::IniFormat);
            s.setValue("OpenFilename", "/tmp/a.log");
            s.setValue("PortName", "/dev/ttyACM0");
            s.setValue("AisBeep", true);
            s.setValue("ShowTransmit", true);
            s.setValue("ShowOwnVessel", true);
            s.setValue("FCCAccept", true);
        }
        Quaymark2Application app(m_argc, m_argv);
        QCOMPARE(app.OpenFilename(), QString("/tmp/a.log"));
        QCOMPARE(app.PortName(), QString("/dev/ttyACM0"));
        QVERIFY(app.AisBeep());
        QVERIFY(app.ShowTransmit());
        QVERIFY(app.ShowOwnVessel());
        QVERIFY(app.FCCAccept());
    }

    // A setter that changes nothing still marks the store for writing, and
    // the write holds the six settable keys and no others.
    void setterThenQuitWritesTheSixKeys()
    {
        {
            Quaymark2Application app(m_argc, m_argv);
            app.SetPortName(app.PortName());
            runToEnd(app);
        }
        QSettings s(userFile(), QSettings::IniFormat);
        QStringList keys = s.allKeys();
        keys.sort();
        QCOMPARE(keys, QStringList({"AisBeep", "FCCAccept", "OpenFilename", "PortName",
                                    "SaveFilename", "UpdateFilename"}));
        QCOMPARE(s.value("AisBeep").toBool(), false);
        QCOMPARE(s.value("PortName").toString(), QString());
    }

    void everySetterIsWritten()
    {
        {
            Quaymark2Application app(m_argc, m_argv);
            app.SetOpenFilename("open.log");
            app.SetSaveFilename("save.log");
            app.SetUpdateFilename("/home/u/unit.cfg");
            app.SetPortName("/dev/ttyUSB3");
            app.SetAisBeep(true);
            app.SetFCCAccept(true);
            runToEnd(app);
        }
        Quaymark2Application again(m_argc, m_argv);
        QCOMPARE(again.OpenFilename(), QString("open.log"));
        QCOMPARE(again.SaveFilename(), QString("save.log"));
        QCOMPARE(again.UpdateFilename(), QString("/home/u/unit.cfg"));
        QCOMPARE(again.PortName(), QString("/dev/ttyUSB3"));
        QVERIFY(again.AisBeep());
        QVERIFY(again.FCCAccept());
    }

    // With no setter called the store is left exactly as it is, even where
    // another program changed a value while this one ran.
    void noSetterLeavesTheStoreUntouched()
    {
        {
            QSettings s(userFile(), QSettings::IniFormat);
            s.setValue("PortName", "/dev/ttyACM0");
        }
        Quaymark2Application app(m_argc, m_argv);
        {
            QSettings s(userFile(), QSettings::IniFormat);
            s.setValue("PortName", "/dev/ttyACM9");
        }
        const QByteArray before = contents(userFile());
        runToEnd(app);
        QCOMPARE(contents(userFile()), before);
    }

    // The read-only keys are set by hand in the store: seen at start, never written.
    void handSetKeysAreNeverOverwritten()
    {
        {
            QSettings s(userFile(), QSettings::IniFormat);
            s.setValue("ShowTransmit", true);
        }
        {
            Quaymark2Application app(m_argc, m_argv);
            QVERIFY(app.ShowTransmit());
            {
                QSettings s(userFile(), QSettings::IniFormat);
                s.setValue("ShowTransmit", "by hand");
            }
            app.SetAisBeep(true);
            runToEnd(app);
        }
        QSettings s(userFile(), QSettings::IniFormat);
        QCOMPARE(s.value("ShowTransmit").toString(), QString("by hand"));
        QVERIFY(!s.contains("ShowOwnVessel"));
        QVERIFY(!s.contains("VendorID"));
    }

    void vendorIdComesOnlyFromTheSystemScope()
    {
        {
            QSettings s(userFile(), QSettings::IniFormat);
            s.setValue("VendorID", "USR");
        }
        {
            Quaymark2Application app(m_argc, m_argv);
            QCOMPARE(app.VendorID(), QString("DXV"));
        }
        {
            QSettings s(systemFile(), QSettings::IniFormat);
            s.setValue("VendorID", "NLQ");
        }
        Quaymark2Application app(m_argc, m_argv);
        QCOMPARE(app.VendorID(), QString("NLQ"));
        app.SetAisBeep(true);
        runToEnd(app);
        QSettings sys(systemFile(), QSettings::IniFormat);
        QCOMPARE(sys.allKeys(), QStringList({"VendorID"}));
    }
};

int main(int argc, char **argv)
{
    // The cases build their own application objects, one at a time.
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
