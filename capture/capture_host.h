// What the capture code needs from the window, as small interfaces of its
// own: the device list, modal message boxes, and ending the program. The
// window implements them with its combo box, message boxes and a real exit;
// tests implement them with plain recorders.
#pragma once

#include <cstdint>
#include <string>

// The editable drop-down list of input devices. Each entry carries the
// device id it stands for.
class DeviceList {
  public:
    virtual ~DeviceList() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const std::string& name, std::uint32_t deviceId) = 0;
    virtual int Count() const = 0;
    virtual void Select(int index) = 0;
    // -1 when no entry is selected (for example when the text was edited
    // away from every entry).
    virtual int SelectedIndex() const = 0;
    virtual std::uint32_t DeviceIdAt(int index) const = 0;
};

// Message box styles: one OK button and the given icon.
enum class MessageIcon : int {
    Stop = 16,    // error
    Warning = 48, // exclamation
};

// What the program's end tells whatever started it.
enum class ExitStatus : int {
    Success = 0, // the user closed the window
    Failure = 1, // it could not run, for example with no input device
};

class UserAlerts {
  public:
    virtual ~UserAlerts() = default;
    // Modal: returns when the user has closed the box.
    virtual void ShowMessage(const std::string& text, const std::string& title,
                             MessageIcon icon) = 0;
    // Ends the program at once with `status`. The real one never returns; a
    // test's recorder may, so callers must not rely on it not returning.
    virtual void EndProgram(ExitStatus status) = 0;
};
