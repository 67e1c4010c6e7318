// The print preview: the zoom box, the page panel and its buttons, and pictures of the document window and the
// preview as a user sees them.
#include "reports/document_window.h"
#include "reports/preview_window.h"
#include "support/recorders.h"

#include "common/shell_services.h"
#include "platform/richdoc/document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextTable>
#include <QToolButton>

using namespace richdoc;

namespace {

// A document window over a register of rows: 130 rows take three A4 pages.
TPrintForm* OpenRegister(int rows) {
    // The window has no parent, so whoever calls this owns it; the fixture below deletes it.
    auto* w = new TPrintForm();
    w->setWindowTitle(QStringLiteral("Реестр оплат"));
    w->PageNumbering = true;
    w->PageNumberPrefix = QStringLiteral("01.03.2026 09:15");
    Document& doc = w->Doc();
    doc.AddParagraph(QStringLiteral("Реестр оплат за март 2026"), 1, 1);
    QTextTable* t = doc.AddTable(rows, 4);
    for (int r = 0; r < rows; ++r) {
        AddCellText(doc, t, r, 0, QString::number(r + 1), 0, 0);
        // The number is padded with zeros to eight digits: the first row shows 00100200.
        AddCellText(doc, t, r, 1, QStringLiteral("%1").arg(100200 + r, 8, 10, QLatin1Char('0')), 0, 0);
        AddCellText(doc, t, r, 2, QStringLiteral("Иванов Иван Иванович"), 0, 0);
        AddCellText(doc, t, r, 3, QStringLiteral("%1.50").arg(1000 + r * 7), 0, 2);
    }
    doc.AddParagraph(QStringLiteral("Итого: %1 записей").arg(rows), 2, 0);
    w->Execute({});
    return w;
}

}  // namespace

TEST(PreviewZoom, TheZoomBoxTakesPercentagesFitModesAndRejectsOutOfRange) {
    struct Case {
        const char* text;
        ZoomRequest::Kind kind;
        // A number outside the range is still reported, so "7" gives 7, while text that is no
        // number gives 0.
        int percent;
    } cases[] = {
        {"75%", ZoomRequest::Percent, 75},     {"75", ZoomRequest::Percent, 75},
        {" 150 % ", ZoomRequest::Percent, 150}, {"10", ZoomRequest::Percent, 10},
        {"500%", ZoomRequest::Percent, 500},   {"7", ZoomRequest::OutOfRange, 7},
        {"600", ZoomRequest::OutOfRange, 600}, {"abc", ZoomRequest::OutOfRange, 0},
        {"75%%", ZoomRequest::OutOfRange, 0},  {"", ZoomRequest::OutOfRange, 0},
        {"На ширину страницы", ZoomRequest::FitWidth, 0},
        {"Во весь экран", ZoomRequest::FullPage, 0},
    };
    for (const Case& c : cases) {
        const ZoomRequest z = ParseZoomText(QString::fromUtf8(c.text));
        EXPECT_EQ(z.kind, c.kind) << c.text;
        // The fit modes are recognised by kind alone, so the 0 in their table rows is only a
        // filler and is not compared.
        if (c.kind != ZoomRequest::FitWidth && c.kind != ZoomRequest::FullPage) {
            EXPECT_EQ(z.percent, c.percent) << c.text;
        }
    }
    EXPECT_EQ(SteppedZoom(100, 5), 105);
    // A step stops at the limits: 498 + 5 would be 503 and becomes 500, and 12 - 5 would be 7 and
    // becomes 10.
    EXPECT_EQ(SteppedZoom(498, 5), 500);
    EXPECT_EQ(SteppedZoom(12, -5), 10);
}

TEST(PreviewZoom, PageButtonsFollowThePage) {
    struct Case {
        int page, count;
        PageButtonStates states;
    } cases[] = {
        {1, 1, {false, false, true, true}},  // a one-page document as the preview opens it
        {1, 3, {false, false, true, true}},
        {2, 3, {true, true, true, true}},
        {3, 3, {true, true, false, false}},
    };
    // Page 1 of 1 is treated as a first page and not as a last one: only the two backward buttons
    // go off, although no page follows. A change in the order of those two checks would break the
    // first case.
    for (const Case& c : cases) EXPECT_EQ(PageButtons(c.page, c.count), c.states) << c.page << "/" << c.count;
    EXPECT_EQ(PageLabelText(2, 3), QStringLiteral("2 из 3"));
}

class PreviewWindowTest : public ::testing::Test {
protected:
    PreviewWindowTest() { SetShell(&shell); }
    ~PreviewWindowTest() override {
        // The window goes while the shell is still set. Deleting a null pointer does nothing, so a
        // test that opened no window is fine too.
        delete window;
        // No event loop runs here, so objects released with deleteLater would outlive the test
        // unless their deletion is forced now, before the shell is cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetShell(nullptr);
    }
    MapShell shell;
    ScopedMessageRecorder messages;
    // Owned by the fixture and filled from OpenRegister. The preview is reached through it and
    // must not be used after it is deleted.
    TPrintForm* window = nullptr;
};

