#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvessa {

/// A file that is replaced whole or not at all. A regular file (or a new one) is written to a
/// temporary file in the same folder, which takes the target's name only once every write, the
/// flush to disk and the close have succeeded; on any failure, or when the object goes away
/// without commit(), the temporary file is removed and the old file stays as it was. A device or
/// a FIFO cannot be replaced: it is written directly, every write checked all the same.
/// Failures carry the system's own reason ("No space left on device").
class AtomicFile
{
public:
    /// path is the file to replace; nothing is touched until open().
    explicit AtomicFile(QString path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the temporary file (or opens the device). False on failure, see errorString().
    bool open();
    /// Writes all of bytes. False on failure; later writes and commit() then fail too.
    bool write(QByteArrayView bytes);
    /// Flushes, closes and puts the file in the target's place. False on failure.
    bool commit();

    /// Why the last step failed, as the system says it; empty while nothing failed.
    QString errorString() const { return m_error; }

private:
    void fail(int error);
    void discard();

    QString m_path;
    QByteArray m_target; // the file name as the system takes it, links followed
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_direct = false;
    QString m_error;
};

/// Writes bytes to path through an AtomicFile. Returns an empty string on success, otherwise
/// the system's reason.
QString writeFileAtomically(const QString &path, QByteArrayView bytes);

} // namespace corvessa
