#include "OtherVesselsTab.h"

#include "ui_OtherVesselsTab.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QRegion>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidgetItem>
#include <QTimer>

#include "AisController.h"
#include "GeoPosition.h"
#include "Quaymark2Application.h"
#include "VesselCellDelegate.h"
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
    ColumnAge
};

const int kColumnWidths[OtherVesselsTab::ColumnCount] = {75, 145, 70, 40, 65, 50, 90, 90, 70, 70, 85};

// The widest text of the columns whose texts have a fixed form.
const char *const kWidestCells[OtherVesselsTab::ColumnCount] = {
    ">000000000", nullptr, nullptr, "BASE", "000.00", "000.00",
    "00\xb0 00' 00.0\"N", "000\xb0 00' 00.0\"W", "0000.00", "000.00", "0000"};

// The four numeric columns of two decimals, in the order Cells keeps them.
const int kNumberColumns[4] = {ColumnSpeed, ColumnCourse, ColumnRange, ColumnBearing};

int NumberIndex(int column)
{
    for (int i = 0; i < 4; ++i) {
        if (kNumberColumns[i] == column)
            return i;
    }
    return -1;
}

// Closer than this, a bearing says nothing.
const double kBearingMinimumRangeNm = 0.05;

// More stations gone at once than this, and the table is built anew
// rather than losing its rows one by one.
const int kMaxRowsRemoved = 64;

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
    table->setItemDelegate(new VesselCellDelegate(table));
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("MMSI"), tr("Name"), tr("Call Sign"), tr("Class"), tr("Speed (kn)"),
                                      tr("Course"), tr("Latitude"), tr("Longitude"), tr("Range (nm)"),
                                      QString::fromLatin1("Bearing (\xb0)"), tr("Report Age (s)")});

    // Every cell is a copy of one of these: shown, never selected or edited.
    // Enabled all the same: without any flag the text is drawn greyed out,
    // as if disabled.
    QFont cellFont(table->font());
    cellFont.setPixelSize(11);
    centredCell.reset(new QTableWidgetItem());
    centredCell->setFlags(Qt::ItemIsEnabled);
    centredCell->setFont(cellFont);
    centredCell->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    rightCell.reset(centredCell->clone());
    rightCell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The headers take two lines where their words need it ("Range" over
    // "(nm)"), so that a column is as wide as its cells need.
    QHeaderView *header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter | Qt::Alignment(Qt::TextWordWrap));
    const QFontMetrics headerMetrics(header->font());
    const int headerMargins = 2 * (header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 1);
    header->setMinimumHeight(qMax(header->sizeHint().height(), 2 * headerMetrics.lineSpacing() + headerMargins));

    // The widths suit the usual desktop fonts; where the fonts are wider a
    // column grows so that the words of its header and its fixed-form
    // texts (MMSI, positions, numbers) still show whole.
    const QFontMetrics cellMetrics(cellFont);
    const int textMargins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
    // Where the view is narrower than all columns, each gives way down to
    // the least its header's words and fixed-form texts need; the names
    // keep room for a few letters and are cut with an ellipsis.
    for (int column = 0; column < ColumnCount; ++column) {
        int least = 0;
        for (const QString &word : table->horizontalHeaderItem(column)->text().split(QLatin1Char(' ')))
            least = qMax(least, headerMetrics.horizontalAdvance(word) + headerMargins);
        if (kWidestCells[column])
            least = qMax(least, cellMetrics.horizontalAdvance(QString::fromLatin1(kWidestCells[column])) + textMargins);
        if (column == ColumnName)
            least += cellMetrics.horizontalAdvance(QStringLiteral("MMMMMM"));
        fullWidths[column] = qMax(kColumnWidths[column], least);
        leastWidths[column] = qMin(least, fullWidths[column]);
        table->setColumnWidth(column, fullWidths[column]);
    }
    table->viewport()->installEventFilter(this);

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
    rows.clear();
    rowByPlace.clear();
    rowsValid = false;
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
    // Out of sight the table waits: it is drawn when it comes on screen.
    if (!OnScreen())
        return;
    // Reports come with every message the radio hears: draw once for all
    // that arrive together, and not more often than the spacing allows.
    if (!reportTimer->isActive())
        reportTimer->start(int(qMax<qint64>(0, MinReportRedrawSpacingMs - sinceRedraw.elapsed())));
}

