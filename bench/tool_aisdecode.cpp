// Command-line driver of the AIS receive path, for timing against other
// decoders:
//   tool_aisdecode FILE
//       hands FILE line by line to the engine's receive slot, as the serial
//       link does (framing, fragment assembly, decoding into its vessel
//       data: the code the program runs) and prints the counts;
//   tool_aisdecode --generate N FILE [STATIONS]
//       writes N VDM sentences of made-up traffic of STATIONS distinct
//       stations (default 3000) to FILE.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QList>
#include <QString>

#include <QCoreApplication>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "AisFleet.h"
#include "SerialController.h"
#include "VesselData.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: tool_aisdecode FILE\n"
                 "       tool_aisdecode --generate N FILE [STATIONS]\n");
    return 2;
}

int Generate(long count, const char* path, int stations)
{
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        return 1;
    }
    AisFleet fleet(stations);
    long written = 0;
    while (written < count) {
        const QStringList sentences = fleet.NextSentences();
        if (written + sentences.size() > count)
            continue;  // keep the count exact: only whole messages
        for (const QString& sentence : sentences) {
            const QByteArray line = sentence.toLatin1();
            std::fwrite(line.constData(), 1, size_t(line.size()), out);
            std::fputs("\r\n", out);
        }
        written += sentences.size();
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

// The engine's own receive path, as the program runs it: every line goes to
// the engine's receive slot as the serial link hands it on (the link drops
// the '#' comment lines of a traffic log before the engine sees them).
int Decode(const char* path)
{
    std::FILE* in = std::fopen(path, "r");
    if (!in) {
        std::perror(path);
        return 1;
    }
    SerialController link;
    AisController engine;
    engine.OnSerialOpened(&link);
    // As once a unit is detected: before that the engine only probes.
    AisControllerTestAccess::SetDeviceKind(engine, AisController::Tarvel);
    long reports = 0;
    VesselData* vessels = nullptr;
    QObject::connect(&engine, &AisController::VesselDataReceived, [&](VesselData* data) {
        ++reports;
        vessels = data;
    });
    long lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        ++lines;
        if (line[0] == '#')
            continue;
        engine.OnReceived(QString::fromLatin1(line));
    }
    std::fclose(in);
    engine.OnSerialClosed(&link);
    std::printf("lines %ld, completed messages %ld, stations %d\n", lines, reports,
                vessels ? vessels->GetOtherVesselCount() : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The engine's timers want an application object.
    QCoreApplication app(argc, argv);
    if (argc == 2 && argv[1][0] != '-')
        return Decode(argv[1]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--generate") == 0) {
        const long count = std::strtol(argv[2], nullptr, 10);
        const int stations = argc == 5 ? std::atoi(argv[4]) : 3000;
        if (count <= 0 || stations <= 0)
            return Usage();
        return Generate(count, argv[3], stations);
    }
    return Usage();
}
