/*
 * Opens the pictures, lamp drawings and sound built into the program by their resource paths and
 * checks that they decode to the expected content. The data functions list names, to which the
 * test functions add a path prefix before loading. For the lamps, the list and a count of the
 * resource directory work together: each listed file must exist, and the directory may hold no
 * more than the list. The tests share nothing but the two prefixes and can run in any order.
 */
#include <QtTest>
#include <QDataStream>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>

namespace {

const char kImages[] = ":/Images/Resources/";
const char kLamps[] = ":/QLed/QLed/resources/";

} // namespace

// Every compiled-in resource that the program names, at the path it names.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        // An icon file holds several images; 48 x 48 is the size of the one a plain read()
        // returns. applicationIconHasEverySize() looks at the others.
        QTest::newRow("application icon") << "Quaymark2.ico" << QByteArray("ico") << QSize(48, 48);
        QTest::newRow("warning") << "Warning.png" << QByteArray("png") << QSize(200, 150);
        QTest::newRow("open file") << "OpenFile.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("save") << "saveHS.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("alerts") << "Alerts.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("help") << "Help.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("silent mode") << "SilentMode.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("pause") << "PauseHS.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("send") << "GoLtrHS.png" << QByteArray("png") << QSize(32, 32);
        QTest::newRow("vessel dimensions") << "Vessel dimensions.png" << QByteArray("png")
                                           << QSize(360, 160);
        QTest::newRow("tick") << "diagtick.gif" << QByteArray("gif") << QSize(20, 20);
        QTest::newRow("cross") << "diagcross.gif" << QByteArray("gif") << QSize(20, 20);
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        const QString path = QString::fromLatin1(kImages) + name;
        // Checked first so that a wrong name is reported with its path and not as a format
        // mismatch below.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QImageReader reader(path);
        // The reader gives an empty format for data it cannot read, so a damaged file already
        // fails here.
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), size);
        // Drawn, not blank: some pixels are opaque, and not all are alike.
        QVERIFY(image.hasAlphaChannel());
        // Each comparison adds 0 or 1. For a 32 x 32 picture the count must lie between 1 and
        // 1023: 0 would mean no fully opaque pixel, 1024 no transparency at all.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        QVERIFY(opaque > 0);
        QVERIFY(opaque < image.width() * image.height());
    }

    void applicationIconHasEverySize()
    {
        const QIcon icon(QString::fromLatin1(kImages) + "Quaymark2.ico");
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        // Each size must be present exactly; further sizes in the icon do not fail the test.
        for (int side : {16, 24, 32, 48, 64, 128})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    void lamps_data()
    {
        QTest::addColumn<QString>("name");
        // The sets differ: black exists for circle_ alone, and round_ has no blue. That makes 8 +
        // 6 + 7 + 7 = 28 rows, the number checked after the loops.
        const struct {
            const char *prefix;
            QStringList colours;
        } sets[] = {
            {"circle_", {"black", "blue", "green", "grey", "orange", "purple", "red", "yellow"}},
            {"round_", {"green", "grey", "orange", "purple", "red", "yellow"}},
            {"square_", {"blue", "green", "grey", "orange", "purple", "red", "yellow"}},
            {"triang_", {"blue", "green", "grey", "orange", "purple", "red", "yellow"}},
        };
        int count = 0;
        for (const auto &set : sets) {
            for (const QString &colour : set.colours) {
                const QString name = QString::fromLatin1(set.prefix) + colour + ".svg";
                QTest::newRow(qPrintable(name)) << name;
                ++count;
            }
        }
        QCOMPARE(count, 28);
    }
    void lamps()
    {
        QFETCH(QString, name);
        const QString path = QString::fromLatin1(kLamps) + name;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // A drawing can parse and still have no width or height, which would leave nothing to show
        // at its default size.
        QVERIFY(!renderer.defaultSize().isEmpty());
    }

    void lampsAreExactlyTheListedOnes()
    {
        QDir dir(QString::fromLatin1(kLamps));
        // Together with lamps(), which finds each listed file, an equal count means that no
        // unlisted file is present. Adding a lamp means changing the list and both places that say
        // 28.
        QCOMPARE(dir.entryList(QDir::Files).size(), 28);
        QVERIFY(!QFile::exists(QString::fromLatin1(kLamps) + "round_blue.svg"));
    }

    void sound()
    {
        QFile file(":/Sounds/Resources/beep.wav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // The header fields read below take 44 bytes in sum, so a longer file has at least one
        // byte of sound.
        QVERIFY(data.size() > 44);
        QCOMPARE(data.left(4), QByteArray("RIFF"));
        QCOMPARE(data.mid(8, 8), QByteArray("WAVEfmt "));

        QDataStream in(data);
        // QDataStream reads big-endian by default, while WAV numbers are little-endian; without
        // this a channel count of 1 would read as 256.
        in.setByteOrder(QDataStream::LittleEndian);
        quint32 riffSize, fmtSize, sampleRate, byteRate, dataSize;
        quint16 audioFormat, channels, blockAlign, bitsPerSample;
        char tag[4];
        in.skipRawData(4);
        in >> riffSize;
        // Skips "WAVEfmt ", which was compared above.
        in.skipRawData(8);
        in >> fmtSize >> audioFormat >> channels >> sampleRate >> byteRate >> blockAlign >> bitsPerSample;
        // Read raw, as the tag has neither a length prefix nor a terminating zero. The fixed order
        // of reads expects the data chunk right behind a 16-byte fmt chunk; with another chunk in
        // between, the tag comparison fails.
        in.readRawData(tag, 4);
        in >> dataSize;
        // The RIFF size leaves out its own tag and size field, 8 bytes.
        QCOMPARE(riffSize, quint32(data.size() - 8));
        QCOMPARE(audioFormat, quint16(1)); // PCM
        QCOMPARE(channels, quint16(1));
        QCOMPARE(bitsPerSample, quint16(16));
        QCOMPARE(QByteArray(tag, 4), QByteArray("data"));
        // The samples must run to the end of the file, with no chunk after them.
        QCOMPARE(dataSize, quint32(data.size() - 44));
        // A short beep: a tenth to half a second.
        const double seconds = double(dataSize) / byteRate;
        // Bytes divided by bytes per second: 17640 bytes at 88200 a second last 0.2 s. The cast to
        // double keeps the fraction, which integer division would cut to 0.
        QVERIFY2(seconds >= 0.1 && seconds <= 0.5, qPrintable(QString::number(seconds)));
    }
};

// QIcon needs a GUI application object, which this macro creates.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
