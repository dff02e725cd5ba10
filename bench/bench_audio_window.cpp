// The window with sound, measured in one run and printed as a table (a program, not a test):
// - listening: the decode-and-append path at 48 kHz (decoder, spectrum, lines appended to the
//   input and decoded there, the dock and strip repainted) as a share of one core, beside the
//   decoder alone on the same sound;
// - opening a 15-minute 48 kHz Ogg Vorbis recording: time to the first lines in the input, the
//   whole file as a multiple of real time, and the longest the window's event loop was held
//   while typing during the decoding.
//
// Usage: corvessa_audio_window_bench [FOLDER]   (the recording is written there, default /tmp)

#include "cli/sound_file_decoding.h"
#include "cw/cw_decoder.h"
#include "decoder/frame_store.h"
#include "tools/siggen/beacon_signal.h"
#include "tools/siggen/sound_file_writer.h"
#include "ui/audio_dock.h"
#include "ui/audio_listener.h"
#include "ui/form1.h"
#include "ui/recording_decoder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <span>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Beacon lines at 20 WPM in noise at 10 dB with pauses of 8 s, as many as fit in `minutes`,
// the rest of which is noise.
siggen::Options pass(double minutes)
{
    siggen::Options options;
    options.sampleRate = 48000;
    options.snrDb = 10;
    options.wpm = 20;
    options.layout.pauseS = 8;
    options.leadInS = 5;
    options.lineCount = 1;
    while (siggen::BeaconSignal(options).durationS() < minutes * 60)
        ++options.lineCount;
    --options.lineCount;
    options.tailS += minutes * 60 - siggen::BeaconSignal(options).durationS();
    return options;
}

double loadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

