#pragma once

#include "analysis/analyser_state.h"
#include "tests/ui/form_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>

// A tone of 1000 Hz: bin 128 at N = 1024, bin 64 at N = 512.
inline DeviceScript OneToneDevice() {
    DeviceScript script = OneQuietDevice();
    script.signal = [](std::uint64_t n) {
        return static_cast<std::int16_t>(
            std::lround(10000 * std::sin(2 * std::numbers::pi * 1000.0 * n / 8000.0)));
    };
    return script;
}

// Keeps a copy of what a picture looked like each time it was painted.
struct ShownPicture : QObject {
    explicit ShownPicture(const PictureBox& box) : box(box) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            shown = box.Image().copy();
        }
        return false;
    }
    const PictureBox& box;
    int paints = 0;
    QImage shown;
};

// Counts a text box's paints and remembers the text it last painted.
struct PaintedText : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted = static_cast<QLineEdit*>(o)->text();
        }
        return false;
    }
    int paints = 0;
    QString painted;
};

// The window after Load, recording from a scripted device that delivers
// blocks as fast as they are asked for.
struct LoadedForm : testing::Test {
    explicit LoadedForm(DeviceScript script = OneToneDevice()) : waveIn(std::move(script)) {
        form.Form1_Load();
        form.show();
    }

    // Presses Start and runs the loop. After pass p (p = 1, 2, ...), inside
    // that pass's event pump, step(p) runs; when it returns false the window
    // is closed, which ends the program and so the loop.
    void RunPasses(const std::function<bool(int pass)>& step) {
        int pass = 0;
        auto perPass = QObject::connect(form.ShowPa, &QLineEdit::textChanged, &form, [&] {
            const int p = ++pass;
            QTimer::singleShot(0, &form, [&, p] {
                if (!step(p)) {
                    form.close();
                }
            });
        });
        form.Start_Click();
        QObject::disconnect(perPass);
    }

    // Answers the next modal message box with OK and remembers its text.
    void AnswerNextBox() {
        QTimer::singleShot(0, &form, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTexts.push_back(box->text().toStdString());
                box->accept();
            } else {
                AnswerNextBox(); // not up yet
            }
        });
    }

    int CountOps(WaveOp op) const {
        int n = 0;
        for (const WaveCall& call : waveIn.Calls()) {
            n += call.op == op;
        }
        return n;
    }

    AnalyserState& s() { return form.State(); }

    int ends = 0;
    std::optional<ExitStatus> exitStatus; // of the last ending
    std::vector<std::string> boxTexts;
    ScriptedWaveIn waveIn;
    Form1 form{waveIn, [this](ExitStatus status) {
                   ++ends;
                   exitStatus = status;
               }};
};
