/*
 * Drives the General property page through its MousePointer line edit and checks what it shows and
 * what it writes. The page shows the pointer number of the first selected control and marks itself
 * changed when the text is edited. On applyChanges it writes only that first control, directly or
 * through a property writer when one is set. Text that names no pointer, or an empty selection,
 * makes applyChanges return false, and a destroyed control leaves the selection.
 */
#include "controls/tristel/general.h"
#include "controls/tristel/hoverbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace zelkora::controls;

namespace {

class GeneralTest : public ::testing::Test {
protected:
    // The two buttons get different pointers so each test can tell which control the page reads
    // and writes.
    void SetUp() override {
        first.setMousePointer(HoverButton::Hourglass);
        second.setMousePointer(HoverButton::Crosshair);
        text = page.findChild<QLineEdit*>(QStringLiteral("txtMousePointer"));
        ASSERT_NE(text, nullptr);
    }

    // Clears the box and types key by key, so the text goes through the box's validator as a
    // user's typing would.
    void edit(const QString& value) {
        text->selectAll();
        text->del();
        QTest::keyClicks(text, value);
    }

    HoverButton first;
    HoverButton second;
    General page;
    QLineEdit* text = nullptr;
};

TEST_F(GeneralTest, ShowsTheMousePointerOfTheFirstSelectedControl) {
    auto* label = page.findChild<QLabel*>(QStringLiteral("lblMousePointer"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("MousePointer:"));
    EXPECT_EQ(label->buddy(), text);

    page.setSelectedControls({&first, &second});
    // The box shows the pointer as its number, Hourglass as 11 and Crosshair as 2. Loading a
    // selection is not a change.
    EXPECT_EQ(text->text(), QStringLiteral("11"));
    EXPECT_FALSE(page.isChanged());
    page.setSelectedControls({&second, &first});
    EXPECT_EQ(text->text(), QStringLiteral("2"));
}

TEST_F(GeneralTest, EditingMarksChangedAndApplyingSetsTheFirstControl) {
    page.setSelectedControls({&first, &second});
    // The spy is attached after the selection is loaded, so it counts only the edit's change.
    QSignalSpy changed(&page, &General::changedChanged);
    edit(QStringLiteral("99"));
    EXPECT_TRUE(page.isChanged());
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy persisted(&first, &HoverButton::propertyChanged);
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(first.mousePointer(), 99);
    EXPECT_EQ(second.mousePointer(), int(HoverButton::Crosshair));
    EXPECT_FALSE(page.isChanged());
    ASSERT_EQ(persisted.count(), 1);
    EXPECT_EQ(persisted.first().at(0).toString(), QStringLiteral("MousePointer"));
}

TEST_F(GeneralTest, TextThatIsNoMousePointerIsNotApplied) {
    struct Case {
        const char* typed;
        const char* shown; // what the validated box holds
    };
    // The rows are typed one after another into the same box; each must leave applyChanges failing
    // and the control on Hourglass.
    const std::vector<Case> cases = {
        {"50", "50"},       // a number, but no pointer
        {"-1", "-1"},       // likewise
        {"", ""},           // nothing typed
        {"abc", ""},        // letters never reach the box
        {"70000", "70000"}, // beyond 16 bits
    };
    page.setSelectedControls({&first});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit(QString::fromLatin1(c.typed));
        EXPECT_EQ(text->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(page.applyChanges());
        EXPECT_EQ(first.mousePointer(), int(HoverButton::Hourglass));
    }
}

TEST_F(GeneralTest, NoSelectionDisablesTheBox) {
    page.setSelectedControls({});
    EXPECT_FALSE(text->isEnabled());
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_FALSE(page.applyChanges());
}

TEST_F(GeneralTest, AppliedValueGoesThroughThePropertyWriter) {
    QObject* written = nullptr;
    QVariant value;
    // With a writer set, the page hands it the control, the property name and the value instead of
    // setting the property itself.
    page.setPropertyWriter([&](QObject* control, const char* name, const QVariant& v) {
        EXPECT_STREQ(name, "MousePointer");
        written = control;
        value = v;
    });
    page.setSelectedControls({&second});
    edit(QStringLiteral("3"));
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(written, &second);
    EXPECT_EQ(value.toInt(), 3);
    EXPECT_EQ(second.mousePointer(), int(HoverButton::Crosshair)); // the writer decides
}

TEST_F(GeneralTest, ADestroyedControlIsDroppedFromTheSelection) {
    auto temporary = std::make_unique<HoverButton>();
    page.setSelectedControls({temporary.get(), &first});
    // Destroying the first selected control removes it, so the remaining button becomes the first
    // control and receives the write; 1 is Arrow.
    temporary.reset();
    EXPECT_EQ(page.selectedControls(), QList<QObject*>{&first});
    edit(QStringLiteral("1"));
    ASSERT_TRUE(page.applyChanges());
    EXPECT_EQ(first.mousePointer(), int(HoverButton::Arrow));
}

} // namespace
