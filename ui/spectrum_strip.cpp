/*
 * Shows a scrolling waterfall of audio spectra in a QCustomPlot colour map, the newest row at the
 * top and frequency from 0 to topHz along the bottom axis. Vertical marker lines show the followed
 * tone, a pinned tone and any tracked tones. addRow keeps the last rows spectra, rewrites every
 * cell of the map and moves the colour range to follow a smoothed median floor. A left click
 * inside the plot area pins a frequency, snapped to a nearby tracked tone, and a double click
 * frees it. Every change asks for a queued replot, so several changes in one turn are drawn once.
 */
#include "ui/spectrum_strip.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace corvessa {

namespace {

// The colour scale spans this much above the band's noise floor, which it follows: the noise
// stays dark and a tone well above it bright, whatever the input level.
constexpr double floorDb = -110;
// A floor of -95 makes the colours span -95 to -55.
constexpr double spanDb = 40;
// A click this close to a followed signal pins that signal's tone.
constexpr double snapHz = 100;

// A tone of 0 or below hides the line; two points at the same frequency give a vertical line,
// since a straight line item extends beyond its points.
void showAt(QCPItemStraightLine *line, double hz)
{
    line->setVisible(hz > 0);
    line->point1->setCoords(hz, 0);
    line->point2->setCoords(hz, 1);
}

} // namespace

