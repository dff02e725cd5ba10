// The waterfall's marks of the signals followed and its pinning, on the real widget.

#include "ui/spectrum_strip.h"

#include <QSignalSpy>
#include <QTest>
#include <qcustomplot.h>

// Checks on a shown strip built with 3000 that a left click near a followed tone pins that tone,
// that a double click at the same spot frees it, and that clearing the tones removes their marks.
// Each row gives the frequency clicked, the frequency expected to be pinned and how far the pin
// may be from it. The click point comes from the strip's own frequency-to-pixel mapping, so the
// test does not depend on the plot's margins.
class SpectrumStripTest : public QObject
{
    Q_OBJECT

private slots:
    void clickPinsTheNearestSignal_data();
    void clickPinsTheNearestSignal();
};

void SpectrumStripTest::clickPinsTheNearestSignal_data()
{
    QTest::addColumn<double>("clickHz");
    QTest::addColumn<double>("pinnedHz");
    QTest::addColumn<double>("tolerance");
    // 1440 Hz lies far nearer to 1500 than to 600, so the 1500 Hz tone is pinned exactly and the
    // click position itself is ignored.
    QTest::newRow("beside a signal") << 1440.0 << 1500.0 << 0.01;
    QTest::newRow("on the other signal") << 610.0 << 600.0 << 0.01;
    // Away from both tones the pin lands on the clicked frequency; the click is rounded to a whole
    // pixel, so this row allows 20 Hz instead of 0.01.
    QTest::newRow("far from both") << 2500.0 << 2500.0 << 20.0;
}

void SpectrumStripTest::clickPinsTheNearestSignal()
{
    QFETCH(double, clickHz);
    QFETCH(double, pinnedHz);
    QFETCH(double, tolerance);
    corvessa::SpectrumStrip strip(3000);
    strip.resize(600, 120);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.setTrackTones({600, 1500});
    QCOMPARE(strip.trackTones().size(), std::size_t{2});
    // Replotting first lays out the axis rect, whose centre gives the click's y.
    strip.plot()->replot();

    QSignalSpy pinned(&strip, &corvessa::SpectrumStrip::tonePinned);
    QSignalSpy freed(&strip, &corvessa::SpectrumStrip::toneFreed);
    QCustomPlot *plot = strip.plot();
    const QPoint at(qRound(strip.positionOf(clickHz)), plot->axisRect()->rect().center().y());
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    QCOMPARE(pinned.count(), 1);
    QVERIFY(std::abs(pinned.first().first().toDouble() - pinnedHz) <= tolerance);
    QVERIFY(std::abs(strip.pinnedTone() - pinnedHz) <= tolerance);
    // A double click at the same point frees the pin, so the pinned tone reads 0 again.
    QTest::mouseDClick(plot, Qt::LeftButton, {}, at);
    QCOMPARE(freed.count(), 1);
    QCOMPARE(strip.pinnedTone(), 0.0);

    // The marks go when no signal is followed.
    strip.setTrackTones({});
    QVERIFY(strip.trackTones().empty());
}

QTEST_MAIN(SpectrumStripTest)
#include "spectrum_strip_test.moc"