void OtherVesselsTab::OnTimeout()
{
    Redraw();
}

bool OtherVesselsTab::OnScreen() const
{
    return isVisible() || !parentWidget();
}

bool OtherVesselsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == ui->tableOtherVessels->viewport())
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

// Every column at its full width where there is room; where not, each
// gives up the same share of what it could spare, and the names take what
// is left over from the rounding.
void OtherVesselsTab::FitColumns()
{
    QTableWidget *table = ui->tableOtherVessels;
    int full = 0;
    int least = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        full += fullWidths[column];
        least += leastWidths[column];
    }
    const int room = table->viewport()->width();
    const double share = full > least ? qBound(0.0, double(room - least) / double(full - least), 1.0) : 1.0;
    int widths[ColumnCount];
    int total = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        widths[column] = leastWidths[column] + int(share * (fullWidths[column] - leastWidths[column]));
        total += widths[column];
    }
    if (share < 1.0 && total < room)
        widths[ColumnName] = qMin(fullWidths[ColumnName], widths[ColumnName] + room - total);
    for (int column = 0; column < ColumnCount; ++column) {
        if (table->columnWidth(column) != widths[column])
            table->setColumnWidth(column, widths[column]);
    }
}

void OtherVesselsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Whatever came while out of sight, before the first paint.
    Redraw();
}

void OtherVesselsTab::on_lineEdit_MMSI_filter_textEdited(const QString &text)
{
    mmsiFilter = text;
    // Other stations pass now: the rows are laid out anew in the list's order.
    rowsValid = false;
}

QTableWidgetItem *OtherVesselsTab::NewCell(int column) const
{
    return (column <= ColumnClass ? centredCell : rightCell)->clone();
}

OtherVesselsTab::Cells OtherVesselsTab::MakeCells(const QString &mmsi, int type, double sog, double cog,
                                                  const QString &name, const QString &callSign,
                                                  const GeoPosition *position, double range, double bearing,
                                                  qint64 ageSeconds, const Row *row, Wanted &wanted) const
{
    Cells cells;
    cells.text[ColumnMmsi] = mmsi;
    cells.text[ColumnName] = name;
    cells.text[ColumnCallSign] = callSign;
    cells.text[ColumnClass] = ClassText(type);
    if (position && type != VesselData::VesselNotSet) {
        wanted.hasPosition = true;
        wanted.latitude = position->Latitude();
        wanted.longitude = position->Longitude();
        // The texts are the costly part; a station that has not moved keeps its own.
        if (row && row->hasTexts && row->latitude == wanted.latitude && row->longitude == wanted.longitude) {
            cells.latitude = row->cells.latitude;
            cells.longitude = row->cells.longitude;
        } else {
            cells.latitude = position->GetLatitudeString();
            cells.longitude = position->GetLongitudeString();
        }
    }
    // Without a position there is no speed, course, range or bearing to show.
    cells.located = !cells.latitude.isEmpty();
    if (cells.located) {
        cells.number[0] = TwoDecimals(sog);
        cells.number[1] = TwoDecimals(cog);
        cells.number[2] = TwoDecimals(range);
        cells.number[3] = TwoDecimals(bearing);
    }
    cells.age = int(ageSeconds);
    return cells;
}

bool OtherVesselsTab::SameInColumn(const Cells &a, const Cells &b, int column)
{
    if (column <= ColumnClass)
        return a.text[column] == b.text[column];
    if (column == ColumnLatitude)
        return a.latitude == b.latitude;
    if (column == ColumnLongitude)
        return a.longitude == b.longitude;
    if (column == ColumnAge)
        return a.age == b.age;
    const int i = NumberIndex(column);
    return a.located == b.located && (!a.located || a.number[i] == b.number[i]);
}

// Only the cells whose value changed are written (all of them for a new
// row); the row notes the columns touched.
void OtherVesselsTab::Write(Row &row, Cells &&cells, bool all)
{
    row.changed = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        if (!all && SameInColumn(row.cells, cells, column))
            continue;
        QTableWidgetItem *item = row.items[column];
        if (column <= ColumnClass)
            item->setText(cells.text[column]);
        else if (column == ColumnLatitude)
            item->setText(cells.latitude);
        else if (column == ColumnLongitude)
            item->setText(cells.longitude);
        else if (column == ColumnAge)
            item->setData(Qt::DisplayRole, cells.age);
        else
            item->setData(Qt::DisplayRole, cells.located ? QVariant(cells.number[NumberIndex(column)]) : QVariant());
        row.changed |= 1u << column;
    }
    row.cells = std::move(cells);
}

