// The network module's command mode and its replies. The module shares the
// unit's serial line: "$$$" puts it into command mode, one text command per
// line follows, and "exit" or "reboot" hands the line back to the unit. The
// module echoes each command, answers set commands with "AOK" or "ERR",
// prints a prompt "<version>" when it is ready again, and answers the get
// commands and "scan" with listings of "KEY=value" lines.

#include "AisController.h"

#include <QTimer>

#include "ThreadSleep.h"

namespace {
// A listing of the module holds about a dozen lines; a listing whose prompt
// has not come after this many lines is taken as lost and dropped rather
// than kept open for ever.
constexpr int kMaxListingLines = 32;
// Lines of a scan listing held at most; past it the partial list is dropped.
constexpr int kMaxScanLines = 64;

// The echo of each command (or the scan's announcement) as the first text
// of a reply line, with the pending request it answers.
enum class EchoEffect { ListingI, ListingW, ListingA, Scan, AwaitAck, AwaitPrompt };

struct EchoRow {
    const char* text;
    AisController::ResultType type;
    EchoEffect effect;
    const char* label;
};

const EchoRow kEchoRows[] = {
    {"get i", AisController::ResultWiFiGetI, EchoEffect::ListingI, "get i"},
    {"get w", AisController::ResultWiFiGetW, EchoEffect::ListingW, "get w"},
    {"get a", AisController::ResultWiFiGetA, EchoEffect::ListingA, "get a"},
    {"SCAN:Found", AisController::ResultWiFiScan, EchoEffect::Scan, "SCAN"},
    {"set wlan join", AisController::ResultWiFiWlanJoin, EchoEffect::AwaitAck, "SET W JOIN"},
    {"set apmode ssid", AisController::ResultWiFiApmodeSSID, EchoEffect::AwaitAck, "SET A SSID"},
    {"set apmode passphrase", AisController::ResultWiFiApmodePass, EchoEffect::AwaitAck, "SET A PASS"},
    {"set ip dhcp", AisController::ResultWiFiIpDhcp, EchoEffect::AwaitAck, "SET I DHCP"},
    {"set wlan channel", AisController::ResultWiFiWlanChannel, EchoEffect::AwaitAck, "SET W CHAN"},
    {"set wlan ssid", AisController::ResultWiFiWlanSSID, EchoEffect::AwaitAck, "SET W SSID"},
    {"set wlan pass", AisController::ResultWiFiWlanPass, EchoEffect::AwaitAck, "SET W PASS"},
    {"set ip address", AisController::ResultWiFiIpAddress, EchoEffect::AwaitAck, "SET I ADDR"},
    {"set ip netmask", AisController::ResultWiFiIpNetMask, EchoEffect::AwaitAck, "SET I NET"},
    {"set ip gateway", AisController::ResultWiFiIpGateway, EchoEffect::AwaitAck, "SET I GATE"},
    {"set ip protocol", AisController::ResultWiFiIpProtocol, EchoEffect::AwaitAck, "SET I PROTO"},
    {"set ip localport", AisController::ResultWiFiIpLocalPort, EchoEffect::AwaitAck, "SET I PORT"},
    {"join", AisController::ResultWiFiJoin, EchoEffect::AwaitPrompt, "SET JOIN"},
    {"save", AisController::ResultWiFiSave, EchoEffect::AwaitPrompt, "SET SAVE"},
};

// One key of a listing and where its value goes; null: read and dropped.
struct ListingKey {
    const char* key;
    QString* target;
};

bool HoldsPrompt(const QString& line)
{
    return line.contains(QLatin1Char('<')) && line.contains(QLatin1Char('>'));
}

// The link hands over the module's prompt together with the line that
// follows it ("<4.41> set wlan ssid ..."): what stands after it.
QString WithoutLeadingPrompt(const QString& line)
{
    if (!line.startsWith(QLatin1Char('<')))
        return line;
    const int end = line.indexOf(QLatin1Char('>'));
    if (end < 0)
        return line;
    int start = end + 1;
    while (start < line.size() && line.at(start) == QLatin1Char(' '))
        ++start;
    return line.mid(start);
}

// Where a reply or echo stands in the line, -1 when it does not. The module
// may take over the line in the middle of a sentence of the unit, so its
// answer can follow that sentence's tail: it is looked for anywhere. While
// a listing or a scan is being read, though, a line is data (a network name
// may well contain "join", "save" or "CMD"), and only its start counts.
int ReplyPosition(const QString& line, const char* text, bool anywhere)
{
    const QString rest = WithoutLeadingPrompt(line);
    if (!anywhere)
        return rest.startsWith(QLatin1String(text)) ? 0 : -1;
    return rest.indexOf(QLatin1String(text));
}

// The echo that starts earliest in the line, and where; null when none. A
// set command's echo carries its value (a network name such as "get info"),
// so what follows an echo is that value, never an answer of its own.
const EchoRow* FirstEcho(const QString& line, bool anywhere, int& foundAt)
{
    const EchoRow* found = nullptr;
    foundAt = -1;
    for (const EchoRow& row : kEchoRows) {
        const int at = ReplyPosition(line, row.text, anywhere);
        if (at >= 0 && (!found || at < foundAt)) {
            found = &row;
            foundAt = at;
        }
    }
    return found;
}

QString WithoutLineEnds(QString line)
{
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line;
}

// The text after the first '=' up to the next '=' or the end of the line.
QString KeyValue(const QString& line)
{
    return line.section(QLatin1Char('='), 1, 1);
}

// Reads the first key of `keys` that the line holds; false when none.
template <size_t N>
bool ReadListingKey(const QString& line, const ListingKey (&keys)[N])
{
    for (const ListingKey& row : keys) {
        if (line.contains(QLatin1String(row.key))) {
            if (row.target)
                *row.target = KeyValue(line);
            return true;
        }
    }
    return false;
}

// Counts one more line of an open listing; past the bound the listing is
// closed without a report and what it had read is dropped.
bool ListingOverflows(int& lines, bool& listing, std::initializer_list<QString*> texts)
{
    if (++lines <= kMaxListingLines)
        return false;
    listing = false;
    lines = 0;
    for (QString* text : texts)
        text->clear();
    return true;
}
}  // namespace

