#include "gui_common/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvessa {

namespace {

// The mode a new file gets from open(..., 0666) under the process's umask. umask() can only be
// read by setting it, so it is put straight back.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(QString path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = QString::fromStdString(std::generic_category().message(error));
    discard();
}

void AtomicFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool AtomicFile::open()
{
    // Replacing a link would cut it: the file it points to is the one replaced.
    const QFileInfo info(m_path);
    m_target =
        QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : m_path);
    if (m_target.isEmpty()) {
        fail(ENOENT);
        return false;
    }

    struct stat existing = {};
    mode_t mode = 0;
    if (::stat(m_target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            fail(EISDIR);
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a FIFO. Opened without waiting, so that a FIFO nobody reads fails at
            // once (ENXIO) instead of hanging the window; the writes then block as usual.
            m_direct = true;
            m_fd = ::open(m_target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fd < 0 || ::fcntl(m_fd, F_SETFL, 0) != 0) {
                fail(errno);
                return false;
            }
            return true;
        }
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(errno);
        return false;
    } else {
        mode = newFileMode();
    }

    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : m_target.left(slash + 1);
    m_temporary = folder + '.' + m_target.mid(slash + 1) + ".XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear(); // not created: nothing to remove
        fail(error);
        return false;
    }
    if (::fchmod(m_fd, mode) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    const char *data = bytes.data();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    // File systems that allocate late (NFS, ext4) report a full disk only here.
    if (!m_direct && ::fsync(m_fd) != 0) {
        fail(errno);
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }
    if (m_direct)
        return true;
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(errno);
        return false;
    }
    m_temporary.clear();
    return true;
}

QString writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    AtomicFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return {};
    return file.errorString();
}

} // namespace corvessa