bool OtherVesselsTab::Source::operator==(const Source &other) const
{
    return type == other.type && sog == other.sog && cog == other.cog && hasPosition == other.hasPosition
           && latitude == other.latitude && longitude == other.longitude && range == other.range
           && bearing == other.bearing && name == other.name && callSign == other.callSign;
}

void OtherVesselsTab::WriteAge(Row &row, int age)
{
    row.changed = 0;
    if (row.cells.age == age)
        return;
    row.items[ColumnAge]->setData(Qt::DisplayRole, age);
    row.cells.age = age;
    row.changed = 1u << ColumnAge;
}

void OtherVesselsTab::Redraw()
{
    reportTimer->stop();
    if (!OnScreen())
        return;
    sinceRedraw.restart();
    // The second's redraw comes a second after the last one of any kind:
    // under steady reports it is not needed at all.
    if (redrawTimer->isActive())
        redrawTimer->start();
    QTableWidget *table = ui->tableOtherVessels;

    if (!vesselData) {
        table->setSortingEnabled(false);
        table->clearContents();
        table->setRowCount(0);
        rows.clear();
        rowByPlace.clear();
        rowsValid = true;
        table->setSortingEnabled(true);
        return;
    }

    // The rows wanted, in the list's order: the own vessel first when shown,
    // then every station whose MMSI begins with the filter.
    wanted.clear();
    wanted.reserve(vesselData->GetOtherVesselCount() + 1);
    rows.reserve(size_t(vesselData->GetOtherVesselCount()) + 1);
    ++redraws;
    const auto find = [this](const QString &key) -> Row * {
        const auto found = rows.find(key);
        return found == rows.end() ? nullptr : &found->second;
    };
    const VesselData::Vessel own = vesselData->GetOwnVessel();
    if (showOwnVessel) {
        Wanted entry;
        // The own vessel's MMSI text begins with '>', which no other's does.
        entry.key = QLatin1Char('>') + own.mmsi;
        entry.row = find(entry.key);
        entry.cells = MakeCells(entry.key, own.type, own.sog, own.cog, own.name, own.callSign, own.position.data(),
                                0.0, 0.0, own.lastUpdate.elapsed() / 1000, entry.row, entry);
        wanted.append(std::move(entry));
    }
    const GeoPosition *from = own.position.data();
    const int count = vesselData->GetOtherVesselCount();
    const bool filtered = !mmsiFilter.isEmpty();
    for (int i = 0; i < count; ++i) {
        const VesselData::Vessel vessel = vesselData->GetOtherVessel(i);
        if (filtered && !vessel.mmsi.startsWith(mmsiFilter))
            continue;
        Wanted entry;
        entry.key = vessel.mmsi;
        entry.place = i;
        Row *known = i < rowByPlace.size() ? rowByPlace.at(i) : nullptr;
        entry.row = known && known->cells.text[ColumnMmsi] == vessel.mmsi ? known : find(vessel.mmsi);
        // The great-circle sums are the costly part; neither end moved, the
        // row's last figures hold.
        const GeoPosition *to = vessel.position.data();
        Measure &measure = entry.measure;
        const Measure *last = entry.row ? &entry.row->measure : nullptr;
        if (from && to && last && last->valid && last->fromLatitude == from->Latitude()
            && last->fromLongitude == from->Longitude() && last->toLatitude == to->Latitude()
            && last->toLongitude == to->Longitude()) {
            measure = *last;
        } else {
            // Kept for the next redraw only where both ends are known.
            measure.valid = from && to;
            if (measure.valid) {
                measure.fromLatitude = from->Latitude();
                measure.fromLongitude = from->Longitude();
                measure.toLatitude = to->Latitude();
                measure.toLongitude = to->Longitude();
            }
            measure.range = vesselData->GetOtherVesselRange(i);
            measure.bearing = measure.range > kBearingMinimumRangeNm ? vesselData->GetOtherVesselBearing(i) : 0.0;
        }
        Source &source = entry.source;
        source.type = vessel.type;
        // To two decimals, as shown: a station moves a little every second.
        source.sog = TwoDecimals(vessel.sog);
        source.cog = TwoDecimals(vessel.cog);
        source.name = vessel.name;
        source.callSign = vessel.callSign;
        source.hasPosition = to;
        source.latitude = to ? to->Latitude() : 0.0;
        source.longitude = to ? to->Longitude() : 0.0;
        source.range = TwoDecimals(measure.range);
        source.bearing = TwoDecimals(measure.bearing);
        const qint64 age = vessel.lastUpdate.elapsed() / 1000;
        if (rowsValid && entry.row && entry.row->source == source) {
            entry.unchanged = true;
            entry.age = int(age);
        } else {
            entry.cells = MakeCells(vessel.mmsi, vessel.type, vessel.sog, vessel.cog, vessel.name, vessel.callSign,
                                    to, measure.range, measure.bearing, age, entry.row, entry);
        }
        wanted.append(std::move(entry));
    }

    if (!rowsValid) {
        Rebuild(wanted);
        NotePlaces(count);
        return;
    }

    // What changes: rows that go, rows that come, and whether the column
    // the table is sorted by changes anywhere.
    const int sortColumn = table->horizontalHeader()->sortIndicatorSection();
    const bool sorted = sortColumn >= 0 && sortColumn < ColumnCount;
    int added = 0;
    size_t kept = 0;
    bool sortColumnChanged = false;
    for (Wanted &entry : wanted) {
        if (!entry.row) {
            ++added;
            continue;
        }
        entry.row->seenIn = redraws;
        ++kept;
        if (sorted && !sortColumnChanged
            && (entry.unchanged ? sortColumn == ColumnAge && entry.row->cells.age != entry.age
                                : !SameInColumn(entry.row->cells, entry.cells, sortColumn)))
            sortColumnChanged = true;
    }
    // Looking through every row costs; only when some are gone.
    QVector<QString> gone;
    if (kept < rows.size()) {
        for (const auto &entry : rows) {
            if (entry.second.seenIn != redraws)
                gone.append(entry.first);
        }
    }
    if (gone.size() > kMaxRowsRemoved) {
        Rebuild(wanted);
        NotePlaces(count);
        return;
    }

    // Sorted while rows come and go, the table would move rows while they
    // are written: sorting is off meanwhile, and the table sorted again
    // after. With the same rows, the notices of the writes are held back,
    // so nothing moves while they are written, and the table is sorted again
    // only when a changed cell put a row out of its order.
    const Qt::SortOrder sortOrder = table->horizontalHeader()->sortIndicatorOrder();
    const bool structural = added > 0 || !gone.isEmpty();
    const bool resort = sorted && structural;
    if (resort)
        table->setSortingEnabled(false);

    for (const QString &key : gone) {
        const auto found = rows.find(key);
        table->removeRow(found->second.items[0]->row());
        rows.erase(found);
    }
    const int firstNew = table->rowCount();
    if (added > 0)
        table->setRowCount(firstNew + added);

    QAbstractItemModel *model = table->model();
    const bool wasBlocked = model->blockSignals(true);
    int next = firstNew;
    for (Wanted &entry : wanted) {
        if (entry.unchanged) {
            WriteAge(*entry.row, entry.age);
            entry.row->measure = entry.measure;
            continue;
        }
        if (entry.row) {
            Write(*entry.row, std::move(entry.cells), false);
        } else {
            Row &row = rows[entry.key];
            for (int column = 0; column < ColumnCount; ++column) {
                row.items[column] = NewCell(column);
                table->setItem(next, column, row.items[column]);
            }
            ++next;
            entry.row = &row;
            Write(row, std::move(entry.cells), true);
        }
        entry.row->hasTexts = entry.hasPosition;
        entry.row->latitude = entry.latitude;
        entry.row->longitude = entry.longitude;
        entry.row->measure = entry.measure;
        entry.row->source = std::move(entry.source);
    }
    model->blockSignals(wasBlocked);

    NotePlaces(count);

    if (resort) {
        table->setSortingEnabled(true);
    } else if (sorted && sortColumnChanged && !InSortOrder(sortColumn, sortOrder)) {
        table->sortItems(sortColumn, sortOrder);
    } else if (!structural) {
        // Rows stand where they stood: only the changed cells in sight
        // need painting.
        RepaintChanged();
        return;
    }
    table->viewport()->update();
}

