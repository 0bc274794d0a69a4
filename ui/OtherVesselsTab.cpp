#include "OtherVesselsTab.h"

#include "ui_OtherVesselsTab.h"

#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QHeaderView>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidgetItem>
#include <QTimer>

#include "AisController.h"
#include "GeoPosition.h"
#include "Quaymark2Application.h"
#include "VesselData.h"

namespace {

enum Column {
    ColumnMmsi,
    ColumnName,
    ColumnCallSign,
    ColumnClass,
    ColumnSpeed,
    ColumnCourse,
    ColumnLatitude,
    ColumnLongitude,
    ColumnRange,
    ColumnBearing,
    ColumnAge,
    ColumnCount
};

const int kColumnWidths[ColumnCount] = {75, 145, 70, 40, 65, 50, 90, 90, 70, 70, 85};

// The widest text of the columns whose texts have a fixed form.
const char *const kWidestCells[ColumnCount] = {
    ">000000000", nullptr, nullptr, "BASE", "000.00", "000.00",
    "00\xb0 00' 00.0\"N", "000\xb0 00' 00.0\"W", "0000.00", "000.00", "0000"};

// Closer than this, a bearing says nothing.
const double kBearingMinimumRangeNm = 0.05;

QString ClassText(int type)
{
    switch (type) {
    case VesselData::VesselClassA:
        return QStringLiteral("A");
    case VesselData::VesselClassB:
        return QStringLiteral("B");
    case VesselData::VesselBaseStation:
        return QStringLiteral("BASE");
    case VesselData::VesselSarAircraft:
        return QStringLiteral("SAR");
    case VesselData::VesselAtoN:
        return QStringLiteral("AtoN");
    default:
        return QString();
    }
}

} // namespace

OtherVesselsTab::OtherVesselsTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::OtherVesselsTab)
{
    ui->setupUi(this);

    if (const Quaymark2Application *app = Quaymark2Application::instance())
        showOwnVessel = app->ShowOwnVessel();

    QTableWidget *table = ui->tableOtherVessels;
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("MMSI"), tr("Name"), tr("Call Sign"), tr("Class"), tr("Speed (kn)"),
                                      tr("Course"), tr("Latitude"), tr("Longitude"), tr("Range (nm)"),
                                      QString::fromLatin1("Bearing (\xb0)"), tr("Report Age (s)")});

    // Every cell is a copy of one of these: shown, never selected or edited.
    QFont cellFont(table->font());
    cellFont.setPixelSize(11);
    centredCell.reset(new QTableWidgetItem());
    centredCell->setFlags(Qt::NoItemFlags);
    centredCell->setFont(cellFont);
    centredCell->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    rightCell.reset(centredCell->clone());
    rightCell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The widths suit the usual desktop fonts; where the fonts are wider a
    // column grows so that its header and its fixed-form texts (MMSI,
    // positions, numbers) still show whole.
    const QFontMetrics cellMetrics(cellFont);
    const int textMargins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
    for (int column = 0; column < ColumnCount; ++column) {
        int width = qMax(kColumnWidths[column], table->horizontalHeader()->sectionSizeHint(column));
        if (kWidestCells[column])
            width = qMax(width, cellMetrics.horizontalAdvance(QString::fromLatin1(kWidestCells[column])) + textMargins);
        table->setColumnWidth(column, width);
    }

    ui->lineEdit_MMSI_filter->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{9,9}")), ui->lineEdit_MMSI_filter));

    reportTimer = new QTimer(this);
    reportTimer->setSingleShot(true);
    connect(reportTimer, &QTimer::timeout, this, &OtherVesselsTab::Redraw);
    sinceRedraw.start();

    redrawTimer = new QTimer(this);
    redrawTimer->setInterval(RedrawIntervalMs);
    connect(redrawTimer, &QTimer::timeout, this, &OtherVesselsTab::OnTimeout);
    redrawTimer->start();
}

OtherVesselsTab::~OtherVesselsTab()
{
    redrawTimer->stop();
    delete redrawTimer;
}

void OtherVesselsTab::UpdateTab()
{
}

double OtherVesselsTab::TwoDecimals(double x)
{
    return double(qint64(x * 100.0 + 0.5)) / 100.0;
}

void OtherVesselsTab::OnAisOpened(AisController *aisController)
{
    ui->tableOtherVessels->clearContents();
    if (aisController)
        connect(aisController, &AisController::VesselDataReceived, this, &OtherVesselsTab::OnVesselDataReceived,
                Qt::UniqueConnection);
}

void OtherVesselsTab::OnAisClosed(AisController *aisController)
{
    if (aisController)
        disconnect(aisController, &AisController::VesselDataReceived, this, &OtherVesselsTab::OnVesselDataReceived);
}

