// The window as the capture layer's device list and message boxes.
#include "tests/ui/form_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

namespace {

struct Devices : FormTest {
    Devices() {
        form.AddItem("pulse", 7);
        form.AddItem("default", 3);
        form.AddItem("HDA Intel PCH: ALC3246 Analog (hw:0,0)", 0);
    }
};

} // namespace

TEST_F(Devices, EntriesCarryTheirDeviceIdsAndAddingSelectsNothing) {
    ASSERT_EQ(form.Count(), 3);
    EXPECT_EQ(form.DeviceIdAt(0), 7u);
    EXPECT_EQ(form.DeviceIdAt(1), 3u);
    EXPECT_EQ(form.DeviceIdAt(2), 0u);
    EXPECT_EQ(form.DeviceBox->itemText(2), "HDA Intel PCH: ALC3246 Analog (hw:0,0)");
    EXPECT_EQ(form.SelectedIndex(), -1);
    EXPECT_EQ(form.DeviceBox->currentText(), " ") << "the text stays until an entry is selected";
}

TEST_F(Devices, SelectingShowsTheEntry) {
    form.Select(1);
    EXPECT_EQ(form.SelectedIndex(), 1);
    EXPECT_EQ(form.DeviceBox->currentText(), "default");
    form.Select(0);
    EXPECT_EQ(form.SelectedIndex(), 0);
}

TEST_F(Devices, ATextEditedAwayFromTheEntriesSelectsNone) {
    form.Select(0);
    form.show();
    form.DeviceBox->lineEdit()->setFocus();
    QTest::keyClick(form.DeviceBox->lineEdit(), Qt::Key_End);
    QTest::keyClicks(form.DeviceBox->lineEdit(), "x");
    EXPECT_EQ(form.DeviceBox->currentText(), "pulsex");
    EXPECT_EQ(form.SelectedIndex(), -1);
    QTest::keyClick(form.DeviceBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form.SelectedIndex(), -1) << "Return adds no entry and selects none";
    EXPECT_EQ(form.Count(), 3);
}

TEST_F(Devices, ClearEmptiesTheList) {
    form.Select(2);
    form.Clear();
    EXPECT_EQ(form.Count(), 0);
    EXPECT_EQ(form.SelectedIndex(), -1);
    form.AddItem("pulse", 9);
    EXPECT_EQ(form.Count(), 1);
    EXPECT_EQ(form.DeviceIdAt(0), 9u);
    EXPECT_EQ(form.SelectedIndex(), -1);
}

namespace {

struct SeenBox {
    QMessageBox::Icon icon;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    bool modal;
};

// Reads the modal box as soon as it is up, then presses its OK button.
std::optional<SeenBox> ShowAndAnswer(Form1& form, const std::string& text, const std::string& title,
                                     MessageIcon icon) {
    std::optional<SeenBox> seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = SeenBox{box->icon(), box->windowTitle(), box->text(), box->standardButtons(),
                       box->isModal()};
        box->button(QMessageBox::Ok)->click();
    });
    form.ShowMessage(text, title, icon);
    return seen;
}

} // namespace

TEST_F(FormTest, MessagesAreModalBoxesWithOneOKAndTheirIcon) {
    struct Case {
        const char* text;
        const char* title;
        MessageIcon icon;
        QMessageBox::Icon shown;
    };
    const Case cases[] = {
        {"You have no audio input devices!", "Ack!", MessageIcon::Stop, QMessageBox::Critical},
        {"Wave input device didn't open!!", "Woops", MessageIcon::Warning, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        const std::optional<SeenBox> seen = ShowAndAnswer(form, c.text, c.title, c.icon);
        ASSERT_TRUE(seen.has_value()) << c.text << ": no modal box";
        EXPECT_EQ(seen->icon, c.shown);
        EXPECT_EQ(seen->title, c.title);
        EXPECT_EQ(seen->text, c.text);
        EXPECT_EQ(seen->buttons, QMessageBox::Ok);
        EXPECT_TRUE(seen->modal);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is gone once answered";
}

TEST_F(FormTest, EndProgramRunsTheExitActionWithItsStatus) {
    for (ExitStatus status : {ExitStatus::Failure, ExitStatus::Success}) {
        form.EndProgram(status);
        EXPECT_EQ(exitStatus, status);
    }
    EXPECT_EQ(ends, 2);
}

// Two inputs whose names share their first 32 bytes, as the monitors of a
// desktop's "Built-in Audio Analog Stereo" and "... Surround 5.1" sinks do:
// the list shows each name whole, the open list is wide enough to show them
// uncut, and each entry and the chosen one carry the whole name as their
// tooltip.
TEST(DeviceNames, InputsWhoseNamesShareTheirFirst32BytesCanBeToldApart) {
    const std::string names[] = {"Monitor of Built-in Audio Analog Stereo",
                                 "Monitor of Built-in Audio Analog Surround 5.1"};
    ASSERT_EQ(names[0].substr(0, 32), names[1].substr(0, 32));
    DeviceScript script;
    script.devices = {{names[0]}, {names[1]}};
    ScriptedWaveIn waveIn(script);
    Form1 form(waveIn, [](ExitStatus) {});
    form.Form1_Load();
    form.show();

    ASSERT_EQ(form.Count(), 2);
    QComboBox& box = *form.DeviceBox;
    QAbstractItemView& list = *box.view();
    box.showPopup();
    ASSERT_TRUE(list.isVisible());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(box.itemText(i).toStdString(), names[i]);
        EXPECT_EQ(box.itemData(i, Qt::ToolTipRole).toString().toStdString(), names[i]);
        const QModelIndex item = list.model()->index(i, box.modelColumn());
        EXPECT_GE(list.viewport()->width(), list.sizeHintForIndex(item).width())
            << "entry " << i << " is cut in the open list";
    }
    box.hidePopup();
    for (int i : {1, 0}) {
        form.Select(i);
        EXPECT_EQ(box.toolTip().toStdString(), names[i]);
    }
    box.setEditText("Monitor of");
    EXPECT_EQ(box.toolTip(), "") << "an edited text names no input";
}