// Whether the rows stand in the order that sorting by the column gives:
// the order of the table's own sort, which keeps equal rows as they stand.
bool OtherVesselsTab::InSortOrder(int column, Qt::SortOrder order) const
{
    const QTableWidget *table = ui->tableOtherVessels;
    const int count = table->rowCount();
    for (int row = 1; row < count; ++row) {
        const QTableWidgetItem *before = table->item(row - 1, column);
        const QTableWidgetItem *after = table->item(row, column);
        if (!before || !after)
            return false;
        if (order == Qt::AscendingOrder ? *after < *before : *before < *after)
            return false;
    }
    return true;
}

// Only the cells written by the last redraw, of the rows in sight.
void OtherVesselsTab::RepaintChanged()
{
    QTableWidget *table = ui->tableOtherVessels;
    const int count = table->rowCount();
    const int top = table->rowAt(0);
    if (count == 0 || top < 0)
        return;
    int bottom = table->rowAt(table->viewport()->height() - 1);
    if (bottom < 0)
        bottom = count - 1;
    QRegion region;
    for (int r = top; r <= bottom; ++r) {
        const QTableWidgetItem *first = table->item(r, ColumnMmsi);
        if (!first)
            continue;
        const auto found = rows.find(first->text());
        if (found == rows.end() || !found->second.changed)
            continue;
        const unsigned changed = found->second.changed;
        const int y = table->rowViewportPosition(r);
        const int height = table->rowHeight(r);
        for (int column = 0; column < ColumnCount; ++column) {
            if (changed & (1u << column))
                region += QRect(table->columnViewportPosition(column), y, table->columnWidth(column), height);
        }
    }
    if (!region.isEmpty())
        table->viewport()->update(region);
}

