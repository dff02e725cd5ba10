#include "ui/log_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvessa {

namespace {

// One step holds the event loop about this long; a step is one read and one insertion more.
constexpr qint64 stepMilliseconds = 40;
constexpr qint64 checkChunk = 4 * 1024 * 1024;
// Pieces put into the box at a time: small enough that one insertion takes a few milliseconds.
constexpr qint64 fillChunk = 64 * 1024;

// What the box costs per character and per line (QTextDocument's text, its blocks, the decoded
// frames and the chart's points), measured with bench/bench_open_log.cpp.
constexpr qint64 bytesPerCharacter = 4;
constexpr qint64 bytesPerLine = 240;

/// Why a file of this type is not opened, or an empty string for a regular file.
QString notARegularFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return LogLoader::tr("it is a folder");
    if (S_ISFIFO(mode))
        return LogLoader::tr("it is a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return LogLoader::tr("it is a device");
    if (S_ISSOCK(mode))
        return LogLoader::tr("it is a socket");
    return LogLoader::tr("it is no regular file");
}

// Reads up to max bytes into buffer, which then holds what was read. -1 on failure (errno).
qint64 readUpTo(int fd, QByteArray &buffer, qint64 max)
{
    buffer.resize(static_cast<qsizetype>(max));
    if (max <= 0)
        return 0;
    ssize_t got = 0;
    do
        got = ::read(fd, buffer.data(), static_cast<std::size_t>(max));
    while (got < 0 && errno == EINTR);
    buffer.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
    return got;
}

QString megabytes(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

LogLoader::LogLoader(QPlainTextEdit *target, QObject *parent)
    : QObject(parent), m_target(target), m_askHandler([target](const QString &question) {
          return QMessageBox::question(target->window(), target->window()->windowTitle(), question,
                                       QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
      })
{
    m_stepper.setInterval(0);
    connect(&m_stepper, &QTimer::timeout, this, &LogLoader::step);
}

LogLoader::~LogLoader()
{
    stop();
}

void LogLoader::setQuestionHandler(std::function<bool(const QString &)> handler)
{
    m_askHandler = std::move(handler);
}

qint64 LogLoader::estimatedMemory(qint64 characters, qint64 lines)
{
    return characters * bytesPerCharacter + lines * bytesPerLine;
}

QString LogLoader::systemError(int error) const
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool LogLoader::start(const QString &path)
{
    cancel();
    m_path = path;
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    const QString shown = QDir::toNativeSeparators(path);

    // The type is checked before opening: opening a FIFO without a writer would wait forever.
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        fail(tr("Cannot read %1:\n%2").arg(shown, systemError(errno)));
        return false;
    }
    if (const QString why = notARegularFile(info.st_mode); !why.isEmpty()) {
        fail(tr("Cannot open %1: %2. Only a log file can be opened.").arg(shown, why));
        return false;
    }
    // Without waiting all the same, in case a FIFO took the file's place since.
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        fail(tr("Cannot read %1:\n%2").arg(shown, systemError(errno)));
        return false;
    }
    if (const QString why = notARegularFile(info.st_mode); !why.isEmpty()) {
        fail(tr("Cannot open %1: %2. Only a log file can be opened.").arg(shown, why));
        return false;
    }
    // A log still being written is read as far as it was when opened.
    m_size = info.st_size;
    m_done = 0;
    m_unitBytes = 1;
    m_lineBytes = 0;
    m_lines = 1;
    m_longestLine = 0;
    m_phase = Phase::Checking;

    if (m_size <= syncBytes) {
        while (m_phase != Phase::Idle)
            step();
        return m_error.isEmpty();
    }
    emit progressChanged(0, tr("Checking %1").arg(QFileInfo(path).fileName()));
    m_stepper.start();
    return true;
}

void LogLoader::cancel()
{
    if (m_phase == Phase::Idle)
        return;
    const bool boxChanged = m_phase == Phase::Filling;
    stop();
    emit cancelled(boxChanged);
}

void LogLoader::stop()
{
    m_stepper.stop();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_phase == Phase::Filling && m_target) {
        m_target->document()->setUndoRedoEnabled(true);
        m_target->setReadOnly(m_wasReadOnly);
    }
    m_phase = Phase::Idle;
    m_heldBack.clear();
}

void LogLoader::fail(const QString &reason)
{
    m_error = reason;
    stop();
    emit failed(reason);
}

void LogLoader::step()
{
    m_stepClock.start();
    const QString name = QFileInfo(m_path).fileName();
    do {
        const bool more = m_phase == Phase::Checking ? checkStep() : fillStep();
        if (m_phase == Phase::Idle)
            return;
        if (!more) {
            if (m_phase == Phase::Checking) {
                if (!beginFill())
                    return;
                emit progressChanged(0, tr("Loading %1").arg(name));
            } else {
                finish();
                return;
            }
        }
    } while (m_stepClock.elapsed() < stepMilliseconds || m_size <= syncBytes);
    const int percent = m_size == 0 ? 100 : static_cast<int>(m_done * 100 / m_size);
    emit progressChanged(
        percent, (m_phase == Phase::Checking ? tr("Checking %1") : tr("Loading %1")).arg(name));
}

