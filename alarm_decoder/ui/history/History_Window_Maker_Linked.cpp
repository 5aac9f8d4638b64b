#include "History_Window_Maker.h"

History_Window_Maker Find_History_Window_Maker(QString&) { return &Make_History_Window; }
