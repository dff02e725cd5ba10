/*
 * Checks the Info window against a fixed layout: each listed control is found by object name, must
 * sit at given coordinates within its parent and, when it is a label with text, must show that
 * text without clipping. Further tests cover the window's size, flags, modality, icon and white
 * backgrounds; the link, author and title styling; and the notice's wording and placement. The
 * last test checks that showInfo keeps at most one window open through a QPointer and creates a
 * new one only after the old one is closed and deleted.
 */
#include "about/corvessa_icon.h"
#include "about/info.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using corvessa::Info;

// One row of the layout table. geometry is compared with QWidget::geometry, so it is relative to
// the parent widget, not the window.
struct Control
{
    const char *name;
    QRect geometry;   // in its container, logical pixels
    const char *text; // nullptr: not fixed by the window
};

class InfoControl : public ::testing::TestWithParam<Control>
{
protected:
    // gtest builds a fresh fixture for each parameter, so every row inspects a new Info window.
    Info m_info;
};

TEST_P(InfoControl, SitsWhereTheLayoutPutsItAndShowsAllItsText)
{
    const Control &c = GetParam();
    auto *widget = m_info.findChild<QWidget *>(QLatin1String(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), c.geometry);
    const auto *label = qobject_cast<QLabel *>(widget);
    // A control that is not a label, or a label showing no text such as a picture, is checked only
    // for its place.
    if (label == nullptr || label->text().isEmpty())
        return;
    // A null text means the wording is not pinned, yet its width is still checked below.
    if (c.text != nullptr) {
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
    }
    // Nothing cut off with the fonts this desktop has.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
}

// The name lambda gives each instance its control's name, so a failure points straight at the
// widget.
INSTANTIATE_TEST_SUITE_P(
    Controls, InfoControl,
    ::testing::Values(Control{"Label1", {8, 8, 401, 25}, "Corvessa"},
                      Control{"Label8", {8, 72, 49, 17}, "Orlaq"},
                      Control{"Frame1", {8, 96, 225, 41}, nullptr},
                      Control{"Label2", {8, 16, 209, 17}, "Version 0.2    (03 June 2017)"},
                      Control{"Label6", {8, 152, 57, 17}, "Homepage:"},
                      Control{"Label4", {72, 152, 121, 17}, nullptr},
                      Control{"Label7", {8, 168, 41, 17}, "e-mail:"},
                      Control{"Label5", {72, 168, 121, 17}, nullptr},
                      Control{"Image1", {280, 40, 300, 172}, nullptr}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(InfoWindow, IsAFixedWhiteModelessWindowWithTheProgramIcon)
{
    Info info;
    info.show();

    EXPECT_EQ(info.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(info.size(), QSize(591, 283));
    // Equal minimum and maximum sizes make the window fixed at 591 by 283.
    EXPECT_EQ(info.minimumSize(), info.maximumSize());
    EXPECT_FALSE(info.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(info.windowModality(), Qt::NonModal);
    EXPECT_FALSE(info.windowIcon().isNull());
    EXPECT_EQ(corvessa::corvessaIcon().availableSizes(), QList<QSize>{QSize(64, 64)});

    // grab renders the window into a pixmap whose pixels use window coordinates. The point (430,
    // 100) checked below falls inside Image1, which spans x 280 to 579 and y 40 to 211.
    const QImage shot = info.grab().toImage();
    // Window, frame and label backgrounds: the empty corner, inside the frame, beside the title.
    for (const QPoint at : {QPoint(585, 278), QPoint(12, 100), QPoint(390, 20)})
        EXPECT_EQ(shot.pixel(at), qRgb(255, 255, 255)) << at.x() << "," << at.y();
    // The picture is drawn, not left empty.
    EXPECT_NE(shot.pixel(430, 100), qRgb(255, 255, 255));
}

TEST(InfoWindow, AddressesAreBlueUnderlinedAndTitleAndAuthorStandOut)
{
    Info info;
    for (const char *name : {"Label4", "Label5"}) {
        const auto *address = info.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(address, nullptr);
        EXPECT_TRUE(address->font().underline()) << name;
        EXPECT_EQ(address->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
        EXPECT_TRUE(address->text().contains(QStringLiteral("example.org"))) << name;
        EXPECT_EQ(address->font().pixelSize(), 11) << name; // 8.25 pt at 96 dpi
    }
    const auto *author = info.findChild<QLabel *>(QStringLiteral("Label8"));
    EXPECT_TRUE(author->font().bold());
    EXPECT_EQ(author->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(info.findChild<QLabel *>(QStringLiteral("Label1"))->font().pixelSize(),
              18); // 13.5 pt
    EXPECT_EQ(info.findChild<QLabel *>(QStringLiteral("Label2"))->alignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);
}

TEST(InfoWindow, NoticeFitsTheFreeAreaUnderTheMailLine)
{
    Info info;
    const auto *notice = info.findChild<QLabel *>(QStringLiteral("Label3"));
    ASSERT_NE(notice, nullptr);
    const QString text = notice->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Copyright"))) << "ownership";
    EXPECT_TRUE(text.contains(QStringLiteral("rights reserved"))) << "reservation of rights";
    EXPECT_TRUE(text.contains(QStringLiteral("GNU General Public License")));
    EXPECT_TRUE(text.contains(QStringLiteral("without any warranty")));

    const QRect mailLine = info.findChild<QLabel *>(QStringLiteral("Label5"))->geometry();
    const QRect picture = info.findChild<QLabel *>(QStringLiteral("Image1"))->geometry();
    // QRect::bottom is y + height - 1, so with Label5 at y 168 and 17 high, the notice must start
    // below row 184.
    EXPECT_GT(notice->y(), mailLine.bottom());
    EXPECT_FALSE(notice->geometry().intersects(picture));
    EXPECT_TRUE(info.rect().contains(notice->geometry()));
    // heightForWidth gives the height the wrapped text needs at the label's width; needing no more
    // than the actual height means no line is cut off.
    EXPECT_LE(notice->heightForWidth(notice->width()), notice->height());
}

TEST(ShowInfo, OpensOneModelessWindowAndReusesItWhileItIsOpen)
{
    QWidget mainWindow;
    mainWindow.show();
    QPointer<Info> info;

    // showInfo stores the window it opens in the QPointer. The checks below show the window is
    // visible without being modal and the main window stays usable.
    corvessa::showInfo(info, &mainWindow);
    Info *first = info.data();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(mainWindow.isEnabled());

    corvessa::showInfo(info, &mainWindow);
    EXPECT_EQ(info.data(), first);
    // Counting Info children of the main window shows the second call made no new window beside
    // the first.
    EXPECT_EQ(mainWindow.findChildren<Info *>().size(), 1);

    first->close();
    // Deletion of the closed window waits for the event loop; running deferred deletes here lets
    // the QPointer become null before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(info.isNull()) << "a closed window is not kept";

    // With the pointer null again, showInfo opens a fresh window.
    corvessa::showInfo(info, &mainWindow);
    const Info *second = info.data();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
}

} // namespace
