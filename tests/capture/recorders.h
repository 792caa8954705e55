// Plain recorders for the window's side of capture: a device list and
// message boxes that remember what they were asked to do.
#pragma once

#include "capture/capture_host.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Keeps the window's device list in memory: the entries in the order they were added, the selected
// index, and how many times the list was cleared.
class RecordingDeviceList final : public DeviceList {
  public:
    struct Entry {
        std::string name;
        std::uint32_t deviceId;
        bool operator==(const Entry&) const = default;
    };

    void Clear() override {
        entries.clear();
        // Clearing also drops the selection to -1 and counts the call, so a test can see how often
        // the list was rebuilt.
        selected = -1;
        ++clears;
    }
    void AddItem(const std::string& name, std::uint32_t deviceId) override {
        entries.push_back({name, deviceId});
    }
    int Count() const override { return static_cast<int>(entries.size()); }
    // An index that is negative or not below Count selects nothing (-1) instead of failing.
    void Select(int index) override { selected = index >= 0 && index < Count() ? index : -1; }
    int SelectedIndex() const override { return selected; }
    // at() throws std::out_of_range for an index outside the entries.
    std::uint32_t DeviceIdAt(int index) const override { return entries.at(index).deviceId; }

    std::vector<Entry> entries;
    int selected = -1;
    int clears = 0;
};

// Records each message box and each request to end the program, without showing or ending
// anything.
class RecordingAlerts final : public UserAlerts {
  public:
    struct Message {
        std::string text;
        std::string title;
        MessageIcon icon;
        bool operator==(const Message&) const = default;
    };

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    // Only the count and the latest status are kept; lastStatus stays empty until the first
    // ending.
    void EndProgram(ExitStatus status) override {
        ++endings;
        lastStatus = status;
    }

    std::vector<Message> messages;
    int endings = 0;
    std::optional<ExitStatus> lastStatus; // the status of the last ending
};
