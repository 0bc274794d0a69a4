#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QSet>

// The pictures of scripts/screenshots: the driver that takes them is run as
// the script runs it, and each picture must show the whole window, drawn.
class TestScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void everyViewIsPictured()
    {
        QTemporaryDir dir;
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(QM2_WINDOWDRIVER), {QStringLiteral("shots"), dir.path()});
        QVERIFY(driver.waitForStarted());
        const bool finished = driver.waitForFinished(240000);
        const QString output = QString::fromLocal8Bit(driver.readAllStandardOutput());
        QVERIFY2(finished, qPrintable(output));
        QVERIFY2(driver.exitCode() == 0, qPrintable(output));
        const QStringList lines = output.split(QLatin1Char('\n'));

        QSet<QString> views;
        int pictures = 0;
        for (const QString &line : lines) {
            // "<file> <width>x<height> <view>"
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() != 3 || !f.at(0).endsWith(QLatin1String(".png")))
                continue;
            ++pictures;
            views.insert(f.at(2));
            const QStringList size = f.at(1).split(QLatin1Char('x'));
            QImage image(f.at(0));
            QVERIFY2(!image.isNull(), qPrintable(f.at(0)));
            QCOMPARE(image.size(), QSize(size.at(0).toInt(), size.at(1).toInt()));
            QVERIFY(image.width() >= 870 && image.height() >= 680);

            // Drawn, not blank: text and controls give many colours, and the
            // view's area (below the port row) is no single colour either.
            QSet<QRgb> colours;
            QSet<QRgb> viewColours;
            for (int y = 0; y < image.height(); y += 2) {
                for (int x = 0; x < image.width(); x += 2) {
                    colours.insert(image.pixel(x, y));
                    if (y > image.height() / 4 && y < image.height() * 3 / 4)
                        viewColours.insert(image.pixel(x, y));
                }
            }
            QVERIFY2(colours.size() >= 16, qPrintable(f.at(0)));
            QVERIFY2(viewColours.size() >= 4, qPrintable(f.at(0)));
        }
        // A unit with every feature, then a Vossik unit: every view once at least.
        QCOMPARE(pictures, 15);
        QCOMPARE(views,
                 (QSet<QString>{"tabConfiguration", "tabGpsStatus", "tabOtherVessels", "tabVossikConfig",
                                "tabDiagnostics", "tabSerialData", "tabWiFi", "tabAntiTamper", "tabVDR",
                                "tabOrbicast", "tabWiFiMorvent", "tabVDRMorvent"}));
    }
};

QTEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"
