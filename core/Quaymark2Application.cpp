/*
 * Loads the settings into members at start-up and writes them back on quitting. The constructor
 * sets the organization and application names before it reads, since reading and writing both
 * locate the store by these names. Each setter changes its member and raises one shared flag,
 * which OnClosing() checks before it writes.
 */
#include "Quaymark2Application.h"

#include "BuildConfig.h"

#include <QSettings>

namespace {
// Keys of the settings store. The user scope holds everything but the
// vendor code, which an installer puts into the system scope.
const char kOpenFilename[] = "OpenFilename";
const char kSaveFilename[] = "SaveFilename";
const char kUpdateFilename[] = "UpdateFilename";
const char kPortName[] = "PortName";
const char kAisBeep[] = "AisBeep";
const char kShowTransmit[] = "ShowTransmit";
const char kShowOwnVessel[] = "ShowOwnVessel";
const char kFCCAccept[] = "FCCAccept";
const char kVendorID[] = "VendorID";
const char kDefaultVendorID[] = "DXV";
}

Quaymark2Application::Quaymark2Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QCoreApplication::translate("Application", "Quaymark"));
    setOrganizationDomain(QStringLiteral(QM2_ORGANIZATION_DOMAIN));
    setApplicationName(QCoreApplication::translate("Application", "Quaymark2"));
    setApplicationVersion(VersionText());
    ReadSettings();
    // The signal comes as the event loop ends, while this object is still whole and its members
    // can be written.
    connect(this, &QCoreApplication::aboutToQuit, this, &Quaymark2Application::OnClosing);
}

Quaymark2Application *Quaymark2Application::instance()
{
    return qobject_cast<Quaymark2Application *>(QCoreApplication::instance());
}

QString Quaymark2Application::VersionText()
{
    // The date is that of the last compilation of this file, so a build that leaves it untouched
    // keeps the old one.
    return QStringLiteral("01.20.00 ") + QStringLiteral(" ( ") + QStringLiteral(__DATE__)
        + QStringLiteral(" )");
}

void Quaymark2Application::ReadSettings()
{
    // QSettings looks up a key missing from the user scope in the system scope too, before the
    // default given here applies.
    QSettings user(QSettings::UserScope, organizationName(), applicationName());
    m_openFilename = user.value(kOpenFilename, QString()).toString();
    m_saveFilename = user.value(kSaveFilename, QString()).toString();
    m_updateFilename = user.value(kUpdateFilename, QString()).toString();
    m_portName = user.value(kPortName, QString()).toString();
    m_aisBeep = user.value(kAisBeep, false).toBool();
    m_showTransmit = user.value(kShowTransmit, false).toBool();
    m_showOwnVessel = user.value(kShowOwnVessel, false).toBool();
    m_fccAccept = user.value(kFCCAccept, false).toBool();
    // The members now match what was read, so quitting without a setter call writes nothing.
    m_settingsChanged = false;

    // Opened in the system scope alone, so a vendor code in the user's own settings has no effect.
    QSettings system(QSettings::SystemScope, organizationName(), applicationName());
    m_vendorId = system.value(kVendorID, QString::fromLatin1(kDefaultVendorID)).toString();
}

void Quaymark2Application::WriteSettings()
{
    // ShowTransmit and ShowOwnVessel are left out: no setter changes them, and their stored values
    // stay as they are.
    QSettings user(QSettings::UserScope, organizationName(), applicationName());
    user.setValue(kOpenFilename, m_openFilename);
    user.setValue(kSaveFilename, m_saveFilename);
    user.setValue(kPortName, m_portName);
    user.setValue(kAisBeep, m_aisBeep);
    user.setValue(kFCCAccept, m_fccAccept);
    user.setValue(kUpdateFilename, m_updateFilename);
    user.sync();
    m_settingsChanged = false;
}

void Quaymark2Application::OnClosing()
{
    if (m_settingsChanged)
        WriteSettings();
}

void Quaymark2Application::SetOpenFilename(const QString &name)
{
    // The flag goes up even when the new name equals the old one, so any setter call leads to a
    // write on quitting.
    m_openFilename = name;
    m_settingsChanged = true;
}

void Quaymark2Application::SetSaveFilename(const QString &name)
{
    m_saveFilename = name;
    m_settingsChanged = true;
}

void Quaymark2Application::SetUpdateFilename(const QString &name)
{
    m_updateFilename = name;
    m_settingsChanged = true;
}

void Quaymark2Application::SetPortName(const QString &name)
{
    m_portName = name;
    m_settingsChanged = true;
}

void Quaymark2Application::SetAisBeep(bool on)
{
    m_aisBeep = on;
    m_settingsChanged = true;
}

void Quaymark2Application::SetFCCAccept(bool accepted)
{
    m_fccAccept = accepted;
    m_settingsChanged = true;
}