// ---- command mode ----------------------------------------------------------

bool AisController::RefuseUnsafeModuleText(const QString& text)
{
    // The module reads a double quote as the start of a quoted argument, so
    // the rest of the line would change meaning; a line break would end the
    // command early and give the rest to the module as a command of its own.
    if (text.contains(QLatin1Char('"'))) {
        emit Error(tr("The text cannot be sent: it contains a double quote."));
        return true;
    }
    return RefuseUnsafeText(text);
}

void AisController::SendWiFiCommand(QString command, AisController::ResultType type,
                                    bool startReplyTimer)
{
    if (!IsLinkAttached())
        return;
    if (RefuseUnsafeModuleText(command))
        return;
    command += QLatin1String("\r\n");
    AppendPendingRequest(type, 0, false);
    wifiCommandMode = true;
    if (startReplyTimer)
        wifiReplyTimer->start();
    emit Send(command);
}

void AisController::ChangeToWiFiConnection(bool enter)
{
    if (!enter)
        return;
    SendWiFiCommand(QStringLiteral("$$$"), ResultWiFiCommandMode, false);
    // The module takes "$$$" as its escape only when the line stays quiet
    // for a moment afterwards.
    ThreadSleep::msleep(m_commandModePauseMs);
}

void AisController::SetCommandModePauseMs(unsigned long milliseconds)
{
    m_commandModePauseMs = milliseconds;
}

void AisController::SetWiFiReplyTimeoutMs(int milliseconds)
{
    wifiReplyTimer->setInterval(milliseconds);
}

void AisController::sendGetI()
{
    SendWiFiCommand(QStringLiteral("get i"), ResultWiFiGetI, false);
}

void AisController::sendGetW()
{
    SendWiFiCommand(QStringLiteral("get w"), ResultWiFiGetW, false);
}

