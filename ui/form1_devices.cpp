// Form1 as the capture layer's device list (DeviceBox) and message boxes.
#include "ui/form1.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <QString>
#include <QStyle>
#include <QVariant>

void Form1::Clear() {
    DeviceBox->clear();
}

void Form1::AddItem(const std::string& name, std::uint32_t deviceId) {
    // QComboBox makes the first entry of an empty list current by itself;
    // adding an entry must not select it, so the text and "nothing
    // selected" are put back.
    const bool wasEmpty = DeviceBox->count() == 0;
    const QString text = DeviceBox->currentText();
    const QString shown = QString::fromStdString(name);
    DeviceBox->addItem(shown, QVariant::fromValue(deviceId));
    DeviceBox->setItemData(DeviceBox->count() - 1, shown, Qt::ToolTipRole);
    if (wasEmpty) {
        DeviceBox->setCurrentIndex(-1);
        DeviceBox->setEditText(text);
    }
    FitDeviceListToNames();
}

// Input names are often wider than the box ("Monitor of Built-in Audio
// Analog Stereo"), and the open list would cut them all at the same width,
// where two outputs' monitors still look alike. The open list is made wide
// enough for the widest name instead; the field itself keeps its place and
// size, and shows the chosen name whole as its tooltip.
void Form1::FitDeviceListToNames() {
    QAbstractItemView* const list = DeviceBox->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
}

int Form1::Count() const {
    return DeviceBox->count();
}

void Form1::Select(int index) {
    DeviceBox->setCurrentIndex(index);
}

// An edited text names no entry, even while the list still marks the entry
// it was edited from.
int Form1::SelectedIndex() const {
    const int index = DeviceBox->currentIndex();
    if (index < 0 || DeviceBox->currentText() != DeviceBox->itemText(index)) {
        return -1;
    }
    return index;
}

std::uint32_t Form1::DeviceIdAt(int index) const {
    return DeviceBox->itemData(index).value<std::uint32_t>();
}

void Form1::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
    // A device that stops is told at the end of a block wait, which may
    // have held the user's input. The box takes the input from here on: what
    // came before it is handed on first, not after the box and the input the
    // box took; and a release given while the box is up never reaches the
    // window, so a press still waiting for one is left out, and a control
    // still pressed from before is let go without a click or a step.
    RunDeferredHandlers();
    blockWait_.HandOnFinishedHeldInput();
    if (programEnded_) {
        return; // a handler just handed on ended the program
    }
    QMessageBox box(icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::Warning,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    this);
    box.exec();
}

void Form1::EndProgram(ExitStatus status) {
    programEnded_ = true;
    endProgram_(status);
}