TEST_F(PreviewWindowTest, ThePreviewPagesThroughTheDocumentAndKeepsItsZoomOnBadInput) {
    window = OpenRegister(130);
    TPreviewForm* p = window->Preview();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Предосмотр"));
    EXPECT_EQ(p->PageCount(), 3);
    EXPECT_EQ(p->CurrentPage(), 1);
    EXPECT_EQ(p->PageLabel(), QStringLiteral("1 из 3"));
    EXPECT_FALSE(p->ButtonStates().first);
    EXPECT_FALSE(p->ButtonStates().prior);
    EXPECT_TRUE(p->ButtonStates().next);
    p->GoNext();
    EXPECT_EQ(p->PageLabel(), QStringLiteral("2 из 3"));
    // On the middle page both ends can be reached, so the outer buttons are on together.
    EXPECT_TRUE(p->ButtonStates().first && p->ButtonStates().last);
    p->GoLast();
    EXPECT_EQ(p->CurrentPage(), 3);
    EXPECT_FALSE(p->ButtonStates().next);
    EXPECT_FALSE(p->ButtonStates().last);
    p->GoFirst();
    EXPECT_EQ(p->CurrentPage(), 1);

    EXPECT_TRUE(p->ApplyZoomText(QStringLiteral("75%")));
    EXPECT_EQ(p->ZoomPercent(), 75);
    EXPECT_EQ(p->ZoomText(), QStringLiteral("75%"));
    for (const char* bad : {"7", "600"}) {
        // Clearing in each round makes the count below mean one message for this value alone. The
        // zoom has to remain at the 75 set before the loop.
        messages.Clear();
        EXPECT_FALSE(p->ApplyZoomText(QString::fromLatin1(bad)));
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Пожалуйста введите число от 10 до 500"));
        EXPECT_EQ(messages.boxes[0].kind, MsgDlgType::Error);
        EXPECT_EQ(p->ZoomPercent(), 75);
    }
    // Each step is five points: 75 goes up to 80, then two steps down lead through 75 to 70.
    p->ZoomIn();
    EXPECT_EQ(p->ZoomPercent(), 80);
    p->ZoomOut();
    p->ZoomOut();
    EXPECT_EQ(p->ZoomPercent(), 70);
    EXPECT_TRUE(p->ApplyZoomText(QStringLiteral("На ширину страницы")));
    EXPECT_TRUE(p->FitsWidth());

    // Enter in the zoom box applies the text and goes no further.
    p->TypeZoomAndEnter(QStringLiteral("50"));
    // The typed text has no percent sign and follows the fit to width, yet the zoom ends at
    // exactly 50.
    EXPECT_EQ(p->ZoomPercent(), 50);
}

// Pictures of the two windows over a three-page register, for a person to look at. They go to the folder named by
// BILLING_PICTURES_DIR when it is set.
TEST_F(PreviewWindowTest, TheDocumentWindowAndThePreviewArePictured) {
    // This folder is deleted with its content when the test ends, so pictures stay only if the
    // variable names another folder.
    QTemporaryDir scratch;
    const QString folder = qEnvironmentVariableIsSet("BILLING_PICTURES_DIR")
                               ? qEnvironmentVariable("BILLING_PICTURES_DIR")
                               : scratch.path();
    // Saving an image does not create missing folders, so the named one is made first.
    QDir().mkpath(folder);
    window = OpenRegister(130);
    window->resize(1100, 720);
    window->show();
    // This is a copy of the cursor. Moving it does not move the caret in the window until SetCaret
    // hands it back.
    QTextCursor c = window->Caret();
    c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 3);
    window->SetCaret(c);
    window->ShowFindBar(true);
    window->SetFindText(QStringLiteral("Иванов"));
    // Pending layout and paint events are handled before the grab, so the picture has the find bar
    // and the new size in it.
    QCoreApplication::processEvents();
    const QImage doc = window->grab().toImage();
    EXPECT_TRUE(doc.save(QDir(folder).filePath("document_window.png")));
    // A grab is measured in device pixels, so it equals the window width at a device pixel ratio
    // of 1.
    EXPECT_EQ(doc.width(), 1100);

    TPreviewForm* p = window->Preview();
    ASSERT_NE(p, nullptr);
    p->resize(900, 700);
    p->show();
    p->ApplyZoomText(QStringLiteral("Во весь экран"));
    // Page 2 of 3 lies inside the table, so there is text across the area sampled below.
    p->GoNext();
    QCoreApplication::processEvents();
    const QImage preview = p->grab().toImage();
    EXPECT_TRUE(preview.save(QDir(folder).filePath("print_preview.png")));
    // The page shows: the middle of the preview is not all one colour.
    const QColor centre = preview.pixelColor(preview.width() / 2, preview.height() / 2);
    bool varied = false;
    // Every third pixel of the middle half in height and the middle third in width is compared
    // with the centre, up to the first that differs. A blank page would leave the flag false.
    for (int y = preview.height() / 4; y < preview.height() * 3 / 4 && !varied; y += 3)
        for (int x = preview.width() / 3; x < preview.width() * 2 / 3 && !varied; x += 3)
            varied = preview.pixelColor(x, y) != centre;
    EXPECT_TRUE(varied);
}
