// The window's keystroke path on long logs: one key typed into the beacon input, with the whole
// text decoded again, the panel and chart refreshed and the window repainted, beside the cost of
// merely reading the input's text.

#include "decoder/frame_store.h"
#include "ui/form1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

namespace {

/// A log of frames beacon lines with varying values, as a pass copied over many days looks.
QString beaconLog(qsizetype frames)
{
    QString log;
    log.reserve(frames * 32);
    for (qsizetype n = 0; n < frames; ++n) {
        const auto v = static_cast<unsigned>(n);
        log += QStringLiteral("ON01TR %1 %2 7F 28 14 %3 70 78\n")
                   .arg(v % 3 == 0 ? 2U : 6U, 2, 16, QLatin1Char('0'))
                   .arg(0x90U + v % 32U, 2, 16, QLatin1Char('0'))
                   .arg(0x60U + v % 64U, 2, 16, QLatin1Char('0'))
                   .toUpper();
    }
    return log;
}

/// The real window, shown, with a log of the given number of frames in its input box.
class LoadedWindow
{
public:
    explicit LoadedWindow(qsizetype frames)
    {
        // Empty settings folders: the user's own conf.ini plays no part.
        m_form = std::make_unique<corvessa::Form1>(QFile::encodeName(m_folder.path()).toStdString(),
                                                   QFile::encodeName(m_folder.path()).toStdString());
        m_form->show();
        m_form->text8()->setPlainText(beaconLog(frames));
        m_form->text8()->moveCursor(QTextCursor::End);
        m_form->text8()->setFocus();
        QCoreApplication::processEvents();
    }

    corvessa::Form1 &form() { return *m_form; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<corvessa::Form1> m_form;
};

void typeKey(QWidget *widget, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void BM_ReadText(benchmark::State &state)
{
    LoadedWindow window(state.range(0));
    const QTextDocument *document = window.form().text8()->document();
    for (auto _ : state) {
        const QString text = document->toRawText();
        benchmark::DoNotOptimize(text.constData());
    }
}

void BM_Keystroke(benchmark::State &state)
{
    LoadedWindow window(state.range(0));
    QPlainTextEdit *input = window.form().text8();
    // A blank at the end of the last line and its deletion: both are keystrokes that decode
    // every line again, and the log stays the same.
    bool add = true;
    for (auto _ : state) {
        if (add)
            typeKey(input, Qt::Key_Space, QStringLiteral(" "));
        else
            typeKey(input, Qt::Key_Backspace, QString());
        window.form().repaint();
        add = !add;
    }
    if (window.form().frameStore().count() != state.range(0))
        state.SkipWithError("the log did not decode to one frame per line");
}

BENCHMARK(BM_ReadText)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