void AisController::sendGetA()
{
    SendWiFiCommand(QStringLiteral("get a"), ResultWiFiGetA, false);
}

void AisController::sendScan()
{
    SendWiFiCommand(QStringLiteral("scan"), ResultWiFiScan, false);
}

void AisController::sendReboot()
{
    // Set even without a link, so that the next detection start clears it.
    wifiExitSent = true;
    SendWiFiCommand(QStringLiteral("reboot"), ResultWiFiReboot, false);
}

void AisController::sendExit()
{
    wifiExitSent = true;
    SendWiFiCommand(QStringLiteral("exit"), ResultWiFiExit, false);
}

void AisController::SendWiFiCommandCleanUp()
{
    if (!IsLinkAttached())
        return;
    emit Send(QStringLiteral("exit\r\n"));
}

void AisController::SetWlanJoin(QString value)
{
    SendWiFiCommand(QStringLiteral("set wlan join ") + value, ResultWiFiWlanJoin, true);
}

void AisController::SetApmodeSSID(QString value)
{
    // The module ends an argument at a blank; in an access-point name it
    // reads '$' as one.
    value.replace(QLatin1Char(' '), QLatin1Char('$'));
    SendWiFiCommand(QStringLiteral("set apmode ssid ") + value, ResultWiFiApmodeSSID, true);
}

void AisController::SetApmodePass(QString value)
{
    SendWiFiCommand(QStringLiteral("set apmode passphrase ") + value, ResultWiFiApmodePass, true);
}

void AisController::SetIpDhcp(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip dhcp ") + value, ResultWiFiIpDhcp, true);
}

void AisController::SetWlanChannel(QString value)
{
    SendWiFiCommand(QStringLiteral("set wlan channel ") + value, ResultWiFiWlanChannel, true);
}

void AisController::SetWlanSSID(QString value)
{
    SendWiFiCommand(QStringLiteral("set wlan ssid ") + value, ResultWiFiWlanSSID, true);
}

void AisController::SetWlanPass(QString value)
{
    SendWiFiCommand(QStringLiteral("set wlan pass ") + value, ResultWiFiWlanPass, true);
}

void AisController::SetIpAddress(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip address ") + value, ResultWiFiIpAddress, true);
}

void AisController::SetIpNetMask(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip netmask ") + value, ResultWiFiIpNetMask, true);
}

void AisController::SetIpGateway(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip gateway ") + value, ResultWiFiIpGateway, true);
}

void AisController::SetIpProtocol(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip protocol ") + value, ResultWiFiIpProtocol, true);
}

void AisController::SetIpLocalPort(QString value)
{
    SendWiFiCommand(QStringLiteral("set ip localport ") + value, ResultWiFiIpLocalPort, true);
}

void AisController::SetJoin(QString value)
{
    SendWiFiCommand(QStringLiteral("join ") + value, ResultWiFiJoin, true);
}

void AisController::SetSave(QString value)
{
    Q_UNUSED(value);
    SendWiFiCommand(QStringLiteral("save"), ResultWiFiSave, true);
}

void AisController::handelWiFiExit()
{
    // The unit's own sentences are back: the module has left command mode.
    bool silent = false;
    if (IsExpectedResult(ResultWiFiExit, 0, silent) || IsExpectedResult(ResultWiFiReboot, 0, silent)) {
        wifiCommandMode = false;
        wifiExitSent = false;
        wifiRecoveryMode = false;
        emit wiFiRecevied_exit();
        return;
    }
    emit UnexpectedResult(QStringLiteral("WiFi Exit / Reboot"));
}

// ---- replies ---------------------------------------------------------------

