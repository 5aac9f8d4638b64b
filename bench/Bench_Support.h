#pragma once

#include "Help_Page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

// Shared by the benchmark units.

struct No_Printer : Page_Sink {
    void Print_Page(const Help_Page&) override {}
};

// The decode window's inputs and button, as a user reaches them.
struct Decode_Controls {
    explicit Decode_Controls(QWidget& Form)
        : Low(Form.findChild<QLineEdit*>(QStringLiteral("E_Code_low32"))),
          High(Form.findChild<QLineEdit*>(QStringLiteral("E_Code_high32"))),
          Button(Form.findChild<QPushButton*>(QStringLiteral("Button1"))) {}
    QLineEdit* Low;
    QLineEdit* High;
    QPushButton* Button;
};

// Memory flat within 1 MB after the first round of the last long session, no handle left
// open, every page printed; prints the figures.
bool Long_Session_Within_Limits();

// The start-up benchmarks run this program again as a child that starts a window and leaves
// once it is painted; in such a child this runs it and gives its exit status.
std::optional<int> Run_Start_Up_Child(int Argc, char** Argv);
void Register_Start_Up_Benchmarks(const char* Self);
