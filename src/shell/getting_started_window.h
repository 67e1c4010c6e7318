// The getting-started window: fifteen steps of the first work with the system, one at a time, each a short text
// with numbered links. A link that names a menu command runs that command through the dispatcher, under the same
// rights check as the menu; "Подробнее..." and the other help links open a help topic. The check box "Показывать
// при запуске" is the setting "other.starthelp" that opens the window at program start; it is taken when the
// window closes.
#pragma once

#include "shell/command_runner.h"
#include "shell/work_window.h"

#include <functional>
#include <vector>

class QCheckBox;
class QTextBrowser;

// One link of a step: a menu command to run, or else a help topic to show.
struct TStartLink {
    QString Text;
    TMenuCommand Command;
    QString Topic;
    bool RunsCommand() const { return !Command.ObjectKind.isEmpty(); }
};

// One step: its title after "Шаг <n>", its instruction lines and its links in the order they appear. In a line
// "{}" stands for the next link of the step and "*...*" for bold text; the step's help topic is its last link,
// "Подробнее...", in a paragraph of its own.
struct TStartStep {
    QString Title;
    QStringList Lines;
    std::vector<TStartLink> Links;
};

inline constexpr int kStartStepCount = 15;
// The steps 1..15 (index 0 is step 1).
const std::vector<TStartStep>& StartSteps();
// The HTML of a step's text; the link numbered hoveredLink (or none for -1) is underlined.
QString StartStepHtml(int step, int hoveredLink = -1);

class TFormStart : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormStart(QWidget* parent = nullptr);
    // Writes the check box into "other.starthelp".
    ~TFormStart() override;

    // Shows step 1 with the check box from "other.starthelp" and puts the window into the work area.
    void Execute();
    void ShowStep(int step);
    int Step() const { return step_; }
    // What a click on link Link (numbered from 0) of step Step does.
    void LinkClicked(int step, int link);

    // Shows a help topic (tests record it); empty: the program's help.
    std::function<void(const QString&)> OnHelp;

    // ---- test interface: the buttons' states, the step's text and the check box
    bool PriorEnabled() const;
    bool NextEnabled() const;
    QString StepText() const;
    bool ShowAtStart() const;
    void SetShowAtStart(bool on);

private:
    QTextBrowser* RichViewStep;
    QCheckBox* CheckBoxShow;
    QPushButton* ButtonPrior;
    QPushButton* ButtonNext;
    QPushButton* ButtonClose;

    void Render();

    int step_ = 1;
    int hovered_ = -1;
};
