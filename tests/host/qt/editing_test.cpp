// Editing on the desktop: the caret and the selection drawn where the model has them,
// the mouse placing and dragging them, and cut, copy and paste through the system's
// clipboard.
#include "tests/host/qt/qt_fixture.h"

#include <QClipboard>
#include <QTest>

using namespace host::ui;

namespace {

class DesktopEditing : public DesktopTest {
protected:
    std::shared_ptr<Form> form;

    void SetUp() override
    {
        define("ED", [](Form& design) {
            design.page()->addField("Name", {150, 150, 3000, 330});
            design.page()->addField("Other", {150, 600, 3000, 330});
        });
        form = open("ED");
        ASSERT_TRUE(form);
    }
    Field& name() const { return form->get<Field>("Name"); }
    QWidget& nameWidget() { return widgetOf(*form, "Name"); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&viewOf(*form), key, modifiers);
    }
    /// The x where the caret stands before `position` characters of the field's text.
    int caretX(std::size_t position)
    {
        const QString text = QString::fromStdString(name().text());
        // The text starts inside the panel's bevel and its margin.
        return 4
            + nameWidget().fontMetrics().horizontalAdvance(text.left(static_cast<int>(position)));
    }
    /// The columns of the field's text area drawn dark from a little above its middle
    /// to a little below: a caret (underscores have no upright strokes).
    std::vector<int> uprightLines()
    {
        driver.refreshAll();
        const QImage picture = nameWidget().grab().toImage();
        const int middle = picture.height() / 2;
        std::vector<int> found;
        for (int x = 4; x < picture.width() - 4; ++x) {
            bool dark = true;
            for (int y = middle - 4; y <= middle + 4; ++y)
                dark = dark && QColor(picture.pixel(x, y)).lightness() < 80;
            if (dark)
                found.push_back(x);
        }
        return found;
    }
};

TEST_F(DesktopEditing, TheCaretIsDrawnWhereTheModelHasItAndTheSelectionHighlighted)
{
    ASSERT_TRUE(name().setValue(host::data::Value("______")));
    ASSERT_TRUE(runtime.focus(name()));
    EXPECT_EQ(uprightLines(), std::vector<int> {caretX(6)});
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(name().caret(), (TextCaret {4, 4}));
    EXPECT_EQ(uprightLines(), std::vector<int> {caretX(4)});
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(uprightLines(), std::vector<int> {caretX(2)});
    // The two characters selected lie on the highlight; those after them do not.
    const QImage picture = nameWidget().grab().toImage();
    const QColor highlight = viewOf(*form).palette().color(QPalette::Active, QPalette::Highlight);
    const int y = picture.height() / 2 - 5;
    EXPECT_EQ(QColor(picture.pixel(caretX(1), y)), highlight);
    EXPECT_NE(QColor(picture.pixel(caretX(3), y)), highlight);
    // Another field has the focus: no caret here.
    ASSERT_TRUE(runtime.focus(form->get<Field>("Other")));
    EXPECT_TRUE(uprightLines().empty());
}

TEST_F(DesktopEditing, TheCaretOfALongTextStaysInViewAsItMoves)
{
    const std::string text(120, '_');
    ASSERT_TRUE(name().setValue(host::data::Value(text)));
    ASSERT_TRUE(runtime.focus(name()));
    const int width = nameWidget().width();
    for (Qt::Key move : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
        key(move);
        const auto lines = uprightLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_GE(lines.front(), 4);
        EXPECT_LT(lines.front(), width - 3);
        EXPECT_EQ(lines.front() < width / 2, move == Qt::Key_Home);
    }
}

TEST_F(DesktopEditing, TheMousePlacesTheCaretDragsASelectionAndDoubleClicksAWord)
{
    ASSERT_TRUE(name().setValue(host::data::Value("Paris or Rome")));
    driver.refreshAll(); // the user clicks on what the field shows
    const int middle = nameWidget().height() / 2;
    QTest::mouseClick(&nameWidget(), Qt::LeftButton, {}, QPoint(caretX(3) + 1, middle));
    EXPECT_EQ(form->active(), &name());
    EXPECT_EQ(name().caret(), (TextCaret {3, 3}));
    QTest::mousePress(&nameWidget(), Qt::LeftButton, {}, QPoint(caretX(1), middle));
    QTest::mouseMove(&nameWidget(), QPoint(caretX(8), middle));
    QTest::mouseRelease(&nameWidget(), Qt::LeftButton, {}, QPoint(caretX(8), middle));
    EXPECT_EQ(name().caret(), (TextCaret {8, 1}));
    QTest::mouseClick(&nameWidget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(caretX(5), middle));
    EXPECT_EQ(name().caret(), (TextCaret {5, 1}));
    QTest::mouseDClick(&nameWidget(), Qt::LeftButton, {}, QPoint(caretX(10) + 2, middle));
    EXPECT_EQ(name().caret(), (TextCaret {13, 9}));
}

TEST_F(DesktopEditing, CutCopyAndPasteGoThroughTheSystemClipboard)
{
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setText("from elsewhere");
    ASSERT_TRUE(name().setValue(host::data::Value("Paris")));
    ASSERT_TRUE(runtime.focus(name()));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name().text(), "Parisfrom elsewhere");
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(name().text(), "from elsewhere");
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "from ");
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "from ");
    EXPECT_EQ(name().text(), "elsewhere");
    key(Qt::Key_End);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(clipboard.text(), "e");
    EXPECT_EQ(name().text(), "elsewher");
}

} // namespace

TEST_F(DesktopEditing, SelectedTextIsThePrimarySelectionAndAMiddleClickPastesIt)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no primary selection on this platform (X11 has one)";
    ASSERT_TRUE(runtime.typeText(name(), "Paris or Rome"));
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "Paris ");
    // A middle click at the start of the other field pastes it there.
    QWidget& other = widgetOf(*form, "Other");
    QTest::mouseClick(&other, Qt::MiddleButton, {}, QPoint(5, other.height() / 2));
    EXPECT_EQ(form->get<Field>("Other").text(), "Paris ");
    EXPECT_EQ(form->active()->name(), "Other");
}