void OtherVesselsTab::NotePlaces(int stations)
{
    rowByPlace.fill(nullptr, stations);
    for (const Wanted &entry : wanted) {
        if (entry.place >= 0)
            rowByPlace[entry.place] = entry.row;
    }
}

// Every row written anew from the wanted list, in its order. The items the
// table has are used again (a new item costs more than new contents).
void OtherVesselsTab::Rebuild(QVector<Wanted> &wanted)
{
    QTableWidget *table = ui->tableOtherVessels;
    const int sortColumn = table->horizontalHeader()->sortIndicatorSection();
    const bool sorted = sortColumn >= 0 && sortColumn < ColumnCount;
    if (sorted)
        table->setSortingEnabled(false);
    // A station unchanged keeps what its row showed, with its new age.
    for (Wanted &entry : wanted) {
        if (!entry.unchanged)
            continue;
        const Row &row = *entry.row;
        entry.cells = row.cells;
        entry.cells.age = entry.age;
        entry.hasPosition = row.hasTexts;
        entry.latitude = row.latitude;
        entry.longitude = row.longitude;
        entry.measure = row.measure;
        entry.source = row.source;
        entry.unchanged = false;
    }
    rows.clear();
    table->setRowCount(wanted.size());

    QAbstractItemModel *model = table->model();
    const bool wasBlocked = model->blockSignals(true);
    for (int r = 0; r < wanted.size(); ++r) {
        Wanted &entry = wanted[r];
        Row &row = rows[entry.key];
        entry.row = &row;
        // Cells in column order, each placed with the table's item setter.
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem *item = table->item(r, column);
            if (!item) {
                item = NewCell(column);
                table->setItem(r, column, item);
            }
            row.items[column] = item;
        }
        Write(row, std::move(entry.cells), true);
        row.hasTexts = entry.hasPosition;
        row.latitude = entry.latitude;
        row.longitude = entry.longitude;
        row.measure = entry.measure;
        row.source = std::move(entry.source);
    }
    model->blockSignals(wasBlocked);
    if (!wanted.isEmpty())
        emit model->dataChanged(model->index(0, 0), model->index(wanted.size() - 1, ColumnCount - 1));
    rowsValid = true;

    // Back in the order the user chose by the headers.
    if (sorted)
        table->setSortingEnabled(true);
    table->viewport()->update();
}
