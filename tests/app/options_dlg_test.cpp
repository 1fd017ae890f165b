// "File Join Options": its layout, and which texts its field accepts.
#include "app/options_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <string>

#include "app/dialog_units.h"
#include "dialog_test_support.h"

namespace {

// Checks COptionsDlg in two ways: some tests inspect a dialog that is never opened, for texts,
// positions and defaults, and the others run it through exec(). Those set the public members
// first, hand their clicks to WhenModal, and only then call exec(), which blocks until the
// callback presses a button or key that closes the dialog. The result and the members are compared
// after exec() returns. Controls are found by object name, "control" plus a number, so renaming
// one in the dialog breaks these tests even when nothing visible changes.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new dialog_test::QtEnvironment);

// findChild searches the whole widget tree, so the field is found even when it sits inside the
// group box. The result is null when no line edit has that name.
QLineEdit* Field(QWidget* dlg) { return dlg->findChild<QLineEdit*>(QStringLiteral("control1005")); }
// Both the type and the name must match: a push button with the requested number gives null here,
// not a wrong cast.
QCheckBox* Box(QWidget* dlg, int number) { return dlg->findChild<QCheckBox*>(QStringLiteral("control%1").arg(number)); }
QPushButton* Button(QWidget* dlg, int number) {
  return dlg->findChild<QPushButton*>(QStringLiteral("control%1").arg(number));
}

TEST(OptionsDlg, HasTheCaptionControlsAndSizeInDialogUnits) {
  COptionsDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "File Join Options");
  const DialogUnits du(dlg.font());
  // Expected pixels are computed from the dialog's own font, so the check holds whatever font the
  // platform supplies.
  EXPECT_EQ(dlg.size(), du.Size(210, 93));
  // These are ASSERTs because the lines below dereference the pointers; an EXPECT would carry on
  // into a null access.
  ASSERT_NE(Field(&dlg), nullptr);
  ASSERT_NE(Button(&dlg, 1), nullptr);
  ASSERT_NE(Button(&dlg, 2), nullptr);
  EXPECT_EQ(Button(&dlg, 1)->text(), "OK");
  EXPECT_TRUE(Button(&dlg, 1)->isDefault());
  EXPECT_EQ(Button(&dlg, 2)->text(), "Cancel");
  EXPECT_EQ(Button(&dlg, 1)->geometry(), du.Rect(145, 10, 50, 14));
  EXPECT_EQ(Button(&dlg, 2)->geometry(), du.Rect(145, 28, 50, 14));
  // geometry() is relative to the parent widget, so the corner is mapped to dialog coordinates
  // before it is compared. Only the position is checked, not the field's size.
  EXPECT_EQ(Field(&dlg)->mapTo(&dlg, QPoint(0, 0)), du.Rect(33, 22, 23, 12).topLeft());
  const QGroupBox* group = dlg.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "&Max allowed gap between files");
  bool seconds = false;
  // The result is accumulated over all labels, so neither their number nor their order matters.
  for (const QLabel* label : dlg.findChildren<QLabel*>()) seconds = seconds || label->text() == "Seconds";
  EXPECT_TRUE(seconds);
  // The check boxes under the gap, off for a new dialog.
  ASSERT_NE(Box(&dlg, 1006), nullptr);
  ASSERT_NE(Box(&dlg, 1007), nullptr);
  EXPECT_EQ(Box(&dlg, 1006)->text(), "&Leave out epochs a file repeats from the one before");
  EXPECT_EQ(Box(&dlg, 1007)->text(), "Join across receiver &firmware changes");
  // From here on only the vertical order is fixed, not exact positions: group, 1006, 1008, 1007.
  // The numbers do not follow the order on screen.
  EXPECT_GT(Box(&dlg, 1006)->geometry().top(), group->geometry().bottom());
  ASSERT_NE(Box(&dlg, 1008), nullptr);
  EXPECT_GT(Box(&dlg, 1008)->geometry().top(), Box(&dlg, 1006)->geometry().bottom());
  EXPECT_GT(Box(&dlg, 1007)->geometry().top(), Box(&dlg, 1008)->geometry().bottom());
  EXPECT_LE(Box(&dlg, 1007)->geometry().bottom(), dlg.height());
  EXPECT_FALSE(dlg.m_bKeepFirst);
  EXPECT_FALSE(dlg.m_bAllowFirmwareChange);
}

