// Command-line driver of the AIS receive path, for timing against other
// decoders:
//   tool_aisdecode FILE
//       reads FILE line by line, frames each line as a sentence, assembles
//       the fragments of VDM/VDO messages, decodes every complete message
//       into one VesselData and prints the counts;
//   tool_aisdecode --generate N FILE [STATIONS]
//       writes N VDM sentences of made-up traffic of STATIONS distinct
//       stations (default 3000) to FILE.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QList>
#include <QString>

#include "AisDecode.h"
#include "AisFleet.h"
#include "VesselData.h"
#include "cNmeaSentence.h"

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

struct Counts {
    long lines = 0;
    long sentences = 0;  // VDM and VDO sentences with their required fields
    long messages = 0;   // completed messages
    long decoded = 0;    // messages that updated the vessel data
};

const quint16 aisTalker = cNmeaSentence::TalkerCode('A', 'I');
const quint32 vdm = cNmeaSentence::FormatterCode('V', 'D', 'M');
const quint32 vdo = cNmeaSentence::FormatterCode('V', 'D', 'O');

int Decode(const char* path)
{
    std::FILE* in = std::fopen(path, "r");
    if (!in) {
        std::perror(path);
        return 1;
    }
    AisDecode decoder;
    VesselData vessels;
    QString fragments[2][10];  // VDM, VDO by sequence identifier
    QList<int> values;
    Counts counts;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        ++counts.lines;
        cNmeaSentence sentence;
        if (!sentence.set(line, int(std::strlen(line))) || sentence.GetTalker() != aisTalker)
            continue;
        const quint32 formatter = sentence.GetFormatter();
        if (formatter != vdm && formatter != vdo)
            continue;
        const bool own = formatter == vdo;
        if (!own)
            vessels.ClearOutdatedVessels();
        int count = 0;
        int number = 0;
        int id = 0;
        int fill = 0;
        char channel = 0;
        char payload[63];
        sentence.GetFieldAsDigit(4, id);
        if (!sentence.GetFieldAsDigit(2, count) || !sentence.GetFieldAsDigit(3, number)
            || !sentence.GetFieldAsDigit(7, fill) || !sentence.GetField(payload, 6, sizeof payload)
            || (!sentence.GetFieldAsChar(5, channel) && !own))
            continue;
        ++counts.sentences;
        QString& buffer = fragments[own][id];
        if (number == 1)
            buffer = QLatin1String(payload);
        else
            buffer += QLatin1String(payload);
        if (number != count)
            continue;
        ++counts.messages;
        values.clear();
        values.reserve(buffer.size());
        for (QChar c : qAsConst(buffer))
            values.append(sentence.nmeaSixBitCharacterToBinary(c.toLatin1()));
        if (decoder.Decode(values, &vessels, channel, own))
            ++counts.decoded;
    }
    std::fclose(in);
    std::printf("lines %ld, sentences %ld, messages %ld, decoded %ld, stations %d\n", counts.lines,
                counts.sentences, counts.messages, counts.decoded, vessels.GetOtherVesselCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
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
