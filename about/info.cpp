/*
 * Builds the fixed-size Info dialog by hand. Every widget sits at an absolute pixel position, and
 * addLabel creates, names and places each label. The two address labels get a link-like look but
 * react to nothing. The picture and the window icon come from Qt resources holding the PNGs the
 * art tool writes. showInfo keeps at most one dialog alive through a QPointer: it creates one only
 * when the pointer is null, and the dialog deletes itself on close, which nulls the pointer.
 */
#include "about/info.h"

#include "about/corvessa_icon.h"
#include "corvessa_config.h"
#include "gui_common/window_fonts.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

namespace corvessa {

namespace {

// The label is created with a parent, so the parent owns and deletes it. Its geometry is relative
// to that parent.
QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

// Web and mail addresses: blue and underlined, but plain labels that do nothing when clicked.
void styleAsAddress(QLabel *label)
{
    // The font and the palette are modified copies set back on the label. Changing WindowText
    // recolours only this label's text.
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

} // namespace

// CustomizeWindowHint, given only the title and close-button hints, leaves the minimise and
// maximise buttons off.
Info::Info(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(tr("Info"));
    setWindowIcon(corvessaIcon());
    setModal(false);
    // The size is fixed because every child has absolute geometry; a larger window would not move
    // them.
    setFixedSize(591, 283);
    setFont(sansSerifFont(8.25));

    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    // Without auto-fill, the white Window colour of the palette would not be painted behind the
    // labels.
    setAutoFillBackground(true);

    QLabel *title = addLabel(this, "Label1", QStringLiteral("Corvessa"), {8, 8, 401, 25});
    title->setFont(sansSerifFont(13.5));

    QLabel *author = addLabel(this, "Label8", QStringLiteral(CORVESSA_AUTHOR), {8, 72, 49, 17});
    // font() is the dialog font set above (8.25 pt), so the author's name is bold at the same
    // size.
    QFont bold = font();
    bold.setBold(true);
    author->setFont(bold);

    // An etched box without a caption; a group box would shade its inside on some styles.
    auto *versionFrame = new QFrame(this);
    versionFrame->setObjectName(QStringLiteral("Frame1"));
    versionFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    versionFrame->setGeometry(8, 96, 225, 41);
    // The geometry is relative to the frame, which puts the label at (16, 112) in the dialog.
    QLabel *version = addLabel(versionFrame, "Label2", versionLine(), {8, 16, 209, 17});
    version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    addLabel(this, "Label6", tr("Homepage:"), {8, 152, 57, 17});
    styleAsAddress(addLabel(this, "Label4", QStringLiteral(CORVESSA_HOMEPAGE), {72, 152, 121, 17}));
    addLabel(this, "Label7", tr("e-mail:"), {8, 168, 41, 17});
    styleAsAddress(addLabel(this, "Label5", QStringLiteral(CORVESSA_MAIL), {72, 168, 121, 17}));

    QLabel *notice = addLabel(
        this, "Label3",
        tr("Copyright \u00a9 2017 Orlaq. All rights reserved, except those that the licence "
           "grants to you.\n"
           "Corvessa is free software under the GNU General Public License, version 3 or later. "
           "It is given as it is, without any warranty: not even that it works, or that it suits "
           "any purpose."),
        {8, 216, 575, 62});
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The 300 x 172 label matches the picture drawn by the art tool, so the pixmap fills it
    // exactly.
    QLabel *picture = addLabel(this, "Image1", QString(), {280, 40, 300, 172});
    picture->setPixmap(QPixmap(QStringLiteral(":/corvessa/info_picture.png")));
}

QString Info::versionLine()
{
    // The macros are joined as string literals at compile time, so each must expand to a string
    // literal.
    return QStringLiteral("Version " CORVESSA_VERSION "    (" CORVESSA_RELEASE_DATE ")");
}

void showInfo(QPointer<Info> &info, QWidget *parent)
{
    // The QPointer is null before the first call and again after the dialog closes and deletes
    // itself; only then is a new dialog made.
    if (info.isNull()) {
        info = new Info(parent);
        info->setAttribute(Qt::WA_DeleteOnClose);
    }
    // For a dialog that already exists, this brings it back from hidden or behind other windows
    // and gives it focus.
    info->show();
    info->raise();
    info->activateWindow();
}

} // namespace corvessa