void AisController::handelWiFiResponse(QString line)
{
    if (!wifiCommandMode)
        return;

    bool silent = false;
    const bool anywhere = !IsWiFiListingOpen();
    // "CMD" inside an echo is part of the value that the echo carries (a
    // passphrase, a network name), not the answer to "$$$".
    const int commandModeAt = ReplyPosition(line, "CMD", anywhere);
    int echoAt = -1;
    const bool commandModeAnswer =
        commandModeAt >= 0 && !(FirstEcho(line, anywhere, echoAt) && echoAt < commandModeAt);
    // After a failed entry a late "CMD" must not count as the entry.
    if (!wifiRecoveryMode && commandModeAnswer) {
        wifiReplyTimer->stop();
        if (IsExpectedResult(ResultWiFiCommandMode, 0, silent)) {
            ClearWiFiListingTexts();
            emit wiFiRecevied_connect();
        } else {
            emit UnexpectedResult(QStringLiteral("CMD"));
        }
        return;
    }

    if (line.contains(QLatin1String("Auto-Assoc")) && line.contains(QLatin1String("FAILED"))) {
        if (IsExpectedResult(ResultWiFiCommandMode, 0, silent)) {
            wifiRecoveryMode = true;
            emit wifiNotAccessible();
        } else {
            emit UnexpectedResult(QStringLiteral("CMD a"));
        }
        return;
    }

    bool expected = false;
    if (HandleWiFiEcho(line, expected)) {
        // An echo that answers nothing goes no further.
        if (!expected)
            return;
    } else {
        HandleWiFiAcknowledgement(line);
    }
    DispatchWiFiListings(line);
}

bool AisController::HandleWiFiEcho(const QString& line, bool& expected)
{
    int foundAt = -1;
    const EchoRow* found = FirstEcho(line, !IsWiFiListingOpen(), foundAt);
    if (found) {
        const EchoRow& row = *found;
        bool silent = false;
        expected = IsExpectedResult(row.type, 0, silent);
        if (!expected) {
            emit UnexpectedResult(QLatin1String(row.label));
            return true;
        }
        switch (row.effect) {
        case EchoEffect::ListingI:
            wifiListingI = true;
            m_wifiListingLinesI = 0;
            break;
        case EchoEffect::ListingW:
            wifiListingW = true;
            m_wifiListingLinesW = 0;
            break;
        case EchoEffect::ListingA:
            wifiListingA = true;
            m_wifiListingLinesA = 0;
            break;
        case EchoEffect::Scan: {
            // "SCAN:Found 5": the count is the second blank-separated word.
            const QString count =
                WithoutLineEnds(WithoutLeadingPrompt(line).mid(foundAt).section(QLatin1Char(' '), 1, 1));
            wifiScanCount = count.toInt();
            wifiScanLines.clear();
            break;
        }
        case EchoEffect::AwaitAck:
            wifiAwaitingAck = true;
            m_wifiAwaitingAckType = row.type;
            m_wifiAwaitingAckRequest = m_lastAnsweredRequest;
            break;
        case EchoEffect::AwaitPrompt:
            wifiAwaitingPrompt = true;
            break;
        }
        return true;
    }
    return false;
}

void AisController::HandleWiFiAcknowledgement(const QString& line)
{
    if (wifiAwaitingAck && line.contains(QLatin1String("AOK"))) {
        wifiReplyTimer->stop();
        wifiAwaitingAck = false;
        emit Ack(QString());
        return;
    }
    if (wifiAwaitingAck && line.contains(QLatin1String("ERR"))) {
        // The module refused the value: the setting was not made, and the
        // configuration sequence must not go on as if it had been.
        wifiReplyTimer->stop();
        wifiAwaitingAck = false;
        emit RequestFailed(m_wifiAwaitingAckType, 0, m_wifiAwaitingAckRequest);
        emit Error(tr("The WiFi module refused the setting."));
        return;
    }
    if (wifiAwaitingPrompt && HoldsPrompt(line)) {
        wifiReplyTimer->stop();
        wifiAwaitingPrompt = false;
        emit Ack(QString());
    }
}

void AisController::DispatchWiFiListings(const QString& line)
{
    // Each flag is looked at after the previous reader has run: one line
    // may end one listing and be offered to the next.
    if (wifiListingI)
        process_get_i_data(line);
    if (wifiListingW)
        process_get_w_data(line);
    if (wifiListingA)
        process_get_a_data(line);
    if (wifiScanCount != 0)
        process_get_scan_data(line);
}

