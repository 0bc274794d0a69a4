#pragma once

#include <QApplication>
#include <QString>

// The program's application object and the one owner of the settings
// store. Every setting is read once, in the constructor; the settable ones
// are written back when the event loop ends, and only if a setter ran.
// Other components reach it through the global application instance.
class Quaymark2Application : public QApplication
{
    Q_OBJECT

public:
    // argc is taken by reference: the toolkit keeps referring to it.
    Quaymark2Application(int &argc, char **argv);

    // The running instance, or null when the application object is another
    // kind (as in tests that run on a plain core application).
    static Quaymark2Application *instance();

    void ReadSettings();
    void WriteSettings();

    QString OpenFilename() const { return m_openFilename; }
    QString SaveFilename() const { return m_saveFilename; }
    QString UpdateFilename() const { return m_updateFilename; }
    QString PortName() const { return m_portName; }
    bool AisBeep() const { return m_aisBeep; }
    bool ShowTransmit() const { return m_showTransmit; }
    bool ShowOwnVessel() const { return m_showOwnVessel; }
    bool FCCAccept() const { return m_fccAccept; }
    QString VendorID() const { return m_vendorId; }

    void SetOpenFilename(const QString &name);
    void SetSaveFilename(const QString &name);
    void SetUpdateFilename(const QString &name);
    void SetPortName(const QString &name);
    void SetAisBeep(bool on);
    void SetFCCAccept(bool accepted);

    // "01.20.00  ( <build date> )", the date in the compiler's form.
    static QString VersionText();

public slots:
    void OnClosing();

private:
    QString m_openFilename;
    QString m_saveFilename;
    QString m_updateFilename;
    QString m_portName;
    bool m_aisBeep = false;
    bool m_showTransmit = false;
    bool m_showOwnVessel = false;
    bool m_fccAccept = false;
    bool m_settingsChanged = false;
    QString m_vendorId;
};
