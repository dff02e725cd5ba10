#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvessa::test {

/// A file system with a set amount of room: a tmpfs of the given size mounted on a fresh
/// temporary folder, in a mount namespace of the calling thread's own, so that nothing outside
/// the test sees it and it goes away with the process. Mounting needs root with mount rights;
/// without them isMounted() is false and skipReason() says why, for the test to skip.
class SmallFileSystem
{
public:
    /// bytes is the size of the file system, rounded up to whole pages by the kernel.
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }

    /// The mounted folder, and a file name in it.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    /// Bytes a file may still take, in whole blocks.
    qint64 freeBytes() const;
    /// Fills the file system with a file named fillerName() until bytes (rounded down to whole
    /// blocks) are left. False when that much is not free.
    bool leaveFree(qint64 bytes);
    static QString fillerName() { return QStringLiteral("filler"); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace corvessa::test