// The boxes show the values set before the dialog opens; OK stores what they
// show then, Cancel leaves the values as they were.
TEST(OptionsDlg, CheckBoxesShowTheValuesAndOkStoresThem) {
  // A click toggles its box, so the expected values follow from the start values: {true, true}
  // with 1006 clicked and OK gives {false, true}, while {false, true} with the same click and
  // Cancel stays {false, true}.
  const struct {
    bool keepFirst, firmware;  // set before
    int click;                 // the box clicked (0: none)
    bool ok;
    bool keepFirstAfter, firmwareAfter;
  } cases[] = {
      {false, false, 1006, true, true, false},  {false, false, 1007, true, false, true},
      {true, true, 1006, true, false, true},    {true, false, 0, true, true, false},
      {false, true, 1006, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keepFirst << c.firmware << " click " << c.click << " ok " << c.ok);
    COptionsDlg dlg;
    dlg.m_nMaxGap = 120;
    dlg.m_bKeepFirst = c.keepFirst;
    dlg.m_bAllowFirmwareChange = c.firmware;
    // Starting from the opposite of the expected value makes the later comparison fail if the
    // callback never ran.
    bool shownKeepFirst = !c.keepFirst;
    bool shownFirmware = !c.firmware;
    // Has to come before exec(), which does not return while the dialog is open. The captured
    // references stay valid because exec() ends within this loop pass.
    dialog_test::WhenModal([&](QWidget* modal) {
      shownKeepFirst = Box(modal, 1006)->isChecked();
      shownFirmware = Box(modal, 1007)->isChecked();
      if (c.click != 0) QTest::mouseClick(Box(modal, c.click), Qt::LeftButton);
      QTest::mouseClick(Button(modal, c.ok ? 1 : 2), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), c.ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(shownKeepFirst, c.keepFirst);
    EXPECT_EQ(shownFirmware, c.firmware);
    EXPECT_EQ(dlg.m_bKeepFirst, c.keepFirstAfter);
    EXPECT_EQ(dlg.m_bAllowFirmwareChange, c.firmwareAfter);
  }
}

TEST(OptionsDlg, ShowsTheGapAndOkAcceptsUnsignedIntegers) {
  // Covers both ends of the 32-bit range, 0 and 4294967295, and blanks around the number, which
  // are ignored.
  const struct {
    const char* typed;
    std::uint32_t gap;
  } cases[] = {{"0", 0}, {" 300 ", 300}, {"4294967295", 4294967295u}, {"120", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    COptionsDlg dlg;
    dlg.m_nMaxGap = 120;
    QString shown;
    dialog_test::WhenModal([&](QWidget* modal) {
      shown = Field(modal)->text();
      Field(modal)->setText(QString::fromUtf8(c.typed));
      QTest::mouseClick(Button(modal, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // The text was read before the callback replaced it, so it proves that exec() showed the
    // member's value.
    EXPECT_EQ(shown, "120");
    EXPECT_EQ(dlg.m_nMaxGap, c.gap);
  }
}

TEST(OptionsDlg, EnterInTheFieldIsOk) {
  COptionsDlg dlg;
  dlg.m_nMaxGap = 120;
  dialog_test::WhenModal([&](QWidget* modal) {
    Field(modal)->setText(QStringLiteral("45"));
    // The key goes to the field, not to the OK button, so this covers the path from the line edit
    // to the dialog's default button.
    QTest::keyClick(Field(modal), Qt::Key_Return);
  });
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nMaxGap, 45u);
}

TEST(OptionsDlg, OtherTextsShowTheMessageAndKeepTheDialogOpen) {
  // Besides signs, letters and fractions, this includes the empty text, a number with words after
  // it, and 4294967296, one more than the largest accepted value.
  for (const char* typed : {"-5", "abc", "", "12 seconds", "1.5", "4294967296"}) {
    SCOPED_TRACE(typed);
    COptionsDlg dlg;
    dlg.m_nMaxGap = 120;
    QString message;
    bool stayedOpen = false;
    dialog_test::WhenModal([&](QWidget* modal) {
      Field(modal)->setText(QString::fromUtf8(typed));
      // The inner callback must be in place before OK is clicked, because that click does not
      // return until the message box is closed.
      dialog_test::WhenModal([&](QWidget* box) { message = dialog_test::CloseMessageBox(box); }, modal);
      QTest::mouseClick(Button(modal, 1), Qt::LeftButton);  // returns once the message is closed
      // Sampled after the message is gone and before Cancel is pressed; later the dialog is closed
      // in either case and the value would say nothing.
      stayedOpen = modal->isVisible();
      QTest::mouseClick(Button(modal, 2), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(message, "Please enter a positive integer.");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.m_nMaxGap, 120u);
  }
}

TEST(OptionsDlg, CancelAndEscapeKeepTheValue) {
  // Both ways out discard the typed 5, and the member keeps its 300.
  for (bool escape : {false, true}) {
    COptionsDlg dlg;
    dlg.m_nMaxGap = 300;
    dialog_test::WhenModal([&](QWidget* modal) {
      Field(modal)->setText(QStringLiteral("5"));
      if (escape)
        QTest::keyClick(Field(modal), Qt::Key_Escape);
      else
        QTest::mouseClick(Button(modal, 2), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_nMaxGap, 300u);
  }
}

QCheckBox* MergeTypes(QWidget* dlg) { return dlg->findChild<QCheckBox*>(QStringLiteral("control1008")); }

TEST(OptionsDlg, TheMergeTypesBoxSitsUnderTheGapOffByDefault) {
  COptionsDlg dlg;
  EXPECT_FALSE(dlg.m_bMergeTypes);
  const QCheckBox* box = MergeTypes(&dlg);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Join files whose observation &types differ");
  const QGroupBox* group = dlg.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_GE(box->geometry().top(), group->geometry().bottom());
}

TEST(OptionsDlg, TheMergeTypesBoxShowsTheSettingOkStoresItCancelKeepsIt) {
  // Runs all four combinations. The box is clicked in each one, so OK must store the opposite of
  // the start value and Cancel must leave it alone.
  for (const bool before : {false, true}) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(before ? "on" : "off") + (ok ? ", OK" : ", Cancel"));
      COptionsDlg dlg;
      dlg.m_nMaxGap = 120;
      dlg.m_bMergeTypes = before;
      bool shown = !before;
      dialog_test::WhenModal([&](QWidget* modal) {
        shown = MergeTypes(modal)->isChecked();
        QTest::mouseClick(MergeTypes(modal), Qt::LeftButton);
        QTest::mouseClick(Button(modal, ok ? 1 : 2), Qt::LeftButton);
      });
      EXPECT_EQ(dlg.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
      EXPECT_EQ(shown, before);
      EXPECT_EQ(dlg.m_bMergeTypes, ok ? !before : before);
    }
  }
}

}  // namespace
