#pragma once

#include "Help_Page.h"

// Each page becomes one job of one page on the system's default printer, on its default paper,
// drawn at the printer's resolution at the top left of the printable area: at its size on
// screen where it fits, shrunk just enough where it does not. Raises Printer_Error for a
// missing, stopped or refusing printer. Each system has its own unit behind this.
class Default_Printer_Sink : public Page_Sink {
public:
    void Print_Page(const Help_Page& Page) override;
};
