#include "shell/balloon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

TEST(Balloon, EnterAndEscapePressTheDefaultAndCancelButtons) {
    struct Case { unsigned buttons; int enter; int esc; };
    const Case cases[] = {{mbOK, mrOk, mrOk}, {mbYes | mbNo, mrYes, mrNo}, {mbYes | mbNo | mbCancel, mrYes, mrCancel},
                          {mbAbort | mbRetry | mbIgnore, mrRetry, mrOk}};
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultButtonResult(c.buttons), c.enter);
        EXPECT_EQ(CancelButtonResult(c.buttons), c.esc);
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            BalloonDialog dlg("text", MsgDlgType::Confirmation, c.buttons, nullptr, 0, 0);
            dlg.show();
            QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &ev);
            EXPECT_EQ(dlg.result(), key == Qt::Key_Return ? c.enter : c.esc) << c.buttons << " key " << key;
        }
    }
}

TEST(Balloon, LayoutFollowsTheDialogUnits) {
    BalloonInput in;
    in.unitX = 7;
    in.unitY = 16;
    in.textWidth = 100;
    in.textHeight = 16;
    in.hasIcon = true;
    in.buttonCaptionWidths = {30, 40};  // narrower than the minimum width MulDiv(50,7,4)=88
    const auto l = ComputeBalloonLayout(in);
    // margins 14 / 16, spacing 18 / 20, buttons 88 x 28 spaced 7
    EXPECT_EQ(l.icon, QRect(14, 16, 32, 32));
    EXPECT_EQ(l.message, QRect(14 + 32 + 18, 16, 100, 16));
    EXPECT_EQ(l.clientWidth, 183 + 28);
    EXPECT_EQ(l.clientHeight, 32 + 28 + 20 + 32);
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_EQ(l.buttons[0], QRect((211 - 183) / 2, 32 + 16 + 20, 88, 28));
    EXPECT_EQ(l.buttons[1].left(), l.buttons[0].right() + 1 + 7);

    // A short text without an icon still gives a box as wide as its button row plus the margins.
    in.hasIcon = false;
    in.textWidth = 10;
    in.buttonCaptionWidths = {100, 100, 100};
    const auto w = ComputeBalloonLayout(in);
    EXPECT_EQ(w.clientWidth, 3 * 100 + 2 * 7 + 28);
    EXPECT_EQ(MulDiv(10, 7, 4), 18);
    EXPECT_EQ(MulDiv(-10, 7, 4), -18);
}

TEST(Balloon, PointerTipLandsOnTheControlAndTheBoxStaysOnScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(200, 100);
    // tip at (x + offX, y - offY): left = tip.x - 40, bottom row = tip.y
    EXPECT_EQ(BalloonPosition({500, 400}, 0, 0, size, screen), QPoint(460, 301));
    EXPECT_EQ(BalloonPosition({500, 400}, 30, -15, size, screen), QPoint(490, 316));
    // near the top-left corner the balloon is pulled inside the work area
    EXPECT_EQ(BalloonPosition({10, 20}, 0, 0, size, screen), QPoint(0, 0));
    EXPECT_EQ(BalloonPosition({1270, 400}, 0, 0, size, screen), QPoint(1080, 301));
}

TEST(Balloon, ABoxMovedToStayOnScreenKeepsItsPointerOnTheControlOrDropsIt) {
    const QSize size(400, 100);
    struct Case {
        QPoint tip, boxAt;
        int pointerX;
    } cases[] = {
        {{500, 400}, {460, 301}, 40},     // where the box was meant to be
        {{1230, 400}, {880, 301}, 350},   // pulled left at the screen's right edge: the pointer moves right with the tip
        {{1279, 400}, {880, 301}, 380},   // past the straight bottom edge: kept beside the rounded corner
        {{5, 400}, {0, 301}, 10},         // at the left edge
        {{500, 20}, {460, 0}, -1},        // pushed down below the tip: no pointer reaches it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip.x());
        EXPECT_EQ(BalloonPointerX(c.tip, c.boxAt, size), c.pointerX);
    }
    const QRegion moved = BalloonRegion(400, 120, 7, 350);
    EXPECT_TRUE(moved.contains(QPoint(351, 110)));
    EXPECT_FALSE(moved.contains(QPoint(41, 110)));
}

TEST(Balloon, ColourAndRegionFollowTheScreenAndPointer) {
    EXPECT_EQ(BalloonColor(32), QColor(0xFF, 0xFF, 0xCC));
    EXPECT_EQ(BalloonColor(8), QColor(0xFF, 0xFB, 0xF0));
    const QRegion plain = BalloonRegion(200, 100, 0);
    EXPECT_TRUE(plain.contains(QPoint(100, 50)));
    EXPECT_FALSE(plain.contains(QPoint(0, 0)));  // rounded corner
    const QRegion pointed = BalloonRegion(200, 120, 7);
    EXPECT_TRUE(pointed.contains(QPoint(41, 110)));   // inside the pointer
    EXPECT_FALSE(pointed.contains(QPoint(100, 110))); // below the body, beside the pointer
}

TEST(Balloon, OffscreenBalloonPointsAtItsControl) {
    QWidget host;
    host.resize(400, 300);
    host.move(100, 400);
    auto* edit = new QLineEdit(&host);
    edit->move(50, 100);
    host.show();
    BalloonDialog dlg(QStringLiteral("Неверное значение поля"), MsgDlgType::Error, mbOK, edit, 30, -15);
    dlg.show();
    EXPECT_EQ(dlg.PointerSide(), 7);
    const QPoint tip = edit->mapToGlobal(QPoint(30, 15));
    EXPECT_EQ(dlg.pos().x() + kBalloonPointerDistance, tip.x());
    EXPECT_EQ(dlg.pos().y() + dlg.height() - 1, tip.y());
    const QImage img = dlg.grab().toImage();
    const QString out = QDir::temp().filePath("balloon_error.png");
    EXPECT_TRUE(img.save(out));
    // the body is pale yellow; the message, the error's icon and the OK button alone show
    EXPECT_EQ(img.pixelColor(img.width() / 2, 3).rgb() & 0xFFFFFF, QColor(0xFF, 0xFF, 0xCC).rgb() & 0xFFFFFF);
    EXPECT_EQ(dlg.MessageText(), QStringLiteral("Неверное значение поля"));
    EXPECT_TRUE(dlg.ShowsIcon());
    EXPECT_EQ(dlg.ButtonNames(), QStringList({"OK"}));
}