void OtherVesselsTab::OnVesselDataReceived(VesselData *data)
{
    vesselData = data;
    // Reports come with every message the radio hears: draw once for all
    // that arrive together, and not more often than the spacing allows.
    if (!reportTimer->isActive())
        reportTimer->start(int(qMax<qint64>(0, MinReportRedrawSpacingMs - sinceRedraw.elapsed())));
}

void OtherVesselsTab::OnTimeout()
{
    Redraw();
}

void OtherVesselsTab::on_lineEdit_MMSI_filter_textEdited(const QString &text)
{
    mmsiFilter = text;
}

QTableWidgetItem *OtherVesselsTab::TextCell(const QTableWidgetItem &prototype, const QString &text) const
{
    QTableWidgetItem *item = prototype.clone();
    if (!text.isEmpty())
        item->setText(text);
    return item;
}

QTableWidgetItem *OtherVesselsTab::NumberCell(const QVariant &value) const
{
    QTableWidgetItem *item = rightCell->clone();
    if (value.isValid())
        item->setData(Qt::DisplayRole, value);
    return item;
}

void OtherVesselsTab::FillRow(int row, const QString &mmsi, int type, double sog, double cog, const QString &name,
                              const QString &callSign, const QString &latitude, const QString &longitude,
                              double range, double bearing, qint64 ageSeconds)
{
    QTableWidget *table = ui->tableOtherVessels;
    // Without a position there is no speed, course, range or bearing to show.
    const bool located = !latitude.isEmpty();
    const QVariant none;
    table->setItem(row, ColumnMmsi, TextCell(*centredCell, mmsi));
    table->setItem(row, ColumnName, TextCell(*centredCell, name));
    table->setItem(row, ColumnCallSign, TextCell(*centredCell, callSign));
    table->setItem(row, ColumnClass, TextCell(*centredCell, ClassText(type)));
    table->setItem(row, ColumnSpeed, NumberCell(located ? QVariant(TwoDecimals(sog)) : none));
    table->setItem(row, ColumnCourse, NumberCell(located ? QVariant(TwoDecimals(cog)) : none));
    table->setItem(row, ColumnLatitude, TextCell(*rightCell, latitude));
    table->setItem(row, ColumnLongitude, TextCell(*rightCell, longitude));
    table->setItem(row, ColumnRange, NumberCell(located ? QVariant(TwoDecimals(range)) : none));
    table->setItem(row, ColumnBearing, NumberCell(located ? QVariant(TwoDecimals(bearing)) : none));
    table->setItem(row, ColumnAge, NumberCell(QVariant(int(ageSeconds))));
}

void OtherVesselsTab::Redraw()
{
    reportTimer->stop();
    sinceRedraw.restart();

    QTableWidget *table = ui->tableOtherVessels;
    table->clearContents();
    // Sorted while it fills, the table would move rows under the cells
    // still to be written.
    table->setSortingEnabled(false);

    if (!vesselData) {
        table->setRowCount(0);
    } else {
        const int count = vesselData->GetOtherVesselCount();
        const bool filtered = !mmsiFilter.isEmpty();
        int rows = showOwnVessel ? 1 : 0;
        for (int i = 0; i < count; ++i) {
            if (!filtered || vesselData->GetOtherVessel(i).mmsi.startsWith(mmsiFilter))
                ++rows;
        }
        table->setRowCount(rows);

        int row = 0;
        const auto positionTexts = [](const VesselData::Vessel &vessel, QString &latitude, QString &longitude) {
            if (vessel.position && vessel.type != VesselData::VesselNotSet) {
                latitude = vessel.position->GetLatitudeString();
                longitude = vessel.position->GetLongitudeString();
            }
        };
        if (showOwnVessel) {
            const VesselData::Vessel own = vesselData->GetOwnVessel();
            QString latitude, longitude;
            positionTexts(own, latitude, longitude);
            FillRow(row++, QLatin1Char('>') + own.mmsi, own.type, own.sog, own.cog, own.name, own.callSign,
                    latitude, longitude, 0.0, 0.0, own.lastUpdate.elapsed() / 1000);
        }
        for (int i = 0; i < count && row < rows; ++i) {
            const VesselData::Vessel vessel = vesselData->GetOtherVessel(i);
            if (filtered && !vessel.mmsi.startsWith(mmsiFilter))
                continue;
            const double range = vesselData->GetOtherVesselRange(i);
            const double bearing = range > kBearingMinimumRangeNm ? vesselData->GetOtherVesselBearing(i) : 0.0;
            QString latitude, longitude;
            positionTexts(vessel, latitude, longitude);
            FillRow(row++, vessel.mmsi, vessel.type, vessel.sog, vessel.cog, vessel.name, vessel.callSign,
                    latitude, longitude, range, bearing, vessel.lastUpdate.elapsed() / 1000);
        }
    }

    // Back in the order the user chose by the headers.
    table->setSortingEnabled(true);
    table->viewport()->update();
}