bool LogLoader::checkStep()
{
    QByteArray buffer;
    const qint64 got = readUpTo(m_fd, buffer, std::min(checkChunk, m_size - m_done));
    if (got < 0) {
        fail(tr("Cannot read %1:\n%2").arg(QDir::toNativeSeparators(m_path), systemError(errno)));
        return false;
    }
    if (m_done == 0 && got > 0) {
        // A byte order mark says UTF-16 or UTF-32; else the text is taken as UTF-8.
        const auto encoding = QStringConverter::encodingForData(buffer);
        if (encoding == QStringConverter::Utf16LE || encoding == QStringConverter::Utf16BE)
            m_unitBytes = 2;
        else if (encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE)
            m_unitBytes = 4;
    }
    // Line ends are found by their bytes, which in UTF-16 also turn up inside other characters:
    // that only makes lines look shorter, never refuses a good file.
    const char *data = buffer.constData();
    for (qint64 i = 0; i < got; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            m_longestLine = std::max(m_longestLine, m_lineBytes);
            m_lineBytes = 0;
            if (data[i] == '\n' || i + 1 == got || data[i + 1] != '\n')
                ++m_lines;
        } else {
            ++m_lineBytes;
        }
    }
    m_longestLine = std::max(m_longestLine, m_lineBytes);
    m_done += got;
    if (m_longestLine / m_unitBytes > maxLineLength) {
        fail(tr("%1 has a line of more than %2 characters, and a beacon line has 22 with its "
                "blanks and notes: this is no beacon log, and the box is left as it was.\n\n"
                "corvessa-decode reads text of any kind, with lines of any length:\n"
                "corvessa-decode --table \"%1\"")
                 .arg(QDir::toNativeSeparators(m_path), QLocale().toString(maxLineLength)));
        return false;
    }
    return got > 0 && m_done < m_size;
}

bool LogLoader::beginFill()
{
    if (m_size > askAboveBytes) {
        const qint64 characters = m_size / m_unitBytes;
        const QString question =
            tr("%1 is %2 large, with %3 lines. In the box, the text will take about %4 of "
               "memory.\n\nLoad it?\n\ncorvessa-decode decodes logs of any size in little "
               "memory.")
                .arg(QDir::toNativeSeparators(m_path), megabytes(m_size),
                     QLocale().toString(m_lines), megabytes(estimatedMemory(characters, m_lines)));
        m_stepper.stop();
        const bool go = m_askHandler(question);
        if (m_phase == Phase::Idle)
            return false; // cancelled while the question was open
        if (!go) {
            stop();
            emit cancelled(false);
            return false;
        }
        m_stepper.start();
    }
    if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        fail(tr("Cannot read %1:\n%2").arg(QDir::toNativeSeparators(m_path), systemError(errno)));
        return false;
    }
    m_done = 0;
    m_phase = Phase::Filling;
    m_decoder = QStringDecoder(QStringConverter::Utf8);
    m_heldBack.clear();
    m_wasReadOnly = m_target->isReadOnly();

    emit filling(m_lines);
    // Undo off: the old text and the loaded one would both stay in the undo history.
    m_target->setPlainText(QString());
    m_target->document()->setUndoRedoEnabled(false);
    m_target->setReadOnly(true);
    return true;
}

bool LogLoader::fillStep()
{
    QByteArray buffer;
    const qint64 got = readUpTo(m_fd, buffer, std::min(fillChunk, m_size - m_done));
    if (got < 0) {
        fail(tr("Cannot read %1:\n%2").arg(QDir::toNativeSeparators(m_path), systemError(errno)));
        return false;
    }
    if (m_done == 0) {
        // UTF-8 unless a byte order mark says otherwise.
        m_decoder = QStringDecoder(
            QStringConverter::encodingForData(buffer).value_or(QStringConverter::Utf8));
    }
    m_done += got;
    const bool more = got > 0 && m_done < m_size;

    QString piece = m_heldBack + m_decoder.decode(buffer);
    if (!more)
        piece += m_decoder.decode(QByteArrayView());
    m_heldBack.clear();
    // A CR at the end may be the first half of a CR LF: the box makes one line of the pair
    // only when both come in the same insertion.
    if (more && piece.endsWith(QLatin1Char('\r'))) {
        m_heldBack = QStringLiteral("\r");
        piece.chop(1);
    }
    if (!piece.isEmpty()) {
        QTextCursor cursor(m_target->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(piece);
    }
    return more;
}

void LogLoader::finish()
{
    stop();
    emit progressChanged(100, tr("Loading %1").arg(QFileInfo(m_path).fileName()));
    emit finished();
}

} // namespace corvessa
