#include <QtTest>

#include <functional>

#include "AisController.h"
#include "EngineRig.h"
#include "FakeNetworkModule.h"
#include "MonotonicClock.h"

using Operation = std::function<void(AisController&)>;
Q_DECLARE_METATYPE(Operation)

namespace {
// The engine's reports in the order they came, as short texts:
// "queued 0:7", "answered 0:7", "timed out 0:7", "failed 0:7", "Timeout",
// "Error", and the answer signals a test listens to by name.
class ReportLog : public QObject
{
public:
    explicit ReportLog(AisController& e)
    {
        using E = AisController;
        // Request numbers as #1, #2, ... in the order they first show.
        auto keyed = [this](const char* what) {
            return [this, what](E::ResultType type, int key, quint64 request) {
                if (!numbers.contains(request))
                    numbers.insert(request, numbers.size() + 1);
                entries << QStringLiteral("%1 %2:%3 #%4")
                               .arg(QLatin1String(what))
                               .arg(int(type))
                               .arg(key)
                               .arg(numbers.value(request));
            };
        };
        connect(&e, &E::RequestQueued, this, keyed("queued"));
        connect(&e, &E::RequestAnswered, this, keyed("answered"));
        connect(&e, &E::RequestTimedOut, this, keyed("timed out"));
        connect(&e, &E::RequestFailed, this, keyed("failed"));
        connect(&e, &E::Timeout, this, [this] { entries << "Timeout"; });
        connect(&e, &E::Error, this, [this] { entries << "Error"; });
        connect(&e, &E::Vin, this, [this] { entries << "Vin"; });
        connect(&e, &E::StaticData, this, [this](const tSsdData& d) {
            entries << (d.nameValid ? "StaticData " + d.name : QStringLiteral("StaticData without name"));
        });
        connect(&e, &E::Ack, this, [this] { entries << "Ack"; });
        connect(&e, &E::wiFiRecevied_connect, this, [this] { entries << "connect"; });
    }
    QStringList entries;
    QHash<quint64, int> numbers;
};

// The request of the first entry that begins with `what`, as "type:key #n".
QString keyOf(const QStringList& entries, const QString& what)
{
    for (const QString& entry : entries) {
        if (entry.startsWith(what + QLatin1Char(' ')))
            return entry.mid(what.size() + 1);
    }
    return QString();
}
}  // namespace

// The reports that name a request by its result type and key, beside the
// plain Timeout() and Error() that the views take: a caller can follow its
// own request from being queued to its answer, its expiry or its failure.
class TestAisControllerRequestReports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineRig> m_rig;
    AisController& engine() { return m_rig->engine(); }

    void openWith(std::unique_ptr<FakeUnit> unit)
    {
        m_rig.reset(new EngineRig(std::move(unit)));
        QVERIFY(m_rig->open());
        engine().SetCommandModePauseMs(0);
    }

private slots:
    void init() { MonotonicClock::SetTestTime(5000000); }

    void cleanup()
    {
        m_rig.reset();
        MonotonicClock::ClearTestTime();
    }

    // The answer is matched to its request, named, and only then reported.
    void answerIsNamedBeforeItsSignal()
    {
        openWith(FakeUnit::tarvel());
        ReportLog log(engine());
        engine().GetVin(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("Vin"), 3000);
        const QString key = keyOf(log.entries, "queued");
        QVERIFY(key.startsWith("0:") && key.endsWith(" #1"));
        QCOMPARE(log.entries, (QStringList{"queued " + key, "answered " + key, "Vin"}));
    }

    // A long name comes in a second static-data sentence: the engine queues
    // an answer for it while handling the first, so both belong to the one
    // request.
    void staticDataInTwoSentences()
    {
        auto unit = FakeUnit::tarvel();
        for (auto& row : unit->profile().lines) {
            if (row.pattern == "$U0AIQ,SSD")
                row.replies = QStringList{"$AISSD,QMTEST1,,10,5,2,3,0,AI", "$AISSD,,A LONG NAME,,,,,0,AI"};
        }
        openWith(std::move(unit));
        ReportLog log(engine());
        engine().GetVesselStaticData();
        QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("StaticData A LONG NAME"), 3000);
        QCOMPARE(log.entries, (QStringList{"queued 1:0 #1", "answered 1:0 #1", "queued 1:0 #2",
                                           "StaticData without name", "answered 1:0 #2", "StaticData A LONG NAME"}));
    }

    // Each expired request is named just before its Timeout(); a silent one
    // and an answered one are not named at all.
    void expiryNamesEachRequest()
    {
        openWith(FakeUnit::tarvel());
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vin");
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vok");
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "appver");
        ReportLog log(engine());
        engine().GetVin(false);
        engine().GetVoltsOk();  // answered by nobody either
        engine().GetLEDs();     // answered
        engine().GetVersion(true);
        QVERIFY(m_rig->waitForCommand("appver"));
        QTRY_COMPARE_WITH_TIMEOUT(log.entries.filter("answered").size(), 1, 3000);
        const QStringList queued = log.entries.filter("queued");
        QCOMPARE(queued.size(), 4);
        log.entries.clear();

        MonotonicClock::AdvanceTestTime(6000);
        engine().OnResultTimeout();
        QCOMPARE(log.entries, (QStringList{"timed out " + queued.at(0).mid(7), "Timeout",
                                           "timed out " + queued.at(1).mid(7), "Timeout"}));
    }

    // A refusal of the unit names the request it refused before the Error();
    // the request itself is not taken away by that.
    void failureNamesTheRequest_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("failed");
        using E = AisController;
        QTest::newRow("shell command not executed")
            << Operation([](E& e) { e.GetVin(false); }) << "queued";
        QTest::newRow("network module refuses a setting")
            << Operation([](E& e) { e.SetWlanSSID("Bad"); }) << "18:0 #";
    }

    void failureNamesTheRequest()
    {
        QFETCH(Operation, op);
        QFETCH(QString, failed);
        auto unit = FakeUnit::tarvel();
        unit->addFault(FakeUnit::Fault::NotExecuted, "vin");
        FakeNetworkModule::Settings module;
        module.refused << "set wlan ssid Bad";
        FakeNetworkModule::addTo(unit->profile(), module);
        openWith(std::move(unit));
        ReportLog log(engine());
        if (failed != "queued") {
            engine().ChangeToWiFiConnection(true);
            QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("connect"), 3000);
            log.entries.clear();
        }
        op(engine());
        QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("Error"), 3000);
        // The request that failed is the one queued for the operation.
        const QString key = keyOf(log.entries, "queued");
        QVERIFY2(failed == "queued" || key.startsWith(failed), qPrintable(key));
        const int at = log.entries.indexOf("failed " + key);
        QVERIFY2(at >= 0, qPrintable(log.entries.join(" | ")));
        QCOMPARE(log.entries.at(at + 1), QString("Error"));
        QCOMPARE(log.entries.filter("failed").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAisControllerRequestReports)
#include "tst_aiscontroller_requestreports.moc"