SpectrumStrip::SpectrumStrip(double topHz, QWidget *parent) : QWidget(parent), m_topHz(topHz)
{
    setObjectName(QStringLiteral("SpectrumStrip"));
    setAccessibleName(tr("Spectrum"));
    setAccessibleDescription(
        tr("Audio band over time; click to pin a tone, double-click to free it"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("SpectrumPlot"));
    layout->addWidget(m_plot);

    QFont tickFont = font();
    tickFont.setPointSizeF(7);
    m_plot->xAxis->setTickLabelFont(tickFont);
    m_plot->xAxis->setRange(0, topHz);
    m_plot->xAxis->setPadding(0);
    m_plot->yAxis->setVisible(false);
    // Rows are centred at 0.5 to rows-0.5, so each spectrum fills exactly one unit of this range.
    m_plot->yAxis->setRange(0, rows);
    // Only the bottom margin is sized for the tick labels; the other sides stay at zero, so the
    // map meets the widget's edges.
    m_plot->axisRect()->setAutoMargins(QCP::msBottom);
    m_plot->axisRect()->setMargins(QMargins(0, 0, 0, 0));
    m_plot->setBackground(palette().window());

    m_map = new QCPColorMap(m_plot->xAxis, m_plot->yAxis);
    // One column until the first row sets the real width.
    m_map->data()->setSize(1, rows);
    m_map->data()->setRange(QCPRange(0, topHz), QCPRange(0.5, rows - 0.5));
    m_map->setGradient(QCPColorGradient(QCPColorGradient::gpThermal));
    m_map->setDataRange(QCPRange(floorDb, floorDb + spanDb));
    // Without interpolation each frequency bin shows as a block of its own.
    m_map->setInterpolate(false);

    const auto marker = [this](const QColor &colour, Qt::PenStyle style) {
        auto *line = new QCPItemStraightLine(m_plot);
        line->point1->setType(QCPItemPosition::ptPlotCoords);
        line->point2->setType(QCPItemPosition::ptPlotCoords);
        line->setPen(QPen(colour, 1, style));
        line->setVisible(false);
        return line;
    };
    m_followed = marker(QColor(0, 220, 255), Qt::SolidLine);
    m_pinned = marker(Qt::white, Qt::DashLine);

    connect(m_plot, &QCustomPlot::mousePress, this, &SpectrumStrip::pressed);
    connect(m_plot, &QCustomPlot::mouseDoubleClick, this, &SpectrumStrip::doubleClicked);
    clear();
}

void SpectrumStrip::addRow(const std::vector<float> &row)
{
    // The newest row goes first; beyond rows spectra the oldest is dropped.
    m_rows.push_front(row);
    if (m_rows.size() > static_cast<std::size_t>(rows))
        m_rows.pop_back();
    const int columns = static_cast<int>(row.size());
    QCPColorMapData *cells = m_map->data();
    // The width follows the newest row; cells that an older, shorter row does not reach show
    // floorDb.
    if (cells->keySize() != columns)
        cells->setKeySize(columns);
    // Row 0 of the map is the bottom: the newest row goes to the top.
    for (int r = 0; r < rows; ++r) {
        // Map row rows-1 shows age 0, the newest; map row 0 shows the oldest, age rows-1.
        const auto age = static_cast<std::size_t>(rows - 1 - r);
        for (int c = 0; c < columns; ++c) {
            const bool known =
                age < m_rows.size() && static_cast<std::size_t>(c) < m_rows[age].size();
            cells->setCell(c, r,
                           known ? static_cast<double>(m_rows[age][static_cast<std::size_t>(c)])
                                 : floorDb);
        }
    }
    // The floor: the median of the row (most of the band is noise), smoothed over rows.
    std::vector<float> sorted = row;
    // An empty row makes nth at end, which leaves the copy untouched; the median then falls back
    // to floorDb.
    std::nth_element(sorted.begin(), sorted.begin() + columns / 2, sorted.end());
    const double median = sorted.empty()
                              ? floorDb
                              : static_cast<double>(sorted[static_cast<std::size_t>(columns / 2)]);
    // The first row sets the floor at once; later rows move it a tenth of the way, so a floor of
    // -100 and a median of -90 give -99.
    m_floorDb = m_rows.size() == 1 ? median : m_floorDb + 0.1 * (median - m_floorDb);
    m_map->setDataRange(QCPRange(m_floorDb, m_floorDb + spanDb));
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumStrip::clear()
{
    m_rows.clear();
    m_map->data()->fill(floorDb);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumStrip::setFollowedTone(double hz)
{
    // An unchanged tone skips the replot.
    if (hz == m_followedHz)
        return;
    m_followedHz = hz;
    showAt(m_followed, hz);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumStrip::setTrackTones(const std::vector<double> &tones)
{
    if (tones == m_trackHz)
        return;
    m_trackHz = tones;
    // Marker lines are only ever added; lines beyond the current tones are hidden by showing them
    // at 0.
    while (m_tracks.size() < tones.size()) {
        auto *line = new QCPItemStraightLine(m_plot);
        line->point1->setType(QCPItemPosition::ptPlotCoords);
        line->point2->setType(QCPItemPosition::ptPlotCoords);
        line->setPen(QPen(QColor(0, 150, 200), 1, Qt::DotLine));
        m_tracks.push_back(line);
    }
    for (std::size_t i = 0; i < m_tracks.size(); ++i)
        showAt(m_tracks[i], i < tones.size() ? tones[i] : 0);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumStrip::setPinnedTone(double hz)
{
    // No equality check here, so the pin is always redrawn.
    m_pinnedHz = hz;
    showAt(m_pinned, hz);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

double SpectrumStrip::frequencyAt(double x) const
{
    // A pixel beyond either end of the axis still maps into 0..topHz.
    return std::clamp(m_plot->xAxis->pixelToCoord(x), 0.0, m_topHz);
}

double SpectrumStrip::positionOf(double hz) const
{
    // Not clamped: a frequency beyond topHz gives a pixel beyond the axis.
    return m_plot->xAxis->coordToPixel(hz);
}

void SpectrumStrip::pressed(QMouseEvent *event)
{
    // Presses outside the axis rect, such as on the tick labels, are ignored.
    if (event->button() != Qt::LeftButton ||
        !m_plot->axisRect()->rect().contains(event->position().toPoint()))
        return;
    double hz = frequencyAt(event->position().x());
    // With tracks at 700 and 1200 Hz, a click at 760 pins 700 (60 Hz away); with no tracks there
    // is nothing to snap to.
    const auto nearest =
        std::min_element(m_trackHz.begin(), m_trackHz.end(),
                         [hz](double a, double b) { return std::abs(a - hz) < std::abs(b - hz); });
    if (nearest != m_trackHz.end() && std::abs(*nearest - hz) <= snapHz)
        hz = *nearest;
    setPinnedTone(hz);
    emit tonePinned(hz);
}

void SpectrumStrip::doubleClicked(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first press of a double click has already pinned a tone; pinning 0 hides that marker
    // again.
    setPinnedTone(0);
    emit toneFreed();
}

} // namespace corvessa
