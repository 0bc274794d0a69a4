#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class FakeUnit;

// The files a fake unit keeps and moves by XMODEM-1K, as a unit with the
// wireless module does with its network configuration file:
//
//   FakeUnitFiles files(*unit);
//   files.setFile("/cfg/usernet.cfg", "[wifi]\r\nwifimode=1\r\n");
//   ... "$PDXV,FTR,/cfg/usernet.cfg": "$PDXV,FTA,<size>", then the unit
//       sends the file when the program's receiver asks ('C') ...
//   ... "$PDXV,FTS,<size>,<path>": "$PDXV,FTA,<size>", then the unit asks
//       for the file ('C') and keeps what arrives, cut to <size> ...
//
// The program runs such a transfer on its GUI thread and blocks it meanwhile,
// so the unit's side runs on a thread of its own on the line's master end;
// the fake unit stops reading the line until that thread is done. The
// module reset "$PDXV,UPD,5," is acknowledged with "$PDXV,UPD,5".
class FakeUnitFiles : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        CancelReceive,  // the unit cancels a file sent to it at the first block
        NoAnswer,       // the unit announces nothing (FTR and FTS go unanswered)
    };

    explicit FakeUnitFiles(FakeUnit &unit, QObject *parent = nullptr);
    ~FakeUnitFiles() override;

    void setFile(const QString &path, const QByteArray &content) { m_files.insert(path, content); }
    QByteArray file(const QString &path) const { return m_files.value(path); }
    // The fault holds for the next `times` transfers (-1: all).
    void setFault(Fault fault, int times = -1);

    int fetches() const { return m_fetches; }
    int sends() const { return m_sends; }
    int resets() const { return m_resets; }
    // Transfers that ran to their end (all blocks acknowledged and EOT).
    int completed() const { return m_completed; }
    bool busy() const { return bool(m_busy); }

signals:
    void transferDone(bool complete);

private:
    void onLine(const QByteArray &line);
    Fault takeFault();
    void run(bool sending, const QString &path, const QByteArray &content, int size, Fault fault);
    void finish(bool sending, const QString &path, const QByteArray &received, bool complete);

    FakeUnit &m_unit;
    QMap<QString, QByteArray> m_files;
    Fault m_fault = Fault::None;
    int m_faultTimes = 0;
    int m_fetches = 0;
    int m_sends = 0;
    int m_resets = 0;
    int m_completed = 0;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<std::thread> m_thread;
};
