#include "ProgramEntry.h"

#include <QLocale>
#include <QTranslator>

#include "FccWarnDialog.h"
#include "MainWindow.h"
#include "Quaymark2Application.h"
#include "SerialController.h"

namespace {

// "--port PATH" lists PATH as the unit's own port, for a unit that the
// system's port list cannot show: the simulated unit on a pseudo-terminal.
void ListExtraPort(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--port"));
    if (at >= 0 && at + 1 < arguments.size())
        SerialController::DeclareUnitPortForTesting(arguments.at(at + 1));
}

} // namespace

// Outside any namespace: the macro declares the resource's own function.
static void RegisterResources()
{
    Q_INIT_RESOURCE(quaymark2);
}

int ProgramEntry(int &argc, char **argv, const std::function<void(MainWindow &)> &shown)
{
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    RegisterResources();

    Quaymark2Application application(argc, argv);
    ListExtraPort(application.arguments());

    QLocale locale = QLocale::system();
    QTranslator translator;
    // A missing file leaves the texts untranslated; that is no error.
    (void)translator.load(QStringLiteral("./Quaymark2_") + locale.name().left(2));
    application.installTranslator(&translator);

    MainWindow window;
    window.show();
    if (shown)
        shown(window);

    if (!application.FCCAccept()) {
        auto *warning = new FccWarnDialog(false, &window);
        const int answer = warning->exec();
        delete warning;
        if (answer != QDialog::Accepted) {
            window.close();
            return 0;
        }
        application.SetFCCAccept(true);
    }
    return application.exec();
}
