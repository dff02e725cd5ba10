// Opening a long log in the window: how long the event loop is held at a stretch while the file
// loads (a window that does not get its events back within a quarter second feels frozen), how
// long the whole load takes and how much memory the process needs at its peak.
//
//   corvessa_open_bench MEGABYTES [FOLDER]
//
// writes a log of about MEGABYTES to FOLDER (default: the temporary folder), opens it as
// `corvessa FILE` does, and prints one row. Run one size per process: the peak is the process's.

#include "decoder/frame_store.h"
#include "ui/form1.h"
#include "ui/history_chart.h"
#include "ui/log_loader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

/// Writes beacon lines with varying values, a note every hundred lines, until about bytes are
/// written. Returns the number of beacon lines, or -1 when the file cannot be written.
qint64 writeLog(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    qint64 lines = 0;
    QByteArray chunk;
    for (qint64 written = 0; written < bytes;) {
        chunk.clear();
        for (int i = 0; i < 100; ++i, ++lines) {
            char line[40];
            const auto v = static_cast<unsigned>(lines);
            std::snprintf(line, sizeof line, "ON01TR %02X %02X 7F 28 14 %02X 70 78\r\n",
                          v % 3 == 0 ? 2U : 6U, 0x90U + v % 32U, 0x60U + v % 64U);
            chunk += line;
        }
        chunk += "pass noted by ear\r\n";
        if (file.write(chunk) != chunk.size())
            return -1;
        written += chunk.size();
    }
    return file.flush() ? lines : -1;
}

double peakMegabytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.at(1).toLongLong() <= 0) {
        std::fprintf(stderr, "usage: corvessa_open_bench MEGABYTES [FOLDER]\n");
        return 2;
    }
    const qint64 megabytes = args.at(1).toLongLong();
    QTemporaryDir folder(args.size() > 2 ? args.at(2) + QStringLiteral("/open-bench-XXXXXX")
                                         : QDir::tempPath() + QStringLiteral("/open-bench-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("pass.log"));
    const qint64 lines = writeLog(path, megabytes * 1000 * 1000);
    if (lines < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double startMegabytes = peakMegabytes();

    corvessa::Form1 window(QFile::encodeName(folder.path()).toStdString(),
                           QFile::encodeName(folder.path()).toStdString());
    window.show();
    QApplication::processEvents();
    // The question asked above 64 MB is answered yes at once; its text goes to the output.
    window.logLoader()->setQuestionHandler([](const QString &question) {
        std::fprintf(stderr, "%s\n", qPrintable(question));
        return true;
    });

    // A timer that should fire every 5 ms: the longest gap between two firings is the longest
    // time the event loop was held.
    // Every block over 100 ms is listed with what the loader last said before it.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestBlock = 0;
    QString loaderSaid = QStringLiteral("opening");
    QStringList longBlocks;
    const auto noteBlock = [&](qint64 now) {
        const qint64 block = now - lastTick;
        longestBlock = std::max(longestBlock, block);
        if (block > 100)
            longBlocks << QStringLiteral("%1 ms at %2 s, after \"%3\"")
                              .arg(block)
                              .arg(static_cast<double>(lastTick) / 1000.0, 0, 'f', 1)
                              .arg(loaderSaid);
        lastTick = now;
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { noteBlock(clock.elapsed()); });

    // The decode once the text is in: from the last progress report to the chart drawn.
    qint64 textIn = 0;
    qint64 decoded = 0;
    QObject::connect(window.logLoader(), &corvessa::LogLoader::progressChanged, &window,
                     [&](int percent, const QString &what) {
                         loaderSaid = QStringLiteral("%1 %2 %").arg(what).arg(percent);
                         if (percent == 100)
                             textIn = clock.elapsed();
                     });

    clock.start();
    ticker.start();
    QTimer::singleShot(0, &window, [&] { window.openFile(path); });
    // The end: every frame decoded and the chart drawn, which for a long log takes a few more
    // turns of the event loop after finished().
    const auto *chart = window.findChild<corvessa::HistoryChart *>(QStringLiteral("Frame1"));
    while (window.frameStore().count() < lines || chart->isPlotting())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    decoded = clock.elapsed();
    const qint64 total = clock.elapsed();
    noteBlock(total);

    std::printf(
        "| log | lines | whole load | longest event-loop block | decode and chart at the end | "
        "peak memory |\n"
        "|---|---|---|---|---|---|\n"
        "| %lld MB | %lld | %.2f s | %lld ms | %lld ms | %.0f MB (%.0f MB before opening) |\n",
        static_cast<long long>(megabytes), static_cast<long long>(lines),
        static_cast<double>(total) / 1000.0, static_cast<long long>(longestBlock),
        static_cast<long long>(decoded - textIn), peakMegabytes(), startMegabytes);
    for (const QString &block : longBlocks)
        std::printf("block of %s\n", qPrintable(block));
    return 0;
}