bool AisController::IsWiFiListingOpen() const
{
    return wifiListingI || wifiListingW || wifiListingA || wifiScanCount != 0;
}

void AisController::ClearWiFiListingTexts()
{
    for (QString* text : {&wifiIf, &wifiDhcp, &wifiIp, &wifiNetMask, &wifiGateway, &wifiProtocol,
                          &wifiSsid, &wifiChannel, &wifiJoin, &wifiPassphrase, &wifiApSsid,
                          &wifiApPass})
        *text = QString();
}

void AisController::process_get_i_data(QString line)
{
    if (ListingOverflows(m_wifiListingLinesI, wifiListingI,
                         {&wifiIf, &wifiDhcp, &wifiIp, &wifiNetMask, &wifiGateway, &wifiProtocol}))
        return;
    line = WithoutLineEnds(line);
    const ListingKey keys[] = {
        {"IF=", &wifiIf},       {"DHCP=", &wifiDhcp},         {"IP=", &wifiIp},
        {"NM=", &wifiNetMask},  {"GW=", &wifiGateway},        {"HOST=", nullptr},
        {"PROTO=", &wifiProtocol}, {"MTU=", nullptr},
    };
    ReadListingKey(line, keys);
    // Never the end of the listing, whatever else the line holds.
    for (const char* notTheEnd : {"FLAGS=", "TCPMODE=", "BACKUP="}) {
        if (line.contains(QLatin1String(notTheEnd)))
            return;
    }
    if (HoldsPrompt(line)) {
        wifiListingI = false;
        emit wiFiRecevied_get_i(wifiDhcp, wifiIp, wifiNetMask, wifiGateway, wifiProtocol);
    }
}

void AisController::process_get_w_data(QString line)
{
    if (ListingOverflows(m_wifiListingLinesW, wifiListingW,
                         {&wifiSsid, &wifiChannel, &wifiJoin, &wifiPassphrase}))
        return;
    line = WithoutLineEnds(line);
    const ListingKey keys[] = {
        {"SSID=", &wifiSsid},   {"Chan=", &wifiChannel}, {"ExtAnt=", nullptr},
        {"Join=", &wifiJoin},   {"Auth=", nullptr},      {"Mask=", nullptr},
        {"Rate=", nullptr},     {"Linkmon=", nullptr},   {"Passphrase=", &wifiPassphrase},
        {"EAP_Id=", nullptr},   {"EAP_User=", nullptr},
    };
    if (ReadListingKey(line, keys))
        return;
    if (HoldsPrompt(line)) {
        wifiListingW = false;
        emit wiFiRecevied_get_w(wifiSsid, wifiChannel, wifiJoin, wifiPassphrase);
    }
}

void AisController::process_get_a_data(QString line)
{
    if (ListingOverflows(m_wifiListingLinesA, wifiListingA, {&wifiApSsid, &wifiApPass}))
        return;
    line = WithoutLineEnds(line);
    const ListingKey keys[] = {
        {"SSID=", &wifiApSsid}, {"Pass", &wifiApPass}, {"Linkmon", nullptr},
        {"Beacon", nullptr},    {"Reboot", nullptr},
    };
    if (ReadListingKey(line, keys))
        return;
    if (HoldsPrompt(line)) {
        wifiListingA = false;
        emit wiFiRecevied_get_a(wifiApSsid, wifiApPass);
    }
}

void AisController::process_get_scan_data(QString line)
{
    // The announcement itself comes here too; a network name that holds
    // "SCAN" is data and must not cost the listing its line.
    if (ReplyPosition(line, "SCAN", false) == 0)
        return;
    line = WithoutLineEnds(line);
    if (wifiScanLines.size() >= kMaxScanLines) {
        wifiScanLines.clear();
        wifiScanCount = 0;
        return;
    }
    const int number = line.section(QLatin1Char(','), 0, 0).toInt();
    wifiScanLines.append(line);
    if (number == wifiScanCount) {
        wifiScanCount = 0;
        emit wiFiReceived_scan(wifiScanLines);
    }
}
