/*
 * Mounts a tmpfs of a set size on a fresh temporary folder after moving the calling thread into a
 * private mount namespace, and measures or shrinks the room left on it. The constructor stops at
 * the first step that fails and records why in m_skipReason, so m_mounted is true only when all
 * three steps worked. The destructor unmounts only what was mounted. leaveFree reads the free room
 * through freeBytes and appends zero blocks to a filler file until the requested amount is left.
 */
#include "tests/support/small_file_system.h"

#include <QFile>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <system_error>

namespace corvessa::test {

namespace {

QString systemReason(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// Moves the calling thread into a mount namespace of its own, once, with every mount private so
// that the test's mounts never reach the host. Returns why not, or an empty string.
QString privateMountNamespace()
{
    // As a function-local static, this runs once per process; every later call returns the first
    // outcome.
    static const QString reason = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of our own (%1)").arg(systemReason(errno));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private (%1)").arg(systemReason(errno));
        return QString();
    }();
    return reason;
}

} // namespace

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder to mount on");
        return;
    }
    m_skipReason = privateMountNamespace();
    if (!m_skipReason.isEmpty())
        return;
    // For example, bytes 1048576 gives "size=1048576,mode=0700", and mode 0700 lets only the owner
    // into the mounted folder.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("corvessa-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_skipReason = QStringLiteral("cannot mount a tmpfs (%1)").arg(systemReason(errno));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // The destructor body runs before m_dir is destroyed, so the tmpfs is detached before the
    // temporary folder is removed; MNT_DETACH lets this succeed even while files on it are still
    // open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs stats = {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &stats) != 0)
        return -1;
    // For example, 250 available blocks of 4096 bytes give 1024000.
    return static_cast<qint64>(stats.f_bavail * stats.f_frsize);
}

bool SmallFileSystem::leaveFree(qint64 bytes)
{
    const qint64 room = freeBytes();
    // When statvfs fails, freeBytes returns -1, which is below any non-negative request, so the
    // call fails.
    if (room < bytes)
        return false;
    QFile filler(filePath(fillerName()));
    if (!filler.open(QIODevice::Append))
        return false;
    const QByteArray block(64 * 1024, '\0');
    // For example, room 200000 and bytes 4096 write 195904 bytes as 65536, 65536 and 64832.
    for (qint64 left = room - bytes; left > 0; left -= block.size()) {
        const qint64 size = std::min<qint64>(left, block.size());
        if (filler.write(block.constData(), size) != size)
            return false;
    }
    // The room only shrinks in whole blocks, so the check asks for at most bytes to be left, not
    // exactly bytes.
    return filler.flush() && freeBytes() <= bytes;
}

} // namespace corvessa::test