std::unique_ptr<corvessa::Form1> shownWindow(const QTemporaryDir &folder)
{
    auto form = std::make_unique<corvessa::Form1>(QFile::encodeName(folder.path()).toStdString(),
                                                  QFile::encodeName(folder.path()).toStdString());
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void listening(const QTemporaryDir &folder)
{
    const siggen::Signal signal = siggen::generate(pass(10));
    const double seconds = static_cast<double>(signal.samples.size()) / signal.sampleRate;
    constexpr std::size_t block = 4800; // 100 ms, as a device delivers it

    // The decoder alone.
    double start = cpuSeconds();
    {
        cw::Decoder decoder(signal.sampleRate);
        for (std::size_t at = 0; at < signal.samples.size(); at += block) {
            decoder.feed(std::span<const float>(signal.samples)
                             .subspan(at, std::min(block, signal.samples.size() - at)));
            decoder.takeEvents();
        }
        decoder.finish();
    }
    const double decoderOnly = cpuSeconds() - start;

    // The window's path: the listener's decoder and spectrum, the dock's labels and strip,
    // the lines appended to the input and decoded there, and the repaints.
    const auto form = shownWindow(folder);
    auto *dock = form->findChild<corvessa::AudioDock *>();
    corvessa::AudioListener *listener = dock->listener();
    listener->startDecoding(signal.sampleRate);
    start = cpuSeconds();
    for (std::size_t at = 0; at < signal.samples.size(); at += block) {
        listener->feed(signal.samples.data() + at,
                       static_cast<qsizetype>(std::min(block, signal.samples.size() - at)));
        QCoreApplication::processEvents();
    }
    listener->stop();
    QCoreApplication::processEvents();
    const double window = cpuSeconds() - start;
    const int lines = static_cast<int>(signal.truth.size());

    std::printf("Listening at 48 kHz: %.0f s of sound, %d beacon lines sent, %lld frames in the "
                "input\n",
                seconds, lines, static_cast<long long>(form->frameStore().count()));
    std::printf("| path | CPU s | share of one core |\n|---|---|---|\n");
    std::printf("| decoder alone | %.2f | %.2f %% |\n", decoderOnly, 100 * decoderOnly / seconds);
    std::printf("| decode and append in the window | %.2f | %.2f %% |\n\n", window,
                100 * window / seconds);
}

void openingRecording(const QString &folderPath, const QTemporaryDir &settings)
{
    const QString path = QDir(folderPath).filePath(QStringLiteral("corvessa-bench-pass.ogg"));
    siggen::BeaconSignal signal(pass(15));
    {
        siggen::SoundFileWriter writer(QFile::encodeName(path).toStdString(),
                                       siggen::FileFormat::OggVorbis, siggen::SampleType::Int16,
                                       signal.sampleRate());
        std::vector<float> block(4096);
        while (const auto count = signal.read(block))
            writer.write(std::span<const float>(block.data(), count));
        if (!writer.close()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), writer.error().c_str());
            return;
        }
    }
    const double seconds = signal.durationS();

    // The same file without the window: the function the window decodes recordings with, alone.
    QElapsedTimer alone;
    alone.start();
    double start = cpuSeconds();
    corvessa::decodeSoundFile(QFile::encodeName(path).toStdString(), {}, [](const cw::Event &) {});
    const double aloneCpu = cpuSeconds() - start;
    const double aloneWall = static_cast<double>(alone.nsecsElapsed()) * 1e-9;

    const auto form = shownWindow(settings);
    auto *dock = form->findChild<corvessa::AudioDock *>();
    corvessa::RecordingDecoder *decoder = dock->recordingDecoder();
    QElapsedTimer clock;
    qint64 firstLines = -1;
    qint64 firstBeacon = -1;
    QObject::connect(decoder, &corvessa::RecordingDecoder::linesReady, form.get(),
                     [&](const QStringList &lines) {
                         if (firstLines < 0)
                             firstLines = clock.nsecsElapsed();
                         if (firstBeacon < 0 &&
                             std::any_of(lines.begin(), lines.end(), [](const QString &line) {
                                 return line.startsWith(QStringLiteral("ON0"));
                             }))
                             firstBeacon = clock.nsecsElapsed();
                     });
    // Typing meanwhile: a key every 20 ms; the longest gap between the ticks of a 10 ms
    // timer is how long the event loop was held.
    form->findChild<QPlainTextEdit *>(QStringLiteral("Text8"))->setFocus();
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, form.get(), [&] {
        QTest::keyClick(form->findChild<QPlainTextEdit *>(QStringLiteral("Text8")), Qt::Key_Space);
    });
    QElapsedTimer tickClock;
    qint64 longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, form.get(),
                     [&] { longestGap = std::max(longestGap, tickClock.restart()); });

    clock.start();
    start = cpuSeconds();
    form->openFile(path);
    typing.start(20);
    tickClock.start();
    ticks.start(10);
    while (decoder->isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double whole = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    const double wholeCpu = cpuSeconds() - start;
    typing.stop();
    ticks.stop();

    std::printf("Opening a %.1f-minute 48 kHz Ogg Vorbis recording (%zu beacon lines sent, the "
                "first after %.1f s of sound), typing a key every 20 ms meanwhile\n",
                seconds / 60, signal.truth().size(),
                signal.truth().empty() ? 0.0 : signal.truth().front().endS);
    std::printf("| figure | measured |\n|---|---|\n");
    std::printf("| first lines in the input (the file's name) | %.3f s |\n",
                static_cast<double>(firstLines) * 1e-9);
    std::printf("| first beacon line in the input | %.3f s |\n",
                static_cast<double>(firstBeacon) * 1e-9);
    std::printf("| whole file in the window | %.2f s, %.0f x real time (CPU %.2f s, %.0f x) |\n",
                whole, seconds / whole, wholeCpu, seconds / wholeCpu);
    std::printf("| the file read and decoded alone | %.2f s, %.0f x real time (CPU %.2f s, %.0f x) "
                "|\n",
                aloneWall, seconds / aloneWall, aloneCpu, seconds / aloneCpu);
    std::printf("| longest hold of the event loop while typing | %lld ms |\n",
                static_cast<long long>(longestGap));
    QFile::remove(path);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    // No sound server is needed: the listening path is fed directly.
    qputenv("PULSE_SERVER", "unix:/nonexistent");
    // Wall-clock figures only mean something on a machine that is otherwise idle.
    std::printf("Load average at the start: %.2f on %d cores\n\n", loadAverage(),
                QThread::idealThreadCount());
    listening(settings);
    openingRecording(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp"), settings);
    return 0;
}
