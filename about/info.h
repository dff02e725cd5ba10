#pragma once

#include <QDialog>
#include <QPointer>

namespace corvessa {

/// The Info window: program title, author, version line, web and mail addresses, a picture and
/// the licence notice. Modeless; it has no behaviour beyond showing these.
class Info : public QDialog
{
    Q_OBJECT

public:
    explicit Info(QWidget *parent = nullptr);

    /// "Version " + version + "    (" + release date + ")", as Label2 shows it.
    static QString versionLine();
};

/// Shows the Info window held in info, creating it (with parent) when there is none yet, and
/// raises it. The window deletes itself when closed; info then becomes null.
void showInfo(QPointer<Info> &info, QWidget *parent = nullptr);

} // namespace corvessa
